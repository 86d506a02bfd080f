// The request and transfer forms with a large catalogue, and the transfers
// viewer with a long list: processing of the catalogue into stock items, the
// item suggestions per keystroke, and the transfers' search per keystroke.
//
//   QT_QPA_PLATFORM=offscreen build/<folder>/bench_stock_requests [--items 50000] [--transfers 2000]
#include "FixedSession.h"
#include "ManualClock.h"
#include "SampleCatalogue.h"
#include "TestProfile.h"
#include "core/api/ApiClient.h"
#include "core/catalogue/ItemFetchService.h"
#include "core/platform/Worker.h"
#include "ui/transfers/MaterialTransferCardDelegate.h"
#include "core/transfers/MaterialTransferListModel.h"
#include "core/transfers/StockItemLoader.h"
#include "core/transfers/StockSuggestionModel.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QListView>
#include <QLoggingCategory>
#include <QNetworkAccessManager>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

// Times the steps behind the stock forms and the transfers viewer on generated data and prints a
// median and a worst time for each. Every measurement goes through ms(), called by repeat() for a
// fixed action or by typing() for a word entered key by key; sorted() reduces the times and line()
// prints them. The steps build on each other: the catalogue becomes stock items, the last
// processed result fills the loader, and the loader feeds the suggestion model. The transfers part
// uses rows of its own. Nothing is judged here: the exit code is 0 whatever the times are.
double ms(const std::function<void()> &fn)
{
    QElapsedTimer t;
    t.start();
    fn();
    return static_cast<double>(t.nsecsElapsed()) / 1e6;
}

struct Stats
{
    double median = 0;
    double worst = 0;
};

// Sorts its own copy and needs at least one time. The median is the element at size / 2: the third
// of 5, or the 26th of 50, with no averaging for even counts.
Stats sorted(std::vector<double> times)
{
    std::sort(times.begin(), times.end());
    return {times[times.size() / 2], times.back()};
}

// There is no warm-up run, so a slow first call shows up in the worst time.
Stats repeat(int n, const std::function<void()> &fn)
{
    std::vector<double> times;
    for (int i = 0; i < n; ++i)
        times.push_back(ms(fn));
    return sorted(times);
}

void line(const char *what, const Stats &s)
{
    std::printf("%-50s median %8.2f ms   worst %8.2f ms\n", what, s.median, s.worst);
}

// Position 0 is the program name, hence at > 0. A missing option, or one with no value after it,
// gives the fallback.
int argument(const QStringList &args, const QString &name, int fallback)
{
    const qsizetype at = args.indexOf(name);
    return at > 0 && at + 1 < args.size() ? args.at(at + 1).toInt() : fallback;
}

// Typing a word and clearing it again, key by key.
std::vector<double> typing(const QString &word, const std::function<void(const QString &)> &key)
{
    std::vector<double> times;
    for (int round = 0; round < 5; ++round) {
        for (int i = 1; i <= word.size(); ++i)
            times.push_back(ms([&] { key(word.left(i)); }));
        // Starts one key short of the full word and ends with empty text, so the next round begins
        // afresh. A word of 5 letters gives 10 times a round, 50 in all.
        for (int i = word.size() - 1; i >= 0; --i)
            times.push_back(ms([&] { key(word.left(i)); }));
    }
    return times;
}

// The remainders vary the rows in a repeatable way. Row 5 has 2 lines, ITM-00035 and ITM-00036,
// from Stores 5 to Shop 0, and is a Material Transfer; rows divisible by 3 are receipts.
QJsonObject transferRow(int i)
{
    QJsonArray lines;
    for (int l = 0; l < 1 + i % 4; ++l)
        lines.append(QJsonObject{{"item_code", QStringLiteral("ITM-%1").arg((i * 7 + l) % 50000, 5, 10, QLatin1Char('0'))},
                                 {"item_name", QStringLiteral("Sample item %1").arg(l)},
                                 {"qty", 1.5 * (l + 1)},
                                 {"uom", "Nos"},
                                 {"s_warehouse", QStringLiteral("Stores %1 - NS").arg(i % 9)},
                                 {"t_warehouse", QStringLiteral("Shop %1 - NS").arg(i % 5)},
                                 {"cost_center", "Main - NS"}});
    return QJsonObject{{"name", QStringLiteral("MAT-STE-2026-%1").arg(i, 5, 10, QLatin1Char('0'))},
                       {"posting_date", "2026-01-15"},
                       {"posting_time", "10:00:00"},
                       {"stock_entry_type", i % 3 ? "Material Transfer" : "Material Receipt"},
                       {"owner", QStringLiteral("clerk%1@shop.test").arg(i % 11)},
                       {"creation", "2026-01-15 10:00:00"},
                       {"items", lines}};
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QLoggingCategory::setFilterRules(QStringLiteral("*.info=false\n*.debug=false"));
    const QStringList args = app.arguments();
    const int count = argument(args, QStringLiteral("--items"), 50000);
    const int transferCount = argument(args, QStringLiteral("--transfers"), 2000);

    QList<ItemRecord> catalogue;
    const QJsonArray raw = SampleCatalogue::items(count, 7);
    catalogue.reserve(raw.size());
    for (const QJsonValue &v : raw)
        catalogue.append(ItemRecord::fromJson(v.toObject()));
    std::printf("Stock request and transfer forms, %d catalogue items; transfers viewer, %d transfers\n", count,
                transferCount);

    // Overwritten by every run below; what the loader gets in the end is the result of the last
    // worker run.
    StockSelectItems::Processed done;
    line("processItemsData, request form (cost centre)", repeat(5, [&] {
             done = StockSelectItems::processItemsData(catalogue, QStringLiteral("Main Store"), WarehouseKey::WarehouseName);
         }));
    line("processItemsData, transfer form (no cost centre)", repeat(5, [&] {
             done = StockSelectItems::processItemsData(catalogue, QString(), WarehouseKey::Name);
         }));
    std::printf("  %lld stock items kept\n", static_cast<long long>(done.items.size()));
    // As the forms run it: on a worker, the UI thread only resumed with the result.
    line("processItemsData on a worker, end to end", repeat(5, [&] {
             // The catalogue is captured by reference, not copied; it stays alive because
             // waitFor() returns only after the work is done.
             auto work = [&catalogue] {
                 return StockSelectItems::processItemsData(catalogue, QStringLiteral("Main Store"), WarehouseKey::Name);
             };
             done = QCoro::waitFor(runInWorker(std::move(work)));
         }));

    TestProfile profile;
    ManualClock clock;
    QNetworkAccessManager nam;
    FixedSession session;
    ApiClient api(nam, clock, &session);
    ItemFetchService items(api, *profile.prefs, clock);
    StockItemLoader loader(items, session, nullptr, WarehouseKey::Name);
    // Hands the items over directly, so the measurements below need no fetch.
    loader.setStockItems(done.items);

    // The suggestion panel as the completer shows it.
    StockSuggestionModel suggestions(loader);
    QListView panel;
    // Lets the view assume one row height instead of measuring each of the many rows.
    panel.setUniformItemSizes(true);
    panel.setModel(&suggestions);
    panel.resize(420, 300);
    panel.show();
    // Gets the first layout and paint done before timing starts.
    QCoreApplication::processEvents();
    const auto suggest = [&](const QString &typed) {
        suggestions.setFilter(typed);
        // repaint() draws at once; update() would leave the painting until after the timed call.
        panel.viewport()->repaint();
    };
    line("suggestions per keystroke (filter + panel paint)", sorted(typing(QStringLiteral("itm-0"), suggest)));
    line("suggestions, rare fragment", repeat(9, [&] { suggest(QStringLiteral("49999")); }));
    line("suggestions, empty text (every item)", repeat(9, [&] { suggest(QString()); }));

    // The transfers viewer's list.
    QList<MaterialTransfer> transfers;
    // A fixed time, given to both the parsing and the model, keeps runs comparable.
    const QDateTime now(QDate(2026, 1, 15), QTime(12, 0));
    for (int i = 0; i < transferCount; ++i)
        transfers.append(*MaterialTransfer::fromJson(transferRow(i), now));
    // The view owns neither model nor delegate, so both are declared before it and outlive it.
    MaterialTransferListModel model(now);
    model.setTransfers(transfers);
    MaterialTransferCardDelegate cards(model);
    QListView list;
    list.setModel(&model);
    list.setItemDelegate(&cards);
    list.resize(700, 800);
    list.show();
    QCoreApplication::processEvents();
    const auto search = [&](const QString &typed) {
        model.setSearchQuery(typed);
        model.filterTransfers();
        // Forces the layout now, so that its cost falls inside the timed call.
        list.doItemsLayout();
        list.viewport()->repaint();
    };
    line("transfers search per keystroke (filter + redraw)", sorted(typing(QStringLiteral("stores 3"), search)));
    // With the default 2000 transfers only rows 10 and 11 hold codes from ITM-00070 to ITM-00079,
    // so this text occurs in very few rows.
    line("transfers search, item code", repeat(9, [&] { search(QStringLiteral("itm-0007")); }));
    return 0;
}
