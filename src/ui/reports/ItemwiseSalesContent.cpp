/*
 * Builds the body of the item-wise sales report: a header, a filter bar, a sort bar and a stack
 * that shows one of four pages. The widget owns the report and the model; user choice, search
 * text, sorting and row clicks are handed to the report, and no rows are filtered here. When the
 * report signals a change, redraw() reads its state again and sets the page, the tag, the selected
 * user and the texts. The sort bar paints its own titles and tests clicks against the same column
 * rectangles.
 */
#include "ui/reports/ItemwiseSalesContent.h"

#include "ui/widgets/Labels.h"
#include "core/format/Json.h"
#include "core/reports/ItemwiseReport.h"
#include "ui/reports/ItemwiseSalesDelegate.h"
#include "core/reports/ItemwiseSalesModel.h"
#include "ui/style/Icons.h"
#include "ui/widgets/BusySpinner.h"
#include "ui/style/ShellStyle.h"
#include "ui/style/Palette.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

using Icons::Glyph;

const QColor kRed(Palette::red700);

QLabel *iconLabel(Glyph glyph, int size, const QColor &colour, QWidget *parent)
{
    auto *label = new QLabel(parent);
    label->setPixmap(Icons::pixmap(glyph, size, colour));
    label->setAlignment(Qt::AlignCenter);
    return label;
}

} // namespace

// m_model is built from *m_report, and members are initialised in the order the class declares
// them, so m_report has to be declared first. Both are children of the widget and are deleted with
// it.
ItemwiseReportPopupContent::ItemwiseReportPopupContent(std::optional<QList<QJsonObject>> users, QDateTime periodEnd,
                                                       QList<QJsonObject> invoices, bool teamView,
                                                       QDateTime periodStart, QWidget *parent)
    : QWidget(parent)
    , m_report(new ItemwiseReport(std::move(periodStart), std::move(periodEnd), std::move(invoices), teamView,
                                  std::move(users), this))
    , m_model(new ItemwiseSalesModel(*m_report, this))
{
    setObjectName(QStringLiteral("ItemwiseReportPopupContent"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    // Both builders add their widget to layout(), so the column has to exist by now, and the order
    // of the calls is the order on screen from top to bottom.
    buildHeader();
    buildFilterBar();

    m_sortBar = new ItemwiseSortBar(*m_report, *m_model, this);
    column->addWidget(m_sortBar);

    // redraw() selects a page by the number of its Body value, so the pages must be added in that
    // order: loading 0, error 1, rows 2, empty 3.
    m_stack = new QStackedWidget(this);
    // Loading
    auto *loading = new QWidget(m_stack);
    auto *loadingLayout = new QVBoxLayout(loading);
    loadingLayout->addStretch();
    loadingLayout->addWidget(new BusySpinner(32, ShellStyle::kAccent, loading), 0, Qt::AlignCenter);
    loadingLayout->addStretch();
    m_stack->addWidget(loading);
    // Error
    auto *errorPage = new QWidget(m_stack);
    auto *errorLayout = new QVBoxLayout(errorPage);
    errorLayout->addStretch();
    errorLayout->addWidget(iconLabel(Glyph::CrossCircle, 48, kRed, errorPage), 0, Qt::AlignCenter);
    m_error = Kit::label(QString(), 15, QFont::DemiBold, kRed, errorPage);
    m_error->setObjectName(QStringLiteral("ItemwiseError"));
    m_error->setAlignment(Qt::AlignCenter);
    m_error->setWordWrap(true);
    errorLayout->addWidget(m_error);
    errorLayout->addStretch();
    m_stack->addWidget(errorPage);
    // Rows
    m_view = new QListView(m_stack);
    m_view->setObjectName(QStringLiteral("ItemwiseRows"));
    m_view->setModel(m_model);
    // A view does not take ownership of its delegate, so the delegate is made the view's child to
    // be deleted with it.
    m_view->setItemDelegate(new ItemwiseSalesDelegate(m_view));
    m_view->setFrameShape(QFrame::NoFrame);
    m_view->setSelectionMode(QAbstractItemView::NoSelection);
    m_view->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    m_view->setMouseTracking(true);
    m_stack->addWidget(m_view);
    // An index without a row is skipped, and rows the report cannot expand ignore the click.
    connect(m_view, &QListView::clicked, this, [this](const QModelIndex &index) {
        const ItemwiseRow *row = m_model->rowAt(index.row());
        if (row && m_report->canExpand(*row))
            m_report->toggleExpandItem(*row);
    });
    // Empty
    auto *empty = new QWidget(m_stack);
    auto *emptyLayout = new QVBoxLayout(empty);
    emptyLayout->addStretch();
    emptyLayout->addWidget(iconLabel(Glyph::Tray, 48, ShellStyle::kMuted, empty), 0, Qt::AlignCenter);
    // Left blank here because the wording depends on whether a user is selected; redraw() fills it
    // in, while the hint below stays the same.
    m_emptyTitle = Kit::label(QString(), 16, QFont::DemiBold, ShellStyle::kTextDark, empty);
    m_emptyTitle->setAlignment(Qt::AlignCenter);
    emptyLayout->addWidget(m_emptyTitle);
    auto *hint = Kit::label(QStringLiteral("Try adjusting your filters or search criteria"), 13, QFont::Normal,
                                  ShellStyle::kTextMid, empty);
    hint->setAlignment(Qt::AlignCenter);
    emptyLayout->addWidget(hint);
    emptyLayout->addStretch();
    m_stack->addWidget(empty);
    column->addWidget(m_stack, 1);

    // This comes last because redraw() touches the filter bar, the stack and the sort bar, which
    // must all exist. The direct call shows the first state without waiting for a signal.
    connect(m_report, &ItemwiseReport::changed, this, &ItemwiseReportPopupContent::redraw);
    redraw();
}

ItemwiseReportPopupContent::~ItemwiseReportPopupContent() = default;

void ItemwiseReportPopupContent::buildHeader()
{
    auto *header = new QWidget(this);
    // The name lets the style sheet address this widget alone; without the selector the border
    // would also apply to the labels inside.
    header->setObjectName(QStringLiteral("ItemwiseHeader"));
    header->setStyleSheet(
        QStringLiteral("#ItemwiseHeader { border-bottom: 1px solid %1; }").arg(ShellStyle::rgb(ShellStyle::kBorder)));
    auto *row = new QHBoxLayout(header);
    row->setContentsMargins(24, 18, 18, 14);
    row->setSpacing(14);
    auto *badge = iconLabel(Glyph::Chart, 26, Qt::white, header);
    badge->setFixedSize(48, 48);
    badge->setStyleSheet(
        QStringLiteral("background: %1; border-radius: 12px;").arg(ShellStyle::rgb(ShellStyle::kAccent)));
    row->addWidget(badge);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    texts->addWidget(
        Kit::label(QStringLiteral("Item-wise Sales Report"), 20, QFont::Bold, ShellStyle::kTextDark, header));
    // Read once, while the header is built; redraw() does not refresh the period.
    m_period = Kit::label(m_report->periodText(), 13, QFont::Normal, ShellStyle::kTextMid, header);
    texts->addWidget(m_period);
    // Shown by redraw() only while a user is selected; a search text alone does not bring it up.
    m_filterTag = Kit::label(QStringLiteral("Filter Applied"), 11, QFont::DemiBold, ShellStyle::kAccent, header);
    m_filterTag->setStyleSheet(
        QStringLiteral("color: %1; background: %2; border-radius: 6px; padding: 2px 8px;")
            .arg(ShellStyle::rgb(ShellStyle::kAccent), ShellStyle::rgba(ShellStyle::kAccent, 0.1)));
    texts->addWidget(m_filterTag, 0, Qt::AlignLeft);
    row->addLayout(texts, 1);
    m_close = new QToolButton(header);
    m_close->setObjectName(QStringLiteral("ItemwiseClose"));
    m_close->setIcon(Icons::icon(Glyph::Close, 20, ShellStyle::kTextMid));
    m_close->setIconSize(QSize(20, 20));
    m_close->setAutoRaise(true);
    m_close->setToolTip(QStringLiteral("Close"));
    // The widget does not close anything itself; it emits closeRequested and leaves the closing to
    // whoever holds it.
    connect(m_close, &QToolButton::clicked, this, &ItemwiseReportPopupContent::closeRequested);
    row->addWidget(m_close, 0, Qt::AlignTop);
    static_cast<QVBoxLayout *>(layout())->addWidget(header);
}

void ItemwiseReportPopupContent::buildFilterBar()
{
    auto *bar = new QWidget(this);
    auto *row = new QHBoxLayout(bar);
    row->setContentsMargins(24, 12, 24, 12);
    row->setSpacing(12);
    const QString fieldStyle =
        QStringLiteral("border: 1px solid %1; border-radius: 10px; padding: 6px 10px; background: white;")
            .arg(ShellStyle::rgb(ShellStyle::kBorder));

    m_users = new QComboBox(bar);
    m_users->setObjectName(QStringLiteral("ItemwiseUserFilter"));
    m_users->setMinimumWidth(220);
    m_users->setMaximumWidth(280);
    m_users->setStyleSheet(
        QStringLiteral("QComboBox { %1 } QComboBox::drop-down { border: none; width: 24px; }").arg(fieldStyle));
    // Index 0 means no user filter and carries no email; the handler below and redraw() both rely
    // on that.
    m_users->addItem(Icons::icon(Glyph::Person, 16, ShellStyle::kTextMid), QStringLiteral("All Users"));
    const QFontMetrics metrics(m_users->font());
    for (const QJsonObject &u : m_report->users()) {
        const QString email = Json::anyText(u.value(QLatin1String("email")));
        QString label = Json::anyText(u.value(QLatin1String("full_name")));
        // Only a missing or null full name falls back to the part of the email before the "@".
        if (u.value(QLatin1String("full_name")).isUndefined() || u.value(QLatin1String("full_name")).isNull())
            label = email.section(QLatin1Char('@'), 0, 0);
        // The label is cut to 220 pixels, but the whole email goes along as item data, which is
        // what the handler reads and findData() searches.
        m_users->addItem(metrics.elidedText(label, Qt::ElideRight, 220), email);
    }
    m_users->setVisible(m_report->showsUserFilter());
    // The activated signal fires when a person picks an entry, not when code sets the index, so
    // redraw() cannot set off a new selection.
    connect(m_users, &QComboBox::activated, this, [this](int index) {
        if (index <= 0)
            m_report->selectUser(std::nullopt);
        else
            m_report->selectUser(m_users->itemData(index).toString());
    });
    row->addWidget(m_users, 2);

    m_search = new QLineEdit(bar);
    m_search->setObjectName(QStringLiteral("ItemwiseSearch"));
    m_search->setPlaceholderText(QStringLiteral("Search by item code or name..."));
    m_search->addAction(Icons::icon(Glyph::Search, 16, ShellStyle::kTextMid), QLineEdit::LeadingPosition);
    m_search->setClearButtonEnabled(true);
    m_search->setStyleSheet(QStringLiteral("QLineEdit { %1 }").arg(fieldStyle));
    // Connected straight to the report, so the search follows the typing and needs no button.
    connect(m_search, &QLineEdit::textChanged, m_report, &ItemwiseReport::setSearchText);
    row->addWidget(m_search, 4);

    m_clearAll =
        new QPushButton(Icons::icon(Glyph::Filter, 16, ShellStyle::kAccent), QStringLiteral("Clear All"), bar);
    m_clearAll->setObjectName(QStringLiteral("ItemwiseClearAll"));
    m_clearAll->setProperty("variant", QStringLiteral("outlined"));
    connect(m_clearAll, &QPushButton::clicked, this, [this] {
        {
            // Without the blocker, clear() would send an empty search text to the report first,
            // and clearAllFilters() would follow as a second change. The user box needs nothing
            // here, as redraw() sets it from the report.
            const QSignalBlocker block(m_search);
            m_search->clear();
        }
        m_report->clearAllFilters();
    });
    row->addWidget(m_clearAll);
    static_cast<QVBoxLayout *>(layout())->addWidget(bar);
}

void ItemwiseReportPopupContent::redraw()
{
    m_filterTag->setVisible(m_report->selectedUser().has_value());
    if (m_users->isVisible() || m_report->showsUserFilter()) {
        // findData() gives -1 for a user who is not in the box; the max() below turns that into 0,
        // so "All Users" is shown instead of a blank box.
        const int index = m_report->selectedUser() ? m_users->findData(*m_report->selectedUser()) : 0;
        const QSignalBlocker block(m_users);
        m_users->setCurrentIndex(std::max(0, index));
    }
    m_emptyTitle->setText(m_report->selectedUser() ? QStringLiteral("No items found for this user")
                                                   : QStringLiteral("No items found"));
    // The order matters: loading wins over an error, and an error wins over rows still held. Rows
    // are counted after the search, so a search without hits leads to the empty page.
    if (m_report->isLoading()) {
        m_stack->setCurrentIndex(int(Body::Loading));
    } else if (m_report->errorMessage()) {
        m_error->setText(*m_report->errorMessage());
        m_stack->setCurrentIndex(int(Body::Error));
    } else if (!m_report->searchFilteredItems().isEmpty()) {
        m_stack->setCurrentIndex(int(Body::Rows));
    } else {
        m_stack->setCurrentIndex(int(Body::Empty));
    }
    // The sort bar reads the column and direction while painting and has no connection to the
    // report, so it has to be told to repaint.
    m_sortBar->update();
}

// The cast holds only as long as the pages stand in the stack in the order of Body's values.
ItemwiseReportPopupContent::Body ItemwiseReportPopupContent::bodyState() const
{
    return Body(m_stack->currentIndex());
}

QString ItemwiseReportPopupContent::periodText() const
{
    return m_period->text();
}

// isHidden() gives the tag's own setting; isVisible() would also be false while the window is not
// yet shown.
bool ItemwiseReportPopupContent::filterTagShown() const
{
    return !m_filterTag->isHidden();
}

// The label keeps its last message after the error has passed, so the text counts only while
// bodyState() is Error.
QString ItemwiseReportPopupContent::errorText() const
{
    return m_error->text();
}

QString ItemwiseReportPopupContent::emptyTitle() const
{
    return m_emptyTitle->text();
}

// Report and model are held by reference, so both must stay alive for as long as the bar paints or
// takes clicks.
ItemwiseSortBar::ItemwiseSortBar(ItemwiseReport &report, const QAbstractItemModel &model, QWidget *parent)
    : QWidget(parent)
    , m_report(report)
    , m_model(model)
{
    setObjectName(QStringLiteral("ItemwiseSortBar"));
    setFixedHeight(44);
    setCursor(Qt::PointingHandCursor);
}

// value() gives an empty rectangle for a column outside the list, so a wrong number yields a
// useless point but no failure.
QPoint ItemwiseSortBar::titleCentre(int modelColumn) const
{
    const QList<QRect> cols = ItemwiseColumns::rects(rect());
    return cols.value(modelColumn).center();
}

void ItemwiseSortBar::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.fillRect(rect(), ShellStyle::kPanel);
    p.setPen(ShellStyle::kBorder);
    p.drawLine(rect().bottomLeft(), rect().bottomRight());
    // Worked out from the present size on each paint, so the titles follow a resize with nothing
    // stored.
    const QList<QRect> cols = ItemwiseColumns::rects(rect());
    for (int c = 0; c < ItemwiseSalesModel::ColumnCount; ++c) {
        const QString title = m_model.headerData(c, Qt::Horizontal).toString();
        // Empty for a column that cannot be sorted; its title gets no icon and is never drawn as
        // active.
        const std::optional<ItemwiseSortColumn> sort = ItemwiseSalesModel::sortColumnFor(c);
        const bool active = sort && *sort == m_report.sortColumn();
        p.setFont(ShellStyle::font(12, QFont::DemiBold));
        p.setPen(active ? ShellStyle::kAccent : ShellStyle::kTitleGrey);
        const QRect cell = cols.at(c);
        const int textWidth = p.fontMetrics().horizontalAdvance(title);
        // A gap of 6 and an icon of 14 make up the 20, so title and icon are centred as one. With
        // the centre at 300 and a title 80 wide, the total is 100, the text starts at 250 and the
        // icon at 335.
        const int total = textWidth + (sort ? 20 : 0);
        const QRect textBox(cell.center().x() - total / 2, cell.top(), textWidth, cell.height());
        p.drawText(c == ItemwiseSalesModel::ItemColumn ? cell.adjusted(56, 0, 0, 0) : textBox,
                   c == ItemwiseSalesModel::ItemColumn ? Qt::AlignLeft | Qt::AlignVCenter : Qt::AlignCenter, title);
        if (!sort)
            continue;
        // The item title is not centred but starts 56 pixels into its cell, so 60 plus the text
        // width puts the icon 4 pixels behind it.
        const int iconX = c == ItemwiseSalesModel::ItemColumn ? cell.left() + 60 + textWidth : textBox.right() + 6;
        const QRectF iconBox(iconX, cell.center().y() - 7, 14, 14);
        // The arrow points up for ascending and down for descending; a column that could be sorted
        // but isn't shows a muted filter symbol.
        if (active)
            Icons::paint(p, m_report.isAscending() ? Glyph::ExpandLess : Glyph::ExpandMore, iconBox,
                                  ShellStyle::kAccent);
        else
            Icons::paint(p, Glyph::Filter, iconBox, ShellStyle::kMuted);
    }
}

// Tests the click against the rectangles paintEvent() uses, so the whole cell reacts and not just
// the title. The loop ends at the first column hit, and one that cannot be sorted does nothing.
void ItemwiseSortBar::mousePressEvent(QMouseEvent *event)
{
    const QList<QRect> cols = ItemwiseColumns::rects(rect());
    for (int c = 0; c < ItemwiseSalesModel::ColumnCount; ++c) {
        if (!cols.at(c).contains(event->position().toPoint()))
            continue;
        if (const std::optional<ItemwiseSortColumn> sort = ItemwiseSalesModel::sortColumnFor(c))
            m_report.toggleSort(*sort);
        return;
    }
}
