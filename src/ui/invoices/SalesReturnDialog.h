#pragma once

#include "core/sales/ActionOutcome.h"
#include "core/sales/SalesReturnRules.h"
#include "ui/widgets/BarrierDialog.h"

#include <QJsonArray>
#include <QJsonObject>
#include <functional>
#include <qcorotask.h>

struct AppContext;
class BusySpinner;
class Notifier;
class QLabel;
class QPushButton;
class ReturnItemCard;

// Lets the user choose, item by item, how much of a sales invoice comes back,
// and hands the chosen lines to the opener, which posts the return. The dialog
// itself calls no server. It closes itself once `onReturn` has completed (and
// `onSuccess` has run); after a failure it stays open with the same choices,
// unless the return may have been made (no answer came), when it closes.
class SalesReturnDialog : public BarrierDialog
{
    Q_OBJECT
public:
    // Posts the return lines and announces its outcome, success or failure
    // (also once the dialog has closed); answers nothing on success, else the
    // failure's message. The dialog adds no notice of its own: one per return.
    using OnReturn = std::function<QCoro::Task<ActionError>(QJsonArray returnLines)>;
    using OnSuccess = std::function<void()>;

    SalesReturnDialog(QWidget *context, Notifier &notifier, QJsonObject invoice, OnReturn onReturn,
                      OnSuccess onSuccess);

    const SalesReturnSelection &selection() const { return m_selection; }
    bool isProcessing() const { return m_isProcessing; }

    // "Process Return": builds the lines and runs the return.
    QCoro::Task<> processReturn();

    // For tests and the cards: the controls shown.
    QPushButton *processButton() const { return m_process; }
    BusySpinner *processSpinner() const { return m_spinner; }
    QPushButton *returnAllButton() const { return m_returnAll; }
    QPushButton *clearAllButton() const { return m_clearAll; }
    QPushButton *cancelButton() const { return m_cancel; }
    QLabel *selectedCountLabel() const { return m_selectedCount; }
    QLabel *totalLabel() const { return m_total; }
    // The card of row `index` (nullptr for a row with nothing to return).
    ReturnItemCard *itemCard(int index) const;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void buildEmptyView();
    void buildHeader();
    void buildItemsList();
    void buildFooter();
    void handleQuantityChange(int index, int change);
    void handleReturnAll();
    void handleClearAll();
    void refresh();

    Notifier &m_notifier;
    QJsonObject m_invoice;
    OnReturn m_onReturn;
    OnSuccess m_onSuccess;
    SalesReturnSelection m_selection;
    bool m_isProcessing = false;

    QList<ReturnItemCard *> m_cards; // one per row; nullptr where nothing is returnable
    QPushButton *m_process = nullptr;
    QPushButton *m_returnAll = nullptr;
    QPushButton *m_clearAll = nullptr;
    QPushButton *m_cancel = nullptr;
    QLabel *m_selectedCount = nullptr;
    QLabel *m_total = nullptr;
    BusySpinner *m_spinner = nullptr;
};

// Opens the dialog over `context`'s window (a click outside does not close it)
// and completes when it has closed.
QCoro::Task<> showSalesReturnDialog(QWidget *context, AppContext &app, QJsonObject invoice,
                                    SalesReturnDialog::OnReturn onReturn, SalesReturnDialog::OnSuccess onSuccess);
