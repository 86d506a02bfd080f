#pragma once

#include "ui/widgets/BarrierDialog.h"

class QLineEdit;
class QPushButton;

// "Create New Customer": name, number and an optional e-mail. "Create" only
// asks (createRequested); the sheet runs the call and closes the dialog once
// the customer exists. A tap outside or "Cancel" closes it.
class CreateCustomerDialog : public BarrierDialog
{
    Q_OBJECT
public:
    explicit CreateCustomerDialog(QWidget *anchor);

    QLineEdit *nameField() const { return m_name; }
    QLineEdit *numberField() const { return m_number; }
    QLineEdit *emailField() const { return m_email; }
    QPushButton *createButton() const { return m_create; }
    void setBusy(bool busy);

Q_SIGNALS:
    void createRequested(const QString &name, const QString &number, const QString &email);

private:
    QLineEdit *m_name;
    QLineEdit *m_number;
    QLineEdit *m_email;
    QPushButton *m_create;
};
