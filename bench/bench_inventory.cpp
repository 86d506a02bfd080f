// The inventory overview with a large catalogue: conversion, search per
// keystroke, level filters, paging and painting one page of rows.
//
//   QT_QPA_PLATFORM=offscreen build/<folder>/bench_inventory [--items 50000]
#include "FixedSession.h"
#include "ManualClock.h"
#include "SampleCatalogue.h"
#include "TestProfile.h"
#include "core/api/ApiClient.h"
#include "core/catalogue/ItemFetchService.h"
#include "ui/inventory/InventoryItemDelegate.h"
#include "core/inventory/InventoryListModel.h"
#include "core/inventory/InventoryState.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QJsonArray>
#include <QLoggingCategory>
#include <QNetworkAccessManager>
#include <QPainter>
#include <QStyleOptionViewItem>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

// Generates a catalogue, times its conversion to a snapshot, then drives one InventoryState
// through search, level filters and paging, and finally paints rows from the model built on it.
// Each step is a plain blocking call timed by ms; repeat, or a vector filled by hand, turns the
// times into the Stats that line prints. The state carries over from step to step, so search and
// filter are cleared before paging starts, and painting uses the rows that paging leaves behind.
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

// Needs n of at least 1, since an empty vector has no middle or last element. After the sort, n =
// 5 takes index 2 as the median; an even n takes the upper of the two middle values.
Stats repeat(int n, const std::function<void()> &fn)
{
    std::vector<double> times;
    for (int i = 0; i < n; ++i)
        times.push_back(ms(fn));
    std::sort(times.begin(), times.end());
    return {times[times.size() / 2], times.back()};
}

void line(const char *what, const Stats &s)
{
    std::printf("%-44s median %8.2f ms   worst %8.2f ms\n", what, s.median, s.worst);
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QLoggingCategory::setFilterRules(QStringLiteral("*.info=false\n*.debug=false"));
    int count = 50000;
    const QStringList args = app.arguments();
    // Index 0 is the program itself and -1 means the option is absent; either way, or with no
    // value after it, the default count stays.
    const qsizetype at = args.indexOf(QStringLiteral("--items"));
    if (at > 0 && at + 1 < args.size())
        count = args.at(at + 1).toInt();

    QList<ItemRecord> catalogue;
    const QJsonArray raw = SampleCatalogue::items(count, 7);
    catalogue.reserve(raw.size());
    for (const QJsonValue &v : raw)
        catalogue.append(ItemRecord::fromJson(v.toObject()));
    std::printf("Inventory overview, %d catalogue items\n", count);

    std::shared_ptr<const InventorySnapshot> snap;
    // Each run replaces the snapshot of the run before, so letting go of the old one is part of
    // the time. The last one stays for the counts printed below.
    line("conversion (records, counters, search text)", repeat(5, [&] { snap = InventorySnapshot::build(catalogue); }));
    std::printf("  %lld records listed, %d low, %d critical, %d out of stock\n",
                static_cast<long long>(snap->items.size()), snap->lowStockCount, snap->criticalCount, snap->outOfStockCount);

    // The state as the screen drives it.
    TestProfile profile;
    ManualClock clock;
    clock.setAutoAdvance(true); // page pauses end at once: only the work is timed
    QNetworkAccessManager nam;
    FixedSession session;
    ApiClient api(nam, clock, &session);
    ItemFetchService items(api, *profile.prefs, clock);
    InventoryState state(items, session, api, clock, nullptr, QString());
    // Built before the timed calls, so the work it does in answer to a change of state counts in
    // them.
    InventoryListModel model(state);
    line("processItems (conversion + first page)", repeat(3, [&] { state.processItems(catalogue); }));

    // Typing "sugar", then clearing it, key by key.
    const QString word = QStringLiteral("sugar");
    // One round is ten key presses: prefixes of 1 to 5 letters while typing, then 4 down to 0
    // while deleting. Five rounds give 50 times, and each round ends with nothing typed.
    std::vector<double> keys;
    for (int round = 0; round < 5; ++round) {
        for (int i = 1; i <= word.size(); ++i)
            keys.push_back(ms([&] { state.setSearchText(word.left(i)); }));
        for (int i = word.size() - 1; i >= 0; --i)
            keys.push_back(ms([&] { state.setSearchText(word.left(i)); }));
    }
    std::sort(keys.begin(), keys.end());
    line("search keystroke (filter + first page)", {keys[keys.size() / 2], keys.back()});
    line("search, rare code fragment", repeat(9, [&] { state.setSearchText(QStringLiteral("itm-049")); }));
    state.setSearchText(QString());

    // kAll comes last, which leaves the list unfiltered for the next step.
    for (const QString &level : {StockLevels::kLowStock, StockLevels::kCritical, StockLevels::kOutOfStock, StockLevels::kAll}) {
        // Holds the bytes that constData() points to until line has printed them.
        const QByteArray name = "level filter " + level.toUtf8();
        line(name.constData(), repeat(9, [&] { state.setSelectedFilter(level); }));
    }
    line("search + level filter", repeat(9, [&] {
             state.setSelectedFilter(StockLevels::kLowStock);
             state.setSearchText(QStringLiteral("rice"));
         }));
    // Paging must start from the whole list; with the search and the level still set there would
    // be fewer pages to append.
    state.setSearchText(QString());
    state.setSelectedFilter(StockLevels::kAll);

    // Paging: 100 pages of 20 appended one by one.
    std::vector<double> pages;
    // hasMore() ends the loop early when a small catalogue runs out before 100 pages.
    for (int i = 0; i < 100 && state.hasMore(); ++i)
        pages.push_back(ms([&] { state.loadMoreItems(); }));
    std::sort(pages.begin(), pages.end());
    line("append one page of 20 (model rows inserted)", {pages[pages.size() / 2], pages.back()});
    std::printf("  %d rows displayed\n", model.rowCount());

    // Painting one screen of rows.
    InventoryItemDelegate delegate;
    // As tall as 20 rows, so no row is clipped away and painted for free. Premultiplied ARGB is a
    // format Qt's raster painter handles quickly.
    QImage image(560, InventoryItemDelegate::kRowHeight * 20, QImage::Format_ARGB32_Premultiplied);
    line("paint 20 rows", repeat(9, [&] {
             // Created inside the timed work, so beginning and ending the painter is counted in
             // each run.
             QPainter p(&image);
             QStyleOptionViewItem option;
             for (int r = 0; r < 20; ++r) {
                 // Rows are stacked from the top: row 3 starts at three row heights.
                 option.rect = QRect(0, r * InventoryItemDelegate::kRowHeight, 560, InventoryItemDelegate::kRowHeight);
                 delegate.paint(&p, option, model.index(r));
             }
         }));
    return 0;
}
