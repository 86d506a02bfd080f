#include "core/platform/ClosableNotices.h"

namespace {

QString keyOf(quint64 id)
{
    return QStringLiteral("until-closed:%1").arg(id);
}

} // namespace

void ClosableNotices::add(const QString &text, StandingItem::Tone tone)
{
    // Each is its own: two payments of the same amount to the same supplier
    // whose answers were both lost are two that may have been recorded.
    m_entries.append({m_next++, text, tone});
    Q_EMIT changed();
}

QStringList ClosableNotices::texts() const
{
    QStringList out;
    for (const Entry &e : m_entries)
        out.append(e.text);
    return out;
}

QList<StandingItem> ClosableNotices::standingItems() const
{
    QList<StandingItem> out;
    for (const Entry &e : m_entries) {
        StandingItem item;
        item.key = keyOf(e.id);
        item.text = e.text;
        item.tone = e.tone;
        item.closable = true;
        out.append(item);
    }
    return out;
}

void ClosableNotices::close(const QString &key)
{
    for (qsizetype i = 0; i < m_entries.size(); ++i) {
        if (keyOf(m_entries.at(i).id) == key) {
            m_entries.removeAt(i);
            Q_EMIT changed();
            return;
        }
    }
}
