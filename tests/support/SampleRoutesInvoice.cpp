/*
 * Answers the sample backend's request to record a sale. A request is checked in a fixed order,
 * sign-in, member names, customer, items, stock, and takes a number from the shared
 * SampleInvoicesState once all have passed, so a refused sale uses up no number and leaves no
 * record. An accepted sale gets fiscal details when the state asks for them, is booked through
 * SampleShop::bookSale, and is answered from the document that booking returns. The request body
 * and its fiscal details are then kept in state.posted.
 */
#include "SampleBackend.h"
#include "SampleInvoices.h"
#include "SampleShop.h"

#include <QDateTime>
#include <QJsonArray>
#include <QSet>

namespace {

// The html goes in as given, so callers supply the tags themselves. A client has to read the
// status member to tell this from a success, as both are sent through FakeResponse::message.
FakeResponse rejected(const QString &html)
{
    QJsonObject message;
    message.insert(QStringLiteral("status"), QStringLiteral("error"));
    message.insert(QStringLiteral("error"), html);
    return FakeResponse::message(message);
}

// The members the server's method takes: the sale and the offline queue's
// bookkeeping that tills have always sent with it.
const QSet<QString> &knownMembers()
{
    // Built on the first call and kept for the whole run, which is why a reference can be
    // returned. A new member sent by the till must be listed here, or the whole sale is refused.
    static const QSet<QString> members{
        QStringLiteral("pendingId"),     QStringLiteral("customer_name"),    QStringLiteral("paid_amount"),
        QStringLiteral("date"),          QStringLiteral("remarks"),          QStringLiteral("items"),
        QStringLiteral("is_pos"),        QStringLiteral("update_stock"),     QStringLiteral("discount_amount"),
        QStringLiteral("payments"),      QStringLiteral("is_credit_sale"),   QStringLiteral("invoiceAmount"),
        QStringLiteral("state"),         QStringLiteral("cartItems"),        QStringLiteral("sales_person"),
        QStringLiteral("timestamp"),     QStringLiteral("error"),            QStringLiteral("retry_count"),
        QStringLiteral("last_sync_attempt"), QStringLiteral("print_count")};
    return members;
}

} // namespace

SampleInvoicesState &sampleInvoices(SampleBackend &backend)
{
    SampleInvoicesState &state = backend.state<SampleInvoicesState>();
    return state;
}

SAMPLE_BACKEND_ROUTES(invoice)
{
    SampleBackend *b = &backend;
    // The state is touched just when the option is present: reading an absent option would give
    // false and switch off a default.
    if (backend.options().extra.contains(QStringLiteral("invoice_fiscal")))
        sampleInvoices(backend).fiscal = backend.options().extra.value(QStringLiteral("invoice_fiscal")).toBool();

    backend.server().onMethod("POST", QStringLiteral("invoice.create_invoices_updated"), [b](const FakeRequest &req) {
        if (!b->hasBasicAuth(req))
            return SampleBackend::unauthorised();
        const QJsonObject body = req.json();
        // Strict, as a server whose method names its arguments: a member it
        // does not know refuses the sale.
        for (auto it = body.constBegin(); it != body.constEnd(); ++it)
            if (!knownMembers().contains(it.key()))
                return rejected(QStringLiteral("<p>No such member: <b>%1</b></p>").arg(it.key()));
        const QString customer = body.value(QLatin1String("customer_name")).toString();
        const QJsonArray items = body.value(QLatin1String("items")).toArray();
        // An absent member reads as an empty string, so a missing customer and a blank one are
        // refused alike.
        if (customer.isEmpty())
            return rejected(QStringLiteral("<p>Customer is required</p>"));
        if (items.isEmpty())
            return rejected(QStringLiteral("<p>Items are required to create a <b>Sales Invoice</b></p>"));

        // A sale that would take the till's stock below zero is refused, as the server does.
        const QString shortfall = SampleShop::saleShortfall(*b, items);
        if (!shortfall.isEmpty())
            return rejected(QStringLiteral("<p>") + shortfall + QStringLiteral("</p>"));

        SampleInvoicesState &state = sampleInvoices(*b);
        SampleInvoicesState::Posted posted;
        // The number is padded to five digits: 7 gives ACC-SINV-2026-00007.
        posted.name = QStringLiteral("ACC-SINV-2026-%1").arg(state.nextNumber++, 5, 10, QLatin1Char('0'));
        posted.body = body;

        QJsonObject message;
        message.insert(QStringLiteral("status"), QStringLiteral("success"));
        if (state.fiscal && !state.withoutFiscal.contains(customer)) {
            // The sale is appended to posted at the very end, so n is 1 for the first sale. Sales
            // without fiscal details count too.
            const int n = static_cast<int>(state.posted.size()) + 1;
            // For n = 1 this is 3250 followed by 10007919, and the code below is 40001234567,
            // which needs the 64-bit LL constants.
            posted.fiscalDocumentNumber = QStringLiteral("3250%1").arg(10000000 + n * 7919, 8, 10, QLatin1Char('0'));
            posted.antifakeCode = QStringLiteral("%1").arg(40000000000LL + n * 1234567LL);
            posted.qrCode = QStringLiteral("https://efris.ura.go.ug/site_mobile/#/invoiceValidation?invoiceNo=%1&antiFakeCode=%2")
                                .arg(posted.fiscalDocumentNumber, posted.antifakeCode);
        }

        // The sale joins the shop: sales records and reports, the customer's
        // account, the stock. Its owner is the signed-in user who rang it up;
        // the sales person it is credited to is kept beside it.
        const QJsonObject stored = SampleShop::bookSale(
            *b, posted.name, SampleBackend::userOf(req), body, {posted.fiscalDocumentNumber, posted.antifakeCode, posted.qrCode},
            QDateTime::currentDateTime());
        // An empty document number marks a sale without fiscal details, here and below.
        if (!posted.fiscalDocumentNumber.isEmpty())
            message.insert(QStringLiteral("ura_response"),
                           QJsonObject{{QStringLiteral("taxDetails"), SampleShop::taxDetailsOf(stored)}});

        QJsonObject invoice;
        // Taken from the booked document rather than the request, so the client sees the figures
        // the shop holds.
        for (const char *key : {"name", "customer", "posting_date", "grand_total", "paid_amount", "outstanding_amount", "status"})
            invoice.insert(QLatin1String(key), stored.value(QLatin1String(key)));
        if (!posted.fiscalDocumentNumber.isEmpty()) {
            invoice.insert(QStringLiteral("antifake_code"), posted.antifakeCode);
            invoice.insert(QStringLiteral("fiscal_document_number"), posted.fiscalDocumentNumber);
            invoice.insert(QStringLiteral("qr_code"), posted.qrCode);
        }
        message.insert(QStringLiteral("invoice"), invoice);
        state.posted.append(posted);
        return FakeResponse::message(message);
    });
}
