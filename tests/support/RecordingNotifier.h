#pragma once

#include "core/platform/Notifier.h"

#include <QList>
#include <QStringList>

// Records what would have been shown, and every text that came to stand
// until the cashier closes it (untilClosed()).
class RecordingNotifier final : public Notifier
{
public:
    RecordingNotifier()
    {
        QObject::connect(&untilClosed(), &StandingSource::changed, [this] {
            const QStringList now = untilClosed().texts();
            for (const QString &text : now)
                if (!m_standing.contains(text))
                    m_stood.append(text);
            m_standing = now;
        });
    }
    struct Shown
    {
        QString message;
        Options options;
    };
    void show(const QString &message, const Options &options) override { m_shown.append({message, options}); }
    void withdraw(const QString &work) override { m_withdrawn.append(work); }
    // The pieces of work whose toasts were taken away, in order.
    QStringList withdrawn() const { return m_withdrawn; }

    QList<Shown> shown() const { return m_shown; }
    // What stands now (every source's items), and what stands until the
    // cashier closes it (the writes that may have been recorded), as texts.
    QStringList standingTexts()
    {
        QStringList out;
        for (const StandingItem &i : standing().items())
            out << i.text;
        return out;
    }
    QStringList untilClosedTexts() { return untilClosed().texts(); }
    // Every text that came to stand until closed since the last clear(), in
    // the order it came, closed since or not.
    QStringList stood() const { return m_stood; }
    QStringList messages() const
    {
        QStringList out;
        for (const auto &s : m_shown)
            out << s.message;
        return out;
    }
    // The first and last shown, or an empty one when nothing was: a check on
    // them fails instead of reading past an empty list.
    Shown firstShown() const { return m_shown.isEmpty() ? Shown{} : m_shown.constFirst(); }
    Shown lastShown() const { return m_shown.isEmpty() ? Shown{} : m_shown.constLast(); }
    QString firstMessage() const { return firstShown().message; }
    QString lastMessage() const { return lastShown().message; }
    // Forgets what was shown and what came to stand; what stands now stays,
    // as it does in the program.
    void clear()
    {
        m_shown.clear();
        m_withdrawn.clear();
        m_stood.clear();
    }

private:
    QList<Shown> m_shown;
    QStringList m_withdrawn;
    QStringList m_stood;
    QStringList m_standing; // what stood at the last change
};
