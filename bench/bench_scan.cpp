// From a scanned code to a cart line with a large catalogue:
//   QT_LOGGING_RULES="*.info=false" bench_scan [--items 50000] [--scans 5000]
// (without the logging rule the handler's progress lines are printed too).
// The catalogue is the sample backend's (EAN-13 item barcodes, item codes,
// carton and dozen barcodes). Each scan runs the whole handler: the look-up,
// the unit and price choice, the stock check and the cart operation with the
// stock recount, with the grid's and the cart's models listening as on the
// selling page. The cart is emptied every 100 scans (untimed), so it holds up
// to 100 lines.
#include "RecordingNotifier.h"
#include "SampleCatalogue.h"
#include "core/catalogue/BarcodeIndex.h"
#include "core/pos/ItemListModel.h"
#include "core/pos/BarcodeScanHandler.h"
#include "core/pos/CartListModel.h"
#include "core/pos/PosState.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QJsonArray>
#include <algorithm>
#include <cstdio>
#include <map>
#include <random>
#include <time.h>

namespace {

double ms(qint64 ns)
{
    return static_cast<double>(ns) / 1e6;
}

double percentile(std::vector<double> v, double p)
{
    if (v.empty())
        return 0.0;
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, static_cast<size_t>(p * static_cast<double>(v.size())))];
}

// CPU time of this thread: a scan's own cost, without the time the system
// gave to other processes meanwhile (the wall time includes it).
qint64 threadCpuNs()
{
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return static_cast<qint64>(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

// A notifier that keeps nothing: the page's toasts are not what is measured.
class QuietNotifier final : public Notifier
{
public:
    void show(const QString &, const Options &) override {}
    void withdraw(const QString &) override {}
};

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addHelpOption();
    QCommandLineOption itemsOpt(QStringLiteral("items"), QStringLiteral("Catalogue size."), QStringLiteral("n"),
                                QStringLiteral("50000"));
    QCommandLineOption scansOpt(QStringLiteral("scans"), QStringLiteral("Scans to time."), QStringLiteral("n"),
                                QStringLiteral("5000"));
    parser.addOption(itemsOpt);
    parser.addOption(scansOpt);
    parser.process(app);
    const int itemCount = parser.value(itemsOpt).toInt();
    const int scanCount = parser.value(scansOpt).toInt();

    QList<ItemRecord> items;
    {
        const QJsonArray json = SampleCatalogue::items(itemCount, 1);
        items.reserve(json.size());
        for (const QJsonValue &v : json)
            items.append(ItemRecord::fromJson(v.toObject()));
    }

    // The codes a cashier scans: item barcodes, item codes, pack barcodes and a few unknown codes.
    std::mt19937 rng(42);
    std::vector<QString> codes;
    codes.reserve(static_cast<size_t>(scanCount));
    for (int i = 0; i < scanCount; ++i) {
        const ItemRecord &r = items.at(static_cast<qsizetype>(rng() % static_cast<quint32>(items.size())));
        const int kind = static_cast<int>(rng() % 20);
        if (kind < 9)
            codes.push_back(r.barcode);
        else if (kind < 14)
            codes.push_back(r.itemCode);
        else if (kind < 19)
            codes.push_back(r.uomDetails.size() > 1 ? r.uomDetails.last().barcode : r.barcode);
        else
            codes.push_back(QStringLiteral("999%1").arg(rng() % 1000000000));
    }

    QuietNotifier notifier;
    PosState state(&notifier);
    ItemListModel grid(state);
    CartListModel cart(state);
    BarcodeScanHandler handler(state, &notifier);

    QElapsedTimer t;
    BarcodeIndex standalone;
    std::vector<double> builds;
    for (int i = 0; i < 5; ++i) {
        t.restart();
        standalone.rebuild(items);
        builds.push_back(ms(t.nsecsElapsed()));
    }
    const double indexMs = percentile(builds, 0.5);

    // The page owns its catalogue alone (a shared list would be copied at the first stock move).
    t.restart();
    state.setItems(std::move(items));
    const double loadMs = ms(t.nsecsElapsed());

    // For comparison: one pass over the list in order, as a scan without the index would do.
    t.restart();
    int linearHits = 0;
    const int linearRuns = 50;
    for (int i = 0; i < linearRuns; ++i) {
        const QString &code = codes[static_cast<size_t>(i)];
        for (const ItemRecord &r : state.items()) {
            bool hit = r.barcode == code || r.itemCode == code;
            for (const UomDetail &u : r.uomDetails)
                hit = hit || u.barcode == code;
            if (hit) {
                ++linearHits;
                break;
            }
        }
    }
    const double linearMs = ms(t.nsecsElapsed()) / linearRuns;

    std::vector<double> times;
    std::vector<double> cpuTimes;
    times.reserve(codes.size());
    cpuTimes.reserve(codes.size());
    std::map<BarcodeScanHandler::Outcome, int> outcomes;
    for (size_t i = 0; i < codes.size(); ++i) {
        if (i % 100 == 0)
            state.clearCart();
        const qint64 cpu = threadCpuNs();
        t.restart();
        const BarcodeScanHandler::Result r = handler.handleBarcodeScan(codes[i]);
        times.push_back(ms(t.nsecsElapsed()));
        cpuTimes.push_back(ms(threadCpuNs() - cpu));
        ++outcomes[r.outcome];
    }

    std::printf("catalogue: %d items, %lld indexed texts\n", itemCount, static_cast<long long>(standalone.size()));
    std::printf("barcode index build (median of 5): %.1f ms; whole catalogue load into the page state: %.1f ms\n", indexMs, loadMs);
    std::printf("linear pass per look-up (not used, for comparison): %.2f ms (%d of %d found)\n", linearMs, linearHits,
                linearRuns);
    std::printf("scan to cart line, %zu scans, wall time: median %.3f ms, p99 %.3f ms, worst %.3f ms\n", times.size(),
                percentile(times, 0.5), percentile(times, 0.99), *std::max_element(times.begin(), times.end()));
    std::printf("scan to cart line, thread CPU time:   median %.3f ms, p99 %.3f ms, worst %.3f ms\n",
                percentile(cpuTimes, 0.5), percentile(cpuTimes, 0.99), *std::max_element(cpuTimes.begin(), cpuTimes.end()));
    const char *names[] = {"dropped", "not found", "no units", "no price", "out of stock", "insufficient stock",
                           "refused", "added", "increased"};
    std::printf("outcomes:");
    for (const auto &[o, n] : outcomes)
        std::printf(" %s %d;", names[static_cast<int>(o)], n);
    std::printf("\n");
    return 0;
}
