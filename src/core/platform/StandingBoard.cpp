/*
 * Gathers the standing items of several sources into one list, sorted by how much they need the
 * cashier. Nothing is cached: items() and close() ask the sources afresh, and a source's change is
 * only passed on as the board's own signal. Sources are held by QPointer and not owned, so a null
 * entry is skipped wherever the list is walked.
 */
#include "core/platform/StandingBoard.h"

#include <algorithm>

void StandingBoard::add(StandingSource *source)
{
    if (!source || m_sources.contains(source))
        return;
    m_sources.append(source);
    connect(source, &StandingSource::changed, this, &StandingBoard::changed);
    connect(source, &QObject::destroyed, this, [this] {
        // QObject clears its QPointers before it emits destroyed(), so the dying source is already
        // a null entry here and cannot be found by address.
        m_sources.removeAll(nullptr);
        Q_EMIT changed();
    });
    Q_EMIT changed();
}

void StandingBoard::remove(StandingSource *source)
{
    if (!source || !m_sources.removeAll(source))
        return;
    // Undoes both connections of add(); otherwise adding the source again would announce each
    // change twice.
    disconnect(source, nullptr, this, nullptr);
    Q_EMIT changed();
}

bool StandingBoard::holds(const StandingSource *source) const
{
    return source && std::any_of(m_sources.cbegin(), m_sources.cend(),
                                 [source](const QPointer<StandingSource> &s) { return s.data() == source; });
}

namespace {

int needOf(const StandingItem &item)
{
    // Tested before the tone, so even a Calm item that may be recorded gets 0 and precedes a
    // Failure, which gets 1.
    if (item.mayBeRecorded)
        return 0;
    switch (item.tone) {
    case StandingItem::Tone::Failure: return 1;
    case StandingItem::Tone::Warning: return 2;
    case StandingItem::Tone::Calm: break;
    }
    return 3;
}

} // namespace

QList<StandingItem> StandingBoard::items() const
{
    QList<StandingItem> out;
    for (const QPointer<StandingSource> &source : m_sources)
        if (source)
            out += source->standingItems();
    // The sort must be stable: equal ranks keep the order of sources and of each source's own
    // items.
    std::stable_sort(out.begin(), out.end(),
                     [](const StandingItem &a, const StandingItem &b) { return needOf(a) < needOf(b); });
    return out;
}

void StandingBoard::close(const QString &key)
{
    for (const QPointer<StandingSource> &source : m_sources) {
        if (!source)
            continue;
        const QList<StandingItem> items = source->standingItems();
        for (const StandingItem &item : items)
            if (item.key == key && item.closable) {
                source->close(key);
                // Only the first closable match is closed, and the walk ends before the source's
                // reaction can matter to it.
                return;
            }
    }
}
