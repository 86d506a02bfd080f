/*
 * Shows purchase invoices and supplier balances on two tabs of a dialog, both drawn from one
 * ProcurementState. Clicks and searches change that state or start its loads; its changed() signal
 * then runs redraw(), which sets the lists, stacks and notes from what the state holds. Bookings
 * made in other dialogs come in through the state as well and end in afterReload(). Loading begins
 * with start(), which the dialog calls the first time it is shown. The dialog itself adds the
 * growing card and its size.
 */
#include "ui/purchasing/ManagementDashboard.h"
#include "core/format/Counted.h"

#include "core/AppContext.h"
#include "core/platform/Clock.h"
#include "core/platform/Notifier.h"
#include "ui/purchasing/NewPurchaseScreen.h"
#include "ui/purchasing/ProcurementDelegates.h"
#include "ui/purchasing/ProcurementDoors.h"
#include "core/purchasing/ProcurementModels.h"
#include "core/purchasing/ProcurementState.h"
#include "ui/purchasing/PurchaseInvoiceDetail.h"
#include "core/session/AuthProvider.h"
#include "ui/widgets/LastLoadNote.h"
#include "ui/widgets/ReadFailedView.h"
#include "ui/widgets/DateRangePicker.h"
#include "ui/widgets/DialogAwait.h"
#include "ui/style/Icons.h"
#include "ui/style/Palette.h"
#include "ui/widgets/BusySpinner.h"
#include "ui/widgets/DialogHeader.h"

#include <QEasingCurve>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>
#include <QVariantAnimation>

namespace {

// The dashboard's one style sheet for its fixed parts; the tabs follow the
// chosen page and the invoice detail carries its own.
QString dashboardSheet()
{
    // Rules are matched by the `variant` property and by object name, so a name or variant changed
    // in one of the builders has to be changed here too.
    return Palette::sheet(QStringLiteral(
        "QLabel[variant=\"dashTitle\"] { font-family: Inter; background: transparent; font-size: 19px; font-weight: 800; color: @slate800; }"
        "QLabel[variant=\"dashSubtitle\"] { font-family: Inter; background: transparent; font-size: 12px; color: @slate500; }"
        "QLabel[variant=\"dashEmpty\"] { font-family: Inter; background: transparent; font-size: 14px; color: @slate500; }"
        "QLabel#ResultsLine { font-family: Inter; background: transparent; font-size: 13px; color: @slate500; }"
        "QProgressBar[variant=\"dashBusy\"] { background: @slate200; border: none; border-radius: 3px; }"
        "QProgressBar[variant=\"dashBusy\"]::chunk { background: @navy; border-radius: 3px; }"
        "QLineEdit[variant=\"dashSearch\"] { font-family: Inter; font-size: 14px; padding: 8px 10px; border: 1px solid @slate300;"
        " border-radius: 10px; background: white; color: @slate800; }"
        "QLineEdit[variant=\"dashSearch\"]:focus { border: 2px solid @navy; }"
        "QListView[variant=\"dashList\"] { background: transparent; }"
        "#DashboardHeader { background: @slate50; border-bottom: 1px solid @slate200;"
        " border-top-left-radius: 16px; border-top-right-radius: 16px; }"
        "#DashboardHeader QLabel#DashboardIcon { background: @navy; border-radius: 10px; }"
        "#DashboardHeader QPushButton#RangeButton { background: white; color: @navy; border: 1px solid @slate300; border-radius: 8px;"
        " padding: 8px 12px; font-family: Inter; font-size: 13px; font-weight: 600; }"
        "#DashboardHeader QToolButton#RefreshButton { background: white; border: 1px solid @slate300; border-radius: 8px; padding: 7px; }"
        "#DashboardHeader QPushButton#NewPurchaseButton { background: @navy; color: white; border: none; border-radius: 8px;"
        " padding: 9px 14px; font-family: Inter; font-size: 13px; font-weight: 700; }"
        "#DashboardHeader QToolButton#CloseButton { background: @red/0.08; border: none; border-radius: 8px; padding: 8px; }"
        "QFrame#DashboardDivider { background: @slate200; }"));
}

// With a null variant the label takes its look from its object name alone, as the results line
// does. The property is set before the label is first shown, since a later change would not
// restyle it by itself.
QLabel *label(QWidget *parent, const QString &text, const char *variant, const QString &name = {})
{
    auto *l = new QLabel(text, parent);
    l->setTextFormat(Qt::PlainText);
    if (variant)
        l->setProperty("variant", QLatin1String(variant));
    if (!name.isEmpty())
        l->setObjectName(name);
    return l;
}

// redraw() finds the list's stack through this widget's parent, so the result has to be added
// directly to a QStackedWidget.
QWidget *emptyState(QWidget *parent, const QString &text, const QString &name)
{
    auto *w = new QWidget(parent);
    w->setObjectName(name);
    auto *v = new QVBoxLayout(w);
    v->addStretch(1);
    auto *icon = new QLabel(w);
    icon->setPixmap(Icons::pixmap(Icons::Glyph::Info, 40, QColor(Palette::slate300)));
    v->addWidget(icon, 0, Qt::AlignCenter);
    v->addWidget(label(w, text, "dashEmpty"), 0, Qt::AlignCenter);
    v->addStretch(1);
    return w;
}

QLineEdit *searchField(QWidget *parent, const QString &hint, const QString &name)
{
    auto *e = new QLineEdit(parent);
    e->setObjectName(name);
    e->setPlaceholderText(hint);
    e->addAction(Icons::icon(Icons::Glyph::Search, 16, QColor(Palette::slate400)), QLineEdit::LeadingPosition);
    e->setProperty("variant", QStringLiteral("dashSearch"));
    return e;
}

QListView *listView(QWidget *parent, const QString &name)
{
    auto *v = new QListView(parent);
    v->setObjectName(name);
    v->setFrameShape(QFrame::NoFrame);
    // Lets the view measure one row and use its size for them all. A list with rows of differing
    // height has to switch this off again, as the invoice list does.
    v->setUniformItemSizes(true);
    v->setMouseTracking(true);
    v->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    // Clicks are handled through clicked(), and which invoice is chosen is kept in the state, so
    // the view holds no selection that could disagree with it.
    v->setSelectionMode(QAbstractItemView::NoSelection);
    v->setProperty("variant", QStringLiteral("dashList"));
    return v;
}

// Set directly on the buttons by redraw(), because setStyleSheet() restyles at once, whereas a
// changed property would need the button to be polished again.
const QString kTabOn = Palette::sheet(QStringLiteral("QPushButton { background: @navy; color: white; border: none; border-radius: 10px;"
                                      " padding: 9px 18px; font-family: Inter; font-size: 14px; font-weight: 700; }"));
const QString kTabOff = Palette::sheet(QStringLiteral("QPushButton { background: white; color: @navy; border: 1px solid @slate300; border-radius: 10px;"
                                       " padding: 9px 18px; font-family: Inter; font-size: 14px; font-weight: 600; }"));

} // namespace

// The state is given m_baseUrl because the parameter has been moved from by then, so m_baseUrl
// must be declared before m_state. The builders called in the body fill the widget pointers that
// redraw() uses unchecked, which is why redraw() is connected and first called after them.
ManagementDashboardContent::ManagementDashboardContent(QString baseUrl, AppContext &app, std::function<void()> onUpdated,
                                                       QWidget *parent)
    : QWidget(parent)
    , m_baseUrl(std::move(baseUrl))
    , m_app(app)
    , m_onUpdated(std::move(onUpdated))
    , m_state(new ProcurementState(ProcurementState::Services{app.api, app.auth, app.prefs, app.clock}, m_baseUrl, this))
    , m_invoiceModel(new PurchaseInvoiceListModel(this))
    , m_supplierModel(new SupplierRankModel(this))
{
    setObjectName(QStringLiteral("ManagementDashboardContent"));
    setStyleSheet(dashboardSheet());
    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    col->addWidget(buildHeader());

    m_body = new QStackedWidget(this);
    // Page 0 is the busy page and page 1, added below, the dashboard itself; redraw() switches
    // between them by these numbers.
    m_body->addWidget(busyPage(m_body));

    auto *main = new QWidget(m_body);
    auto *mv = new QVBoxLayout(main);
    mv->setContentsMargins(0, 12, 0, 0);
    mv->setSpacing(10);
    auto *tabRow = new QHBoxLayout;
    tabRow->setContentsMargins(20, 0, 20, 0);
    m_purchasesTab = new QPushButton(Icons::icon(Icons::Glyph::Cart, 16, QColor(Palette::navy)),
                                     QStringLiteral("Purchases"), main);
    m_purchasesTab->setObjectName(QStringLiteral("PurchasesTab"));
    m_suppliersTab = new QPushButton(Icons::icon(Icons::Glyph::Store, 16, QColor(Palette::navy)),
                                     QStringLiteral("Suppliers"), main);
    m_suppliersTab->setObjectName(QStringLiteral("SuppliersTab"));
    for (QPushButton *b : {m_purchasesTab, m_suppliersTab}) {
        b->setCursor(Qt::PointingHandCursor);
        tabRow->addWidget(b);
    }
    tabRow->addStretch(1);
    mv->addLayout(tabRow);
    m_tabs = new QStackedWidget(main);
    // The order of the two pages matches the tab numbers given to setSelectedTab(): 0 for
    // purchases, 1 for suppliers.
    m_tabs->addWidget(buildPurchasesContent());
    m_tabs->addWidget(buildSuppliersScreen());
    mv->addWidget(m_tabs, 1);
    m_body->addWidget(main);
    col->addWidget(m_body, 1);

    // The tabs change just the state. The page and the button styles follow in redraw(), so they
    // cannot differ from the tab the state holds.
    connect(m_purchasesTab, &QPushButton::clicked, this, [this] { m_state->setSelectedTab(0); });
    connect(m_suppliersTab, &QPushButton::clicked, this, [this] { m_state->setSelectedTab(1); });
    connect(m_state, &ProcurementState::changed, this, &ManagementDashboardContent::redraw);
    // A purchase or payment booked from this dashboard's dialogs, or from
    // anywhere else while it is open, reloads its invoices and balances.
    m_state->follow(app.purchases);
    connect(m_state, &ProcurementState::followedChange, this, &ManagementDashboardContent::afterReload);
    // Puts the widgets in a defined condition before the first load has reported anything.
    redraw();
}

ManagementDashboardContent::~ManagementDashboardContent() = default;

// Kept apart from the constructor so that a dashboard can be built without starting its load.
void ManagementDashboardContent::start()
{
    m_state->open(); // not awaited: the state belongs to this widget and stops at its guards
}

QWidget *ManagementDashboardContent::buildHeader()
{
    auto *header = new DialogHeader(QStringLiteral("DashboardHeader"), DialogHeader::Style::Band, this);
    header->setTile(Icons::pixmap(Icons::Glyph::Cart, 22, Qt::white), QColor(Palette::navy));
    header->setTitle(QStringLiteral("Procurement"), 19, 800, QColor(Palette::slate800));
    header->setSubtitle(QStringLiteral("Manage purchases"), 12, QColor(Palette::slate500));
    QHBoxLayout *row = header->row();

    // Created without a text: redraw() writes the current range on it and hides it on the
    // suppliers tab, whose content does not depend on the dates.
    m_range = new QPushButton(Icons::icon(Icons::Glyph::Calendar, 16, QColor(Palette::navy)), QString(), header);
    m_range->setObjectName(QStringLiteral("RangeButton"));
    m_range->setCursor(Qt::PointingHandCursor);
    connect(m_range, &QPushButton::clicked, this, &ManagementDashboardContent::openRangePicker);
    row->addWidget(m_range);

    m_refresh = new QToolButton(header);
    m_refresh->setObjectName(QStringLiteral("RefreshButton"));
    m_refresh->setIcon(Icons::icon(Icons::Glyph::Refresh, 18, QColor(Palette::navy)));
    m_refresh->setCursor(Qt::PointingHandCursor);
    // Invoices and balances: a balance that failed to reload, or that a
    // payment elsewhere changed, is brought up to date here.
    connect(m_refresh, &QToolButton::clicked, this, [this] {
        // refreshData() covers invoices and balances, so one running load of either kind is enough
        // to hold a new one off. The retry handlers of the invoice list make the same check.
        if (!m_state->isLoadingInvoices() && !m_state->isLoadingBalances())
            refreshPressed(); // not awaited: it stops at its guard
    });
    row->addWidget(m_refresh);
    // Takes the place of the refresh button: redraw() shows exactly one of the two, depending on
    // whether a load is running.
    m_refreshing = busyBar(header, 34);
    m_refreshing->setObjectName(QStringLiteral("RefreshingIndicator"));
    row->addWidget(m_refreshing);

    auto *create = new QPushButton(Icons::icon(Icons::Glyph::Clipboard, 16, Qt::white),
                                   QStringLiteral("New Purchase Invoice"), header);
    create->setObjectName(QStringLiteral("NewPurchaseButton"));
    create->setCursor(Qt::PointingHandCursor);
    connect(create, &QPushButton::clicked, this, &ManagementDashboardContent::openNewPurchase);
    row->addWidget(create);

    auto *close = new QToolButton(header);
    close->setObjectName(QStringLiteral("CloseButton"));
    close->setIcon(Icons::icon(Icons::Glyph::Close, 18, QColor(Palette::red)));
    close->setCursor(Qt::PointingHandCursor);
    connect(close, &QToolButton::clicked, this, &ManagementDashboardContent::closeRequested);
    row->addWidget(close);
    return header;
}

// List and detail share the width 5 to 7 as far as their minimum sizes allow: of 1201 px the
// divider takes 1, the list 500 and the detail 700.
QWidget *ManagementDashboardContent::buildPurchasesContent()
{
    auto *page = new QWidget(this);
    auto *row = new QHBoxLayout(page);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);

    auto *left = new QWidget(page);
    auto *lv = new QVBoxLayout(left);
    lv->setContentsMargins(10, 4, 10, 10);
    m_invoiceSearch = searchField(left, QStringLiteral("Search invoices..."), QStringLiteral("InvoiceSearch"));
    m_invoiceSearch->setClearButtonEnabled(true);
    connect(m_invoiceSearch, &QLineEdit::textChanged, this, &ManagementDashboardContent::setSearch);
    lv->addWidget(m_invoiceSearch);
    // Holds the list, the empty notice and the failure view, of which redraw() shows one. The note
    // for older figures lies outside it, since it appears together with the list.
    auto *listStack = new QStackedWidget(left);
    m_invoiceList = listView(listStack, QStringLiteral("InvoiceList"));
    m_invoiceList->setModel(m_invoiceModel);
    m_invoiceList->setItemDelegate(new InvoiceRowDelegate(m_invoiceList));
    // A row whose invoice number stands on its own line is taller, and which
    // rows those are follows the list's width.
    m_invoiceList->setUniformItemSizes(false);
    // By default a list view keeps its first layout; Adjust repeats it on each resize, so row
    // heights measured for an old width do not remain.
    m_invoiceList->setResizeMode(QListView::Adjust);
    // The click goes to the state alone. The detail pane and the mark in the list are then updated
    // by redraw(), as for a selection made in another way.
    connect(m_invoiceList, &QListView::clicked, this, [this](const QModelIndex &index) {
        if (index.isValid())
            m_state->selectInvoice(m_invoiceModel->invoice(index.row()));
    });
    listStack->addWidget(m_invoiceList);
    m_noInvoices = emptyState(listStack, QStringLiteral("No invoices found"), QStringLiteral("NoInvoices"));
    listStack->addWidget(m_noInvoices);
    m_invoicesFailed = new ReadFailedView(QStringLiteral("invoices"), listStack);
    connect(m_invoicesFailed, &ReadFailedView::retryRequested, this, [this] {
        if (!m_state->isLoadingInvoices() && !m_state->isLoadingBalances())
            refreshPressed();
    });
    listStack->addWidget(m_invoicesFailed);
    lv->addWidget(listStack, 1);
    m_invoicesNote = new LastLoadNote(QStringLiteral("the invoices"), left);
    connect(m_invoicesNote, &LastLoadNote::retryRequested, this, [this] {
        if (!m_state->isLoadingInvoices() && !m_state->isLoadingBalances())
            refreshPressed();
    });
    lv->addWidget(m_invoicesNote);
    row->addWidget(left, 5);

    auto *divider = new QFrame(page);
    divider->setFixedWidth(1);
    divider->setObjectName(QStringLiteral("DashboardDivider"));
    row->addWidget(divider);

    m_detail = new PurchaseInvoiceDetail(page);
    connect(m_detail, &PurchaseInvoiceDetail::payRequested, this, &ManagementDashboardContent::showPaymentDialog);
    row->addWidget(m_detail, 7);
    return page;
}

// Two stacks are nested. The outer one switches between the busy bar and the page; the inner one,
// under the search field, between the list, the empty notice and the two failure views. The search
// field thus stays in place when nothing matches or a read has failed.
QWidget *ManagementDashboardContent::buildSuppliersScreen()
{
    m_supplierBody = new QStackedWidget(this);
    auto *loading = new QWidget(m_supplierBody);
    auto *lc = new QVBoxLayout(loading);
    lc->addStretch(1);
    lc->addWidget(busyBar(loading, 160), 0, Qt::AlignCenter);
    lc->addStretch(1);
    m_supplierBody->addWidget(loading);

    auto *page = new QWidget(m_supplierBody);
    auto *v = new QVBoxLayout(page);
    v->setContentsMargins(20, 4, 20, 10);
    m_supplierSearch = searchField(page, QStringLiteral("Search suppliers..."), QStringLiteral("SupplierSearch"));
    // Both search fields lead to the same slot because the two tabs share one query.
    connect(m_supplierSearch, &QLineEdit::textChanged, this, &ManagementDashboardContent::setSearch);
    v->addWidget(m_supplierSearch);
    m_results = label(page, QString(), nullptr, QStringLiteral("ResultsLine"));
    v->addWidget(m_results);
    auto *stack = new QStackedWidget(page);
    m_supplierList = listView(stack, QStringLiteral("SupplierList"));
    m_supplierList->setModel(m_supplierModel);
    m_supplierList->setItemDelegate(new SupplierCardDelegate(m_supplierList));
    m_supplierList->setCursor(Qt::PointingHandCursor);
    connect(m_supplierList, &QListView::clicked, this, &ManagementDashboardContent::openStatement);
    stack->addWidget(m_supplierList);
    m_noSuppliers = emptyState(stack, QStringLiteral("No suppliers found"), QStringLiteral("NoSuppliers"));
    stack->addWidget(m_noSuppliers);
    m_suppliersFailed = new ReadFailedView(QStringLiteral("suppliers"), stack);
    connect(m_suppliersFailed, &ReadFailedView::retryRequested, this, &ManagementDashboardContent::retrySuppliers);
    stack->addWidget(m_suppliersFailed);
    // Suppliers whose balances could not be read have none to rank them by
    // or to show, not even 0.
    m_balancesFailed = new ReadFailedView(QStringLiteral("supplier balances"), stack);
    connect(m_balancesFailed, &ReadFailedView::retryRequested, this, &ManagementDashboardContent::retrySuppliers);
    stack->addWidget(m_balancesFailed);
    v->addWidget(stack, 1);
    m_suppliersNote = new LastLoadNote(QStringLiteral("the supplier balances"), page);
    connect(m_suppliersNote, &LastLoadNote::retryRequested, this, &ManagementDashboardContent::retrySuppliers);
    v->addWidget(m_suppliersNote);
    m_supplierBody->addWidget(page);
    return m_supplierBody;
}

// Copies the text into the other field, then tells the state if the query really changed. With
// "abc" held as the query, typing "ABC" still updates the other field but causes no new search,
// because the comparison is made in lower case.
void ManagementDashboardContent::setSearch(const QString &text)
{
    for (QLineEdit *e : {m_invoiceSearch, m_supplierSearch})
        if (e->text() != text) {
            // Without the block, setText() would emit textChanged and call this method again from
            // inside the loop.
            const QSignalBlocker block(e);
            e->setText(text);
        }
    if (text.toLower() != m_state->searchQuery())
        m_state->setSearchText(text);
}

// Runs on each change of the state and sets everything anew, so it must be harmless to repeat and
// must not depend on what changed. The models are filled before their row counts are read, because
// those counts choose the page to show.
void ManagementDashboardContent::redraw()
{
    const ProcurementState &s = *m_state;
    const int tab = s.selectedTab();
    m_range->setVisible(tab == 0);
    m_range->setText(PurchaseInvoice::rangeLabel(s.fromDate(), s.toDate()));
    const bool refreshing = s.isLoadingInvoices() || s.isLoadingBalances();
    m_refresh->setVisible(!refreshing);
    m_refreshing->setVisible(refreshing);
    // The busy page is for a first load with nothing to show. If invoices are already held, a load
    // leaves them on screen and just the small bar in the header runs.
    m_body->setCurrentIndex(s.isLoading() && s.invoices().isEmpty() ? 0 : 1);
    m_purchasesTab->setStyleSheet(tab == 0 ? kTabOn : kTabOff);
    m_suppliersTab->setStyleSheet(tab == 1 ? kTabOn : kTabOff);
    m_purchasesTab->setIcon(Icons::icon(Icons::Glyph::Cart, 16, tab == 0 ? Qt::white : QColor(Palette::navy)));
    m_suppliersTab->setIcon(Icons::icon(Icons::Glyph::Store, 16, tab == 1 ? Qt::white : QColor(Palette::navy)));
    m_tabs->setCurrentIndex(tab == 1 ? 1 : 0);

    const std::optional<PurchaseInvoiceRecord> &selected = s.selectedInvoice();
    // The name is empty when no invoice is selected.
    const QString selectedName = selected ? selected->value(QLatin1String("invoice_name")).toString() : QString();
    m_invoiceModel->setInvoices(s.sortedInvoices(), selectedName);
    // Nothing held and the read failed: not a range without invoices.
    const bool invoicesFailed = !m_invoiceModel->rowCount() && !s.invoiceFailure().isEmpty() && !s.isLoadingInvoices();
    // The reason is set whether or not the view is about to be shown, so an old one cannot linger
    // in it.
    m_invoicesFailed->setReason(s.invoiceFailure());
    // Invoices held (cached, or of an earlier load) after a failed read: from the last load.
    m_invoicesNote->setReason(m_invoiceModel->rowCount() && !s.isLoadingInvoices() ? s.invoiceFailure() : QString());
    // Rows come first: a failed read with invoices still held shows the list, and the note below
    // tells of the failure. Without rows the failure view goes before the empty notice. The casts
    // give the branches one common pointer type.
    static_cast<QStackedWidget *>(m_noInvoices->parentWidget())
        ->setCurrentWidget(m_invoiceModel->rowCount() ? static_cast<QWidget *>(m_invoiceList)
                           : invoicesFailed           ? static_cast<QWidget *>(m_invoicesFailed)
                                                      : m_noInvoices);
    // m_detailShown covers the first call: with nothing selected both sides are empty and equal,
    // and the detail would never be told to show its empty state. Comparing whole records means a
    // reload that brings the same invoice leaves the pane alone, while a changed amount rebuilds
    // it.
    if (selected != m_shownInvoice || !m_detailShown) { // the detail is rebuilt only when its record changed
        m_detail->showInvoice(selected);
        m_shownInvoice = selected;
        m_detailShown = true;
    }

    // No supplier is shown before the server's balances are: a supplier
    // without one would read as owing nothing.
    const bool balancesPending = !s.balancesLoaded() && s.balanceFailure().isEmpty();
    // Two cases show the busy bar: suppliers still loading with none held, and suppliers held
    // whose balances have neither arrived nor failed. With 40 suppliers and balances under way it
    // is page 0; once that read fails it is page 1, where the failure view explains it.
    m_supplierBody->setCurrentIndex((s.isLoading() && s.suppliers().isEmpty()) || (balancesPending && !s.suppliers().isEmpty())
                                        ? 0
                                        : 1);
    // The model stays empty until balances have been loaded once, and it applies the search
    // itself, so the row count below is the number of matches.
    m_supplierModel->setSuppliers(s.balancesLoaded() ? s.suppliers() : QList<Supplier>(), s.supplierBalances(),
                                  s.searchQuery());
    const int matches = m_supplierModel->rowCount();
    // Shown just for a search that found something; when nothing matches, the empty notice says so
    // already.
    m_results->setVisible(!s.searchQuery().isEmpty() && matches > 0);
    m_results->setText(Counted::of(matches, QStringLiteral("result"), QStringLiteral("results")) + QStringLiteral(" found"));
    // At most one of these two flags is true. Missing suppliers win, since without them there is
    // nothing the balances could be shown for.
    const bool suppliersFailed = s.suppliers().isEmpty() && !s.supplierFailure().isEmpty();
    const bool balancesFailed = !suppliersFailed && !s.balancesLoaded() && !s.balanceFailure().isEmpty();
    m_suppliersFailed->setReason(s.supplierFailure());
    m_balancesFailed->setReason(s.balanceFailure());
    static_cast<QStackedWidget *>(m_noSuppliers->parentWidget())
        ->setCurrentWidget(suppliersFailed  ? static_cast<QWidget *>(m_suppliersFailed)
                           : balancesFailed ? static_cast<QWidget *>(m_balancesFailed)
                           : matches        ? static_cast<QWidget *>(m_supplierList)
                                            : m_noSuppliers);
    // Balances or suppliers kept from the last load: said where they stand.
    const bool listed = !suppliersFailed && !balancesFailed;
    const bool balancesStale = listed && !s.balanceFailure().isEmpty() && !s.isLoadingBalances();
    const bool suppliersStale = listed && !s.supplierFailure().isEmpty();
    // One note serves both kinds of old data. If both reads failed it names the balances, and
    // `what` and reason are chosen by the same condition so that they belong together. With
    // nothing out of date the reason is empty.
    m_suppliersNote->setWhat(balancesStale ? QStringLiteral("the supplier balances") : QStringLiteral("the suppliers"));
    m_suppliersNote->setReason(balancesStale ? s.balanceFailure() : suppliersStale ? s.supplierFailure() : QString());
}

// Serves both failure views and the note, so it works out from the state what is missing. If the
// suppliers failed and the balances are loaded, only the suppliers are read again; if both failed,
// both reads start. Neither is awaited: their results arrive through changed().
void ManagementDashboardContent::retrySuppliers()
{
    if (!m_state->supplierFailure().isEmpty())
        m_state->fetchSuppliersAndItems();
    if (!m_state->isLoadingBalances() && (!m_state->balanceFailure().isEmpty() || !m_state->balancesLoaded()))
        m_state->fetchSupplierBalances();
}

void ManagementDashboardContent::openRangePicker()
{
    // The picker calls back later, when the dashboard may already be closed; the guarded pointer
    // then turns the call into nothing.
    QPointer<ManagementDashboardContent> self(this);
    showCustomDateRangePicker(this, m_app.clock, m_state->fromDate(), m_state->toDate(),
                              [self](const QDateTime &start, const QDateTime &end) {
                                  if (self)
                                      self->applyRange(start, end);
                              });
}

void ManagementDashboardContent::openNewPurchase()
{
    // The purchase, once booked, reloads the dashboard through the state.
    showNewPurchasePopup(m_baseUrl, this, m_app, m_state->items(), {}, m_state->paymentModes(), m_state->suppliers());
}

// Pays the invoice selected in the state, the one redraw() hands to the detail pane. Without a
// selection there is nothing to pay and no dialog opens.
void ManagementDashboardContent::showPaymentDialog()
{
    const std::optional<PurchaseInvoiceRecord> &selected = m_state->selectedInvoice();
    if (!selected)
        return;
    openPurchaseInvoicePayment(this, m_app, m_baseUrl, m_state->paymentModeMaps(), *selected, {});
}

// The row number counts within the searched and ranked list, so the supplier has to be looked up
// in the model and not in the state's own list.
void ManagementDashboardContent::openStatement(const QModelIndex &index)
{
    if (!index.isValid())
        return;
    // The statement announces its own payments; the dashboard reloads through the state.
    openSupplierStatement(this, m_app, m_baseUrl, m_state->paymentModeMaps(), m_supplierModel->supplier(index.row()), {});
}

// Called after the reload that follows a booking. The owner is told even if that reload failed,
// because the booking itself has taken place and its own figures are out of date.
void ManagementDashboardContent::afterReload(bool reloaded)
{
    // The callback is foreign code and may close and delete this dashboard, so no member is used
    // after it until the pointer has been checked.
    QPointer<ManagementDashboardContent> self(this);
    if (m_onUpdated)
        m_onUpdated();
    if (!self)
        return;
    // The purchase or payment has told its own success: one notice per
    // action. A reload that failed is told.
    if (!reloaded)
        m_app.notifier.error(reloadFailedText(*m_state));
}

// A reload asked for by the user. Unlike afterReload() it does not call m_onUpdated, as nothing
// was booked. Success needs no message because the redrawn figures show it.
QCoro::Task<> ManagementDashboardContent::refreshPressed()
{
    QPointer<ManagementDashboardContent> self(this);
    const bool reloaded = co_await m_state->refreshData();
    // `self` is tested first: if the dashboard was deleted during the await, neither m_app nor
    // m_state may be read.
    if (self && !reloaded)
        m_app.notifier.error(reloadFailedText(*m_state));
}

// The dates are taken by value on purpose. The picker passes references, which may be gone once
// this coroutine is suspended, while values are copied into its frame.
QCoro::Task<> ManagementDashboardContent::applyRange(QDateTime start, QDateTime end)
{
    QPointer<ManagementDashboardContent> self(this);
    const bool loaded = co_await m_state->setDateRange(start, end);
    if (self && !loaded)
        m_app.notifier.error(rangeFailedText(*m_state));
}

// Uses the state's own reason if there is one, otherwise a general sentence. What is added begins
// with a space, so the reason is expected to be a complete sentence with its full stop.
QString ManagementDashboardContent::reloadFailedText(const ProcurementState &state)
{
    const QString why = state.reloadFailureText();
    return (why.isEmpty() ? QStringLiteral("Could not refresh the invoices or the supplier balances.") : why)
        + QStringLiteral(" The figures shown are from the last load.");
}

// With the reason "Timed out." the text reads "Could not load the invoices of", the range, then
// "Timed out. The list still shows the invoices loaded before." The space after the reason is
// added with it, so an empty one leaves no double space.
QString ManagementDashboardContent::rangeFailedText(const ProcurementState &state)
{
    const QString &why = state.invoiceFailure();
    return QStringLiteral("Could not load the invoices of ") + PurchaseInvoice::rangeLabel(state.fromDate(), state.toDate())
        + QStringLiteral(". ") + (why.isEmpty() ? QString() : why + u' ')
        + QStringLiteral("The list still shows the invoices loaded before.");
}

// The content can be created on card() in the initialiser list because the BarrierDialog base is
// complete by then. It is a child of the card and is deleted with the dialog.
ManagementDashboard::ManagementDashboard(QString baseUrl, QWidget *context, AppContext &app, std::function<void()> onUpdated)
    : BarrierDialog(context)
    , m_content(new ManagementDashboardContent(std::move(baseUrl), app, std::move(onUpdated), card()))
    , m_animation(new QVariantAnimation(this))
{
    setObjectName(QStringLiteral("ManagementDashboard"));
    setWindowTitle(QStringLiteral("Procurement"));
    // The margins are cleared so that the header band reaches the card's edges and the card's size
    // depends on fitCard() alone.
    layout()->setContentsMargins(0, 0, 0, 0);
    body()->setContentsMargins(0, 0, 0, 0);
    body()->setSpacing(0);
    body()->addWidget(m_content);
    connect(m_content, &ManagementDashboardContent::closeRequested, this, &QDialog::reject);
    m_animation->setDuration(300);
    m_animation->setStartValue(0.5);
    m_animation->setEndValue(1.0);
    m_animation->setEasingCurve(QEasingCurve::InOutCubic);
    // The animation changes m_scale and fitCard() reads it, so a window resized while the card is
    // growing continues from the current step.
    connect(m_animation, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) {
        m_scale = v.toDouble();
        fitCard();
    });
    fitCard();
}

ManagementDashboard::~ManagementDashboard() = default;

// In a 1600 x 1000 dialog the card ends at 1472 x 900 and starts, at scale 0.5, at 736 x 450. The
// lower limits apply during the animation too: at 600 x 500 the first step would be 276 x 225 and
// becomes 320 x 240.
void ManagementDashboard::fitCard()
{
    const QSize area = size();
    card()->setFixedSize(std::max(320, static_cast<int>(area.width() * 0.92 * m_scale)),
                         std::max(240, static_cast<int>(area.height() * 0.90 * m_scale)));
}

void ManagementDashboard::resizeEvent(QResizeEvent *event)
{
    BarrierDialog::resizeEvent(event);
    // The card has a fixed size and would not follow the dialog by itself.
    fitCard();
}

// Each time the dialog is shown the card grows again, but the first load is started just once.
void ManagementDashboard::showEvent(QShowEvent *event)
{
    BarrierDialog::showEvent(event);
    // The scale is reset before the animation starts, so that a dialog shown again does not first
    // appear with its card at full size.
    m_scale = 0.5;
    fitCard();
    m_animation->start();
    if (!m_started) {
        m_started = true;
        m_content->start();
    }
}

// Completes when the dialog has finished. It is a coroutine that uses `app` and `context` by
// reference and pointer, so both must be valid when it is called and `app` for as long as the
// dialog lives.
QCoro::Task<> showManagementDashboard(QString baseUrl, QWidget *context, AppContext &app, std::function<void()> onUpdate)
{
    auto *dialog = new ManagementDashboard(std::move(baseUrl), context, app, std::move(onUpdate));
    // The dialog may be deleted with its parent during the wait; the guard prevents a second
    // deletion. The dialog's result is not needed, since changes are reported through onUpdate as
    // they happen.
    QPointer<ManagementDashboard> guard(dialog);
    dialog->open();
    const int result = co_await awaitDialog(dialog);
    Q_UNUSED(result);
    if (guard)
        guard->deleteLater();
}
