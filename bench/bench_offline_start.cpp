// Starting the till with the line down: the time from the selling page's
// start until the customer field lists the customers kept from the last
// session (245) and takes input, against the sample backend on loopback whose
// server check and customer list get no answer (a line that drops packets).
//
// Two starts are measured: right after the line dropped (no check has found
// it yet), and with a check moments ago that found the server unreachable.
//
//   QT_QPA_PLATFORM=offscreen build/<release>/bench_offline_start [--runs N] [--limit SECONDS]
#include "PosTestEnv.h"
#include "core/api/ServerPingProbe.h"
#include "core/pos/PosCustomerService.h"
#include "ui/pos/CustomerPanel.h"
#include "ui/pos/CustomerTypeAhead.h"
#include "ui/pos/SupermarketPOS.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLineEdit>
#include <QLoggingCategory>
#include <QSignalSpy>
#include <algorithm>
#include <cstdio>
#include <memory>
#include <qcorotask.h>

namespace {

constexpr int kKept = 245;

struct Run
{
    double ms = -1.0; // -1: not within the limit
    int customerCalls = 0;
};

Run startOnce(bool knownUnreachable, int limitSeconds)
{
    PosTestEnv env;
    QJsonArray rows;
    for (int i = 1; i <= kKept; ++i) {
        const QString name = QStringLiteral("Kept Customer %1").arg(i);
        rows.append(QJsonObject{{QStringLiteral("name"), name}, {QStringLiteral("customer_name"), name}});
    }
    env.profile.prefs->setString(PosCustomerService::cacheKey(QString::fromLatin1(SampleBackend::kDemoUser)),
                                 QString::fromUtf8(QJsonDocument(rows).toJson(QJsonDocument::Compact)));
    const auto lost = [](const FakeRequest &) { return FakeResponse::silence(); };
    env.server.on("GET", QString::fromLatin1(ServerPingProbe::kPath), lost);
    env.server.onMethod("GET", QStringLiteral("customer.get_customer_details"), lost);
    env.server.onMethod("GET", QStringLiteral("payment_entry.mode_of_payment"), lost);
    env.probe.setOnline(false);

    // The check as the program makes it, over a shorter wait for its answer
    // (the measure starts after it).
    ServerPingProbe ping(env.api, env.clock, std::chrono::milliseconds(300));
    AppContext ctx = env.contextWith({.probe = &ping});
    env.items->setProbe(&ping);
    if (knownUnreachable && QCoro::waitFor(ping.checkInternetConnection()))
        qFatal("the server check was answered");

    Run run;
    QElapsedTimer timer;
    timer.start();
    auto screen = std::make_unique<SupermarketPOS>(ctx);
    QSignalSpy started(screen.get(), &SupermarketPOS::syncPendingTransactionsDue);
    screen->resize(1200, 800);
    screen->show();
    const bool ready = QTest::qWaitFor(
        [&] {
            return !started.isEmpty() && !screen->customerPanel()->isShowingLoading()
                && screen->customers().customers().size() == kKept
                && screen->customerPanel()->typeAhead()->field()->isEnabled();
        },
        limitSeconds * 1000);
    if (ready)
        run.ms = static_cast<double>(timer.nsecsElapsed()) / 1e6;
    // A call on its way when the field was ready reaches the server by now.
    QTest::qWait(200);
    run.customerCalls = static_cast<int>(env.server.requestsTo(QStringLiteral("customer.get_customer_details")).size());
    screen.reset();
    env.items->setProbe(nullptr);
    return run;
}

void report(const char *name, const QList<Run> &runs)
{
    QList<double> ms;
    int late = 0;
    int calls = 0;
    for (const Run &r : runs) {
        if (r.ms < 0)
            ++late;
        else
            ms.append(r.ms);
        calls += r.customerCalls;
    }
    std::sort(ms.begin(), ms.end());
    if (ms.isEmpty()) {
        std::printf("  %-40s never within the limit (%d runs)\n", name, static_cast<int>(runs.size()));
        return;
    }
    std::printf("  %-40s median %8.1f ms, best %8.1f ms, worst %8.1f ms | %d of %d runs in time | %d customer calls reached the server\n",
                name, ms.at(ms.size() / 2), ms.first(), ms.last(), static_cast<int>(ms.size()),
                static_cast<int>(runs.size()), calls);
    Q_UNUSED(late);
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QLoggingCategory::setFilterRules(QStringLiteral("*.info=false\n*.debug=false\n*.warning=false"));
    int runs = 5;
    int limit = 40;
    const QStringList args = app.arguments();
    if (const qsizetype at = args.indexOf(QStringLiteral("--runs")); at >= 0 && at + 1 < args.size())
        runs = std::max(1, args.at(at + 1).toInt());
    if (const qsizetype at = args.indexOf(QStringLiteral("--limit")); at >= 0 && at + 1 < args.size())
        limit = std::max(1, args.at(at + 1).toInt());

    std::printf("bench_offline_start: %d kept customers, the server check and the customer list unanswered "
                "(customers time-out %lld s), %d runs each, limit %d s\n",
                kKept, static_cast<long long>(PosCustomerService::kTimeout.count()), runs, limit);
    bool ok = true;
    for (const bool known : {false, true}) {
        QList<Run> all;
        for (int i = 0; i < runs; ++i)
            all.append(startOnce(known, limit));
        report(known ? "known unreachable (a check moments ago):" : "the line just dropped (not yet known):", all);
        ok = ok && std::all_of(all.cbegin(), all.cend(), [](const Run &r) { return r.ms >= 0; });
    }
    std::printf("  %s\n", ok ? "OK" : "SLOW: the field did not list the kept customers within the limit");
    return ok ? 0 : 1;
}
