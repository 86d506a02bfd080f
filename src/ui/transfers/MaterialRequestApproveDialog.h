#pragma once

#include "ui/widgets/BarrierDialog.h"
#include "ui/transfers/MaterialRequestScreens.h"

#include <QList>
#include <QStringList>
#include <qcorotask.h>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QStackedWidget;

// "Approve Material Request": the source warehouse and one whole quantity
// per line, in the line's unit, at most what the line asked for; the server
// turns the request into a transfer. A tap outside does nothing.
class MaterialRequestApproveDialog : public BarrierDialog
{
    Q_OBJECT
public:
    MaterialRequestApproveDialog(QWidget *anchor, MaterialRequestScreenContext ctx, MaterialRequest request,
                                 MaterialRequestActionDone done);

    bool isLoading() const { return m_loading; }
    bool isSubmitting() const { return m_submitting; }
    QString selectedWarehouse() const { return m_selectedWarehouse; }
    const QList<MaterialRequestWarehouse> &warehouses() const { return m_warehouses; }
    QComboBox *warehouseBox() const { return m_warehouseBox; }
    // The quantity fields of the rows, in line order.
    QList<QLineEdit *> quantityFields() const { return m_rowFields; }
    // Beside each field: why its text is no quantity, hidden while it is one.
    QList<QLabel *> quantityReasons() const { return m_rowReasons; }
    QPushButton *approveButton() const { return m_approve; }
    QPushButton *cancelButton() const { return m_cancel; }
    QPushButton *headerCloseButton() const { return m_close; }

    QCoro::Task<> approveRequest();

Q_SIGNALS:
    void warehousesLoaded();

private:
    QCoro::Task<> fetchWarehouses();
    void buildForm();
    void onFieldEdited(int row, const QString &text);
    void setSubmitting(bool on);

    MaterialRequestScreenContext m_ctx;
    MaterialRequest m_request;
    MaterialRequestActionDone m_done;
    bool m_submitting = false;
    bool m_loading = true;
    QString m_selectedWarehouse;
    QStringList m_fields; // one text per line
    QList<MaterialRequestWarehouse> m_warehouses;

    QStackedWidget *m_body = nullptr;
    QComboBox *m_warehouseBox = nullptr;
    QList<QLineEdit *> m_rowFields;
    QList<QLabel *> m_rowReasons;
    QPushButton *m_close = nullptr;
    QPushButton *m_cancel = nullptr;
    QPushButton *m_approve = nullptr;
};
