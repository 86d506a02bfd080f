/*
 * Takes in new material requests and material transfers, and stores them where the matching
 * viewers read them. Both handlers check the login, validate the posted body in full and change
 * state only after that, so a refusal leaves lists and stock as they were. Posted items go through
 * the shared itemsProblem, and plain refusals through refusal. A transfer also moves stock through
 * SampleShop, and a test can make the next one fail through nextFailure.
 */
#include "SampleBackend.h"
#include "SampleMaterialRequests.h"
#include "SampleMaterialTransfers.h"
#include "SampleShop.h"

#include <QDateTime>
#include <QJsonDocument>

namespace {

// Passes no status code, unlike the 417 answers in this file, so a client has to read the status
// field to notice the refusal.
FakeResponse refusal(const QString &text)
{
    QJsonObject message;
    message.insert(QStringLiteral("status"), QStringLiteral("error"));
    message.insert(QStringLiteral("message"), text);
    return FakeResponse::message(message);
}

// A problem with the posted items, or an empty text when they are fine.
QString itemsProblem(const QJsonArray &items)
{
    if (items.isEmpty())
        return QStringLiteral("No items to process");
    // Stops at the first faulty line. The code is checked before the quantity because the
    // quantity's message names the item.
    for (const QJsonValue &v : items) {
        const QJsonObject line = v.toObject();
        if (line.value(QStringLiteral("item_code")).toString().isEmpty())
            return QStringLiteral("Item code is required");
        const double qty = line.value(QStringLiteral("qty")).toDouble();
        // A quantity sent as text, such as "5", is refused because it is not a JSON number. The
        // cast drops the fraction, so 2.5 becomes 2 and no longer equals itself, while 3.0 passes.
        if (!line.value(QStringLiteral("qty")).isDouble() || qty <= 0 || qty != static_cast<qint64>(qty))
            return QStringLiteral("Quantity of %1 must be a whole number above 0")
                .arg(line.value(QStringLiteral("item_code")).toString());
    }
    return {};
}

// The ledger's seeding falls back on the same option, so setting it alone moves both the requests
// and the ledger to one day.
QDate sampleDay(SampleBackend &b)
{
    const QVariant configured = b.options().extra.value(QStringLiteral("material_requests_date"));
    return configured.isValid() ? configured.toDate() : QDate::currentDate();
}

// Builds one of several failure shapes, so that a client's error reading can be tried on each: a
// nested message list, a detail beside a general text, an HTTP error, and a page that is not JSON.
FakeResponse transferFailure(SampleMaterialTransfers::Failure failure)
{
    using F = SampleMaterialTransfers::Failure;
    switch (failure) {
    case F::ServerMessages: {
        QJsonObject message{{QStringLiteral("status"), QStringLiteral("error")},
                            {QStringLiteral("message"), QStringLiteral("Could not create the transfer")}};
        // The message is encoded twice: the object becomes JSON text, that text is the one string
        // in an array, and the array becomes text again. A client has to parse the reply, then the
        // list, then the entry to reach the "Insufficient stock" wording, which is more precise
        // than the message beside it.
        const QByteArray entry = QJsonDocument(QJsonObject{
                                                   {QStringLiteral("message"),
                                                    QStringLiteral("Insufficient stock in the source warehouse")}})
                                     .toJson(QJsonDocument::Compact);
        const QByteArray list = QJsonDocument(QJsonArray{QString::fromUtf8(entry)}).toJson(QJsonDocument::Compact);
        return FakeResponse::json(QJsonObject{{QStringLiteral("message"), message},
                                              {QStringLiteral("_server_messages"), QString::fromUtf8(list)}});
    }
    case F::ErrorDetail:
        return FakeResponse::message(QJsonObject{{QStringLiteral("status"), QStringLiteral("error")},
                                                 {QStringLiteral("message"), QStringLiteral("Validation failed")},
                                                 {QStringLiteral("error_detail"), QStringLiteral("Posting date is closed")}});
    // This shape has no status field, so the HTTP code and the detail are what tell a client about
    // the failure.
    case F::Status417:
        return FakeResponse::message(QJsonObject{{QStringLiteral("message"), QStringLiteral("Not permitted")},
                                                 {QStringLiteral("error_detail"),
                                                  QStringLiteral("The user may not move stock from this warehouse")}},
                                     417);
    case F::Page503:
        return FakeResponse::raw("<html><body><h1>503 Service Temporarily Unavailable</h1></body></html>", "text/html", 503);
    // The transfer handler calls here only when a failure is set, so this case and the return
    // below serve just to cover the remaining values.
    case F::None: break;
    }
    return refusal(QStringLiteral("Unknown failure"));
}

} // namespace

// Creating a material request (Basic style) adds a pending request of the
// sample day to the list the requests viewer reads; creating a transfer
// (token style) adds it to the list of the transfers viewer. Both answer
// {"message": {"status": "success"|"error", "message": ...}}.
SAMPLE_BACKEND_ROUTES(stock_requests)
{
    SampleBackend *b = &backend;
    backend.server().onMethod(
        "POST", QStringLiteral("stock_transfers.material_request.create_material_request"), [b](const FakeRequest &req) {
            if (!b->hasBasicAuth(req))
                return SampleBackend::unauthorised();
            const QJsonObject body = req.json();
            const QJsonArray items = body.value(QStringLiteral("items")).toArray();
            const QString problem = itemsProblem(items);
            if (!problem.isEmpty())
                return refusal(problem);
            SampleMaterialRequests &state = SampleMaterialRequests::of(*b);
            const QJsonObject first = items.first().toObject();
            // The new row is made from the first item alone; the code below then puts the full
            // list of lines in its place.
            const QString name = state.add(sampleDay(*b), QStringLiteral("Pending"),
                                           first.value(QStringLiteral("item_code")).toString(),
                                           first.value(QStringLiteral("qty")).toDouble());
            // Every line as posted, with the cost centre asked for.
            QJsonObject row = state.requests.last().toObject();
            QJsonArray lines;
            // Values are handed on as JSON, with their types kept. A field the client left out is
            // undefined, and inserting an undefined value leaves the key out of the line.
            for (const QJsonValue &v : items) {
                const QJsonObject in = v.toObject();
                QJsonObject line;
                line.insert(QStringLiteral("item_code"), in.value(QStringLiteral("item_code")));
                line.insert(QStringLiteral("item_name"), SampleShop::itemName(*b, in.value(QStringLiteral("item_code")).toString()));
                line.insert(QStringLiteral("qty"), in.value(QStringLiteral("qty")));
                line.insert(QStringLiteral("uom"), in.value(QStringLiteral("uom")));
                // The factor the client sent, for approving the request in stock units.
                line.insert(QStringLiteral("conversion_factor"), in.value(QStringLiteral("conversion_factor")));
                // The warehouse is fixed and the cost centre comes from the body, so all lines of
                // a request share both, whatever the single items say.
                line.insert(QStringLiteral("warehouse"), QLatin1String(SampleShop::kTillWarehouse));
                line.insert(QStringLiteral("cost_center"), body.value(QStringLiteral("cost_center")));
                lines.append(line);
            }
            row.insert(QStringLiteral("items"), lines);
            row.insert(QStringLiteral("owner"), SampleBackend::userOf(req));
            // row is a copy, so the changes reach the list only by writing it back. This relies on
            // add having put the new request at the end.
            state.requests.replace(state.requests.size() - 1, row);
            QJsonObject message{{QStringLiteral("status"), QStringLiteral("success")},
                                {QStringLiteral("message"), QStringLiteral("Material Request %1 created").arg(name)},
                                {QStringLiteral("name"), name}};
            return FakeResponse::message(message);
        });

    backend.server().onMethod(
        "POST", QStringLiteral("stock_transfers.material_transfer.create_material_transfer"), [b](const FakeRequest &req) {
            if (!b->hasTokenAuth(req))
                return SampleBackend::unauthorised();
            SampleMaterialTransfers &state = b->state<SampleMaterialTransfers>();
            // A planned failure is used up by one call: it is copied, cleared, then answered, so a
            // retry goes through the normal path. It comes after the login check, so a rejected
            // login does not spend it, and before the body is read, so the content makes no
            // difference.
            if (state.nextFailure != SampleMaterialTransfers::Failure::None) {
                const auto failure = state.nextFailure;
                state.nextFailure = SampleMaterialTransfers::Failure::None;
                return transferFailure(failure);
            }
            const QJsonObject body = req.json();
            const QString source = body.value(QStringLiteral("source_warehouse")).toString();
            const QString target = body.value(QStringLiteral("target_warehouse")).toString();
            // Has to come before the comparison below, where two missing names would count as the
            // same warehouse.
            if (source.isEmpty() || target.isEmpty())
                return refusal(QStringLiteral("Source and target warehouses are required"));
            if (source == target)
                return FakeResponse::message(
                    QJsonObject{{QStringLiteral("message"), QStringLiteral("Validation failed")},
                                {QStringLiteral("error_detail"), QStringLiteral("Source and target warehouse cannot be same")}},
                    417);
            const QJsonArray items = body.value(QStringLiteral("items")).toArray();
            const QString problem = itemsProblem(items);
            if (!problem.isEmpty())
                return refusal(problem);
            const QDate day = QDate::fromString(body.value(QStringLiteral("posting_date")).toString(), QStringLiteral("yyyy-MM-dd"));
            if (!day.isValid())
                return refusal(QStringLiteral("Posting date is required"));
            // The stock leaves one warehouse and enters the other, in stock units; a
            // transfer that would take the source below zero is refused.
            QJsonArray lines;
            // Two entries for each posted line, gathered first so that the whole transfer can be
            // checked before any of it is applied.
            QList<SampleShop::StockMove> moves;
            for (const QJsonValue &v : items) {
                const QJsonObject in = v.toObject();
                const QString code = in.value(QStringLiteral("item_code")).toString();
                // Stock is counted in stock units: 2 of a unit with factor 12 take 24 from the
                // source and add 24 to the target. The stored line keeps the posted 2 and its
                // unit.
                const double qty = in.value(QStringLiteral("qty")).toDouble()
                    * SampleShop::unitFactor(*b, code, in.value(QStringLiteral("uom")).toString());
                moves.append({code, source, -qty});
                moves.append({code, target, qty});
                QJsonObject line;
                line.insert(QStringLiteral("item_code"), code);
                line.insert(QStringLiteral("item_name"), SampleShop::itemName(*b, code));
                line.insert(QStringLiteral("qty"), in.value(QStringLiteral("qty")));
                line.insert(QStringLiteral("uom"), in.value(QStringLiteral("uom")));
                line.insert(QStringLiteral("s_warehouse"), source);
                line.insert(QStringLiteral("t_warehouse"), target);
                // Taken from the item here, whereas a material request takes it from the body; the
                // transfer's own row below has the body's value.
                line.insert(QStringLiteral("cost_center"), in.value(QStringLiteral("cost_center")));
                lines.append(line);
            }
            // Has to run before the row is stored and the stock moved, since nothing here would
            // undo either one.
            const QString refused = SampleShop::shortfall(*b, moves);
            if (!refused.isEmpty())
                return refusal(refused);
            // The number follows from how many transfers are stored: with none yet it is 00101,
            // then 00102. It has to be worked out before the append below, and taking rows out of
            // the list would make numbers repeat.
            const QString name = QStringLiteral("MAT-STE-%1-%2").arg(day.year()).arg(101 + state.made.size(), 5, 10, QLatin1Char('0'));
            // Worked out once and used for the row and the stock movement, so that both show the
            // same moment.
            const QString time = SampleShop::timeNotAfterNow(day, QTime::currentTime().toString(QStringLiteral("HH:mm:ss")));
            QJsonObject row;
            row.insert(QStringLiteral("name"), name);
            row.insert(QStringLiteral("posting_date"), day.toString(QStringLiteral("yyyy-MM-dd")));
            row.insert(QStringLiteral("posting_time"), time);
            row.insert(QStringLiteral("custom_cost_center"), body.value(QStringLiteral("cost_center")));
            row.insert(QStringLiteral("stock_entry_type"), QStringLiteral("Material Transfer"));
            row.insert(QStringLiteral("owner"), SampleBackend::userOf(req));
            // Put together from the posting day rather than the clock's date, so a back-dated
            // transfer also counts as created on that day.
            row.insert(QStringLiteral("creation"), day.toString(QStringLiteral("yyyy-MM-dd")) + u' ' + time);
            row.insert(QStringLiteral("items"), lines);
            state.made.append(row);
            // Hands over the moves that passed the check, under the new transfer's name, so the
            // stock change can be traced to the row just stored.
            SampleShop::moveStock(*b, moves, QStringLiteral("Stock Entry"), name, day, time);
            return FakeResponse::message(QJsonObject{{QStringLiteral("status"), QStringLiteral("success")},
                                                     {QStringLiteral("message"),
                                                      QStringLiteral("Material Transfer %1 created").arg(name)},
                                                     {QStringLiteral("name"), name}});
        });
}
