#pragma once

#include "core/api/CallTimeouts.h"
#include "ui/style/Icons.h"
#include "ui/widgets/PickerDialog.h"

#include <QDateTime>
#include <functional>
#include <qcorotask.h>

struct AppContext;
class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;
class QWidget;

namespace ExcessCashUi {
// A square tile tinted with `colour` holding one of the sheet's control glyphs.
QLabel *controlTile(Icons::Glyph control, const QColor &colour, int size, QWidget *parent);
} // namespace ExcessCashUi

// Records cash collected beyond the recorded sales: an amount and a posting
// date (today or earlier), posted as a journal entry. After a successful post
// it runs `onPosted` and closes itself; after a failure it stays open with
// what was entered. A post that settles after the dialog closed is still told
// (and a posted one still runs `onPosted`). Stores nothing.
class PostExcessCashDialog : public PickerDialog
{
    Q_OBJECT
public:
    // A future `initialDate` starts the dialog on today. `postTimeout`: how long
    // the post waits for the server.
    PostExcessCashDialog(QWidget *context, AppContext &app, QDateTime initialDate, std::function<void()> onPosted,
                         std::chrono::milliseconds postTimeout = CallTimeouts::kPost);

    QDateTime selectedDate() const { return m_selectedDate; }
    bool isPosting() const { return m_isPosting; }
    void setSelectedDate(const QDateTime &date);

    QLineEdit *amountField() const { return m_amount; }
    // Why the amount's text is no amount; hidden while it is one.
    QLabel *amountReason() const { return m_amountReason; }
    QPushButton *postButton() const { return m_post; }
    QPushButton *cancelButton() const { return m_cancel; }
    QToolButton *closeButton() const { return m_close; }
    QWidget *dateBox() const { return m_dateBox; }
    QLabel *dateLabel() const { return m_dateText; }

    // "Post Cash".
    QCoro::Task<> postExcessCash();

protected:
    void hostResized() override;

private:
    QCoro::Task<> showDatePicker();
    void build();
    void refresh();

    AppContext &m_app;
    std::function<void()> m_onPosted;
    std::chrono::milliseconds m_postTimeout;
    QDateTime m_selectedDate;
    bool m_isPosting = false;
    bool m_open = true;
    bool m_compact = false;

    QLineEdit *m_amount = nullptr;
    QLabel *m_amountReason = nullptr;
    QWidget *m_dateBox = nullptr;
    QLabel *m_dateText = nullptr;
    QPushButton *m_post = nullptr;
    QPushButton *m_cancel = nullptr;
    QToolButton *m_close = nullptr;
};

// Opens the dialog over `context`'s window (a click outside closes it) and
// completes when it has closed.
QCoro::Task<> showPostExcessCashDialog(QWidget *context, AppContext &app, QDateTime initialDate,
                                       std::function<void()> onPosted,
                                       std::chrono::milliseconds postTimeout = CallTimeouts::kPost);
