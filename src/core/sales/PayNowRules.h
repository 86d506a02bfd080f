#pragma once

#include <QString>
#include <QStringList>
#include <optional>

// The rules of the pay-now form: reading the amount, which payment modes need
// a reference number, the remarks text handed on, and the checks before paying.
namespace PayNowRules {

enum class ModeGroup { Cash, MobileMoney, Bank, Card, Cheque, Other };
// By the whole lower-cased name ("momo" is mobile money, "bank transfer" bank).
ModeGroup modeGroup(const QString &mode);

// The name, lower-cased, contains "bank", "mobile", "cheque" or "transfer".
bool requiresReferenceNumber(const QString &mode);

// The amount field's first text: the shortest exact decimal, a whole number
// without decimals (123500 gives "123500", 1500.5 gives "1500.5").
QString initialAmountText(double amount);

// The amount the field's text books (TypedFigure::amount: above 0, at most
// two decimals, exactly as shown); anything else, a sign, a thousands comma,
// an exponent or a third decimal included, reads as 0.
double parseAmount(const QString &text);

// Remarks as typed, and "Ref: <reference>" (on a line of its own after any
// remarks) whenever a reference number was typed.
QString remarksText(const QString &remarks, const QString &reference);

} // namespace PayNowRules

// The amount figures and checks of the form, kept in step with the amount field.
class PayNowForm
{
public:
    explicit PayNowForm(double outstandingAmount);

    double outstandingAmount() const { return m_outstanding; }
    double enteredAmount() const { return m_entered; }
    double remainingAmount() const { return m_remaining; }
    // The field holds an amount to pay (what enteredAmount() gives); without
    // one, no figure is worked out from it.
    bool hasAmount() const { return m_entered > 0.0; }

    // Reads the amount field's text.
    void setAmountText(const QString &text);
    // Why the field's text is no amount; empty when it is the amount entered.
    QString amountProblem() const { return m_problem; }

    bool isFullPayment() const { return m_entered == m_outstanding; }
    bool isPartialPayment() const { return m_entered > 0.0 && m_entered < m_outstanding; }
    bool isOverPayment() const { return m_entered > m_outstanding; }
    // "Confirm Payment" may be pressed (the busy state apart).
    bool canConfirm() const { return m_entered > 0.0 && !isOverPayment(); }

    // The first failing check's message, or nothing when the payment may go.
    std::optional<QString> validate(const std::optional<QString> &selectedMode) const;

private:
    double m_outstanding;
    double m_entered;
    double m_remaining = 0.0;
    QString m_problem;
};
