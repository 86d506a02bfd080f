/*
 * Builds the JSON bodies of material requests and transfers, posts them and turns the replies into
 * outcomes that a form can show. StockRequestService adds address, credentials and time limit,
 * sends, and hands the reply of a post to StockPostAnswer. That decides in a fixed order: a reply
 * that leaves the result open, an HTTP error status, other failures, and last what the JSON says.
 * A post that may have reached the server is marked mayBeRecorded, and a transfer so marked also
 * counts as a stock change. TransferWarehouses serves the choice of the two warehouses and their
 * cost centres.
 */
#include "core/transfers/StockRequestService.h"

#include "core/catalogue/ItemFetchService.h"
#include "core/documents/ServerText.h"
#include "core/format/Json.h"
#include "core/format/Sentences.h"
#include "core/inventory/StockLedgerService.h"
#include "core/platform/Logging.h"
#include "core/sales/PostFailure.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace {

QString jsonText(const QJsonObject &o, QJsonDocument::JsonFormat format)
{
    return QString::fromUtf8(QJsonDocument(o).toJson(format));
}

// QJsonObject::value() gives undefined for a missing key and null for a written null; both count
// as absent.
bool present(const QJsonValue &v)
{
    return !v.isUndefined() && !v.isNull();
}

// Sets only the three fields given. A post that may have been recorded has to be marked as well,
// by lost() or undecided().
StockPostOutcome failure(const QString &text, int durationMs)
{
    return StockPostOutcome{false, text, durationMs};
}

// A failure after which the server may still have recorded the post.
StockPostOutcome lost(StockPostOutcome outcome, const ApiReply &reply)
{
    outcome.mayBeRecorded = reply.unsure();
    return outcome;
}

// A text of the server's for a person: without markup.
QString shownText(const QJsonValue &v, const char *key, const QString &fallback)
{
    const QString text = PostFailure::plainText(ServerText::shown(v, key, QString()));
    // Tested after plainText(), so a text that it reduces to nothing gets the fallback too.
    return text.isEmpty() ? fallback : text;
}

// The name is optional: a post the server confirmed stays a success without it.
QString documentOf(const QJsonObject &message)
{
    return ServerText::read(message, "name", QString()).trimmed();
}

// The server's own answer that says neither yes nor no (its status garbled
// on the way, missing, or another word): the post may have been recorded.
StockPostOutcome undecided(const QString &what, const QString &where, int durationMs)
{
    StockPostOutcome out = failure(
        Sentences::join(QStringLiteral("The %1 may have been recorded already: check %2 before sending it again.").arg(what, where),
                        QStringLiteral("The server's answer said neither yes nor no.")),
        durationMs);
    out.mayBeRecorded = true;
    return out;
}

} // namespace

// Rows without an item are left out silently. A form with none chosen gives an empty `items`
// array, which is not refused here.
QJsonObject materialRequestBody(const QList<MaterialRequestItem> &rows, const QString &costCenter)
{
    QJsonArray items;
    for (const MaterialRequestItem &r : rows) {
        if (!r.isValid())
            continue;
        QJsonObject line;
        line.insert(QStringLiteral("item_code"), r.itemCode);
        line.insert(QStringLiteral("qty"), r.qty);
        line.insert(QStringLiteral("uom"), r.uom.isEmpty() ? QStringLiteral("Nos") : r.uom);
        // The quantity is not converted: 2 Box of 12 go out as qty 2 with conversion_factor 12,
        // not as 24.
        line.insert(QStringLiteral("conversion_factor"), r.conversionFactor);
        line.insert(QStringLiteral("base_uom"), r.baseUom);
        items.append(line);
    }
    QJsonObject body;
    body.insert(QStringLiteral("items"), items);
    // An empty cost centre goes out as an explicit null, whereas materialTransferBody() sends an
    // empty text as it stands.
    body.insert(QStringLiteral("cost_center"),
                costCenter.isEmpty() ? QJsonValue(QJsonValue::Null) : QJsonValue(costCenter));
    return body;
}

// Warehouses, cost centre and date are taken as given, without a check. Only the rows are
// filtered, in the same way as for a request.
QJsonObject materialTransferBody(const QList<MaterialTransferItem> &rows, const QString &sourceWarehouse,
                                 const QString &targetWarehouse, const QString &costCenter,
                                 const QString &postingDate)
{
    QJsonArray items;
    for (const MaterialTransferItem &r : rows) {
        if (!r.isValid())
            continue;
        QJsonObject line;
        line.insert(QStringLiteral("item_code"), r.itemCode);
        line.insert(QStringLiteral("qty"), r.qty);
        line.insert(QStringLiteral("uom"), r.uom.isEmpty() ? QStringLiteral("Nos") : r.uom);
        // The same cost centre stands on each line and once more on the body.
        line.insert(QStringLiteral("cost_center"), costCenter);
        items.append(line);
    }
    QJsonObject body;
    body.insert(QStringLiteral("source_warehouse"), sourceWarehouse);
    body.insert(QStringLiteral("target_warehouse"), targetWarehouse);
    body.insert(QStringLiteral("cost_center"), costCenter);
    body.insert(QStringLiteral("posting_date"), postingDate);
    body.insert(QStringLiteral("items"), items);
    return body;
}

// Names up to three valid rows and counts the rest. Five rows give "Transfer of 1 Nos of A, 2 Box
// of B, 3 Nos of C and 2 more items from X to Y"; with four the end reads "and 1 more item".
QString transferWhat(const QList<MaterialTransferItem> &rows, const QString &sourceWarehouse,
                     const QString &targetWarehouse)
{
    constexpr qsizetype kNamed = 3;
    QStringList lines;
    qsizetype valid = 0;
    for (const MaterialTransferItem &r : rows) {
        if (!r.isValid())
            continue;
        ++valid;
        if (lines.size() < kNamed)
            lines.append(QStringLiteral("%1 %2 of %3").arg(QString::number(r.qty), r.uom.isEmpty() ? QStringLiteral("Nos") : r.uom,
                                                          r.itemCode));
    }
    // Both differences are taken before append() adds the line: 5 valid rows and 3 named ones give
    // 2.
    if (valid > lines.size())
        lines.append(QStringLiteral("%1 more %2").arg(valid - lines.size()).arg(valid - lines.size() == 1 ? QStringLiteral("item")
                                                                                                           : QStringLiteral("items")));
    // value(0) gives an empty text when no row is valid, where at(0) would fail.
    QString moved = lines.value(0);
    for (qsizetype i = 1; i < lines.size(); ++i)
        moved += (i + 1 == lines.size() ? QStringLiteral(" and ") : QStringLiteral(", ")) + lines.at(i);
    // The three texts go in with one arg() call. Chained calls would also fill in a "%2" that an
    // item code or a warehouse name happens to contain.
    return QStringLiteral("Transfer of %1 from %2 to %3").arg(moved, sourceWarehouse, targetWarehouse);
}

namespace TransferWarehouses {

// A warehouse without a mapping, and a name not in the list, give the name itself as the cost
// centre, so the result is empty only for an empty name. The first warehouse of that name decides.
QString costCenterOf(const QList<MaterialRequestWarehouse> &warehouses, const QString &name)
{
    for (const MaterialRequestWarehouse &w : warehouses) {
        if (w.name != name)
            continue;
        const QString mapped = Json::anyText(w.row.value(QLatin1String("custom_cost_center")));
        return mapped.isEmpty() ? name : mapped;
    }
    return name;
}

// Keeps a warehouse chosen on one side from being offered on the other. An empty `chosenInOther`
// means that nothing is chosen there, and the list comes back whole.
QList<MaterialRequestWarehouse> optionsExcluding(const QList<MaterialRequestWarehouse> &warehouses,
                                                 const QString &chosenInOther)
{
    QList<MaterialRequestWarehouse> out;
    for (const MaterialRequestWarehouse &w : warehouses) {
        if (chosenInOther.isEmpty() || w.name != chosenInOther)
            out.append(w);
    }
    return out;
}

// Shows the mapping as stored: a missing or null one reads "No mapping", without the fallback to
// the warehouse's name that costCenterOf() makes.
QString optionCostCenterText(const MaterialRequestWarehouse &w)
{
    const QJsonValue v = w.row.value(QLatin1String("custom_cost_center"));
    return QStringLiteral("Cost Center: ") + (present(v) ? Json::anyText(v) : QStringLiteral("No mapping"));
}

} // namespace TransferWarehouses

namespace StockPostAnswer {

// `what` and `where` serve the uncertain case alone, as in "The transfer may have been recorded
// already: check the material transfers before sending it again."
QString transportFailure(const ApiReply &reply, const QString &what, const QString &where)
{
    // The post went out, and no answer of the server's own was read (none,
    // or a gateway's page): it may have recorded it.
    if (reply.unsure())
        return Sentences::join(QStringLiteral("The %1 may have been recorded already: check %2 before sending it again.").arg(what, where),
                               PostFailure::cause(reply));
    return reply.errorMessage.isEmpty() ? apiErrorText(reply.error) : reply.errorMessage;
}

StockPostOutcome request(const ApiReply &reply)
{
    // Comes before the test of the HTTP status: a gateway's error page has a status too, and must
    // not pass for the server's refusal.
    if (reply.unsure())
        return lost(failure(transportFailure(reply, QStringLiteral("request"), QStringLiteral("the material requests")), 4000),
                    reply);
    // Tells the number only, as in "Exception: Server error: 403"; transfer() looks for the
    // server's own words in the same case.
    if (reply.error == ApiError::HttpStatus)
        return failure(QStringLiteral("Exception: Server error: ") + QString::number(reply.httpStatus), 4000);
    // The uncertain replies have left above, so transportFailure() gives the plain error text
    // here.
    if (!reply.ok())
        return failure(transportFailure(reply, QStringLiteral("request"), QStringLiteral("the material requests")), 4000);
    const QJsonValue message = reply.message();
    // A good HTTP status is not yet a yes: the JSON itself has to say so.
    const WriteAnswer::Said said = WriteAnswer::saidIn(reply.json);
    if (said == WriteAnswer::Said::Yes)
        return StockPostOutcome{true, QStringLiteral("Material Request created successfully!"), 3000,
                                documentOf(message.toObject())};
    if (said != WriteAnswer::Said::No)
        return undecided(QStringLiteral("request"), QStringLiteral("the material requests"), 4000);
    // The server's no, in any of its words: told in its own.
    const QString reason = PostFailure::serverReason(reply);
    return failure(QStringLiteral("Exception: ") + (reason.isEmpty() ? QStringLiteral("Failed to create request") : reason), 4000);
}

// Unpacks JSON inside JSON: the value is a text that holds an array, and each entry is again a
// text that holds an object with a `message`. Returns the first `message` that is a text, or an
// empty text when the value has another shape or holds none.
QString firstServerMessage(const QJsonValue &serverMessages)
{
    if (!serverMessages.isString())
        return {};
    const QJsonDocument list = QJsonDocument::fromJson(serverMessages.toString().toUtf8());
    if (!list.isArray())
        return {};
    for (const QJsonValue &entry : list.array()) {
        const QJsonDocument one = QJsonDocument::fromJson(entry.toString().toUtf8());
        // An entry that is broken or no text parses to a document without an object; it is passed
        // over and the next one tried.
        if (!one.isObject())
            continue;
        const QJsonValue m = one.object().value(QLatin1String("message"));
        // Ends the search even when the text is empty; transfer() then turns to error_detail.
        if (m.isString())
            return m.toString();
    }
    return {};
}

// Takes the same order as request(), but joins the server's own words from several places: a main
// text, and under it a second line with the detail where there is one.
StockPostOutcome transfer(const ApiReply &reply)
{
    // Logs the text and builds the failure in one step for the returns below.
    const auto exception = [](const QString &text) {
        qCWarning(lcMaterialRequests).noquote() << "Exception:" << text;
        return failure(QStringLiteral("Error: ") + text, 5000);
    };
    if (reply.unsure()) {
        // What matters first: the transfer may be made; the cause follows.
        const QString text = transportFailure(reply, QStringLiteral("transfer"), QStringLiteral("the material transfers"));
        qCWarning(lcMaterialRequests).noquote() << "Exception:" << text;
        return lost(failure(text, 8000), reply);
    }
    if (reply.error == ApiError::HttpStatus) {
        // The server's own words when it gives them as text; else its status.
        // A body that is not its JSON (a page) is never shown, only logged.
        QString text = QStringLiteral("Server error: ") + QString::number(reply.httpStatus);
        // Status 417 with a message object of "Not enough stock" and the error_detail "Row 1"
        // shows these two texts on two lines; without a `message` key it stays at "Server error:
        // 417".
        if (reply.json.isObject() && reply.json.object().contains(QLatin1String("message"))) {
            const QJsonValue message = reply.json.object().value(QLatin1String("message"));
            if (message.isObject()) {
                const QJsonObject m = message.toObject();
                const QJsonValue main = m.value(QLatin1String("message"));
                const QJsonValue detail = m.value(QLatin1String("error_detail"));
                if (present(detail) && !detail.isString())
                    return exception(QStringLiteral("FormatException: error_detail is not a text"));
                // A main text of another shape leaves the status line standing, and the detail is
                // then not shown either.
                if (!present(main) || main.isString()) {
                    text = shownText(main, "message", text);
                    const QString more = PostFailure::plainText(detail.toString());
                    if (!more.isEmpty())
                        text += u'\n' + more;
                }
            } else {
                // `text` is passed as its own fallback, so the status line stays when the message
                // yields nothing to show.
                text = shownText(message, "message", text);
            }
        }
        qCWarning(lcMaterialRequests).noquote() << "Server Error:" << text;
        if (!reply.json.isObject())
            qCWarning(lcMaterialRequests).noquote() << "Answer:" << reply.text.simplified().left(600);
        // Not marked as possibly recorded, since unsure() was ruled out above.
        return failure(text, 8000);
    }
    if (!reply.ok())
        return exception(transportFailure(reply, QStringLiteral("transfer"), QStringLiteral("the material transfers")));
    // The server's JSON read whole: a no in any of its words, its yes, or neither.
    const WriteAnswer::Said said = WriteAnswer::saidIn(reply.json);
    // object() and toObject() give an empty object for another shape, so the reads below need no
    // checks of their own: without a message `text` is undefined, and present() says so.
    const QJsonObject answer = reply.json.object();
    const QJsonValue message = answer.value(QLatin1String("message"));
    const QJsonObject m = message.toObject();
    const QJsonValue text = m.value(QLatin1String("message"));
    // Settled before the shapes of the texts are looked at, so an odd `message` cannot turn a
    // confirmed transfer into an error.
    if (said == WriteAnswer::Said::Yes)
        return StockPostOutcome{true, shownText(text, "message", QStringLiteral("Material Transfer created successfully!")),
                                3000, documentOf(m)};
    // An answer that says neither, with no error the server added beside it.
    const bool errorBeside = present(answer.value(QLatin1String("_server_messages")))
        || present(m.value(QLatin1String("error_detail")));
    // An unclear answer with a server error beside it goes on as a refusal: its texts are shown
    // and it is not marked as possibly recorded.
    if (said != WriteAnswer::Said::No && !errorBeside)
        return undecided(QStringLiteral("transfer"), QStringLiteral("the material transfers"), 8000);
    const QJsonValue errorDetail = m.value(QLatin1String("error_detail"));
    // toString() would turn another shape into an empty text, and what the server sent would
    // vanish without a word.
    if ((present(text) && !text.isString()) || (present(errorDetail) && !errorDetail.isString()))
        return exception(QStringLiteral("FormatException: message or error_detail is not a text"));
    // The detail is the first server message; error_detail steps in only when that is empty.
    QString detail = PostFailure::plainText(firstServerMessage(answer.value(QLatin1String("_server_messages"))));
    if (detail.isEmpty())
        detail = PostFailure::plainText(errorDetail.toString());
    // Its own words: its `message`, a text in its place, its `error`, or
    // what else it said when nothing follows.
    QString main = shownText(text, "message", QString());
    if (main.isEmpty() && message.isString())
        main = PostFailure::plainText(message.toString());
    if (main.isEmpty())
        main = PostFailure::plainText(ServerText::read(m, "error", QString()));
    if (main.isEmpty() && detail.isEmpty())
        main = PostFailure::serverReason(reply);
    // Also heads a detail that came alone: with only "Row 1" the text is "Failed to create
    // transfer" and "Row 1" below it.
    if (main.isEmpty())
        main = QStringLiteral("Failed to create transfer");
    qCWarning(lcMaterialRequests).noquote() << "ERROR DETAILS:";
    qCWarning(lcMaterialRequests).noquote() << "Message:" << main;
    qCWarning(lcMaterialRequests).noquote() << "Detail:" << detail;
    return failure(main + (detail.isEmpty() ? QString() : u'\n' + detail), 8000);
}

} // namespace StockPostAnswer

// `api` and `session` are kept as pointers and must outlive the service. The address is fixed for
// its lifetime, while the credentials are read anew for each request. `catalogue` may be null; a
// transfer then marks nothing.
StockRequestService::StockRequestService(ApiClient &api, const ApiSession &session, QString baseUrl,
                                         ItemFetchService *catalogue)
    : m_api(&api)
    , m_session(&session)
    , m_baseUrl(std::move(baseUrl))
    , m_catalogue(catalogue)
{
}

// Holds from the next request on: one already sent keeps the limit it was given.
void StockRequestService::setTimeouts(std::chrono::milliseconds read, std::chrono::milliseconds post)
{
    m_read = read;
    m_post = post;
}

QCoro::Task<StockPostOutcome> StockRequestService::createMaterialRequest(QJsonObject body) const
{
    qCInfo(lcMaterialRequests).noquote() << "Submitting Material Request:";
    // Logged before `body` is moved into the request, as its content cannot be relied on
    // afterwards.
    qCInfo(lcMaterialRequests).noquote() << "Payload:" << jsonText(body, QJsonDocument::Compact);
    ApiRequest req = ApiRequest::post(QString::fromLatin1(kCreateRequestFunction), std::move(body),
                                      CredentialStyle::Basic);
    req.baseUrl = m_baseUrl;
    req.credentials = m_session->apiCredentials();
    req.timeout = m_post;
    // Copied into the coroutine, which reads no member after the wait. The service may be gone
    // when the answer comes; the client has to live until then.
    ApiClient *api = m_api;
    const ApiReply reply = co_await api->send(std::move(req));
    qCInfo(lcMaterialRequests).noquote() << "Material request answer:" << reply.httpStatus;
    co_return StockPostAnswer::request(reply);
}

QCoro::Task<StockPostOutcome> StockRequestService::createMaterialTransfer(QJsonObject body) const
{
    // For the log only: the request gets the function and the base address separately.
    const QString url = m_baseUrl + QStringLiteral("/api/method/") + QString::fromLatin1(kApiMethodPrefix)
        + QString::fromLatin1(kCreateTransferFunction);
    qCInfo(lcMaterialRequests).noquote() << "==== Material Transfer request ====\n"
                                         << jsonText(body, QJsonDocument::Indented) << "\nURL:" << url;
    ApiRequest req = ApiRequest::post(QString::fromLatin1(kCreateTransferFunction), std::move(body),
                                      CredentialStyle::Token);
    req.baseUrl = m_baseUrl;
    req.credentials = m_session->apiCredentials();
    req.timeout = m_post;
    ApiClient *api = m_api;
    // Taken before the wait, as the answer may come after the service or the catalogue is gone; a
    // null pointer then skips the mark below.
    const QPointer<ItemFetchService> catalogue = m_catalogue;
    const ApiReply reply = co_await api->send(std::move(req));
    // The answer's body only: never its headers.
    qCInfo(lcMaterialRequests).noquote() << "==== Material Transfer answer ====\nStatus:" << reply.httpStatus << "\n"
                                         << (reply.json.isObject() ? jsonText(reply.json.object(), QJsonDocument::Indented)
                                                                   : reply.text);
    StockPostOutcome outcome = StockPostAnswer::transfer(reply);
    // A doubtful post counts as a change, because a needless download costs less than offering
    // stock that has left. A clear failure leaves the figures as they are.
    if (catalogue && (outcome.ok || outcome.mayBeRecorded))
        catalogue->markStockChanged(); // the stock moved (or may have)
    co_return outcome;
}

QCoro::Task<MaterialRequestWarehouseFetch> StockRequestService::fetchWarehouses() const
{
    ApiRequest req = StockLedgerService::warehousesRequest(m_baseUrl);
    req.credentials = m_session->apiCredentials();
    req.contentTypeJson = true;
    req.timeout = m_read;
    ApiClient *api = m_api;
    const ApiReply reply = co_await api->send(std::move(req));
    qCDebug(lcMaterialRequests).noquote() << "Warehouses answer:" << reply.httpStatus;
    MaterialRequestWarehouseFetch out;
    if (!reply.ok()) {
        // An answer with an error status gets one fixed text; the client's own message is told
        // only when no such answer came.
        out.errorText = reply.answeredWithStatus()
            ? QStringLiteral("Exception: Failed to load warehouses")
            : (reply.errorMessage.isEmpty() ? apiErrorText(reply.error) : reply.errorMessage);
        co_return out;
    }
    const MaterialRequestRows rows = MaterialRequestRows::of(reply.json);
    // A good status with a body that cannot be read as rows is a failure too, and the list stays
    // empty.
    if (!rows.ok) {
        out.errorText = rows.error;
        co_return out;
    }
    // Set even when no warehouse remains, so a caller can tell an empty list from a failed fetch.
    out.ok = true;
    out.warehouses = MaterialRequestWarehouse::stockHolding(rows.rows);
    qCDebug(lcMaterialRequests).noquote() << "Warehouses:" << out.warehouses.size();
    for (const MaterialRequestWarehouse &w : std::as_const(out.warehouses))
        qCDebug(lcMaterialRequests).noquote() << " " << w.name << "→"
                                              << Json::anyText(w.row.value(QLatin1String("custom_cost_center")),
                                                               QStringLiteral("None"));
    co_return out;
}
