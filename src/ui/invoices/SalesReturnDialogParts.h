#pragma once

#include "core/sales/SalesReturnRules.h"

#include <QColor>
#include <QFrame>
#include <QString>

class BusySpinner;
class QLabel;
class QPushButton;

// Small helpers shared by the invoice action dialogs.
namespace InvoiceDialogStyle {

// A filled button: white text on `fill`, grey when disabled.
QString filledButton(const QColor &fill, int radius = 10);
// A rounded chip label: text in `color` on a light tint of it.
QString chip(const QColor &color);
// A plain-text label in Inter with the given style sheet declarations.
QLabel *label(const QString &text, const QString &style, QWidget *parent);
// A white busy spinner laid over `button` at `alignment`, hidden until shown.
BusySpinner *buttonSpinner(QPushButton *button, Qt::Alignment alignment);

} // namespace InvoiceDialogStyle

// One item of the sales return list: name, rate, batch and limit chips, the
// quantity stepper and the subtotal.
class ReturnItemCard : public QFrame
{
    Q_OBJECT
public:
    explicit ReturnItemCard(const ReturnItemRow &row, QWidget *parent = nullptr);

    // Shows the row's current quantity, subtotal and stepper state.
    void showRow(const ReturnItemRow &row);

    QLabel *nameLabel() const { return m_name; }
    QLabel *rateChip() const { return m_rate; }
    QLabel *batchChip() const { return m_batch; } // nullptr without a batch number
    QLabel *maxChip() const { return m_max; }
    QLabel *qtyLabel() const { return m_qty; }
    QLabel *subtotalLabel() const { return m_subtotal; }
    QPushButton *minusButton() const { return m_minus; }
    QPushButton *plusButton() const { return m_plus; }

Q_SIGNALS:
    void stepped(int change);

private:
    QLabel *m_name = nullptr;
    QLabel *m_rate = nullptr;
    QLabel *m_batch = nullptr;
    QLabel *m_max = nullptr;
    QLabel *m_qty = nullptr;
    QLabel *m_subtotal = nullptr;
    QPushButton *m_minus = nullptr;
    QPushButton *m_plus = nullptr;
};
