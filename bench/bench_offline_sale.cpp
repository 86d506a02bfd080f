// Selling with the line down: the time from the cashier's confirmation to the
// sale stored in the offline queue, for a run of sales, against the sample
// backend on loopback whose server check is never answered (a line that
// drops packets), with the server check's own time-out as it ships (5 s).
//
// Two ways of asking are measured side by side: a check before every sale,
// and the program's, which takes a check that found the server unreachable
// moments ago as the answer.
//
//   QT_QPA_PLATFORM=offscreen build/<release>/bench_offline_sale [--sales N]
#include "SaleTestEnv.h"
#include "core/api/ServerPingProbe.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QLoggingCategory>
#include <algorithm>
#include <cstdio>
#include <qcorotask.h>

namespace {

// The server check asked before every sale: the known answer is never taken.
class CheckEveryTime final : public InternetProbe
{
public:
    explicit CheckEveryTime(InternetProbe &inner)
        : m_inner(inner)
    {
    }
    QCoro::Task<bool> checkInternetConnection() override
    {
        const bool online = co_await m_inner.checkInternetConnection();
        co_return online;
    }

private:
    InternetProbe &m_inner;
};

struct Timings
{
    QList<double> ms; // one per sale, in order
    int queued = 0;
    int pings = 0;
};

Timings sell(bool checkEveryTime, int sales)
{
    SaleTest::Env env;
    env.server.on("GET", QString::fromLatin1(ServerPingProbe::kPath),
                  [](const FakeRequest &) { return FakeResponse::silence(); });
    ServerPingProbe ping(env.api, env.clock);
    CheckEveryTime everyTime(ping);
    env.checkoutProbe = checkEveryTime ? static_cast<InternetProbe *>(&everyTime) : &ping;
    env.makeScreen();

    Timings t;
    for (int n = 0; n < sales; ++n) {
        env.add(QStringLiteral("SUG-1"), 1);
        env.answerPanelWithCash(5000);
        QElapsedTimer timer;
        timer.start();
        const CheckoutOutcome out = QCoro::waitFor(env.flow->checkout());
        t.ms.append(static_cast<double>(timer.nsecsElapsed()) / 1e6);
        if (out.kind == CheckoutOutcome::Kind::Queued)
            ++t.queued;
        // Sales a second apart, as at a busy counter.
        env.clock.advance(std::chrono::seconds(1));
    }
    t.pings = static_cast<int>(env.server.requestsTo(QString::fromLatin1(ServerPingProbe::kPath)).size());
    return t;
}

void report(const char *name, const Timings &t)
{
    QList<double> rest = t.ms.mid(1);
    std::sort(rest.begin(), rest.end());
    const double median = rest.isEmpty() ? 0.0 : rest.at(rest.size() / 2);
    const double worst = rest.isEmpty() ? 0.0 : rest.last();
    double total = 0.0;
    for (double v : t.ms)
        total += v;
    std::printf("  %-34s first sale %7.1f ms | later sales: median %7.2f ms, worst %7.2f ms | %d sales in %.1f s, "
                "%d queued, %d server checks\n",
                name, t.ms.value(0), median, worst, static_cast<int>(t.ms.size()), total / 1000.0, t.queued, t.pings);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QLoggingCategory::setFilterRules(QStringLiteral("*.info=false\n*.debug=false\n*.warning=false"));
    int sales = 6;
    const QStringList args = app.arguments();
    const qsizetype at = args.indexOf(QStringLiteral("--sales"));
    if (at >= 0 && at + 1 < args.size())
        sales = std::max(2, args.at(at + 1).toInt());

    std::printf("bench_offline_sale: %d sales with the server check unanswered (time-out %lld ms)\n", sales,
                static_cast<long long>(ServerPingProbe::kTimeout.count()));
    const Timings every = sell(true, sales);
    report("a check before every sale:", every);
    const Timings known = sell(false, sales);
    report("the program (known unreachable):", known);
    const bool ok = every.queued == sales && known.queued == sales;
    std::printf("  %s\n", ok ? "OK" : "FAILED");
    return ok ? 0 : 1;
}
