#pragma once

#include "core/shell/RolePresentation.h"

#include <QDateTime>
#include <QList>
#include <QString>

// The side menu's entries and the values it derives from the session and the
// company record, kept apart from the widgets so that they can be checked alone.
enum class MenuEntryId { PosDashboard, SalesReport, Expenses, Procurement, Inventory, StockLedger, CompanySettings };

struct MenuEntry
{
    MenuEntryId id;
    QString label;
    Tone accent;
    int badge = 0;       // shown when above 0
    bool isActive = false;
    bool isLast = false;
};

namespace MenuEntries {

// One version for the whole program, from the build.
inline constexpr const char *kMenuVersion = "v" POS_VERSION;
inline constexpr qint64 kStockLedgerLookBackSeconds = 2592000; // 30 days

// "POS Dashboard" (active), "Sales Report" (badge = pending sales when 1 or
// more), "Expense Management" (last).
QList<MenuEntry> mainEntries(int pendingCount);

// The system section: empty for team members; "Stock Ledger" for
// administrators only; "Company Settings" is last.
QList<MenuEntry> systemEntries(UserRole role);

// "" for 0 or less, the digits up to 99, "99+" from 100 on.
QString badgeText(int count);

// The start of an error notification when opening a system entry fails.
QString openErrorPrefix(MenuEntryId id);

struct DateRange
{
    QDateTime from;
    QDateTime to;
};
// The stock ledger opened from the menu: the last 30 days up to now.
DateRange stockLedgerRange(const QDateTime &now);

// Values shown in the header, the profile card and the footer.
struct MenuView
{
    QString companyName;
    QString companyAbbr;
    QString badgeLetter;  // first character of the abbreviation, upper case
    QString currency;
    QString userName;
    QString userLine;
    QString avatarLetter; // first character of the user name, upper case
};
MenuView view(const QString &companyName, const QString &abbr, const QString &currency, const QString &fullName,
              const QString &email);

QString placeholderCompanyName();
QString placeholderUserLine();

} // namespace MenuEntries
