/*
 * Builds the widgets that the layouts of the sales workspace share: small factory functions for
 * buttons, cards and glyphs, then the view toggle, the search bar and the own record list. Each of
 * the three widgets keeps a reference to the same SalesWorkspace and no copy of its state. User
 * input goes to the workspace as a call, and redraw() reads the workspace again and brings the
 * widget in line with it. The toggle and the search bar redraw at the end of their constructors,
 * whereas the list shows its loading page until redraw() is first called.
 */
#include "ui/sales/WorkspaceWidgets.h"
#include "ui/style/AppStyle.h"
#include "ui/style/Icons.h"

#include "ui/widgets/ReadFailedView.h"
#include "ui/widgets/Labels.h"
#include "core/platform/Clock.h"
#include "ui/widgets/SalesRecordCardDelegate.h"
#include "core/sales/SalesRecords.h"
#include "core/sales/SalesWorkspace.h"
#include "ui/widgets/BusySpinner.h"
#include "ui/style/ShellStyle.h"
#include "ui/style/Palette.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QScrollBar>
#include <QStackedWidget>
#include <QVBoxLayout>

using ShellStyle::rgb;
using ShellStyle::rgba;
using Icons::Glyph;

namespace WorkspaceUi {

// One colour yields the whole look: solid for the text, and at 0.1, 0.18 and 0.3 opacity for the
// fill, the hover fill and the border.
QPushButton *actionButton(const QString &label, Glyph glyph, const QColor &color, QWidget *parent)
{
    auto *b = new QPushButton(label, parent);
    b->setCursor(Qt::PointingHandCursor);
    b->setIcon(Icons::icon(glyph, 18, color));
    b->setMinimumHeight(46);
    b->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: %2; border: 1px solid %3; border-radius: 12px;"
                                    " font-family: Inter; font-size: 14px; font-weight: 600; padding: 10px; }"
                                    "QPushButton:hover { background: %4; }")
                         .arg(rgba(color, 0.1), rgb(color), rgba(color, 0.3), rgba(color, 0.18)));
    return b;
}

// The name serves as object name and as style sheet selector, so it has to be a plain identifier
// without spaces. The selector also keeps the border off the card's children: QLabel derives from
// QFrame, so a bare QFrame rule would frame every label inside.
QFrame *card(const QString &name, QWidget *parent)
{
    auto *f = new QFrame(parent);
    f->setObjectName(name);
    f->setStyleSheet(QStringLiteral("QFrame#%1 { background: white; border: 1px solid %2; border-radius: 14px; }")
                         .arg(name, rgb(kBorder)));
    return f;
}

// The fixed size equals the glyph size, so a layout can neither stretch nor squeeze the label.
QLabel *glyphLabel(Glyph glyph, int size, const QColor &color, QWidget *parent)
{
    auto *l = new QLabel(parent);
    l->setPixmap(Icons::pixmap(glyph, size, color));
    l->setFixedSize(size, size);
    return l;
}

QString money(double amount)
{
    return QStringLiteral("UGX ") + SalesRecords::formatCurrency(amount);
}

// The report and export clicks are passed on through the layout, while "Clear Filters" acts on the
// workspace directly. The returned box owns the three buttons, and their object names are the same
// in both forms, though the compact captions are shorter.
QWidget *actionButtons(WorkspaceLayout &layout, SalesWorkspace &ws, bool compact, QWidget *parent)
{
    auto *box = new QWidget(parent);
    auto *col = new QVBoxLayout(box);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(12);
    auto *report = actionButton(compact ? QStringLiteral("Item Report") : QStringLiteral("Item-wise Report"), Glyph::Chart,
                                kBlue, box);
    report->setObjectName(QStringLiteral("ItemWiseReportButton"));
    auto *exportButton = actionButton(compact ? QStringLiteral("Export") : QStringLiteral("Export Data"), Glyph::Export,
                                      kGreen, box);
    exportButton->setObjectName(QStringLiteral("ExportDataButton"));
    auto *clear = actionButton(QStringLiteral("Clear Filters"), Glyph::Refresh, kAmber, box);
    clear->setObjectName(QStringLiteral("ClearFiltersButton"));
    QObject::connect(report, &QPushButton::clicked, &layout, &WorkspaceLayout::itemWiseReportRequested);
    QObject::connect(exportButton, &QPushButton::clicked, &layout, &WorkspaceLayout::exportRequested);
    QObject::connect(clear, &QPushButton::clicked, &ws, &SalesWorkspace::clearFilters);
    // In the compact form the first two buttons share a row with equal stretch, which gives them
    // the same width whatever their captions. The row has no parent until addLayout() hands it to
    // the column.
    if (compact) {
        auto *row = new QHBoxLayout;
        row->setSpacing(12);
        row->addWidget(report, 1);
        row->addWidget(exportButton, 1);
        col->addLayout(row);
    } else {
        col->addWidget(report);
        col->addWidget(exportButton);
    }
    col->addWidget(clear);
    return box;
}

} // namespace WorkspaceUi

using namespace WorkspaceUi;

// ---------------------------------------------------------------------------

WorkspaceViewToggle::WorkspaceViewToggle(SalesWorkspace &ws, bool compact, QWidget *parent)
    : QFrame(parent)
    , m_ws(ws)
    , m_compact(compact)
{
    // The name must be set before the style sheet is built, because the selector below is filled
    // from objectName().
    setObjectName(compact ? QStringLiteral("CompactViewToggle") : QStringLiteral("ViewToggle"));
    setStyleSheet(QStringLiteral("QFrame#%1 { background: %2; border-radius: 16px; }")
                      .arg(objectName(), compact ? rgba(Qt::white, 0.2) : rgb(kChipGrey)));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(3, 3, 3, 3);
    row->setSpacing(2);
    m_own = new QPushButton(this);
    m_own->setObjectName(QStringLiteral("OwnViewOption"));
    m_team = new QPushButton(this);
    m_team->setObjectName(QStringLiteral("TeamViewOption"));
    for (QPushButton *b : {m_own, m_team}) {
        b->setCursor(Qt::PointingHandCursor);
        row->addWidget(b);
    }
    // Tapping the option already selected does nothing.
    connect(m_own, &QPushButton::clicked, this, [this] {
        // The workspace is switched by the same toggle call in both directions, so each button
        // first checks which view is showing. Without the check, a second tap on "Me" would flip
        // back to the team view.
        if (m_ws.showAdminSales())
            m_ws.toggleAdminSalesView();
    });
    connect(m_team, &QPushButton::clicked, this, [this] {
        if (!m_ws.showAdminSales())
            m_ws.toggleAdminSalesView();
    });
    // The buttons have no caption or style up to here; redraw() supplies both.
    redraw();
}

void WorkspaceViewToggle::redraw()
{
    // The toggle is hidden from a user who is neither administrator nor manager.
    setVisible(m_ws.isAdmin() || m_ws.isManager());
    m_own->setText(m_compact ? QStringLiteral("M") : QStringLiteral("Me"));
    // The compact caption is the same for both roles. In the wide form the administrator test
    // comes first, so a user with both roles reads "All".
    m_team->setText(m_compact ? QStringLiteral("A") : m_ws.isAdmin() ? QStringLiteral("All") : QStringLiteral("My Shop"));
    const bool team = m_ws.showAdminSales();
    // The two forms use opposite colours: a selected option is navy on white when compact and
    // white on navy when wide. An unselected compact option has white text, since it lies on the
    // translucent frame set in the constructor.
    const auto style = [this](bool selected) {
        const QString bg = selected ? (m_compact ? QStringLiteral("white") : rgb(kNavy)) : QStringLiteral("transparent");
        const QString fg = selected ? (m_compact ? rgb(kNavy) : QStringLiteral("white"))
                                    : (m_compact ? QStringLiteral("white") : rgb(kSlate));
        return QStringLiteral("QPushButton { background: %1; color: %2; border: none; border-radius: 13px;"
                              " padding: 5px %3px; font-family: Inter; font-size: 12px; font-weight: 600; }")
            .arg(bg, fg)
            .arg(m_compact ? 9 : 14);
    };
    AppStyle::setSheet(m_own, style(!team));
    AppStyle::setSheet(m_team, style(team));
}

// ---------------------------------------------------------------------------

WorkspaceSearchBar::WorkspaceSearchBar(SalesWorkspace &ws, QWidget *parent)
    : QFrame(parent)
    , m_ws(ws)
{
    setObjectName(QStringLiteral("WorkspaceSearchBar"));
    // Palette::sheet() runs on the text before arg() does, so the @ names, which Qt style sheets
    // do not know, are dealt with there, and the numbered placeholders must come through it
    // unchanged.
    setStyleSheet(Palette::sheet(QStringLiteral(
                      "QFrame#WorkspaceSearchBar { background: white; border: 1px solid %1; border-radius: 14px; }"
                      "QPushButton#ClearSearchButton { background: @red100; color: @red800; border: none; border-radius: 10px;"
                      " padding: 3px 10px; font-family: Inter; font-size: 11px; font-weight: 600; }"
                      "QLineEdit#WorkspaceSearchField { border: none; background: transparent; font-family: Inter;"
                      " font-size: 14px; color: %2; padding: 4px 0; }"
                      "QFrame#SearchResultPill { background: %3; border-radius: 10px; }"))
                      .arg(rgb(kBorder), rgb(kText), rgb(kChipGrey)));
    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(16, 12, 16, 12);
    col->setSpacing(8);
    auto *top = new QHBoxLayout;
    top->setSpacing(8);
    top->addWidget(glyphLabel(Glyph::Search, 18, kNavy, this));
    top->addWidget(Kit::label(QStringLiteral("Search"), 14, QFont::DemiBold, kText, this));
    top->addStretch(1);
    m_clear = new QPushButton(QStringLiteral("Clear"), this);
    m_clear->setObjectName(QStringLiteral("ClearSearchButton"));
    m_clear->setCursor(Qt::PointingHandCursor);
    m_clear->setIcon(Icons::icon(Glyph::Close, 12, QColor(Palette::red800)));
    top->addWidget(m_clear);
    col->addLayout(top);

    m_field = new QLineEdit(this);
    m_field->setObjectName(QStringLiteral("WorkspaceSearchField"));
    m_field->setPlaceholderText(QStringLiteral("Search by invoice #, customer, or item..."));
    m_field->setFrame(false);
    col->addWidget(m_field);

    m_pill = new QFrame(this);
    m_pill->setObjectName(QStringLiteral("SearchResultPill"));
    auto *pillRow = new QHBoxLayout(m_pill);
    pillRow->setContentsMargins(10, 5, 10, 5);
    pillRow->setSpacing(6);
    pillRow->addWidget(glyphLabel(Glyph::Search, 12, kSlate, m_pill));
    m_result = Kit::label(QString(), 12, QFont::Medium, kSlate, m_pill);
    m_result->setObjectName(QStringLiteral("SearchResultText"));
    pillRow->addWidget(m_result);
    m_count = Kit::label(QString(), 12, QFont::Normal, kGrey, m_pill);
    m_count->setObjectName(QStringLiteral("SearchResultCount"));
    pillRow->addWidget(m_count);
    pillRow->addStretch(1);
    col->addWidget(m_pill);

    // textChanged also fires when code sets the text, not just on typing. That is why every
    // programmatic change to the field in this class is made under a QSignalBlocker.
    connect(m_field, &QLineEdit::textChanged, this, [this](const QString &text) { m_ws.filterInvoicesBySearch(text); });
    connect(m_clear, &QPushButton::clicked, this, [this] {
        {
            // With signals blocked, clearing the field does not start a search of its own, so the
            // filter runs once, through the explicit call below. The inner braces unblock the
            // field before that call.
            const QSignalBlocker block(m_field);
            m_field->clear();
        }
        m_ws.filterInvoicesBySearch(QString());
    });
    redraw();
}

// Empties the field alone and leaves the workspace's query as it is. If that query is still set at
// the next redraw(), the text is put back.
void WorkspaceSearchBar::clearField()
{
    const QSignalBlocker block(m_field);
    m_field->clear();
}

void WorkspaceSearchBar::redraw()
{
    // The comparison below counts on the query being lower case. With "Rice" typed and "rice" as
    // the query the two match, so the user's capitals and cursor position survive the redraw. A
    // query holding capitals would never match and would be written into the field each time.
    const QString query = m_ws.searchQuery();
    // Another layout's field or the workspace itself (view switch, "Clear
    // Filters") may have changed the search.
    if (m_field->text().toLower() != query) {
        // Unblocked, setText() would emit textChanged and start another filter run from inside the
        // redraw.
        const QSignalBlocker block(m_field);
        m_field->setText(query);
    }
    m_clear->setVisible(!query.isEmpty());
    m_pill->setVisible(!query.isEmpty());
    if (!query.isEmpty())
    {
        m_result->setText(QStringLiteral("Showing results for: \"") + query + QStringLiteral("\""));
        // The number comes from filteredInvoices() alone; payments and excess cash, which the
        // record list also takes in, are not counted.
        m_count->setText(QString::number(m_ws.filteredInvoices().size()) + QStringLiteral(" found"));
    }
}

// ---------------------------------------------------------------------------

WorkspaceOwnList::WorkspaceOwnList(SalesWorkspace &ws, const Clock &clock, QWidget *parent)
    : QWidget(parent)
    , m_ws(ws)
    , m_clock(clock)
{
    m_model = new SalesRecordListModel(this);
    // The delegate holds no expansion state or width but asks for both through the callbacks. It
    // is created before the view, hence the test of m_view, which gives a width of 0 until there
    // is one. The model has to exist first, as it is passed by reference.
    m_delegate = new SalesRecordCardDelegate(
        *m_model, clock, [this](const QString &name) { return m_ws.isExpanded(SalesWorkspace::Expandable::Payment, name); },
        [this] { return m_view ? m_view->viewport()->width() : 0; }, this);
    setStyleSheet(QStringLiteral("QListView#OwnRecordList { background: transparent; padding-top: 8px; }"
                                 "QLabel#OwnListEmptyBadge { background: %1; border-radius: 44px; }")
                      .arg(rgb(kChipGrey)));
    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    // The order in which pages are added matters: redraw() and emptyTitle() use the indices 0 for
    // loading, 1 for the list and 2 for the empty state. A page inserted before these would shift
    // them. The failure page is selected by pointer instead.
    m_stack = new QStackedWidget(this);
    col->addWidget(m_stack);

    auto *loading = new QWidget(m_stack);
    loading->setObjectName(QStringLiteral("OwnListLoading"));
    auto *lc = new QVBoxLayout(loading);
    m_spinner = new BusySpinner(36, kNavy, loading);
    lc->addWidget(m_spinner, 0, Qt::AlignCenter);
    m_stack->addWidget(loading);

    m_view = new QListView(m_stack);
    m_view->setObjectName(QStringLiteral("OwnRecordList"));
    m_view->setModel(m_model);
    m_view->setItemDelegate(m_delegate);
    m_view->setFrameShape(QFrame::NoFrame);
    // Record cards differ in height; with uniform sizes the view would apply one item's size to
    // all.
    m_view->setUniformItemSizes(false);
    m_view->setResizeMode(QListView::Adjust); // an invoice's height follows the width
    m_view->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    m_view->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Taps on a record are reported by the delegate's signals, so the view needs no selection.
    m_view->setSelectionMode(QAbstractItemView::NoSelection);
    // Mouse tracking delivers moves while no button is held, which hover effects need.
    m_view->setMouseTracking(true);
    m_view->viewport()->setAttribute(Qt::WA_Hover);
    m_view->setSpacing(0);
    m_view->verticalScrollBar()->setSingleStep(24);
    m_stack->addWidget(m_view);

    auto *empty = new QWidget(m_stack);
    empty->setObjectName(QStringLiteral("OwnListEmpty"));
    auto *ec = new QVBoxLayout(empty);
    ec->addStretch(1);
    auto *badge = new QLabel(empty);
    badge->setFixedSize(88, 88);
    badge->setAlignment(Qt::AlignCenter);
    badge->setPixmap(Icons::pixmap(Glyph::Tray, 40, kGrey));
    badge->setObjectName(QStringLiteral("OwnListEmptyBadge"));
    ec->addWidget(badge, 0, Qt::AlignHCenter);
    m_emptyTitle = Kit::label(QString(), 18, QFont::DemiBold, kText, empty);
    m_emptyTitle->setObjectName(QStringLiteral("EmptyStateTitle"));
    m_emptySubtitle = Kit::label(QString(), 13, QFont::Normal, kSlate, empty);
    m_emptySubtitle->setObjectName(QStringLiteral("EmptyStateSubtitle"));
    ec->addSpacing(12);
    ec->addWidget(m_emptyTitle, 0, Qt::AlignHCenter);
    ec->addWidget(m_emptySubtitle, 0, Qt::AlignHCenter);
    ec->addStretch(1);
    m_stack->addWidget(empty);

    m_failed = new ReadFailedView(QStringLiteral("transactions"), m_stack);
    // A retry pressed while a read is already running is dropped, so it does not start a second
    // one.
    connect(m_failed, &ReadFailedView::retryRequested, this, [this] {
        if (!m_ws.isLoading())
            m_ws.refresh();
    });
    m_stack->addWidget(m_failed);

    // The expansion state is kept in the workspace under the payment's name, where the delegate's
    // callback looks it up, so it does not depend on model rows, which redraw() replaces.
    connect(m_delegate, &SalesRecordCardDelegate::referencesToggled, this,
            [this](const QString &name) { m_ws.toggleExpanded(SalesWorkspace::Expandable::Payment, name); });
    connect(m_delegate, &SalesRecordCardDelegate::recordActivated, this, &WorkspaceOwnList::recordActivated);
}

// The label keeps its last text after another page is shown, so the current page is checked first
// and an empty string means the empty state is not showing.
QString WorkspaceOwnList::emptyTitle() const
{
    return m_stack->currentIndex() == 2 ? m_emptyTitle->text() : QString();
}

void WorkspaceOwnList::redraw()
{
    // The spinner also covers the time before any read has finished, when there are neither
    // figures nor a failure. Returning here leaves the model with its previous entries. A failed
    // read without figures passes this test and reaches the failure page below.
    if (m_ws.isLoading() || (!m_ws.holdsFigures() && !m_ws.readFailed())) {
        m_stack->setCurrentIndex(0);
        return;
    }
    // The entries are replaced before the failure check, so the model matches the workspace even
    // when the failure page hides the list.
    m_model->setEntries(SalesRecordListModel::ownEntries(m_ws.filteredInvoices(), m_ws.filteredPayments(),
                                                         m_ws.excessCashEntries(), m_clock.now()));
    // A failure takes precedence over records: the reason is shown even if the model has rows.
    if (m_ws.readFailed()) {
        m_failed->setReason(m_ws.loadError());
        m_stack->setCurrentWidget(m_failed);
        return;
    }
    if (m_model->rowCount() > 0) {
        m_stack->setCurrentIndex(1);
        return;
    }
    // The search decides the wording. If a query and other filters are both active, the text
    // speaks of the search.
    const bool searching = !m_ws.searchQuery().isEmpty();
    m_emptyTitle->setText(searching ? QStringLiteral("No matching transactions") : QStringLiteral("No transactions found"));
    m_emptySubtitle->setText(searching ? QStringLiteral("Try adjusting your search")
                                       : QStringLiteral("Try adjusting your filters"));
    m_stack->setCurrentIndex(2);
}
