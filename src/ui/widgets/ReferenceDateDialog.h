#pragma once

#include "ui/widgets/BarrierDialog.h"

#include <QDate>

class QCalendarWidget;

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
