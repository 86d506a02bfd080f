/*
 * Builds the side menu's content as plain values: the entry lists, the badge and error texts, and
 * the header and profile strings with fallbacks for empty input. No state is kept; the pending
 * count, the role and the time come in as arguments.
 */
#include "core/shell/MenuEntries.h"

namespace MenuEntries {

QList<MenuEntry> mainEntries(int pendingCount)
{
    MenuEntry pos{MenuEntryId::PosDashboard, QStringLiteral("POS Dashboard"), Tone::Accent};
    pos.isActive = true;
    MenuEntry sales{MenuEntryId::SalesReport, QStringLiteral("Sales Report"), Tone::Positive};
    sales.badge = pendingCount >= 1 ? pendingCount : 0;
    MenuEntry expenses{MenuEntryId::Expenses, QStringLiteral("Expense Management"), Tone::Warning};
    expenses.isLast = true;
    return {pos, sales, expenses};
}

QList<MenuEntry> systemEntries(UserRole role)
{
    if (role == UserRole::TeamMember)
        return {};
    QList<MenuEntry> out;
    out.append({MenuEntryId::Procurement, QStringLiteral("Procurement"), Tone::Accent});
    out.append({MenuEntryId::Inventory, QStringLiteral("Inventory"), Tone::Info});
    // Added before Company Settings so that the entry marked isLast stays at the end: managers get
    // three entries, administrators four.
    if (role == UserRole::Admin)
        out.append({MenuEntryId::StockLedger, QStringLiteral("Stock Ledger"), Tone::AccentSoft});
    MenuEntry settings{MenuEntryId::CompanySettings, QStringLiteral("Company Settings"), Tone::Warning};
    settings.isLast = true;
    out.append(settings);
    return out;
}

QString badgeText(int count)
{
    if (count <= 0)
        return {};
    if (count > 99)
        return QStringLiteral("99+");
    return QString::number(count);
}

QString openErrorPrefix(MenuEntryId id)
{
    // Without a default label, a compiler that checks enum switches can report a new MenuEntryId.
    // The main entries break out and get an empty prefix.
    switch (id) {
    case MenuEntryId::Procurement:
        return QStringLiteral("Error opening management dashboard: ");
    case MenuEntryId::Inventory:
        return QStringLiteral("Error opening inventory: ");
    case MenuEntryId::StockLedger:
        return QStringLiteral("Error opening stock ledger: ");
    case MenuEntryId::CompanySettings:
        return QStringLiteral("Error opening company settings: ");
    case MenuEntryId::PosDashboard:
    case MenuEntryId::SalesReport:
    case MenuEntryId::Expenses:
        break;
    }
    return {};
}

DateRange stockLedgerRange(const QDateTime &now)
{
    // Counts back 30 × 86400 seconds, not calendar days, so in local time a clock change in
    // between shifts the start's hour.
    return {now.addSecs(-kStockLedgerLookBackSeconds), now};
}

QString placeholderCompanyName()
{
    return QStringLiteral("Your Company");
}

QString placeholderUserLine()
{
    return QStringLiteral("user@company.com");
}

MenuView view(const QString &companyName, const QString &abbr, const QString &currency, const QString &fullName,
              const QString &email)
{
    MenuView v;
    v.companyName = companyName.isEmpty() ? placeholderCompanyName() : companyName;
    v.companyAbbr = abbr.isEmpty() ? QStringLiteral("NS") : abbr;
    // Taken after the fallback, so an empty abbreviation gives "NS" and the letter "N".
    v.badgeLetter = v.companyAbbr.left(1).toUpper();
    v.currency = currency.isEmpty() ? QStringLiteral("UGX") : currency;
    v.userName = fullName.isEmpty() ? QStringLiteral("User") : fullName;
    // Tests fullName and not userName, which already holds "User" when the name is empty and would
    // keep the placeholder from being reached.
    v.userLine = !email.isEmpty() ? email : (!fullName.isEmpty() ? fullName : placeholderUserLine());
    v.avatarLetter = v.userName.isEmpty() ? QStringLiteral("U") : v.userName.left(1).toUpper();
    return v;
}

} // namespace MenuEntries
