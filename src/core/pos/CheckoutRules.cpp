#include "core/pos/CheckoutRules.h"

#include "core/documents/PrintInvoice.h"
#include "core/format/Decimal.h"
#include "core/format/Json.h"
#include "core/format/Cents.h"
#include "core/format/TypedFigure.h"

#include <QRegularExpression>
#include <algorithm>
#include <cmath>

namespace CheckoutRules {

double popupWidth(double screenWidth)
{
    if (screenWidth > 1400)
        return screenWidth * 0.5;
    if (screenWidth > 1200)
        return screenWidth * 0.75;
    if (screenWidth > 900)
        return screenWidth * 0.8;
    return screenWidth * 0.85;
}

bool isCashMode(const QString &mode)
{
    return mode.toLower().contains(QLatin1String("cash"));
}

bool isReferenceMissing(const PaymentEntry &line)
{
    return !isCashMode(line.mode) && line.referenceNo.isEmpty() && line.amount > 0;
}

double totalPaid(const QList<PaymentEntry> &lines)
{
    // In cents, as the lines are shown: 0.10 and 0.20 pay 0.30.
    qint64 sum = 0;
    for (const PaymentEntry &l : lines)
        sum = Cents::plus(sum, Cents::of(l.amount));
    return Cents::amount(sum);
}

QString amountFieldText(double amount)
{
    return Cents::fieldText(amount);
}

namespace {

// Digits with at most one point ("1500", "1500.5", ".5"), blanks around them.
const QRegularExpression &plainAmount()
{
    static const QRegularExpression re(QStringLiteral("^([0-9]*)(?:\\.([0-9]*))?$"));
    return re;
}

} // namespace

QString amountProblem(const QString &text)
{
    const QString t = text.trimmed();
    if (t.isEmpty())
        return QStringLiteral("Enter an amount");
    const QRegularExpressionMatch m = plainAmount().match(t);
    if (!m.hasMatch() || t == QLatin1String("."))
        return QStringLiteral("Not an amount: use digits, such as 100000 or 1500.50");
    const QString whole = m.captured(1);
    qsizetype leading = 0;
    while (leading < whole.size() - 1 && whole.at(leading) == u'0')
        ++leading;
    if (whole.size() - leading > kMaxAmountDigits)
        return QStringLiteral("Too long: an amount has at most %1 digits").arg(kMaxAmountDigits);
    QString fraction = m.captured(2);
    while (fraction.endsWith(u'0'))
        fraction.chop(1);
    // A figure finer than a cent would be booked as another one.
    if (fraction.size() > TypedFigure::kMoneyDecimals)
        return TypedFigure::tooManyDecimals();
    return {};
}

std::optional<double> readAmount(const QString &text)
{
    if (!amountProblem(text).isEmpty())
        return std::nullopt;
    return Decimal::read(text.trimmed());
}

namespace {

// The first line whose amount field does not read; -1 when every one does.
qsizetype unreadableLine(const ConfirmState &s)
{
    for (qsizetype i = 0; i < s.amountTexts.size() && i < s.lines.size(); ++i)
        if (!readAmount(s.amountTexts.at(i)))
            return i;
    return -1;
}

} // namespace

QStringList modeNames(const QList<QJsonObject> &modesOfPayment)
{
    QStringList names;
    names.reserve(modesOfPayment.size());
    for (const QJsonObject &m : modesOfPayment)
        names.append(Json::text(m.value(QLatin1String("name"))));
    return names;
}

QString nextUnusedMode(const QStringList &modes, const QList<PaymentEntry> &lines)
{
    for (const QString &m : modes) {
        const bool used = std::any_of(lines.begin(), lines.end(), [&m](const PaymentEntry &l) { return l.mode == m; });
        if (!used)
            return m;
    }
    if (!lines.isEmpty())
        return lines.first().mode;
    return modes.isEmpty() ? QStringLiteral("Cash") : modes.first();
}

QString paymentMethodSummary(const QList<PaymentEntry> &lines)
{
    QStringList parts;
    for (const PaymentEntry &l : lines)
        parts.append(l.mode + QStringLiteral(": ") + Cents::ugx(l.amount));
    return parts.join(QStringLiteral(", "));
}

QString referenceNumbers(const QList<PaymentEntry> &lines)
{
    QStringList refs;
    for (const PaymentEntry &l : lines) {
        if (!l.referenceNo.isEmpty())
            refs.append(l.referenceNo);
    }
    return refs.join(QStringLiteral(", "));
}

bool isDefaultCustomerSale(const QString &customerName, const QString &defaultCustomer)
{
    return customerName == defaultCustomer;
}

SettlementRow settlementRow(double totalAmount, double paid)
{
    const qint64 r = Cents::of(totalAmount) - Cents::of(paid);
    if (r > 0)
        return {QStringLiteral("Outstanding"), Cents::amount(r), false, true};
    if (r < 0)
        return {QStringLiteral("Change Due"), Cents::amount(-r), true, false};
    return {QStringLiteral("Fully Paid"), 0.0, true, false};
}

bool canConfirm(const ConfirmState &s)
{
    bool ok = true;
    if (!s.isCreditSale) {
        const double paid = totalPaid(s.lines);
        const bool referencesComplete = std::none_of(s.lines.begin(), s.lines.end(), isReferenceMissing);
        const bool paysEnough = !s.isDefaultCustomerSale || Cents::of(s.totalAmount) - Cents::of(paid) <= 0;
        ok = unreadableLine(s) < 0 && paid > 0 && referencesComplete && paysEnough;
    }
    if (s.isBackdating)
        ok = ok && isCommentsValid(true, s.remarks);
    return ok;
}

QString confirmBlocker(const ConfirmState &s, const QString &defaultCustomer)
{
    if (!s.isCreditSale) {
        if (const qsizetype bad = unreadableLine(s); bad >= 0)
            return s.amountTexts.at(bad).trimmed().isEmpty()
                       ? QStringLiteral("Enter the amount for ") + s.lines.at(bad).mode
                       : QStringLiteral("The amount for ") + s.lines.at(bad).mode + QStringLiteral(" is not a number");
        const auto missing = std::find_if(s.lines.begin(), s.lines.end(), isReferenceMissing);
        if (missing != s.lines.end())
            return QStringLiteral("Reference number is required for ") + missing->mode;
        const double paid = totalPaid(s.lines);
        if (s.isDefaultCustomerSale && Cents::of(s.totalAmount) - Cents::of(paid) > 0)
            return QStringLiteral("Full amount required for ") + defaultCustomer;
        if (paid <= 0)
            return QStringLiteral("Enter the amount paid");
    }
    if (s.isBackdating && !isCommentsValid(true, s.remarks))
        return QStringLiteral("Please provide a reason for backdating this transaction");
    return {};
}

QList<SalesPerson> usersOfCostCenter(const QList<SalesPerson> &all, const QString &costCenter)
{
    QList<SalesPerson> out;
    if (costCenter.isEmpty())
        return out;
    for (const SalesPerson &p : all) {
        if (p.costCenter && *p.costCenter == costCenter)
            out.append(p);
    }
    return out;
}

SalesPerson defaultSalesPerson(const QList<SalesPerson> &users, const QString &userEmail,
                               const QString &sessionFullName, const QString &sessionCostCenter)
{
    if (!userEmail.isEmpty()) {
        for (const SalesPerson &p : users) {
            if (p.name == userEmail)
                return p;
        }
    }
    if (!users.isEmpty())
        return users.first();
    SalesPerson own;
    own.name = userEmail;
    own.fullName = !sessionFullName.isEmpty() ? sessionFullName : userEmail.section(u'@', 0, 0);
    if (!sessionCostCenter.isEmpty())
        own.costCenter = sessionCostCenter;
    return own;
}

bool isDateChanged(const QDateTime &selected, const QDateTime &initial)
{
    return selected.date() != initial.date();
}

bool isBackdating(const QDateTime &selected, const QDateTime &initial)
{
    return isDateChanged(selected, initial) && selected < initial;
}

bool isCommentsValid(bool backdating, const QString &remarks)
{
    return !(backdating && remarks.trimmed().isEmpty());
}

QString combinedRemarks(const QString &invoiceId, const QString &remarks)
{
    const QString r = remarks.trimmed();
    return r.isEmpty() ? invoiceId : invoiceId + QStringLiteral(": ") + r;
}

QString reasonPrefix(const QString &invoiceId, const QString &remarks)
{
    const QString k = extractLastPart(invoiceId);
    const QString r = remarks.trimmed();
    return r.isEmpty() ? QStringLiteral("Backdating request for invoice ") + k : k + QStringLiteral(": ") + r;
}

QString extractLastPart(const QString &text)
{
    return PrintInvoice::extractLastPart(text);
}

QString invoiceBadge(const QString &invoiceId)
{
    return QStringLiteral("Invoice: ") + invoiceId.right(8);
}

QString cleanTextForPrint(const QString &text)
{
    if (text.isEmpty())
        return QStringLiteral("Unknown Item");
    static const QRegularExpression tag(QStringLiteral("<[^>]*>"));
    QString s = text;
    s.remove(tag);
    s.replace(QLatin1String("&amp;"), QLatin1String("&"));
    s.replace(QLatin1String("&lt;"), QLatin1String("<"));
    s.replace(QLatin1String("&gt;"), QLatin1String(">"));
    s.replace(QLatin1String("&quot;"), QLatin1String("\""));
    s.replace(QLatin1String("&#39;"), QLatin1String("'"));
    s.replace(QLatin1String("&nbsp;"), QLatin1String(" "));
    s = s.trimmed();
    return s.isEmpty() ? QStringLiteral("Unknown Item") : s;
}

} // namespace CheckoutRules
