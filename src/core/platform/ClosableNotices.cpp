#include "core/platform/ClosableNotices.h"

#include "core/platform/Logging.h"
#include "core/storage/PreferenceStore.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace {

QString keyOf(quint64 id)
{
    return QStringLiteral("until-closed:%1").arg(id);
}

QString toneName(StandingItem::Tone tone)
{
    switch (tone) {
    case StandingItem::Tone::Calm: return QStringLiteral("calm");
    case StandingItem::Tone::Failure: return QStringLiteral("failure");
    case StandingItem::Tone::Warning: break;
    }
    return QStringLiteral("warning");
}

StandingItem::Tone toneOf(const QString &name)
{
    if (name == QLatin1String("calm"))
        return StandingItem::Tone::Calm;
    if (name == QLatin1String("failure"))
        return StandingItem::Tone::Failure;
    // A write that may have been recorded waits for a check: that is what an
    // entry stored without a readable tone most likely tells.
    return StandingItem::Tone::Warning;
}

} // namespace

QString ClosableNotices::storeKeyOf(const QString &userKey)
{
    return QStringLiteral("until_closed_") + userKey;
}

void ClosableNotices::keepIn(PreferenceStore *store)
{
    m_store = store;
}

void ClosableNotices::setUser(const QString &userKey)
{
    if (userKey == m_user)
        return;
    m_user = userKey;
    // Read again at each sign-in: what was stored is what stands.
    if (!userKey.isEmpty())
        m_byUser.insert(userKey, stored(userKey));
    Q_EMIT changed();
}

QList<ClosableNotices::Entry> ClosableNotices::stored(const QString &userKey)
{
    if (!m_store)
        return m_byUser.value(userKey);
    QList<Entry> out;
    const QStringList rows = m_store->getStringList(storeKeyOf(userKey)).value_or(QStringList());
    for (const QString &row : rows) {
        const QJsonObject o = QJsonDocument::fromJson(row.toUtf8()).object();
        const QString text = o.value(QLatin1String("text")).toString();
        if (text.isEmpty())
            continue;
        out.append({m_next++, text, toneOf(o.value(QLatin1String("tone")).toString())});
    }
    return out;
}

void ClosableNotices::store(const QString &userKey)
{
    if (!m_store)
        return;
    const QList<Entry> entries = m_byUser.value(userKey);
    const QString key = storeKeyOf(userKey);
    bool ok = true;
    if (entries.isEmpty()) {
        ok = !m_store->contains(key) || m_store->remove(key);
    } else {
        QStringList rows;
        for (const Entry &e : entries)
            rows.append(QString::fromUtf8(
                QJsonDocument(QJsonObject{{QStringLiteral("text"), e.text}, {QStringLiteral("tone"), toneName(e.tone)}})
                    .toJson(QJsonDocument::Compact)));
        ok = m_store->setStringList(key, rows);
    }
    // It still stands for now; only a restart would lose it.
    if (!ok)
        qCWarning(lcPrefs).noquote() << LogSym::Error << "Could not store the notices that stand until closed";
}

void ClosableNotices::addFor(const QString &owner, const QString &text, StandingItem::Tone tone)
{
    // Each is its own: two payments of the same amount to the same supplier
    // whose answers were both lost are two that may have been recorded.
    if (owner.isEmpty()) {
        m_till.append({m_next++, text, tone});
        Q_EMIT changed();
        return;
    }
    if (!m_byUser.contains(owner))
        m_byUser.insert(owner, stored(owner));
    m_byUser[owner].append({m_next++, text, tone});
    store(owner);
    if (owner == m_user)
        Q_EMIT changed();
}

void ClosableNotices::addForTill(const QString &text, StandingItem::Tone tone)
{
    m_till.append({m_next++, text, tone});
    Q_EMIT changed();
}

QStringList ClosableNotices::texts() const
{
    QStringList out;
    for (const StandingItem &item : standingItems())
        out.append(item.text);
    return out;
}

QList<StandingItem> ClosableNotices::standingItems() const
{
    QList<StandingItem> out;
    const auto append = [&out](const QList<Entry> &entries) {
        for (const Entry &e : entries) {
            StandingItem item;
            item.key = keyOf(e.id);
            item.text = e.text;
            item.tone = e.tone;
            item.closable = true;
            out.append(item);
        }
    };
    append(m_till);
    // Nobody signed in: nobody's.
    if (!m_user.isEmpty())
        append(m_byUser.value(m_user));
    return out;
}

void ClosableNotices::close(const QString &key)
{
    for (qsizetype i = 0; i < m_till.size(); ++i) {
        if (keyOf(m_till.at(i).id) == key) {
            m_till.removeAt(i);
            Q_EMIT changed();
            return;
        }
    }
    if (m_user.isEmpty())
        return;
    QList<Entry> &mine = m_byUser[m_user];
    for (qsizetype i = 0; i < mine.size(); ++i) {
        if (keyOf(mine.at(i).id) == key) {
            mine.removeAt(i);
            store(m_user);
            Q_EMIT changed();
            return;
        }
    }
}
