#include "SampleBackend.h"
#include "SamplePurchasing.h"
#include "SampleShop.h"
#include "SampleSupplierStatement.h"

#include <QDate>
#include <QJsonDocument>
#include <algorithm>

namespace {

QString text(const QJsonObject &o, const char *key)
{
    return o.value(QLatin1String(key)).toString();
}

double number(const QJsonObject &o, const char *key)
{
    return o.value(QLatin1String(key)).toDouble();
}

QJsonObject messageObject(std::initializer_list<std::pair<const char *, QJsonValue>> members)
{
    QJsonObject o;
    for (const auto &[k, v] : members)
        o.insert(QLatin1String(k), v);
    return o;
}

// The answer of a payment the server recorded, or refused, in the shape the test asked for.
FakeResponse answer(SampleSupplierStatement &s, const QString &entryName, bool *record)
{
    using A = SampleSupplierStatement::Answer;
    const A shape = s.nextAnswer;
    s.nextAnswer = A::Recorded;
    *record = shape == A::Recorded || shape == A::StatusSuccessCaps || shape == A::DocumentName;
    FakeResponse r;
    switch (shape) {
    case A::Recorded:
        r = FakeResponse::message(messageObject({{"name", entryName}, {"status", QStringLiteral("success")}}));
        break;
    case A::StatusSuccessCaps:
        r = FakeResponse::message(messageObject({{"status", QStringLiteral("Success")}}));
        break;
    case A::DocumentName:
        r = FakeResponse::message(entryName);
        break;
    case A::ErrorText:
        r = FakeResponse::message(QStringLiteral("Error: the posting date is in a closed period"));
        break;
    case A::RefusedText:
        r = FakeResponse::message(QStringLiteral("Insufficient permission for Payment Entry"));
        break;
    case A::FailedObject:
        r = FakeResponse::message(messageObject({{"status", QStringLiteral("failed")}, {"message", QStringLiteral("Account is frozen")}}));
        break;
    case A::Missing:
        r = FakeResponse::json(QJsonObject{});
        break;
    case A::ServerObject:
        r = FakeResponse::message(messageObject({{"message", QStringLiteral("Ledger is locked")}}), 500);
        break;
    case A::ServerText:
        r = FakeResponse::message(QStringLiteral("Amount exceeds the outstanding amount"), 417);
        break;
    case A::ServerNothing:
        r = FakeResponse::json(QJsonObject{}, 500);
        break;
    case A::NotJson:
        r = FakeResponse::raw("<html>gateway</html>", "text/html");
        break;
    }
    return r.after(s.answerDelayMs);
}

QJsonObject invoiceEntry(const QJsonObject &inv, double paidAtPurchase)
{
    QJsonObject e;
    e.insert(QStringLiteral("invoice_name"), inv.value(QStringLiteral("invoice_name")));
    e.insert(QStringLiteral("supplier"), inv.value(QStringLiteral("supplier")));
    e.insert(QStringLiteral("supplier_name"), inv.value(QStringLiteral("supplier")));
    e.insert(QStringLiteral("status"), inv.value(QStringLiteral("status")));
    e.insert(QStringLiteral("posting_date"), inv.value(QStringLiteral("posting_date")));
    e.insert(QStringLiteral("total_amount"), inv.value(QStringLiteral("grand_total")));
    e.insert(QStringLiteral("invoice_total"), 0);
    e.insert(QStringLiteral("paid_amount"), inv.value(QStringLiteral("paid_amount")));
    const double outstanding = SampleShop::cents(number(inv, "grand_total") - number(inv, "paid_amount"));
    e.insert(QStringLiteral("outstanding_amount"), outstanding);
    e.insert(QStringLiteral("is_paid"), paidAtPurchase > 0 ? 1 : 0);
    e.insert(QStringLiteral("remarks"), inv.value(QStringLiteral("remarks")).isString() ? inv.value(QStringLiteral("remarks"))
                                                                                         : QJsonValue(QStringLiteral("Stock delivery")));
    e.insert(QStringLiteral("items"), inv.value(QStringLiteral("items")));
    return e;
}

} // namespace

SampleSupplierStatement &SampleSupplierStatement::of(SampleBackend &backend)
{
    SampleSupplierStatement &s = backend.state<SampleSupplierStatement>();
    if (!s.seeded) {
        // What the sample invoices had paid when they were seeded becomes
        // payment entries of their own day.
        s.seeded = true;
        for (const QJsonValue &v : SamplePurchasing::of(backend).invoices) {
            const QJsonObject inv = v.toObject();
            const double paid = number(inv, "paid_amount");
            if (paid <= 0)
                continue;
            QJsonObject p;
            p.insert(QStringLiteral("supplier"), text(inv, "supplier"));
            p.insert(QStringLiteral("payment_entry_name"), QStringLiteral("ACC-PAY-2026-%1").arg(s.nextNumber++, 5, 10, QChar(u'0')));
            p.insert(QStringLiteral("posting_date"), text(inv, "posting_date"));
            p.insert(QStringLiteral("paid_amount"), paid);
            p.insert(QStringLiteral("mode_of_payment"), QStringLiteral("Cash"));
            p.insert(QStringLiteral("particulars"), QStringLiteral("Paid on delivery of ") + text(inv, "invoice_name"));
            p.insert(QStringLiteral("against"), text(inv, "invoice_name"));
            s.payments.append(p);
            s.paidByEntries[text(inv, "invoice_name")] += paid;
        }
        // A balance the invoices do not explain is an advance paid before them
        // (below zero) or an amount owed from before them: the statement, its
        // ledger and the dashboard all start from it.
        const SamplePurchasing &purchasing = SamplePurchasing::of(backend);
        for (const QJsonValue &v : purchasing.balances) {
            const QString supplier = text(v.toObject(), "supplier_name");
            double explained = 0;
            QDate first = QDate::currentDate();
            for (const QJsonValue &i : purchasing.invoices) {
                const QJsonObject inv = i.toObject();
                if (text(inv, "supplier") != supplier)
                    continue;
                explained += number(inv, "grand_total") - number(inv, "paid_amount");
                first = std::min(first, QDate::fromString(text(inv, "posting_date"), Qt::ISODate));
            }
            const double rest = number(v.toObject(), "balance") - explained;
            if (rest < -0.005) {
                QJsonObject p;
                p.insert(QStringLiteral("supplier"), supplier);
                p.insert(QStringLiteral("payment_entry_name"), QStringLiteral("ACC-PAY-2026-%1").arg(s.nextNumber++, 5, 10, QChar(u'0')));
                p.insert(QStringLiteral("posting_date"), first.addDays(-14).toString(Qt::ISODate));
                p.insert(QStringLiteral("paid_amount"), -rest);
                p.insert(QStringLiteral("mode_of_payment"), QStringLiteral("Bank Transfer"));
                p.insert(QStringLiteral("particulars"), QStringLiteral("Advance payment"));
                s.payments.append(p);
            } else if (rest > 0.005) {
                s.openingOwed.insert(supplier, rest);
            }
        }
    }
    return s;
}

// Supplier payments (against an invoice or direct) and the supplier statement.
SAMPLE_BACKEND_ROUTES(supplier_payments)
{
    SampleBackend *b = &backend;
    FakeServer &server = backend.server();

    server.onMethod("POST", QStringLiteral("payment_entry.recieve_payment_supplier"), [b](const FakeRequest &req) {
        if (!b->hasTokenAuth(req))
            return SampleBackend::unauthorised();
        SampleSupplierStatement &s = SampleSupplierStatement::of(*b);
        const QJsonObject body = req.json();
        // The entry's amount at the currency's precision, as the server books it.
        const double amount = SampleShop::cents(number(body, "paid_amount"));
        if (text(body, "party").isEmpty() || amount <= 0 || text(body, "mode_of_payment").isEmpty())
            return FakeResponse::message(QStringLiteral("Invalid payment: party, amount and mode are required"), 417);
        const QString name = QStringLiteral("ACC-PAY-2026-%1").arg(s.nextNumber, 5, 10, QChar(u'0'));
        bool record = false;
        FakeResponse r = answer(s, name, &record);
        if (record) {
            ++s.nextNumber;
            // What the shop owes the supplier falls by the payment (below zero: an advance).
            SamplePurchasing::of(*b).addToBalance(text(body, "party"), -amount);
            QJsonObject p;
            p.insert(QStringLiteral("supplier"), text(body, "party"));
            p.insert(QStringLiteral("payment_entry_name"), name);
            p.insert(QStringLiteral("posting_date"), text(body, "posting_date"));
            p.insert(QStringLiteral("paid_amount"), amount);
            p.insert(QStringLiteral("mode_of_payment"), text(body, "mode_of_payment"));
            p.insert(QStringLiteral("particulars"), text(body, "remarks"));
            s.payments.append(p);
        }
        return r;
    });

    server.onMethod("POST", QStringLiteral("stock.purchase_order.create_payment_for_purchase_invoices"), [b](const FakeRequest &req) {
        if (!b->hasTokenAuth(req))
            return SampleBackend::unauthorised();
        SampleSupplierStatement &s = SampleSupplierStatement::of(*b);
        SamplePurchasing &purchasing = SamplePurchasing::of(*b);
        const QJsonObject body = req.json();
        const QString invoiceName = text(body, "purchase_invoice_name");
        const QJsonObject payment = body.value(QStringLiteral("payments")).toArray().at(0).toObject();
        const double amount = SampleShop::cents(number(payment, "amount"));
        qsizetype at = -1;
        for (qsizetype i = 0; i < purchasing.invoices.size(); ++i)
            if (text(purchasing.invoices.at(i).toObject(), "invoice_name") == invoiceName)
                at = i;
        if (at < 0)
            return FakeResponse::message(QJsonObject{{QStringLiteral("message"), QStringLiteral("Purchase Invoice %1 not found").arg(invoiceName)}}, 404);
        const QJsonObject inv = purchasing.invoices.at(at).toObject();
        const double outstanding = SampleShop::cents(number(inv, "grand_total") - number(inv, "paid_amount"));
        if (amount <= 0 || amount > outstanding + 0.005)
            return FakeResponse::message(QStringLiteral("Amount exceeds the outstanding amount"), 417);
        const QString name = QStringLiteral("ACC-PAY-2026-%1").arg(s.nextNumber, 5, 10, QChar(u'0'));
        bool record = false;
        FakeResponse r = answer(s, name, &record);
        if (record) {
            ++s.nextNumber;
            // The invoice's paid amount and status, and the supplier's balance.
            purchasing.payInvoice(invoiceName, amount);
            s.paidByEntries[invoiceName] += amount;
            QJsonObject p;
            p.insert(QStringLiteral("supplier"), text(inv, "supplier"));
            p.insert(QStringLiteral("payment_entry_name"), name);
            p.insert(QStringLiteral("posting_date"), text(body, "posting_date"));
            p.insert(QStringLiteral("paid_amount"), amount);
            p.insert(QStringLiteral("mode_of_payment"), text(payment, "mode_of_payment"));
            p.insert(QStringLiteral("particulars"), text(payment, "remarks"));
            p.insert(QStringLiteral("against"), invoiceName);
            s.payments.append(p);
        }
        return r;
    });

    server.onMethod("GET", QStringLiteral("statement.customer_balance.supplier_details_and_payments"), [b](const FakeRequest &req) {
        if (!b->hasTokenAuth(req))
            return SampleBackend::unauthorised();
        const QString supplier = req.queryValue(QStringLiteral("supplier"));
        const QDate from = QDate::fromString(req.queryValue(QStringLiteral("from_date")), Qt::ISODate);
        const QDate to = QDate::fromString(req.queryValue(QStringLiteral("to_date")), Qt::ISODate);
        if (supplier.isEmpty() || !from.isValid() || !to.isValid())
            return FakeResponse::json(QJsonObject{{QStringLiteral("exc_type"), QStringLiteral("ValidationError")}}, 417);
        const SampleSupplierStatement &s = SampleSupplierStatement::of(*b);
        const SamplePurchasing &purchasing = SamplePurchasing::of(*b);
        double broughtForward = -s.openingOwed.value(supplier);
        double invoiced = 0;
        double paid = 0;
        QJsonArray invoices;
        QJsonArray payments;
        for (const QJsonValue &v : purchasing.invoices) {
            const QJsonObject inv = v.toObject();
            if (text(inv, "supplier") != supplier)
                continue;
            const QDate day = QDate::fromString(text(inv, "posting_date"), Qt::ISODate);
            // What was paid with the purchase itself, before any payment entry.
            const double atPurchase = number(inv, "paid_amount") - s.paidByEntries.value(text(inv, "invoice_name"));
            if (day < from) {
                broughtForward += atPurchase - number(inv, "grand_total");
            } else if (day <= to) {
                invoiced += number(inv, "grand_total");
                paid += atPurchase;
                invoices.append(invoiceEntry(inv, atPurchase));
            }
        }
        for (const QJsonValue &v : s.payments) {
            const QJsonObject p = v.toObject();
            if (text(p, "supplier") != supplier)
                continue;
            const QDate day = QDate::fromString(text(p, "posting_date"), Qt::ISODate);
            if (day < from) {
                broughtForward += number(p, "paid_amount");
            } else if (day <= to) {
                paid += number(p, "paid_amount");
                QJsonObject entry = p;
                entry.remove(QStringLiteral("supplier"));
                entry.remove(QStringLiteral("against"));
                payments.append(entry);
            }
        }
        QJsonObject message;
        message.insert(QStringLiteral("supplier"), supplier);
        message.insert(QStringLiteral("balance_brought_forward"), SampleShop::cents(broughtForward));
        message.insert(QStringLiteral("grand_total_amount"), SampleShop::cents(invoiced));
        message.insert(QStringLiteral("total_paid_amount"), SampleShop::cents(paid));
        message.insert(QStringLiteral("outstanding_amount"), SampleShop::cents(broughtForward + paid - invoiced));
        message.insert(QStringLiteral("purchase_invoice_data"), invoices);
        message.insert(QStringLiteral("payments"), payments);
        return FakeResponse::message(message);
    });
}
