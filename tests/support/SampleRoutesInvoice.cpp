#include "SampleBackend.h"
#include "SampleInvoices.h"
#include "SampleShop.h"

#include <QDateTime>

#include <QJsonArray>

namespace {

FakeResponse rejected(const QString &html)
{
    QJsonObject message;
    message.insert(QStringLiteral("status"), QStringLiteral("error"));
    message.insert(QStringLiteral("error"), html);
    return FakeResponse::message(message);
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
    if (backend.options().extra.contains(QStringLiteral("invoice_fiscal")))
        sampleInvoices(backend).fiscal = backend.options().extra.value(QStringLiteral("invoice_fiscal")).toBool();

    backend.server().onMethod("POST", QStringLiteral("invoice.create_invoices_updated"), [b](const FakeRequest &req) {
        if (!b->hasBasicAuth(req))
            return SampleBackend::unauthorised();
        const QJsonObject body = req.json();
        const QString customer = body.value(QLatin1String("customer_name")).toString();
        const QJsonArray items = body.value(QLatin1String("items")).toArray();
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
        posted.name = QStringLiteral("ACC-SINV-2026-%1").arg(state.nextNumber++, 5, 10, QLatin1Char('0'));
        posted.body = body;

        QJsonObject message;
        message.insert(QStringLiteral("status"), QStringLiteral("success"));
        if (state.fiscal && !state.withoutFiscal.contains(customer)) {
            const int n = static_cast<int>(state.posted.size()) + 1;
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
        if (!posted.fiscalDocumentNumber.isEmpty())
            message.insert(QStringLiteral("ura_response"),
                           QJsonObject{{QStringLiteral("taxDetails"), SampleShop::taxDetailsOf(stored)}});

        QJsonObject invoice;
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
