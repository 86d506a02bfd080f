#pragma once

#include "core/pos/CheckoutForm.h"
#include "core/pos/CheckoutResult.h"
#include "ui/widgets/SideSheet.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <functional>
#include <optional>
#include <qcorotask.h>

struct AppContext;
class OtpAuthorizationCard;
class PaymentPart;
class PostingDateSection;
class QLabel;
class QPushButton;
class QToolButton;
class ReceiptPreviewView;
class RemarksSection;
class SalesPersonSection;

// Runs the one-time-code authorisation of a date change: shows the code page
// over `parent` with the reason and the user's e-mail, calls `onVerified` once
// the code is verified, and answers whether it was. The program opens
// OTPVerificationPage; tests may answer directly.
using OtpAuthorisation = std::function<QCoro::Task<bool>(QWidget *parent, QString reason, QString userEmail,
                                                         std::function<void()> onVerified)>;

// The checkout panel: slides in from the right over a dimmed backdrop (a click
// on the backdrop cancels), the form on its left three fifths and the live
// receipt or order preview on the rest. It talks to no server and stores
// nothing; it closes accepted with a CheckoutResult or rejected without one.
class CheckoutPopup : public SideSheet
{
    Q_OBJECT
public:
    CheckoutPopup(AppContext &ctx, CheckoutRequest request, QWidget *anchor, OtpAuthorisation otp = {});
    ~CheckoutPopup() override;

    CheckoutForm &form() const { return *m_form; }
    // Set once the panel was confirmed.
    std::optional<CheckoutResult> checkoutResult() const { return m_result; }

    // The panel's width on the window it covers.
    int popupWidth() const;
    bool isOrderMode() const;

    QPushButton *confirmButton() const { return m_confirm; }
    QPushButton *cancelButton() const { return m_cancel; }
    QToolButton *closeButton() const { return m_close; }
    QPushButton *cashSaleButton() const { return m_cashButton; }
    QPushButton *creditSaleButton() const { return m_creditButton; }
    QWidget *saleTypeSwitch() const { return m_switch; }
    QLabel *titleLabel() const { return m_title; }
    QLabel *invoiceBadge() const { return m_badge; }
    // What keeps the sale from being confirmed, shown only while something does.
    QLabel *confirmNotice() const { return m_notice; }
    OtpAuthorizationCard *otpCard() const { return m_otpCard; }
    PostingDateSection *dateSection() const { return m_dateSection; }
    RemarksSection *remarksSection() const { return m_remarks; }
    SalesPersonSection *salesPersonSection() const { return m_salesPerson; }
    PaymentPart *paymentPart() const { return m_payments; }
    ReceiptPreviewView *preview() const { return m_preview; }

protected:
    int panelWidthFor(int areaWidth) const override;
    void showEvent(QShowEvent *event) override;

private:
    void buildLayout();
    QWidget *buildHeader();
    QWidget *buildAmountCard();
    QWidget *buildBottomBar();
    QWidget *buildPreviewPane();
    void refresh();
    void refreshPreview();
    void confirmCheckout();
    QCoro::Task<> showOTPVerificationDialog();
    QCoro::Task<> selectDate();

    AppContext &m_ctx;
    CheckoutForm *m_form;
    OtpAuthorisation m_otp;
    std::optional<CheckoutResult> m_result;
    bool m_otpOpen = false;
    bool m_pickerOpen = false;

    QLabel *m_title = nullptr;
    QLabel *m_badge = nullptr;
    QToolButton *m_close = nullptr;
    QLabel *m_amountLabel = nullptr;
    QLabel *m_amountText = nullptr;
    QWidget *m_switch = nullptr;
    QPushButton *m_cashButton = nullptr;
    QPushButton *m_creditButton = nullptr;
    OtpAuthorizationCard *m_otpCard = nullptr;
    PostingDateSection *m_dateSection = nullptr;
    RemarksSection *m_remarks = nullptr;
    SalesPersonSection *m_salesPerson = nullptr;
    PaymentPart *m_payments = nullptr;
    QLabel *m_notice = nullptr;
    QPushButton *m_cancel = nullptr;
    QPushButton *m_confirm = nullptr;
    QLabel *m_previewHeader = nullptr;
    ReceiptPreviewView *m_preview = nullptr;
};

// What the POS screen does with a confirmed panel's values before
// showCheckoutPopup yields them: (paidAmount, invoiceId, paymentEntries, date,
// remarks, assignedSalesPerson).
using OnCheckout = std::function<QCoro::Task<>(double, QString, QList<PaymentEntry>, QDateTime, QString,
                                               std::optional<QString>)>;

// Opens the checkout panel for `request` over `context`'s window and waits for
// it; the session's cached users become the request's sales persons. On
// confirmation it awaits onCheckout with the collected values and then yields
// them; closed without confirming it yields nothing and calls nothing. A
// failure of onCheckout passes to the caller.
QCoro::Task<std::optional<CheckoutResult>> showCheckoutPopup(AppContext &ctx, QWidget *context, CheckoutRequest request,
                                                             OnCheckout onCheckout = {}, OtpAuthorisation otp = {});
