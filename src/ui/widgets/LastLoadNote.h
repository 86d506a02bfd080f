#pragma once

#include <QFrame>
#include <QString>

class QLabel;
class QPushButton;

// What stands beside figures kept after a refresh that failed: they are from
// the last load, why the refresh failed, and "Try Again". It takes the foot
// of the figures' place, so that nothing above it moves when it comes or
// goes; hidden while there is no failure to tell. A first read that failed
// has no figures to keep: ReadFailedView says so instead.
class LastLoadNote : public QFrame
{
    Q_OBJECT
public:
    // `what` names the figures: "invoices" gives "Could not refresh invoices".
    explicit LastLoadNote(const QString &what, QWidget *parent = nullptr);

    // The failure's plain sentence; empty hides the note.
    void setReason(const QString &reason);
    // Names other figures (one note for what fails in turn).
    void setWhat(const QString &what);
    QString reason() const { return m_reasonText; }

    static QString titleFor(const QString &what)
    {
        return QStringLiteral("Could not refresh ") + what + QStringLiteral(": the figures shown are from the last load.");
    }

    QLabel *titleLabel() const { return m_title; }
    QLabel *reasonLabel() const { return m_reason; }
    QPushButton *retryButton() const { return m_retry; }

Q_SIGNALS:
    void retryRequested();

private:
    QLabel *m_title = nullptr;
    QLabel *m_reason = nullptr;
    QPushButton *m_retry = nullptr;
    QString m_reasonText;
};
