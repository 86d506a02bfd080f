#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>

// One fact that holds for a while and that the cashier must not miss: the
// till works offline, a sale waits for a check, a write may have been
// recorded, a sale was refused and kept. It is not a message that passes: it
// is read from the state that holds it, for as long as that holds.
struct StandingItem
{
    // Calm: how things are (offline). Warning: something waits for the
    // cashier (a sale or write that may have been recorded). Failure:
    // something was refused or went wrong and needs the cashier.
    enum class Tone { Calm, Warning, Failure };

    QString key;  // the same while it tells the same thing
    QString text; // whole, in the cashier's words
    Tone tone = Tone::Calm;
    // An action offered beside it ("Retry"), or none.
    QString actionLabel;
    std::function<void()> action;
    // Whether the cashier may close it; the others go when they stop being true.
    bool closable = false;
    // A sale or a write that may already be on the server: what most needs
    // the cashier, so it stands before everything else.
    bool mayBeRecorded = false;

    bool operator==(const StandingItem &other) const
    {
        return key == other.key && text == other.text && tone == other.tone && actionLabel == other.actionLabel
            && closable == other.closable && mayBeRecorded == other.mayBeRecorded;
    }
};

// Something that holds standing items: a part of the program's state read as
// such (the queue of sales, the held sales, the line, the writes that may
// have been recorded). It says when they may have changed; its items are
// then read again, never added or withdrawn one by one.
class StandingSource : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;
    virtual QList<StandingItem> standingItems() const = 0;
    // The cashier closed the item with this key (only a closable one).
    virtual void close(const QString &key) { Q_UNUSED(key) }

Q_SIGNALS:
    void changed();
};

// Every standing item of the program: what the window's place for them
// shows. What most needs the cashier comes first, whichever source holds it
// and however old it is: a sale or write that may already be on the server,
// then what was refused or failed, then what else waits for the cashier, then
// how things are; alike ones source after source, in the order the sources
// were added. A source that is destroyed leaves it.
class StandingBoard : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

    void add(StandingSource *source);
    void remove(StandingSource *source);
    bool holds(const StandingSource *source) const;
    QList<StandingItem> items() const;
    // Closes the item with this key, where its source lets the cashier.
    void close(const QString &key);

Q_SIGNALS:
    // The items may have changed: read them again.
    void changed();

private:
    QList<QPointer<StandingSource>> m_sources;
};
