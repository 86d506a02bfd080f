#pragma once

#include "platform/Notifier.h"

#include <QList>
#include <QStringList>

// Records what would have been shown.
class RecordingNotifier final : public Notifier
{
public:
    struct Shown
    {
        QString message;
        Options options;
    };
    void show(const QString &message, const Options &options) override { m_shown.append({message, options}); }

    QList<Shown> shown() const { return m_shown; }
    QStringList messages() const
    {
        QStringList out;
        for (const auto &s : m_shown)
            out << s.message;
        return out;
    }
    void clear() { m_shown.clear(); }

private:
    QList<Shown> m_shown;
};
