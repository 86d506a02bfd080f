#include "core/platform/ClosableNotices.h"

#include "core/platform/Logging.h"
#include "core/storage/KeptCopies.h"
#include "core/storage/PreferenceStore.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QUuid>

namespace {

// Where a version before this one kept each user's notices, one value per
// user; read once and carried into the kept value.
const QString kEarlierPrefix = QStringLiteral("until_closed_");

const QString kId = QStringLiteral("id");
const QString kMaker = QStringLiteral("maker");
const QString kText = QStringLiteral("text");
const QString kTone = QStringLiteral("tone");
const QString kSending = QStringLiteral("sending");

QString keyOf(const QString &id)
{
    return QStringLiteral("until-closed:") + id;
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

QJsonObject entryOf(const QString &text)
{
    return QJsonDocument::fromJson(text.toUtf8()).object();
}

} // namespace

KeptValue ClosableNotices::keptValue()
{
    KeptValue value{QString::fromLatin1(kStoreKey), KeptValue::Form::StringList, {}, {}};
    // A notice is named by its id through its one rewrite (a write under way
    // whose outcome takes its note's place).
    value.identity = [](const QJsonObject &entry) { return entry.value(kId).toString(); };
    value.describe = [](const QJsonObject &entry) {
        return QStringLiteral("the notice for %1: %2").arg(entry.value(kMaker).toString(), entry.value(kText).toString());
    };
    value.saleId = [](const QJsonObject &) { return QString(); };
    value.noun = QStringLiteral("notice");
    value.sales = false;
    return value;
}

QString ClosableNotices::notKeptText()
{
    return QStringLiteral("This notice could not be saved on this computer (its disk may be full, or its settings "
                          "cannot be written): it stands only until the program closes.");
}

QString ClosableNotices::interruptedText(const QString &what)
{
    return QStringLiteral("%1: the program ended before the server answered. It may have been recorded: check the "
                          "records before doing it again.")
        .arg(what);
}

QString ClosableNotices::newId()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces);
}

void ClosableNotices::keepIn(PreferenceStore *store)
{
    m_store = store;
    readStored();
    Q_EMIT changed();
}

void ClosableNotices::readStored()
{
    if (!m_store)
        return;
    QList<Entry> read;
    bool rewrite = false;
    const QStringList rows = m_store->getStringList(QString::fromLatin1(kStoreKey)).value_or(QStringList());
    for (const QString &row : rows) {
        const QJsonObject o = entryOf(row);
        Entry e;
        e.id = o.value(kId).toString();
        e.maker = o.value(kMaker).toString();
        e.text = o.value(kText).toString();
        e.tone = toneOf(o.value(kTone).toString());
        if (e.id.isEmpty() || e.maker.isEmpty() || e.text.isEmpty())
            continue;
        if (o.value(kSending).toBool()) {
            // Sent by a program that ended before its answer came.
            e.text = interruptedText(e.text);
            e.tone = StandingItem::Tone::Warning;
            rewrite = true;
        }
        read.append(e);
    }
    // Each user's own value, as an earlier version kept them.
    QStringList earlier;
    for (const QString &key : m_store->keys()) {
        if (!key.startsWith(kEarlierPrefix))
            continue;
        earlier.append(key);
        const QString maker = key.mid(kEarlierPrefix.size());
        const QStringList those = m_store->getStringList(key).value_or(QStringList());
        for (const QString &row : those) {
            const QJsonObject o = entryOf(row);
            const QString text = o.value(kText).toString();
            if (maker.isEmpty() || text.isEmpty())
                continue;
            read.append({newId(), maker, text, toneOf(o.value(kTone).toString()), false, true});
        }
    }
    // The till's stay; the users' are what the store holds.
    m_entries.removeIf([](const Entry &e) { return !e.maker.isEmpty(); });
    m_entries += read;
    if ((rewrite || !earlier.isEmpty()) && store()) {
        for (const QString &key : std::as_const(earlier))
            m_store->remove(key);
    }
}

bool ClosableNotices::store()
{
    if (!m_store)
        return true;
    QStringList rows;
    for (const Entry &e : std::as_const(m_entries)) {
        if (e.maker.isEmpty())
            continue;
        QJsonObject o{{kId, e.id}, {kMaker, e.maker}, {kText, e.text}, {kTone, toneName(e.tone)}};
        if (e.underWay)
            o.insert(kSending, true);
        rows.append(QString::fromUtf8(QJsonDocument(o).toJson(QJsonDocument::Compact)));
    }
    const QString key = QString::fromLatin1(kStoreKey);
    const bool ok = rows.isEmpty() ? (!m_store->contains(key) || m_store->remove(key)) : m_store->setStringList(key, rows);
    if (ok) {
        for (Entry &e : m_entries)
            e.kept = true;
    } else {
        qCWarning(lcPrefs).noquote() << LogSym::Error << "Could not store the notices that stand until closed";
    }
    return ok;
}

qsizetype ClosableNotices::indexOf(const QString &id) const
{
    for (qsizetype i = 0; i < m_entries.size(); ++i)
        if (m_entries.at(i).id == id)
            return i;
    return -1;
}

void ClosableNotices::setUser(const QString &userKey)
{
    if (userKey == m_user)
        return;
    m_user = userKey;
    Q_EMIT changed();
}

bool ClosableNotices::addFor(const QString &maker, const QString &text, StandingItem::Tone tone)
{
    // Each is its own: two payments of the same amount to the same supplier
    // whose answers were both lost are two that may have been recorded.
    m_entries.append({newId(), maker, text, tone, false, true});
    bool kept = true;
    if (!maker.isEmpty()) {
        kept = store();
        if (!kept)
            m_entries.last().kept = false;
    }
    if (maker.isEmpty() || maker == m_user)
        Q_EMIT changed();
    return kept;
}

void ClosableNotices::addForTill(const QString &text, StandingItem::Tone tone)
{
    m_entries.append({newId(), QString(), text, tone, false, true});
    Q_EMIT changed();
}

QString ClosableNotices::beginWrite(const QString &maker, const QString &what)
{
    const QString id = newId();
    m_entries.append({id, maker, what, StandingItem::Tone::Warning, true, true});
    // Noted where a start finds it; a write whose note could not be kept is
    // sent all the same, and what comes of it is kept when it comes.
    if (!maker.isEmpty() && !store())
        m_entries.last().kept = false;
    Q_EMIT underWayChanged();
    return id;
}

void ClosableNotices::settleWrite(const QString &id)
{
    const qsizetype at = indexOf(id);
    if (at < 0 || !m_entries.at(at).underWay)
        return;
    const bool stored = !m_entries.at(at).maker.isEmpty();
    m_entries.removeAt(at);
    if (stored)
        store();
    Q_EMIT underWayChanged();
}

bool ClosableNotices::settleWrite(const QString &id, const QString &text, StandingItem::Tone tone)
{
    const qsizetype at = indexOf(id);
    if (at < 0 || !m_entries.at(at).underWay)
        return false;
    Entry &e = m_entries[at];
    e.text = text;
    e.tone = tone;
    e.underWay = false;
    const QString maker = e.maker;
    bool kept = true;
    if (!maker.isEmpty()) {
        kept = store();
        if (!kept)
            m_entries[indexOf(id)].kept = false;
    }
    Q_EMIT underWayChanged();
    if (maker.isEmpty() || maker == m_user)
        Q_EMIT changed();
    return kept;
}

QStringList ClosableNotices::underWay(const QString &maker) const
{
    QStringList out;
    for (const Entry &e : m_entries)
        if (e.underWay && e.maker == maker)
            out.append(e.text);
    return out;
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
    const auto append = [&out](const Entry &e) {
        StandingItem item;
        item.key = keyOf(e.id);
        item.text = e.kept ? e.text : e.text + u' ' + notKeptText();
        item.tone = e.tone;
        item.closable = true;
        // A write of a user's that may have been recorded: what most needs
        // the cashier, with the sales that may be on the server.
        item.mayBeRecorded = !e.maker.isEmpty() && e.tone == StandingItem::Tone::Warning;
        out.append(item);
    };
    for (const Entry &e : m_entries)
        if (e.maker.isEmpty() && !e.underWay)
            append(e);
    // Nobody signed in: nobody's.
    if (!m_user.isEmpty())
        for (const Entry &e : m_entries)
            if (e.maker == m_user && !e.underWay)
                append(e);
    return out;
}

void ClosableNotices::close(const QString &key)
{
    for (qsizetype i = 0; i < m_entries.size(); ++i) {
        const Entry &e = m_entries.at(i);
        if (e.underWay || keyOf(e.id) != key)
            continue;
        // Only what is shown: the till's, or the signed-in user's own.
        if (!e.maker.isEmpty() && e.maker != m_user)
            return;
        const bool stored = !e.maker.isEmpty();
        m_entries.removeAt(i);
        if (stored)
            store();
        Q_EMIT changed();
        return;
    }
}
