/*
 * Holds the state of the checkout panel while a sale is being paid and turns it into a
 * CheckoutResult. start() fills in one payment line for the full total, a customer name, a date
 * and a default sales person; later edits change that state and emit changed(). Payment lines live
 * in three lists sharing one index: the entry, the amount as typed and the reference as typed.
 * Whether the sale may be confirmed is worked out afresh by CheckoutRules from a snapshot.
 * result() hands back the tendered amounts, and the booked ones are derived separately.
 */
#include "core/pos/CheckoutForm.h"

#include "core/platform/Clock.h"
#include "core/platform/Logging.h"
#include "core/pos/CheckoutData.h"
#include "core/format/Cents.h"
#include "core/format/TypedFigure.h"

#include <algorithm>

// The mode names are read from m_request, since the parameter has already been moved from by then.
CheckoutForm::CheckoutForm(CheckoutRequest request, const Clock &clock, QObject *parent)
    : QObject(parent)
    , m_request(std::move(request))
    , m_clock(clock)
    , m_modeNames(m_request.modesOfPayment)
    , m_selectedDate(clock.now())
    , m_initialDate(m_selectedDate)
{
}

void CheckoutForm::start(const CheckoutSession &session)
{
    m_session = session;
    // One clock reading serves both dates, so they start out equal.
    m_initialDate = m_clock.now();
    m_selectedDate = m_initialDate;

    m_paymentEntries.clear();
    m_amountTexts.clear();
    m_referenceTexts.clear();
    appendLine(m_modeNames.isEmpty() ? QStringLiteral("Cash") : m_modeNames.first(), m_request.totalAmount);
    m_remarks.clear();

    m_selectedCustomer = m_request.customer;
    const QString named = m_request.customer ? m_request.customer->customerName : QString();
    m_customerName = !named.isEmpty() ? named : m_request.defaultCustomer;

    // A first list from the request; loadUsers() below replaces it with the session's users and
    // picks the default again.
    m_users = CheckoutRules::usersOfCostCenter(m_request.salesPersons, session.costCenter);
    setDefaultSalesPerson();
    loadUsers(session);
}

// Replaces the sales persons on offer and resets the selection to the default, so an earlier
// choice is dropped. changed() goes out twice: once with the loading flag set, once with the
// finished list.
void CheckoutForm::loadUsers(const CheckoutSession &session)
{
    m_session = session;
    m_isLoadingUsers = true;
    Q_EMIT changed();

    qCInfo(lcCheckoutPopup).noquote() << LogSym::Info << "Users received:" << session.cachedUsers.size()
                                      << "; user cost centre:" << session.costCenter;
    m_users = CheckoutRules::usersOfCostCenter(session.cachedUsers, session.costCenter);
    setDefaultSalesPerson();
    m_isLoadingUsers = false;
    qCInfo(lcCheckoutPopup).noquote() << LogSym::Ok << "Sales persons offered:" << m_users.size() << "; default:"
                                      << (m_selectedSalesPerson ? m_selectedSalesPerson->fullName : QString());
    Q_EMIT changed();
}

// Reads m_users and m_session, so both must be set before the call.
void CheckoutForm::setDefaultSalesPerson()
{
    m_selectedSalesPerson =
        CheckoutRules::defaultSalesPerson(m_users, m_request.userEmail, m_session.fullName, m_session.costCenter);
}

// Appends to all three lists together, which keeps their indexes aligned. It emits nothing; that
// is left to the caller.
void CheckoutForm::appendLine(const QString &mode, double amount)
{
    PaymentEntry line;
    line.mode = mode;
    line.amount = amount;
    m_paymentEntries.append(line);
    m_amountTexts.append(CheckoutRules::amountFieldText(amount));
    m_referenceTexts.append(QString());
}

void CheckoutForm::setMode(int line, const QString &mode)
{
    if (line < 0 || line >= m_paymentEntries.size())
        return;
    m_paymentEntries[line].mode = mode;
    // A cash line carries no reference, so one typed under another mode is dropped from both the
    // entry and its text.
    if (CheckoutRules::isCashMode(mode)) {
        m_paymentEntries[line].referenceNo.clear();
        m_referenceTexts[line].clear();
    }
    Q_EMIT changed();
}

void CheckoutForm::setAmountText(int line, const QString &text)
{
    if (line < 0 || line >= m_paymentEntries.size())
        return;
    m_amountTexts[line] = text;
    // Text that is not an amount counts for nothing, and stops the sale until mended.
    m_paymentEntries[line].amount = CheckoutRules::readAmount(text).value_or(0.0);
    Q_EMIT changed();
}

void CheckoutForm::setReferenceText(int line, const QString &text)
{
    if (line < 0 || line >= m_paymentEntries.size())
        return;
    m_referenceTexts[line] = text;
    m_paymentEntries[line].referenceNo = text;
    Q_EMIT changed();
}

bool CheckoutForm::amountsRead() const
{
    return std::all_of(m_amountTexts.cbegin(), m_amountTexts.cend(),
                       [](const QString &t) { return CheckoutRules::readAmount(t).has_value(); });
}

// Negative once more than the total is tendered: a total of 50,000 with 60,000 paid gives -10,000.
// The subtraction is done on cent values, so fractions of a double do not leave a false remainder.
double CheckoutForm::remainingAmount() const
{
    return Cents::amount(Cents::of(m_request.totalAmount) - Cents::of(totalPaid()));
}

bool CheckoutForm::canAddPaymentMethod() const
{
    // What remains is known only while every amount reads.
    return amountsRead() && remainingAmount() > 0 && m_paymentEntries.size() < m_request.modesOfPayment.size();
}

void CheckoutForm::addPaymentEntry()
{
    const QString mode = CheckoutRules::nextUnusedMode(m_modeNames, m_paymentEntries);
    // The new line proposes what is still owed: with 30,000 of 50,000 entered it starts at 20,000.
    // It starts at 0 when nothing is owed or when some amount does not read.
    const double rest = amountsRead() ? remainingAmount() : 0.0;
    appendLine(mode, rest > 0 ? rest : 0.0);
    Q_EMIT changed();
}

void CheckoutForm::removePaymentEntry(int line)
{
    // The last remaining line cannot be removed.
    if (line < 0 || line >= m_paymentEntries.size() || m_paymentEntries.size() <= 1)
        return;
    m_paymentEntries.removeAt(line);
    m_amountTexts.removeAt(line);
    m_referenceTexts.removeAt(line);
    Q_EMIT changed();
}

// Turning credit on keeps the lines but sets their amounts to 0. Turning it off does not bring a
// split back: 30,000 and 20,000 become one line of 50,000 in the first line's mode.
void CheckoutForm::toggleCreditSale()
{
    m_isCreditSale = !m_isCreditSale;
    if (m_isCreditSale) {
        for (int i = 0; i < m_paymentEntries.size(); ++i) {
            m_paymentEntries[i].amount = 0.0;
            m_amountTexts[i] = QStringLiteral("0");
        }
    } else if (!m_paymentEntries.isEmpty()) {
        m_paymentEntries[0].amount = m_request.totalAmount;
        m_amountTexts[0] = CheckoutRules::amountFieldText(m_request.totalAmount);
        m_paymentEntries.resize(1);
        m_amountTexts.resize(1);
        m_referenceTexts.resize(1);
    }
    Q_EMIT changed();
}

void CheckoutForm::onSaleTypePressed(SaleType pressed)
{
    // Credit switches both ways, while the other type only ends a credit sale. Pressing it during
    // an ordinary sale therefore leaves a split payment untouched.
    if (pressed == SaleType::Credit || m_isCreditSale)
        toggleCreditSale();
}

bool CheckoutForm::isDefaultCustomerSale() const
{
    return CheckoutRules::isDefaultCustomerSale(m_customerName, m_request.defaultCustomer);
}

// The lines without the change: for a total of 50,000 paid with 30,000 cash and 30,000 by another
// mode, the cash line becomes 20,000. It works on a copy, so the typed amounts stay.
QList<PaymentEntry> CheckoutForm::bookedPaymentEntries() const
{
    QList<PaymentEntry> lines = m_paymentEntries;
    const QList<double> booked =
        CheckoutData::bookedAmounts(lines, std::min(totalPaid(), m_request.totalAmount));
    for (qsizetype i = 0; i < lines.size() && i < booked.size(); ++i)
        lines[i].amount = booked.at(i);
    return lines;
}

QString CheckoutForm::paymentMethodSummary() const
{
    if (amountsRead())
        return CheckoutRules::paymentMethodSummary(bookedPaymentEntries());
    // With an unreadable amount the sum paid is unknown, so no change is taken off and the lines
    // are shown as typed.
    QStringList parts;
    for (int i = 0; i < m_paymentEntries.size(); ++i) {
        const std::optional<double> amount = CheckoutRules::readAmount(m_amountTexts.value(i));
        parts.append(m_paymentEntries.at(i).mode + QStringLiteral(": ")
                     + (amount ? Cents::ugx(*amount) : TypedFigure::noFigure()));
    }
    return parts.join(QStringLiteral(", "));
}

CheckoutRules::SettlementRow CheckoutForm::settlementRow() const
{
    return CheckoutRules::settlementRow(m_request.totalAmount, totalPaid());
}

void CheckoutForm::authorizeDate()
{
    m_isDateAuthorized = true;
    Q_EMIT changed();
}

bool CheckoutForm::selectDate(const QDateTime &date)
{
    // Only the day is compared, so a later time today is accepted. A refused date leaves the
    // selection as it was.
    if (!m_isDateAuthorized || !date.isValid() || date.date() > m_clock.today())
        return false;
    m_selectedDate = date;
    Q_EMIT changed();
    return true;
}

void CheckoutForm::setRemarks(const QString &text)
{
    // Unchanged text emits nothing, so a listener that writes the same text back does not start a
    // loop.
    if (text == m_remarks)
        return;
    m_remarks = text;
    Q_EMIT changed();
}

void CheckoutForm::selectSalesPerson(int index)
{
    if (index < 0 || index >= m_users.size())
        return;
    m_selectedSalesPerson = m_users.at(index);
    Q_EMIT changed();
}

// canConfirm() and confirmBlocker() both judge this snapshot, so they work from the same figures.
CheckoutRules::ConfirmState CheckoutForm::confirmState() const
{
    CheckoutRules::ConfirmState s;
    s.isCreditSale = m_isCreditSale;
    s.totalAmount = m_request.totalAmount;
    s.lines = m_paymentEntries;
    s.amountTexts = m_amountTexts;
    s.isDefaultCustomerSale = isDefaultCustomerSale();
    s.isBackdating = isBackdating();
    s.remarks = m_remarks;
    return s;
}

bool CheckoutForm::canConfirm() const
{
    return CheckoutRules::canConfirm(confirmState());
}

QString CheckoutForm::confirmBlocker() const
{
    return CheckoutRules::confirmBlocker(confirmState(), m_request.defaultCustomer);
}

CheckoutResult CheckoutForm::result() const
{
    CheckoutResult r;
    // The full tendered sum, change included. CheckoutFlow::checkout() treats a paid amount of 0
    // as a credit sale, whatever the flag here says.
    r.paidAmount = m_isCreditSale ? 0.0 : totalPaid();
    r.paymentEntries = m_paymentEntries;
    r.selectedCustomer = m_selectedCustomer.value_or(CustomerRecord());
    r.isCreditSale = m_isCreditSale;
    r.date = m_selectedDate;
    r.remarks = combinedRemarks();
    if (m_selectedSalesPerson)
        r.assignedSalesPerson = m_selectedSalesPerson->name;
    return r;
}
