#pragma once

#include "ui/widgets/BarrierDialog.h"

class QLabel;
class QPushButton;

// "Payment Successful!": the change to hand back after a posted sale. A tap
// outside does not close it; "OK" does. Opened with open(); it deletes itself
// when closed.
class ChangeDialog : public BarrierDialog
{
    Q_OBJECT
public:
    ChangeDialog(QWidget *context, double change);
    QLabel *amountLabel() const { return m_amount; }
    QPushButton *okButton() const { return m_ok; }

private:
    QLabel *m_amount;
    QPushButton *m_ok;
};

// Opens the change dialog after the next frame and returns it at once.
ChangeDialog *showChangeDialog(QWidget *context, double change);

// While a queued sale is posted again by hand: a spinner, "Retrying
// transaction..." and "Attempt " with the attempt's number. No buttons; a tap
// outside does not close it.
class RetryProgressDialog : public BarrierDialog
{
    Q_OBJECT
public:
    RetryProgressDialog(QWidget *context, qint64 attempt);
    QLabel *attemptLabel() const { return m_attempt; }

private:
    QLabel *m_attempt;
};
