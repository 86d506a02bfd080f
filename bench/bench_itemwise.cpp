// The item-wise sales report over a busy day: 5,000 invoices of five lines
// each (800 distinct items, 12 users), aggregated, then re-filtered, sorted
// and searched as the screen does on each click or key press.
//
//   build/<release>/bench_itemwise
#include "core/reports/ItemwiseReport.h"
#include "core/reports/ItemwiseSales.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QJsonArray>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

// Builds a fixed set of invoices and users in memory, then times the aggregation, the opening of a
// report and the user's actions on one that stays open. busyDay and the user list both take
// addresses from userOf, so invoice owners match listed users. Each figure is a median from
// medianMs, and the actions on the shared report run in sequence, so each starts from the state
// the one before left.
constexpr int kInvoices = 5000;
constexpr int kLines = 5;
constexpr int kItems = 800;
constexpr int kUsers = 12;
// Odd, so the median is a true middle value: index 7 of 15 sorted times.
constexpr int kRuns = 15;

// Wraps at kUsers, so invoice 15 and invoice 3 both belong to cashier3.
QString userOf(int n)
{
    return QStringLiteral("cashier%1@shop.test").arg(n % kUsers);
}

QList<QJsonObject> busyDay()
{
    QList<QJsonObject> out;
    out.reserve(kInvoices);
    // The fixed start value makes every run of the bench build the same invoices, so timings can
    // be compared.
    quint32 seed = 7;
    auto next = [&seed] {
        // Unsigned 32-bit arithmetic wraps on overflow by definition, and the generator relies on
        // that.
        seed = seed * 1664525u + 1013904223u;
        // The low bits of such a generator repeat after short cycles, so they are dropped. The 24
        // bits left also fit an int without turning negative.
        return seed >> 8;
    };
    for (int n = 0; n < kInvoices; ++n) {
        QJsonArray items;
        for (int k = 0; k < kLines; ++k) {
            // Lines are drawn independently, so one invoice can hold the same item twice.
            const int item = int(next() % kItems);
            const int qty = 1 + int(next() % 6);
            // The rate depends on the item alone, so an item costs the same on every invoice: item
            // 85 gives 500 + 250 * 5 = 1750.
            const double rate = 500.0 + 250.0 * (item % 40);
            QJsonObject line;
            line.insert(QStringLiteral("item_code"), QStringLiteral("ITEM-%1").arg(item, 4, 10, QLatin1Char('0')));
            line.insert(QStringLiteral("item_name"), QStringLiteral("Sample product %1").arg(item));
            line.insert(QStringLiteral("uom"), QStringLiteral("Nos"));
            line.insert(QStringLiteral("qty"), qty);
            line.insert(QStringLiteral("rate"), rate);
            line.insert(QStringLiteral("amount"), rate * qty);
            items.append(line);
        }
        QJsonObject inv;
        inv.insert(QStringLiteral("name"), QStringLiteral("ACC-SINV-2026-%1").arg(n, 5, 10, QLatin1Char('0')));
        inv.insert(QStringLiteral("owner"), userOf(n));
        inv.insert(QStringLiteral("status"), n % 3 ? QStringLiteral("Paid") : QStringLiteral("Unpaid"));
        // The day runs from 1 to 7, so the single digit after the 0 is enough and each date lies
        // within the report's range. Invoice 9 gets 2026-03-03.
        inv.insert(QStringLiteral("posting_date"), QStringLiteral("2026-03-0%1").arg(1 + n % 7));
        inv.insert(QStringLiteral("items"), items);
        out.append(inv);
    }
    return out;
}

// Each run has its own timer, so sorting and storing the times stay out of the figures.
double medianMs(const std::function<void()> &work)
{
    std::vector<double> times;
    for (int i = 0; i < kRuns; ++i) {
        QElapsedTimer t;
        t.start();
        work();
        times.push_back(double(t.nsecsElapsed()) / 1e6);
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QList<QJsonObject> invoices = busyDay();
    QList<QJsonObject> users;
    for (int u = 0; u < kUsers; ++u) {
        QJsonObject entry;
        entry.insert(QStringLiteral("email"), userOf(u));
        entry.insert(QStringLiteral("full_name"), QStringLiteral("Cashier %1").arg(u));
        users.append(entry);
    }
    const QDateTime start(QDate(2026, 3, 1), QTime(0, 0));
    const QDateTime end(QDate(2026, 3, 7), QTime(23, 59, 59));

    int rows = 0;
    // Also keeps the row count for the heading; it is the same in each run because the input does
    // not change.
    const double aggregate = medianMs([&] { rows = int(Itemwise::aggregate(invoices, start, end, users).rows.size()); });
    ItemwiseReport report(start, end, invoices, true, users);
    // The report is built and destroyed within each run, so both are timed.
    const double open = medianMs([&] { ItemwiseReport r(start, end, invoices, true, users); });
    // Works on the shared report, so each run toggles the order left by the previous one.
    const double sort = medianMs([&] { report.toggleSort(ItemwiseSortColumn::Name); });
    // Choosing and clearing are timed as one figure. Clearing also gives the next run, and the
    // search after it, a report showing all users.
    const double userFilter = medianMs([&] {
        report.selectUser(userOf(3));
        report.selectUser(std::nullopt);
    });
    const double search = medianMs([&] {
        report.setSearchText(QStringLiteral("product 12"));
        report.setSearchText(QString());
    });

    std::printf("item-wise report: %d invoices x %d lines -> %d items, %d users (median of %d runs)\n", kInvoices,
                kLines, rows, kUsers, kRuns);
    std::printf("  aggregate                 %8.2f ms\n", aggregate);
    std::printf("  open (aggregate + sort)   %8.2f ms\n", open);
    std::printf("  toggle sort by name       %8.2f ms\n", sort);
    std::printf("  choose a user, then all   %8.2f ms\n", userFilter);
    std::printf("  search, then clear        %8.2f ms\n", search);
    return 0;
}
