#pragma once

#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>

// The selling page's layout decisions: pure functions of the state they read,
// so that every breakpoint, badge and label can be checked without a screen.
namespace PosLayout {

inline constexpr int kPageMargin = 8;
inline constexpr int kColumnGap = 16;

// The catalogue column's width for a page this wide: four sevenths of what
// the margins and the gap between the columns leave.
int catalogueColumnWidth(int pageWidth);
int cartColumnWidth(int pageWidth);

// Breakpoints are taken on the catalogue column's width.
enum class Breakpoint { Narrow, Medium, Wide };
Breakpoint breakpointFor(int catalogueWidth);
inline bool isWide(int catalogueWidth) { return catalogueWidth > 768; }
inline bool isMediumOrWide(int catalogueWidth) { return catalogueWidth > 480; }

QString searchHint(bool scannerMode, bool fetchingItems, bool wide);
bool searchEnabled(bool scannerMode, bool fetchingItems);
// How many of the six progress dots are lit.
int litProgressDots(double progress);
// "" while no status message is shown, else "NN%".
QString progressPercent(double progress, const QString &statusMessage);

// Queued sales: every entry counts; failed ones decode to {"state": "failed"}.
struct PendingCounts
{
    int total = 0;
    int failed = 0;
};
PendingCounts countPending(const QStringList &entries);
// "" for none, "1" to "9", then "9+".
QString pendingBadgeText(int total);
// The held-sales badge on "Load": the full number, "" for none.
QString heldBadgeText(int count);

// The checkout button's label, by the first state that applies.
enum class CheckoutLabel { Disabled, Credit, Checkout };
CheckoutLabel checkoutLabel(bool processing, bool creditSale);
QString checkoutText(CheckoutLabel label);

// Panel widths of the sheets opened from the page, for a screen this wide.
int invoicesPanelWidth(int screenWidth);
int expensePanelWidth(int screenWidth);

// ---- customer field
QString customerName(const QJsonObject &customer);
// A suggestion's title: `customer_name`, else `name`, else "Unknown".
QString suggestionTitle(const QJsonObject &customer);
// The field's text once a customer is chosen: `customer_name`, else `name`.
QString chosenText(const QJsonObject &customer);
bool isDefaultCustomer(const QJsonObject &customer, const QString &defaultCustomer);
QString customerHint(const QJsonObject &selected);
// The end of the field: a clear button while there is text, the "DEFAULT"
// badge while it is empty and the default customer is selected.
enum class FieldSuffix { None, Clear, DefaultBadge };
FieldSuffix fieldSuffix(const QString &text, const QJsonObject &selected, const QString &defaultCustomer);
// All customers for an empty text, else those whose name contains it (any case).
QList<QJsonObject> filterCustomers(const QList<QJsonObject> &customers, const QString &text);
// What leaving the field does.
enum class FocusLossAction { Nothing, RestoreSelectedName, EnsureSelected };
FocusLossAction focusLossAction(const QString &text, const QJsonObject &selected);
// The default customer, else the first; empty when the list is empty.
QJsonObject defaultOrFirstCustomer(const QList<QJsonObject> &customers, const QString &defaultCustomer);

// ---- item group picker
QString categoryButtonCaption(const QString *selected);
QString categoryButtonLabel(const QString *selected);
QStringList filterCategories(const QStringList &categories, const QString &query);
// The place of a named group among the picker's known groups (its colour in
// ui/style follows it); -1 for any other name. Exact and case-sensitive.
int categoryIndex(const QString &name);
QString categoryDescription(const QString &name);
// Icons: one per named group (Sports and Beauty share one), the generic one otherwise.
enum class CategoryIcon {
    Electronics, Clothing, Food, Beverages, Books, Home, SportsBeauty, Toys, Furniture, Groceries, Pharmacy, Generic
};
CategoryIcon categoryIcon(const QString &name);
int categoryItemCount(const QHash<QString, int> &counts, const QString &name);
int totalItemsCount(const QHash<QString, int> &counts);
// Thousands commas: 1234567 → "1,234,567".
QString formatCount(qint64 count);

} // namespace PosLayout
