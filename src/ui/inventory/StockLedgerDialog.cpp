/*
 * Builds the stock ledger dialog and keeps its widgets in step with a StockLedgerState, which
 * holds the filters, the rows and the loading flags. Control runs in a circle: a click or an edit
 * calls a method of the state, the state emits one of three signals, and the matching refresh
 * method reads the state again and updates the widgets. The order in the constructor matters,
 * since the table needs the state's model and the refresh methods need every widget to exist; the
 * state is opened last. showStockLedgerDialog() creates the dialog, waits until it finishes and
 * then deletes it.
 */
#include "ui/inventory/StockLedgerDialog.h"
#include "core/format/Counted.h"
#include "core/platform/SignalWait.h"

#include "core/AppContext.h"
#include "core/catalogue/ItemFetchService.h"
#include "ui/inventory/StockLedgerDelegate.h"
#include "core/platform/Clock.h"
#include "core/platform/Notifier.h"
#include "core/session/AuthProvider.h"
#include "core/session/PermissionHelper.h"
#include "ui/widgets/LastLoadNote.h"
#include "ui/widgets/ReadFailedView.h"
#include "ui/widgets/DateRangePicker.h"
#include "ui/widgets/FlowLayout.h"
#include "ui/style/Icons.h"
#include "ui/style/Fonts.h"
#include "ui/style/Palette.h"

#include <QAction>
#include <QClipboard>
#include <QComboBox>
#include <QFrame>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QLocale>
#include <QPainter>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QResizeEvent>
#include <QStackedWidget>
#include <QStandardItemModel>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

const QColor kNavyColor(Palette::navy);
const QColor kGreen(Palette::green600);
const QColor kRed(Palette::red600);

// Positions in m_footerIcons and m_footerValues. They follow the order of the labels in
// buildFooter(), so both have to change together.
enum FooterStat { TotalIn, TotalOut, NetValue, Entries };

// The ledger's one style sheet: labels, buttons and fields take their look
// from their "variant" or object name.
QString ledgerSheet()
{
    // Names such as @slate800 are not style sheet syntax; the text goes through Palette::sheet()
    // before Qt gets it. The sheet is set on the dialog and so reaches all the widgets inside it.
    return Palette::sheet(QStringLiteral(
        "QLabel[variant=\"title\"] { font-family: Inter; font-size: 19px; font-weight: 700; color: @slate800; }"
        "QLabel[variant=\"caption\"] { font-family: Inter; font-size: 12px; color: @slate500; }"
        "QLabel[variant=\"statCaption\"] { font-family: Inter; font-size: 11px; color: @slate500; }"
        "QLabel[variant=\"statValue\"] { font-family: Inter; font-size: 14px; font-weight: 700; color: @slate800; }"
        "QLabel[variant=\"emptyTitle\"] { font-family: Inter; font-size: 18px; font-weight: 700; color: @slate800; }"
        "QLabel[variant=\"emptyLine\"] { font-family: Inter; font-size: 13px; color: @slate500; }"
        "QToolButton[variant=\"square\"] { background: @slate100; border: 1px solid @slate200; border-radius: 8px; }"
        "QToolButton[variant=\"square\"]:hover { background: @slate200; }"
        "QToolButton[variant=\"square\"]:checked { background: @blueTint; border-color: @blue300; }"
        "QPushButton[variant=\"primary\"], QPushButton[variant=\"danger\"] { color: white; border: none; border-radius: 8px;"
        " padding: 6px 14px; font-family: Inter; font-size: 13px; font-weight: 600; }"
        "QPushButton[variant=\"primary\"] { background: @navy; }"
        "QPushButton[variant=\"danger\"] { background: @red600; }"
        "QPushButton[variant=\"primary\"]:disabled, QPushButton[variant=\"danger\"]:disabled { background: @slate300; color: @slate500; }"
        "#StockLedgerFilterBar { background: white; border: 1px solid @slate200; border-radius: 12px; }"
        "#StockLedgerFilterBar QLineEdit, #StockLedgerFilterBar QComboBox { background: @slate50; border: 1px solid @slate200;"
        " border-radius: 8px; padding: 6px 8px; font-family: Inter; font-size: 13px; color: @slate800; min-height: 22px; }"
        "#StockLedgerFilterBar QLineEdit:focus, #StockLedgerFilterBar QComboBox:focus { border-color: @navy; }"
        "QPushButton#StockLedgerDateBox { background: @slate50; border: 1px solid @slate200; border-radius: 8px;"
        " padding: 8px 10px; text-align: left; font-family: Inter; font-size: 13px; color: @slate800; }"
        "QListView#StockLedgerSuggestions { border: 1px solid @slate200; border-radius: 8px; background: white; }"
        "QTableView#StockLedgerTable { border: 1px solid @slate200; border-radius: 10px; background: white; }"
        "QTableView#StockLedgerTable QHeaderView::section { background: @navy; color: white; border: none; padding: 8px;"
        " font-family: Inter; font-size: 12px; font-weight: 700; }"
        "#StockLedgerFooter { background: @slate50; border: 1px solid @slate200; border-radius: 10px; }"
        "QFrame#StockLedgerFooterLine { background: @slate200; }"));
}

QLabel *plainLabel(const QString &text, const char *variant, QWidget *parent)
{
    auto *l = new QLabel(text, parent);
    // A QLabel guesses the format by default and would render text that looks like markup; these
    // labels show it literally.
    l->setTextFormat(Qt::PlainText);
    // Set right after creation, before the label is first styled, so the [variant] selectors apply
    // without restyling it later.
    l->setProperty("variant", QLatin1String(variant));
    return l;
}

QToolButton *squareButton(const QString &objectName, const QIcon &icon, const QString &tip, QWidget *parent)
{
    auto *b = new QToolButton(parent);
    b->setObjectName(objectName);
    b->setProperty("variant", QStringLiteral("square"));
    b->setIcon(icon);
    b->setIconSize(QSize(18, 18));
    b->setToolTip(tip);
    // A fixed size keeps the header's buttons equal, whatever their icons.
    b->setFixedSize(38, 38);
    b->setCursor(Qt::PointingHandCursor);
    return b;
}

// `variant` is "primary" (navy) or "danger" (red).
QPushButton *actionButton(const QString &text, const char *variant, QWidget *parent)
{
    auto *b = new QPushButton(text, parent);
    b->setProperty("variant", QLatin1String(variant));
    b->setCursor(Qt::PointingHandCursor);
    // Enter in a text field must not press a button of the dialog (Paste would
    // replace the search text with the clipboard).
    b->setAutoDefault(false);
    b->setMinimumHeight(36);
    return b;
}

// A painted dot for the footer's totals and the header's icon.
QPixmap dot(const QColor &color)
{
    // 48 by 48 real pixels at a ratio of 2 make a picture of 24 by 24 units, which stays sharp on
    // dense screens. The painting below is in those units: a dot 8 wide with 8 on each side, over
    // a pale disc of the same colour.
    QPixmap pm(QSize(24, 24) * 2);
    pm.setDevicePixelRatio(2);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    QColor bg = color;
    bg.setAlpha(40);
    p.setBrush(bg);
    p.drawEllipse(QRectF(0, 0, 24, 24));
    p.setBrush(color);
    p.drawEllipse(QRectF(8, 8, 8, 8));
    return pm;
}

QString rangeText(const QDateTime &from, const QDateTime &to)
{
    // A fixed locale keeps the month names English whatever the system's language, as in "01 Mar
    // 2026 - 15 Mar 2026".
    const QLocale en(QLocale::English, QLocale::UnitedStates);
    return en.toString(from.date(), QStringLiteral("dd MMM yyyy")) + QStringLiteral(" - ")
           + en.toString(to.date(), QStringLiteral("dd MMM yyyy"));
}

// A combo box's options: the "all" entry (no value) and the names; the current
// choice is kept in the list even when the newest result no longer offers it.
void fillChoices(QComboBox *box, const QString &allText, QStringList names, const std::optional<QString> &selected)
{
    // Clearing and refilling moves the current index; the signals this would send are held back
    // until the right entry is selected.
    const QSignalBlocker block(box);
    // `names` is a copy, so the added choice does not get into the caller's list. With names A and
    // B and C selected, the box shows the "all" entry, A, B, C, and index 3 is selected.
    if (selected && !names.contains(*selected))
        names.append(*selected);
    box->clear();
    // An invalid value marks "no filter"; the box's handler turns it into nullopt.
    box->addItem(allText, QVariant());
    for (const QString &n : names)
        box->addItem(n, n);
    box->setCurrentIndex(selected ? box->findData(*selected) : 0);
}

} // namespace

StockLedgerPage::StockLedgerPage(QWidget *context, AppContext &app, QString baseUrl, StockLedgerOptions options)
    : BarrierDialog(context, true)
    , m_app(app)
{
    setObjectName(QStringLiteral("StockLedgerPage"));
    setWindowTitle(QStringLiteral("Stock Ledger"));
    setStyleSheet(ledgerSheet());
    StockLedgerState::Services services{app.api, app.auth, app.prefs, app.clock, app.notifier, app.items.cache()};
    // Opened for one item, only an administrator may leave it: anyone else
    // sees that item's movements and no other.
    if (options.initialItemCode && !options.initialItemCode->isEmpty() && !PermissionHelper::isAdmin(app.auth))
        options.keepItem = true;
    // Created before any widget, because buildLedgerTable() takes its model from here, and after
    // keepItem is settled, because the options are moved away.
    m_state = new StockLedgerState(services, std::move(baseUrl), std::move(options), this);
    m_state->followStock(app.items);

    if (layout())
        layout()->setContentsMargins(0, 0, 0, 0);
    body()->setContentsMargins(20, 18, 20, 14);
    body()->setSpacing(10);
    body()->addWidget(buildHeader());
    m_filterBar = buildFilterBar();
    body()->addWidget(m_filterBar);

    // One of four pages shows at a time. refresh() picks it by pointer, so the order in which they
    // are added does not matter.
    m_body = new QStackedWidget(card());
    m_loadingPage = buildLoadingState();
    m_emptyPage = buildEmptyState();
    m_tablePage = new QWidget(m_body);
    auto *tableColumn = new QVBoxLayout(m_tablePage);
    tableColumn->setContentsMargins(0, 0, 0, 0);
    tableColumn->setSpacing(8);
    tableColumn->addWidget(buildLedgerTable(), 1);
    tableColumn->addWidget(buildFooter());
    m_body->addWidget(m_loadingPage);
    m_body->addWidget(m_emptyPage);
    m_body->addWidget(m_tablePage);
    m_failedPage = new ReadFailedView(QStringLiteral("the stock ledger"), m_body);
    // A retry does nothing while a load is running, so repeated clicks do not start several.
    connect(m_failedPage, &ReadFailedView::retryRequested, this, [this] {
        if (!m_state->isLoading())
            m_state->loadStockLedgerData();
    });
    m_body->addWidget(m_failedPage);
    body()->addWidget(m_body, 1);
    // Stands below the stack, not in it, so that it can show together with rows kept from an
    // earlier load.
    m_lastLoad = new LastLoadNote(QStringLiteral("the stock ledger"), card());
    connect(m_lastLoad, &LastLoadNote::retryRequested, this, [this] {
        if (!m_state->isLoading())
            m_state->loadStockLedgerData();
    });
    body()->addWidget(m_lastLoad);

    // Three signals, so that text fields and suggestions are rewritten when they themselves change
    // and not on each change of rows or loading state.
    connect(m_state, &StockLedgerState::changed, this, &StockLedgerPage::refresh);
    connect(m_state, &StockLedgerState::fieldsChanged, this, &StockLedgerPage::refreshFields);
    connect(m_state, &StockLedgerState::suggestionsChanged, this, &StockLedgerPage::refreshSuggestions);
    // The destructor calls close() as well, so after a normal end it runs twice and has to allow
    // for that.
    connect(this, &QDialog::finished, m_state, &StockLedgerState::close);

    // The first filling is done by hand, before any signal has come from the state.
    fitCard();
    refreshFields();
    refreshSuggestions();
    refresh();
    // Comes last: whatever the state signals from here on finds the connections made and the
    // widgets built.
    m_state->open();
}

StockLedgerPage::~StockLedgerPage()
{
    // Covers a dialog that is destroyed without having finished. The state is a child object and
    // is deleted after this body has run, so it can still be used here.
    m_state->close();
}

QWidget *StockLedgerPage::buildHeader()
{
    auto *header = new QWidget(card());
    auto *row = new QHBoxLayout(header);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(10);
    auto *icon = new QLabel(header);
    icon->setPixmap(Icons::pixmap(Icons::Glyph::Ledger, 28, kNavyColor));
    row->addWidget(icon);
    auto *titles = new QVBoxLayout;
    titles->setSpacing(0);
    titles->addWidget(plainLabel(QStringLiteral("Stock Ledger"),
                                 "title", header));
    // Left empty here; refresh() writes the count once there is something to count.
    m_count = plainLabel(QString(), "caption", header);
    m_count->setObjectName(QStringLiteral("StockLedgerCount"));
    titles->addWidget(m_count);
    row->addLayout(titles, 1);

    m_calendarButton = squareButton(QStringLiteral("StockLedgerCalendar"),
                                    Icons::icon(Icons::Glyph::Calendar, 18, kNavyColor), QStringLiteral("Date range"), header);
    m_filterButton = squareButton(QStringLiteral("StockLedgerFilterToggle"), Icons::icon(Icons::Glyph::Filter, 18, kNavyColor),
                                  QStringLiteral("Filters"), header);
    m_filterButton->setCheckable(true);
    // A provisional value: refresh() sets it from the state.
    m_filterButton->setChecked(true);
    m_refreshButton = squareButton(QStringLiteral("StockLedgerRefresh"),
                                   Icons::icon(Icons::Glyph::Refresh, 18, kNavyColor), QStringLiteral("Refresh"), header);
    m_closeButton = squareButton(QStringLiteral("StockLedgerClose"), Icons::icon(Icons::Glyph::Close, 18, kRed),
                                 QStringLiteral("Close"), header);
    for (QToolButton *b : {m_calendarButton, m_filterButton, m_refreshButton, m_closeButton})
        row->addWidget(b);

    connect(m_calendarButton, &QToolButton::clicked, this, &StockLedgerPage::selectDateRange);
    // Turns the state's own flag over instead of reading the button, and refresh() then sets the
    // button to match. The bar and the button so follow one value.
    connect(m_filterButton, &QToolButton::clicked, this, [this] { m_state->setShowFilters(!m_state->showFilters()); });
    connect(m_refreshButton, &QToolButton::clicked, this, [this] { m_state->fetchStockLedgerData(); });
    // Rejecting emits finished(), which closes the state and lets showStockLedgerDialog() go on.
    connect(m_closeButton, &QToolButton::clicked, this, &QDialog::reject);
    return header;
}

QWidget *StockLedgerPage::buildFilterBar()
{
    auto *bar = new QFrame(card());
    bar->setObjectName(QStringLiteral("StockLedgerFilterBar"));
    auto *column = new QVBoxLayout(bar);
    column->setContentsMargins(12, 10, 12, 10);
    column->setSpacing(8);

    // First row: item search with Paste, and the date box (half its width).
    auto *first = new QHBoxLayout;
    first->setSpacing(10);
    auto *searchRow = new QHBoxLayout;
    searchRow->setSpacing(0);
    m_itemSearch = new QLineEdit(bar);
    m_itemSearch->setObjectName(QStringLiteral("StockLedgerItemSearch"));
    m_itemSearch->setPlaceholderText(QStringLiteral("Search or paste item name..."));
    m_itemSearch->addAction(Icons::icon(Icons::Glyph::Search, 14, QColor(Palette::slate400)), QLineEdit::LeadingPosition);
    // An action of the dialog's own, so that clearing runs through the state and not just through
    // the text field.
    m_clearAction = m_itemSearch->addAction(Icons::icon(Icons::Glyph::Close, 14, QColor(Palette::slate500)),
                                            QLineEdit::TrailingPosition);
    m_clearAction->setObjectName(QStringLiteral("StockLedgerClearSearch"));
    m_clearAction->setVisible(false);
    m_paste = actionButton(QStringLiteral("Paste"), "primary", bar);
    m_paste->setIcon(Icons::icon(Icons::Glyph::Clipboard, 16, Qt::white));
    m_paste->setObjectName(QStringLiteral("StockLedgerPaste"));
    searchRow->addWidget(m_itemSearch, 1);
    searchRow->addWidget(m_paste);
    first->addLayout(searchRow, 2);
    m_dateBox = new QPushButton(bar);
    m_dateBox->setObjectName(QStringLiteral("StockLedgerDateBox"));
    m_dateBox->setCursor(Qt::PointingHandCursor);
    // As for the other buttons of the bar, Enter in a text field must not press it.
    m_dateBox->setAutoDefault(false);
    m_dateBox->setIcon(Icons::icon(Icons::Glyph::Calendar, 16, kNavyColor));
    first->addWidget(m_dateBox, 1);
    column->addLayout(first);

    // Second row: warehouse, voucher type, voucher number, Apply and Reset.
    auto *second = new QHBoxLayout;
    second->setSpacing(10);
    m_warehouseBox = new QComboBox(bar);
    m_warehouseBox->setObjectName(QStringLiteral("StockLedgerWarehouse"));
    m_warehouseBox->setToolTip(QStringLiteral("Warehouse"));
    m_warehouseBox->setPlaceholderText(QStringLiteral("Warehouse"));
    // Sized for 12 characters and not for the longest entry, so a long warehouse name cannot push
    // the rest of the row out of the bar.
    m_warehouseBox->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    m_warehouseBox->setMinimumContentsLength(12);
    m_warehouseBox->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    m_warehouseLoadingRow = new QWidget(bar);
    auto *loadingRow = new QHBoxLayout(m_warehouseLoadingRow);
    loadingRow->setContentsMargins(0, 0, 0, 0);
    auto *spinner = new QProgressBar(m_warehouseLoadingRow);
    // A range of 0 to 0 makes the bar a busy indicator without a percentage.
    spinner->setRange(0, 0);
    spinner->setFixedSize(16, 16);
    spinner->setTextVisible(false);
    m_warehouseLoading = plainLabel(QStringLiteral("Loading warehouses..."),
                                    "caption", m_warehouseLoadingRow);
    loadingRow->addWidget(spinner);
    loadingRow->addWidget(m_warehouseLoading, 1);
    m_voucherTypeBox = new QComboBox(bar);
    m_voucherTypeBox->setObjectName(QStringLiteral("StockLedgerVoucherType"));
    m_voucherTypeBox->setToolTip(QStringLiteral("Voucher Type"));
    m_voucherTypeBox->setPlaceholderText(QStringLiteral("Voucher Type"));
    m_voucherTypeBox->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    m_voucherTypeBox->setMinimumContentsLength(10);
    m_voucherTypeBox->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    m_voucherNo = new QLineEdit(bar);
    m_voucherNo->setObjectName(QStringLiteral("StockLedgerVoucherNo"));
    m_voucherNo->setPlaceholderText(QStringLiteral("Voucher No..."));
    m_apply = actionButton(QStringLiteral("Apply"), "primary", bar);
    m_apply->setObjectName(QStringLiteral("StockLedgerApply"));
    m_reset = actionButton(QStringLiteral("Reset"), "danger", bar);
    m_reset->setObjectName(QStringLiteral("StockLedgerReset"));
    m_reset->setIcon(Icons::icon(Icons::Glyph::Refresh, 14, Qt::white));
    // The warehouse choice and its loading line share one slot.
    m_warehouseSlot = new QStackedWidget(bar);
    m_warehouseSlot->addWidget(m_warehouseBox);
    m_warehouseSlot->addWidget(m_warehouseLoadingRow);
    m_warehouseSlot->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    second->addWidget(m_warehouseSlot, 3);
    second->addWidget(m_voucherTypeBox, 3);
    second->addWidget(m_voucherNo, 2);
    second->addWidget(m_apply);
    second->addWidget(m_reset);
    column->addLayout(second);

    // The suggestion list under both rows.
    m_suggestionModel = new QStandardItemModel(this);
    m_suggestions = new QListView(bar);
    m_suggestions->setObjectName(QStringLiteral("StockLedgerSuggestions"));
    m_suggestions->setModel(m_suggestionModel);
    // The view does not take ownership of a delegate, hence the list as its parent.
    m_suggestions->setItemDelegate(new LedgerSuggestionDelegate(m_suggestions));
    m_suggestions->setMouseTracking(true);
    m_suggestions->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Allowed because LedgerSuggestionDelegate gives every row the same height.
    m_suggestions->setUniformItemSizes(true);
    m_suggestions->setVisible(false);
    column->addWidget(m_suggestions);

    // textEdited comes from the user's typing and not from setText(), so the text that
    // refreshFields() writes is not sent back to the state.
    connect(m_itemSearch, &QLineEdit::textEdited, this, [this](const QString &text) {
        m_state->setItemSearchText(text);
        // The clear mark follows each keystroke here; refreshFields() applies the same rule when
        // the text changes by other means.
        m_clearAction->setVisible(m_state->keptItem().isEmpty() && !text.isEmpty());
    });
    connect(m_clearAction, &QAction::triggered, this, [this] { m_state->clearItemSearch(); });
    connect(m_paste, &QPushButton::clicked, this, &StockLedgerPage::paste);
    connect(m_dateBox, &QPushButton::clicked, this, &StockLedgerPage::selectDateRange);
    // activated comes from a choice by the user, so refilling the box in fillChoices() does not
    // set the filter again.
    connect(m_warehouseBox, &QComboBox::activated, this, [this](int index) {
        // The "all" entry has no value and becomes nullopt, while each other entry carries its own
        // name.
        const QVariant v = m_warehouseBox->itemData(index);
        m_state->setSelectedWarehouse(v.isValid() ? std::optional<QString>(v.toString()) : std::nullopt);
    });
    connect(m_voucherTypeBox, &QComboBox::activated, this, [this](int index) {
        const QVariant v = m_voucherTypeBox->itemData(index);
        m_state->setSelectedVoucherType(v.isValid() ? std::optional<QString>(v.toString()) : std::nullopt);
    });
    connect(m_voucherNo, &QLineEdit::textEdited, this, [this](const QString &text) { m_state->setVoucherNoText(text); });
    connect(m_apply, &QPushButton::clicked, this, [this] { m_state->applyFilters(); });
    connect(m_reset, &QPushButton::clicked, this, [this] { m_state->resetFilters(); });
    connect(m_suggestions, &QListView::clicked, this, [this](const QModelIndex &index) {
        // Name and code are copied out of the row before the state is told, since the choice may
        // lead to refreshSuggestions(), which clears the model and with it this index. The roles
        // are the ones set there.
        LedgerItem item;
        item.itemName = index.data(Qt::DisplayRole).toString();
        item.itemCode = index.data(Qt::UserRole).toString();
        m_state->chooseSuggestion(item);
    });
    return bar;
}

QWidget *StockLedgerPage::buildLedgerTable()
{
    m_table = new QTableView(card());
    m_table->setObjectName(QStringLiteral("StockLedgerTable"));
    m_table->setModel(m_state->model());
    // As with the suggestions, the parent is what deletes the delegate.
    m_table->setItemDelegate(new StockLedgerDelegate(m_table));
    m_table->setShowGrid(false);
    m_table->setSelectionMode(QAbstractItemView::NoSelection);
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->setFocusPolicy(Qt::NoFocus);
    m_table->setWordWrap(true);
    // No sideways scrolling: layoutColumns() shares out the width that is there.
    m_table->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Rows are up to 84 px tall, so scrolling by whole rows would jump.
    m_table->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    m_table->verticalHeader()->setVisible(false);
    // Makes the table ask StockLedgerDelegate::sizeHint() for the heights, which is how rows with
    // a batch and the "load more" row get theirs.
    m_table->verticalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    // Replaces the default header, so it has to come before the settings below, which would
    // otherwise go to the old one.
    m_table->setHorizontalHeader(new StockLedgerHeader(m_table));
    QHeaderView *h = m_table->horizontalHeader();
    // The user cannot drag the columns; their widths come from layoutColumns().
    h->setSectionResizeMode(QHeaderView::Fixed);
    h->setHighlightSections(false);
    h->setSectionsClickable(false);

    // Spans are kept by row number, so they have to be set again whenever rows come or go.
    auto relayout = [this] {
        refreshSpans();
        layoutColumns();
    };
    connect(m_state->model(), &QAbstractItemModel::modelReset, this, relayout);
    connect(m_state->model(), &QAbstractItemModel::rowsInserted, this, relayout);
    connect(m_state->model(), &QAbstractItemModel::rowsRemoved, this, relayout);
    connect(m_table, &QTableView::clicked, this, &StockLedgerPage::onTableClicked);
    // The viewport can change width while the dialog does not, for instance when the vertical
    // scroll bar appears; eventFilter() catches that.
    m_table->viewport()->installEventFilter(this);
    return m_table;
}

QWidget *StockLedgerPage::buildFooter()
{
    auto *footer = new QFrame(card());
    footer->setObjectName(QStringLiteral("StockLedgerFooter"));
    // The totals and the button wrap onto a second line when the dialog is
    // too narrow for one, so that no figure and no button text is cut.
    auto *flow = new FlowLayout(footer, 14, 6);
    flow->setContentsMargins(14, 8, 14, 8);
    // In the order of FooterStat.
    const QStringList labels = {QStringLiteral("Total In"), QStringLiteral("Total Out"), QStringLiteral("Net Value"),
                                QStringLiteral("Entries")};
    for (int i = 0; i < labels.size(); ++i) {
        auto *stat = new QWidget(footer);
        auto *row = new QHBoxLayout(stat);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(14);
        // The dividing line belongs to the figure on its right and not to the footer, so it moves
        // along when that figure wraps onto the next line. The first figure has none.
        if (i > 0) {
            auto *line = new QFrame(stat);
            line->setObjectName(QStringLiteral("StockLedgerFooterLine"));
            line->setFixedWidth(1);
            row->addWidget(line);
        }
        auto *icon = new QLabel(stat);
        m_footerIcons.append(icon);
        row->addWidget(icon);
        auto *texts = new QVBoxLayout;
        texts->setSpacing(0);
        texts->addWidget(plainLabel(labels.at(i), "statCaption", stat));
        auto *value = plainLabel(QString(), "statValue", stat);
        // The position is part of the name: the net value is "StockLedgerFooterValue2".
        value->setObjectName(QStringLiteral("StockLedgerFooterValue%1").arg(i));
        m_footerValues.append(value);
        texts->addWidget(value);
        row->addLayout(texts);
        flow->addWidget(stat);
    }
    // The net value gets no dot here because its colour depends on the sign; refresh() sets it.
    m_footerIcons.at(TotalIn)->setPixmap(dot(kGreen));
    m_footerIcons.at(TotalOut)->setPixmap(dot(kRed));
    m_footerIcons.at(Entries)->setPixmap(dot(kNavyColor));
    // The busy indicator and the button share one widget, so that wrapping cannot separate them.
    auto *actions = new QWidget(footer);
    auto *row = new QHBoxLayout(actions);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    m_footerProgress = new QProgressBar(actions);
    m_footerProgress->setRange(0, 0);
    m_footerProgress->setFixedSize(18, 18);
    m_footerProgress->setTextVisible(false);
    row->addWidget(m_footerProgress);
    // Its text and whether it can be pressed depend on what is left to load, so refresh() sets
    // both.
    m_footerLoadMore = actionButton(QString(), "primary", actions);
    m_footerLoadMore->setObjectName(QStringLiteral("StockLedgerFooterLoadMore"));
    row->addWidget(m_footerLoadMore);
    flow->addWidget(actions);
    connect(m_footerLoadMore, &QPushButton::clicked, this, [this] { m_state->loadMoreItems(); });
    return footer;
}

QWidget *StockLedgerPage::buildEmptyState()
{
    auto *page = new QWidget(card());
    auto *column = new QVBoxLayout(page);
    column->addStretch(1);
    auto *icon = new QLabel(page);
    icon->setPixmap(Icons::pixmap(Icons::Glyph::Ledger, 72, QColor(Palette::slate400)));
    icon->setAlignment(Qt::AlignCenter);
    column->addWidget(icon);
    auto *title = plainLabel(QStringLiteral("No Ledger Entries Found"),
                             "emptyTitle", page);
    title->setAlignment(Qt::AlignCenter);
    column->addWidget(title);
    auto *line = plainLabel(QStringLiteral("Try adjusting your filters or search criteria"),
                            "emptyLine", page);
    line->setAlignment(Qt::AlignCenter);
    column->addWidget(line);
    // The filter bar with its own Reset can be hidden, so this page offers one too.
    m_emptyReset = actionButton(QStringLiteral("Reset Filters"), "primary", page);
    m_emptyReset->setObjectName(QStringLiteral("StockLedgerEmptyReset"));
    m_emptyReset->setIcon(Icons::icon(Icons::Glyph::Refresh, 14, Qt::white));
    column->addWidget(m_emptyReset, 0, Qt::AlignHCenter);
    column->addStretch(1);
    connect(m_emptyReset, &QPushButton::clicked, this, [this] { m_state->resetFilters(); });
    return page;
}

QWidget *StockLedgerPage::buildLoadingState()
{
    auto *page = new QWidget(card());
    auto *column = new QVBoxLayout(page);
    auto *bar = new QProgressBar(page);
    // A busy indicator again, as the length of the load is not known.
    bar->setRange(0, 0);
    bar->setTextVisible(false);
    bar->setFixedWidth(160);
    column->addStretch(1);
    column->addWidget(bar, 0, Qt::AlignHCenter);
    column->addStretch(1);
    return page;
}

// Brings all that depends on the rows, the loading flags and the filters up to date from the
// state. It is written to run at any time and to set each widget in both directions, so it does
// not matter what was shown before.
void StockLedgerPage::refresh()
{
    const StockLedgerState &s = *m_state;
    // A ledger not read yet, or that could not be read, has no count; rows
    // kept from the last load keep theirs, and say where they stand.
    const bool failed = !s.isLoading() && !s.readError().isEmpty();
    // True when there are no rows to speak of and a load is running or has failed. A load that
    // succeeded with no rows is different: it has a count of zero and leads to the empty page.
    const bool none = (failed || s.isLoading()) && !s.holdsRows();
    m_count->setText(none ? QString()
                          : QStringLiteral("%1 of %2").arg(s.displayedEntries().size()).arg(Counted::of(s.totalCount(), QStringLiteral("entry"), QStringLiteral("entries"))));
    // The note gets a reason only when a load failed while older rows are still held. In the other
    // cases the empty text takes back an earlier reason.
    m_lastLoad->setReason(failed && s.holdsRows() ? s.readError() : QString());
    m_filterBar->setVisible(s.showFilters());
    m_filterButton->setChecked(s.showFilters());
    m_dateBox->setText(rangeText(s.fromDate(), s.toDate()));
    m_warehouseSlot->setCurrentWidget(s.isLoadingWarehouses() ? m_warehouseLoadingRow : static_cast<QWidget *>(m_warehouseBox));
    refreshChoices();

    m_failedPage->setReason(s.readError());
    // The order matters. Loading is tested first, so `none` can mean only a failed load in the
    // next step. A failed load with older rows passes both tests and ends at the table, or at the
    // empty page if no entry is displayed.
    if (s.isLoading())
        m_body->setCurrentWidget(m_loadingPage);
    else if (none)
        m_body->setCurrentWidget(m_failedPage);
    else if (s.displayedEntries().isEmpty())
        m_body->setCurrentWidget(m_emptyPage);
    else
        m_body->setCurrentWidget(m_tablePage);

    const StockLedgerSummary sum = s.calculateSummary();
    m_footerValues.at(TotalIn)->setText(sum.totalInText());
    m_footerValues.at(TotalOut)->setText(sum.totalOutText());
    m_footerValues.at(NetValue)->setText(sum.netValueText());
    m_footerValues.at(Entries)->setText(QString::number(sum.entryCount));
    // Zero counts as not negative: it gets the green dot and the property is false.
    m_footerIcons.at(NetValue)->setPixmap(dot(sum.totalValue >= 0 ? kGreen : kRed));
    m_footerIcons.at(NetValue)->setProperty("negative", sum.totalValue < 0);
    m_footerProgress->setVisible(s.isLoadingMore());
    m_footerLoadMore->setText(s.hasMore() ? QStringLiteral("Load More (%1)").arg(s.remainingCount()) : QStringLiteral("All Loaded"));
    // Disabled during a load as well, so that a second click cannot ask for more before the first
    // answer is in.
    m_footerLoadMore->setEnabled(s.hasMore() && !s.isLoadingMore());
}

void StockLedgerPage::refreshFields()
{
    // Written only when the text differs, because setText() moves the cursor to the end and would
    // disturb someone typing in the middle.
    if (m_itemSearch->text() != m_state->itemSearchText())
        m_itemSearch->setText(m_state->itemSearchText());
    // A ledger held to one item offers no way to another.
    const bool held = !m_state->keptItem().isEmpty();
    // Read-only and not disabled, so the item's name can still be selected and copied.
    m_itemSearch->setReadOnly(held);
    m_paste->setEnabled(!held);
    m_clearAction->setVisible(!held && !m_itemSearch->text().isEmpty());
    if (m_voucherNo->text() != m_state->voucherNoText())
        m_voucherNo->setText(m_state->voucherNoText());
    // Forgetting what the boxes show makes refreshChoices() compare afresh. The "-" added below
    // makes the warehouse list differ even from an empty one; without it, two empty lists would
    // count as equal.
    m_shownWarehouses.clear();
    m_shownVoucherTypes.clear();
    m_shownWarehouses << QStringLiteral("-"); // forces the choices to be rebuilt
    refreshChoices();
}

// Runs on each refresh(), so it refills a box only when the offered names have changed, the
// selected entry is not the state's choice, or the box has no entries yet. Otherwise the box is
// left alone.
void StockLedgerPage::refreshChoices()
{
    const std::optional<QString> warehouse = m_state->selectedWarehouse();
    const std::optional<QString> type = m_state->selectedVoucherType();
    const QVariant shownWarehouse = m_warehouseBox->currentData();
    const QVariant shownType = m_voucherTypeBox->currentData();
    // isValid() is needed besides the comparison, because the "all" entry has no value and its
    // toString() is empty, which would pass for a chosen empty name.
    const bool warehouseInSync = warehouse ? shownWarehouse.toString() == *warehouse && shownWarehouse.isValid()
                                           : !shownWarehouse.isValid();
    const bool typeInSync = type ? shownType.toString() == *type && shownType.isValid() : !shownType.isValid();
    // A box without entries also has no current value and so looks in step with "no filter"; the
    // count catches this first filling.
    if (m_shownWarehouses != m_state->warehouses() || !warehouseInSync || m_warehouseBox->count() == 0) {
        // Remembers the state's list, without the choice that fillChoices() may add to its own
        // copy. Otherwise the next comparison would differ and refill the box each time.
        m_shownWarehouses = m_state->warehouses();
        fillChoices(m_warehouseBox, QStringLiteral("All Warehouses"), m_shownWarehouses, warehouse);
    }
    if (m_shownVoucherTypes != m_state->voucherTypes() || !typeInSync || m_voucherTypeBox->count() == 0) {
        m_shownVoucherTypes = m_state->voucherTypes();
        fillChoices(m_voucherTypeBox, QStringLiteral("All Types"), m_shownVoucherTypes, type);
    }
}

void StockLedgerPage::refreshSuggestions()
{
    const bool show = m_state->showSuggestions() && !m_state->filteredItems().isEmpty();
    // Cleared even when nothing is to be shown, so no old suggestions stay behind in the hidden
    // list.
    m_suggestionModel->clear();
    if (show) {
        for (const LedgerItem &item : m_state->visibleSuggestions()) {
            auto *row = new QStandardItem(item.itemName);
            // The delegate prints this role after "Code: ", and the click handler reads the item's
            // code from it.
            row->setData(item.itemCode, Qt::UserRole);
            row->setEditable(false);
            m_suggestionModel->appendRow(row);
        }
        const int rows = m_suggestionModel->rowCount();
        // As tall as its rows up to a limit: one row gives 62, three give 178, and four would give
        // 236 but are held to 200, so the list scrolls.
        m_suggestions->setFixedHeight(std::min(200, rows * LedgerSuggestionDelegate::kRowHeight + 4));
    }
    m_suggestions->setVisible(show);
}

void StockLedgerPage::refreshSpans()
{
    // An old span stays at its row number. With 50 movements the button is in row 50; after 50
    // more it is in row 100, and a span left at 50 would swallow the cells of a movement.
    m_table->clearSpans();
    const StockLedgerModel *model = m_state->model();
    const int last = model->rowCount() - 1;
    // In an empty table `last` is -1 and there is nothing to span.
    if (last >= 0 && model->isLoadMoreRow(last))
        m_table->setSpan(last, 0, 1, StockLedgerModel::ColumnCount);
}

void StockLedgerPage::layoutColumns()
{
    // The width less 12 is shared by the columns' weights.
    const int available = std::max(0, m_table->viewport()->width() - 12);
    double total = 0;
    for (int c = 0; c < StockLedgerModel::ColumnCount; ++c)
        total += StockLedgerModel::columnWeight(c);
    int used = 0;
    for (int c = 0; c < StockLedgerModel::ColumnCount; ++c) {
        // Each share is rounded down, and the last column takes what remains so that no gap is
        // left. Three equal weights on 100 px would give 33, 33 and 34.
        const int w = c == StockLedgerModel::ColumnCount - 1
                          ? available - used
                          : static_cast<int>(available * StockLedgerModel::columnWeight(c) / total);
        // No column gets narrower than 20 px. `used` counts the computed share and not this
        // minimum.
        m_table->setColumnWidth(c, std::max(20, w));
        used += w;
    }
}

void StockLedgerPage::fitCard()
{
    const QSize host = size();
    // 62% of the dialog's width and 94% of its height, but at least 320 each way. A width of 1600
    // gives 992; a width of 500 would give 310 and is raised to 320.
    card()->setFixedSize(std::max(320, static_cast<int>(host.width() * 0.62)),
                         std::max(320, static_cast<int>(host.height() * 0.94)));
}

void StockLedgerPage::resizeEvent(QResizeEvent *event)
{
    BarrierDialog::resizeEvent(event);
    // The card comes first because the table's width follows from it. If the layout settles only
    // later, the viewport's own resize brings layoutColumns() back through eventFilter().
    fitCard();
    layoutColumns();
}

bool StockLedgerPage::eventFilter(QObject *watched, QEvent *event)
{
    if (m_table && watched == m_table->viewport() && event->type() == QEvent::Resize)
        layoutColumns();
    // The event is watched and not consumed: the base class decides, and the viewport still gets
    // its resize.
    return BarrierDialog::eventFilter(watched, event);
}

void StockLedgerPage::selectDateRange()
{
    // The picker keeps the callback and may call it after the page is gone; the guarded pointer is
    // then null and the chosen range is dropped.
    QPointer<StockLedgerPage> self(this);
    auto onApply = [self](const QDateTime &start, const QDateTime &end) {
        if (self)
            self->m_state->setDateRange(start, end);
    };
    showCustomDateRangePicker(this, m_app.clock, m_state->fromDate(), m_state->toDate(), std::move(onApply));
}

void StockLedgerPage::paste()
{
    const QClipboard *clipboard = QGuiApplication::clipboard();
    // The text goes to the state and not into the field, which gets it back through
    // refreshFields(). Without a clipboard the state is handed an empty text.
    m_state->pasteItemCode(clipboard ? clipboard->text() : QString());
}

void StockLedgerPage::onTableClicked(const QModelIndex &index)
{
    const StockLedgerModel *model = m_state->model();
    // Tested by row, because the button is spanned over all columns and a click anywhere in it
    // counts.
    if (model->isLoadMoreRow(index.row())) {
        m_state->loadMoreItems();
        return;
    }
    // entryAt() may give null, so the entry is checked before use. Clicks on a movement have an
    // effect in the voucher number column only.
    const StockLedgerEntry *entry = model->entryAt(index.row());
    if (entry && index.column() == StockLedgerModel::VoucherNoColumn)
        m_app.notifier.success(QStringLiteral("Opening voucher: ") + entry->voucherNo, 2000);
}

QCoro::Task<> showStockLedgerDialog(QString baseUrl, QWidget *context, AppContext &app, StockLedgerOptions options)
{
    auto *dialog = new StockLedgerPage(context, app, std::move(baseUrl), std::move(options));
    // The dialog can be destroyed while the coroutine waits, for example together with its parent;
    // the guard is then null and nothing is deleted twice.
    QPointer<StockLedgerPage> guard(dialog);
    // open() returns at once and leaves the event loop running, so the end has to be awaited
    // through finished().
    dialog->open();
    co_await nextEmission(dialog, &QDialog::finished);
    if (guard)
        guard->deleteLater();
}
