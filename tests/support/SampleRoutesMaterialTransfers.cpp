/*
 * Lists stock transfers from two sources in one answer: a fixed table, turned into rows anew for
 * each request, and the transfers that approving material requests has added to the shared
 * SampleMaterialTransfers state. Both pass the same date filter, with the fixed ones first. The
 * handler changes nothing, so asking twice with the same state, options and day gives the same
 * rows.
 */
#include "SampleBackend.h"
#include "SampleMaterialTransfers.h"

#include <QDate>
#include <QJsonArray>
#include <QJsonObject>

namespace {

// One fixed transfer, stored as plain constants and turned into JSON when asked for. The two
// warehouses hold for the whole transfer, while item and qty describe its first line.
struct SampleTransfer
{
    int dayOffset; // from the sample day
    const char *time;
    const char *from;
    const char *to;
    const char *item;
    double qty;
};

// Stock moved between the sample store's warehouses; the last one has two lines.
const SampleTransfer kTransfers[] = {
    {0, "09:15:00", "Stores - NS", "Shop Floor - NS", "ITEM-001", 12},
    {0, "11:40:30", "Shop Floor - NS", "Stores - NS", "ITEM-004", 2.5},
    {-1, "16:05:00", "Stores - NS", "Kampala Road - NS", "ITEM-007", 30},
};

// Only the warehouses are taken from t; item and quantity are passed apart, so a second line can
// share the same transfer.
QJsonObject transferLine(const SampleTransfer &t, const char *item, double qty)
{
    QJsonObject line;
    line.insert(QStringLiteral("item_code"), QString::fromLatin1(item));
    line.insert(QStringLiteral("item_name"), QStringLiteral("Sample item ") + QString::fromLatin1(item));
    line.insert(QStringLiteral("qty"), qty);
    line.insert(QStringLiteral("uom"), QStringLiteral("Nos"));
    line.insert(QStringLiteral("s_warehouse"), QString::fromLatin1(t.from));
    line.insert(QStringLiteral("t_warehouse"), QString::fromLatin1(t.to));
    line.insert(QStringLiteral("cost_center"), QStringLiteral("Main - NS"));
    return line;
}

QJsonObject transferRow(int number, const QDate &day, const SampleTransfer &t)
{
    QJsonArray items;
    items.append(transferLine(t, t.item, t.qty));
    // A negative day offset is what gives a transfer its second line, so a row added to the table
    // for an earlier day gets 4 of ITEM-008 as well.
    if (t.dayOffset < 0)
        items.append(transferLine(t, "ITEM-008", 4));
    const QString date = day.toString(QStringLiteral("yyyy-MM-dd"));
    QJsonObject row;
    row.insert(QStringLiteral("name"), QStringLiteral("MAT-STE-%1-%2").arg(day.year()).arg(number, 5, 10, QLatin1Char('0')));
    row.insert(QStringLiteral("posting_date"), date);
    row.insert(QStringLiteral("posting_time"), QString::fromLatin1(t.time));
    row.insert(QStringLiteral("custom_cost_center"), QStringLiteral("Main - NS"));
    row.insert(QStringLiteral("stock_entry_type"), QStringLiteral("Material Transfer"));
    row.insert(QStringLiteral("owner"), QString::fromLatin1(SampleBackend::kDemoUser));
    // Creation carries a fraction of a second that the posting time lacks, for example 2026-03-05
    // 09:15:00.000000.
    row.insert(QStringLiteral("creation"), date + u' ' + QString::fromLatin1(t.time) + QStringLiteral(".000000"));
    row.insert(QStringLiteral("items"), items);
    return row;
}

} // namespace

// The stock transfers of a day range in the token style:
// {"message": {"status": "success", "count": n, "data": [...]}}. The sample
// day is SampleBackend::Options::extra "material_transfers_date" (a QDate;
// today when not given); without dates every transfer is listed.
SAMPLE_BACKEND_ROUTES(material_transfers)
{
    SampleBackend *b = &backend;
    backend.server().onMethod(
        "GET", QStringLiteral("stock_transfers.material_transfer.get_material_transfers"), [b](const FakeRequest &req) {
            if (!b->hasTokenAuth(req))
                return SampleBackend::unauthorised();
            // Read on each request, so the fixed rows follow the option, or the clock when it is
            // not given.
            const QVariant configured = b->options().extra.value(QStringLiteral("material_transfers_date"));
            const QDate sampleDay = configured.isValid() ? configured.toDate() : QDate::currentDate();
            const QDate from = QDate::fromString(req.queryValue(QStringLiteral("from_date")), QStringLiteral("yyyy-MM-dd"));
            const QDate to = QDate::fromString(req.queryValue(QStringLiteral("to_date")), QStringLiteral("yyyy-MM-dd"));
            QJsonArray rows;
            int number = 0;
            for (const SampleTransfer &t : kTransfers) {
                // With fixedSeed off, the answer holds just the transfers made on this server.
                if (!b->state<SampleMaterialTransfers>().fixedSeed)
                    break;
                // Counted before the date filter, so a transfer keeps its name in every listing:
                // the third is 00003 even when it is the one row returned.
                ++number;
                const QDate day = sampleDay.addDays(t.dayOffset);
                // Both ends are included, and a missing or unreadable date leaves its end open.
                if ((from.isValid() && day < from) || (to.isValid() && day > to))
                    continue;
                rows.append(transferRow(number, day, t));
            }
            // Then the transfers made on this server.
            for (const QJsonValue &v : b->state<SampleMaterialTransfers>().made) {
                // These rows carry their own posting date and do not shift with the sample day.
                const QDate day = QDate::fromString(v.toObject().value(QStringLiteral("posting_date")).toString(),
                                                    QStringLiteral("yyyy-MM-dd"));
                if ((from.isValid() && day < from) || (to.isValid() && day > to))
                    continue;
                rows.append(v);
            }
            QJsonObject message;
            message.insert(QStringLiteral("status"), QStringLiteral("success"));
            // Counts the rows that passed the filter, not all the transfers held.
            message.insert(QStringLiteral("count"), rows.size());
            message.insert(QStringLiteral("data"), rows);
            return FakeResponse::message(message);
        });
}
