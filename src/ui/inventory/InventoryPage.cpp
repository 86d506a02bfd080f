/*
 * Builds the inventory screen and keeps it in step with an InventoryState, which holds the items,
 * filter, search text, selection and counts. Clicks and typing are passed to the state or start
 * one of the openers; the state answers with signals, and the handlers read the new values back
 * from it instead of keeping copies. The list gets its rows through a model over the same state,
 * and the model's signals resize the list. The handlers use the widgets without checking them, so
 * the header, both panels and the note are built before the signals are connected and the first
 * load starts.
 */
#include "ui/inventory/InventoryPage.h"
#include "core/format/Counted.h"
#include "core/platform/Clock.h"

#include "core/AppContext.h"
#include "ui/inventory/InventoryCards.h"
#include "ui/inventory/InventoryDetailPanel.h"
#include "ui/inventory/InventoryItemDelegate.h"
#include "core/inventory/InventoryListModel.h"
#include "core/inventory/InventoryRequestCount.h"
#include "core/inventory/InventoryState.h"
#include "core/platform/Logging.h"
#include "core/session/AuthProvider.h"
#include "core/session/PermissionHelper.h"
#include "core/transfers/MaterialRequestEvents.h"
#include "ui/style/Icons.h"
#include "ui/style/Palette.h"
#include "ui/widgets/LastLoadNote.h"
#include "ui/widgets/ReadFailedView.h"
#include "ui/widgets/BusySpinner.h"
#include "ui/widgets/DialogHeader.h"
#include "ui/widgets/FigureLabel.h"

#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// The task is taken by value so that it lives in the coroutine's own frame while it is awaited.
// QCoro tasks start at once and run on when the returned object is dropped, so a caller need not
// keep the result. If the awaited task throws, `then` is not called.
QCoro::Task<> afterClosing(QCoro::Task<> opened, std::function<void()> then)
{
    co_await std::move(opened);
    then();
}

// The page's one style sheet; the detail panel and the cards carry their own.
QString pageSheet()
{
    // The selectors match object names and the `variant` property set in the code below, so
    // renaming either there silently drops the style. Rules with an object name outrank the
    // variant rules, which is how the New Request button can be a header button and still be navy.
    // The 34 px of right padding on the View Requests button keeps its text clear of the badge
    // laid over it.
    return Palette::sheet(QStringLiteral(
        "#InventoryHeader { background: @slate50; border-bottom: 1px solid @slate200;"
        " border-top-left-radius: 16px; border-top-right-radius: 16px; }"
        "QLabel#InventoryHeaderIcon { background: @navy; border-radius: 10px; }"
        "QFrame#InventoryDivider { background: @slate200; }"
        "QLabel[variant=\"pageTitle\"] { font-family: Inter; background: transparent; font-size: 18px; font-weight: 800; color: @slate900; }"
        "QLabel[variant=\"pageSubtitle\"], QLabel[variant=\"smallMuted\"] { font-family: Inter; background: transparent;"
        " font-size: 12px; color: @slate500; }"
        "QLabel[variant=\"emptyList\"] { font-family: Inter; background: transparent; font-size: 14px; color: @slate400; }"
        "QLabel#RequestBadge { font-family: Inter; background: @red; color: white; border-radius: 9px; padding: 1px 6px;"
        " font-size: 10px; font-weight: 700; }"
        "QLabel#FilterChip { font-family: Inter; background: transparent; }"
        "QPushButton[variant=\"header\"] { background: white; color: @navy; border: 1px solid @slate300; border-radius: 8px;"
        " padding: 7px 12px; font-family: Inter; font-size: 12px; font-weight: 600; }"
        "QPushButton[variant=\"header\"]:hover { background: @slate100; }"
        "QPushButton#ViewRequestsButton { padding: 7px 34px 7px 12px; }"
        "#InventoryHeader QPushButton#NewRequestButton { background: @navy; color: white; border: none; border-radius: 8px;"
        " padding: 8px 14px; font-family: Inter; font-size: 12px; font-weight: 600; }"
        "#InventoryHeader QPushButton#NewRequestButton:hover { background: @navyLight; }"
        "QToolButton#RefreshButton { background: white; border: 1px solid @slate300; border-radius: 8px; padding: 6px; }"
        "QToolButton#RefreshButton:hover { background: @slate100; }"
        "#InventoryHeader QToolButton#CloseButton { background: @red/0.08; border: none; border-radius: 8px; padding: 8px; }"
        "#InventoryHeader QToolButton#CloseButton:hover { background: @red/0.18; }"
        "QToolButton#ClearFilterButton { border: none; color: @slate500; font-size: 12px; }"
        "QLineEdit#InventorySearch { background: white; border: 1px solid @slate300; border-radius: 10px;"
        " padding: 8px 10px; font-family: Inter; font-size: 13px; }"
        "QLineEdit#InventorySearch:focus { border: 2px solid @navy; }"
        "QListView#InventoryList { background: transparent; }"
        "QProgressBar[variant=\"busy\"] { background: @slate200; border: none; border-radius: 3px; }"
        "QProgressBar[variant=\"busy\"]::chunk { background: @navy; border-radius: 3px; }"));
}

QLabel *label(const QString &text, const char *variant, QWidget *parent, const QString &name = QString())
{
    auto *l = new QLabel(text, parent);
    // Without this QLabel guesses the format, and a text that looks like markup would be rendered
    // instead of shown as written.
    l->setTextFormat(Qt::PlainText);
    // A null variant leaves the property unset; the request badge and the filter chip do this and
    // are styled by object name alone.
    if (variant)
        l->setProperty("variant", QLatin1String(variant));
    if (!name.isEmpty())
        l->setObjectName(name);
    return l;
}

QPushButton *headerButton(const QString &text, const QString &name, QWidget *parent)
{
    auto *b = new QPushButton(text, parent);
    b->setObjectName(name);
    // Gives the shared header look; a rule for the button's own object name can still override
    // parts of it.
    b->setProperty("variant", QStringLiteral("header"));
    b->setCursor(Qt::PointingHandCursor);
    return b;
}

} // namespace

// The parameter `baseUrl` is moved from first, so the state is given the member instead. The state
// must also exist before the model, which takes a reference to it. Members are initialised in the
// order the class declares them, so that order has to match this one.
InventoryPage::InventoryPage(QString baseUrl, AppContext &app, InventoryOpeners openers, QWidget *parent)
    : QWidget(parent)
    , m_baseUrl(std::move(baseUrl))
    , m_app(app)
    , m_openers(std::move(openers))
    , m_state(new InventoryState(app.items, app.auth, app.api, app.clock, &app.notifier, m_baseUrl, this))
    , m_model(new InventoryListModel(*m_state, this))
{
    setObjectName(QStringLiteral("InventoryPage"));
    setStyleSheet(pageSheet());
    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    col->addWidget(buildHeader());

    m_body = new QStackedWidget(this);
    // The busy page must be added first: redraw picks the pages by number, 0 for this one and 1
    // for the split view added below.
    m_body->addWidget(busyPage(m_body));

    auto *split = new QWidget(m_body);
    auto *row = new QHBoxLayout(split);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    // The stretch factors 4 and 6 share the width left by the divider: of 1001 px, about 400 go to
    // the list side and 600 to the detail side, as long as the minimum sizes allow it.
    row->addWidget(buildLeftPanel(), 4);
    auto *divider = new QFrame(split);
    divider->setFixedWidth(1);
    divider->setObjectName(QStringLiteral("InventoryDivider"));
    row->addWidget(divider);
    m_detail = new InventoryDetailPanel(split);
    m_detail->setObjectName(QStringLiteral("DetailPanel"));
    row->addWidget(m_detail, 6);
    m_body->addWidget(split);
    col->addWidget(m_body, 1);
    m_lastLoad = new LastLoadNote(QStringLiteral("the items"), this);
    connect(m_lastLoad, &LastLoadNote::retryRequested, this, [this] {
        // A retry is dropped while a load or refresh is running, so that a second read is not
        // started on top of it.
        if (!m_state->isRefreshing() && !m_state->isLoading())
            m_state->refreshItems();
    });
    auto *noteRow = new QHBoxLayout;
    noteRow->setContentsMargins(16, 6, 16, 8);
    noteRow->addWidget(m_lastLoad);
    col->addLayout(noteRow);

    connect(m_detail, &InventoryDetailPanel::viewLedger, this, &InventoryPage::navigateToStockLedger);
    // Covers whatever the state reports through its general signal; the badge and the selection
    // have signals of their own, so they do not cause a full redraw here.
    connect(m_state, &InventoryState::changed, this, &InventoryPage::redraw);
    connect(m_state, &InventoryState::requestCountChanged, this, &InventoryPage::updateBadge);
    // A request created, approved or stopped (from this screen or the title bar): the badge is stale.
    connect(&m_app.materialRequests, &MaterialRequestEvents::requestsChanged, this, [this] {
        // Only admins see the button that carries the badge, so for other users the count is not
        // requested.
        if (PermissionHelper::isAdmin(m_app.auth))
            m_state->countPendingRequests();
    });
    connect(m_state, &InventoryState::selectionChanged, this, [this] {
        const std::optional<StockItem> &selected = m_state->selectedItem();
        // The code shown so far has to be handed over before the next line replaces it: the
        // delegate uses it to find the row whose highlight fades out while the new row's fades in.
        // The viewport is passed because the rows are painted there.
        m_delegate->animateSelection(m_shownCode, m_list->viewport());
        // With nothing selected the code becomes empty, so the next change has no earlier row to
        // fade.
        m_shownCode = selected ? selected->itemCode : QString();
        m_detail->showItem(selected);
    });
    // The list has no scrolling of its own, so its fixed height must be worked out again whenever
    // the rows are replaced or more are added.
    connect(m_model, &QAbstractItemModel::modelReset, this, &InventoryPage::updateList);
    connect(m_model, &QAbstractItemModel::rowsInserted, this, &InventoryPage::updateList);

    // The panel is put in its state without an item and the page drawn once before loading starts.
    // Since the signals are already connected, a change reported during the call to loadItems is
    // not missed.
    m_detail->showItem(std::nullopt);
    redraw();
    m_state->loadItems();
    // The request badge counts once per opening and once per refresh, never per redraw.
    if (PermissionHelper::isAdmin(m_app.auth))
        m_state->countPendingRequests();
}

InventoryPage::~InventoryPage() = default;

QWidget *InventoryPage::buildHeader()
{
    // The buttons are all created here whatever the user's rights; updateHeader decides which are
    // visible, and runs again with each redraw.
    auto *header = new DialogHeader(QStringLiteral("InventoryHeader"), DialogHeader::Style::Band, this);
    header->setTile(Icons::pixmap(Icons::Glyph::Box, 24, Qt::white), QColor(Palette::navy));
    header->setTitle(QStringLiteral("Inventory Management"), 19, 800, QColor(Palette::slate800));
    header->setSubtitle(QStringLiteral("Real-time stock tracking & analytics"), 12, QColor(Palette::slate500));
    QHBoxLayout *row = header->row();
    row->setSpacing(8);

    m_viewRequests = headerButton(QStringLiteral("View Requests"), QStringLiteral("ViewRequestsButton"), header);
    // The badge is a child of the button and sits in a layout inside it, pushed to the right edge
    // by the stretch. It starts hidden and stays so until updateBadge has a text for it.
    m_badge = label(QString(), nullptr, m_viewRequests, QStringLiteral("RequestBadge"));
    m_badge->hide();
    auto *badgeRow = new QHBoxLayout(m_viewRequests);
    badgeRow->setContentsMargins(0, 0, 6, 0);
    badgeRow->addStretch(1);
    badgeRow->addWidget(m_badge, 0, Qt::AlignVCenter);
    // The opener is looked up at the time of the click, and `open` ignores an empty one.
    connect(m_viewRequests, &QPushButton::clicked, this, [this] { open(m_openers.viewRequests); });
    row->addWidget(m_viewRequests);

    m_viewTransfers = headerButton(QStringLiteral("View Transfers"), QStringLiteral("ViewTransfersButton"), header);
    connect(m_viewTransfers, &QPushButton::clicked, this, [this] { open(m_openers.viewTransfers); });
    row->addWidget(m_viewTransfers);
    m_transfer = headerButton(QStringLiteral("Transfer"), QStringLiteral("TransferButton"), header);
    connect(m_transfer, &QPushButton::clicked, this, [this] { open(m_openers.transfer); });
    row->addWidget(m_transfer);
    m_newRequest = headerButton(QStringLiteral("New Request"), QStringLiteral("NewRequestButton"), header);
    connect(m_newRequest, &QPushButton::clicked, this, [this] {
        // Calling an empty std::function throws, so a missing opener makes the click do nothing.
        if (!m_openers.newRequest)
            return;
        // A request made meanwhile counts in the badge once the form closes.
        QPointer<InventoryPage> self(this);
        // Unlike the other openers this one has a step to run afterwards, so its task goes through
        // afterClosing. The click handler returns at once, and the page may be destroyed before
        // the form closes, which is why the callback holds a guarded pointer.
        afterClosing(m_openers.newRequest(m_baseUrl, this, m_app), [self] {
            if (self)
                self->updateHeader();
        });
    });
    row->addWidget(m_newRequest);

    m_refresh = new QToolButton(header);
    m_refresh->setObjectName(QStringLiteral("RefreshButton"));
    m_refresh->setToolTip(QStringLiteral("Refresh"));
    m_refresh->setCursor(Qt::PointingHandCursor);
    m_refresh->setIcon(Icons::icon(Icons::Glyph::Refresh, 20, QColor(Palette::navy)));
    m_refresh->setIconSize(QSize(20, 20));
    connect(m_refresh, &QToolButton::clicked, this, [this] {
        // Returning here skips the recount as well, so a repeated click during a refresh starts
        // neither read.
        if (m_state->isRefreshing())
            return;
        m_state->refreshItems();
        if (PermissionHelper::isAdmin(m_app.auth))
            m_state->countPendingRequests();
    });
    row->addWidget(m_refresh);
    // Stands in for the refresh button while a refresh runs; updateHeader shows exactly one of the
    // two.
    m_refreshing = busyBar(header, 34);
    m_refreshing->setObjectName(QStringLiteral("RefreshingIndicator"));
    m_refreshing->hide();
    row->addWidget(m_refreshing);

    auto *close = new QToolButton(header);
    close->setObjectName(QStringLiteral("CloseButton"));
    close->setToolTip(QStringLiteral("Close"));
    close->setCursor(Qt::PointingHandCursor);
    close->setIcon(Icons::icon(Icons::Glyph::Close, 18, QColor(Palette::red)));
    close->setIconSize(QSize(18, 18));
    // The page does not close anything itself. It only emits the signal, and its host decides what
    // that means.
    connect(close, &QToolButton::clicked, this, &InventoryPage::closeRequested);
    row->addWidget(close);
    return header;
}

// Puts everything on the left side in one column that scrolls as a whole, from the figures down to
// the item list. Texts and counts stay blank here, to be filled by redraw and updateList.
QWidget *InventoryPage::buildLeftPanel()
{
    auto *scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("LeftPanel"));
    // The content follows the width of the scroll area, which matters because the horizontal
    // scroll bar is switched off and could not reach anything wider.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *content = new QWidget;
    auto *col = new QVBoxLayout(content);
    col->setContentsMargins(16, 16, 16, 16);
    col->setSpacing(12);

    using G = Icons::Glyph;
    auto *cards = new QGridLayout;
    cards->setSpacing(10);
    cards->addWidget(InventoryCards::analyticsCard(InventoryCards::navy(), G::Box, QStringLiteral("Active Products"),
                                                   QStringLiteral("Total Items"), &m_totalItems, content), 0, 0);
    cards->addWidget(InventoryCards::analyticsCard(InventoryCards::green(), G::Chart, QStringLiteral("Total Revenue"),
                                                   QStringLiteral("Selling Value"), &m_sellingValue, content), 0, 1);
    cards->addWidget(InventoryCards::analyticsCard(InventoryCards::blue(), G::Dashboard, QStringLiteral("Item Groups"),
                                                   QStringLiteral("Categories"), &m_categories, content), 1, 0);
    // Quantities of different units are never added: one total per unit.
    cards->addWidget(InventoryCards::analyticsLinesCard(InventoryCards::navy(), G::Ledger, QStringLiteral("All Warehouses"),
                                                        QStringLiteral("Total Qty"), &m_totalQty, &m_totalQtyCaption,
                                                        content),
                     1, 1);
    // These pointers are set by the card functions above, through the addresses passed to them, so
    // the names can only be given after those calls.
    m_totalItems->setObjectName(QStringLiteral("TotalItemsValue"));
    m_sellingValue->setObjectName(QStringLiteral("SellingValueValue"));
    m_categories->setObjectName(QStringLiteral("CategoriesValue"));
    m_totalQty->setObjectName(QStringLiteral("TotalQtyValue"));
    m_totalQtyCaption->setObjectName(QStringLiteral("TotalQtyCaption"));
    col->addLayout(cards);

    auto *alerts = new QHBoxLayout;
    alerts->setSpacing(10);
    // The helper captures by reference because it is used only within this function. The click
    // handler inside it outlives the call, so it takes its own copy of the key.
    const auto alert = [&](const QString &text, const QColor &color, const QString &key, FigureLabel **count, const QString &name) {
        QPushButton *card = InventoryCards::alertCard(text, color, G::Info, count, content);
        card->setObjectName(name);
        connect(card, &QPushButton::clicked, this, [this, key] { m_state->setSelectedFilter(key); });
        alerts->addWidget(card, 1);
    };
    alert(QStringLiteral("Low Stock"), InventoryCards::amber(), StockLevels::kLowStock, &m_lowCount, QStringLiteral("LowStockCard"));
    alert(QStringLiteral("Out of Stock"), InventoryCards::red(), StockLevels::kOutOfStock, &m_outCount, QStringLiteral("OutOfStockCard"));
    alert(QStringLiteral("Critical"), InventoryCards::red(), StockLevels::kCritical, &m_criticalCount, QStringLiteral("CriticalCard"));
    col->addLayout(alerts);

    m_filterRow = new QWidget(content);
    auto *fr = new QHBoxLayout(m_filterRow);
    fr->setContentsMargins(0, 0, 0, 0);
    m_filterChip = label(QString(), nullptr, m_filterRow, QStringLiteral("FilterChip"));
    fr->addWidget(m_filterChip);
    auto *clearFilter = new QToolButton(m_filterRow);
    clearFilter->setObjectName(QStringLiteral("ClearFilterButton"));
    clearFilter->setIcon(Icons::icon(Icons::Glyph::Close, 12, QColor(Palette::slate500)));
    clearFilter->setCursor(Qt::PointingHandCursor);
    // kAll stands for no filter, and redraw hides this whole row when it is selected.
    connect(clearFilter, &QToolButton::clicked, this, [this] { m_state->setSelectedFilter(StockLevels::kAll); });
    fr->addWidget(clearFilter);
    fr->addStretch(1);
    m_filterCount = label(QString(), "smallMuted", m_filterRow, QStringLiteral("FilterCount"));
    fr->addWidget(m_filterCount);
    col->addWidget(m_filterRow);

    m_search = new QLineEdit(content);
    m_search->setObjectName(QStringLiteral("InventorySearch"));
    m_search->setPlaceholderText(QStringLiteral("Search by code or name..."));
    m_search->setClearButtonEnabled(true);
    m_search->addAction(Icons::icon(Icons::Glyph::Search, 16, QColor(Palette::slate500)), QLineEdit::LeadingPosition);
    // Each edit passes the whole text on, and emptying the field with its clear button arrives the
    // same way, as an empty text.
    connect(m_search, &QLineEdit::textChanged, this, [this](const QString &text) { m_state->setSearchText(text); });
    col->addWidget(m_search);

    auto *counts = new QHBoxLayout;
    m_shownChip = InventoryCards::chip(QString(), InventoryCards::navy(), content);
    m_shownChip->setObjectName(QStringLiteral("ShownChip"));
    counts->addWidget(m_shownChip);
    m_updatedChip = InventoryCards::chip(QString(), InventoryCards::green(), content);
    m_updatedChip->setObjectName(QStringLiteral("UpdatedChip"));
    counts->addWidget(m_updatedChip);
    counts->addStretch(1);
    col->addLayout(counts);

    m_list = new QListView(content);
    m_list->setObjectName(QStringLiteral("InventoryList"));
    m_list->setModel(m_model);
    // A view does not take ownership of its delegate, so the list is made its parent to have it
    // deleted along with the list.
    m_delegate = new InventoryItemDelegate(m_list);
    m_list->setItemDelegate(m_delegate);
    // Holds because the delegate's sizeHint gives the same height for each row; a delegate with
    // varying heights would need this removed, and the height sum in updateList changed.
    m_list->setUniformItemSizes(true);
    // The list is made as tall as all its rows together and the surrounding scroll area does the
    // scrolling, so bars here would only be a second set.
    m_list->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The view's own selection is off because the selected row is kept in the state. A click is
    // still reported and passes the row number on, and the delegate asks the model which row to
    // highlight.
    m_list->setSelectionMode(QAbstractItemView::NoSelection);
    m_list->setFrameShape(QFrame::NoFrame);
    m_list->setMouseTracking(true);
    connect(m_list, &QListView::clicked, this, [this](const QModelIndex &index) { m_state->selectItem(index.row()); });
    col->addWidget(m_list);

    m_loadingMore = new QWidget(content);
    auto *lm = new QVBoxLayout(m_loadingMore);
    lm->addWidget(busyBar(m_loadingMore, 60), 0, Qt::AlignHCenter);
    lm->addWidget(label(QStringLiteral("Loading more..."), "smallMuted", m_loadingMore), 0,
                  Qt::AlignHCenter);
    col->addWidget(m_loadingMore);
    // Created without a text, since the number of remaining items is put in by updateList.
    m_loadMore = headerButton(QString(), QStringLiteral("LoadMoreButton"), content);
    connect(m_loadMore, &QPushButton::clicked, this, [this] { m_state->loadMoreItems(); });
    col->addWidget(m_loadMore);

    // The empty notice and the failure view below take the same place in the column, and
    // updateList shows at most one of them.
    m_emptyList = new QWidget(content);
    m_emptyList->setObjectName(QStringLiteral("EmptyListState"));
    auto *el = new QVBoxLayout(m_emptyList);
    auto *emptyIcon = new QLabel(m_emptyList);
    emptyIcon->setPixmap(Icons::pixmap(Icons::Glyph::Box, 44, QColor(Palette::slate300)));
    el->addWidget(emptyIcon, 0, Qt::AlignHCenter);
    el->addWidget(label(QStringLiteral("No items found"), "emptyList", m_emptyList), 0,
                  Qt::AlignHCenter);
    col->addWidget(m_emptyList);
    m_listFailed = new ReadFailedView(QStringLiteral("items"), content);
    m_listFailed->setMinimumHeight(220);
    connect(m_listFailed, &ReadFailedView::retryRequested, this, [this] {
        if (!m_state->isRefreshing() && !m_state->isLoading())
            m_state->refreshItems();
    });
    col->addWidget(m_listFailed);
    // Takes up the spare height, so that a short list stays at the top instead of being spread
    // over the panel.
    col->addStretch(1);

    // The content was created without a parent; the scroll area takes ownership of it here, once
    // its layout is in place.
    scroll->setWidget(content);
    return scroll;
}

// Sets the figures, filter row and chips afresh from the state, whatever has changed, so it can be
// called at any time after construction. The badge and the detail panel are left alone, as they
// follow signals of their own.
void InventoryPage::redraw()
{
    const InventoryState &s = *m_state;
    m_body->setCurrentIndex(s.isLoading() ? 0 : 1);
    updateHeader();

    // A catalogue that could not be read has no totals or counts: dashes,
    // never a shop of 0 items worth UGX 0. Figures held after a refresh that
    // failed stay, from the last load.
    const bool unread = !s.loadError().isEmpty();
    // A count of 0 from a catalogue that was read shows as "0"; the same 0 after a failed load
    // shows as a dash.
    const auto count = [unread](int n) { return unread ? QStringLiteral("\u2014") : QString::number(n); };
    m_totalItems->setText(count(s.totalItems()));
    m_sellingValue->setText(unread ? QStringLiteral("\u2014") : InventoryCards::moneyCents(s.totalSellingValueCents()));
    m_categories->setText(count(s.getUniqueCategoriesCount()));
    // Holds one pair of unit and total for each unit. With two units, say pieces and kilograms,
    // the caption gains "by unit"; with one or none it stays plain.
    const QList<QPair<QString, double>> byUnit = s.quantityByUnit();
    m_totalQty->setLines(unread ? QStringList{QStringLiteral("\u2014")} : formatQuantities(byUnit));
    m_totalQtyCaption->setText(byUnit.size() > 1 ? QStringLiteral("All Warehouses, by unit") : QStringLiteral("All Warehouses"));
    m_lowCount->setText(count(s.lowStockCount()));
    m_outCount->setText(count(s.outOfStockCount()));
    m_criticalCount->setText(count(s.criticalCount()));
    // The error of the last refresh is held back while a new read is running, and comes back only
    // if the state still reports one afterwards.
    m_lastLoad->setReason(!s.isRefreshing() && !s.isLoading() ? s.refreshError() : QString());

    const QString filter = s.selectedFilter();
    m_filterRow->setVisible(filter != StockLevels::kAll);
    if (filter != StockLevels::kAll) {
        const QColor color = InventoryCards::filterColor(filter);
        m_filterChip->setText(StockLevels::filterLabel(filter));
        // A style sheet set on the label itself wins over the page's, which gives this chip a
        // transparent background. For a colour of #ff8000 the text gets `#ff8000` and the
        // background `rgba(255, 128, 0, 0.10)`: the channels are passed one by one so that the
        // tint can have its own opacity.
        m_filterChip->setStyleSheet(QStringLiteral("font-family: Inter; font-size: 12px; font-weight: 600; color: %1;"
                                                   " background: rgba(%2, %3, %4, 0.10); border-radius: 8px; padding: 3px 8px;")
                                        .arg(color.name())
                                        .arg(color.red())
                                        .arg(color.green())
                                        .arg(color.blue()));
        m_filterCount->setText(Counted::of(s.filteredCount(), QStringLiteral("item"), QStringLiteral("items")));
    }
    // Compares the rows on display with all that match the filter: with 120 matches and 50 of them
    // displayed it reads "50 of 120".
    m_shownChip->setText(QStringLiteral("%1 of %2").arg(s.displayedCount()).arg(s.filteredCount()));
    m_shownChip->setVisible(!unread);
    // The text is worked out from the clock at this moment, so it moves on only when redraw runs
    // again.
    const QString updated = InventoryState::updatedText(s.fetchedAt(), s.isStale(), m_app.clock.now());
    // Text and colour are changed together, and only when the text differs. Going stale must
    // therefore alter the text too, or the chip would keep its green.
    if (updated != m_updatedChip->text()) {
        m_updatedChip->setText(updated);
        InventoryCards::setChipColor(m_updatedChip, s.isStale() ? InventoryCards::amber() : InventoryCards::green());
    }
    // With no items held there is no load worth dating, so the chip is hidden even if there is a
    // text for it.
    m_updatedChip->setVisible(s.allCount() > 0 && !updated.isEmpty());
    updateList();
}

void InventoryPage::updateHeader()
{
    // Rights are read again on each call rather than kept. A manager who is not an admin sees New
    // Request but none of the three admin buttons before it.
    const AuthProvider &auth = m_app.auth;
    const bool admin = PermissionHelper::isAdmin(auth);
    m_viewRequests->setVisible(admin);
    m_viewTransfers->setVisible(admin);
    m_transfer->setVisible(admin);
    m_newRequest->setVisible(auth.isAdminOrManager());
    const bool refreshing = m_state->isRefreshing();
    m_refresh->setVisible(!refreshing);
    m_refresh->setEnabled(!refreshing);
    m_refreshing->setVisible(refreshing);
}

void InventoryPage::updateBadge()
{
    // No value means that no count is known, which is kept apart from a count of zero. Either way
    // it is the resulting text that decides: an empty one hides the badge.
    const std::optional<int> count = m_state->requestCount();
    const QString text = count ? InventoryRequestCount::badgeText(*count) : QString();
    m_badge->setText(text);
    m_badge->setVisible(!text.isEmpty());
}

void InventoryPage::updateList()
{
    const InventoryState &s = *m_state;
    // Loading more also counts as having rows, so neither the empty notice nor the failure view
    // appears while rows are on their way.
    const bool rows = s.displayedCount() > 0 || s.isLoadingMore();
    m_list->setVisible(s.displayedCount() > 0);
    // Twenty rows give 20 * 78 + 2 = 1562 px, enough to show them all without scrolling. With no
    // rows the height is that of one, 80 px, though the list is then hidden.
    m_list->setFixedHeight(std::max(1, s.displayedCount()) * InventoryItemDelegate::kRowHeight + 2);
    // A catalogue that could not be read is not an empty shop.
    const bool failed = !rows && !s.loadError().isEmpty();
    // The failure view appears only when there are no rows, so items already on display are not
    // replaced by an error.
    m_listFailed->setReason(s.loadError());
    m_listFailed->setVisible(failed);
    m_emptyList->setVisible(!rows && !failed);
    // The progress row and the button exclude each other: both need rows and more to come, and
    // isLoadingMore picks between them.
    m_loadingMore->setVisible(rows && s.hasMore() && s.isLoadingMore());
    m_loadMore->setVisible(rows && s.hasMore() && !s.isLoadingMore());
    // With 120 items matching the filter and 50 displayed, the button offers the remaining 70.
    m_loadMore->setText(QStringLiteral("Load More (%1 remaining)").arg(s.filteredCount() - s.displayedCount()));
}

void InventoryPage::navigateToStockLedger(const QString &itemCode)
{
    // As with the other openers, an empty function would throw when called, so nothing happens
    // without one.
    if (!m_openers.stockLedger)
        return;
    // Only the item code is filled in; the other options keep their defaults.
    StockLedgerOptions options;
    options.initialItemCode = itemCode;
    qCInfo(lcInventory).noquote() << LogSym::Info << "Opening the stock ledger for" << itemCode;
    // The returned task is dropped on purpose of not waiting: the ledger runs on by itself and the
    // page stays usable to the code that called it.
    m_openers.stockLedger(m_baseUrl, this, m_app, options);
}

// Serves the three openers that share one signature and need nothing done afterwards. The task
// they return is not kept, so control comes back to the click handler while the dialog is still
// open.
void InventoryPage::open(const InventoryOpeners::Opener &opener)
{
    if (opener)
        opener(m_baseUrl, this, m_app);
}
