#pragma once

#include <QString>
#include <QWidget>

class QLabel;
class QPushButton;

// What a list shows in place of its rows when its read failed: an error
// mark, what could not be loaded, the reason and "Try Again". A failed read
// never wears a list's empty state: "nothing there" would be a claim the
// program cannot make. `retryRequested` is the list's own read, run again.
class ReadFailedView : public QWidget
{
    Q_OBJECT
public:
    // Page: centred in the list's whole place, with the mark. Inline: a few
    // lines within a form's section.
    enum class Size { Page, Inline };

    // `what` is the list's plural noun: "transfers" gives "Could not load transfers".
    explicit ReadFailedView(const QString &what, QWidget *parent = nullptr, Size size = Size::Page);

    // The failure's own words under the title; empty hides the line.
    void setReason(const QString &reason);

    static QString titleFor(const QString &what) { return QStringLiteral("Could not load ") + what; }
    static QString retryText() { return QStringLiteral("Try Again"); }

    QLabel *titleLabel() const { return m_title; }
    QLabel *reasonLabel() const { return m_reason; }
    QPushButton *retryButton() const { return m_retry; }

Q_SIGNALS:
    void retryRequested();

private:
    QLabel *m_title = nullptr;
    QLabel *m_reason = nullptr;
    QPushButton *m_retry = nullptr;
};
