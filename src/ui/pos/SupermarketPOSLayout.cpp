// The selling page's frame: header with search bar, action group and
// item-group picker; the narrow actions row; the customer card above the
// cart; the breakpoints; and the page's customer and payment-mode loads.
#include "ui/pos/SupermarketPOS.h"

#include "core/AppContext.h"
#include "ui/barcode/BarcodeScanButton.h"
#include "core/pos/CheckoutRules.h"
#include "core/pos/ItemListModel.h"
#include "core/company/CompanyHolder.h"
#include "ui/customers/CustomerBalancesDialog.h"
#include "ui/expenses/ExpenseBottomSheet.h"
#include "core/platform/Logging.h"
#include "ui/pos/CartPanel.h"
#include "ui/pos/CustomerPanel.h"
#include "ui/pos/CustomerTypeAhead.h"
#include "ui/pos/ItemGroupsDropdown.h"
#include "core/pos/PaymentModeService.h"
#include "core/pos/PosCustomerService.h"
#include "core/pos/PosLayoutRules.h"
#include "ui/pos/SaleButtons.h"
#include "ui/pos/SaleCompletion.h"
#include "core/pos/PosState.h"
#include "ui/sales/InvoicesBottomSheet.h"
#include "ui/sales/ReceivePaymentBottomSheet.h"
#include "core/session/AuthProvider.h"
#include "ui/shell/MenuDrawer.h"
#include "ui/shell/NotificationOverlay.h"
#include "ui/style/Fonts.h"
#include "ui/style/Icons.h"
#include "ui/style/Palette.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QResizeEvent>
#include <QToolButton>
#include <QVBoxLayout>
#include <memory>

namespace {
// The colour is used twice, by QColor for the icon and by the style sheet, so it has to be a
// finished colour string. Callers therefore pass a palette name through Palette::sheet() first; a
// bare "@slate500" would not parse as a QColor.
QToolButton *iconButton(Icons::Glyph glyph, const QString &tip, const QString &name, QWidget *parent,
                        const QString &colour = Palette::sheet(QStringLiteral("@navy")))
{
    auto *b = new QToolButton(parent);
    b->setObjectName(name);
    b->setIcon(Icons::icon(glyph, 20, QColor(colour)));
    b->setIconSize(QSize(20, 20));
    b->setToolTip(tip);
    b->setCursor(Qt::PointingHandCursor);
    b->setFixedSize(38, 38);
    // sheet() resolves the palette names in the template before arg() fills in %1, so a name
    // inside the inserted colour would no longer be replaced.
    b->setStyleSheet(Palette::sheet(QStringLiteral("QToolButton { border: none; border-radius: 10px; background: transparent; color: %1;"
                                    " font-size: 18px; } QToolButton:hover { background: @slate100; }"))
                         .arg(colour));
    return b;
}

QFrame *verticalLine(QWidget *parent)
{
    auto *line = new QFrame(parent);
    line->setFixedSize(1, 22);
    line->setStyleSheet(Palette::sheet(QStringLiteral("background: @slate200;")));
    return line;
}

// Gives a push button that already exists the look of iconButton(). Its text is dropped so that
// only the icon shows; object name, tooltip and connections stay as they were, which is why the
// sign-out button gets its tooltip separately.
void restyle(QPushButton *b, Icons::Glyph glyph, const QString &colour)
{
    b->setText(QString());
    b->setIcon(Icons::icon(glyph, 20, QColor(colour)));
    b->setIconSize(QSize(20, 20));
    b->setCursor(Qt::PointingHandCursor);
    b->setFixedSize(38, 38);
    b->setStyleSheet(Palette::sheet(QStringLiteral("QPushButton { border: none; border-radius: 10px; background: transparent; color: %1;"
                                    " font-size: 18px; } QPushButton:hover { background: @slate100; }"))
                         .arg(colour));
}
} // namespace

// Arranges widgets that must already exist: the search field, the three labels, the refresh,
// clear-cache and sign-out buttons, the scan button, the picker and m_sales are all dereferenced
// here. The returned row has no parent yet, so the caller has to put it into a layout. The narrow
// and medium rows are reached through their members and start hidden.
QHBoxLayout *SupermarketPOS::buildHeader()
{
    auto *menu = iconButton(Icons::Glyph::Menu, QStringLiteral("Menu"), QStringLiteral("MenuButton"), this);
    connect(menu, &QToolButton::clicked, this, &SupermarketPOS::openMenu);

    // The search bar: icon, field, progress or stock counts, clear, clear cache.
    m_searchBar = new QFrame(this);
    m_searchBar->setObjectName(QStringLiteral("SearchBar"));
    m_searchBar->setStyleSheet(Palette::sheet(QStringLiteral("#SearchBar { background: white; border: 1px solid @slate200; border-radius: 12px; }")));
    m_searchBar->setMinimumHeight(48);
    auto *bar = new QHBoxLayout(m_searchBar);
    bar->setContentsMargins(12, 2, 6, 2);
    bar->setSpacing(6);
    auto *searchIcon = new QLabel(m_searchBar);
    searchIcon->setPixmap(Icons::pixmap(Icons::Glyph::Search, 20, QColor(Palette::navy)));
    searchIcon->setObjectName(QStringLiteral("SearchIcon"));
    searchIcon->setStyleSheet(Palette::sheet(QStringLiteral("color: @navy; font-size: 20px;")));
    // The built-in clear button stays off because the bar has its own, m_clearSearchButton.
    m_search->setClearButtonEnabled(false);
    m_search->setFrame(false);
    m_search->setFont(Fonts::poppins(14));
    m_search->setStyleSheet(Palette::sheet(QStringLiteral("QLineEdit { border: none; background: transparent; color: @slate900; }")));
    m_clearSearchButton = iconButton(Icons::Glyph::Close, QStringLiteral("Clear search"), QStringLiteral("ClearSearch"),
                                     m_searchBar, Palette::sheet(QStringLiteral("@slate500")));
    // Overrides the 38 by 38 size that iconButton() has just set, so the button sits smaller
    // inside the bar.
    m_clearSearchButton->setFixedSize(28, 28);
    // Clearing a field that has text emits textChanged, so the connection below refreshes the
    // display without a further call here.
    connect(m_clearSearchButton, &QToolButton::clicked, this, [this] { m_search->clear(); });
    connect(m_search, &QLineEdit::textChanged, this, [this] { updateLoadingDisplay(); });
    m_availableLabel->setFont(Fonts::poppins(13, QFont::DemiBold));
    m_outOfStockLabel->setFont(Fonts::poppins(13, QFont::DemiBold));
    m_progressLabel->setFont(Fonts::poppins(13, QFont::DemiBold));
    restyle(m_clearCacheButton, Icons::Glyph::Trash, Palette::sheet(QStringLiteral("@red")));
    bar->addWidget(searchIcon);
    // The field is the one widget in the bar with a stretch factor, so it takes the spare width
    // while the labels and buttons keep to their own size.
    bar->addWidget(m_search, 1);
    bar->addWidget(m_progressLabel);
    bar->addWidget(m_availableLabel);
    auto *countsLine = verticalLine(m_searchBar);
    bar->addWidget(countsLine);
    countsLine->setObjectName(QStringLiteral("CountsLine"));
    bar->addWidget(m_outOfStockLabel);
    bar->addWidget(m_clearSearchButton);
    bar->addWidget(m_clearCacheButton);

    // The action group: customer balances, refresh of items and customers, queued sales.
    m_actionGroup = new QFrame(this);
    m_actionGroup->setObjectName(QStringLiteral("ActionGroup"));
    m_actionGroup->setStyleSheet(Palette::sheet(QStringLiteral("#ActionGroup { background: white; border: 1px solid @slate200; border-radius: 12px; }")));
    auto *actions = new QHBoxLayout(m_actionGroup);
    actions->setContentsMargins(4, 4, 4, 4);
    actions->setSpacing(2);
    auto *balances = iconButton(Icons::Glyph::People, QStringLiteral("Customer Balances"),
                                QStringLiteral("CustomerBalancesButton"), m_actionGroup);
    connect(balances, &QToolButton::clicked, this, [this] { showCustomerBalancesDialog(this, m_ctx); });
    restyle(m_refreshButton, Icons::Glyph::Refresh, Palette::sheet(QStringLiteral("@navy")));
    restyle(m_signOutButton, Icons::Glyph::Logout, Palette::sheet(QStringLiteral("@slate500")));
    m_signOutButton->setToolTip(QStringLiteral("Sign Out"));
    actions->addWidget(balances);
    actions->addWidget(verticalLine(m_actionGroup));
    actions->addWidget(m_refreshButton);
    actions->addWidget(verticalLine(m_actionGroup));
    // This is one of two pending-sales buttons, the other being in the narrow actions row. Both
    // are built on the same SaleCompletion, and applyBreakpoint() shows the row that fits.
    actions->addWidget(new PendingSalesButton(*m_sales, m_actionGroup));
    actions->addWidget(verticalLine(m_actionGroup));
    actions->addWidget(m_signOutButton);

    // The scan button moves between three rows, and the fixed policy keeps it at its size hint in
    // each of them.
    m_scanButton->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // This is the wide arrangement: menu 0, search bar 1, scan button 2, action group 3, picker 4.
    // applyBreakpoint() restores the same order through fixed indexes, so a widget added before
    // the scan button here means changing those indexes too.
    m_headerRow = new QHBoxLayout;
    m_headerRow->setSpacing(8);
    m_headerRow->addWidget(menu);
    m_headerRow->addWidget(m_searchBar, 4);
    m_headerRow->addWidget(m_scanButton);
    m_headerRow->addWidget(m_actionGroup);
    m_headerRow->addWidget(m_categoryPicker);

    // The narrow layout's actions row (filled by applyBreakpoint()).
    m_mobileRow = new QWidget(this);
    // Only the box is a permanent member of this row. In the narrow layout applyBreakpoint()
    // inserts the picker at 0 and the scan button at 1, which pushes the box to the right end.
    m_mobileRow->setObjectName(QStringLiteral("MobileActionsRow"));
    m_mobileLayout = new QHBoxLayout(m_mobileRow);
    m_mobileLayout->setContentsMargins(0, 0, 0, 0);
    m_mobileLayout->setSpacing(8);
    auto *box = new QFrame(m_mobileRow);
    box->setObjectName(QStringLiteral("MobileActionBox"));
    box->setStyleSheet(Palette::sheet(QStringLiteral("#MobileActionBox { background: white; border: 1px solid @slate200; border-radius: 12px; }")));
    auto *boxLayout = new QHBoxLayout(box);
    boxLayout->setContentsMargins(4, 2, 4, 2);
    boxLayout->setSpacing(0);
    auto *mobileBalances = iconButton(Icons::Glyph::People, QStringLiteral("Customer Balances"),
                                      QStringLiteral("MobileCustomerBalances"), box, Palette::sheet(QStringLiteral("@slate")));
    connect(mobileBalances, &QToolButton::clicked, this, [this] { openCustomerBalancesDialog(this, m_ctx); });
    auto *receive = iconButton(Icons::Glyph::Card, QStringLiteral("Receive Payment"), QStringLiteral("MobileReceivePayment"),
                               box, Palette::sheet(QStringLiteral("@slate")));
    connect(receive, &QToolButton::clicked, this, [this] { showReceivePaymentBottomSheet(this, m_ctx); });
    auto *mobileRefresh = iconButton(Icons::Glyph::Refresh, QStringLiteral("Refresh"), QStringLiteral("MobileRefresh"), box,
                                     Palette::sheet(QStringLiteral("@slate")));
    connect(mobileRefresh, &QToolButton::clicked, this, [this] { fetchItems(false); });
    boxLayout->addWidget(mobileBalances);
    boxLayout->addWidget(receive);
    boxLayout->addWidget(mobileRefresh);
    auto *pending = new PendingSalesButton(*m_sales, box);
    pending->setObjectName(QStringLiteral("MobilePendingButton"));
    boxLayout->addWidget(pending);
    m_mobileLayout->addWidget(box);
    m_mobileRow->hide();

    // The medium layout's header holds the search bar at a width that shows
    // its hint: the scan button, the action group and the picker go below it.
    m_toolsRow = new QWidget(this);
    m_toolsRow->setObjectName(QStringLiteral("HeaderToolsRow"));
    m_toolsLayout = new QHBoxLayout(m_toolsRow);
    m_toolsLayout->setContentsMargins(0, 0, 0, 0);
    m_toolsLayout->setSpacing(8);
    // With the row empty this stretch is item 0. applyBreakpoint() inserts the scan button at 0
    // and the action group at 1, moving the stretch to 2, and appends the picker: tools on the
    // left, picker on the right.
    m_toolsLayout->addStretch(1);
    m_toolsRow->hide();

    // Toasts stand below the header, whichever rows it has: a pinned one
    // would otherwise cover the search, refresh and sign-out until closed.
    for (QWidget *part : {static_cast<QWidget *>(m_searchBar), static_cast<QWidget *>(m_actionGroup),
                          static_cast<QWidget *>(m_categoryPicker), m_mobileRow, m_toolsRow})
        NotificationOverlay::keepClearBelow(part);
    return m_headerRow;
}

// Needs m_cartPanel, m_sales, m_state, m_customers and m_paymentModes to exist. Besides building
// the column it connects the customer service to the customer field and gives m_sales its access
// to the page.
QWidget *SupermarketPOS::buildCartColumn()
{
    m_cartColumn = new QWidget(this);
    m_cartColumn->setObjectName(QStringLiteral("CartColumn"));
    // Ignored makes the layout disregard the column's width hint, so long content cannot widen it;
    // applyBreakpoint() sets the upper limit.
    m_cartColumn->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    // Toasts after each added item would hide the lines and their totals.
    NotificationOverlay::keepClear(m_cartColumn);
    auto *column = new QVBoxLayout(m_cartColumn);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    m_customerPanel = new CustomerPanel(&m_ctx.clock, m_cartColumn);
    column->addWidget(m_customerPanel);
    column->addSpacing(8);
    column->addWidget(m_cartPanel, 1);
    column->addSpacing(16);
    auto *saleButtons = new CartSaleButtons(*m_sales, *m_state, m_cartColumn);
    // The load button is made by the sale buttons but shown in the cart panel's header, so it is
    // handed over separately from the row added below.
    m_cartPanel->addHeaderButton(saleButtons->loadButton());
    column->addWidget(saleButtons);

    CustomerTypeAhead *field = m_customerPanel->typeAhead();
    // Set once by hand because the signal only tells of later changes of company.
    field->setDefaultCustomer(defaultCustomerName());
    connect(&m_ctx.company, &CompanyHolder::changed, field,
            [this, field] { field->setDefaultCustomer(defaultCustomerName()); });
    // The field gets the new list before a customer is chosen from it. A reload keeps the customer
    // already selected, since ensureCustomerSelected() acts only on an empty selection.
    connect(m_customers, &PosCustomerService::customersChanged, this, [this, field] {
        field->setCustomers(m_customers->customers());
        ensureCustomerSelected();
        updateCustomerLoading();
    });
    connect(m_customers, &PosCustomerService::loadingChanged, this, &SupermarketPOS::updateCustomerLoading);
    connect(m_customers, &PosCustomerService::readErrorChanged, field,
            [this, field] { field->setReadError(m_customers->readError()); });
    // Try Again counts as asked for by the cashier, so the service tries whatever the line's state
    // and tells of failures.
    connect(field, &CustomerTypeAhead::retryRequested, this, [this] { fetchCustomers(true); });
    // The choice comes from the field itself, so only the page's copy is set; selectCustomer()
    // would hand it back to the field.
    connect(field, &CustomerTypeAhead::customerSelected, this, [this](const QJsonObject &c) { m_selectedCustomer = c; });
    connect(m_customerPanel, &CustomerPanel::refreshRequested, this, [this] { refreshCustomers(); });

    // These functions read the page at the moment they are called, so a sale sees the current
    // customer, list and user rather than those at start. They capture the page and must not be
    // called once it is gone.
    SaleCompletion::Screen screen;
    screen.selectedCustomer = [this] { return m_selectedCustomer; };
    screen.setSelectedCustomer = [this](const QJsonObject &c) {
        // An empty customer means back to the usual one. The selection has to be emptied first,
        // because ensureCustomerSelected() returns at once while one is set.
        if (c.isEmpty()) {
            selectCustomer(QJsonObject());
            ensureCustomerSelected();
        } else {
            selectCustomer(c);
        }
    };
    // Unlike ensureCustomerSelected(), this replaces a customer already chosen. The text is
    // cleared last, after the selection has been handed to the field.
    screen.selectDefaultCustomer = [this] {
        selectCustomer(PosLayout::defaultOrFirstCustomer(m_customers->customers(), defaultCustomerName()));
        m_customerPanel->typeAhead()->field()->clear();
    };
    screen.customers = [this] { return m_customers->customers(); };
    screen.paymentModes = [this] { return CheckoutRules::modeNames(m_paymentModes->paymentModes()); };
    screen.currentUser = [this] { return m_currentUser; };
    m_sales->setScreen(std::move(screen));
    return m_cartColumn;
}

void SupermarketPOS::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    applyBreakpoint();
}

void SupermarketPOS::applyBreakpoint()
{
    // A resize can arrive before the cart column is built. Only this pointer is tested, so the
    // header's widgets and rows must be in place by the time the column exists.
    if (!m_cartColumn)
        return;
    // The breakpoints go by the width left for the catalogue, not by the window's. The cart's
    // limit below is kept at 1 or more, so a computed width of 0 becomes 1.
    const int catalogueWidth = PosLayout::catalogueColumnWidth(width());
    // Three sevenths at most; the column never holds the page wider than the window.
    m_cartColumn->setMaximumWidth(std::max(1, PosLayout::cartColumnWidth(width())));
    const bool wide = PosLayout::isWide(catalogueWidth);
    // Medium has no flag of its own: it is the case where both wide and narrow are false.
    const bool narrow = !PosLayout::isMediumOrWide(catalogueWidth);
    m_wideLayout = wide;
    m_narrowLayout = narrow;
    m_categoryPicker->setWideLayout(wide);
    m_headerRow->setStretchFactor(m_searchBar, wide ? 4 : 3);
    // Wide: all in the header row; medium: in the row below it; narrow: the
    // picker and the scan button in the actions row, the action group hidden.
    QWidget *toolsParent = wide ? static_cast<QWidget *>(this) : narrow ? m_mobileRow : m_toolsRow;
    // The picker's parent records which layout is in force, so a resize within the same layout
    // moves nothing. The action group could not serve for this: its parent is the page in both the
    // wide and the narrow layout.
    if (m_categoryPicker->parentWidget() != toolsParent) {
        for (QBoxLayout *l : {static_cast<QBoxLayout *>(m_headerRow), static_cast<QBoxLayout *>(m_mobileLayout),
                              static_cast<QBoxLayout *>(m_toolsLayout)}) {
            // Removing a widget from a layout that does not hold it does nothing, so all three are
            // cleared without knowing the previous arrangement.
            l->removeWidget(m_categoryPicker);
            l->removeWidget(m_scanButton);
            l->removeWidget(m_actionGroup);
        }
        m_categoryPicker->setParent(toolsParent);
        m_scanButton->setParent(toolsParent);
        // In the narrow layout the action group belongs to no row. It is parked on the page and
        // hidden below, ready to be put back when the page widens.
        m_actionGroup->setParent(narrow ? this : toolsParent);
        if (wide) {
            // Index 2 comes after the menu button and the search bar, the only items left in the
            // header row once the three widgets are out.
            m_headerRow->insertWidget(2, m_scanButton);
            m_headerRow->insertWidget(3, m_actionGroup);
            m_headerRow->addWidget(m_categoryPicker);
        } else if (narrow) {
            // The stretch of 1 gives the picker the row's spare width; the scan button and the box
            // keep their own.
            m_mobileLayout->insertWidget(0, m_categoryPicker, 1);
            m_mobileLayout->insertWidget(1, m_scanButton, 0);
        } else {
            m_toolsLayout->insertWidget(0, m_scanButton);
            m_toolsLayout->insertWidget(1, m_actionGroup);
            m_toolsLayout->addWidget(m_categoryPicker);
        }
        // Qt hides a widget when its parent changes, so both need showing again. The action group
        // gets its visibility from the line after this block.
        m_categoryPicker->show();
        m_scanButton->show();
    }
    m_actionGroup->setVisible(!narrow);
    m_mobileRow->setVisible(narrow);
    m_toolsRow->setVisible(!wide && !narrow);
    updateLoadingDisplay();
}

void SupermarketPOS::openMenu()
{
    // The actions have to exist before MenuDrawer::open() returns the drawer they close. They
    // share this holder, which is filled afterwards; the QPointer turns null when the drawer is
    // deleted, and closing then does nothing.
    auto holder = std::make_shared<QPointer<MenuDrawer>>();
    auto close = [holder] {
        if (*holder)
            (*holder)->closeMenu();
    };
    MenuDrawer::Actions actions;
    actions.onPosDashboard = close;
    actions.onSalesReport = [this, close] {
        close();
        showInvoicesBottomSheet(this, m_ctx);
    };
    actions.onExpenses = [this, close] {
        close();
        showExpenseBottomSheet(this, m_ctx);
    };
    // The menu closes before logout() starts, so it does not stand over the question asked when
    // the cart has lines.
    actions.onLogout = [this, close] {
        close();
        logout();
    };
    *holder = MenuDrawer::open(this, m_ctx, m_sales->pendingCount(), std::move(actions));
}

QString SupermarketPOS::defaultCustomerName() const
{
    return m_ctx.company.currentCompany().defaultCustomer;
}

// Keeps the page's copy and the field in step; an empty object clears both.
void SupermarketPOS::selectCustomer(const QJsonObject &customer)
{
    m_selectedCustomer = customer;
    m_customerPanel->typeAhead()->setSelectedCustomer(customer);
}

void SupermarketPOS::ensureCustomerSelected()
{
    if (!m_selectedCustomer.isEmpty())
        return;
    // With nothing to choose from, the selection stays empty and the next customersChanged tries
    // again.
    const QJsonObject chosen = PosLayout::defaultOrFirstCustomer(m_customers->customers(), defaultCustomerName());
    if (!chosen.isEmpty())
        selectCustomer(chosen);
}

void SupermarketPOS::updateCustomerLoading()
{
    // A list in hand (the stored one, or an earlier load's) stays usable while
    // a newer one loads, however long that takes: a named or credit sale never
    // waits on the line. A field in use (its Try Again after a failed read)
    // stays, its box saying that the customers are being read.
    m_customerPanel->setLoading(m_customers->isLoadingCustomers() && m_customers->customers().isEmpty()
                                && !m_customerPanel->typeAhead()->field()->hasFocus());
}

// Nothing of the page is touched after the wait, so no guard is needed here as in
// refreshCustomers(). Code added after the co_await that uses a member would need one. Every
// outcome other than Loaded comes back as false.
QCoro::Task<bool> SupermarketPOS::fetchCustomers(bool byCashier)
{
    PosCustomerService &service = *m_customers;
    const PosCustomerService::Asked asked = byCashier ? PosCustomerService::Asked::ByCashier
                                                      : PosCustomerService::Asked::ByPage;
    const PosCustomerService::Outcome outcome = co_await service.fetchCustomers(m_ctx.auth, asked);
    co_return outcome == PosCustomerService::Outcome::Loaded;
}

QCoro::Task<> SupermarketPOS::refreshCustomers()
{
    // The page can be closed while the request runs. The pointer is then null, and the coroutine
    // must end before notifySuccess() or notifyError() uses the page.
    QPointer<SupermarketPOS> self(this);
    PosCustomerService &service = *m_customers;
    const PosCustomerService::Outcome outcome =
        co_await service.fetchCustomers(m_ctx.auth, PosCustomerService::Asked::ByCashier);
    if (!self)
        co_return;
    // Only a load that worked says so; other failures were already reported.
    if (outcome == PosCustomerService::Outcome::Loaded)
        notifySuccess(QStringLiteral("Customer list refreshed!"), 2000);
    else if (outcome == PosCustomerService::Outcome::Rejected)
        notifyError(QStringLiteral("Customer list could not be refreshed"), 3000);
}

// The result is not needed here: the checkout reads the modes from the service whenever it asks
// for them, so whatever the service holds after the load is what a sale gets.
QCoro::Task<> SupermarketPOS::fetchPaymentModes()
{
    PaymentModeService &service = *m_paymentModes;
    const bool loaded = co_await service.fetchPaymentModes(m_ctx.auth);
    Q_UNUSED(loaded);
}
