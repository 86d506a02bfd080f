#pragma once

#include "ui/widgets/BarrierDialog.h"

#include <QDate>

class QCalendarWidget;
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

// A calendar for the reference date of a payment: any day from 2000-01-01 to
// 2100-01-01. Accepted through "Select"; any other way of closing is a cancel.
class ReferenceDateDialog : public BarrierDialog
{
    Q_OBJECT
public:
    ReferenceDateDialog(QWidget *anchor, const QDate &initial);

    QCalendarWidget *calendar() const { return m_calendar; }
    QDate selectedDate() const;

private:
    QCalendarWidget *m_calendar;
};
