#include "core/storage/KeptCopies.h"

#include "core/platform/Logging.h"
#include "core/storage/WholeFile.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QMutex>
#include <QMutexLocker>
#include <QSet>
#include <QUrl>

#include <algorithm>

namespace {

const QString kSuffix = QStringLiteral(".json");
// Where changed copies go: a folder beside the copies, or a name beside them.
const QString kAside = QStringLiteral(".untrusted");

// The records of leavings are rewritten whole: the writer of one key on a
// worker and the recording of a posted sale on the event loop take turns.
QMutex &leavingsLock()
{
    static QMutex lock;
    return lock;
}

// The size of each notes file after the last pass that forgot what it could
// (under leavingsLock): a file still that size has nothing new to forget, so
// notes pinned by copies that are left do not cost a pass at every write.
QHash<QString, qint64> &sizesAfterForgetting()
{
    static QHash<QString, qint64> sizes;
    return sizes;
}

QString digestOf(const QByteArray &bytes)
{
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex().left(32));
}

QString digestOf(const QString &entry)
{
    return digestOf(entry.toUtf8());
}

// One name stem per entry: its digest, with the count of earlier equal
// entries, so that two equal entries keep two copies.
QStringList stemsOf(const QStringList &entries)
{
    QStringList stems;
    stems.reserve(entries.size());
    QHash<QString, int> seen;
    for (const QString &entry : entries) {
        QString stem = digestOf(entry);
        const int earlier = seen[stem]++;
        if (earlier > 0)
            stem += u'.' + QString::number(earlier + 1);
        stems.append(stem);
    }
    return stems;
}

struct CopyFile
{
    QString name;
    qint64 order = 0;
    QString stem;
    QString digest() const { return stem.section(u'.', 0, 0); }
};

// The copies of a folder, in their order; other files are left out.
QList<CopyFile> listCopies(const QString &folder)
{
    QList<CopyFile> out;
    const QStringList names = QDir(folder).entryList({QStringLiteral("*") + kSuffix}, QDir::Files, QDir::Name);
    for (const QString &name : names) {
        const qsizetype dash = name.indexOf(u'-');
        bool ok = false;
        const qint64 order = dash > 0 ? name.left(dash).toLongLong(&ok) : 0;
        if (ok)
            out.append({name, order, name.mid(dash + 1, name.size() - dash - 1 - kSuffix.size())});
    }
    std::stable_sort(out.begin(), out.end(), [](const CopyFile &a, const CopyFile &b) { return a.order < b.order; });
    return out;
}

// The text of one member of a JSON list, as it stands in the list's compact text.
QString memberText(const QJsonValue &member)
{
    const QByteArray wrapped = QJsonDocument(QJsonArray{member}).toJson(QJsonDocument::Compact);
    return QString::fromUtf8(wrapped.mid(1, wrapped.size() - 2));
}

QStringList linesOf(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll()).split(u'\n', Qt::SkipEmptyParts);
}

// Writes the lines whole, or removes the file when there are none. A write
// that does not reach the disk whole leaves the file as it was.
bool writeLines(const QString &path, const QStringList &lines)
{
    if (lines.isEmpty())
        return !QFileInfo::exists(path) || QFile::remove(path);
    QString error;
    if (writeWholeFile(path, lines.join(u'\n').toUtf8(), &error))
        return true;
    qCWarning(lcPrefs).noquote() << LogSym::Error << "Cannot write" << QFileInfo(path).fileName() << ":" << error;
    return false;
}

std::optional<QJsonObject> objectOf(const QString &entry)
{
    const QJsonDocument doc = QJsonDocument::fromJson(entry.toUtf8());
    if (!doc.isObject())
        return std::nullopt;
    return doc.object();
}

// Whether a copy's bytes can stand as an entry of the value.
bool readsInForm(const KeptValue &value, const QByteArray &bytes)
{
    if (value.form != KeptValue::Form::JsonListText)
        return true;
    // A member that no longer reads as JSON would spoil the whole list.
    QJsonParseError error;
    QJsonDocument::fromJson('[' + bytes + ']', &error);
    return error.error == QJsonParseError::NoError && !bytes.trimmed().isEmpty();
}

// Notes this large are looked through for leavings nothing can bring back.
constexpr qint64 kLeavingsForgetAt = 2048;

// The leaving of a sale posted under its id, among the leavings.
QString sentKey(const QString &saleId)
{
    return u'$' + saleId;
}

QString saleIdOf(const KeptValue &value, const QString &entry)
{
    if (!value.saleId)
        return {};
    const std::optional<QJsonObject> object = objectOf(entry);
    return object ? value.saleId(*object) : QString();
}

QString leavingLine(const QString &identity, qint64 order)
{
    return identity + u'\t' + (order == KeptCopies::kForever ? QStringLiteral("*") : QString::number(order));
}

} // namespace

struct KeptCopies::Copy
{
    QString name;
    qint64 order = 0;
    QString digest; // what the name says the content is
    QString text;
    bool trusted = false;
    QString identity;
    QString saleId; // as read, also from a changed copy
};

KeptCopies::KeptCopies(const QString &storeFile, QList<KeptValue> values)
    : m_folder(storeFile + QStringLiteral(".kept"))
    , m_values(std::move(values))
{
}

const KeptValue *KeptCopies::find(const QString &key) const
{
    for (const KeptValue &v : m_values)
        if (v.key == key)
            return &v;
    return nullptr;
}

QString KeptCopies::folderOf(const KeptValue &value) const
{
    return m_folder + u'/' + value.key;
}

std::optional<QStringList> KeptCopies::entriesOf(const KeptValue &value, QChar type, const QString &text)
{
    const bool list = value.form == KeptValue::Form::StringList;
    if (type != (list ? u'l' : u's'))
        return std::nullopt;
    const QJsonDocument doc = QJsonDocument::fromJson(text.toUtf8());
    if (!doc.isArray())
        return std::nullopt;
    const QJsonArray members = doc.array();
    QStringList out;
    out.reserve(members.size());
    for (const QJsonValue &member : members) {
        if (list && !member.isString())
            return std::nullopt;
        out.append(list ? member.toString() : memberText(member));
    }
    return out;
}

std::pair<QChar, QString> KeptCopies::storedForm(const KeptValue &value, const QStringList &entries)
{
    if (value.form == KeptValue::Form::StringList)
        return {u'l', QString::fromUtf8(QJsonDocument(QJsonArray::fromStringList(entries)).toJson(QJsonDocument::Compact))};
    return {u's', u'[' + entries.join(u',') + u']'};
}

QString KeptCopies::identityOf(const KeptValue &value, const QString &entry)
{
    if (value.identity) {
        if (const std::optional<QJsonObject> object = objectOf(entry)) {
            const QString identity = value.identity(*object);
            if (!identity.isEmpty())
                return u'=' + identity;
        }
    }
    return u'#' + digestOf(entry);
}

// ---------------------------------------------------------------- writing

bool KeptCopies::keep(const KeptValue &value, const QStringList &entries) const
{
    if (entries.isEmpty())
        return true;
    const QString folder = folderOf(value);
    QString made;
    if (!makeWholeFolder(folder, &made)) {
        qCWarning(lcPrefs).noquote() << LogSym::Error << "Cannot make the folder of kept copies:" << made;
        return false;
    }
    const QList<CopyFile> existing = listCopies(folder);
    const QStringList gone = goneNames(value);
    QSet<QString> kept;
    for (const CopyFile &c : existing) {
        // A copy counted as removed holds nothing: an entry equal to it gets a copy of its own.
        if (!gone.contains(c.name))
            kept.insert(c.stem);
    }
    // Above every order a recorded leaving names: a sale kept again after it left is a new one.
    qint64 last = lastOrder(value);
    const QStringList stems = stemsOf(entries);
    for (qsizetype i = 0; i < entries.size(); ++i) {
        if (kept.contains(stems.at(i)))
            continue;
        const QString name = QStringLiteral("%1-%2").arg(++last, 10, 10, QLatin1Char('0')).arg(stems.at(i)) + kSuffix;
        QString error;
        if (!writeWholeFile(folder + u'/' + name, entries.at(i).toUtf8(), &error)) {
            qCWarning(lcPrefs).noquote() << LogSym::Error << "Cannot keep a copy of" << value.key << "entry:" << error;
            return false;
        }
        kept.insert(stems.at(i));
    }
    return true;
}

qint64 KeptCopies::lastOrder(const KeptValue &value) const
{
    qint64 last = 0;
    for (const CopyFile &c : listCopies(folderOf(value)))
        last = std::max(last, c.order);
    for (const qint64 order : leavings(value))
        if (order != kForever)
            last = std::max(last, order);
    return last;
}

std::optional<QStringList> KeptCopies::recordLeaving(const KeptValue &value, const QStringList &entries) const
{
    const QString folder = folderOf(value);
    const QStringList gone = goneNames(value);
    QSet<QString> staying;
    for (const QString &stem : stemsOf(entries))
        staying.insert(stem);
    const QHash<QString, qint64> recorded = leavings(value);
    QSet<QString> leaving;
    for (const CopyFile &c : listCopies(folder)) {
        if (staying.contains(c.stem) || gone.contains(c.name))
            continue;
        QFile file(folder + u'/' + c.name);
        const QByteArray bytes = file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
        // A changed copy names no sale but its digest.
        const bool trusted = digestOf(bytes) == c.digest();
        // A sale noted as posted has left for good already.
        const QString sale = trusted ? saleIdOf(value, QString::fromUtf8(bytes)) : QString();
        if (!sale.isEmpty() && recorded.value(sentKey(sale), -1) == kForever)
            continue;
        leaving.insert(trusted ? identityOf(value, QString::fromUtf8(bytes)) : u'#' + c.digest());
    }
    if (leaving.isEmpty())
        return QStringList();
    // Another version of a sale the entries still hold is no leaving.
    if (std::any_of(leaving.cbegin(), leaving.cend(), [](const QString &id) { return id.startsWith(u'='); }))
        for (const QString &entry : entries)
            leaving.remove(identityOf(value, entry));
    if (leaving.isEmpty())
        return QStringList();
    const qint64 order = lastOrder(value);
    QStringList lines;
    for (const QString &identity : std::as_const(leaving))
        if (recorded.value(identity, -1) < order)
            lines.append(leavingLine(identity, order));
    if (lines.isEmpty())
        return lines;
    lines.sort();
    if (!appendLeavings(value, lines))
        return std::nullopt;
    return lines;
}

bool KeptCopies::recordSent(const KeptValue &value, const QString &saleId) const
{
    if (saleId.isEmpty() || leavings(value).value(sentKey(saleId), -1) == kForever)
        return true;
    return appendLeavings(value, {leavingLine(sentKey(saleId), kForever)});
}

bool KeptCopies::appendLeavings(const KeptValue &value, const QStringList &lines) const
{
    QMutexLocker locker(&leavingsLock());
    if (!makeWholeFolder(m_folder))
        return false;
    // Rewritten whole and synced, as the copies are: it must be on the disk
    // before the store's write that it stands for.
    if (writeLines(leftFileOf(value), linesOf(leftFileOf(value)) + lines))
        return true;
    qCWarning(lcPrefs).noquote() << LogSym::Error << "Cannot record that" << lines.size() << value.key
                                 << "entries left";
    return false;
}

void KeptCopies::undoLeaving(const KeptValue &value, const QStringList &lines) const
{
    if (lines.isEmpty())
        return;
    QMutexLocker locker(&leavingsLock());
    QStringList all = linesOf(leftFileOf(value));
    for (const QString &line : lines)
        all.removeOne(line);
    if (!writeLines(leftFileOf(value), all))
        qCWarning(lcPrefs).noquote() << LogSym::Error << "Cannot take back the leaving of" << lines.size()
                                     << value.key << "entries whose write was refused";
}

std::optional<QString> KeptCopies::noteSending(const QString &key, const QString &saleId, qint64 atMs) const
{
    const QString folder = QDir::toNativeSeparators(m_folder);
    const QString cannot = QStringLiteral("the folder %1 cannot be written").arg(folder);
    QString error;
    if (saleId.isEmpty() || !makeWholeFolder(m_folder, &error)) {
        qCWarning(lcPrefs).noquote() << LogSym::Error << "Cannot note the sending of" << saleId << ":"
                                     << (saleId.isEmpty() ? QStringLiteral("it has no id") : error);
        return cannot;
    }
    // The note itself, not a probe: what the disk takes now stands until the
    // answer is settled, however full the disk is by then.
    const QString note = sendingFileOf(key, saleId);
    const bool noted = QFileInfo::exists(note);
    bool diskFull = false;
    if (writeWholeFile(note, QByteArray::number(atMs), &error, &diskFull))
        return std::nullopt;
    qCWarning(lcPrefs).noquote() << LogSym::Error << "Cannot note the sending of" << saleId << "in" << folder << ":"
                                 << error;
    // In place but not known to be on the disk: the sale is not posted, so a
    // note of this post would have it waiting for a check of a post never made.
    if (!noted && QFileInfo::exists(note) && !QFile::remove(note))
        qCWarning(lcPrefs).noquote() << LogSym::Warn << "Cannot remove the note of the sending of" << saleId
                                     << "that was not made; its sale counts as one that may be on the server";
    // A full disk is no fault of the folder, and its path would not help the cashier.
    return diskFull ? QStringLiteral("its disk is full") : cannot;
}

bool KeptCopies::settleSending(const QString &key, const QString &saleId) const
{
    const QString file = sendingFileOf(key, saleId);
    if (!QFileInfo::exists(file) || QFile::remove(file))
        return true;
    qCWarning(lcPrefs).noquote() << LogSym::Warn << "Cannot remove the note of the sending of" << saleId
                                 << "; its sale counts as one that may be on the server";
    return false;
}

bool KeptCopies::sendingNoted(const QString &key, const QString &saleId) const
{
    return !saleId.isEmpty() && QFileInfo::exists(sendingFileOf(key, saleId));
}

QHash<QString, qint64> KeptCopies::sendings(const QString &key) const
{
    QHash<QString, qint64> out;
    const QString prefix = key + u'.';
    const QString suffix = QStringLiteral(".sending");
    const QStringList names = QDir(m_folder).entryList({prefix + QStringLiteral("*") + suffix}, QDir::Files);
    for (const QString &name : names) {
        const QString saleId = QUrl::fromPercentEncoding(name.mid(prefix.size(), name.size() - prefix.size() - suffix.size()).toLatin1());
        if (saleId.isEmpty())
            continue;
        QFile file(m_folder + u'/' + name);
        const qint64 at = file.open(QIODevice::ReadOnly) ? file.readAll().trimmed().toLongLong() : 0;
        out.insert(saleId, std::max<qint64>(0, at));
    }
    return out;
}

QHash<QString, qint64> KeptCopies::leavings(const KeptValue &value) const
{
    QHash<QString, qint64> out;
    for (const QString &line : linesOf(leftFileOf(value))) {
        const qsizetype tab = line.lastIndexOf(u'\t');
        if (tab <= 0)
            continue;
        const QString at = line.mid(tab + 1);
        bool ok = at == QLatin1String("*");
        const qint64 order = ok ? kForever : at.toLongLong(&ok);
        if (ok) {
            qint64 &known = out[line.left(tab)];
            known = std::max(known, order);
        }
    }
    return out;
}

void KeptCopies::forgetSettledLeavings(const KeptValue &value) const
{
    QMutexLocker locker(&leavingsLock());
    const QStringList lines = linesOf(leftFileOf(value));
    if (lines.isEmpty())
        return;
    // What a leaving still stands for: a copy of its sale that could not be
    // removed (or is still to be, for a sale noted as posted before its write).
    QHash<QString, qint64> oldestLeft;
    QSet<QString> sales;
    for (const Copy &c : copies(value)) {
        qint64 &oldest = oldestLeft[c.trusted ? c.identity : u'#' + c.digest];
        oldest = oldest == 0 ? c.order : std::min(oldest, c.order);
        if (!c.saleId.isEmpty())
            sales.insert(sentKey(c.saleId));
    }
    QStringList still;
    for (const QString &line : lines) {
        const qsizetype tab = line.lastIndexOf(u'\t');
        const QString at = line.mid(tab + 1);
        const QString identity = tab > 0 ? line.left(tab) : QString();
        if (identity.startsWith(u'$')) {
            if (sales.contains(identity))
                still.append(line);
            continue;
        }
        const qint64 order = at == QLatin1String("*") ? kForever : at.toLongLong();
        const qint64 copy = tab > 0 ? oldestLeft.value(identity, 0) : 0;
        if (copy > 0 && copy <= order)
            still.append(line);
    }
    if (still.size() != lines.size())
        writeLines(leftFileOf(value), still);
    sizesAfterForgetting().insert(leftFileOf(value), QFileInfo(leftFileOf(value)).size());
}

bool KeptCopies::leavingsWantForgetting(const KeptValue &value) const
{
    const QString file = leftFileOf(value);
    const qint64 size = QFileInfo(file).size();
    if (size <= kLeavingsForgetAt)
        return false;
    QMutexLocker locker(&leavingsLock());
    return sizesAfterForgetting().value(file, -1) != size;
}

QSet<QString> KeptCopies::salesHeld(const KeptValue &value) const
{
    QSet<QString> out;
    for (const Copy &c : copies(value))
        if (!c.saleId.isEmpty())
            out.insert(c.saleId);
    return out;
}

bool KeptCopies::keepOnly(const KeptValue &value, const QStringList &entries) const
{
    const QString folder = folderOf(value);
    const QList<CopyFile> existing = listCopies(folder);
    const QStringList gone = goneNames(value);
    QSet<QString> wanted;
    for (const QString &stem : stemsOf(entries))
        wanted.insert(stem);
    QSet<QString> staying;
    for (const CopyFile &c : existing)
        if (wanted.contains(c.stem) && !gone.contains(c.name))
            staying.insert(c.name);
    // Also what an interrupted write left half-made, and what could not be removed before.
    QStringList stillThere;
    const QStringList names = QDir(folder).entryList(QDir::Files, QDir::Name);
    for (const QString &name : names) {
        // A changed copy set aside in place is never deleted.
        if (staying.contains(name) || name.endsWith(kAside) || QFile::remove(folder + u'/' + name))
            continue;
        qCWarning(lcPrefs).noquote() << LogSym::Warn << "Cannot remove the kept copy" << name << "of" << value.key
                                     << "; it counts as removed and is tried again";
        stillThere.append(name);
    }
    // The entries' order: a copy rewritten later (a retried sale) keeps its place.
    const QStringList order = stemsOf(entries);
    if (order != linesOf(orderFileOf(value)))
        writeLines(orderFileOf(value), order);
    // Its sale has left: named as gone, it is never read back, whatever happens to the store.
    if (stillThere == gone)
        return true;
    return setGoneNames(value, stillThere);
}

// ---------------------------------------------------------------- reading

QList<KeptCopies::Copy> KeptCopies::copies(const KeptValue &value) const
{
    const QString folder = folderOf(value);
    const QStringList gone = goneNames(value);
    // In the order the value last held them; copies it never held after them.
    QList<CopyFile> files = listCopies(folder);
    const QStringList order = linesOf(orderFileOf(value));
    const auto place = [&order](const CopyFile &c) {
        const qsizetype at = order.indexOf(c.stem);
        return at < 0 ? order.size() : at;
    };
    std::stable_sort(files.begin(), files.end(),
                     [&place](const CopyFile &a, const CopyFile &b) { return place(a) < place(b); });
    QList<Copy> out;
    for (const CopyFile &f : std::as_const(files)) {
        if (gone.contains(f.name))
            continue;
        QFile file(folder + u'/' + f.name);
        if (!file.open(QIODevice::ReadOnly))
            continue;
        const QByteArray bytes = file.readAll();
        Copy c;
        c.name = f.name;
        c.order = f.order;
        c.digest = f.digest();
        c.text = QString::fromUtf8(bytes);
        // Trusted only as it was written: a changed or emptied copy is not a sale.
        c.trusted = digestOf(bytes) == c.digest && readsInForm(value, bytes);
        c.identity = c.trusted ? identityOf(value, c.text) : u'#' + c.digest;
        c.saleId = saleIdOf(value, c.text);
        out.append(std::move(c));
    }
    return out;
}

QStringList KeptCopies::entries(const KeptValue &value) const
{
    return settle(value, KeptRow{false, false, {}, {}}).entries;
}

bool KeptCopies::keepsCopies(const KeptValue &value) const
{
    return QFileInfo(folderOf(value)).isDir();
}

KeptCopies::Settled KeptCopies::settle(const KeptValue &value, const KeptRow &row, const QSet<QString> &sent) const
{
    Settled s;
    const QList<Copy> all = copies(value);
    const QHash<QString, qint64> left = leavings(value);
    if (all.isEmpty() && left.isEmpty() && sent.isEmpty() && row.readable) {
        // A store written before copies were kept: nothing to tell it by, nor to bring back.
        s.asStored = true;
        s.whole = row.found;
        if (row.found)
            s.entries = entriesOf(value, row.type, row.text).value_or(QStringList());
        return s;
    }
    const auto leftAt = [&left](const QString &identity, const QString &digest) {
        return std::max(left.value(identity, -1), left.value(u'#' + digest, -1));
    };
    const auto describe = [&value](const QString &text) {
        const std::optional<QJsonObject> object = objectOf(text);
        return object && value.describe ? value.describe(*object) : QString();
    };
    // A sale posted under its id, as noted beside the copies or in the store.
    const auto posted = [&left, &sent](const QString &saleId) {
        return !saleId.isEmpty() && (sent.contains(saleId) || left.value(sentKey(saleId), -1) == kForever);
    };

    // The trusted copies whose sale has not left; for a sale with an identity,
    // its newest copy stands for it.
    QList<const Copy *> alive;
    QHash<QString, const Copy *> trustedByDigest;
    QHash<QString, const Copy *> aliveByDigest;
    QHash<QString, const Copy *> newest;
    for (const Copy &c : all) {
        if (!c.trusted) {
            s.untrusted.append(c.name);
            continue;
        }
        trustedByDigest.insert(c.digest, &c);
        if (c.order <= leftAt(c.identity, c.digest) || posted(c.saleId))
            continue;
        alive.append(&c);
        aliveByDigest.insert(c.digest, &c);
        if (c.identity.startsWith(u'=') && (!newest.contains(c.identity) || newest.value(c.identity)->order < c.order))
            newest.insert(c.identity, &c);
    }
    const auto standsFor = [&newest](const Copy *c) { return !c->identity.startsWith(u'=') || newest.value(c->identity) == c; };

    std::optional<QStringList> stored;
    if (row.readable && row.found)
        stored = entriesOf(value, row.type, row.text);
    s.damaged = !row.readable || (row.found && !stored);

    QSet<QString> inDigests;
    QSet<QString> inIds;
    const auto take = [&](const QString &text, const QString &digest) {
        s.entries.append(text);
        inDigests.insert(digest);
        inIds.insert(identityOf(value, text));
    };

    if (stored) {
        const QStringList &rows = *stored;
        QStringList digests;
        QStringList ids;
        QList<bool> sentRows;
        QHash<QString, int> idCount;
        for (const QString &entry : rows) {
            digests.append(digestOf(entry));
            ids.append(identityOf(value, entry));
            sentRows.append(posted(saleIdOf(value, entry)));
            ++idCount[ids.last()];
        }
        const QSet<QString> rowDigests(digests.cbegin(), digests.cend());
        const QSet<QString> rowIds(ids.cbegin(), ids.cend());
        // The newest trusted copy of the same sale, when the row's entry is another version of it.
        const auto versionOf = [&](qsizetype i) -> const Copy * {
            if (!ids.at(i).startsWith(u'=') || idCount.value(ids.at(i)) != 1)
                return nullptr;
            const Copy *c = newest.value(ids.at(i));
            return c && !rowDigests.contains(c->digest) ? c : nullptr;
        };
        bool unvouched = false;
        for (qsizetype i = 0; i < rows.size() && !unvouched; ++i)
            unvouched = !trustedByDigest.contains(digests.at(i)) && !versionOf(i) && leftAt(ids.at(i), digests.at(i)) < 0
                && !sentRows.at(i);
        const bool unmatched = std::any_of(alive.cbegin(), alive.cend(), [&](const Copy *c) {
            return !rowDigests.contains(c->digest) && !rowIds.contains(c->identity);
        });
        s.whole = !(unvouched && unmatched);
        s.damaged = !s.whole;
        if (s.whole) {
            for (qsizetype i = 0; i < rows.size(); ++i) {
                const bool leftSince = leftAt(ids.at(i), digests.at(i)) >= 0;
                const bool keptAgain = aliveByDigest.contains(digests.at(i)) || newest.contains(ids.at(i));
                if ((leftSince && !keptAgain) || sentRows.at(i)) {
                    ++s.leftDropped;
                    continue;
                }
                const Copy *version = aliveByDigest.contains(digests.at(i)) ? nullptr : versionOf(i);
                if (version) {
                    take(version->text, version->digest);
                    ++s.fromCopies;
                    s.replaced.append(describe(version->text));
                } else {
                    take(rows.at(i), digests.at(i));
                }
            }
            for (const Copy *c : std::as_const(alive)) {
                if (inDigests.contains(c->digest) || inIds.contains(c->identity) || !standsFor(c))
                    continue;
                take(c->text, c->digest);
                ++s.fromCopies;
                s.broughtBack.append(describe(c->text));
            }
        }
    }
    if (!s.whole) {
        for (const Copy *c : std::as_const(alive)) {
            if (!standsFor(c))
                continue;
            take(c->text, c->digest);
            ++s.fromCopies;
        }
    }

    // A changed copy whose sale no trusted source holds is told by name.
    for (const Copy &c : all) {
        if (c.trusted || inDigests.contains(c.digest) || c.order <= leftAt(c.identity, c.digest))
            continue;
        const QString asRead = value.identity ? identityOf(value, c.text) : QString();
        if (asRead.startsWith(u'=') && (inIds.contains(asRead) || left.contains(asRead)))
            continue;
        if (posted(c.saleId))
            continue;
        // What it holds cannot be trusted, its figures least of all: it is
        // named by where it lies.
        s.lost.append(c.name);
    }
    return s;
}

QString KeptCopies::pathOf(const KeptValue &value, const QString &name) const
{
    return folderOf(value) + u'/' + name;
}

QString KeptCopies::asideOf(const KeptValue &value, const QString &name) const
{
    return folderOf(value) + kAside + u'/' + name;
}

QHash<QString, QString> KeptCopies::setAside(const KeptValue &value, const QStringList &names) const
{
    QHash<QString, QString> at;
    if (names.isEmpty())
        return at;
    QDir().mkpath(folderOf(value) + kAside);
    int moved = 0;
    for (const QString &name : names) {
        const QString copy = pathOf(value, name);
        QString aside = asideOf(value, name);
        // A name no copy has keeps it from being read, told or removed with the copies.
        if (!QFile::rename(copy, aside) && !QFile::rename(copy, aside = copy + kAside))
            aside = copy;
        at.insert(name, aside);
        if (aside == copy)
            qCWarning(lcPrefs).noquote() << LogSym::Warn << "Cannot move the changed copy" << name << "of" << value.key
                                         << "aside; it stays where it was";
        else
            ++moved;
    }
    qCWarning(lcPrefs).noquote() << LogSym::Warn << moved << "changed copies of" << value.key << "moved aside to"
                                 << folderOf(value) + kAside;
    return at;
}

QString KeptCopies::lostSale(const KeptValue &value, const QString &name, const QString &at) const
{
    return QStringLiteral("a %1 whose kept copy was changed (%2 %3)")
        .arg(value.noun, at == pathOf(value, name) ? QStringLiteral("left at") : QStringLiteral("set aside at"),
             QDir::toNativeSeparators(at));
}

// ---------------------------------------------------------------- side files

QString KeptCopies::goneFileOf(const KeptValue &value) const
{
    return m_folder + u'/' + value.key + QStringLiteral(".gone");
}

QString KeptCopies::orderFileOf(const KeptValue &value) const
{
    return m_folder + u'/' + value.key + QStringLiteral(".order");
}

QString KeptCopies::leftFileOf(const KeptValue &value) const
{
    return m_folder + u'/' + value.key + QStringLiteral(".left");
}

QString KeptCopies::sendingFileOf(const QString &key, const QString &saleId) const
{
    // An id is digits; whatever else it holds cannot lead out of the folder.
    return m_folder + u'/' + key + u'.' + QString::fromLatin1(QUrl::toPercentEncoding(saleId)) + QStringLiteral(".sending");
}

QStringList KeptCopies::goneNames(const KeptValue &value) const
{
    return linesOf(goneFileOf(value));
}

bool KeptCopies::setGoneNames(const KeptValue &value, const QStringList &names) const
{
    if (writeLines(goneFileOf(value), names))
        return true;
    qCWarning(lcPrefs).noquote() << LogSym::Error << "Cannot name the kept copies of" << value.key
                                 << "that could not be removed";
    return false;
}
