#include "core/sales/PayNowRules.h"

#include "core/format/Cents.h"
#include "core/format/TypedFigure.h"

#include <cmath>

namespace PayNowRules {

ModeGroup modeGroup(const QString &mode)
{
    const QString name = mode.toLower();
    if (name == QLatin1String("cash"))
        return ModeGroup::Cash;
    if (name == QLatin1String("mobile money") || name == QLatin1String("mobilemoney") || name == QLatin1String("momo"))
        return ModeGroup::MobileMoney;
    if (name == QLatin1String("bank transfer") || name == QLatin1String("bank"))
        return ModeGroup::Bank;
    if (name == QLatin1String("credit card") || name == QLatin1String("card"))
        return ModeGroup::Card;
    if (name == QLatin1String("cheque"))
        return ModeGroup::Cheque;
    return ModeGroup::Other;
}

bool requiresReferenceNumber(const QString &mode)
{
    const QString name = mode.toLower();
    return name.contains(QLatin1String("bank")) || name.contains(QLatin1String("mobile"))
        || name.contains(QLatin1String("cheque")) || name.contains(QLatin1String("transfer"));
}

QString initialAmountText(double amount)
{
    // What a cashier would type: no ".0" after a whole amount,
    // and no more than the currency's two decimals.
    return Cents::fieldText(amount);
}

double parseAmount(const QString &text)
{
    return TypedFigure::amount(text).value_or(0.0);
}

QString remarksText(const QString &remarks, const QString &reference)
{
    if (reference.isEmpty())
        return remarks;
    if (remarks.isEmpty())
        return QStringLiteral("Ref: ") + reference;
    return remarks + QStringLiteral("\nRef: ") + reference;
}

} // namespace PayNowRules

PayNowForm::PayNowForm(double outstandingAmount)
    // Held to the cent, as the amount field shows it: the figure filled in is
    // then exactly the full payment.
    : m_outstanding(Cents::rounded(outstandingAmount))
    , m_entered(m_outstanding)
{
}

void PayNowForm::setAmountText(const QString &text)
{
    // A text that is no amount (a sign, too many digits to post as shown)
    // counts as none: nothing is paid on a figure other than the one shown.
    m_problem = TypedFigure::amountProblem(text);
    m_entered = m_problem.isEmpty() ? PayNowRules::parseAmount(text) : 0.0;
    // In cents, as the figures are shown: 50,000.10 less 2.2 leaves 49,997.90.
    const qint64 left = Cents::of(m_outstanding) - Cents::of(m_entered);
    m_remaining = left < 0 ? 0.0 : Cents::amount(left);
}

std::optional<QString> PayNowForm::validate(const std::optional<QString> &selectedMode) const
{
    if (!selectedMode)
        return QStringLiteral("Please select a payment method");
    if (!(m_entered > 0.0))
        return QStringLiteral("Please enter a valid amount");
    if (m_entered > m_outstanding)
        return QStringLiteral("Amount cannot exceed outstanding balance");
    return std::nullopt;
}
