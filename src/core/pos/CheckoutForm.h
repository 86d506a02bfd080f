#pragma once

#include "core/pos/CheckoutRequest.h"
#include "core/pos/CheckoutRules.h"
#include "core/pos/SalesPerson.h"
#include "core/pos/CheckoutResult.h"

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <optional>

class Clock;

// What the form reads of the session.
struct CheckoutSession
{
    QString fullName;   // "" when absent
    QString costCenter; // "" when absent
    QList<SalesPerson> cachedUsers;
};

// The checkout panel's state: payment lines with their field texts, the credit
// switch, the posting date behind its authorisation, remarks and the sales
// person. Every change emits changed(); the panel redraws from it.
//
// Invariants: there is always at least one payment line, and the lines, the
// amount texts and the reference texts always have the same length.
class CheckoutForm : public QObject
{
    Q_OBJECT
public:
    CheckoutForm(CheckoutRequest request, const Clock &clock, QObject *parent = nullptr);

    // Start: the first line, the customer, the sales persons and the default one.
    void start(const CheckoutSession &session);
    // Re-reads the sales persons from the session and picks the default again.
    void loadUsers(const CheckoutSession &session);

    const CheckoutRequest &request() const { return m_request; }

    // ---- payment lines
    const QList<PaymentEntry> &paymentEntries() const { return m_paymentEntries; }
    QString amountText(int line) const { return m_amountTexts.value(line); }
    // What is wrong with a line's amount text (CheckoutRules::amountProblem); empty when it reads.
    QString amountError(int line) const { return CheckoutRules::amountProblem(m_amountTexts.value(line)); }
    QString referenceText(int line) const { return m_referenceTexts.value(line); }
    QStringList modeNames() const { return m_modeNames; }
    void setMode(int line, const QString &mode);
    void setAmountText(int line, const QString &text);
    void setReferenceText(int line, const QString &text);
    void addPaymentEntry();
    // The last line is never removed.
    void removePaymentEntry(int line);
    bool canAddPaymentMethod() const;
    bool canRemovePaymentEntry() const { return m_paymentEntries.size() > 1; }

    // ---- credit sale
    enum class SaleType { Cash, Credit };
    bool isCreditSale() const { return m_isCreditSale; }
    void toggleCreditSale();
    void onSaleTypePressed(SaleType pressed);
    // The cash/credit switch is offered only to a customer other than the default one.
    bool showsSaleTypeSwitch() const { return !isDefaultCustomerSale(); }

    // ---- customer
    QString customerName() const { return m_customerName; }
    std::optional<CustomerRecord> selectedCustomer() const { return m_selectedCustomer; }
    bool isDefaultCustomerSale() const;

    // ---- totals
    // Every line's amount field holds an amount: only then are the sums below
    // figures the sale would book; while one does not, they stand for none.
    bool amountsRead() const;
    double totalPaid() const { return CheckoutRules::totalPaid(m_paymentEntries); }
    double remainingAmount() const;
    CheckoutRules::SettlementRow settlementRow() const;
    // The payment lines as the sale books them: with change given, the change
    // comes off the cash lines first (CheckoutData::bookedAmounts).
    QList<PaymentEntry> bookedPaymentEntries() const;
    // Each line as it books; a line whose amount is no figure shows none.
    QString paymentMethodSummary() const;
    QString referenceNumbers() const { return CheckoutRules::referenceNumbers(m_paymentEntries); }

    // ---- posting date
    QDateTime selectedDate() const { return m_selectedDate; }
    QDateTime initialDate() const { return m_initialDate; }
    bool isDateAuthorized() const { return m_isDateAuthorized; }
    // The one-time code was verified: the date may change from now on.
    void authorizeDate();
    // Changes the posting date; refused (false) before the authorisation and
    // for a day after today.
    bool selectDate(const QDateTime &date);
    bool isDateChanged() const { return CheckoutRules::isDateChanged(m_selectedDate, m_initialDate); }
    bool isBackdating() const { return CheckoutRules::isBackdating(m_selectedDate, m_initialDate); }

    // ---- remarks
    QString remarks() const { return m_remarks; }
    QString userRemarks() const { return m_remarks.trimmed(); }
    void setRemarks(const QString &text);
    bool isCommentsValid() const { return CheckoutRules::isCommentsValid(isBackdating(), m_remarks); }
    QString combinedRemarks() const { return CheckoutRules::combinedRemarks(m_request.invoiceId, m_remarks); }
    QString reasonPrefix() const { return CheckoutRules::reasonPrefix(m_request.invoiceId, m_remarks); }

    // ---- sales person
    const QList<SalesPerson> &users() const { return m_users; }
    std::optional<SalesPerson> selectedSalesPerson() const { return m_selectedSalesPerson; }
    bool isLoadingUsers() const { return m_isLoadingUsers; }
    void selectSalesPerson(int index);

    // ---- confirmation
    bool canConfirm() const;
    // What keeps the sale from being confirmed (CheckoutRules::confirmBlocker);
    // empty when nothing does.
    QString confirmBlocker() const;
    CheckoutResult result() const;

Q_SIGNALS:
    void changed();

private:
    void setDefaultSalesPerson();
    CheckoutRules::ConfirmState confirmState() const;
    void appendLine(const QString &mode, double amount);

    CheckoutRequest m_request;
    const Clock &m_clock;
    QStringList m_modeNames;

    QList<PaymentEntry> m_paymentEntries;
    QStringList m_amountTexts;
    QStringList m_referenceTexts;
    QString m_customerName;
    std::optional<CustomerRecord> m_selectedCustomer;
    bool m_isCreditSale = false;
    QDateTime m_selectedDate;
    QDateTime m_initialDate;
    QString m_remarks;
    QList<SalesPerson> m_users;
    std::optional<SalesPerson> m_selectedSalesPerson;
    bool m_isLoadingUsers = false;
    bool m_isDateAuthorized = false;
    CheckoutSession m_session;
};
