/*
 * Shows one material request in a dialog: a tinted header, a scrolling summary with the request's
 * lines, and buttons that depend on the request's status and the user's rights. The constructor
 * builds it all from its own copy of the request, and the line delegate paints from a further copy
 * whose order matches the list model. Approve and Stop open a dialog of their own, which is handed
 * the callbacks from actionDone to close this one and reload the viewer. The right to act is
 * checked when the buttons are built and again when one is used.
 */
#include "ui/transfers/MaterialRequestDetailsDialog.h"
#include "ui/widgets/LayerArea.h"
#include "core/format/Decimal.h"
#include "ui/style/Icons.h"

#include "core/AppContext.h"
#include "ui/style/Palette.h"
#include "core/session/AuthProvider.h"
#include "core/session/PermissionHelper.h"
#include "ui/transfers/MaterialRequestApproveDialog.h"
#include "ui/transfers/MaterialRequestStopDialog.h"
#include "ui/style/Tones.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QListView>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QStringListModel>
#include <QVBoxLayout>

using namespace MaterialRequestStyle;

namespace {

// Height of every line row. The delegate's sizeHint and the list's fixed height both rest on it,
// so they change together.
constexpr int kLineHeight = 82;
const QColor kTagBlue = QColor::fromRgba(Palette::skyBlue);
const QColor kTagAmber = QColor::fromRgba(Palette::amber);
const QColor kBadge = QColor::fromRgba(Palette::navy);

void fillRounded(QPainter *p, const QRectF &r, qreal radius, const QColor &c)
{
    QPainterPath path;
    path.addRoundedRect(r, radius, radius);
    p->fillPath(path, c);
}

// Opens a dialog that reports only through its callbacks and deletes itself.
void openOwned(BarrierDialog *dialog)
{
    // Connected before the dialog opens, so however it finishes it is deleted. open() returns at
    // once, and deleteLater waits for the event loop, so the dialog is not destroyed while its own
    // signal is still being delivered.
    QObject::connect(dialog, &QDialog::finished, dialog, &QObject::deleteLater);
    dialog->open();
}

} // namespace

// ---------------------------------------------------------------- lines

MaterialRequestLineDelegate::MaterialRequestLineDelegate(QList<MaterialRequestLine> lines, MaterialRequestColors colors,
                                                         QObject *parent)
    : QStyledItemDelegate(parent)
    , m_lines(std::move(lines))
    , m_colors(std::move(colors))
{
}

QString MaterialRequestLineDelegate::subtitle(const MaterialRequestLine &line)
{
    return line.itemName == line.itemCode ? QString() : line.itemName;
}

QSize MaterialRequestLineDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &) const
{
    // The row's content plays no part in the height, which is what allows the list to use uniform
    // item sizes.
    return {option.rect.width() > 0 ? option.rect.width() : 480, kLineHeight};
}

void MaterialRequestLineDelegate::paint(QPainter *p, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    // The row comes from the list's model while the data comes from m_lines, two separate
    // containers. A row beyond m_lines is skipped before the painter's state is saved, so save and
    // restore stay paired.
    if (index.row() >= m_lines.size())
        return;
    const MaterialRequestLine &line = m_lines.at(index.row());
    // Three pixels off the top and bottom turn a row of 82 into a card of 76, with 6 between
    // neighbouring cards.
    const QRect card = option.rect.adjusted(0, 3, 0, -3);
    p->save();
    p->setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    path.addRoundedRect(QRectF(card).adjusted(0.5, 0.5, -0.5, -0.5), 10, 10);
    p->fillPath(path, m_colors.inputBg);
    p->setPen(QPen(m_colors.border, 1));
    p->drawPath(path);

    Icons::paint(*p, Icons::Glyph::Box, QRectF(card.left() + 12, card.top() + 14, 22, 22),
                                 m_colors.hint);
    // The quantity badge on the right, as wide as its figure needs.
    QFont f(QStringLiteral("Inter"));
    f.setPixelSize(16);
    f.setBold(true);
    const QString qty = Decimal::quantity(line.shownQty());
    // The figure is never shortened; the badge grows instead. Up to 44 pixels of text fit the
    // minimum of 58, while a figure of 70 makes the badge 84 wide and narrows the texts to its
    // left.
    const int badgeWidth = std::max(58, QFontMetrics(f).horizontalAdvance(qty) + 14);
    const QRect badge(card.right() - 12 - badgeWidth, card.top() + 12, badgeWidth, card.height() - 24);
    fillRounded(p, badge, 8, kBadge);
    p->setFont(f);
    p->setPen(Qt::white);
    p->drawText(QRect(badge.left(), badge.top() + 4, badge.width(), 22), Qt::AlignCenter, qty);
    f.setPixelSize(10);
    p->setFont(f);
    // Unlike the figure, the unit does not widen the badge: a long one is cut to the width the
    // figure has set.
    p->drawText(QRect(badge.left() + 2, badge.bottom() - 20, badge.width() - 4, 16), Qt::AlignCenter,
                QFontMetrics(f).elidedText(line.uom.toUpper(), Qt::ElideRight, badge.width() - 4));

    const int left = card.left() + 44;
    // Taken from the badge's actual left edge, so the code, the name and the tags all stop 10
    // short of it.
    const int width = badge.left() - 10 - left;
    f.setPixelSize(14);
    p->setFont(f);
    p->setPen(m_colors.text);
    p->drawText(QRect(left, card.top() + 8, width, 20), Qt::AlignLeft | Qt::AlignVCenter,
                QFontMetrics(f).elidedText(line.itemCode, Qt::ElideRight, width));
    int y = card.top() + 28;
    f.setBold(false);
    f.setPixelSize(12);
    p->setFont(f);
    const QString name = subtitle(line);
    if (!name.isEmpty()) {
        p->setPen(m_colors.hint);
        p->drawText(QRect(left, y, width, 16), Qt::AlignLeft | Qt::AlignVCenter,
                    QFontMetrics(f).elidedText(name, Qt::ElideRight, width));
    }
    // Counted from the bottom of the card, so the tags stay in place whether or not a name was
    // drawn above them.
    y = card.bottom() - 26;
    f.setPixelSize(11);
    p->setFont(f);
    const QFontMetrics fm(f);
    int x = left;
    // The warehouse tag goes first and the cost center tag gets what is left. With a width of 200
    // and a first tag of 120, the second has 200 - 126 = 74, of which 62 is for text. An empty
    // warehouse or cost center still gives a tag with just its prefix.
    for (const auto &[text, color] : {std::pair{warehouseTag(line), kTagBlue}, std::pair{costCenterTag(line), kTagAmber}}) {
        const int room = left + width - x;
        // Too little left for a readable tag, so it is dropped whole.
        if (room < 30)
            break;
        const QString shown = fm.elidedText(text, Qt::ElideRight, room - 12);
        const int w = fm.horizontalAdvance(shown) + 12;
        // A faint copy for the background; the text keeps the full colour.
        QColor tint = color;
        tint.setAlpha(36);
        fillRounded(p, QRect(x, y, w, 20), 6, tint);
        p->setPen(color);
        p->drawText(QRect(x, y, w, 20), Qt::AlignCenter, shown);
        x += w + 6;
    }
    p->restore();
}

// ---------------------------------------------------------------- popup

MaterialRequestDetailsDialog::MaterialRequestDetailsDialog(QWidget *anchor, MaterialRequestScreenContext ctx,
                                                           MaterialRequest request, std::function<void()> reload)
    : BarrierDialog(anchor, true)
    , m_ctx(std::move(ctx))
    , m_request(std::move(request))
    , m_reload(std::move(reload))
{
    setObjectName(QStringLiteral("MaterialRequestDetailsDialog"));
    // Read from the member, because the ctx parameter has already been moved from; the same goes
    // for m_request below.
    const MaterialRequestColors &c = m_ctx.colors;
    const QColor status = Palette::tone(m_request.statusTone());
    MaterialRequestScreens::styleCard(card(), c);
    setCardWidth(550);
    // Without a window to measure, 700 is assumed.
    const int windowHeight = anchor && anchor->window() ? LayerArea::of(anchor->window()).height() : 700;
    // Three quarters of the window, but at least 360: a height of 700 gives 525, and 470 would
    // give 352 and is raised to 360. Multiplying before dividing keeps the integer division from
    // losing more than a fraction. The height is fixed, so a long request scrolls inside the card
    // instead of stretching it.
    card()->setFixedHeight(std::max(360, windowHeight * 3 / 4));
    // No margin at the top or sides, so the tinted header reaches the card's edges; the rows below
    // bring their own side margins of 20.
    body()->setContentsMargins(0, 0, 0, 16);

    // Header, tinted with the status colour.
    auto *header = new QFrame(card());
    header->setObjectName(QStringLiteral("DetailsHeader"));
    // Selected by object name, so the background and rounded corners stay on the header and do not
    // spread to the labels inside it.
    header->setStyleSheet(QStringLiteral("#DetailsHeader { background: %1; border-top-left-radius: 16px;"
                                         " border-top-right-radius: 16px; }")
                              .arg(rgba(status, 28)));
    auto *headerRow = new QHBoxLayout(header);
    headerRow->setContentsMargins(20, 16, 16, 16);
    auto *tile = new QLabel(header);
    tile->setFixedSize(44, 44);
    tile->setAlignment(Qt::AlignCenter);
    tile->setPixmap(Icons::pixmap(Icons::forStatus(m_request.statusKind()), 24, Qt::white));
    tile->setStyleSheet(QStringLiteral("QLabel { background: %1; border-radius: 10px; }").arg(status.name()));
    auto *titles = new QVBoxLayout;
    titles->setSpacing(2);
    QLabel *title = label(m_request.name, 18, 700, c.text, header);
    title->setObjectName(QStringLiteral("DetailsTitle"));
    titles->addWidget(title);
    QLabel *sub = label(QStringLiteral("Status: %1 • %2")
                            .arg(m_request.statusDisplay(), MaterialRequestScreens::formatDate(m_request.transactionDate)),
                        12, 500, c.hint, header);
    sub->setObjectName(QStringLiteral("DetailsSubtitle"));
    titles->addWidget(sub);
    QPushButton *close = MaterialRequestScreens::closeButton(header);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    headerRow->addWidget(tile);
    headerRow->addLayout(titles, 1);
    headerRow->addWidget(close, 0, Qt::AlignTop);
    body()->addWidget(header);

    // Everything between header and footer scrolls.
    auto *scroll = new QScrollArea(card());
    // Lets the content follow the width of the scroll area, so the rows stretch with the card.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setProperty("variant", QStringLiteral("plain"));
    auto *content = new QWidget(scroll);
    // A rule without a selector also reaches the child widgets; the summary box sets its own
    // background by name.
    content->setStyleSheet(QStringLiteral("background: transparent;"));
    auto *col = new QVBoxLayout(content);
    col->setContentsMargins(20, 4, 20, 4);
    col->setSpacing(10);

    auto *summary = new QFrame(content);
    summary->setObjectName(QStringLiteral("SummaryBox"));
    summary->setStyleSheet(QStringLiteral("#SummaryBox { background: %1; border: 1px solid %2; border-radius: 12px; }")
                               .arg(c.inputBg.name(), c.border.name()));
    auto *summaryCol = new QVBoxLayout(summary);
    summaryCol->setContentsMargins(16, 8, 16, 8);
    summaryCol->setSpacing(0);
    // Label, value and colour of each summary row. An invalid QColor() means the normal text
    // colour, and only the status brings its own. The label is also the key for infoValue, so it
    // has to be unique.
    const QList<std::tuple<QString, QString, QColor>> rows = {
        {QStringLiteral("Request #"), m_request.name, QColor()},
        {QStringLiteral("Cost Center"), m_request.costCenter, QColor()},
        {QStringLiteral("Date"), MaterialRequestScreens::formatDate(m_request.transactionDate), QColor()},
        {QStringLiteral("Schedule Date"), MaterialRequestScreens::formatDate(m_request.scheduleDate), QColor()},
        {QStringLiteral("Status"), m_request.statusDisplay(), status},
        {QStringLiteral("Owner"), m_request.owner, QColor()},
        {QStringLiteral("Company"), m_request.company, QColor()},
        {QStringLiteral("Total Items"), QString::number(m_request.items.size()), QColor()},
        {QStringLiteral("Total Quantity"), m_request.totalQuantityText(), QColor()},
    };
    for (const auto &[name, value, color] : rows)
        summaryCol->addWidget(buildInfoRow(name, value, color, summary));
    col->addWidget(summary);

    auto *heading = new QHBoxLayout;
    auto *headingIcon = new QLabel(content);
    headingIcon->setPixmap(Icons::pixmap(Icons::Glyph::Box, 18, c.text));
    QLabel *headingText = label(QStringLiteral("Items (%1)").arg(m_request.items.size()), 15, 700, c.text, content);
    headingText->setObjectName(QStringLiteral("ItemsHeading"));
    heading->addWidget(headingIcon);
    heading->addWidget(headingText, 1);
    col->addLayout(heading);

    QStringList codes;
    for (const MaterialRequestLine &line : std::as_const(m_request.items))
        codes << line.itemCode;
    // The model supplies the number of rows and their order; what is seen is painted by the
    // delegate from its own list. Both come from m_request.items, and row n must mean the same
    // line in each.
    m_lineModel = new QStringListModel(codes, this);
    m_lines = new QListView(content);
    m_lines->setObjectName(QStringLiteral("RequestLines"));
    m_lines->setModel(m_lineModel);
    // A view does not take ownership of its delegate, so the list is made its parent and deletes
    // it.
    m_lines->setItemDelegate(new MaterialRequestLineDelegate(m_request.items, c, m_lines));
    m_lines->setSelectionMode(QAbstractItemView::NoSelection);
    m_lines->setFrameShape(QFrame::NoFrame);
    m_lines->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_lines->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_lines->setProperty("variant", QStringLiteral("plain"));
    m_lines->setUniformItemSizes(true);
    // The page scrolls, not the list: it is as high as its lines.
    m_lines->setFixedHeight(static_cast<int>(m_request.items.size()) * kLineHeight + 4);
    col->addWidget(m_lines);

    col->addStretch(1);
    scroll->setWidget(content);
    // The stretch gives the scroll area all the height the header, the actions and the footer
    // leave over.
    body()->addWidget(scroll, 1);

    // Approving and stopping are an administrator's; checked here, whoever
    // reached the viewer. They stand below what scrolls, whole, however many
    // lines the request has: never cut by the bottom of the list.
    if (mayAct() && (m_request.canApprove() || m_request.canStop())) {
        // When this row is not built, m_approve and m_stop stay null, so callers of
        // approveButton() and stopButton() have to expect that. m_approve is also null when the
        // request can only be stopped.
        auto *actions = new QHBoxLayout;
        actions->setContentsMargins(20, 4, 20, 0);
        if (m_request.canApprove()) {
            m_approve = MaterialRequestScreens::actionButton(QStringLiteral("Approve"), Icons::Glyph::Check,
                                                             QColor::fromRgba(Palette::green), card());
            m_approve->setObjectName(QStringLiteral("DetailsApprove"));
            connect(m_approve, &QPushButton::clicked, this, &MaterialRequestDetailsDialog::showApproveDialog);
            actions->addWidget(m_approve, 1);
        }
        m_stop = MaterialRequestScreens::actionButton(QStringLiteral("Stop"), Icons::Glyph::StopCircle,
                                                      QColor::fromRgba(Palette::red), card());
        m_stop->setObjectName(QStringLiteral("DetailsStop"));
        connect(m_stop, &QPushButton::clicked, this, &MaterialRequestDetailsDialog::showStopDialog);
        actions->addWidget(m_stop, 1);
        body()->addLayout(actions);
    }

    auto *footer = new QHBoxLayout;
    footer->setContentsMargins(20, 0, 20, 0);
    auto *closeText = new QPushButton(QStringLiteral("Close"), card());
    closeText->setObjectName(QStringLiteral("FooterClose"));
    const QColor red = QColor::fromRgba(Palette::red);
    closeText->setStyleSheet(MaterialRequestScreens::outlinedStyle(red, red));
    connect(closeText, &QPushButton::clicked, this, &QDialog::reject);
    footer->addStretch(1);
    footer->addWidget(closeText);
    body()->addLayout(footer);
}

QWidget *MaterialRequestDetailsDialog::buildInfoRow(const QString &name, const QString &value, const QColor &color,
                                                    QWidget *parent)
{
    const MaterialRequestColors &c = m_ctx.colors;
    auto *row = new QWidget(parent);
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 6, 0, 6);
    layout->addWidget(label(name, 13, 500, c.hint, row));
    layout->addStretch(1);
    // An invalid colour falls back to the normal text colour.
    QLabel *v = label(value, 13, 600, color.isValid() ? color : c.text, row);
    v->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    layout->addWidget(v);
    // Remembered under the row's label for infoValue; a second row with the same label would
    // replace the first one here.
    m_infoValues.insert(name, v);
    return row;
}

// Looks the label up among the rows buildInfoRow has registered and gives null for a name that has
// no row.
QLabel *MaterialRequestDetailsDialog::infoValue(const QString &name) const
{
    return m_infoValues.value(name);
}

// Builds the callbacks handed to the approve and stop dialogs.
MaterialRequestActionDone MaterialRequestDetailsDialog::actionDone()
{
    // The callback may be run after this dialog has been deleted. A QPointer turns null then,
    // where a captured this would dangle.
    QPointer<MaterialRequestDetailsDialog> self(this);
    MaterialRequestActionDone done;
    done.closeDetails = [self] {
        // A dialog that is already closed is left alone, so its result is not set a second time.
        if (self && self->isVisible())
            self->accept();
    };
    // A copy of the function, so it can still be called once this dialog is gone.
    done.reload = m_reload;
    return done;
}

bool MaterialRequestDetailsDialog::mayAct() const
{
    // Without an app context nobody may act, and the test comes first so that auth is not read
    // through a null pointer.
    return m_ctx.app && PermissionHelper::isAdmin(m_ctx.app->auth);
}

void MaterialRequestDetailsDialog::showApproveDialog()
{
    // Checked again because this method is public and can be called without the button, and
    // because the user's rights may have changed since the dialog was built. The status is that of
    // the copy held here.
    if (!mayAct() || !m_request.canApprove())
        return;
    openOwned(new MaterialRequestApproveDialog(this, m_ctx, m_request, actionDone()));
}

void MaterialRequestDetailsDialog::showStopDialog()
{
    if (!mayAct() || !m_request.canStop())
        return;
    // The stop dialog works from copies of the context and the request, as the approve dialog
    // does, and openOwned sees to its deletion.
    openOwned(new MaterialRequestStopDialog(this, m_ctx, m_request, actionDone()));
}
