/*
 * Shows one material transfer in full: a header, a scrolling body with an info box and one card
 * per item, and a footer with a close button. The constructor builds everything in a single pass,
 * and afterwards the dialog only waits to be closed. While it builds, it also records the shown
 * texts in m_info and m_lines, in display order. The kind's accent, taken from the card delegate's
 * rules, colours the header tile and the quantity boxes, so the details match the card in the
 * list.
 */
#include "ui/transfers/MaterialTransferDetailsDialog.h"
#include "ui/widgets/LayerArea.h"
#include "core/format/Decimal.h"
#include "ui/style/Icons.h"

#include "ui/transfers/MaterialRequestScreens.h"
#include "ui/transfers/MaterialTransferCardDelegate.h"
#include "ui/style/Palette.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

using namespace MaterialRequestStyle;

namespace {
// Blue and green use the same palette entries as the two kind accents, but in the info box they
// tell source from target, whatever kind the transfer is.
const QColor kBlue = QColor(Palette::sky);
const QColor kGreen = QColor(Palette::green800);
const QColor kAmber = QColor(Palette::amber);
} // namespace

MaterialTransferDetailsDialog::MaterialTransferDetailsDialog(QWidget *viewer, const MaterialTransfer &transfer,
                                                             const MaterialRequestColors &colors)
    : BarrierDialog(viewer, true)
    , m_transfer(transfer)
    , m_colors(colors)
{
    setObjectName(QStringLiteral("MaterialTransferDetailsDialog"));
    const MaterialRequestColors &c = m_colors;
    MaterialRequestScreens::styleCard(card(), c);
    QWidget *window = viewer ? viewer->window() : nullptr;
    setCardWidth(550);
    // Three quarters of the window's layer area, but at least 360: an area of 1000 gives 750, one
    // of 400 would give 300 and is raised to 360. Without a viewer 800 is assumed, which gives
    // 600.
    card()->setFixedHeight(std::max(360, (window ? LayerArea::of(window).height() : 800) * 75 / 100));
    const QColor accent = MaterialTransferKind::accent(transfer);

    // Header.
    auto *header = new QWidget(card());
    auto *headerRow = new QHBoxLayout(header);
    headerRow->setContentsMargins(0, 0, 0, 8);
    auto *tile = new QLabel(header);
    tile->setFixedSize(44, 44);
    tile->setAlignment(Qt::AlignCenter);
    tile->setPixmap(Icons::pixmap(Icons::Glyph::Box, 24, Qt::white));
    tile->setStyleSheet(QStringLiteral("QLabel { background: %1; border-radius: 12px; }").arg(accent.name()));
    headerRow->addWidget(tile);
    auto *titles = new QVBoxLayout;
    titles->setSpacing(2);
    titles->addWidget(label(transfer.name, 18, 700, c.text, header));
    titles->addWidget(label(transfer.stockEntryType + QStringLiteral(" • ") + transfer.formattedPostingDate(), 12, 400,
                            c.hint, header));
    headerRow->addLayout(titles, 1);
    m_close = MaterialRequestScreens::closeButton(header);
    // Nothing runs in the background here, so both close buttons reject directly, with no busy
    // check.
    connect(m_close, &QPushButton::clicked, this, &QDialog::reject);
    headerRow->addWidget(m_close, 0, Qt::AlignTop);
    body()->addWidget(header);

    // Body.
    auto *scroll = new QScrollArea(card());
    scroll->setFrameShape(QFrame::NoFrame);
    // The content follows the viewport's width, so with the horizontal bar switched off it scrolls
    // only up and down.
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setProperty("variant", QStringLiteral("plain"));
    // Viewport and inner widget both stay unpainted, so the card's own background shows through
    // behind the boxes.
    scroll->viewport()->setAutoFillBackground(false);
    auto *inner = new QWidget(scroll);
    inner->setObjectName(QStringLiteral("DetailsBody"));
    inner->setStyleSheet(QStringLiteral("#DetailsBody { background: transparent; }"));
    auto *col = new QVBoxLayout(inner);
    // The 8 pixels on the right keep the cards clear of the vertical scroll bar.
    col->setContentsMargins(0, 0, 8, 0);
    col->setSpacing(8);
    auto *info = new QFrame(inner);
    info->setObjectName(QStringLiteral("InfoBox"));
    info->setStyleSheet(QStringLiteral("#InfoBox { background: %1; border: 1px solid %2; border-radius: 12px; }")
                            .arg(c.inputBg.name(), c.border.name()));
    // This layout has to exist before the first buildInfoRow call, because the row builders fetch
    // it back from the box and append to it.
    auto *infoCol = new QVBoxLayout(info);
    infoCol->setContentsMargins(14, 10, 14, 10);
    infoCol->setSpacing(6);
    buildInfoRow(info, QStringLiteral("Transfer #"), transfer.name);
    buildInfoRow(info, QStringLiteral("Cost Center"), transfer.customCostCenter);
    buildInfoRow(info, QStringLiteral("Posting Date"), transfer.formattedPostingDate());
    buildInfoRow(info, QStringLiteral("Posting Time"), transfer.postingTime);
    buildInfoRow(info, QStringLiteral("Owner"), transfer.owner);
    buildInfoRow(info, QStringLiteral("Created"), transfer.formattedCreation());
    buildInfoRowWithIcon(info, QStringLiteral("Source Warehouse"), transfer.sourceWarehouse(), kBlue, kBlue);
    buildInfoRowWithIcon(info, QStringLiteral("Target Warehouse"), transfer.targetWarehouse(), kGreen, kGreen);
    buildInfoRow(info, QStringLiteral("Total Items"), QString::number(transfer.items.size()));
    buildInfoRow(info, QStringLiteral("Total Quantity"), transfer.totalQuantityText());
    col->addWidget(info);

    m_heading = label(itemsHeading(), 15, 700, c.text, inner);
    col->addWidget(m_heading);
    // Builds one card per line, in the transfer's order. A transfer without lines shows the
    // heading "Items (0)" and no card.
    for (const MaterialTransferLine &line : transfer.items) {
        auto *cardLine = new QFrame(inner);
        cardLine->setObjectName(QStringLiteral("LineCard"));
        cardLine->setStyleSheet(QStringLiteral("#LineCard { background: %1; border: 1px solid %2; border-radius: 10px; }")
                                    .arg(c.card.name(), c.border.name()));
        auto *row = new QHBoxLayout(cardLine);
        row->setContentsMargins(12, 8, 12, 8);
        auto *texts = new QVBoxLayout;
        texts->setSpacing(2);
        // Collects what this card displays: code, then name and cost centre tag if present, then
        // quantity and unit. A line of 2 Nos with a code only gives "ITEM-1", "2", "NOS", so the
        // list has three to five entries and later positions shift.
        QStringList shown{line.itemCode};
        texts->addWidget(label(line.itemCode, 14, 700, c.text, cardLine));
        // A name equal to the code would only repeat the row above, so it is left out of both the
        // card and the record.
        if (line.itemName != line.itemCode) {
            QLabel *name = label(line.itemName, 12, 400, c.hint, cardLine);
            name->setMaximumWidth(360);
            // A QLabel cuts long text off without a sign, so it is shortened with an ellipsis to
            // the label's maximum width. The record below keeps the full name.
            name->setText(name->fontMetrics().elidedText(line.itemName, Qt::ElideRight, 360));
            texts->addWidget(name);
            shown << line.itemName;
        }
        if (!line.costCenter.isEmpty()) {
            const QString tag = QStringLiteral("CC: ") + line.costCenter;
            QLabel *cc = label(tag, 11, 600, kAmber, cardLine);
            // Appended after the rule that label() set. With the same selector the later rule
            // wins, so the tint replaces the transparent background while colour and font size
            // stay.
            cc->setStyleSheet(cc->styleSheet() + QStringLiteral(" QLabel { background: %1; border-radius: 6px; padding: 1px 6px; }")
                                                     .arg(rgba(kAmber, 36)));
            // Keeps the tag as wide as its text; otherwise its tinted background would stretch
            // across the whole column.
            cc->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
            texts->addWidget(cc);
            shown << tag;
        }
        row->addLayout(texts);
        // Takes up the free width, which pushes the quantity box to the right edge of every card.
        row->addStretch(1);
        auto *qtyBox = new QFrame(cardLine);
        qtyBox->setObjectName(QStringLiteral("QtyBox"));
        qtyBox->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
        // Short quantities still get a box of 64 pixels, so the boxes of most lines look alike;
        // longer ones may widen it.
        qtyBox->setMinimumWidth(64);
        qtyBox->setStyleSheet(QStringLiteral("#QtyBox { background: %1; border-radius: 8px; }").arg(rgba(accent, 28)));
        auto *qtyCol = new QVBoxLayout(qtyBox);
        qtyCol->setContentsMargins(10, 4, 10, 4);
        qtyCol->setSpacing(0);
        const QString qty = Decimal::quantity(line.shownQty());
        QLabel *qtyLabel = label(qty, 16, 700, accent, qtyBox);
        qtyLabel->setAlignment(Qt::AlignCenter);
        QLabel *uom = label(line.uom.toUpper(), 10, 600, accent, qtyBox);
        uom->setAlignment(Qt::AlignCenter);
        qtyCol->addWidget(qtyLabel);
        qtyCol->addWidget(uom);
        row->addWidget(qtyBox);
        shown << qty << line.uom.toUpper();
        m_lines.append(shown);
        col->addWidget(cardLine);
    }
    // Takes the spare height when there are few items, so the cards stay at the top instead of
    // spreading out.
    col->addStretch(1);
    // Handed over only once its layout is in place, as QScrollArea needs to size the content
    // properly. From here the scroll area owns the widget.
    scroll->setWidget(inner);
    // The stretch factor gives the body all height left in the fixed card, so header and footer
    // stay in view while the items scroll.
    body()->addWidget(scroll, 1);

    // Footer.
    auto *footer = new QHBoxLayout;
    footer->addStretch(1);
    m_footerClose = new QPushButton(QStringLiteral("Close"), card());
    m_footerClose->setObjectName(QStringLiteral("DetailsClose"));
    m_footerClose->setCursor(Qt::PointingHandCursor);
    m_footerClose->setStyleSheet(MaterialRequestScreens::outlinedStyle(c.text, c.border));
    connect(m_footerClose, &QPushButton::clicked, this, &QDialog::reject);
    footer->addWidget(m_footerClose);
    body()->addLayout(footer);
}

QString MaterialTransferDetailsDialog::itemsHeading() const
{
    return QStringLiteral("Items (%1)").arg(m_transfer.items.size());
}

// Appends one row with the caption on the left and the value on the right. The box must already
// carry a QVBoxLayout. An empty value still gets its row, so the order of the rows does not depend
// on the data.
void MaterialTransferDetailsDialog::buildInfoRow(QWidget *box, const QString &labelText, const QString &value)
{
    auto *row = new QHBoxLayout;
    row->addWidget(label(labelText, 12, 500, m_colors.hint, box));
    row->addStretch(1);
    QLabel *v = label(value, 13, 600, m_colors.text, box);
    v->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    row->addWidget(v);
    qobject_cast<QVBoxLayout *>(box->layout())->addLayout(row);
    // Kept in step with the screen: each row adds one pair of caption and value.
    m_info.append(qMakePair(labelText, value));
}

// Works like buildInfoRow and has the same need for a QVBoxLayout, but puts a warehouse icon in
// front and draws the value bolder and in its own colour. Its pairs go into the same m_info list,
// without the icon or colours.
void MaterialTransferDetailsDialog::buildInfoRowWithIcon(QWidget *box, const QString &labelText, const QString &value,
                                                         const QColor &iconColor, const QColor &valueColor)
{
    auto *row = new QHBoxLayout;
    auto *icon = new QLabel(box);
    icon->setPixmap(Icons::pixmap(Icons::Glyph::Warehouse, 16, iconColor));
    row->addWidget(icon);
    row->addWidget(label(labelText, 12, 500, m_colors.hint, box));
    row->addStretch(1);
    QLabel *v = label(value, 13, 700, valueColor, box);
    v->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    row->addWidget(v);
    qobject_cast<QVBoxLayout *>(box->layout())->addLayout(row);
    m_info.append(qMakePair(labelText, value));
}
