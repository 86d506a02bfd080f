/*
 * Keeps material requests as JSON rows in one SampleMaterialRequests object and serves their
 * listing, approval and stopping. The handlers reach the rows through of(), which seeds them on
 * first use, and look a request up by name with find() before changing it with setStatus().
 * Approval first works through all the lines and checks the stock, and only then changes the
 * status, moves the stock and adds a transfer to SampleMaterialTransfers, so a refused approval
 * leaves all three as they were.
 */
#include "SampleBackend.h"
#include "SampleCompany.h"
#include "SampleMaterialRequests.h"
#include "SampleMaterialTransfers.h"
#include "SampleShop.h"

#include <QDate>
#include <QJsonArray>
#include <QTime>

#include <QStringList>

namespace {

// The spellings of pending differ on purpose of comparison: lists return them as written, while
// approving and stopping compare in lower case. Of these eight, Ordered and Stopped are refused by
// both actions, and Partially Ordered can be stopped but not approved.
const char *const kSeedStatuses[] = {"Pending", "Draft", "pending", "Submitted", "Ordered", "PENDING", "Stopped",
                                     "Partially Ordered"};
// These fall on the day before the sample day, so a listing of that day alone leaves them out.
const char *const kPreviousDayStatuses[] = {"Pending", "Received"};

// Builds a complete request with a single line. The caller chooses the number, which has to be
// unique because requests are looked up by the name made from it.
QJsonObject requestRow(int number, const QDate &date, const QString &status, const QString &itemCode, double qty)
{
    QJsonObject line;
    line.insert(QStringLiteral("item_code"), itemCode);
    line.insert(QStringLiteral("item_name"), QStringLiteral("Sample item ") + itemCode);
    line.insert(QStringLiteral("qty"), qty);
    line.insert(QStringLiteral("uom"), QStringLiteral("Nos"));
    line.insert(QStringLiteral("warehouse"), QStringLiteral("Stores - NS"));
    line.insert(QStringLiteral("cost_center"), QStringLiteral("Main - NS"));

    QJsonObject row;
    // Number 3 on a date in 2026 gives MAT-MR-2026-00003.
    row.insert(QStringLiteral("name"), QStringLiteral("MAT-MR-%1-%2").arg(date.year()).arg(number, 5, 10, QLatin1Char('0')));
    row.insert(QStringLiteral("transaction_date"), date.toString(QStringLiteral("yyyy-MM-dd")));
    row.insert(QStringLiteral("schedule_date"), date.addDays(3).toString(QStringLiteral("yyyy-MM-dd")));
    row.insert(QStringLiteral("status"), status);
    row.insert(QStringLiteral("company"), QLatin1String(SampleCompanyState::kCompanyName));
    row.insert(QStringLiteral("owner"), QString::fromLatin1(SampleBackend::kDemoUser));
    row.insert(QStringLiteral("items"), QJsonArray{line});
    return row;
}

// Adds ten requests, eight on the given day and two on the day before. The flag set here is what
// keeps of() from adding them again on its next call.
void seed(SampleMaterialRequests &state, const QDate &day)
{
    state.seeded = true;
    // The counter runs on through both loops, so item and quantity tell the rows apart: the first
    // is 1 of ITEM-001, and the two of the previous day are 9 of ITEM-009 and 10 of ITEM-010.
    int i = 0;
    const auto itemCode = [](int n) { return QStringLiteral("ITEM-%1").arg(n, 3, 10, QLatin1Char('0')); };
    for (const char *status : kSeedStatuses) {
        ++i;
        state.add(day, QString::fromLatin1(status), itemCode(i), i);
    }
    for (const char *status : kPreviousDayStatuses) {
        ++i;
        state.add(day.addDays(-1), QString::fromLatin1(status), itemCode(i), i);
    }
}

// The text ends up in a message inside the outer message, next to the status that marks the
// refusal.
FakeResponse refusal(const QString &text)
{
    QJsonObject message;
    message.insert(QStringLiteral("status"), QStringLiteral("error"));
    message.insert(QStringLiteral("message"), text);
    return FakeResponse::message(message);
}

FakeResponse done(const QString &text)
{
    QJsonObject message;
    message.insert(QStringLiteral("status"), QStringLiteral("success"));
    message.insert(QStringLiteral("message"), text);
    return FakeResponse::message(message);
}

// A row without a status counts as a draft, so it can be both approved and stopped.
QString lowerStatus(const QJsonObject &row)
{
    return row.value(QStringLiteral("status")).toString(QStringLiteral("Draft")).toLower();
}

// The first ten characters are the date, so a value with a time after it, such as 2026-03-05
// 10:00:00, is read as well. Text that is no date gives an invalid QDate.
QDate dayOf(const QJsonObject &row)
{
    return QDate::fromString(row.value(QStringLiteral("transaction_date")).toString().left(10), QStringLiteral("yyyy-MM-dd"));
}

} // namespace

SampleMaterialRequests &SampleMaterialRequests::of(SampleBackend &backend)
{
    auto &state = backend.state<SampleMaterialRequests>();
    // Seeding waits for the first use, so material_requests_date has to be set before anything
    // calls of(); a later change does not move the rows.
    if (!state.seeded) {
        const QVariant configured = backend.options().extra.value(QStringLiteral("material_requests_date"));
        seed(state, configured.isValid() ? configured.toDate() : QDate::currentDate());
    }
    return state;
}

// Returns the new request's name, which is the key that find() and setStatus() take.
QString SampleMaterialRequests::add(const QDate &date, const QString &status, const QString &itemCode, double qty)
{
    // The number is the row count plus one, so after the ten seeded rows the next is 00011,
    // whatever its year. This stays unique as long as rows are not removed from the list.
    const QJsonObject row = requestRow(requests.size() + 1, date, status, itemCode, qty);
    requests.append(row);
    return row.value(QStringLiteral("name")).toString();
}

// Changes the first row with this name and returns false when there is none. It sets the status as
// given; whether the change is allowed is for the handlers to decide.
bool SampleMaterialRequests::setStatus(const QString &name, const QString &status)
{
    for (int i = 0; i < requests.size(); ++i) {
        // QJsonArray hands out copies, so the changed row has to be put back with replace() or the
        // change would be lost.
        QJsonObject row = requests.at(i).toObject();
        if (row.value(QStringLiteral("name")).toString() == name) {
            row.insert(QStringLiteral("status"), status);
            requests.replace(i, row);
            return true;
        }
    }
    return false;
}

// Returns a copy, so editing the result does not alter the stored request. An unknown name gives
// an empty object, which the handlers test with isEmpty().
QJsonObject SampleMaterialRequests::find(const QString &name) const
{
    for (const QJsonValue &v : requests) {
        if (v.toObject().value(QStringLiteral("name")).toString() == name)
            return v.toObject();
    }
    return {};
}

// The material requests of a day range: {"message": {"data": [...]}}. The
// title bar's counter asks in the Basic style, the lists in the token style;
// without dates every request is listed.
SAMPLE_BACKEND_ROUTES(material_requests)
{
    // The handler keeps this pointer after the function has returned, so the backend must live as
    // long as its server answers requests.
    SampleBackend *b = &backend;
    backend.server().onMethod("GET", QStringLiteral("stock_transfers.material_request.get_material_requests"),
                              [b](const FakeRequest &req) {
                                  if (!b->hasBasicAuth(req) && !b->hasTokenAuth(req))
                                      return SampleBackend::unauthorised();
                                  // A missing or unreadable date is invalid, and an invalid date
                                  // leaves that end of the range open.
                                  const QDate from = QDate::fromString(req.queryValue(QStringLiteral("from_date")),
                                                                       QStringLiteral("yyyy-MM-dd"));
                                  const QDate to = QDate::fromString(req.queryValue(QStringLiteral("to_date")),
                                                                     QStringLiteral("yyyy-MM-dd"));
                                  QJsonArray rows;
                                  for (const QJsonValue &v : SampleMaterialRequests::of(*b).requests) {
                                      const QDate day = dayOf(v.toObject());
                                      // Both ends are included: with from and to on the same day,
                                      // that day's requests are listed.
                                      if (from.isValid() && day < from)
                                          continue;
                                      if (to.isValid() && day > to)
                                          continue;
                                      rows.append(v);
                                  }
                                  QJsonObject message;
                                  message.insert(QStringLiteral("status"), QStringLiteral("success"));
                                  message.insert(QStringLiteral("data"), rows);
                                  return FakeResponse::message(message);
                              });
}

// Approving turns an open request (draft, submitted, pending) into a transfer
// from the chosen warehouse: its status becomes "Transferred" ("Partially
// Received" when less than asked was approved). Stopping an
// open or partly served request makes it "Stopped". Both answer
// {"message": {"status": "success"|"error", "message": ...}} in the token style.
SAMPLE_BACKEND_ROUTES(material_request_actions)
{
    SampleBackend *b = &backend;
    backend.server().onMethod(
        "POST", QStringLiteral("stock_transfers.material_transfer.create_material_transfer_from_request"),
        [b](const FakeRequest &req) {
            if (!b->hasTokenAuth(req))
                return SampleBackend::unauthorised();
            const QJsonObject body = req.json();
            const QString name = body.value(QStringLiteral("material_request_name")).toString();
            SampleMaterialRequests &state = SampleMaterialRequests::of(*b);
            // This copy is taken before the status changes, so the lines and cost centre read from
            // it below are those of the request as it was asked.
            const QJsonObject row = state.find(name);
            if (row.isEmpty())
                return refusal(QStringLiteral("Material Request %1 not found").arg(name));
            if (body.value(QStringLiteral("source_warehouse")).toString().isEmpty())
                return refusal(QStringLiteral("Source warehouse is required"));
            const QString status = lowerStatus(row);
            // The comparison is in lower case, so PENDING passes, while the refusal quotes the
            // status as it is stored.
            if (status != QLatin1String("draft") && status != QLatin1String("submitted")
                && status != QLatin1String("pending"))
                return refusal(QStringLiteral("Material Request %1 cannot be approved in status %2")
                                   .arg(name, row.value(QStringLiteral("status")).toString()));

            // The transfer it makes has one line per line of the request: the
            // number approved for the line's item (the request's own quantity
            // when none is given), in that line's unit, converted to stock
            // units, from the chosen warehouse to the one that asked. As the
            // server's stock entry does, it refuses a line above what was
            // requested, a source that is the line's own warehouse, and a
            // source that has too little.
            const QString source = body.value(QStringLiteral("source_warehouse")).toString();
            // Keyed by item code, not by line. When the member is missing the object is empty and
            // every line keeps the quantity it asked for.
            const QJsonObject approved = body.value(QStringLiteral("item_quantities")).toObject();
            QJsonArray lines;
            QList<SampleShop::StockMove> moves;
            bool everything = true;
            for (const QJsonValue &v : row.value(QStringLiteral("items")).toArray()) {
                QJsonObject line = v.toObject();
                const QString target = line.value(QStringLiteral("warehouse")).toString(QLatin1String(SampleShop::kTillWarehouse));
                // Tested before the quantity, so a line approved at zero is refused too when its
                // own warehouse is the source. This refusal is sent with 417 and an error_detail
                // instead of the usual status.
                if (target == source)
                    return FakeResponse::message(
                        QJsonObject{{QStringLiteral("message"), QStringLiteral("Validation failed")},
                                    {QStringLiteral("error_detail"), QStringLiteral("Source and target warehouse cannot be same")}},
                        417);
                const QString code = line.value(QStringLiteral("item_code")).toString();
                const double asked = line.value(QStringLiteral("qty")).toDouble();
                // An explicit 0 differs from no entry: with 5 asked, no entry approves 5, an entry
                // of 3 approves 3 and an entry of 0 leaves the line out.
                const double qty = approved.contains(code) ? approved.value(code).toDouble() : asked;
                if (qty > asked)
                    return refusal(QStringLiteral("The total Issue / Transfer quantity %1 in Material Request %2 cannot be "
                                                  "greater than requested quantity %3 for Item %4")
                                       .arg(qty)
                                       .arg(name)
                                       .arg(asked)
                                       .arg(code));
                // This has to come before the skip below, so that a line approved at zero still
                // makes the request partly served.
                everything = everything && qty >= asked;
                if (qty <= 0)
                    continue;
                // Moves are counted in stock units, while the line keeps its own unit: 2 of a unit
                // with factor 12 move 24.
                const double stockQty = qty * SampleShop::unitFactor(*b, code, line.value(QStringLiteral("uom")).toString(),
                                                                     line.value(QStringLiteral("conversion_factor")).toDouble());
                // Each line makes a pair of moves of equal size, out of the source and into the
                // target, so the total stock of the item stays the same.
                moves.append({code, source, -stockQty});
                moves.append({code, target, stockQty});
                line.insert(QStringLiteral("qty"), qty);
                line.insert(QStringLiteral("s_warehouse"), source);
                line.insert(QStringLiteral("t_warehouse"), target);
                // A transfer line names its source and target instead of a single warehouse, the
                // same shape as the lines of the fixed sample transfers.
                line.remove(QStringLiteral("warehouse"));
                lines.append(line);
            }
            // The moves of all lines are checked in one call before anything is changed, so a
            // request is never left half transferred.
            const QString refused = SampleShop::shortfall(*b, moves);
            if (!refused.isEmpty())
                return refusal(refused);
            // With 5 and 2 asked, approving 5 and 1 gives Partially Received. That status can
            // still be stopped but not approved a second time.
            state.setStatus(name, everything ? QStringLiteral("Transferred") : QStringLiteral("Partially Received"));

            SampleMaterialTransfers &transfers = b->state<SampleMaterialTransfers>();
            // The transfer is dated by the clock and not by material_requests_date, so a listing
            // by day finds it under today.
            const QDate day = QDate::currentDate();
            const QString time = QTime::currentTime().toString(QStringLiteral("HH:mm:ss"));
            // Numbers made here start at 00101, which keeps them apart from the fixed sample
            // transfers, numbered from 00001.
            const QString transfer = QStringLiteral("MAT-STE-%1-%2").arg(day.year()).arg(101 + transfers.made.size(), 5, 10,
                                                                                          QLatin1Char('0'));
            // The stock movement is booked under the transfer's name, so the name has to be made
            // first.
            SampleShop::moveStock(*b, moves, QStringLiteral("Stock Entry"), transfer, day, time);
            QJsonObject made;
            made.insert(QStringLiteral("name"), transfer);
            made.insert(QStringLiteral("posting_date"), day.toString(QStringLiteral("yyyy-MM-dd")));
            made.insert(QStringLiteral("posting_time"), time);
            // The request's cost centre is its lines'.
            made.insert(QStringLiteral("custom_cost_center"),
                        row.value(QStringLiteral("items")).toArray().first().toObject().value(QStringLiteral("cost_center")));
            made.insert(QStringLiteral("stock_entry_type"), QStringLiteral("Material Transfer"));
            made.insert(QStringLiteral("material_request"), name);
            made.insert(QStringLiteral("owner"), SampleBackend::userOf(req));
            made.insert(QStringLiteral("creation"), day.toString(QStringLiteral("yyyy-MM-dd")) + u' ' + time);
            made.insert(QStringLiteral("items"), lines);
            // The transfer listing reads this same array, so the new transfer shows up in the next
            // answer.
            transfers.made.append(made);
            return done(QStringLiteral("Material Transfer created for %1").arg(name));
        });
    backend.server().onMethod(
        "POST", QStringLiteral("stock.material_transfer.stop_material_request"), [b](const FakeRequest &req) {
            if (!b->hasTokenAuth(req))
                return SampleBackend::unauthorised();
            const QString name = req.json().value(QStringLiteral("material_request_name")).toString();
            SampleMaterialRequests &state = SampleMaterialRequests::of(*b);
            const QJsonObject row = state.find(name);
            if (row.isEmpty())
                return refusal(QStringLiteral("Material Request %1 not found").arg(name));
            // Wider than the list for approval by the two partial statuses, so the rest of a
            // partly served request can be closed.
            static const QStringList stoppable = {QStringLiteral("draft"), QStringLiteral("submitted"),
                                                  QStringLiteral("pending"), QStringLiteral("partially ordered"),
                                                  QStringLiteral("partially received")};
            if (!stoppable.contains(lowerStatus(row)))
                return refusal(QStringLiteral("Material Request %1 cannot be stopped in status %2")
                                   .arg(name, row.value(QStringLiteral("status")).toString()));
            // Stopped is not among the stoppable statuses, so stopping the same request again is
            // refused.
            state.setStatus(name, QStringLiteral("Stopped"));
            return done(QStringLiteral("Material Request %1 stopped").arg(name));
        });
}
