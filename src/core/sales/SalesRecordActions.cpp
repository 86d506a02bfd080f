/*
 * Posts the changes made to a recorded sale (return, payment, cancellation) and rebuilds a receipt
 * from an invoice for reprinting. Each change is gathered into a Change holding the request, its
 * wording and what it affects; post() sends it, sorts the answer into done, refused or perhaps
 * done, and tells the catalogue, the customer balances, the workspaces and the cashier. The dialog
 * entry points add their own wording and logging around that one path. The refusal checks and
 * receipt helpers work on the invoice or amount they are given and send nothing.
 */
#include "core/sales/SalesRecordActions.h"

#include "core/catalogue/ItemFetchService.h"
#include "core/customers/CustomerDataService.h"
#include "core/documents/FiscalCode.h"
#include "core/documents/ServerText.h"
#include "core/format/Cents.h"
#include "core/format/Json.h"
#include "core/platform/LateOutcome.h"
#include "core/sales/InvoiceFigures.h"
#include "core/sales/PostFailure.h"
#include "core/platform/Clock.h"
#include "core/platform/Logging.h"
#include "core/platform/Notifier.h"
#include "core/sales/SalesEvents.h"
#include "core/sales/SalesRecords.h"
#include "core/sales/SalesWorkspace.h"
#include "core/format/Whole.h"

#include <QRegularExpression>
#include <algorithm>
#include <cmath>

namespace {

constexpr int kNoticeMs = 4000;

// The document a change made, as its answer names it in `message.<key>`; empty
// when the answer names none or cannot be read (success never depends on it).
QString documentNamed(const ApiReply &reply, const char *key)
{
    // A reply without a parsed object is read again from its raw body. A missing `message` becomes
    // an empty object, so the lookup ends in the empty fallback instead of failing.
    const QJsonDocument answer = reply.json.isObject() ? reply.json : QJsonDocument::fromJson(reply.body);
    return ServerText::read(answer.object().value(QLatin1String("message")).toObject(), key, QString()).trimmed();
}

// A whole number with the fraction dropped (toward zero); unreadable gives 0.
qint64 whole(const QJsonValue &v)
{
    return Whole::fromReal(Json::number(v)).value_or(0);
}

// A text the receipt prints; a value of another kind prints the fallback.
QString textOr(const QJsonObject &o, const char *key, const QString &fallback)
{
    return ServerText::read(o, key, fallback);
}

double numberOr(const QJsonObject &o, const char *key, double fallback)
{
    // An absent or null member takes the fallback here; for a value that is present, the fallback
    // is handed on to Json::number().
    const QJsonValue v = o.value(QLatin1String(key));
    if (v.isNull() || v.isUndefined())
        return fallback;
    return Json::number(v, fallback);
}

} // namespace

// The catalogue, customers and sales pointers may be null, and post() tests each before use. The
// references to the API client and the notifier are used without a test and must stay valid while
// a change is under way.
SalesRecordActions::SalesRecordActions(ApiClient &api, const Clock &clock, Notifier &notifier,
                                       SalesWorkspace &workspace, ItemFetchService *catalogue,
                                       CustomerDataService *customers, SalesEvents *sales, QObject *parent)
    : QObject(parent)
    , m_api(api)
    , m_clock(clock)
    , m_notifier(notifier)
    , m_workspace(&workspace)
    , m_catalogue(catalogue)
    , m_customers(customers)
    , m_sales(sales)
{
}

// Takes the first invoice of that name in the workspace's list. The result is empty when the
// workspace is gone or does not hold the invoice; post() then still reports the account change,
// with no name.
QString SalesRecordActions::customerOf(const QString &invoiceName) const
{
    if (!m_workspace)
        return {};
    for (const SalesRecord &r : m_workspace->allInvoices()) {
        if (Json::anyText(r.value(QLatin1String("name"))) != invoiceName)
            continue;
        // The name the balances know the customer by, as the customer list gives it.
        const QString name = Json::text(r.value(QLatin1String("customer_name")));
        // A blank `customer_name` gives way to the `customer` member; a filled one is returned
        // untrimmed.
        return name.trimmed().isEmpty() ? Json::text(r.value(QLatin1String("customer"))) : name;
    }
    return {};
}

// Builds the line as it is posted, with quantity and rate as whole numbers: 2.7 units at 1500 go
// out as 2 at 1500. returnWhat() uses the same lines, so the amount it names matches the request.
QJsonObject SalesRecordActions::returnLine(const QJsonObject &line)
{
    QJsonObject out;
    out.insert(QStringLiteral("item_code"), line.value(QLatin1String("item_code")));
    out.insert(QStringLiteral("qty"), whole(line.value(QLatin1String("qty"))));
    out.insert(QStringLiteral("rate"), whole(line.value(QLatin1String("rate"))));
    const QJsonValue batch = line.value(QLatin1String("batch_no"));
    // The batch member is left out altogether when the sale line has none, rather than sent as
    // null.
    if (!batch.isNull() && !batch.isUndefined())
        out.insert(QStringLiteral("batch_no"), batch);
    return out;
}

// The posting date is the day passed in, so the caller's clock decides it and the request can be
// built without reading the system time.
ApiRequest SalesRecordActions::salesReturnRequest(const QString &invoiceName, const QJsonArray &lines,
                                                  const QDate &today)
{
    QJsonArray items;
    for (const QJsonValue &v : lines)
        items.append(returnLine(v.toObject()));
    QJsonObject body;
    body.insert(QStringLiteral("sales_invoice_name"), invoiceName);
    body.insert(QStringLiteral("posting_date"), today.toString(QStringLiteral("yyyy-MM-dd")));
    body.insert(QStringLiteral("return_items"), items);
    ApiRequest req = ApiRequest::post(QString::fromLatin1(kSalesReturn), body, CredentialStyle::Basic);
    return req;
}

ApiRequest SalesRecordActions::paymentRequest(const QString &invoiceName, const QString &mode, double amount,
                                              const QString &remarks)
{
    QJsonObject body;
    body.insert(QStringLiteral("sales_invoice"), invoiceName);
    body.insert(QStringLiteral("mode_of_payment"), mode);
    body.insert(QStringLiteral("paid_amount"), amount);
    body.insert(QStringLiteral("remarks"), remarks);
    ApiRequest req = ApiRequest::post(QString::fromLatin1(kCreatePayment), body, CredentialStyle::Basic);
    return req;
}

// Starts as a GET request and is then turned into a POST, so the invoice name travels in the query
// and no body is set here.
ApiRequest SalesRecordActions::cancelRequest(const QString &invoiceName)
{
    ApiRequest req = ApiRequest::get(QString::fromLatin1(kCancelInvoice), CredentialStyle::Basic);
    req.verb = "POST";
    req.contentTypeJson = true;
    req.withQuery(QStringLiteral("name"), invoiceName);
    return req;
}

bool SalesRecordActions::unsure(const ApiReply &reply)
{
    // Status 200 alone makes the change, but only with the server's own JSON
    // object that says nothing against it: a page in its place (a hotspot's
    // sign-in page), JSON of another shape or an empty one says nothing of
    // what the server did.
    return PostFailure::unsureAfter200(reply);
}

// Turns a reply into the error to show, where no value means the change was made. A refusal gives
// the server's reason if there is one, otherwise `refusal` with "Exception: " in front. For an
// unsure answer post() replaces this text when unsure() agrees.
ActionError SalesRecordActions::failureOf(const ApiReply &reply, const QString &refusal)
{
    switch (WriteAnswer::said(reply, WriteAnswer::kAlone)) {
    case WriteAnswer::Said::Yes:
        return std::nullopt;
    case WriteAnswer::Said::Unsure:
        // Not the server's own answer: said in words, never by its page.
        return reply.unsure() ? PostFailure::cause(reply) : QStringLiteral("The server's answer said neither yes nor no.");
    case WriteAnswer::Said::No: {
        // The server's no, in any of its words: its own reason tells the
        // cashier more than that it refused.
        const QString reason = PostFailure::serverReason(reply);
        return reason.isEmpty() ? QStringLiteral("Exception: ") + refusal : reason;
    }
    case WriteAnswer::Said::Unsent:
        break;
    }
    // Reached when the request was not sent: the client's own error text is all there is to tell.
    if (reply.error == ApiError::NoBaseUrl)
        return QStringLiteral("Exception: ") + reply.errorMessage;
    return reply.errorMessage;
}

// Gives namingItems() the names to put in place of codes. An item on several lines keeps the name
// of its first usable line, and lines lacking a code or a name are passed over.
QHash<QString, QString> SalesRecordActions::itemNamesOf(const QJsonObject &invoice)
{
    QHash<QString, QString> names;
    for (const QJsonValue &v : invoice.value(QLatin1String("items")).toArray()) {
        const QJsonObject item = v.toObject();
        const QString code = ServerText::read(item, "item_code", QString());
        const QString name = ServerText::read(item, "item_name", QString());
        if (!code.isEmpty() && !name.isEmpty() && !names.contains(code))
            names.insert(code, name);
    }
    return names;
}

// Replaces item codes in a message by their names. With AB-1 named Gauze and AB-12 named Syrup,
// "AB-12 short, AB-1 left" becomes "Syrup short, Gauze left", while XAB-1 stays as it is because a
// letter stands before the code.
QString SalesRecordActions::namingItems(const QString &text, const QHash<QString, QString> &itemNames)
{
    // Without codes the pattern would hold an empty group and match empty places, so the text goes
    // back unchanged.
    if (itemNames.isEmpty() || text.isEmpty())
        return text;
    // The longest codes first, so that a code never matches inside a longer one.
    QStringList codes = itemNames.keys();
    // Codes of equal length are put in text order, because a hash gives its keys in no fixed
    // order.
    std::sort(codes.begin(), codes.end(), [](const QString &a, const QString &b) {
        return a.size() != b.size() ? a.size() > b.size() : a < b;
    });
    QStringList alternatives;
    // Escaped so that a dot or plus sign in a code stands for itself in the pattern.
    for (const QString &code : std::as_const(codes))
        alternatives << QRegularExpression::escape(code);
    // A whole code: no letter, digit, "_" or "-" right before or after it.
    const QRegularExpression codeWord(QStringLiteral("(?<![\\w-])(?:%1)(?![\\w-])").arg(alternatives.join(u'|')),
                                      QRegularExpression::UseUnicodePropertiesOption);
    QString out;
    // `from` marks the end of the last match: the text between matches is copied as it stands, and
    // each code is swapped for its name. Matching runs over the original text, so a name that
    // happens to contain another code is not replaced in turn.
    qsizetype from = 0;
    QRegularExpressionMatchIterator it = codeWord.globalMatch(text);
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        out += QStringView(text).mid(from, m.capturedStart() - from);
        out += itemNames.value(m.captured());
        from = m.capturedEnd();
    }
    out += QStringView(text).mid(from);
    return out;
}

// Adds up the lines in cents, from the whole quantities and rates that are posted: 2.7 units at
// 1500 count as 2 × 1500 = 3000.
QString SalesRecordActions::returnWhat(const QString &invoiceName, const QJsonArray &lines)
{
    qint64 cents = 0;
    for (const QJsonValue &v : lines) {
        const QJsonObject line = returnLine(v.toObject());
        cents = Cents::plus(cents, Cents::of(Json::number(line.value(QLatin1String("qty")))
                                             * Json::number(line.value(QLatin1String("rate")))));
    }
    return QStringLiteral("Return of UGX %1 on invoice %2").arg(Cents::text(cents), invoiceName);
}

QString SalesRecordActions::paymentWhat(const QString &invoiceName, double amount)
{
    return QStringLiteral("Payment of %1 for invoice %2").arg(Cents::ugx(amount), invoiceName);
}

QString SalesRecordActions::voidWhat(const QString &name, const QJsonObject &invoice)
{
    // Only an absent or null total leaves the amount out; a total of zero is still named.
    const QJsonValue total = invoice.value(QLatin1String("grand_total"));
    if (total.isUndefined() || total.isNull())
        return QStringLiteral("Void of invoice %1").arg(name);
    return QStringLiteral("Void of invoice %1 of %2").arg(name, Cents::ugx(SalesRecords::toDouble(total)));
}

// Carries one change from request to notice and returns no value when it was made. This object may
// be destroyed while the reply is awaited, so whatever is needed afterwards is copied into locals
// first, and members are touched again only behind the `self` test at the end.
QCoro::Task<ActionError> SalesRecordActions::post(Change change)
{
    QPointer<SalesRecordActions> self(this);
    // The application's notifier, catalogue and customer balances outlive the
    // sheet: an outcome that arrives after the sheet closed is still told and
    // still applied.
    Notifier *notifier = &m_notifier;
    // Stays null for a change that moves no stock, such as a payment, so the catalogue is not
    // marked out of date for it.
    const QPointer<ItemFetchService> catalogue = change.movesStock ? m_catalogue : nullptr;
    const QPointer<CustomerDataService> customers = m_customers;
    const QPointer<SalesEvents> sales = m_sales;
    const QPointer<SalesWorkspace> origin = m_workspace;
    // Looked up before sending, while the workspace and its list are at hand; both may have
    // changed by the time the answer comes.
    const QString customer = customerOf(change.invoiceName);
    // Copied now because the request is moved into send() below, and the later log lines still
    // need its function name.
    const QString function = change.request.function;
    change.request.timeout = m_postTimeout;
    qCInfo(lcInvoices).noquote() << LogSym::Start << "Posting" << function;
    // Given the change's own description before the request leaves, so that a late outcome can be
    // told by name.
    LateOutcome::Write write(notifier, change.from.what);
    ApiReply reply = co_await m_api.send(std::move(change.request));
    ActionError failure = failureOf(reply, change.refusal);
    // Neither the server's yes nor its no: the change may have been made.
    const bool mayBeRecorded = failure && unsure(reply);
    // The first error text gives way to one that says what may have been recorded and where to
    // look. The flag lets the caller tell this case from a plain refusal.
    if (mayBeRecorded) {
        const QString where = QStringLiteral("the sales records");
        failure = PostFailure::unsureText(reply, change.what, where);
        failure.mayBeRecorded = true;
    }
    else if (failure)
        failure = namingItems(*failure, change.itemNames); // the server names items by code
    // Done and perhaps done are treated alike here and for the customers and workspaces below: a
    // needless refresh costs little, stale stock or balances mislead. A clear refusal changes none
    // of them.
    if (catalogue && (!failure || mayBeRecorded))
        catalogue->markStockChanged(); // the goods went back on the server (or may have)
    if (customers && (!failure || mayBeRecorded))
        customers->accountChanged(customer); // an unknown customer marks the whole list out of date
    // Done: this sheet's workspace reloads below and the others now. Perhaps
    // done: every workspace reloads now, this one too.
    if (sales && (!failure || mayBeRecorded))
        sales->notifyChanged(failure ? nullptr : origin.data());
    // The dialog that started it has closed: the cashier learns here what
    // became of the change, by its name.
    const bool dialogGone = change.from.stillOpen && !change.from.stillOpen();
    // The order of the tests matters: a change that may be recorded is told whether or not the
    // dialog is open, and a refusal goes to `write` only once the dialog is gone. With the dialog
    // open and no failureLead, no notice is raised and the returned failure is left for the caller
    // to show.
    if (failure) {
        qCWarning(lcInvoices).noquote() << LogSym::Error << function << "failed:" << *failure;
        if (mayBeRecorded) {
            // Perhaps done: it stays until it is closed, naming the change,
            // so that nobody does it again unseen.
            write.mayBeRecorded(*failure);
        } else if (dialogGone) {
            write.refused(*failure);
        } else if (!change.failureLead.isEmpty()) {
            notifier->error(change.failureLead + *failure, kNoticeMs);
        }
        co_return failure;
    }
    qCInfo(lcInvoices).noquote() << LogSym::Ok << function << "done";
    // A change started without a `stillOpen` test counts as having its dialog open and gets the
    // ordinary notice. A late success names the new document where the change has a documentKey,
    // and an empty name otherwise.
    if (dialogGone) {
        write.recorded(change.documentKey ? documentNamed(reply, change.documentKey) : QString());
    } else {
        notifier->success(change.successText, kNoticeMs);
    }
    // `self` is tested first, because reading m_workspace through a destroyed object would be
    // invalid. The reload is awaited, so the caller resumes only after it has finished.
    if (self && m_workspace)
        co_await m_workspace->fetchCombinedData();
    co_return std::nullopt;
}

// Parameters are taken by value throughout these coroutines: a reference could outlive the
// caller's object while the reply is awaited.
QCoro::Task<ActionError> SalesRecordActions::createSalesReturn(QString invoiceName, QJsonArray lines,
                                                               QHash<QString, QString> itemNames, StartedFrom from)
{
    Change change;
    change.request = salesReturnRequest(invoiceName, lines, m_clock.now().date());
    change.invoiceName = invoiceName;
    change.refusal = QStringLiteral("Failed to create sales return");
    change.successText = QStringLiteral("Return processed successfully!");
    change.failureLead = QStringLiteral("Error creating return: ");
    change.what = QStringLiteral("return");
    change.movesStock = true;
    change.itemNames = std::move(itemNames);
    change.documentKey = "return_invoice";
    // Filled in before `from` is moved into the change, and only when the caller brought no
    // description of its own.
    if (from.what.isEmpty())
        from.what = returnWhat(invoiceName, lines);
    change.from = std::move(from);
    ActionError out = co_await post(std::move(change));
    co_return out;
}

// Holds what both payment paths share and leaves failureLead empty. createPayment() adds one and
// so gets an error notice from post(); payFromDialog() does not, since its dialog shows the
// failure.
SalesRecordActions::Change SalesRecordActions::paymentChange(const QString &invoiceName, const QString &mode,
                                                             double amount, const QString &remarks)
{
    Change change;
    change.request = paymentRequest(invoiceName, mode, amount, remarks);
    change.invoiceName = invoiceName;
    change.refusal = QStringLiteral("Failed to create payment");
    change.successText = QStringLiteral("Payment successful!");
    change.what = QStringLiteral("payment");
    change.documentKey = "payment_entry";
    change.from.what = paymentWhat(invoiceName, amount);
    return change;
}

QCoro::Task<ActionError> SalesRecordActions::createPayment(QString invoiceName, QString mode, QString remarks,
                                                           double amount)
{
    Change change = paymentChange(invoiceName, mode, amount, remarks);
    change.failureLead = QStringLiteral("Error creating payment: ");
    ActionError out = co_await post(std::move(change));
    co_return out;
}

// Takes the same path as a return, stock included, but sets no documentKey, so a late success is
// told without a document name.
QCoro::Task<ActionError> SalesRecordActions::cancelInvoice(QString invoiceName, QHash<QString, QString> itemNames,
                                                           StartedFrom from)
{
    Change change;
    change.request = cancelRequest(invoiceName);
    change.invoiceName = invoiceName;
    change.refusal = QStringLiteral("Failed to cancel invoice");
    change.successText = QStringLiteral("Invoice cancelled successfully!");
    change.failureLead = QStringLiteral("Error cancelling invoice: ");
    change.what = QStringLiteral("cancellation");
    change.movesStock = true;
    change.itemNames = std::move(itemNames);
    // The empty object has no total, so this description names the invoice without an amount. A
    // caller that holds the invoice can pass a fuller one in `from`.
    if (from.what.isEmpty())
        from.what = voidWhat(invoiceName, QJsonObject());
    change.from = std::move(from);
    ActionError out = co_await post(std::move(change));
    co_return out;
}

// Adds only a log line to createSalesReturn(); the notice was already raised in post(), and the
// failure goes back to the dialog unchanged.
QCoro::Task<ActionError> SalesRecordActions::returnFromDialog(QString invoiceName, QJsonArray lines,
                                                              QHash<QString, QString> itemNames, StartedFrom from)
{
    ActionError failure = co_await createSalesReturn(std::move(invoiceName), std::move(lines), std::move(itemNames),
                                                     std::move(from));
    if (failure)
        qCWarning(lcInvoices).noquote() << LogSym::Error << "Error in return:" << *failure;
    co_return failure;
}

QCoro::Task<ActionError> SalesRecordActions::payFromDialog(QString invoiceName, QString mode, double amount,
                                                           QString remarks, StartedFrom from)
{
    // Guards the reload after the await, when this object may no longer exist.
    QPointer<SalesRecordActions> self(this);
    Change change = paymentChange(invoiceName, mode, amount, remarks);
    // The description from paymentChange() stays unless the dialog gave its own, while `stillOpen`
    // is taken over in either case so that post() can tell whether the dialog has closed.
    if (!from.what.isEmpty())
        change.from.what = std::move(from.what);
    change.from.stillOpen = std::move(from.stillOpen);
    const ActionError failure = co_await post(std::move(change));
    if (failure) {
        qCWarning(lcInvoices).noquote() << LogSym::Error << "Error in payment:" << *failure;
        co_return failure; // the dialog shows it, or, once it has closed, it was told above
    }
    if (self && m_workspace)
        co_await m_workspace->fetchCombinedData();
    co_return std::nullopt;
}

// No value means the return may go ahead. One line with at least a whole unit left is enough: 5
// sold and 3 returned leaves 2 and passes, while 5 sold and 4.5 returned leaves 0.5 and does not.
// An invoice whose `items` is missing or not a list is refused as having nothing to return.
std::optional<QString> SalesRecordActions::returnRefusal(const QJsonObject &invoice)
{
    if (SalesRecords::isReturn(invoice))
        return QStringLiteral("Cannot return a return invoice");
    if (invoice.value(QLatin1String("status")).toString() == QLatin1String("Returned"))
        return QStringLiteral("This invoice has already been fully returned");
    const QJsonValue items = invoice.value(QLatin1String("items"));
    if (items.isArray()) {
        for (const QJsonValue &v : items.toArray()) {
            const QJsonObject item = v.toObject();
            // Returns are made in whole units.
            if (Json::number(item.value(QLatin1String("qty"))) - Json::number(item.value(QLatin1String("returned_qty")))
                >= 1.0)
                return std::nullopt;
        }
    }
    return QStringLiteral("No items available for return");
}

std::optional<QString> SalesRecordActions::payNowRefusal(double outstanding)
{
    // Zero is refused as well as a negative balance, so a settled or overpaid invoice takes no
    // further payment here.
    if (outstanding <= 0.0)
        return QStringLiteral("No outstanding amount to pay");
    return std::nullopt;
}

QStringList SalesRecordActions::payNowModes(const QStringList &loaded)
{
    return loaded.isEmpty() ? SalesWorkspace::fallbackPaymentModes() : loaded;
}

// Quantity and rate lose their sign, so a line of -2 units prints as 2. Without a list of items
// the receipt simply has no lines.
QList<ReceiptLine> SalesRecordActions::prepareCartItems(const QJsonObject &invoice)
{
    QList<ReceiptLine> lines;
    const QJsonValue items = invoice.value(QLatin1String("items"));
    if (!items.isArray())
        return lines;
    for (const QJsonValue &v : items.toArray()) {
        const QJsonObject item = v.toObject();
        ReceiptLine line;
        line.itemName = textOr(item, "item_name", QStringLiteral("Unknown Item"));
        line.quantity = std::abs(Json::number(item.value(QLatin1String("qty"))));
        line.price = std::abs(Json::number(item.value(QLatin1String("rate"))));
        line.uom = textOr(item, "uom", QStringLiteral("Nos"));
        lines.append(line);
    }
    return lines;
}

// Prefers the tax rows found in the invoice's own EFRIS data. Only when there are none, and the
// invoice carries a fiscal document number or an antifake code, is a single row worked out from
// the grand total. With neither, no value is returned instead of an empty list.
std::optional<QList<TaxDetail>> SalesRecordActions::taxRows(const QJsonObject &invoice)
{
    const InvoiceFigures::EfrisData efris = InvoiceFigures::parseEfrisData(invoice);
    QList<TaxDetail> rows = InvoiceFigures::taxDetails(efris);
    if (rows.isEmpty()
        && (FiscalCode::read(invoice, "fiscal_document_number") || FiscalCode::read(invoice, "antifake_code"))) {
        // The grand total includes the VAT, as in every other tax row of the receipt.
        const double gross = SalesRecords::toDouble(invoice.value(QLatin1String("grand_total")));
        TaxDetail row;
        row.taxRate = 0.18;
        // The tax is taken out of a total that already contains it, hence 18/118 and not 18/100: a
        // gross of 1000 gives 152.54, rounded to two decimals.
        row.taxAmount = std::round(gross * 18.0 / 118.0 * 100.0) / 100.0;
        row.grossAmount = gross;
        // Taken from the rounded tax, so that the two printed figures add up to the gross: 1000 -
        // 152.54 = 847.46.
        row.netAmount = std::round((gross - row.taxAmount) * 100.0) / 100.0;
        row.taxCategory = QStringLiteral("Standard");
        rows.append(row);
    }
    if (rows.isEmpty())
        return std::nullopt;
    return rows;
}

// Fails only on a posting date that is present but cannot be read; other missing members print a
// fallback. `error` may be null, in which case the reason is dropped.
std::optional<PharmacyReceipt> SalesRecordActions::reprintReceipt(const QJsonObject &invoice, const QDateTime &now,
                                                                  QString *error)
{
    PharmacyReceipt r;
    const QJsonValue posting = invoice.value(QLatin1String("posting_date"));
    if (posting.isNull() || posting.isUndefined()) {
        r.date = now;
    } else {
        const std::optional<QDateTime> day = SalesRecords::parseLocalDateTime(posting);
        if (!day) {
            if (error)
                *error = QStringLiteral("FormatException: Invalid date format: ") + Json::anyText(posting);
            return std::nullopt;
        }
        // Only the day is kept, at midnight; a receipt without any posting date carries the full
        // time of `now` instead.
        r.date = QDateTime(day->date(), QTime(0, 0));
    }
    r.items = prepareCartItems(invoice);
    // The inner call supplies the fallback: the display amount if there is one, else the grand
    // total, else zero.
    r.totalAmount = numberOr(invoice, "display_amount", numberOr(invoice, "grand_total", 0.0));
    r.paidAmount = numberOr(invoice, "paid_amount", 0.0);
    r.paymentMethod = QStringLiteral("Cash");
    const QJsonValue entries = invoice.value(QLatin1String("payment_entries"));
    // The single method shown is that of the first entry, "Cash" when there is none; the loop
    // below lists every entry with its amount.
    if (entries.isArray() && !entries.toArray().isEmpty())
        r.paymentMethod = textOr(entries.toArray().first().toObject(), "mode_of_payment", QStringLiteral("Cash"));
    // Needs no test of its own, as toArray() gives an empty array for a value that is not a list.
    for (const QJsonValue &v : entries.toArray()) {
        const QJsonObject p = v.toObject();
        r.payments.append(ReceiptPayment{textOr(p, "mode_of_payment", QStringLiteral("Cash")), numberOr(p, "amount", 0.0)});
    }
    r.antifakeCode = FiscalCode::read(invoice, "antifake_code");
    r.fiscalDocumentNumber = FiscalCode::read(invoice, "fiscal_document_number");
    r.qrCode = FiscalCode::read(invoice, "qr_code");
    r.taxDetails = taxRows(invoice);
    r.customerName = textOr(invoice, "customer", QStringLiteral("Unknown Customer"));
    // The server's name of the sale, as every receipt of a posted sale prints it.
    r.invoiceNumber = textOr(invoice, "name", QStringLiteral("N/A"));
    // Set to zero whatever `change_amount` the invoice holds, so a reprint states no change given.
    r.changeAmount = 0.0;
    r.status = textOr(invoice, "status", QStringLiteral("Unknown"));
    r.servedBy = textOr(invoice, "owner", QStringLiteral("System"));
    return r;
}
