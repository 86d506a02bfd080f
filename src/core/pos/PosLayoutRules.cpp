/*
 * Turns widths, flags, counts and customer or category records into the sizes, labels and choices
 * the selling page shows. The functions keep no state and change none of their arguments; the only
 * shared data is the constant category table, which three lookups read through findCategory(). The
 * column widths come first, and breakpointFor() expects the catalogue column's width, not the
 * page's. The customer functions build on customerName(), so a missing or non-text name is treated
 * alike by them.
 */
#include "core/pos/PosLayoutRules.h"
#include "core/format/Percent.h"

#include <QJsonDocument>
#include <cmath>
#include <iterator>

namespace PosLayout {

int catalogueColumnWidth(int pageWidth)
{
    // For a page 1280 wide, 1280 - 16 - 16 leaves 1248, and 1248 * 4 / 7 gives 713. Multiplying
    // first matters in whole numbers: 1248 / 7 * 4 would give 712. A page narrower than the
    // margins and gap gives 0, not a negative width.
    const int free = std::max(0, pageWidth - 2 * kPageMargin - kColumnGap);
    return free * 4 / 7;
}

int cartColumnWidth(int pageWidth)
{
    const int free = std::max(0, pageWidth - 2 * kPageMargin - kColumnGap);
    // Takes the remainder instead of computing three sevenths, so the two columns always fill the
    // free width exactly: 1248 - 713 = 535.
    return free - catalogueColumnWidth(pageWidth);
}

Breakpoint breakpointFor(int catalogueWidth)
{
    // Wide is tested first because isMediumOrWide() holds for it as well. The limits are
    // exclusive: 768 is still Medium and 480 still Narrow. A page must be 1378 wide before its
    // catalogue column reaches 769 and counts as Wide.
    if (isWide(catalogueWidth))
        return Breakpoint::Wide;
    return isMediumOrWide(catalogueWidth) ? Breakpoint::Medium : Breakpoint::Narrow;
}

QString searchHint(bool scannerMode, bool fetchingItems, bool wide)
{
    // Scanner mode wins over loading when both hold. searchEnabled() is false in exactly the two
    // cases that get their own text here.
    if (scannerMode)
        return QStringLiteral("Scanner Active - Search Disabled");
    if (fetchingItems)
        return QStringLiteral("Loading items...");
    return wide ? QStringLiteral("Search Products") : QStringLiteral("Search Products...");
}

bool searchEnabled(bool scannerMode, bool fetchingItems)
{
    return !scannerMode && !fetchingItems;
}

int litProgressDots(double progress)
{
    static constexpr double kSteps[] = {0.16, 0.33, 0.5, 0.66, 0.83, 0.95};
    int lit = 0;
    // A dot lights only once progress has passed its step: 0.5 lights two dots, 0.95 five, and 1.0
    // all six.
    for (double step : kSteps)
        lit += progress > step ? 1 : 0;
    return lit;
}

QString progressPercent(double progress, const QString &statusMessage)
{
    // The message only decides whether a percentage is shown; its text is not used. `progress` is
    // a fraction, so 0.5 is passed on as 50.
    if (statusMessage.isEmpty())
        return QString();
    return Percent::text(progress * 100.0);
}

PendingCounts countPending(const QStringList &entries)
{
    PendingCounts counts;
    counts.total = static_cast<int>(entries.size());
    for (const QString &entry : entries) {
        const QJsonDocument doc = QJsonDocument::fromJson(entry.toUtf8());
        // An entry that does not decode to an object still counts in the total, but not as failed.
        // The state must match "failed" exactly.
        if (doc.isObject() && doc.object().value(QLatin1String("state")).toString() == QLatin1String("failed"))
            ++counts.failed;
    }
    return counts;
}

QString pendingBadgeText(int total)
{
    if (total < 1)
        return QString();
    return total > 9 ? QStringLiteral("9+") : QString::number(total);
}

QString heldBadgeText(int count)
{
    return count < 1 ? QString() : QString::number(count);
}

CheckoutLabel checkoutLabel(bool processing, bool creditSale)
{
    if (processing)
        return CheckoutLabel::Disabled;
    return creditSale ? CheckoutLabel::Credit : CheckoutLabel::Checkout;
}

QString checkoutText(CheckoutLabel label)
{
    switch (label) {
    case CheckoutLabel::Disabled:
        return QStringLiteral("Disabled");
    case CheckoutLabel::Credit:
        return QStringLiteral("Credit");
    case CheckoutLabel::Checkout:
        // Leaves the switch for the return below, which also gives any value outside the enum a
        // text.
        break;
    }
    return QStringLiteral("Checkout");
}

int invoicesPanelWidth(int screenWidth)
{
    // The share is smaller only in the middle band, from 1201 to 1400. A screen of 1200 gives
    // 1140, while 1201 gives 1080, the fraction being cut off.
    const double factor = screenWidth > 1400 ? 0.95 : screenWidth > 1200 ? 0.9 : 0.95;
    return static_cast<int>(screenWidth * factor);
}

int expensePanelWidth(int screenWidth)
{
    // The share shrinks as the screen grows, and each limit belongs to the band below it: 900
    // takes 0.85. A screen of 1300 gives 975.
    const double factor = screenWidth > 1400 ? 0.7 : screenWidth > 1200 ? 0.75 : screenWidth > 900 ? 0.8 : 0.85;
    return static_cast<int>(screenWidth * factor);
}

QString customerName(const QJsonObject &customer)
{
    const QJsonValue v = customer.value(QLatin1String("customer_name"));
    return v.isString() ? v.toString() : QString();
}

QString suggestionTitle(const QJsonObject &customer)
{
    QString title = customerName(customer);
    if (title.isEmpty())
        title = customer.value(QLatin1String("name")).toString();
    return title.isEmpty() ? QStringLiteral("Unknown") : title;
}

QString chosenText(const QJsonObject &customer)
{
    const QString name = customerName(customer);
    return name.isEmpty() ? customer.value(QLatin1String("name")).toString() : name;
}

bool isDefaultCustomer(const QJsonObject &customer, const QString &defaultCustomer)
{
    // Without a configured default no customer matches. The first test is needed because a
    // customer without a name would otherwise equal the empty default.
    return !defaultCustomer.isEmpty() && customerName(customer) == defaultCustomer;
}

QString customerHint(const QJsonObject &selected)
{
    const QString name = customerName(selected);
    // Only `customer_name` is used here; there is no fallback to `name` as in chosenText().
    return selected.isEmpty() || name.isEmpty() ? QStringLiteral("Search for a customer...") : name;
}

FieldSuffix fieldSuffix(const QString &text, const QJsonObject &selected, const QString &defaultCustomer)
{
    // Text in the field comes first, so the badge is hidden while the cashier types even if the
    // default customer is selected.
    if (!text.isEmpty())
        return FieldSuffix::Clear;
    return isDefaultCustomer(selected, defaultCustomer) ? FieldSuffix::DefaultBadge : FieldSuffix::None;
}

QList<QJsonObject> filterCustomers(const QList<QJsonObject> &customers, const QString &text)
{
    if (text.isEmpty())
        return customers;
    const QString needle = text.toLower();
    QList<QJsonObject> matches;
    for (const QJsonObject &c : customers) {
        const QString name = customerName(c);
        // Customers without a `customer_name` appear only in the unfiltered list. The search
        // matches anywhere in the name, so "an" finds "Hannah", and the list order is kept.
        if (!name.isEmpty() && name.toLower().contains(needle))
            matches.append(c);
    }
    return matches;
}

FocusLossAction focusLossAction(const QString &text, const QJsonObject &selected)
{
    // With a customer selected, an emptied field gets the name back and typed text is left alone.
    // With none selected the text does not matter: a selection has to be made.
    if (!selected.isEmpty())
        return text.isEmpty() ? FocusLossAction::RestoreSelectedName : FocusLossAction::Nothing;
    return FocusLossAction::EnsureSelected;
}

QJsonObject defaultOrFirstCustomer(const QList<QJsonObject> &customers, const QString &defaultCustomer)
{
    for (const QJsonObject &c : customers)
        if (isDefaultCustomer(c, defaultCustomer))
            return c;
    return customers.isEmpty() ? QJsonObject() : customers.first();
}

QString categoryButtonCaption(const QString *selected)
{
    // A null pointer means no category is chosen. A pointer to an empty string counts as a choice.
    return selected ? QStringLiteral("SELECTED") : QStringLiteral("FILTER BY");
}

QString categoryButtonLabel(const QString *selected)
{
    if (!selected)
        return QStringLiteral("Category");
    // Up to 15 characters are shown whole. Longer names are cut to 12 plus three dots, 15 again:
    // "Office Furniture" (16) becomes "Office Furni...".
    return selected->size() > 15 ? selected->left(12) + QStringLiteral("...") : *selected;
}

QStringList filterCategories(const QStringList &categories, const QString &query)
{
    if (query.isEmpty())
        return categories;
    const QString needle = query.toLower();
    QStringList matches;
    for (const QString &c : categories)
        if (c.toLower().contains(needle))
            matches.append(c);
    return matches;
}

namespace {
struct CategoryEntry
{
    const char *name;
    const char *description;
    CategoryIcon icon;
};
// The order is part of the result, since categoryIndex() returns the position and the colours
// follow it. A new entry belongs at the end; one put in the middle would shift the index of every
// entry after it.
constexpr CategoryEntry kCategories[] = {
    {"Electronics", "Gadgets, devices & accessories", CategoryIcon::Electronics},
    {"Clothing", "Fashion & apparel", CategoryIcon::Clothing},
    {"Food", "Fresh & packaged foods", CategoryIcon::Food},
    {"Beverages", "Drinks & refreshments", CategoryIcon::Beverages},
    {"Books", "Books & stationery", CategoryIcon::Books},
    {"Home", "Home & living essentials", CategoryIcon::Home},
    {"Sports", "Sports gear & equipment", CategoryIcon::SportsBeauty},
    {"Beauty", "Beauty & personal care", CategoryIcon::SportsBeauty},
    {"Toys", "Toys & games", CategoryIcon::Toys},
    {"Furniture", "Home & office furniture", CategoryIcon::Furniture},
    {"Groceries", "Daily essentials", CategoryIcon::Groceries},
    {"Pharmacy", "Health & wellness products", CategoryIcon::Pharmacy},
};

// Returns a pointer into the constant table, or null for an unknown name. It stays valid for the
// whole run, and categoryIndex() relies on it pointing into kCategories.
const CategoryEntry *findCategory(const QString &name)
{
    for (const CategoryEntry &e : kCategories)
        if (name == QLatin1String(e.name))
            return &e;
    return nullptr;
}
} // namespace

int categoryIndex(const QString &name)
{
    const CategoryEntry *e = findCategory(name);
    // The distance from the table's start is the index: "Electronics" gives 0, "Books" 4.
    return e ? int(e - std::begin(kCategories)) : -1;
}

QString categoryDescription(const QString &name)
{
    const CategoryEntry *e = findCategory(name);
    return e ? QString::fromUtf8(e->description) : QStringLiteral("Browse products in this category");
}

CategoryIcon categoryIcon(const QString &name)
{
    const CategoryEntry *e = findCategory(name);
    return e ? e->icon : CategoryIcon::Generic;
}

int categoryItemCount(const QHash<QString, int> &counts, const QString &name)
{
    return counts.value(name, 0);
}

int totalItemsCount(const QHash<QString, int> &counts)
{
    int total = 0;
    for (int n : counts)
        total += n;
    return total;
}

QString formatCount(qint64 count)
{
    const bool negative = count < 0;
    // The sign is set aside so that it does not count as a digit; otherwise -123456 would become
    // "-,123,456".
    QString digits = QString::number(negative ? -count : count);
    // Works from the right, so an inserted comma does not move the positions still to come. For
    // 1234567 commas go in at 4 and then at 1. Three digits start at 0 and get none.
    for (qsizetype i = digits.size() - 3; i > 0; i -= 3)
        digits.insert(i, u',');
    return negative ? u'-' + digits : digits;
}

} // namespace PosLayout
