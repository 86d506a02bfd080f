#include "BusySalesMonth.h"

#include <QDate>
#include <QJsonArray>
#include <QJsonDocument>
#include <vector>

namespace {

QString userKey(int n)
{
    return QStringLiteral("cashier%1@shop.test").arg(n);
}

} // namespace

QByteArray BusySalesMonth::answer() const
{
    QJsonObject message;
    message.insert(QStringLiteral("status"), QStringLiteral("success"));
    message.insert(QStringLiteral("data"), data);
    QJsonObject root;
    root.insert(QStringLiteral("message"), message);
    return QJsonDocument(root).toJson(QJsonDocument::Compact);
}

BusySalesMonth makeBusySalesMonth(int invoices, int payments, int users, int centres)
{
    quint32 seed = 20260101;
    auto next = [&seed](quint32 range) {
        seed = seed * 1664525u + 1013904223u;
        return (seed >> 8) % range;
    };
    const QDate first(2026, 1, 1);

    BusySalesMonth out;
    std::vector<QJsonArray> sales(static_cast<size_t>(users));
    std::vector<QJsonArray> pays(static_cast<size_t>(users));
    std::vector<double> totals(static_cast<size_t>(users), 0.0);
    std::vector<double> paid(static_cast<size_t>(users), 0.0);
    std::vector<double> returns(static_cast<size_t>(users), 0.0);
    std::vector<double> received(static_cast<size_t>(users), 0.0);
    QStringList names;
    for (int u = 0; u < users; ++u)
        out.userCentres.insert(userKey(u), QStringLiteral("Branch %1").arg(u % centres));

    for (int i = 0; i < invoices; ++i) {
        const int u = int(next(quint32(users)));
        const bool isReturn = next(10) == 0;
        const double total = double(1000 + next(200) * 500);
        QJsonObject sale;
        const QString name = QStringLiteral("ACC-SINV-2026-%1").arg(i + 1, 5, 10, QLatin1Char('0'));
        sale.insert(QStringLiteral("name"), name);
        sale.insert(QStringLiteral("customer"), QStringLiteral("Customer %1").arg(next(300)));
        sale.insert(QStringLiteral("posting_date"), first.addDays(int(next(28))).toString(Qt::ISODate));
        sale.insert(QStringLiteral("grand_total"), isReturn ? -total : total);
        const double outstanding = isReturn || next(3) ? 0.0 : total / 2;
        sale.insert(QStringLiteral("outstanding_amount"), outstanding);
        sale.insert(QStringLiteral("paid_amount"), isReturn ? 0.0 : total - outstanding);
        sale.insert(QStringLiteral("status"), isReturn ? QStringLiteral("Return")
                                                       : outstanding > 0 ? QStringLiteral("Partly Paid")
                                                                         : QStringLiteral("Paid"));
        sale.insert(QStringLiteral("cost_center"), out.userCentres.value(userKey(u)));
        if (isReturn)
            sale.insert(QStringLiteral("is_return"), 1);
        if (!isReturn && next(7) == 0)
            sale.insert(QStringLiteral("custom_user"), userKey(int(next(quint32(users)))));
        sales[size_t(u)].append(sale);
        names.append(name);
        if (isReturn) {
            returns[size_t(u)] += total;
        } else {
            totals[size_t(u)] += total;
            paid[size_t(u)] += total - outstanding;
        }
    }
    for (int i = 0; i < payments; ++i) {
        const int u = int(next(quint32(users)));
        const double amount = double(500 + next(100) * 100);
        QJsonObject ref;
        ref.insert(QStringLiteral("reference_doctype"), QStringLiteral("Sales Invoice"));
        ref.insert(QStringLiteral("reference_name"), names.at(qsizetype(next(quint32(names.size())))));
        QJsonObject pay;
        pay.insert(QStringLiteral("name"), QStringLiteral("ACC-PAY-2026-%1").arg(i + 1, 5, 10, QLatin1Char('0')));
        pay.insert(QStringLiteral("party"), QStringLiteral("Customer %1").arg(next(300)));
        pay.insert(QStringLiteral("posting_date"), first.addDays(int(next(28))).toString(Qt::ISODate));
        pay.insert(QStringLiteral("paid_amount"), amount);
        pay.insert(QStringLiteral("mode_of_payment"), next(2) ? QStringLiteral("Cash") : QStringLiteral("Mobile Money"));
        pay.insert(QStringLiteral("payment_type"), QStringLiteral("Receive"));
        pay.insert(QStringLiteral("remarks"), next(20) == 0 ? QStringLiteral("Refund of overpayment") : QString());
        pay.insert(QStringLiteral("references"), QJsonArray{ref});
        pays[size_t(u)].append(pay);
        received[size_t(u)] += amount;
    }
    for (int u = 0; u < users; ++u) {
        QJsonObject entry;
        entry.insert(QStringLiteral("full_name"), QStringLiteral("Cashier %1").arg(u));
        entry.insert(QStringLiteral("sales"), sales[size_t(u)]);
        entry.insert(QStringLiteral("payments"), pays[size_t(u)]);
        entry.insert(QStringLiteral("expenses"), QJsonArray());
        entry.insert(QStringLiteral("total_sales"), totals[size_t(u)]);
        entry.insert(QStringLiteral("total_paid_sales"), paid[size_t(u)]);
        entry.insert(QStringLiteral("total_credit_sales"), totals[size_t(u)] - paid[size_t(u)]);
        entry.insert(QStringLiteral("total_returns"), returns[size_t(u)]);
        entry.insert(QStringLiteral("total_payments"), received[size_t(u)]);
        entry.insert(QStringLiteral("total_expenses"), 0.0);
        out.data.insert(userKey(u), entry);
    }
    return out;
}
