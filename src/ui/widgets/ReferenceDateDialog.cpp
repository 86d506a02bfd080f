/*
 * Lets the user choose a payment's reference date from a calendar limited to the range that
 * ReceivePaymentForm gives. The choice stays in the calendar widget, and the caller reads it
 * through selectedDate() once the dialog was accepted.
 */
#include "ui/widgets/ReferenceDateDialog.h"

#include "core/sales/ReceivePaymentForm.h"
#include "ui/widgets/DialogParts.h"

#include <QCalendarWidget>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

ReferenceDateDialog::ReferenceDateDialog(QWidget *anchor, const QDate &initial)
    : BarrierDialog(anchor, true)
    , m_calendar(new QCalendarWidget(card()))
{
    setObjectName(QStringLiteral("ReferenceDateDialog"));
    setWindowTitle(QStringLiteral("Reference Date"));
    setCardWidth(380);
    body()->addWidget(Kit::dialogTitle(QStringLiteral("Select reference date"), card()));
    m_calendar->setObjectName(QStringLiteral("ReferenceDateCalendar"));
    // The calendar holds its selection within this range: an initial date outside it is moved to
    // the nearest bound.
    m_calendar->setDateRange(ReceivePaymentForm::firstReferenceDate(), ReceivePaymentForm::lastReferenceDate());
    m_calendar->setSelectedDate(initial);
    m_calendar->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
    body()->addWidget(m_calendar);

    auto *cancel = new QPushButton(QStringLiteral("Cancel"), card());
    auto *select = new QPushButton(QStringLiteral("Select"), card());
    select->setObjectName(QStringLiteral("ReferenceDateSelect"));
    body()->addLayout(Kit::dialogButtons(cancel, select));
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(select, &QPushButton::clicked, this, &QDialog::accept);
    // Activation is a double-click or Enter on a day and accepts at once; a single click only
    // moves the selection.
    connect(m_calendar, &QCalendarWidget::activated, this, &QDialog::accept);
}

QDate ReferenceDateDialog::selectedDate() const
{
    // This answers after a cancel too, with whatever day is marked, so the dialog's result must be
    // checked first.
    return m_calendar->selectedDate();
}
