#pragma once

#include "core/purchasing/PurchaseRecords.h"

#include <QWidget>
#include <optional>

class InvoiceLinesModel;
class QLabel;
class QPushButton;
class QScrollArea;
class QStackedWidget;
class QTableView;

// The right side of the Purchases tab: "Select an invoice" while none is
// selected, else the invoice's summary, amounts and line table, with the pay
// button floating at the bottom right while the invoice is unpaid and owes money.
class PurchaseInvoiceDetail : public QWidget
{
    Q_OBJECT
public:
    explicit PurchaseInvoiceDetail(QWidget *parent = nullptr);

    void showInvoice(const std::optional<PurchaseInvoiceRecord> &invoice);
    QPushButton *payButton() const { return m_pay; }
    QTableView *lineTable() const { return m_table; }

Q_SIGNALS:
    void payRequested();

private:
    QStackedWidget *m_stack;
    QScrollArea *m_scroll = nullptr;
    QLabel *m_name = nullptr;
    QLabel *m_supplier = nullptr;
    QLabel *m_posted = nullptr;
    QLabel *m_due = nullptr;
    QLabel *m_status = nullptr;
    QLabel *m_total = nullptr;
    QWidget *m_paidRow = nullptr;
    QLabel *m_paid = nullptr;
    QWidget *m_outstandingBox = nullptr;
    QLabel *m_outstanding = nullptr;
    QLabel *m_lineCount = nullptr;
    QTableView *m_table = nullptr;
    QWidget *m_noItems = nullptr;
    InvoiceLinesModel *m_lines;
    QPushButton *m_pay;
};
