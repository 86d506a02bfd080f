/*
 * Shows the invoices whose creation and posting dates differ for a period, in a dialog with a
 * header, one body page at a time, a note about a failed reload, and a footer. The report object
 * holds the data and the load state. Its `changed` signal runs `redraw`, which copies that state
 * into the widgets and picks the body page. Buttons and list clicks go the other way: they ask the
 * report to load, refresh or expand, or open an invoice, and leave the drawing to `redraw`. The
 * widgets must therefore be built before the first `redraw`, and the signal connected before the
 * first load.
 */
#include "ui/reports/BackdatedInvoicesDialog.h"
#include "core/format/Counted.h"

#include "core/AppContext.h"
#include "ui/widgets/Labels.h"
#include "ui/widgets/LastLoadNote.h"
#include "ui/widgets/ReadFailedView.h"
#include "ui/widgets/Cards.h"
#include "ui/invoices/InvoiceDetailPopup.h"
#include "ui/invoices/PaymentDetailsPopup.h"
#include "core/platform/Logging.h"
#include "core/platform/Notifier.h"
#include "ui/reports/BackdatedInvoicesList.h"
#include "core/reports/BackdatedInvoicesReport.h"
#include "ui/style/Icons.h"
#include "core/session/AuthProvider.h"
#include "ui/widgets/BusySpinner.h"
#include "ui/style/ShellStyle.h"
#include "ui/style/Palette.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QListView>
#include <QLocale>
#include <QPointer>
#include <QPushButton>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

using Icons::Glyph;

const QColor kRed(Palette::red700);
// The report's own accent: badges, header icon and cost center line use it in full, the summary
// box as a tint of 8% with a border of 30%.
const QColor kOrange(Palette::orange600);

// The dialog's one style sheet; the shared round and filled buttons keep theirs.
QString reportSheet()
{
    // The placeholders are filled in argument order: %1 full orange, %2 the border color, %3 and
    // %4 the two orange tints, %5 red. %1 and %2 are each used twice, so a new color belongs at
    // the end, or the numbers in the text must move with it.
    return QStringLiteral("QLabel[variant=\"countBadge\"] { color: white; background: %1; border-radius: 10px; padding: 2px 8px; }"
                          "#BackdatedHeader { border-bottom: 1px solid %2; }"
                          "QLabel#BackdatedIcon { background: %1; border-radius: 12px; }"
                          "#BackdatedSummary { background: %3; border: 1px solid %4; border-radius: 14px; }"
                          "#BackdatedFooter { border-top: 1px solid %2; }"
                          "QPushButton#BackdatedFooterClose { color: %5; font-weight: 600; padding: 6px 16px; border: none; }")
        .arg(ShellStyle::rgb(kOrange), ShellStyle::rgb(ShellStyle::kBorder), ShellStyle::rgba(kOrange, 0.08),
             ShellStyle::rgba(kOrange, 0.3), ShellStyle::rgb(kRed));
}

// Makes the pill used in the header and in the summary box. The sheet finds it by the `variant`
// property and not by object name, so both can share one rule. The property is set before the
// label is first shown; changing it later would need the style to be polished again. The sheet
// gives no font, so a caller can still set a larger one.
QLabel *countBadge(QWidget *parent)
{
    auto *badge = new QLabel(parent);
    badge->setTextFormat(Qt::PlainText);
    badge->setFont(ShellStyle::font(12, QFont::Bold));
    badge->setAlignment(Qt::AlignCenter);
    badge->setMinimumWidth(28);
    badge->setProperty("variant", QStringLiteral("countBadge"));
    return badge;
}

// The wording is plural whatever the count, so callers use it for two or more, such as "3 cost
// centers affected".
QString costCentersAffected(int count)
{
    return QString::number(count) + QStringLiteral(" cost centers affected");
}

} // namespace

// The report is created first, since `buildHeader` reads its start date and `buildBody` hands it
// to the list model. The three build calls add to the same layout, so their order is the order on
// screen from top to bottom.
CreatedOnReportDialog::CreatedOnReportDialog(QWidget *context, AppContext &app, QDate fromDate, QDate toDate,
                                             std::optional<QString> userEmail)
    : ReportDialog(context, kCardWidth)
    , m_app(app)
    , m_report(new BackdatedInvoicesReport(app.api, fromDate, toDate, std::move(userEmail), this))
{
    setObjectName(QStringLiteral("CreatedOnReportDialog"));
    setWindowTitle(QStringLiteral("Backdated Invoices"));
    setStyleSheet(reportSheet());
    buildHeader();
    buildBody();
    buildFooter();

    connect(m_report, &BackdatedInvoicesReport::changed, this, &CreatedOnReportDialog::redraw);

    // Puts the widgets in a defined state before the load starts: labels filled, optional lines
    // hidden and a body page chosen.
    redraw();
    m_report->fetchBackdatedInvoices();
}

CreatedOnReportDialog::~CreatedOnReportDialog() = default;

void CreatedOnReportDialog::buildHeader()
{
    auto *header = new QWidget(card());
    header->setObjectName(QStringLiteral("BackdatedHeader"));
    auto *row = new QHBoxLayout(header);
    row->setContentsMargins(24, 18, 16, 14);
    row->setSpacing(12);
    auto *icon = new QLabel(header);
    icon->setPixmap(Icons::pixmap(Glyph::History, 26, Qt::white));
    icon->setAlignment(Qt::AlignCenter);
    icon->setFixedSize(48, 48);
    icon->setObjectName(QStringLiteral("BackdatedIcon"));
    row->addWidget(icon, 0, Qt::AlignTop);

    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto *titleRow = new QHBoxLayout;
    titleRow->setSpacing(8);
    m_title = Kit::label(QStringLiteral("Backdated Invoices"), 20, QFont::Bold, ShellStyle::kTextDark, header);
    titleRow->addWidget(m_title);
    m_countBadge = countBadge(header);
    titleRow->addWidget(m_countBadge);
    titleRow->addStretch();
    texts->addLayout(titleRow);
    // A fixed English locale keeps the month name the same on each machine: 5 March 2024 reads "05
    // Mar 2024" under a German system locale too.
    const QLocale en(QLocale::English, QLocale::UnitedStates);
    m_subtitle =
        Kit::label(QStringLiteral("Created: ") + en.toString(m_report->fromDate(), QStringLiteral("dd MMM yyyy")),
                         13, QFont::Normal, ShellStyle::kTextMid, header);
    texts->addWidget(m_subtitle);
    m_costCentersLine = Kit::label(QString(), 12, QFont::DemiBold, kOrange, header);
    texts->addWidget(m_costCentersLine);
    row->addLayout(texts, 1);

    // Spinner and refresh button sit side by side in the row, and `redraw` shows one or the other,
    // so they appear to share one place.
    m_refreshSpinner = new BusySpinner(20, ShellStyle::kAccent, header);
    row->addWidget(m_refreshSpinner, 0, Qt::AlignTop);
    // The program's round button, as the other screens' refresh and close.
    m_refresh = new QToolButton(header);
    m_refresh->setObjectName(QStringLiteral("BackdatedRefresh"));
    m_refresh->setIcon(Icons::icon(Glyph::Refresh, 20, ShellStyle::kAccent));
    m_refresh->setIconSize(QSize(20, 20));
    m_refresh->setFixedSize(36, 36);
    m_refresh->setToolTip(QStringLiteral("Refresh"));
    m_refresh->setProperty("variant", QStringLiteral("round"));
    connect(m_refresh, &QToolButton::clicked, this, [this] { m_report->refresh(); });
    row->addWidget(m_refresh, 0, Qt::AlignTop);
    auto *close = new QToolButton(header);
    close->setObjectName(QStringLiteral("BackdatedClose"));
    close->setIcon(Icons::icon(Glyph::Close, 20, ShellStyle::kTextMid));
    close->setIconSize(QSize(20, 20));
    close->setAutoRaise(true);
    close->setToolTip(QStringLiteral("Close"));
    connect(close, &QToolButton::clicked, this, &QDialog::reject);
    row->addWidget(close, 0, Qt::AlignTop);
    body()->addWidget(header);
}

void CreatedOnReportDialog::buildBody()
{
    // Pages are found by index, not by pointer: `redraw` casts a `Body` value to the index and
    // `bodyState` casts it back. The order of the `addWidget` calls below (loading, failed, empty,
    // content) must match the values of that enum.
    m_stack = new QStackedWidget(card());

    auto *loading = new QWidget(m_stack);
    auto *loadingLayout = new QVBoxLayout(loading);
    loadingLayout->addStretch();
    loadingLayout->addWidget(new BusySpinner(36, ShellStyle::kAccent, loading), 0, Qt::AlignCenter);
    auto *loadingText = Kit::label(QStringLiteral("Loading backdated invoices..."), 14, QFont::Normal,
                                         ShellStyle::kTextMid, loading);
    loadingText->setAlignment(Qt::AlignCenter);
    loadingLayout->addWidget(loadingText);
    loadingLayout->addStretch();
    m_stack->addWidget(loading);

    // A report that could not be read: said so, never as a period without
    // backdated invoices.
    m_failed = new ReadFailedView(QStringLiteral("backdated invoices"), m_stack);
    // Retry here starts a plain load, while the header button and the note under the body call
    // `refresh`. This page is shown when no figures are held, so there is no list to keep on
    // screen.
    connect(m_failed, &ReadFailedView::retryRequested, this, [this] { m_report->fetchBackdatedInvoices(); });
    m_stack->addWidget(m_failed);

    auto *empty = new QWidget(m_stack);
    auto *emptyLayout = new QVBoxLayout(empty);
    emptyLayout->addStretch();
    Kit::addEmptyState(emptyLayout, Icons::pixmap(Glyph::CheckCircle, 56, ShellStyle::kGreen),
                             QStringLiteral("No Backdated Invoices"),
                             QStringLiteral("All invoices have matching creation and posting dates"), empty);
    emptyLayout->addStretch();
    m_stack->addWidget(empty);

    auto *content = new QWidget(m_stack);
    auto *contentLayout = new QVBoxLayout(content);
    contentLayout->setContentsMargins(18, 14, 18, 0);
    contentLayout->setSpacing(8);
    auto *summary = new QFrame(content);
    summary->setObjectName(QStringLiteral("BackdatedSummary"));
    auto *summaryRow = new QHBoxLayout(summary);
    summaryRow->setContentsMargins(18, 14, 18, 14);
    auto *summaryTexts = new QVBoxLayout;
    summaryTexts->setSpacing(2);
    m_summaryCount = Kit::label(QString(), 16, QFont::Bold, ShellStyle::kTextDark, summary);
    m_summaryTotal = Kit::label(QString(), 14, QFont::DemiBold, ShellStyle::kAccent, summary);
    m_summaryCostCenters = Kit::label(QString(), 12, QFont::Normal, ShellStyle::kTextMid, summary);
    summaryTexts->addWidget(m_summaryCount);
    summaryTexts->addWidget(m_summaryTotal);
    summaryTexts->addWidget(m_summaryCostCenters);
    summaryRow->addLayout(summaryTexts, 1);
    m_summaryBadge = countBadge(summary);
    // Enlarges the shared badge for the summary box; the later font and minimum size replace those
    // set by `countBadge`.
    m_summaryBadge->setFont(ShellStyle::font(18, QFont::Bold));
    m_summaryBadge->setMinimumSize(48, 48);
    summaryRow->addWidget(m_summaryBadge);
    contentLayout->addWidget(summary);

    // A view does not take ownership of its model or its delegate, so both get a parent here: the
    // dialog for the model, the list for the delegate.
    m_entries = new BackdatedEntriesModel(*m_report, this);
    m_list = new QListView(content);
    m_list->setObjectName(QStringLiteral("BackdatedList"));
    m_list->setModel(m_entries);
    m_list->setItemDelegate(new BackdatedEntryDelegate(m_list));
    m_list->setFrameShape(QFrame::NoFrame);
    // Rows act as buttons and keep no selected state; `clicked` is still emitted without
    // selection.
    m_list->setSelectionMode(QAbstractItemView::NoSelection);
    // Scrolling by item would jump a whole card at a time.
    m_list->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    m_list->setCursor(Qt::PointingHandCursor);
    connect(m_list, &QListView::clicked, this, [this](const QModelIndex &index) { onEntryClicked(index.row()); });
    contentLayout->addWidget(m_list, 1);
    m_stack->addWidget(content);

    body()->addWidget(m_stack, 1);
    // The note lies outside the stack, so a failed reload can be reported under the list or under
    // the empty page without replacing either.
    m_lastLoad = new LastLoadNote(QStringLiteral("the backdated invoices"), card());
    connect(m_lastLoad, &LastLoadNote::retryRequested, this, [this] { m_report->refresh(); });
    auto *noteRow = new QHBoxLayout;
    noteRow->setContentsMargins(18, 6, 18, 0);
    noteRow->addWidget(m_lastLoad);
    body()->addLayout(noteRow);
}

void CreatedOnReportDialog::buildFooter()
{
    auto *footer = new QWidget(card());
    footer->setObjectName(QStringLiteral("BackdatedFooter"));
    auto *row = new QHBoxLayout(footer);
    row->setContentsMargins(20, 10, 20, 12);
    m_footerLoading = new QWidget(footer);
    auto *loadingRow = new QHBoxLayout(m_footerLoading);
    loadingRow->setContentsMargins(0, 0, 0, 0);
    loadingRow->addWidget(new BusySpinner(16, ShellStyle::kAccent, m_footerLoading));
    loadingRow->addWidget(
        Kit::label(QStringLiteral("Loading..."), 12, QFont::Normal, ShellStyle::kTextMid, m_footerLoading));
    row->addWidget(m_footerLoading);
    row->addStretch();
    m_closeFooter = new QPushButton(QStringLiteral("Close"), footer);
    m_closeFooter->setObjectName(QStringLiteral("BackdatedFooterClose"));
    m_closeFooter->setFlat(true);
    connect(m_closeFooter, &QPushButton::clicked, this, &QDialog::reject);
    row->addWidget(m_closeFooter);
    body()->addWidget(footer);
}

// Rewrites the widgets from the report's current state and keeps nothing between calls, so it may
// run any number of times and in any state. Texts on pages not shown are updated as well.
void CreatedOnReportDialog::redraw()
{
    const BackdatedGrouping &g = m_report->grouping();
    const int costCenters = int(g.costCenterOrder.size());
    // A report not read yet, or that could not be read, has no count; one
    // read before keeps its own.
    const bool failed = !m_report->isLoading() && !m_report->errorMessage().isEmpty();
    // True when there is nothing to show a count for. On a first load no figures are held, so the
    // badge is hidden and not shown as 0. If a reload fails while 12 invoices are held, this is
    // false: the badge stays at 12, the list stays, and the reason goes to the note.
    const bool none = (failed || m_report->isLoading()) && !m_report->holdsFigures();
    m_countBadge->setText(QString::number(m_report->backdatedInvoices().size()));
    m_countBadge->setVisible(!none);
    // The reason appears in one place: here when older figures are held, on the failed page when
    // none are. Outside the first case an empty text is passed, so an old reason does not linger.
    m_lastLoad->setReason(failed && m_report->holdsFigures() ? m_report->errorMessage() : QString());
    // One cost center, or none, is not worth a line; the same limit applies in the summary box
    // below.
    m_costCentersLine->setText(costCenters > 1 ? costCentersAffected(costCenters) : QString());
    m_costCentersLine->setVisible(costCenters > 1);

    const bool refreshing = m_report->isRefreshing();
    // Disabled as well as hidden, so a second refresh cannot be started from this button while one
    // runs.
    m_refresh->setEnabled(!refreshing);
    m_refresh->setVisible(!refreshing);
    m_refreshSpinner->setVisible(refreshing);
    m_footerLoading->setVisible(m_report->isLoading());

    m_summaryCount->setText(Counted::of(m_report->totalCount(), QStringLiteral("Backdated Invoice"), QStringLiteral("Backdated Invoices")));
    m_summaryTotal->setText(QStringLiteral("Total: ") + BackdatedStyle::money(m_report->totalAmount()));
    m_summaryCostCenters->setText(costCenters > 1 ? costCentersAffected(costCenters) : QString());
    m_summaryCostCenters->setVisible(costCenters > 1);
    m_summaryBadge->setText(QString::number(m_report->totalCount()));

    // The order of the tests matters. `none` is also true during a first load, so loading is
    // tested first; after that `none` can only mean a failure. Without the `none` test before the
    // list test, a failed first load would end on the empty page and claim there are no backdated
    // invoices.
    if (m_report->isLoading()) {
        m_stack->setCurrentIndex(int(Body::Loading));
    } else if (none) {
        m_failed->setReason(m_report->errorMessage());
        m_stack->setCurrentIndex(int(Body::Error));
    } else if (!m_report->backdatedInvoices().isEmpty()) {
        m_stack->setCurrentIndex(int(Body::Content));
    } else {
        m_stack->setCurrentIndex(int(Body::Empty));
    }
}

CreatedOnReportDialog::Body CreatedOnReportDialog::bodyState() const
{
    return Body(m_stack->currentIndex());
}

QPushButton *CreatedOnReportDialog::retryButton() const
{
    return m_failed->retryButton();
}

// Reads the failed page's label even when another page is shown. `redraw` sets that reason only on
// the way to the failed page, so the text can be from an earlier failure; check `bodyState` first.
QString CreatedOnReportDialog::errorText() const
{
    return m_failed->reasonLabel()->text();
}

// Joins the summary box's lines with line breaks: two lines, or three when more than one cost
// center is affected.
QString CreatedOnReportDialog::summaryText() const
{
    QStringList lines{m_summaryCount->text(), m_summaryTotal->text()};
    // `isHidden` reads the label's own flag as set by `redraw`. `isVisible` would also be false
    // whenever the content page or the dialog itself is not on screen.
    if (!m_summaryCostCenters->isHidden())
        lines << m_summaryCostCenters->text();
    return lines.join(QLatin1Char('\n'));
}

bool CreatedOnReportDialog::footerLoadingShown() const
{
    return !m_footerLoading->isHidden();
}

QString CreatedOnReportDialog::titleBadgeText() const
{
    return m_countBadge->text();
}

QString CreatedOnReportDialog::subtitleText() const
{
    return m_subtitle->text();
}

QString CreatedOnReportDialog::costCentersLineText() const
{
    return m_costCentersLine->isHidden() ? QString() : m_costCentersLine->text();
}

// Looks the entry up anew at each click, as the row number alone says nothing about its kind.
// Tiles expand or collapse through the report; cards open the invoice. A row without an entry is
// ignored.
void CreatedOnReportDialog::onEntryClicked(int row)
{
    const BackdatedEntriesModel::Entry *e = m_entries->entryAt(row);
    if (!e)
        return;
    switch (e->kind) {
    case BackdatedEntriesModel::Kind::CostCenterTile: m_report->toggleCostCenterExpand(e->key); break;
    case BackdatedEntriesModel::Kind::UserTile: m_report->toggleUserExpand(e->key); break;
    case BackdatedEntriesModel::Kind::FullCard:
    case BackdatedEntriesModel::Kind::CompactCard: showInvoiceDetail(e->row); break;
    }
}

// An opener that has been set replaces the popup entirely. Otherwise the coroutine is started and
// not awaited, so the click handler returns while the popup is still open.
void CreatedOnReportDialog::showInvoiceDetail(const QJsonObject &row)
{
    if (m_detailOpener) {
        m_detailOpener(row);
        return;
    }
    openInvoiceDetail(row);
}

// Takes the row by value: the coroutine outlives the click, and the entry it came from belongs to
// the list model, which may change in the meantime.
QCoro::Task<> CreatedOnReportDialog::openInvoiceDetail(QJsonObject row)
{
    // The popup's callbacks can run after this dialog has been deleted. These guarded pointers
    // turn null then, and each callback checks its own before using it.
    QPointer<BackdatedInvoicesReport> report(m_report);
    QPointer<CreatedOnReportDialog> self(this);
    AppContext &app = m_app;
    QWidget *context = this;

    InvoiceDetailCallbacks callbacks;
    callbacks.onRefresh = [report] {
        if (report)
            report->fetchBackdatedInvoices();
    };
    // From this report the invoice is only inspected: no void, payment, print
    // or return is offered, so the popup shows none of those buttons.
    callbacks.onViewPayment = [&app, self](QJsonObject payment) {
        if (!self)
            return;
        showPaymentDetailsPopup(self, app, &Backdated::formatCurrency, std::move(payment));
    };

    const QString user = app.auth.user();
    QList<QJsonObject> returns;
    // The last step on purpose: nothing after the await touches the dialog, which may be gone when
    // the popup closes.
    co_await showInvoiceDetailPopup(context, app, user, std::move(row), std::move(callbacks), std::move(returns));
}

// Returns at once, with the dialog open and modal to its window. The dialog deletes itself after
// it finishes, so a caller must not delete it, and one that keeps the pointer should hold it in a
// `QPointer`.
CreatedOnReportDialog *showCreatedOnReportDialog(QWidget *context, AppContext &app, QDate fromDate, QDate toDate,
                                                 std::optional<QString> userEmail)
{
    auto *dialog = new CreatedOnReportDialog(context, app, fromDate, toDate, std::move(userEmail));
    QObject::connect(dialog, &QDialog::finished, dialog, &QObject::deleteLater);
    dialog->open();
    return dialog;
}
