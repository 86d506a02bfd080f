// Draining the offline queue: 1,000 queued sales (three lines each) posted by
// one synchronisation run against the sample backend on loopback, with the
// event loop watched by a 5 ms timer that measures how late it fires.
//
//   QT_QPA_PLATFORM=offscreen build/<release>/bench_queue
#include "FakeInternetProbe.h"
#include "FakeServer.h"
#include "FixedSession.h"
#include "SampleBackend.h"
#include "SampleInvoices.h"
#include "TestProfile.h"
#include "core/api/ApiClient.h"
#include "core/platform/Clock.h"
#include "core/pos/PendingQueue.h"
#include "core/pos/PendingTransaction.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QLoggingCategory>
#include <QNetworkAccessManager>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <qcorotask.h>

namespace {

// Stores the encoded sales in the test profile's preferences, lets a PendingQueue load them from
// there, and times a single syncPendingTransactions() run through a real ApiClient. The sample
// backend counts the invoices it received, which gives a check that does not depend on the queue's
// own summary. Server, queue, watchdog and client share the main thread, so the server's work is
// part of both the drain time and the stalls. The exit code is 0 only when the counts agree and
// the longest stall stays within 50 ms.
constexpr int kSales = 1000;

// The item code depends on both arguments: n = 100 and k = 2 give 702 % 500 = 202, so ITEM-0202.
// The three lines of a sale get neighbouring numbers and so differ, and sale 500 has the same
// codes as sale 0.
QJsonObject line(int n, int k)
{
    const QString code = QStringLiteral("ITEM-%1").arg((n * 7 + k) % 500, 4, 10, QLatin1Char('0'));
    QJsonObject l;
    l.insert(QStringLiteral("item_code"), code);
    l.insert(QStringLiteral("name"), QStringLiteral("Sample item %1").arg(code));
    l.insert(QStringLiteral("item_name"), QStringLiteral("Sample item %1").arg(code));
    l.insert(QStringLiteral("qty"), 1 + k);
    l.insert(QStringLiteral("rate"), 1500.0 + 100 * k);
    l.insert(QStringLiteral("uom"), QStringLiteral("Nos"));
    l.insert(QStringLiteral("discountedRate"), 1500.0 + 100 * k);
    l.insert(QStringLiteral("discount_amount"), 0.0);
    return l;
}

// Each line is written twice, as an invoice line and as a cart line with other key names, both
// taken from one line() object so that they agree. The total does not depend on n: 1 x 1500 + 2 x
// 1600 + 3 x 1700 = 9800.
QString sale(int n)
{
    QJsonArray items;
    QJsonArray cart;
    double total = 0;
    for (int k = 0; k < 3; ++k) {
        const QJsonObject l = line(n, k);
        items.append(l);
        QJsonObject c;
        c.insert(QStringLiteral("name"), l.value(QLatin1String("name")));
        c.insert(QStringLiteral("item_code"), l.value(QLatin1String("item_code")));
        c.insert(QStringLiteral("quantity"), l.value(QLatin1String("qty")));
        c.insert(QStringLiteral("price"), l.value(QLatin1String("rate")));
        c.insert(QStringLiteral("uom"), QStringLiteral("Nos"));
        c.insert(QStringLiteral("totalPrice"), l.value(QLatin1String("rate")).toDouble() * l.value(QLatin1String("qty")).toInt());
        cart.append(c);
        total += c.value(QLatin1String("totalPrice")).toDouble();
    }
    QJsonObject pay;
    pay.insert(QStringLiteral("mode_of_payment"), QStringLiteral("Cash"));
    pay.insert(QStringLiteral("amount"), total);
    QJsonObject r;
    // Adding n to a fixed base gives each sale an id of its own; the same number goes into remarks
    // and timestamp.
    const QString id = QString::number(1768467600000LL + n);
    r.insert(QStringLiteral("pendingId"), id);
    r.insert(QStringLiteral("customer_name"), QStringLiteral("Customer %1").arg(n % 40));
    r.insert(QStringLiteral("paid_amount"), total);
    r.insert(QStringLiteral("date"), QStringLiteral("2026-01-15T10:00:00.000"));
    r.insert(QStringLiteral("remarks"), id);
    r.insert(QStringLiteral("items"), items);
    r.insert(QStringLiteral("is_pos"), 1);
    r.insert(QStringLiteral("update_stock"), 1);
    r.insert(QStringLiteral("discount_amount"), 0.0);
    r.insert(QStringLiteral("payments"), QJsonArray{pay});
    r.insert(QStringLiteral("is_credit_sale"), false);
    r.insert(QStringLiteral("invoiceAmount"), total);
    r.insert(QStringLiteral("state"), QStringLiteral("pending"));
    r.insert(QStringLiteral("cartItems"), cart);
    r.insert(QStringLiteral("sales_person"), QStringLiteral("cashier@shop.test"));
    r.insert(QStringLiteral("timestamp"), 1768467600000LL + n);
    r.insert(QStringLiteral("error"), QJsonValue::Null);
    return PendingTransaction::encode(r);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // Warnings are silenced too, so that log output does not add to the measured time.
    QLoggingCategory::setFilterRules(QStringLiteral("*.info=false\n*.debug=false\n*.warning=false"));

    FakeServer server;
    server.listen();
    SampleBackend backend(server);
    QNetworkAccessManager nam;
    SystemClock clock;
    TestProfile profile;
    FixedSession session;
    // The address is read after listen(), and the session is filled in before any request is made.
    session.base = server.baseUrl();
    session.creds = {QString::fromLatin1(SampleBackend::kApiKey), QString::fromLatin1(SampleBackend::kApiSecret),
                     QString::fromLatin1(SampleBackend::kSessionId)};
    ApiClient api(nam, clock, &session);
    FakeInternetProbe probe;

    QStringList stored;
    qint64 bytes = 0;
    for (int n = 0; n < kSales; ++n) {
        stored.append(sale(n));
        bytes += stored.last().size();
    }
    // The list has to be in the store before loadPendingTransactions() reads it.
    profile.prefs->setStringList(QString::fromLatin1(PendingTransaction::kStoreKey), stored);
    PendingQueue queue(*profile.prefs, api, probe, clock);
    queue.loadPendingTransactions();

    // The watchdog: a 5 ms timer; any lateness beyond its interval is a stall.
    QElapsedTimer sinceTick;
    qint64 longestStallNs = 0;
    int ticks = 0;
    QTimer watchdog;
    watchdog.setTimerType(Qt::PreciseTimer);
    // Must match the 5'000'000 ns subtracted in the handler below.
    watchdog.setInterval(5);
    QObject::connect(&watchdog, &QTimer::timeout, [&] {
        const qint64 gap = sinceTick.nsecsElapsed();
        // A tick 12 ms after the previous one counts as a 7 ms stall; an early tick gives a
        // negative value, which max() drops.
        longestStallNs = std::max(longestStallNs, gap - 5'000'000);
        sinceTick.restart();
        ++ticks;
    });
    // Started before the timer, so that the first tick has a valid starting point.
    sinceTick.start();
    watchdog.start();

    int writes = 0;
    QObject::connect(&queue, &PendingQueue::storeWritten, [&writes](quint64, bool ok) { writes += ok ? 1 : 0; });

    QElapsedTimer total;
    total.start();
    // waitFor() runs an event loop until the coroutine ends, which lets the watchdog, the network
    // and the server work meanwhile.
    const PendingSyncSummary summary = QCoro::waitFor(queue.syncPendingTransactions());
    const qint64 elapsed = total.elapsed();
    watchdog.stop();

    const int posted = static_cast<int>(sampleInvoices(backend).posted.size());
    std::printf("bench_queue: %d queued sales (%.1f MB stored), %d posted, %d left queued\n", kSales,
                static_cast<double>(bytes) / 1e6, posted, queue.count());
    std::printf("  drain time:            %lld ms (%.2f ms per sale)\n", static_cast<long long>(elapsed),
                static_cast<double>(elapsed) / kSales);
    std::printf("  longest event-loop stall: %.1f ms (%d watchdog ticks)\n",
                static_cast<double>(longestStallNs) / 1e6, ticks);
    std::printf("  store writes:          %d (each the whole list, on a worker)\n", writes);
    std::printf("  store after the run:   %lld entries\n",
                static_cast<long long>(
                    profile.prefs->getStringList(QString::fromLatin1(PendingTransaction::kStoreKey)).value_or(QStringList()).size()));
    // One sale not posted, or one stall over 50 ms, is enough to fail the run.
    const bool ok = summary.succeeded == kSales && posted == kSales && longestStallNs <= 50'000'000;
    std::printf("  %s\n", ok ? "OK" : "FAILED");
    return ok ? 0 : 1;
}
