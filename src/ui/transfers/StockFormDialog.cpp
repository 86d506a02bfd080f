/*
 * Builds the shared frame of the stock forms: a header, an item list with its empty state, and a
 * footer with totals and a submit button. The loader supplies the stock, the row model holds the
 * user's rows, and a change in either leads to redraw, which sets the varying parts of the screen
 * from the current state. Subclasses put their own fields on top with setTopPart, influence redraw
 * by overriding contentLoading, canSubmit and extraFooterLines, and receive the click on the
 * submit button in submit.
 */
#include "ui/transfers/StockFormDialog.h"

#include "ui/widgets/LastLoadNote.h"
#include "ui/widgets/ReadFailedView.h"
#include "core/format/Counted.h"
#include "ui/style/Icons.h"

#include "core/AppContext.h"
#include "core/catalogue/ItemFetchService.h"
#include "core/session/AuthProvider.h"
#include "ui/widgets/LayerArea.h"
#include "ui/widgets/BusySpinner.h"
#include "ui/widgets/DialogHeader.h"
#include "ui/transfers/MaterialRequestScreens.h"
#include "ui/transfers/MaterialRequestStyle.h"
#include "ui/transfers/StockItemRows.h"
#include "ui/style/Palette.h"

#include <QFrame>
#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

using namespace MaterialRequestStyle;

namespace {

const QColor kNavy = QColor::fromRgba(Palette::navy);
const QColor kText(Palette::gray800);
const QColor kHint(Palette::gray500);

// Plain text, because a QLabel would otherwise guess whether loaded data is rich text. The fixed
// size policy keeps the badge as small as its text when the row has room to spare.
QLabel *badge(const QString &text, QWidget *parent)
{
    auto *l = new QLabel(text, parent);
    l->setTextFormat(Qt::PlainText);
    l->setStyleSheet(Palette::sheet(QStringLiteral("QLabel { color: @navy; background: @navy/0.10; border-radius: 9px;"
                                    " padding: 2px 8px; font-size: 11px; font-weight: 600; }")));
    l->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    return l;
}

} // namespace

// The loader must exist before the rows, which are built on its stock list, and both before
// buildContent, which hands them to the rows view. The header, pages and footer must exist before
// the closing redraw, which writes to all of them.
StockFormDialog::StockFormDialog(QString baseUrl, QWidget *context, AppContext &app, WarehouseKey key, Texts texts)
    : BarrierDialog(context, true)
    , m_app(app)
    , m_service(app.api, MaterialRequestScreens::sessionOf(app), std::move(baseUrl), &app.items)
    , m_loader(new StockItemLoader(app.items, app.auth, &app.notifier, key, this))
    , m_submitLabel(texts.submitLabel)
{
    setObjectName(texts.objectName);
    m_rows = new StockRowListModel(m_loader->stockItems(), key == WarehouseKey::WarehouseName, this);
    card()->setObjectName(QStringLiteral("BarrierDialogCard"));
    card()->setStyleSheet(QStringLiteral("#BarrierDialogCard { background: white; border-radius: 18px; }"));
    auto *shadow = new QGraphicsDropShadowEffect(card());
    shadow->setBlurRadius(32);
    shadow->setOffset(0, 8);
    shadow->setColor(Palette::withAlpha(Palette::black, 60));
    card()->setGraphicsEffect(shadow);
    QWidget *window = context ? context->window() : nullptr;
    // The card is 48 pixels narrower than the window, held between 560 and 1000: a window of 800
    // gives 752, one of 1200 gives 1000, one of 500 gives 560. The height is 90 percent of the
    // layer, at least 420; without a window, the assumed 800 gives 720.
    const int cardWidth = std::min(1000, std::max(560, (window ? window->width() : 1200) - 48));
    const int cardHeight = std::max(420, (window ? LayerArea::of(window).height() : 800) * 90 / 100);
    setCardWidth(cardWidth);
    card()->setFixedHeight(cardHeight);
    // Each step scales the final size and not the current one, so rounding does not add up. At 0.5
    // a card of 1000 by 720 becomes 500 by 360.
    animateOpening(0.5, 300, QEasingCurve::OutCubic, [this, cardWidth, cardHeight](double scale) {
        setCardWidth(static_cast<int>(cardWidth * scale));
        card()->setFixedHeight(static_cast<int>(cardHeight * scale));
    });

    body()->addWidget(buildHeader(texts));
    m_body = new QStackedWidget(card());
    m_loadingView = new QWidget(m_body);
    m_loadingView->setObjectName(QStringLiteral("LoadingView"));
    auto *loadingLayout = new QVBoxLayout(m_loadingView);
    loadingLayout->addStretch(1);
    loadingLayout->addWidget(new BusySpinner(44, kNavy, m_loadingView), 0, Qt::AlignCenter);
    loadingLayout->addStretch(1);
    // redraw picks the page by index, so the loading view must be added first, as page 0, and the
    // content second, as page 1.
    m_body->addWidget(m_loadingView);
    m_body->addWidget(buildContent(texts));
    body()->addWidget(m_body, 1);
    body()->addWidget(buildFooter(texts));

    connect(m_loader, &StockItemLoader::changed, this, [this] {
        m_rows->stockItemsChanged();
        redraw();
    });
    connect(m_rows, &StockRowListModel::rowsChanged, this, &StockFormDialog::redraw);
    // Virtual calls from a constructor reach only this class's versions, so a subclass with
    // overrides must call redraw again once its own members are ready.
    redraw();
}

StockFormDialog::~StockFormDialog() = default;

QWidget *StockFormDialog::buildHeader(const Texts &texts)
{
    auto *header = new DialogHeader(QStringLiteral("StockFormHeader"), DialogHeader::Style::Plain, card());
    header->setTile(Icons::pixmap(Icons::Glyph::Box, 24, Qt::white), kNavy, 46, 12);
    header->setTitle(texts.title, 20, 700, kText);
    header->setSubtitle(texts.subtitle, 12, kHint);
    QHBoxLayout *row = header->row();
    row->setContentsMargins(4, 0, 0, 8);
    m_costChip = badge(QString(), header);
    m_costChip->setObjectName(QStringLiteral("CostCenterChip"));
    row->addWidget(m_costChip);
    m_close = MaterialRequestScreens::closeButton(header);
    connect(m_close, &QPushButton::clicked, this, &QDialog::reject);
    row->addWidget(m_close);
    return header;
}

QWidget *StockFormDialog::buildContent(const Texts &texts)
{
    m_content = new QWidget(m_body);
    m_contentColumn = new QVBoxLayout(m_content);
    m_contentColumn->setContentsMargins(0, 0, 0, 0);
    m_contentColumn->setSpacing(10);

    auto *heading = new QHBoxLayout;
    auto *icon = new QLabel(m_content);
    icon->setPixmap(Icons::pixmap(Icons::Glyph::Box, 18, kNavy));
    heading->addWidget(icon);
    heading->addWidget(label(texts.itemsHeading, 15, 700, kText, m_content));
    m_stockBadge = badge(QString(), m_content);
    m_stockBadge->setObjectName(QStringLiteral("StockCountBadge"));
    heading->addWidget(m_stockBadge);
    heading->addStretch(1);
    m_addItem = MaterialRequestScreens::actionButton(QStringLiteral("Add Item"), Icons::Glyph::Box, kNavy,
                                                     m_content);
    m_addItem->setObjectName(QStringLiteral("AddItemButton"));
    connect(m_addItem, &QPushButton::clicked, this, &StockFormDialog::addNewItemRow);
    heading->addWidget(m_addItem);
    m_contentColumn->addLayout(heading);
    // The items to choose from could not be read: said here, where they are
    // chosen, with the way to read them again; read earlier, they stay, from
    // the last load.
    m_itemsFailed = new ReadFailedView(QStringLiteral("items"), m_content, ReadFailedView::Size::Inline);
    connect(m_itemsFailed, &ReadFailedView::retryRequested, this, [this] { m_loader->reloadItems(); });
    m_itemsFailed->hide();
    m_contentColumn->addWidget(m_itemsFailed);
    m_itemsKept = new LastLoadNote(QStringLiteral("the items"), m_content);
    connect(m_itemsKept, &LastLoadNote::retryRequested, this, [this] { m_loader->reloadItems(); });
    m_contentColumn->addWidget(m_itemsKept);

    auto *panel = new QFrame(m_content);
    panel->setObjectName(QStringLiteral("RowsPanel"));
    panel->setProperty("variant", QStringLiteral("panel"));
    auto *panelLayout = new QVBoxLayout(panel);
    panelLayout->setContentsMargins(6, 6, 6, 6);
    m_rowsStack = new QStackedWidget(panel);
    m_rowsView = new StockItemRowsView(*m_rows, *m_loader, m_rowsStack);
    m_rowsStack->addWidget(m_rowsView);
    m_empty = new QWidget(m_rowsStack);
    m_empty->setObjectName(QStringLiteral("EmptyState"));
    auto *emptyCol = new QVBoxLayout(m_empty);
    emptyCol->addStretch(1);
    auto *emptyIcon = new QLabel(m_empty);
    emptyIcon->setPixmap(Icons::pixmap(Icons::Glyph::Box, 64, QColor(Palette::slate300)));
    emptyCol->addWidget(emptyIcon, 0, Qt::AlignCenter);
    QLabel *none = label(QStringLiteral("No items added"), 16, 600, kHint, m_empty);
    none->setAlignment(Qt::AlignCenter);
    emptyCol->addWidget(none);
    QLabel *hint = label(texts.emptyHint, 13, 400, kHint, m_empty);
    hint->setAlignment(Qt::AlignCenter);
    emptyCol->addWidget(hint);
    emptyCol->addStretch(1);
    m_rowsStack->addWidget(m_empty);
    panelLayout->addWidget(m_rowsStack);
    m_contentColumn->addWidget(panel, 1);

    m_summary = new QFrame(m_content);
    m_summary->setObjectName(QStringLiteral("SummaryCard"));
    m_summary->setStyleSheet(Palette::sheet(QStringLiteral("#SummaryCard { background: @slate100; border-radius: 10px; }")));
    auto *summaryRow = new QHBoxLayout(m_summary);
    summaryRow->setContentsMargins(14, 8, 14, 8);
    summaryRow->addWidget(label(QStringLiteral("Total Items"), 13, 600, kText, m_summary));
    summaryRow->addStretch(1);
    m_summaryCount = label(QString(), 13, 700, kNavy, m_summary);
    m_summaryCount->setObjectName(QStringLiteral("SummaryCount"));
    summaryRow->addWidget(m_summaryCount);
    m_contentColumn->addWidget(m_summary);
    return m_content;
}

// The part becomes a child of the content page and is deleted with it. Index 0 puts it above the
// heading, and above a part added earlier.
void StockFormDialog::setTopPart(QWidget *part)
{
    part->setParent(m_content);
    m_contentColumn->insertWidget(0, part);
}

QWidget *StockFormDialog::buildFooter(const Texts &texts)
{
    auto *footer = new QFrame(card());
    footer->setObjectName(QStringLiteral("FormFooter"));
    footer->setStyleSheet(Palette::sheet(QStringLiteral("#FormFooter { border-top: 1px solid @slate200; }")));
    auto *row = new QHBoxLayout(footer);
    row->setContentsMargins(4, 10, 4, 0);
    // Filled by redraw, which takes the labels' parent from its parentWidget(); that is the footer
    // only once this layout has been added to the row.
    m_footerLines = new QVBoxLayout;
    m_footerLines->setSpacing(2);
    row->addLayout(m_footerLines, 1);
    m_cancel = new QPushButton(QStringLiteral("Cancel"), footer);
    m_cancel->setObjectName(QStringLiteral("CancelButton"));
    m_cancel->setCursor(Qt::PointingHandCursor);
    m_cancel->setStyleSheet(MaterialRequestScreens::outlinedStyle(kText, QColor(Palette::slate300)));
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
    row->addWidget(m_cancel);
    m_submit = MaterialRequestScreens::actionButton(texts.submitLabel, Icons::Glyph::Check, kNavy, footer);
    m_submit->setObjectName(QStringLiteral("SubmitButton"));
    // The text is taken away while submitting, and this width keeps the button from shrinking
    // around the spinner.
    m_submit->setMinimumWidth(170);
    auto *spinnerHolder = new QHBoxLayout(m_submit);
    spinnerHolder->setContentsMargins(0, 0, 0, 0);
    auto *spinner = new BusySpinner(18, Qt::white, m_submit);
    spinner->hide();
    m_submitSpinner = spinner;
    spinnerHolder->addWidget(spinner, 0, Qt::AlignCenter);
    // Tested again at the click, as the enabled state dates from the last redraw and the answer
    // may have changed since.
    connect(m_submit, &QPushButton::clicked, this, [this] {
        if (!m_isSubmitting && canSubmit())
            submit();
    });
    row->addWidget(m_submit);
    return footer;
}

// Subclasses switch this on before they send and off when the answer is in. The redraw disables
// Cancel and Submit, while the header's close button stays usable, so a form can close during a
// post.
void StockFormDialog::setSubmitting(bool submitting)
{
    m_isSubmitting = submitting;
    redraw();
}

// Reads the labels themselves, so the result is what the last redraw put on screen.
QStringList StockFormDialog::footerLines() const
{
    QStringList out;
    for (QLabel *l : m_footerLabels)
        out << l->text();
    return out;
}

// Can be called as often as needed once the widgets exist; from the previous call it uses only the
// footer labels, which it replaces.
void StockFormDialog::redraw()
{
    const QString center = m_loader->userCostCenter();
    m_costChip->setText(center);
    m_costChip->setVisible(!center.isEmpty());
    m_body->setCurrentIndex(contentLoading() ? 0 : 1);
    const qsizetype stockCount = m_loader->stockItems().size();
    m_stockBadge->setText(Counted::of(stockCount, QStringLiteral("item"), QStringLiteral("items")));
    m_stockBadge->setVisible(stockCount > 0);
    // An error from an earlier read is held back while a new one is running. With an error and no
    // items the failure view appears; with an error and, say, 12 items the list stays in use and
    // the note gets the reason instead.
    const QString readError = m_loader->isLoading() ? QString() : m_loader->readError();
    m_itemsFailed->setReason(readError);
    m_itemsFailed->setVisible(!readError.isEmpty() && stockCount == 0);
    m_itemsKept->setReason(stockCount > 0 ? readError : QString());
    const int rowCount = m_rows->rowCount();
    m_rowsStack->setCurrentWidget(rowCount > 0 ? static_cast<QWidget *>(m_rowsView) : m_empty);
    m_summary->setVisible(rowCount > 0);
    m_summaryCount->setText(Counted::of(m_rows->chosenCount(), QStringLiteral("item"), QStringLiteral("items")));

    QStringList lines;
    const int valid = m_rows->validCount();
    // With no valid row the quantity line is left out, so the footer reads Total Items: 0,
    // followed by the subclass's lines.
    lines << QStringLiteral("Total Items: %1").arg(valid);
    if (valid > 0)
        lines << QStringLiteral("Total Quantity: ") + m_rows->validQuantityText();
    lines << extraFooterLines();
    // Deleting a label also takes it out of the layout. The list must be emptied straight after,
    // or footerLines and the next redraw would reach deleted labels.
    for (QLabel *l : std::as_const(m_footerLabels))
        delete l;
    m_footerLabels.clear();
    for (int i = 0; i < lines.size(); ++i) {
        // The first line is large and bold, the rest small. Of Total Items: 2, Total Quantity: 5
        // and Main → Shop, only the third contains the arrow and turns green.
        const bool route = lines.at(i).contains(QStringLiteral(" → "));
        QLabel *l = label(lines.at(i), i == 0 ? 14 : 12, i == 0 ? 700 : 500,
                          route ? QColor::fromRgba(Palette::green) : (i == 0 ? kText : kHint), m_footerLines->parentWidget());
        m_footerLines->addWidget(l);
        m_footerLabels.append(l);
    }
    m_cancel->setEnabled(!m_isSubmitting);
    m_submit->setEnabled(!m_isSubmitting && canSubmit());
    // Text and icon make way for the spinner; m_submitLabel keeps the wording so it can be put
    // back afterwards.
    m_submit->setText(m_isSubmitting ? QString() : m_submitLabel);
    m_submit->setIcon(m_isSubmitting ? QIcon()
                                     : QIcon(Icons::pixmap(Icons::Glyph::Check, 18, Qt::white)));
    m_submitSpinner->setVisible(m_isSubmitting);
}
