/*
 * Declares the purchase dialog as one object that holds both the draft being entered and the
 * widgets that show it. The supplier, lines, payment and the submitting and closed flags are
 * private state, changed through the private slots and builders, while callers outside get
 * accessors and the checks canProceedToStep2() and canSubmit(). The items, payment modes and
 * suppliers arrive by value, so the dialog works on its own copies and later changes to the
 * caller's lists do not reach it.
 */
#pragma once

#include "core/purchasing/NewPurchase.h"
#include "ui/widgets/BarrierDialog.h"

#include <QStringList>
#include <functional>
#include <qcorotask.h>

struct AppContext;
class PurchaseItemsStep;
class PurchaseLinesModel;
class QButtonGroup;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QStackedWidget;
class QWidget;

// The new purchase in three steps (supplier, items, payment) inside one modal
// dialog; "Create Order" posts it as a purchase invoice. The lists are the
// dashboard's at the moment of opening.
class NewPurchaseScreen : public BarrierDialog
{
    Q_OBJECT
public:
    // The values are fixed and the enum is unscoped, so a step converts to the plain int that
    // m_currentStep and setStep() use.
    enum Step { SupplierStep = 0, ItemsStep = 1, PaymentStep = 2 };

    NewPurchaseScreen(QString baseUrl, QWidget *context, AppContext &app, QList<PurchaseItem> items, std::function<void()> onCreated,
                      QStringList paymentModes, QList<Supplier> suppliers);
    ~NewPurchaseScreen() override;

    int currentStep() const { return m_currentStep; }
    // Empty until a supplier has been chosen. The reference points into the dialog, so it must not
    // be kept beyond the dialog's life.
    const std::optional<Supplier> &selectedSupplier() const { return m_selectedSupplier; }
    // Const for the dialog but not for the model: a change made through this reference changes the
    // draft itself.
    PurchaseLinesModel &lines() const { return *m_lines; }
    const PurchasePayment &payment() const { return m_payment; }
    bool isSubmitting() const { return m_isSubmitting; }
    const std::optional<QString> &itemsError() const { return m_itemsError; }
    bool canProceedToStep2() const;
    bool canSubmit() const;
    double subtotal() const;

    PurchaseItemsStep *itemsStep() const { return m_itemsStep; }
    QPushButton *mainButton() const { return m_main; }
    QPushButton *backButton() const { return m_back; }

    static constexpr const char *kItemsLoading = "Items are still loading. Please wait or refresh.";
    static constexpr const char *kCannotRefresh = "Cannot refresh items. Please close and reopen.";

protected:
    void resizeEvent(QResizeEvent *event) override;
    void done(int result) override;

private:
    QWidget *buildHeader();
    QWidget *buildFooter();
    QWidget *buildSupplierStep();
    QWidget *buildPaymentStep();
    void checkItemsLoaded();
    void refreshItems();
    void setStep(int step);
    void redraw();
    void updateSupplierOptions(const QString &search);
    void setPaymentStatus(const QString &status);
    void setPaymentMode(const QString &mode);
    // A coroutine does not keep the dialog alive while it is suspended, so members can be used
    // after a co_await only once the dialog is known to exist still.
    QCoro::Task<> submitPurchase();
    void fitCard();

    QString m_baseUrl;
    // Held by reference, so the context must outlive the dialog.
    AppContext &m_app;
    QList<PurchaseItem> m_items;
    std::function<void()> m_onCreated;
    QStringList m_paymentModes;
    QList<Supplier> m_suppliers;

    int m_currentStep = SupplierStep;
    std::optional<Supplier> m_selectedSupplier;
    // Has no initial value here, unlike the widget pointers below: the constructor has to set it
    // before lines() is called.
    PurchaseLinesModel *m_lines;
    bool m_isSubmitting = false;
    bool m_closed = false;
    PurchasePayment m_payment;
    // An empty optional means no error, which is distinct from an error with an empty text.
    std::optional<QString> m_itemsError;

    QList<QLabel *> m_stepCircles;
    QList<QLabel *> m_stepLabels;
    QList<QWidget *> m_connectors;
    QStackedWidget *m_steps = nullptr;
    QLineEdit *m_supplierSearch = nullptr;
    QListWidget *m_supplierOptions = nullptr;
    // Holds suppliers by value, not pointers into m_suppliers.
    QList<Supplier> m_shownOptions;
    QWidget *m_selectedCard = nullptr;
    QLabel *m_selectedName = nullptr;
    PurchaseItemsStep *m_itemsStep = nullptr;
    QLabel *m_summarySupplier = nullptr;
    QLabel *m_summaryItems = nullptr;
    QLabel *m_summaryTotal = nullptr;
    QPushButton *m_unpaid = nullptr;
    QPushButton *m_paid = nullptr;
    QWidget *m_paidFields = nullptr;
    QWidget *m_modeChips = nullptr;
    QList<QPushButton *> m_modeButtons;
    QLineEdit *m_amount = nullptr;
    QLabel *m_amountReason = nullptr; // why the amount typed is none
    QLabel *m_exceeds = nullptr;
    QWidget *m_referenceBox = nullptr;
    QLineEdit *m_reference = nullptr;
    QPlainTextEdit *m_remarks = nullptr;
    QPushButton *m_back = nullptr;
    QPushButton *m_main = nullptr;
};

// Shows the new purchase over `context`'s window; completes when it has closed.
QCoro::Task<> showNewPurchasePopup(QString baseUrl, QWidget *context, AppContext &app, QList<PurchaseItem> items,
                                   std::function<void()> onCreated, QStringList paymentModes, QList<Supplier> suppliers);
