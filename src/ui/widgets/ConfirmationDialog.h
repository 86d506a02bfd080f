#pragma once

#include <QString>
#include <QWidget>
#include <qcorotask.h>

class QFrame;
class QLabel;
class QPushButton;

// The title and the two buttons of a confirmation; the cache's by default.
struct ConfirmationWording
{
    QString title = QStringLiteral("Clear Items Cache");
    QString cancel = QStringLiteral("Cancel");
    QString confirm = QStringLiteral("Clear Cache");
};

// The layer of the confirmation: black at 50 % over the whole window with a
// white box in its centre. Pressing the dimmed area does nothing and there is
// no keyboard shortcut; only the two buttons answer, once, and take the layer away.
class ConfirmationOverlay : public QWidget
{
    Q_OBJECT
public:
    ConfirmationOverlay(const QString &message, QWidget *window, const ConfirmationWording &wording = {});

    QFrame *box() const { return m_box; }
    QLabel *titleLabel() const { return m_title; }
    QPushButton *cancelButton() const { return m_cancel; }
    QPushButton *confirmButton() const { return m_confirm; }
    // Says the question anew (what it asks about changed while it stood).
    void setMessage(const QString &message);
    // What it asked about no longer holds: the layer goes, answered as by
    // the cancelling button.
    void withdraw();

Q_SIGNALS:
    void answered(bool yes);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void changeEvent(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void answer(bool yes);
    void fitToWindow();

    QWidget *m_window;
    QFrame *m_box = nullptr;
    QLabel *m_title = nullptr;
    QPushButton *m_cancel = nullptr;
    QPushButton *m_confirm = nullptr;
    QLabel *m_message = nullptr;
    bool m_answered = false;
};

// Asks a yes-or-no question over the whole window: by default whether the
// item cache may be cleared ("Cancel" / "Clear Cache").
class ConfirmationDialog
{
public:
    ConfirmationDialog() = delete;

    // Lays the overlay over `context`'s window and answers true for the
    // confirming button, false for the other (and false when the window goes
    // away first).
    static QCoro::Task<bool> show(QWidget *context, QString message, ConfirmationWording wording = {});
    // The same for an overlay already made (by a caller that changes or
    // withdraws it while it stands).
    static QCoro::Task<bool> ask(ConfirmationOverlay *overlay);
};
