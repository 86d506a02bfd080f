// A till that sells all day without a restart: 10,000 sales in one session,
// with the store traffic of each as the checkout makes it (the sale written
// among the held sales before its post, recorded as sent once accepted, its
// held record removed), one in ten queued offline and sent later, and three
// sales held all day long. Reports the size of the notes of leavings at the
// end and at their largest, and the time of the first 1,000 sales against
// the last 1,000: the cost of a sale must not grow with the sales before it.
//
//   QT_QPA_PLATFORM=offscreen build/<release>/bench_leaving_notes [--sales N]
#include "FakeInternetProbe.h"
#include "FakeServer.h"
#include "FixedSession.h"
#include "TestProfile.h"
#include "core/api/ApiClient.h"
#include "core/catalogue/ItemRecord.h"
#include "core/platform/Clock.h"
#include "core/pos/HeldSales.h"
#include "core/pos/PendingQueue.h"
#include "core/pos/PendingTransaction.h"
#include "core/pos/PosState.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QLoggingCategory>
#include <QNetworkAccessManager>
#include <algorithm>
#include <cstdio>
#include <qcorotask.h>

namespace {

ItemRecord item(int n)
{
    ItemRecord r;
    r.itemCode = QStringLiteral("ITEM-%1").arg(n, 4, 10, QLatin1Char('0'));
    r.itemName = QStringLiteral("Sample item %1").arg(n);
    r.itemGroup = QStringLiteral("Food");
    r.stock = 1'000'000;
    r.stockUom = QStringLiteral("Nos");
    r.isStockItem = true;
    r.price = 1500 + 100 * (n % 7);
    UomDetail u;
    u.uom = QStringLiteral("Nos");
    u.conversionFactor = 1;
    u.price = r.price;
    r.uomDetails.append(u);
    return r;
}

QJsonObject customer(int n)
{
    QJsonObject c;
    c.insert(QStringLiteral("customer_name"), QStringLiteral("Customer %1").arg(n % 40));
    return c;
}

// A sale of three lines as the checkout posts it.
HeldTransaction sale(const QString &pendingId, int n)
{
    HeldTransaction h;
    double total = 0;
    for (int k = 0; k < 3; ++k) {
        CartItem line;
        line.item = item((n * 7 + k) % 500);
        line.uom = line.item.uomDetails.first();
        line.quantity = 1 + k;
        total += line.uom.price * line.quantity;
        h.items.append(line);
    }
    h.total = total;
    h.customer = customer(n);
    h.pendingId = pendingId;
    return h;
}

QJsonObject queuedRecord(const HeldTransaction &h)
{
    QJsonArray items;
    for (const CartItem &line : h.items) {
        QJsonObject l;
        l.insert(QStringLiteral("item_code"), line.item.itemCode);
        l.insert(QStringLiteral("item_name"), line.item.itemName);
        l.insert(QStringLiteral("qty"), line.quantity);
        l.insert(QStringLiteral("rate"), line.uom.price);
        l.insert(QStringLiteral("uom"), line.uom.uom);
        items.append(l);
    }
    QJsonObject r;
    r.insert(QStringLiteral("pendingId"), h.pendingId);
    r.insert(QStringLiteral("customer_name"), h.customerName());
    r.insert(QStringLiteral("items"), items);
    r.insert(QStringLiteral("invoiceAmount"), h.total);
    r.insert(QStringLiteral("paid_amount"), h.total);
    return r;
}

qint64 notesSize(const QString &keptFolder)
{
    qint64 bytes = 0;
    for (const QFileInfo &note : QDir(keptFolder).entryInfoList({QStringLiteral("*.left")}, QDir::Files))
        bytes += note.size();
    return bytes;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QLoggingCategory::setFilterRules(QStringLiteral("*.info=false\n*.debug=false\n*.warning=false"));
    int sales = 10'000;
    const QStringList args = app.arguments();
    if (const qsizetype at = args.indexOf(QStringLiteral("--sales")); at >= 0 && at + 1 < args.size())
        sales = std::max(2'000, args.at(at + 1).toInt());
    constexpr int kBlock = 1'000;

    FakeServer server;
    server.listen();
    QNetworkAccessManager nam;
    SystemClock clock;
    FixedSession session;
    session.base = server.baseUrl();
    ApiClient api(nam, clock, &session);
    FakeInternetProbe probe;
    TestProfile profile;
    PreferenceStore &prefs = *profile.prefs;
    const QString kept = prefs.filePath() + QStringLiteral(".kept");

    PosState state;
    QList<ItemRecord> items;
    for (int n = 0; n < 500; ++n)
        items.append(item(n));
    state.setItems(items);
    PendingQueue queue(prefs, api, probe, clock);
    queue.loadPendingTransactions();
    HeldSales held(state, prefs, clock, nullptr, [] { return QStringLiteral("Walk-in"); }, &queue.salesBeingPosted());
    held.loadHeldTransactionsFromPrefs({});
    // Three carts held all day.
    for (int n = 0; n < 3; ++n) {
        const ItemRecord it = state.items().at(n);
        state.addToCart(it, it.uomDetails.first(), 1 + n);
        held.holdTransaction(customer(n), false);
    }

    QElapsedTimer block;
    QList<qint64> blockMs;
    qint64 largestNotes = 0;
    int failures = 0;
    block.start();
    for (int n = 0; n < sales; ++n) {
        const QString id = queue.newPendingId();
        HeldTransaction h = sale(id, n);
        if (n % 10 == 9) {
            // Offline: queued, then sent by a later run.
            failures += QCoro::waitFor(queue.saveToPendingTransactions(queuedRecord(h))) ? 0 : 1;
            queue.acceptPosted(id);
        } else {
            // Online: kept among the held sales while posted, then recorded as sent.
            failures += held.recordPostStarting(h) ? 0 : 1;
            failures += held.recordPostSettled(id, true) ? 0 : 1;
        }
        largestNotes = std::max(largestNotes, notesSize(kept));
        if ((n + 1) % kBlock == 0) {
            failures += QCoro::waitFor(queue.flush()) ? 0 : 1;
            blockMs.append(block.restart());
        }
    }
    failures += QCoro::waitFor(queue.flush()) ? 0 : 1;

    const qint64 first = blockMs.first();
    const qint64 last = blockMs.last();
    const qint64 notes = notesSize(kept);
    std::printf("bench_leaving_notes: %d sales in one session (%d queued and sent), 3 held all day\n", sales, sales / 10);
    std::printf("  notes of leavings at the end: %.1f KB (largest on the way: %.1f KB)\n", notes / 1024.0,
                largestNotes / 1024.0);
    for (const QFileInfo &note : QDir(kept).entryInfoList({QStringLiteral("*.left")}, QDir::Files))
        std::printf("    %s: %lld bytes\n", qPrintable(note.fileName()), static_cast<long long>(note.size()));
    std::printf("  first %d sales: %lld ms (%.2f ms a sale)\n", kBlock, static_cast<long long>(first),
                static_cast<double>(first) / kBlock);
    std::printf("  last %d sales:  %lld ms (%.2f ms a sale)\n", kBlock, static_cast<long long>(last),
                static_cast<double>(last) / kBlock);
    std::printf("  every block of %d: ", kBlock);
    for (const qint64 ms : blockMs)
        std::printf("%lld ", static_cast<long long>(ms));
    std::printf("ms\n");
    std::printf("  held sales left: %lld, queued left: %d, refused writes: %d\n",
                static_cast<long long>(state.heldTransactions().size()), queue.count(), failures);
    const bool ok = failures == 0 && largestNotes <= 16 * 1024 && last <= first * 2 + 500 &&
                    state.heldTransactions().size() == 3 && queue.count() == 0;
    std::printf("  %s\n", ok ? "OK" : "FAILED");
    return ok ? 0 : 1;
}
