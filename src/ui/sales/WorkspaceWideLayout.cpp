/*
 * Builds the two-panel layout of the sales workspace: a scrolling column of controls and totals on
 * the left, the records or the team on the right. The constructor creates all widgets once and
 * mostly leaves their texts empty; redraw() then fills them from the workspace, so it has to run
 * before the layout shows anything useful and after each change. Clicks on the quick ranges go
 * straight to the workspace, while the date range, excess cash, close and record clicks leave as
 * signals of the base class. WorkspaceStatFigures adds up the totals for the statistics card.
 */
#include "ui/sales/WorkspaceWideLayout.h"
#include "core/format/Counted.h"
#include "ui/style/AppStyle.h"
#include "ui/style/Icons.h"

#include "ui/widgets/Labels.h"
#include "core/sales/SalesWorkspace.h"
#include "ui/sales/TeamView.h"
#include "ui/sales/WorkspaceStatusSection.h"
#include "ui/style/ShellStyle.h"
#include "ui/style/Palette.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>

using ShellStyle::rgb;
using ShellStyle::rgba;
using Icons::Glyph;
using namespace WorkspaceUi;

namespace {

// The left panel keeps this width at any window size, and the right panel takes the rest.
constexpr int kLeftWidth = 550;

// One line of the statistics card. The label is both the visible text and the key under which the
// value label is stored, and the colour applies to the value, not to the glyph.
struct StatRow
{
    const char *label;
    Glyph glyph;
    QColor color;
    bool highlight;
};

// Built on the first call and shared afterwards. The order matters: redrawStats() pairs these rows
// with its array of values by position, so a row added or moved here needs the same change there.
const QList<StatRow> &statRows()
{
    static const QList<StatRow> rows = {
        {"Total Sales", Glyph::Chart, Qt::white, false},
        {"Total Returns", Glyph::Return, QColor(Palette::orange300), false},
        {"Net Sales", Glyph::TrendUp, QColor(Palette::green300), true},
        {"Cash Sales", Glyph::Cash, QColor(Palette::lightGreen300), false},
        {"Credit Sales", Glyph::Card, QColor(Palette::amberSoft), false},
        {"Payments Received", Glyph::CheckCircle, Qt::white, false},
        {"Expenses", Glyph::Wallet, QColor(Palette::red300), false},
        {"Net Balance", Glyph::Scale, Qt::white, true},
    };
    return rows;
}

// The layout's one style sheet; the lists, the search bar and the status
// section carry their own.
QString layoutSheet()
{
    // The first arg() call takes nine colours and fills %1 to %9. The second fills the markers
    // that remain, %10 to %13, in ascending order, so a further colour belongs at its end with the
    // next number.
    const QColor cyan(Palette::cyan800);
    return QStringLiteral(
               "QScrollArea#WorkspaceLeftPanel { background: white; border-right: 1px solid %1; }"
               "QWidget#WorkspaceLeftInner { background: white; }"
               "QLabel#WorkspaceHeaderIcon { background: %2; border-radius: 12px; }"
               "QFrame#WorkspaceStatsCard { background: %2; border-radius: 16px; }"
               "QFrame#StatDivider { background: %3; }"
               "QLabel#StatLabel { color: %4; font-family: Inter; font-size: 13px; background: transparent; }"
               "QPushButton#DateRangeField { background: %5; border: 1px solid %1; border-radius: 10px;"
               " padding: 10px 12px; text-align: left; font-family: Inter; font-size: 14px; font-weight: 600; color: %2; }"
               "QPushButton#DateRangeField:hover { border-color: %2; }"
               "QPushButton[variant=\"quickRange\"] { background: %6; color: %2; border: 1px solid %7; border-radius: 8px;"
               " padding: 8px; font-family: Inter; font-size: 13px; font-weight: 600; }"
               "QPushButton[variant=\"quickRange\"]:hover { background: %8; }"
               "QPushButton#PostExcessCashButton { background: %9; border: 1px solid %10; border-radius: 12px; }"
               "QPushButton#PostExcessCashButton:hover { background: %11; }"
               "QLabel#ExcessCashCount { background: %12; color: white; border-radius: 10px; padding: 3px 10px;"
               " font-family: Inter; font-size: 11px; font-weight: 700; }"
               "QWidget#WorkspaceRightPanel { background: %5; }"
               "QFrame#WorkspaceContentHeader { background: white; border-bottom: 1px solid %1; }"
               "QPushButton#ContentHeaderClose { background: %13; border: none; border-radius: 10px; }"
               "QPushButton#ContentHeaderClose:hover { background: %1; }")
        .arg(rgb(kBorder), rgb(kNavy), rgba(Qt::white, 0.12), rgba(Qt::white, 0.85), rgb(kPanel), rgba(kNavy, 0.06),
             rgba(kNavy, 0.15), rgba(kNavy, 0.12), rgba(cyan, 0.08))
        .arg(rgba(cyan, 0.3), rgba(cyan, 0.14), rgb(cyan), rgb(kChipGrey));
}

QString valueStyle(const QColor &c, bool highlight)
{
    // Highlighted rows, Net Sales and Net Balance, get 18 pixels and the others 14.
    return QStringLiteral("color: %1; font-family: Inter; font-size: %2px; font-weight: 700; background: transparent;")
        .arg(rgb(c))
        .arg(highlight ? 18 : 14);
}

// Uses a fixed English locale, so the month names do not change with the system's language. The
// time of day is left out, although both ends carry one.
QString rangeText(const QDateTime &from, const QDateTime &to)
{
    const QLocale en(QLocale::English, QLocale::UnitedStates);
    const QString pattern = QStringLiteral("dd MMM yyyy");
    return en.toString(from, pattern) + QStringLiteral(" - ") + en.toString(to, pattern);
}

} // namespace

// Adds one user's summary field by field. The net figures are summed as they come from the summary
// and not worked out again from sales, returns or expenses.
void WorkspaceStatFigures::add(const UserSummary &s)
{
    totalSales += s.totalSales;
    totalReturns += s.totalReturns;
    netSales += s.netSales;
    paidSales += s.totalPaidSales;
    creditSales += s.totalCreditSales;
    payments += s.totalPayments;
    expenses += s.totalExpenses;
    netBalance += s.netBalance;
}

// Chooses whose figures count. In the team view an admin gets all users and a manager those of the
// same cost center. Anyone else, and everyone outside the team view, gets only their own.
WorkspaceStatFigures WorkspaceStatFigures::wide(const SalesWorkspace &ws)
{
    WorkspaceStatFigures f;
    // Tested before the manager role, so a user holding both roles sees all users and not one cost
    // center.
    if (ws.showAdminSales() && ws.isAdmin()) {
        for (const UserSummary &s : ws.userSummaries())
            f.add(s);
    } else if (!ws.showAdminSales() || !ws.isManager()) {
        // A user without a summary adds nothing, and the figures stay as they were created.
        if (const UserSummary *own = ws.userSummaryByEmail(ws.userEmail()))
            f.add(*own);
    } else {
        for (const UserSummary &s : ws.userSummaries())
            if (s.costCenter == ws.userCostCenter())
                f.add(s);
    }
    return f;
}

WorkspaceWideLayout::WorkspaceWideLayout(SalesWorkspace &ws, const Clock &clock, QWidget *parent)
    : WorkspaceLayout(ws, clock, parent)
{
    setObjectName(QStringLiteral("WorkspaceWideLayout"));
    // One sheet on the layout reaches the children through their object names and the "variant"
    // property, so renaming an object also means changing layoutSheet().
    setStyleSheet(layoutSheet());
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    row->addWidget(buildLeftPanel());
    // Only this panel has a stretch factor, so it takes all the width beyond the left panel.
    row->addWidget(buildRightPanel(), 1);
}

QWidget *WorkspaceWideLayout::buildLeftPanel()
{
    auto *scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("WorkspaceLeftPanel"));
    scroll->setFixedWidth(kLeftWidth);
    // Lets the inner widget follow the width of the viewport. With the horizontal scroll bar
    // switched off, wider content would be out of reach.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *inner = new QWidget(scroll);
    inner->setObjectName(QStringLiteral("WorkspaceLeftInner"));
    auto *col = new QVBoxLayout(inner);
    col->setContentsMargins(20, 20, 20, 20);
    col->setSpacing(0);
    // Created ahead of the rest, but the addWidget() calls below decide where the search bar and
    // the status section stand.
    m_search = new WorkspaceSearchBar(m_ws, inner);
    m_status = new WorkspaceStatusSection(m_ws, inner);
    col->addWidget(buildHeader(inner));
    col->addSpacing(20);
    col->addWidget(m_search);
    col->addSpacing(20);
    col->addWidget(buildStatsCard(inner));
    col->addSpacing(20);
    col->addWidget(buildDateFilter(inner));
    col->addSpacing(12);
    col->addWidget(buildExcessCashButton(inner));
    col->addSpacing(20);
    col->addWidget(m_status);
    col->addSpacing(20);
    col->addWidget(actionButtons(*this, m_ws, false, inner));
    // Keeps the cards at the top, at their own height, when the panel is taller than its content.
    col->addStretch(1);
    // The scroll area takes ownership of the inner widget. It is handed over with its layout
    // already in place, as QScrollArea requires.
    scroll->setWidget(inner);
    return scroll;
}

QWidget *WorkspaceWideLayout::buildHeader(QWidget *parent)
{
    auto *box = new QWidget(parent);
    auto *row = new QHBoxLayout(box);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(12);
    m_headerIcon = new QLabel(box);
    m_headerIcon->setFixedSize(48, 48);
    m_headerIcon->setAlignment(Qt::AlignCenter);
    m_headerIcon->setObjectName(QStringLiteral("WorkspaceHeaderIcon"));
    row->addWidget(m_headerIcon);
    auto *titles = new QVBoxLayout;
    titles->setSpacing(2);
    m_title = Kit::label(QString(), 20, QFont::Bold, kText, box);
    m_title->setObjectName(QStringLiteral("WorkspaceHeaderTitle"));
    m_subtitle = Kit::label(QString(), 13, QFont::Normal, kSlate, box);
    m_subtitle->setObjectName(QStringLiteral("WorkspaceHeaderSubtitle"));
    titles->addWidget(m_title);
    titles->addWidget(m_subtitle);
    // The titles take the spare width, which pushes the view toggle to the right edge.
    row->addLayout(titles, 1);
    m_toggle = new WorkspaceViewToggle(m_ws, false, box);
    row->addWidget(m_toggle, 0, Qt::AlignVCenter);
    return box;
}

QWidget *WorkspaceWideLayout::buildStatsCard(QWidget *parent)
{
    auto *card = new QFrame(parent);
    card->setObjectName(QStringLiteral("WorkspaceStatsCard"));
    auto *col = new QVBoxLayout(card);
    col->setContentsMargins(20, 12, 20, 12);
    col->setSpacing(0);
    bool first = true;
    for (const StatRow &r : statRows()) {
        // Skipped for the first row, so lines stand only between rows: eight rows get seven
        // dividers.
        if (!first) {
            auto *line = new QFrame(card);
            line->setFixedHeight(1);
            line->setObjectName(QStringLiteral("StatDivider"));
            col->addWidget(line);
        }
        first = false;
        auto *row = new QHBoxLayout;
        row->setContentsMargins(0, 9, 0, 9);
        row->setSpacing(10);
        row->addWidget(glyphLabel(r.glyph, 18, Palette::withAlpha(Palette::white, 190), card));
        auto *label = new QLabel(QString::fromLatin1(r.label), card);
        label->setObjectName(QStringLiteral("StatLabel"));
        row->addWidget(label, 1);
        auto *value = new QLabel(card);
        value->setObjectName(QStringLiteral("StatValue"));
        // The text is shown as it is, without Qt checking it for rich text markup.
        value->setTextFormat(Qt::PlainText);
        row->addWidget(value);
        // redrawStats() and statText() find the value label again by this key, so two rows must
        // not have the same label. Its colour and font size are set only in redrawStats().
        m_stats.insert(QString::fromLatin1(r.label), value);
        col->addLayout(row);
    }
    return card;
}

QWidget *WorkspaceWideLayout::buildDateFilter(QWidget *parent)
{
    QFrame *c = card(QStringLiteral("WorkspaceDateFilter"), parent);
    auto *col = new QVBoxLayout(c);
    col->setContentsMargins(16, 14, 16, 16);
    col->setSpacing(12);
    auto *title = new QHBoxLayout;
    title->setSpacing(8);
    title->addWidget(glyphLabel(Glyph::Calendar, 18, kNavy, c));
    title->addWidget(Kit::label(QStringLiteral("Date Range"), 15, QFont::Bold, kText, c));
    title->addStretch(1);
    col->addLayout(title);
    m_dateRange = new QPushButton(c);
    m_dateRange->setObjectName(QStringLiteral("DateRangeField"));
    m_dateRange->setCursor(Qt::PointingHandCursor);
    m_dateRange->setIcon(Icons::icon(Glyph::Calendar, 16, kNavy));
    // Keeps the icon and the date on the left under a right-to-left interface too.
    m_dateRange->setLayoutDirection(Qt::LeftToRight);
    // A layout inside the button places the arrow at its right end, as a push button by itself has
    // room for one icon and its text.
    auto *arrowRow = new QHBoxLayout(m_dateRange);
    arrowRow->setContentsMargins(0, 0, 10, 0);
    arrowRow->addStretch(1);
    arrowRow->addWidget(glyphLabel(Glyph::DropDown, 18, kSlate, m_dateRange));
    col->addWidget(m_dateRange);
    // No dialog is opened here; whoever owns the layout answers the signal, and the chosen dates
    // come back through redraw().
    connect(m_dateRange, &QPushButton::clicked, this, &WorkspaceLayout::dateRangeRequested);

    auto *quick = new QHBoxLayout;
    quick->setSpacing(8);
    // Each label serves three times: as the button's text, as the end of its object name, such as
    // QuickRangeToday, and as the key for quickRangeButton().
    const QList<std::pair<QString, SalesQuickRange>> ranges = {{QStringLiteral("Today"), SalesQuickRange::Today},
                                                               {QStringLiteral("Week"), SalesQuickRange::Week},
                                                               {QStringLiteral("Month"), SalesQuickRange::Month}};
    for (const auto &[label, range] : ranges) {
        auto *b = new QPushButton(label, c);
        b->setObjectName(QStringLiteral("QuickRange") + label);
        b->setCursor(Qt::PointingHandCursor);
        // The style sheet selects these buttons by this property. It is set before they are first
        // shown, since a later change would need the style to be applied again.
        b->setProperty("variant", QStringLiteral("quickRange"));
        // Copied into a plain variable because lambdas could not capture a structured binding
        // before C++20.
        const SalesQuickRange r = range;
        connect(b, &QPushButton::clicked, this, [this, r] { m_ws.applyQuickRange(r); });
        quick->addWidget(b, 1);
        m_quick.append(b);
    }
    col->addLayout(quick);
    return c;
}

QWidget *WorkspaceWideLayout::buildExcessCashButton(QWidget *parent)
{
    m_excessCash = new QPushButton(parent);
    m_excessCash->setObjectName(QStringLiteral("PostExcessCashButton"));
    m_excessCash->setCursor(Qt::PointingHandCursor);
    // The button has no text of its own, and its size hint does not take in the layout placed
    // inside it, so the height is given here.
    m_excessCash->setMinimumHeight(50);
    const QColor cyan = QColor(Palette::cyan800);
    auto *row = new QHBoxLayout(m_excessCash);
    row->setContentsMargins(16, 8, 12, 8);
    row->setSpacing(10);
    row->addWidget(glyphLabel(Glyph::Cash, 20, cyan, m_excessCash));
    auto *label = Kit::label(QStringLiteral("Post Excess Cash"), 14, QFont::DemiBold, cyan, m_excessCash);
    // Lets the mouse events pass to the button underneath, so clicks and the hover colour also
    // work over the text. The count label is set up the same way.
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    row->addWidget(label, 1);
    m_excessCount = new QLabel(m_excessCash);
    m_excessCount->setObjectName(QStringLiteral("ExcessCashCount"));
    m_excessCount->setAttribute(Qt::WA_TransparentForMouseEvents);
    row->addWidget(m_excessCount);
    connect(m_excessCash, &QPushButton::clicked, this, &WorkspaceLayout::postExcessCashRequested);
    return m_excessCash;
}

QWidget *WorkspaceWideLayout::buildRightPanel()
{
    auto *panel = new QWidget(this);
    panel->setObjectName(QStringLiteral("WorkspaceRightPanel"));
    // Makes Qt paint the style sheet's background for this plain widget.
    panel->setAttribute(Qt::WA_StyledBackground);
    auto *col = new QVBoxLayout(panel);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);

    auto *header = new QFrame(panel);
    header->setObjectName(QStringLiteral("WorkspaceContentHeader"));
    auto *hr = new QHBoxLayout(header);
    hr->setContentsMargins(24, 14, 20, 14);
    auto *titles = new QVBoxLayout;
    titles->setSpacing(2);
    m_contentTitle = Kit::label(QString(), 18, QFont::Bold, kText, header);
    m_contentTitle->setObjectName(QStringLiteral("ContentHeaderTitle"));
    m_contentLine = Kit::label(QString(), 13, QFont::Normal, kSlate, header);
    m_contentLine->setObjectName(QStringLiteral("ContentHeaderLine"));
    titles->addWidget(m_contentTitle);
    titles->addWidget(m_contentLine);
    hr->addLayout(titles, 1);
    auto *close = new QPushButton(header);
    close->setObjectName(QStringLiteral("ContentHeaderClose"));
    close->setFixedSize(40, 40);
    close->setCursor(Qt::PointingHandCursor);
    close->setIcon(Icons::icon(Glyph::Close, 18, kSlate));
    connect(close, &QPushButton::clicked, this, &WorkspaceLayout::closeRequested);
    hr->addWidget(close);
    col->addWidget(header);

    // Holds two pages, the user's own records and the team; redraw() chooses between them.
    m_content = new QStackedWidget(panel);
    m_ownList = new WorkspaceOwnList(m_ws, m_clock, m_content);
    connect(m_ownList, &WorkspaceOwnList::recordActivated, this, &WorkspaceLayout::recordActivated);
    m_content->addWidget(m_ownList);
    auto *team = new SalesTeamView(m_ws, m_content);
    team->setObjectName(QStringLiteral("WideTeamContent"));
    // Both pages forward to the same signal, so the owner does not need to know which one a record
    // was opened from.
    connect(team, &SalesTeamView::recordActivated, this, &WorkspaceLayout::recordActivated);
    m_team = team;
    m_content->addWidget(m_team);
    col->addWidget(m_content, 1);
    return panel;
}

// Looks for the exact text, such as "Week", and gives nullptr when no button has it.
QPushButton *WorkspaceWideLayout::quickRangeButton(const QString &label) const
{
    for (QPushButton *b : m_quick)
        if (b->text() == label)
            return b;
    return nullptr;
}

QString WorkspaceWideLayout::statText(const QString &label) const
{
    // An unknown label yields a null pointer from the map and so an empty string. A known one
    // gives the text on screen, which is a dash while there are no figures.
    const QLabel *l = m_stats.value(label);
    return l ? l->text() : QString();
}

// Brings every part up to date from the workspace. The parts are refreshed one after the other and
// nothing is compared with the previous state.
void WorkspaceWideLayout::redraw()
{
    redrawHeader();
    m_search->redraw();
    redrawStats();
    // The leading spaces keep the text clear of the button's calendar icon.
    m_dateRange->setText(QStringLiteral("   ") + rangeText(m_ws.fromDate(), m_ws.toDate()));
    const qint64 posted = m_ws.excessCashRecordCount();
    // Negative counts are shown as "0 posted". A count that has not been read leaves the label
    // empty, so it cannot be taken for a real 0.
    m_excessCount->setText(m_ws.excessCashRead() ? QString::number(posted < 1 ? 0 : posted) + QStringLiteral(" posted")
                                                 : QString());
    m_status->redraw();
    redrawContentHeader();
    // Only the own list is redrawn from here, and only while it is the page shown; the team page
    // is merely brought to the front.
    if (m_ws.isTeamView()) {
        m_content->setCurrentWidget(m_team);
    } else {
        m_content->setCurrentWidget(m_ownList);
        m_ownList->redraw();
    }
}

void WorkspaceWideLayout::redrawHeader()
{
    const bool team = m_ws.showAdminSales();
    m_headerIcon->setPixmap(Icons::pixmap(team ? Glyph::People : Glyph::Chart, 24, Qt::white));
    m_title->setText(team ? QStringLiteral("Team Performance") : QStringLiteral("Sales Dashboard"));
    // A team that could not be read has no number of members to give.
    const bool failed = !m_ws.holdsFigures();
    // Three outcomes: the member count in the team view, nothing if that view has no figures, and
    // a fixed line in the user's own view, where a failed read changes nothing.
    m_subtitle->setText(team ? (failed ? QString() : QString::number(m_ws.userSummaries().size()) + QStringLiteral(" team members"))
                             : QStringLiteral("Manage your invoices & payments"));
    m_toggle->redraw();
}

void WorkspaceWideLayout::redrawStats()
{
    const WorkspaceStatFigures f = WorkspaceStatFigures::wide(m_ws);
    // Has to list the figures in the order of statRows(), because the loop below steps through
    // both together.
    const double values[] = {f.totalSales, f.totalReturns, f.netSales, f.paidSales,
                             f.creditSales, f.payments, f.expenses, f.netBalance};
    int i = 0;
    for (const StatRow &r : statRows()) {
        QLabel *value = m_stats.value(QString::fromLatin1(r.label));
        const double v = values[i++];
        QColor color = r.color;
        // Only a net balance below 0 turns red: -500 does, while 0 stays white. The row is
        // recognised by its label, so renaming it in statRows() means renaming it here.
        if (QLatin1String(r.label) == QLatin1String("Net Balance") && v < 0)
            color = QColor(Palette::red500);
        // Records that could not be read have no sums: blank, not nothing sold.
        value->setText(m_ws.holdsFigures() ? money(v) : QStringLiteral("\u2014"));
        // Set on each redraw because the net balance may change its sign, and with it the colour.
        AppStyle::setSheet(value, valueStyle(color, r.highlight));
    }
}

void WorkspaceWideLayout::redrawContentHeader()
{
    const QString query = m_ws.searchQuery();
    // A search comes first, so its heading replaces the team's and the user's own. The number
    // covers the filtered invoices only; payments are not counted.
    if (!query.isEmpty()) {
        m_contentTitle->setText(QStringLiteral("Search Results"));
        m_contentLine->setText(Counted::of(m_ws.filteredInvoices().size(), QStringLiteral("invoice"), QStringLiteral("invoices")) + QStringLiteral(" found for \"")
                               + query + QStringLiteral("\""));
    } else if (m_ws.showAdminSales()) {
        m_contentTitle->setText(QStringLiteral("Team Members"));
        // "total" stands between the number and the noun, so the noun is fetched separately to
        // agree with the count: "1 total invoice", "5 total invoices".
        m_contentLine->setText(QString::number(m_ws.getTotalInvoicesCount()) + QStringLiteral(" total ") + Counted::noun(m_ws.getTotalInvoicesCount(), QStringLiteral("invoice"), QStringLiteral("invoices")));
    } else {
        m_contentTitle->setText(QStringLiteral("Invoices & Payments"));
        // The line is composed by the record list model from the filtered invoices and payments,
        // so it follows the filters in force.
        m_contentLine->setText(SalesRecordListModel::headerLine(m_ws.filteredInvoices(), m_ws.filteredPayments()));
    }
    // Records that could not be read have no count to give.
    if (!m_ws.holdsFigures())
        m_contentLine->clear();
}
