#include "core/expenses/PostedExpense.h"

#include "core/format/Cents.h"
#include "core/format/Json.h"

namespace {

bool readText(const QJsonObject &json, const char *key, QString &out, QString *error)
{
    const QJsonValue v = json.value(QLatin1String(key));
    if (v.isUndefined() || v.isNull()) {
        out.clear();
        return true;
    }
    if (!v.isString()) {
        if (error)
            *error = QStringLiteral("'%1' is not a text").arg(QLatin1String(key));
        return false;
    }
    out = v.toString();
    return true;
}

bool readNumber(const QJsonValue &v, const QString &what, double &out, QString *error)
{
    if (v.isUndefined() || v.isNull()) {
        out = 0.0;
        return true;
    }
    if (!v.isDouble()) {
        if (error)
            *error = QStringLiteral("'%1' is not a number").arg(what);
        return false;
    }
    out = v.toDouble();
    return true;
}

} // namespace

std::optional<PostedExpense> PostedExpense::fromJson(const QJsonObject &json, QString *error)
{
    PostedExpense e;
    if (!readNumber(json.value(QLatin1String("grand_total")), QStringLiteral("grand_total"), e.grandTotal, error))
        return std::nullopt;

    const QJsonValue items = json.value(QLatin1String("items"));
    if (!items.isUndefined() && !items.isNull()) {
        if (!items.isArray()) {
            if (error)
                *error = QStringLiteral("'items' is not a list");
            return std::nullopt;
        }
        e.items = items.toArray();
        if (e.grandTotal == 0.0) {
            // In cents, as the lines are shown: the total is their sum.
            qint64 sum = 0;
            for (const QJsonValue &item : e.items) {
                if (!item.isObject()) {
                    if (error)
                        *error = QStringLiteral("an item is not an object");
                    return std::nullopt;
                }
                double amount = 0.0;
                if (!readNumber(item.toObject().value(QLatin1String("amount")), QStringLiteral("amount"), amount, error))
                    return std::nullopt;
                sum = Cents::plus(sum, Cents::of(amount));
            }
            e.grandTotal = Cents::amount(sum);
        }
    }

    if (!readText(json, "name", e.name, error) || !readText(json, "owner", e.owner, error)
        || !readText(json, "employee", e.employee, error) || !readText(json, "employee_name", e.employeeName, error)
        || !readText(json, "date", e.date, error) || !readText(json, "mode_of_payment", e.modeOfPayment, error)
        || !readText(json, "company", e.company, error) || !readText(json, "station", e.station, error)
        || !readText(json, "account", e.account, error))
        return std::nullopt;
    return e;
}

bool PostedExpense::belongsTo(const QString &fullName, const QString &userEmail) const
{
    const auto same = [](const QString &a, const QString &b) {
        return !b.isEmpty() && a.compare(b, Qt::CaseInsensitive) == 0;
    };
    return same(employeeName, fullName) || same(owner, userEmail);
}

namespace PostedExpenseItem {

QString claimType(const QJsonValue &item)
{
    const QJsonValue v = item.toObject().value(QLatin1String("claim_type"));
    return v.isString() ? v.toString() : QStringLiteral("Unknown Type");
}

QString description(const QJsonValue &item)
{
    const QJsonValue v = item.toObject().value(QLatin1String("description"));
    return v.isString() ? v.toString() : QString();
}

double amount(const QJsonValue &item)
{
    return Json::number(item.toObject().value(QLatin1String("amount")));
}

} // namespace PostedExpenseItem
