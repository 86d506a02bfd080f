/*
 * Lays the sales workspace out for a narrow window: a header with three figures, an invoices tab
 * and a summary tab, and a navigation bar below. The constructor builds the widgets once with
 * empty values, and redraw() fills them from the workspace. Value labels are kept in maps by their
 * caption, so captions used in building and in redrawing must agree. The navigation buttons only
 * store the chosen index in the workspace; redraw() reads it back and switches the tab. The sums
 * come from header() and summary(), which choose their source by the user's role and view.
 */
#include "ui/sales/WorkspaceCompactLayout.h"
#include "ui/style/Icons.h"

#include "ui/widgets/Labels.h"
#include "ui/widgets/ReadFailedView.h"
#include "core/sales/SalesWorkspace.h"
#include "ui/sales/TeamView.h"
#include "ui/style/ShellStyle.h"
#include "ui/style/Palette.h"
#include "core/format/Counted.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>

using ShellStyle::rgb;
using ShellStyle::rgba;
using Icons::Glyph;
using namespace WorkspaceUi;

namespace {

// Used for expenses and for a net balance below zero.
const QColor kRed(Palette::red);

// The layout's fixed parts in one style sheet; the tiles and the bottom
// navigation follow the figures and the chosen view.
QString layoutSheet()
{
    // The rules find their widgets by object name, so a name changed in one of the build methods
    // must be changed here too. The second colour, white at 0.2 opacity, serves both the icon's
    // box and the lines between the header figures.
    return QStringLiteral("QFrame#CompactHeader { background: %1; }"
                          "QLabel#CompactHeaderIcon { background: %2; border-radius: 12px; }"
                          "QPushButton#CompactClose { background: transparent; border: none; }"
                          "QFrame#CompactFigureLine { background: %2; }"
                          "QWidget#CompactSummaryInner { background: %3; }"
                          "QFrame#CompactDivider { background: %4; }"
                          "QFrame#CompactBottomNav { background: white; border-top: 1px solid %4; }")
        .arg(rgb(kNavy), rgba(Qt::white, 0.2), rgb(kPanel), rgb(kBorder));
}

// One row of the summary card. The label is more than text: it is the key of the value in
// m_summary and the mark by which redraw() finds the row's icon.
struct Tile
{
    const char *label;
    Glyph glyph;
    QColor color;
    bool bold;
};

// The order is shared with the values array in redraw(), which is read by position. A row added,
// removed or moved here needs the same change there.
const QList<Tile> &tiles()
{
    static const QList<Tile> rows = {
        {"Total Sales", Glyph::Chart, kNavy, false},
        {"Total Returns", Glyph::Return, kNavy, false},
        {"Net Sales", Glyph::TrendUp, kGreen, true},
        {"Cash Sales", Glyph::Cash, kGreen, false},
        {"Credit Sales", Glyph::Card, kAmber, false},
        {"Payments Received", Glyph::CheckCircle, kBlue, false},
        {"Expenses", Glyph::Wallet, kRed, false},
        {"Net Balance", Glyph::Scale, kGreen, true},
    };
    return rows;
}

// The totals are turned into the same figures as a user's summary. The net balance is worked out
// here: net sales of 900, payments of 300 and expenses of 50 give 1150.
WorkspaceCompactFigures fromTotals(const SalesTotals &t)
{
    WorkspaceCompactFigures f;
    f.totalSales = t.sales;
    f.totalReturns = t.returns;
    f.netSales = t.netSales;
    f.paidSales = t.paidSales;
    f.creditSales = t.creditSales;
    f.payments = t.payments;
    f.expenses = t.expenses;
    f.netBalance = t.netSales + t.payments - t.expenses;
    return f;
}

// Unlike fromTotals(), this takes the net balance as the summary states it and does not work it
// out again.
WorkspaceCompactFigures fromSummary(const UserSummary &s)
{
    WorkspaceCompactFigures f;
    f.totalSales = s.totalSales;
    f.totalReturns = s.totalReturns;
    f.netSales = s.netSales;
    f.paidSales = s.totalPaidSales;
    f.creditSales = s.totalCreditSales;
    f.payments = s.totalPayments;
    f.expenses = s.totalExpenses;
    f.netBalance = s.netBalance;
    return f;
}

// A manager (not an administrator) of a cost centre that has a summary.
const CostCenterSummary *managerCenter(const SalesWorkspace &ws)
{
    // Null sends the callers on to the totals of the range. An administrator is turned away first,
    // even one who is also a manager.
    if (ws.isAdmin() || !ws.isManager() || ws.userCostCenter().isEmpty())
        return nullptr;
    return ws.costCenterSummaries().find(ws.userCostCenter());
}

} // namespace

// Gathers the sums for the header band. Outside the team view they are the user's own; in it, an
// administrator gets the sum over the users, a manager the cost centre's summary, and anyone else
// the range totals. The administrator and manager branches fill only sales, payments and credit
// sales, the three that the header shows, so the other fields are not to be relied on.
WorkspaceCompactFigures WorkspaceCompactFigures::header(const SalesWorkspace &ws)
{
    WorkspaceCompactFigures f;
    if (!ws.isTeamView()) {
        // Without a summary for this user the figures stay at their defaults.
        if (const UserSummary *own = ws.userSummaryByEmail(ws.userEmail()))
            f = fromSummary(*own);
    } else if (ws.isAdmin()) {
        for (const UserSummary &s : ws.userSummaries()) {
            f.totalSales += s.totalSales;
            f.payments += s.totalPayments;
            f.creditSales += s.totalCreditSales;
        }
    } else if (const CostCenterSummary *c = managerCenter(ws)) {
        f.totalSales = c->totalSales;
        f.payments = c->totalPayments;
        f.creditSales = c->totalCreditSales;
    } else {
        f = fromTotals(ws.rangeTotals());
    }
    return f;
}

// Chooses its source as header() does but fills all eight figures, and then falls back to totals
// when the chosen source shows no activity.
WorkspaceCompactFigures WorkspaceCompactFigures::summary(const SalesWorkspace &ws)
{
    WorkspaceCompactFigures f;
    if (!ws.isTeamView()) {
        if (const UserSummary *own = ws.userSummaryByEmail(ws.userEmail()))
            f = fromSummary(*own);
    } else if (ws.isAdmin()) {
        for (const UserSummary &s : ws.userSummaries()) {
            // Each summary goes through fromSummary() first, so the net balance is the sum of the
            // users' own balances: 200 and -50 give 150.
            const WorkspaceCompactFigures one = fromSummary(s);
            f.totalSales += one.totalSales;
            f.totalReturns += one.totalReturns;
            f.netSales += one.netSales;
            f.paidSales += one.paidSales;
            f.creditSales += one.creditSales;
            f.payments += one.payments;
            f.expenses += one.expenses;
            f.netBalance += one.netBalance;
        }
    } else if (const CostCenterSummary *c = managerCenter(ws)) {
        f.totalSales = c->totalSales;
        f.totalReturns = c->totalReturns;
        f.netSales = c->netSales;
        f.paidSales = c->totalPaidSales;
        f.creditSales = c->totalCreditSales;
        f.payments = c->totalPayments;
        f.expenses = c->totalExpenses;
        f.netBalance = c->netBalance;
    } else {
        f = fromTotals(ws.rangeTotals());
    }
    // Only sales, payments and expenses decide this. If all three are exactly zero the whole set
    // is replaced, returns included; a single expense of 5 is enough to keep it. The team view
    // falls back to the range totals, the user's own view to the summary totals.
    if (f.totalSales == 0.0 && f.payments == 0.0 && f.expenses == 0.0)
        f = fromTotals(ws.isTeamView() ? ws.rangeTotals() : ws.summaryTotals());
    return f;
}

WorkspaceCompactLayout::WorkspaceCompactLayout(SalesWorkspace &ws, const Clock &clock, QWidget *parent)
    : WorkspaceLayout(ws, clock, parent)
{
    setObjectName(QStringLiteral("WorkspaceCompactLayout"));
    setStyleSheet(layoutSheet());
    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    col->addWidget(buildHeader());
    // The order of the two tabs gives their indexes, invoices 0 and summary 1, which must match
    // the navigation buttons and the index kept in the workspace.
    m_tabs = new QStackedWidget(this);
    m_tabs->addWidget(buildInvoicesTab());
    m_tabs->addWidget(buildSummaryTab());
    col->addWidget(m_tabs, 1);
    col->addWidget(buildBottomNav());
}

QWidget *WorkspaceCompactLayout::buildHeader()
{
    auto *band = new QFrame(this);
    band->setObjectName(QStringLiteral("CompactHeader"));
    auto *col = new QVBoxLayout(band);
    col->setContentsMargins(16, 14, 16, 16);
    col->setSpacing(14);
    auto *row = new QHBoxLayout;
    row->setSpacing(12);
    m_icon = new QLabel(band);
    m_icon->setFixedSize(48, 48);
    m_icon->setAlignment(Qt::AlignCenter);
    m_icon->setObjectName(QStringLiteral("CompactHeaderIcon"));
    row->addWidget(m_icon);
    auto *titles = new QVBoxLayout;
    titles->setSpacing(2);
    m_title = Kit::label(QString(), 18, QFont::Bold, Qt::white, band);
    m_title->setObjectName(QStringLiteral("CompactTitle"));
    m_subtitle = Kit::label(QString(), 12, QFont::Normal, Palette::withAlpha(Palette::white, 200), band);
    m_subtitle->setObjectName(QStringLiteral("CompactSubtitle"));
    titles->addWidget(m_title);
    titles->addWidget(m_subtitle);
    row->addLayout(titles, 1);
    m_toggle = new WorkspaceViewToggle(m_ws, true, band);
    row->addWidget(m_toggle, 0, Qt::AlignVCenter);
    auto *close = new QPushButton(band);
    close->setObjectName(QStringLiteral("CompactClose"));
    close->setFixedSize(36, 36);
    close->setCursor(Qt::PointingHandCursor);
    close->setIcon(Icons::icon(Glyph::Close, 18, Qt::white));
    // The layout does not close anything itself; it passes the wish on through its base class's
    // signal.
    connect(close, &QPushButton::clicked, this, &WorkspaceLayout::closeRequested);
    row->addWidget(close);
    col->addLayout(row);

    auto *figures = new QHBoxLayout;
    figures->setSpacing(0);
    // A line is put before each figure but the first, so three figures get two lines between them.
    bool first = true;
    for (const char *caption : {"Sales", "Received", "Due"}) {
        if (!first) {
            auto *line = new QFrame(band);
            line->setFixedWidth(1);
            line->setObjectName(QStringLiteral("CompactFigureLine"));
            figures->addWidget(line);
        }
        first = false;
        auto *box = new QVBoxLayout;
        box->setSpacing(2);
        auto *value = Kit::label(QString(), 15, QFont::Bold, Qt::white, band);
        value->setAlignment(Qt::AlignCenter);
        auto *label = Kit::label(QString::fromLatin1(caption), 11, QFont::Normal, Palette::withAlpha(Palette::white, 180), band);
        label->setAlignment(Qt::AlignCenter);
        box->addWidget(value);
        box->addWidget(label);
        // Equal stretch gives the three figures the same width, however long their amounts are.
        figures->addLayout(box, 1);
        // redraw() looks these captions up and uses the labels without a null check, so a caption
        // renamed here must be renamed there as well.
        m_headerFigures.insert(QString::fromLatin1(caption), value);
    }
    col->addLayout(figures);
    return band;
}

// Holds two pages, the user's own list with its search bar and the team's content, and redraw()
// picks between them. Taps on records in either are passed on through the same recordActivated
// signal.
QWidget *WorkspaceCompactLayout::buildInvoicesTab()
{
    m_invoices = new QStackedWidget(this);
    m_ownPage = new QWidget(m_invoices);
    auto *col = new QVBoxLayout(m_ownPage);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    m_search = new WorkspaceSearchBar(m_ws, m_ownPage);
    auto *searchBox = new QVBoxLayout;
    searchBox->setContentsMargins(12, 12, 12, 12);
    searchBox->addWidget(m_search);
    col->addLayout(searchBox);
    m_ownList = new WorkspaceOwnList(m_ws, m_clock, m_ownPage);
    connect(m_ownList, &WorkspaceOwnList::recordActivated, this, &WorkspaceLayout::recordActivated);
    col->addWidget(m_ownList, 1);
    m_invoices->addWidget(m_ownPage);
    // The team view listens to the workspace itself, which is why redraw() only brings it to the
    // front and does not redraw it.
    auto *team = new SalesTeamView(m_ws, m_invoices);
    team->setObjectName(QStringLiteral("CompactTeamContent"));
    connect(team, &SalesTeamView::recordActivated, this, &WorkspaceLayout::recordActivated);
    m_team = team;
    m_invoices->addWidget(m_team);
    return m_invoices;
}

QWidget *WorkspaceCompactLayout::buildSummaryTab()
{
    auto *scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("CompactSummaryTab"));
    // The inner widget follows the width of the scroll area, so the rows stretch to the window and
    // the content scrolls when it is too tall.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto *inner = new QWidget(scroll);
    inner->setObjectName(QStringLiteral("CompactSummaryInner"));
    auto *col = new QVBoxLayout(inner);
    col->setContentsMargins(16, 16, 16, 16);
    col->setSpacing(16);
    QFrame *c = card(QStringLiteral("CompactSummaryCard"), inner);
    auto *rows = new QVBoxLayout(c);
    rows->setContentsMargins(16, 16, 16, 16);
    rows->setSpacing(8);
    for (const Tile &t : tiles()) {
        // The divider sets the closing balance apart from the figures above it. It is found by its
        // label, so it stays with that row if the order changes.
        if (QLatin1String(t.label) == QLatin1String("Net Balance")) {
            auto *divider = new QFrame(c);
            divider->setFixedHeight(1);
            divider->setObjectName(QStringLiteral("CompactDivider"));
            rows->addSpacing(4);
            rows->addWidget(divider);
            rows->addSpacing(4);
        }
        auto *row = new QHBoxLayout;
        row->setSpacing(12);
        auto *tile = new QLabel(c);
        tile->setFixedSize(40, 40);
        tile->setAlignment(Qt::AlignCenter);
        tile->setObjectName(QStringLiteral("SummaryTile"));
        // The icon labels share one object name, so that redraw() can collect them in one search;
        // this property tells it which row each belongs to.
        tile->setProperty("label", QString::fromLatin1(t.label));
        row->addWidget(tile);
        row->addWidget(Kit::label(QString::fromLatin1(t.label), 13, QFont::Normal, kSlate, c), 1);
        auto *value = Kit::label(QString(), 14, t.bold ? QFont::Bold : QFont::DemiBold, t.color, c);
        row->addWidget(value);
        rows->addLayout(row);
        m_summary.insert(QString::fromLatin1(t.label), value);
    }
    col->addWidget(c);
    m_summaryCard = c;
    m_summaryFailed = new ReadFailedView(QStringLiteral("sales figures"), inner);
    // Hidden until redraw() finds a failed read.
    m_summaryFailed->hide();
    connect(m_summaryFailed, &ReadFailedView::retryRequested, this, [this] {
        // A load already running is left to finish.
        if (!m_ws.isLoading())
            m_ws.refresh();
    });
    col->addWidget(m_summaryFailed);
    // The buttons stand outside the card, so they stay in place when the card is hidden for want
    // of figures.
    col->addWidget(actionButtons(*this, m_ws, true, inner));
    col->addStretch(1);
    scroll->setWidget(inner);
    return scroll;
}

// Builds the two buttons that choose the tab. A click does not touch m_tabs: it stores the index
// in the workspace, and the tab follows at the next redraw().
QWidget *WorkspaceCompactLayout::buildBottomNav()
{
    auto *bar = new QFrame(this);
    bar->setObjectName(QStringLiteral("CompactBottomNav"));
    auto *row = new QHBoxLayout(bar);
    row->setContentsMargins(8, 6, 8, 6);
    row->setSpacing(8);
    const QString labels[2] = {QStringLiteral("Invoices"), QStringLiteral("Summary")};
    for (int i = 0; i < 2; ++i) {
        m_nav[i] = new QPushButton(labels[i], bar);
        // The label is part of the object name, giving CompactNavInvoices and CompactNavSummary,
        // so a new label also changes the name.
        m_nav[i]->setObjectName(QStringLiteral("CompactNav") + labels[i]);
        m_nav[i]->setCursor(Qt::PointingHandCursor);
        // The index is captured by value, so each button keeps its own 0 or 1 after the loop has
        // ended.
        connect(m_nav[i], &QPushButton::clicked, this, [this, i] { m_ws.setMobileNavIndex(i); });
        row->addWidget(m_nav[i], 1);
    }
    return bar;
}

// Tells which tab is on show, which can differ from the workspace's index until redraw() has run.
int WorkspaceCompactLayout::shownTab() const
{
    return m_tabs->currentIndex();
}

// Gives the text as last drawn, which is a dash while no figures are held. An unknown caption
// finds no label and gives an empty string.
QString WorkspaceCompactLayout::headerFigure(const QString &caption) const
{
    const QLabel *l = m_headerFigures.value(caption);
    return l ? l->text() : QString();
}

// Works like headerFigure() for the rows of the summary card, with the labels from tiles() as
// keys.
QString WorkspaceCompactLayout::summaryValue(const QString &label) const
{
    const QLabel *l = m_summary.value(label);
    return l ? l->text() : QString();
}

// Brings the widgets in line with the workspace: header, navigation, the invoices page and the
// summary. It relies on the labels and buttons made by the constructor and creates no widgets, so
// it can be run again after each change.
void WorkspaceCompactLayout::redraw()
{
    const bool teamTitle = m_ws.showAdminSales();
    m_icon->setPixmap(Icons::pixmap(teamTitle ? Glyph::People : Glyph::Chart, 24, Qt::white));
    m_title->setText(teamTitle ? QStringLiteral("Team Performance") : QStringLiteral("Sales"));
    // Records that could not be read have no count and no sums to give: the
    // figures are left blank rather than read as nothing sold.
    const bool failed = !m_ws.holdsFigures();
    // Invoices and payments are counted together: 3 invoices and 2 payments make 5 transactions.
    m_subtitle->setText(failed ? QString()
                               : Counted::of(m_ws.filteredInvoices().size() + m_ws.filteredPayments().size(),
                                             QStringLiteral("transaction"), QStringLiteral("transactions")));
    m_subtitle->setVisible(!failed);
    m_toggle->redraw();
    const WorkspaceCompactFigures head = WorkspaceCompactFigures::header(m_ws);
    // A dash stands for a sum that is not known, so that it cannot be mistaken for a real zero.
    const auto figure = [failed](double v) { return failed ? QStringLiteral("\u2014") : money(v); };
    m_headerFigures.value(QStringLiteral("Sales"))->setText(figure(head.totalSales));
    m_headerFigures.value(QStringLiteral("Received"))->setText(figure(head.payments));
    m_headerFigures.value(QStringLiteral("Due"))->setText(figure(head.creditSales));

    const int index = m_ws.mobileNavIndex();
    // A stacked widget ignores an index it has no page for, so a value other than 0 or 1 would
    // leave the tab as it is, with neither button marked.
    m_tabs->setCurrentIndex(index);
    for (int i = 0; i < 2; ++i) {
        const bool selected = i == index;
        const QColor c = selected ? kNavy : kGrey;
        m_nav[i]->setIcon(Icons::icon(i == 0 ? Glyph::Document : Glyph::Chart, 18, c));
        // The colours and the weight depend on the selection, so this sheet is set here and not in
        // layoutSheet().
        m_nav[i]->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: %2; border: none; border-radius: 10px;"
                                               " padding: 8px; font-family: Inter; font-size: 12px; font-weight: %3; }")
                                    .arg(selected ? rgba(kNavy, 0.05) : QStringLiteral("transparent"), rgb(c),
                                         selected ? QStringLiteral("600") : QStringLiteral("400")));
    }

    // The search bar and the own list are redrawn only while their page is in front. Leaving the
    // team view therefore needs a redraw(), which also brings them up to date.
    if (m_ws.isTeamView()) {
        m_invoices->setCurrentWidget(m_team);
    } else {
        m_invoices->setCurrentWidget(m_ownPage);
        m_search->redraw();
        m_ownList->redraw();
    }

    m_summaryCard->setVisible(!failed);
    // The card and the notice are decided apart. During a first read with no figures yet, both are
    // hidden; the notice appears once the read has failed and no load is running.
    m_summaryFailed->setVisible(m_ws.readFailed() && !m_ws.isLoading());
    m_summaryFailed->setReason(m_ws.loadError());
    const WorkspaceCompactFigures f = WorkspaceCompactFigures::summary(m_ws);
    // Same order as tiles(), since the loop below pairs the two by position.
    const double values[] = {f.totalSales, f.totalReturns, f.netSales, f.paidSales,
                             f.creditSales, f.payments, f.expenses, f.netBalance};
    int i = 0;
    for (const Tile &t : tiles()) {
        const double v = values[i++];
        QColor color = t.color;
        // Only a balance below zero turns red: -25 is red, while 0 keeps the row's green.
        if (QLatin1String(t.label) == QLatin1String("Net Balance") && v < 0)
            color = kRed;
        QLabel *value = m_summary.value(QString::fromLatin1(t.label));
        value->setText(money(v));
        // The palette is copied, changed in its text colour alone and set again, which leaves the
        // label's other colours as they were.
        QPalette pal = value->palette();
        pal.setColor(QPalette::WindowText, color);
        value->setPalette(pal);
    }
    // The search goes through the layout's descendants, so it reaches the icons deep inside the
    // summary tab.
    for (QLabel *tile : findChildren<QLabel *>(QStringLiteral("SummaryTile"))) {
        const QString label = tile->property("label").toString();
        for (const Tile &t : tiles()) {
            if (label != QLatin1String(t.label))
                continue;
            // The icon follows the same rule as its value, so a negative net balance turns both
            // red.
            QColor color = t.color;
            if (label == QLatin1String("Net Balance") && f.netBalance < 0)
                color = kRed;
            tile->setPixmap(Icons::pixmap(t.glyph, 20, color));
            // The background is the icon's own colour at a tenth of its strength, so it changes
            // along with it.
            tile->setStyleSheet(QStringLiteral("background: %1; border-radius: 10px;").arg(rgba(color, 0.1)));
        }
    }
}
