/*
 * Turns the state of a SalesWorkspace into a flat list of TeamRow values and feeds such a list to
 * Qt views. build() picks one view in a fixed order (loading, search results, cost centres, user
 * cards); the helpers above it lay out the rows, and TeamRules supplies the figures. The tree on
 * screen is only implied: an open header is followed directly by the rows of its open part, and
 * the workspace is asked which headers are open. build() touches no model state; setRows() then
 * swaps a list in, keeping the rows that match at both ends.
 */
#include "core/sales/TeamRowModel.h"
#include "core/format/Percent.h"
#include "core/format/Counted.h"

#include "core/sales/SalesFilters.h"
#include "core/sales/SalesWorkspace.h"
#include "core/sales/TeamRules.h"

#include <cmath>

namespace {


QString money(double amount)
{
    return QStringLiteral("UGX ") + SalesRecords::formatCurrency(amount);
}

// Zero counts as positive, so a balance of exactly 0 gets the same tone as a gain.
Tone signTone(double amount)
{
    return amount >= 0 ? Tone::Positive : Tone::Negative;
}

// The letter U stands in when a summary has no full name, so the avatar still shows something.
QString initial(const QString &name)
{
    return name.isEmpty() ? QStringLiteral("U") : name.left(1).toUpper();
}

// A record card gets no key and no title, which leaves the record's "name" as the way sameRow()
// tells two cards of one kind and level apart.
TeamRow recordRow(TeamRow::Kind kind, const SalesRecord &record, int level)
{
    TeamRow row;
    row.kind = kind;
    row.level = level;
    row.record = record;
    return row;
}

// The caller passes gap as true when another section of the same open part was already laid out
// above this one.
TeamRow sectionRow(const QString &text, int level, bool gap)
{
    TeamRow row;
    row.kind = TeamRow::Kind::Section;
    row.level = level;
    row.title = text;
    row.gapBefore = gap;
    return row;
}

// Appends the open part of one cost centre: the chips, the members line, then a tile per user with
// that user's own open part behind it. The rows must go in right after the centre's header,
// because position alone ties them to it.
void appendCostCenterContent(QList<TeamRow> &rows, const SalesWorkspace &ws, const TeamCostCenterFigures &f,
                             const CostCenterSummary &summary)
{
    TeamRow chips;
    chips.kind = TeamRow::Kind::CenterSummary;
    chips.level = 1;
    // The net balance chip is added whatever its value and is the highlighted one. The other chips
    // depend on their figures, so a centre with nothing but expenses shows two chips.
    chips.badges.append({signTone(f.netBalance), QStringLiteral("Net Balance"), money(f.netBalance), true});
    if (f.sales > 0)
        chips.badges.append({Tone::Accent, QStringLiteral("Gross Sales"), money(f.sales)});
    if (f.returns > 0)
        chips.badges.append({Tone::Accent, QStringLiteral("Returns"), money(f.returns)});
    if (f.netSales != 0 && f.sales > 0)
        chips.badges.append({Tone::Positive, QStringLiteral("Net Sales"), money(f.netSales)});
    if (f.paid > 0)
        chips.badges.append({Tone::Positive, QStringLiteral("Paid Sales"), money(f.paid)});
    if (f.credit > 0)
        chips.badges.append({Tone::Warning, QStringLiteral("Credit Sales"), money(f.credit)});
    if (f.payments > 0)
        chips.badges.append({Tone::Info, QStringLiteral("Payments Received"), money(f.payments)});
    if (f.expenses > 0)
        chips.badges.append({Tone::Negative, QStringLiteral("Expenses"), money(f.expenses)});
    if (f.excess > 0)
        chips.badges.append({Tone::Highlight, QStringLiteral("Excess Cash"), money(f.excess)});
    rows.append(chips);

    TeamRow members;
    members.kind = TeamRow::Kind::MembersLine;
    members.level = 1;
    members.title = QStringLiteral("Team Members");
    // This counts every user of the centre, so it can be higher than the number of tiles below,
    // where users without a tile are skipped.
    members.amount = QString::number(f.userCount) + QStringLiteral(" users");
    rows.append(members);

    for (const QString &email : summary.users) {
        const std::optional<TeamUserTile> tile =
            TeamRules::userTile(email, ws.userSummaries(), ws.excessCashEntries(), ws.invoicesByUser(),
                                ws.paymentsByUser(), ws.expensesByUser());
        // A user with no records, no positive totals and no excess cash has no tile and takes up
        // no row.
        if (!tile)
            continue;
        const UserSummary &s = tile->summary;
        TeamRow head;
        head.kind = TeamRow::Kind::UserTile;
        head.level = 1;
        head.key = email;
        head.avatar = initial(s.fullName);
        head.avatarTone = tile->excessOnly ? Tone::Highlight : Tone::Accent;
        head.title = s.fullName.isEmpty() ? email : s.fullName;
        head.subtitle = email;
        if (s.totalSales > 0)
            head.badges.append({Tone::Accent, QStringLiteral("Sales"), money(s.totalSales)});
        if (s.totalPaidSales > 0)
            head.badges.append({Tone::Positive, QStringLiteral("Paid"), money(s.totalPaidSales)});
        if (s.totalCreditSales > 0)
            head.badges.append({Tone::Warning, QStringLiteral("Credit"), money(s.totalCreditSales)});
        if (s.totalPayments > 0)
            head.badges.append({Tone::Info, QStringLiteral("Payments"), money(s.totalPayments)});
        if (s.totalExpenses > 0)
            head.badges.append({Tone::Warning, QStringLiteral("Expenses"), money(s.totalExpenses)});
        if (tile->excess > 0)
            head.badges.append({Tone::Highlight, QStringLiteral("Excess"), money(tile->excess)});
        head.amount = money(s.netBalance);
        head.amountTone = signTone(s.netBalance);
        head.caption = QStringLiteral("Net Balance");
        // A tile with excess cash alone has hasContent false, so excessOnly has to be tested as
        // well or its entries could not be opened.
        head.opens = tile->hasContent || tile->excessOnly;
        head.open = ws.isExpanded(SalesWorkspace::Expandable::User, email);
        rows.append(head);
        if (!head.open)
            continue;

        // Serves two purposes: each section reads it to know whether it needs a gap above, and
        // after the last section it tells whether the open tile has shown anything.
        bool shown = false;
        if (!tile->sales.isEmpty()) {
            rows.append(sectionRow(QStringLiteral("Invoices (%1)").arg(tile->sales.size()), 2, shown));
            for (const SalesRecord &invoice : tile->sales)
                rows.append(recordRow(TeamRow::Kind::SaleCard, invoice, 2));
            shown = true;
        }
        if (!tile->expenses.isEmpty()) {
            TeamRow toggle = sectionRow(QStringLiteral("Expenses (%1) - Total: ").arg(tile->expenses.size())
                                            + money(s.totalExpenses),
                                        2, shown);
            // An ordinary section row becomes a toggle here. It shares the e-mail key with the
            // user's tile, but its state is looked up under Expandable::Expenses, so the two open
            // and close separately.
            toggle.kind = TeamRow::Kind::ExpensesToggle;
            toggle.key = email;
            toggle.opens = true;
            toggle.open = ws.isExpanded(SalesWorkspace::Expandable::Expenses, email);
            rows.append(toggle);
            if (toggle.open)
                for (const SalesRecord &claim : tile->expenses)
                    rows.append(recordRow(TeamRow::Kind::ExpenseCard, claim, 2));
            // Set even while the toggle is closed, since its own row is already on screen and the
            // next section needs its gap.
            shown = true;
        }
        if (!tile->payments.isEmpty()) {
            rows.append(sectionRow(QStringLiteral("Payments (%1)").arg(tile->payments.size()), 2, shown));
            for (const SalesRecord &payment : tile->payments) {
                TeamRow card = recordRow(TeamRow::Kind::PaymentCard, payment, 2);
                // Payment cards are expanded by the record's "name", not by the user's e-mail.
                // Going through toVariant() also turns a numeric name into text, where
                // QJsonValue::toString() would give an empty string.
                card.open = ws.isExpanded(SalesWorkspace::Expandable::Payment,
                                          payment.value(QLatin1String("name")).toVariant().toString());
                rows.append(card);
            }
            shown = true;
        }
        if (!tile->returns.isEmpty()) {
            rows.append(sectionRow(QStringLiteral("Returns (%1) - Total: ").arg(tile->returns.size())
                                       + money(s.totalReturns),
                                   2, shown));
            for (const SalesRecord &ret : tile->returns)
                rows.append(recordRow(TeamRow::Kind::ReturnCard, ret, 2));
            shown = true;
        }
        if (!tile->excessEntries.isEmpty()) {
            rows.append(sectionRow(QStringLiteral("Excess Cash Entries (%1) - Total: ").arg(tile->excessEntries.size())
                                       + money(tile->excess),
                                   2, shown));
            for (const QJsonObject &entry : tile->excessEntries)
                rows.append(recordRow(TeamRow::Kind::ExcessCard, entry, 2));
            shown = true;
        }
        // An open tile can still get here, because hasContent also counts the summary totals: a
        // user whose summary says 500 in sales but who has no records in the lists gets this
        // message.
        if (!shown) {
            TeamRow none;
            none.kind = TeamRow::Kind::Message;
            none.level = 2;
            none.title = QStringLiteral("No transactions found");
            rows.append(none);
        }
    }
}

// Lays out the cost centres from the highest net balance down, each as a header followed by its
// content when it is open.
QList<TeamRow> costCenterRows(const SalesWorkspace &ws, const SalesOrderedMap<CostCenterSummary> &centers)
{
    QList<TeamRow> rows;
    const QStringList ranked = TeamRules::rankedCostCenters(centers);
    for (int i = 0; i < ranked.size(); ++i) {
        const QString &name = ranked.at(i);
        const CostCenterSummary summary = centers.value(name);
        const TeamCostCenterFigures f = TeamRules::costCenterFigures(
            name, summary, ws.excessCashByCostCenter(), ws.invoicesByUser(), ws.paymentsByUser(), ws.expensesByUser());
        if (f.hidden)
            continue;
        TeamRow head;
        head.kind = TeamRow::Kind::CostCenter;
        head.key = name;
        // The rank is the place in the full ranking, hidden centres included: if the second of
        // three is hidden, the headers read 1 and 3.
        head.rank = i + 1;
        head.title = name;
        head.badges.append({Tone::Accent, QStringLiteral("Users"), QString::number(f.userCount)});
        if (f.sales > 0)
            head.badges.append({Tone::Accent, QStringLiteral("Sales"), money(f.sales)});
        if (f.payments > 0)
            head.badges.append({Tone::Info, QStringLiteral("Payments"), money(f.payments)});
        if (f.expenses > 0)
            head.badges.append({Tone::Warning, QStringLiteral("Expenses"), money(f.expenses)});
        if (f.excess > 0)
            head.badges.append({Tone::Highlight, QStringLiteral("Excess"), money(f.excess)});
        head.amount = money(f.netBalance);
        head.amountTone = signTone(f.netBalance);
        head.caption = QStringLiteral("Net Balance");
        head.opens = true;
        head.open = ws.isExpanded(SalesWorkspace::Expandable::CostCenter, name);
        // The paid and credit shares are worked out only for a centre with sales, so without sales
        // there is nothing for the bars to show.
        head.showBars = f.sales > 0;
        head.paidPercent = f.paidPercent;
        head.creditPercent = f.creditPercent;
        rows.append(head);
        // An open centre without content stays a lone header, with no chips or members line below
        // it.
        if (head.open && f.hasContent)
            appendCostCenterContent(rows, ws, f, summary);
    }
    return rows;
}

// Lays out the users directly, for a workspace without cost centres. The cards are therefore at
// level 0 and their records at level 1, one level less deep than inside a cost centre.
QList<TeamRow> userCardRows(const SalesWorkspace &ws, const QList<UserSummary> &users)
{
    QList<TeamRow> rows;
    const QString status = ws.selectedStatus();
    for (const UserSummary &u : users) {
        const QString &email = u.email;
        // Invoices come through the workspace's filter while payments are read from the full map.
        // A filter can thus change the sales, the paid share and the net figure, but not the
        // payments listed.
        const TeamUserCardFigures f =
            TeamRules::userCardFigures(u, ws.getFilteredUserInvoices(email), ws.paymentsByUser().value(email));
        TeamRow head;
        head.kind = TeamRow::Kind::UserCard;
        head.key = email;
        head.avatar = initial(u.fullName);
        head.avatarTone = Tone::Accent;
        head.title = u.fullName.isEmpty() ? QStringLiteral("Unknown") : u.fullName;
        head.subtitle = email;
        head.badges.append({Tone::Accent, {}, Counted::of(f.sales.size(), QStringLiteral("sale"), QStringLiteral("sales"))});
        head.badges.append({Tone::Positive, {}, TeamRow::percentText(f.paidPercent) + QStringLiteral(" paid")});
        head.badges.append({Tone::Info, {}, Counted::of(f.payments.size(), QStringLiteral("payment"), QStringLiteral("payments"))});
        if (f.overpaid > 0)
            head.badges.append({Tone::Warning, {}, QStringLiteral("Overpaid: ") + money(f.overpaid)});
        if (f.expenses > 0)
            head.badges.append({Tone::Warning, {}, QStringLiteral("Exp: ") + money(f.expenses)});
        if (f.excess > 0)
            head.badges.append({Tone::Highlight, {}, QStringLiteral("Excess: ") + money(f.excess)});
        if (status != QLatin1String(SalesFilters::kAll))
            head.badges.append({Tone::Info, {}, QStringLiteral("Filtered: ") + status});
        head.amount = money(f.totalSales);
        head.amountTone = Tone::Positive;
        head.caption = QStringLiteral("Net: ") + money(f.net);
        head.captionTone = signTone(f.net);
        head.opens = true;
        head.open = ws.isExpanded(SalesWorkspace::Expandable::User, email);
        rows.append(head);
        if (!head.open)
            continue;
        if (!f.sales.isEmpty()) {
            rows.append(sectionRow(QStringLiteral("Sales (%1)").arg(f.sales.size()), 1, false));
            for (const SalesRecord &invoice : f.sales)
                rows.append(recordRow(TeamRow::Kind::SaleCard, invoice, 1));
        }
        if (!f.payments.isEmpty()) {
            // The gap depends on the sales section having been added, since that is the only
            // section that can precede this one.
            rows.append(sectionRow(QStringLiteral("Payments (%1)").arg(f.payments.size()), 1, !f.sales.isEmpty()));
            for (const SalesRecord &payment : f.payments)
                rows.append(recordRow(TeamRow::Kind::UserPaymentCard, payment, 1));
        }
    }
    return rows;
}

TeamContent empty(const QString &title, const QString &message)
{
    TeamContent c;
    c.mode = TeamContent::Mode::Empty;
    c.emptyTitle = title;
    c.emptyMessage = message;
    return c;
}

// Rows that stand for the same thing keep their place in the view.
bool sameRow(const TeamRow &a, const TeamRow &b)
{
    // Titles are compared up to the first bracket, so "Invoices (3)" and "Invoices (4)" are the
    // same row with a new count. Amounts, badges and the open flag are left out on purpose of
    // identity: they may change on a row that stays, and setRows() redraws it.
    return a.kind == b.kind && a.level == b.level && a.key == b.key
           && a.record.value(QLatin1String("name")) == b.record.value(QLatin1String("name"))
           && a.title.section(u'(', 0, 0) == b.title.section(u'(', 0, 0);
}

} // namespace

QString TeamRow::percentText(double percent)
{
    return Percent::text(percent);
}

// Chooses what to show; the first case that applies wins, so a search hides both cost centres and
// user cards. The time passed in is used only by the search, for invoices without a date.
TeamContent TeamRowModel::build(const SalesWorkspace &ws, const QDateTime &now)
{
    if (ws.isLoading()) {
        TeamContent c;
        c.mode = TeamContent::Mode::Loading;
        return c;
    }
    const QString query = ws.searchQuery();
    if (!query.isEmpty()) {
        TeamContent c;
        // The search reads the summaries and invoices directly rather than the filtered getters
        // that the user cards rely on.
        for (const SalesRecord &invoice : TeamRules::searchInvoices(ws.userSummaries(), ws.invoicesByUser(), query, now))
            c.rows.append(recordRow(TeamRow::Kind::InvoiceCard, invoice, 0));
        if (c.rows.isEmpty())
            return empty(QStringLiteral("No invoices found"),
                         QStringLiteral("No invoices match your search: \"") + query + QLatin1Char('"'));
        return c;
    }
    // The test is on the full map, before visibility is applied. Someone who may see none of the
    // centres gets the empty message instead of falling through to the user cards.
    if (!ws.costCenterSummaries().isEmpty()) {
        const SalesOrderedMap<CostCenterSummary> centers =
            TeamRules::visibleCostCenters(ws.costCenterSummaries(), ws.isAdmin(), ws.userCostCenter());
        if (centers.isEmpty())
            return empty(QStringLiteral("No Cost Centers"), QStringLiteral("No cost centers available for your view"));
        TeamContent c;
        c.rows = costCenterRows(ws, centers);
        return c;
    }
    const QList<UserSummary> users = ws.getFilteredUsers();
    if (users.isEmpty()) {
        const QString status = ws.selectedStatus();
        // The status goes into the sentence in lower case: with "Paid" selected it reads "No users
        // have paid invoices".
        return empty(QStringLiteral("No users found"),
                     status == QLatin1String(SalesFilters::kAll)
                         ? QStringLiteral("No team members available")
                         : QStringLiteral("No users have ") + status.toLower() + QStringLiteral(" invoices"));
    }
    TeamContent c;
    c.rows = userCardRows(ws, users);
    return c;
}

// Replaces the rows by finding the matching run at the start and at the end and changing only what
// lies between. Going from A B C D to A X D gives a prefix of 1 and a suffix of 1: rows 1 to 2 are
// removed, then row 1 is inserted.
void TeamRowModel::setRows(QList<TeamRow> rows)
{
    const int oldCount = int(m_rows.size());
    const int newCount = int(rows.size());
    int prefix = 0;
    while (prefix < oldCount && prefix < newCount && sameRow(m_rows.at(prefix), rows.at(prefix)))
        ++prefix;
    int suffix = 0;
    // The suffix may only use rows the prefix has not claimed. From A A to A the prefix is 1 and
    // the suffix has to stay 0; otherwise one new row would be matched twice and the counts below
    // would go wrong.
    while (suffix < oldCount - prefix && suffix < newCount - prefix
           && sameRow(m_rows.at(oldCount - 1 - suffix), rows.at(newCount - 1 - suffix)))
        ++suffix;
    // Only the rows in between come and go; the rest stay and are redrawn.
    if (oldCount - prefix - suffix > 0) {
        // Qt takes the first and last row, both inclusive, and expects the list to change between
        // the begin and end calls.
        beginRemoveRows({}, prefix, oldCount - suffix - 1);
        m_rows.remove(prefix, oldCount - prefix - suffix);
        endRemoveRows();
    }
    if (newCount - prefix - suffix > 0) {
        beginInsertRows({}, prefix, newCount - suffix - 1);
        // Blank rows open up the whole range in one step and are then filled, so the list has its
        // new size and content before endInsertRows() lets views read it.
        m_rows.insert(prefix, newCount - prefix - suffix, TeamRow{});
        for (int i = prefix; i < newCount - suffix; ++i)
            m_rows[i] = rows.at(i);
        endInsertRows();
    }
    Q_EMIT layoutAboutToBeChanged();
    // Until now the kept rows still held their old values. The row count is already right at this
    // point, so the swap changes content only and existing persistent indexes keep their row
    // numbers.
    m_rows = std::move(rows);
    Q_EMIT layoutChanged();
    // An empty list has no first or last index to report.
    if (!m_rows.isEmpty())
        Q_EMIT dataChanged(index(0), index(int(m_rows.size()) - 1));
}

int TeamRowModel::rowCount(const QModelIndex &parent) const
{
    // A flat list has rows only under the invalid root index; a valid parent is one of the rows,
    // which have no children.
    return parent.isValid() ? 0 : int(m_rows.size());
}

QVariant TeamRowModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_rows.size())
        return {};
    const TeamRow &row = m_rows.at(index.row());
    // Only the title, kind and key are available through roles; code that paints a row gets the
    // remaining fields from rowAt() or rows().
    switch (role) {
    case Qt::DisplayRole: return row.title;
    case KindRole: return int(row.kind);
    case KeyRole: return row.key;
    default: return {};
    }
}
