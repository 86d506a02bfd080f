#pragma once

#include "core/platform/Notifier.h"

#include <QString>

// One notice that stands, pinned, neither a success nor a failure, under a
// piece of work of its own: shown once, reworded in place, and withdrawn when
// it is no longer true or its holder goes.
class StandingNotice
{
public:
    StandingNotice(Notifier &notifier, QString work)
        : m_notifier(notifier)
        , m_work(std::move(work))
    {
    }
    ~StandingNotice() { withdraw(); }
    StandingNotice(const StandingNotice &) = delete;
    StandingNotice &operator=(const StandingNotice &) = delete;

    // Shows `text`, or rewords the notice shown; nothing when it already says so.
    void show(const QString &text)
    {
        if (m_shown && text == m_text)
            return;
        m_shown = true;
        m_text = text;
        Notifier::Options o;
        o.standing = true;
        o.sticky = true;
        o.isError = false;
        o.work = m_work;
        m_notifier.show(text, o);
    }
    // Takes the notice away; whether it was shown.
    bool withdraw()
    {
        if (!m_shown)
            return false;
        m_shown = false;
        m_text.clear();
        m_notifier.withdraw(m_work);
        return true;
    }
    bool isShown() const { return m_shown; }
    QString text() const { return m_text; }

private:
    Notifier &m_notifier;
    QString m_work;
    bool m_shown = false;
    QString m_text;
};
