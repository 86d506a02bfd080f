#pragma once

#include "core/format/DateRanges.h"
#include "ui/widgets/PickerDialog.h"

#include <QDateTime>
#include <functional>
#include <optional>
#include <qcorotask.h>

class CalendarGrid;
class Clock;
class QLabel;
class QPushButton;
class QToolButton;

// The posting-date picker: one day, today or earlier. The day reaches the
// opener only through the date action, which runs when "Apply" is pressed and
// before the dialog closes.
class PostingDatePicker : public PickerDialog
{
    Q_OBJECT
public:
    using DateAction = std::function<void(const QDateTime &date)>;

    PostingDatePicker(const Clock &clock, std::optional<QDateTime> initialDate, DateAction onDate,
                      QWidget *parent = nullptr);

    const PostingDateSelection &selection() const { return m_selection; }
    CalendarGrid *grid() const { return m_grid; }
    // Selects a day; a day after today is ignored, however it is asked for.
    void selectDate(const QDate &day);

protected:
    void hostResized() override;

private:
    enum class LayoutClass { Compact, Medium, Wide };
    LayoutClass layoutClass() const;
    void apply();
    void refresh();

    const Clock &m_clock;
    PostingDateSelection m_selection;
    DateAction m_onDate;

    QLabel *m_month = nullptr;
    QList<QLabel *> m_weekdays;
    CalendarGrid *m_grid = nullptr;
    QLabel *m_selectedText = nullptr;
    QLabel *m_notice = nullptr;
    QWidget *m_block = nullptr;
};

// Opens the picker over `context`'s window and completes when it has closed;
// the day comes back only through `onDate`.
QCoro::Task<> showPostingDatePicker(QWidget *context, const Clock &clock, std::optional<QDateTime> initialDate,
                                    PostingDatePicker::DateAction onDate);
