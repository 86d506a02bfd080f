#pragma once

#include "core/pos/CheckoutResult.h"

#include <QFrame>
#include <QStringList>

class QComboBox;
class QLabel;
class QLineEdit;
class QToolButton;

// One payment line of the checkout panel: the mode, the amount (digits with
// at most two decimals; anything else is shown as typed, framed red and named
// under the field) with its remove control, and for a mode that is not cash
// the reference. Every part keeps its place while another comes or goes.
class PaymentLineRow : public QFrame
{
    Q_OBJECT
public:
    PaymentLineRow(const QStringList &modes, QWidget *parent = nullptr);

    // Shows a line; field texts change only when they differ, so typing keeps
    // its cursor.
    // `amountError` is what is wrong with the amount text; empty when it reads.
    void setLine(const PaymentEntry &line, const QString &amountText, const QString &referenceText, bool removable,
                 const QString &amountError = {});

    QComboBox *modeCombo() const { return m_mode; }
    QLineEdit *amountField() const { return m_amount; }
    QLineEdit *referenceField() const { return m_reference; }
    QToolButton *removeButton() const { return m_remove; }
    QLabel *referenceError() const { return m_referenceError; }
    QLabel *amountError() const { return m_amountError; }

Q_SIGNALS:
    void modeChosen(const QString &mode);
    void amountEdited(const QString &text);
    void referenceEdited(const QString &text);
    void removeRequested();

private:
    QComboBox *m_mode;
    QLineEdit *m_amount;
    QToolButton *m_remove;
    QLabel *m_amountError;
    QWidget *m_referenceBlock;
    QLineEdit *m_reference;
    QLabel *m_referenceError;
};
