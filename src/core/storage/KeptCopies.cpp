#include "core/storage/KeptCopies.h"

#include "core/platform/Logging.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSaveFile>
#include <QSet>

#include <algorithm>

namespace {

const QString kSuffix = QStringLiteral(".json");

// One name stem per entry: its digest, with the count of earlier equal
// entries, so that two equal entries keep two copies.
QStringList stemsOf(const QStringList &entries)
{
    QStringList stems;
    stems.reserve(entries.size());
    QHash<QString, int> seen;
    for (const QString &entry : entries) {
        QString stem = QString::fromLatin1(
            QCryptographicHash::hash(entry.toUtf8(), QCryptographicHash::Sha256).toHex().left(32));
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

// Writes the lines whole, or removes the file when there are none.
bool writeLines(const QString &path, const QStringList &lines)
{
    if (lines.isEmpty())
        return !QFileInfo::exists(path) || QFile::remove(path);
    QSaveFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(lines.join(u'\n').toUtf8()) >= 0 && file.commit();
}

} // namespace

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
    for (const QJsonValue &member : members)
        out.append(list ? member.toString() : memberText(member));
    return out;
}

std::pair<QChar, QString> KeptCopies::storedForm(const KeptValue &value, const QStringList &entries)
{
    if (value.form == KeptValue::Form::StringList)
        return {u'l', QString::fromUtf8(QJsonDocument(QJsonArray::fromStringList(entries)).toJson(QJsonDocument::Compact))};
    return {u's', u'[' + entries.join(u',') + u']'};
}

bool KeptCopies::keep(const KeptValue &value, const QStringList &entries) const
{
    if (entries.isEmpty())
        return true;
    const QString folder = folderOf(value);
    if (!QDir().mkpath(folder)) {
        qCWarning(lcPrefs).noquote() << LogSym::Error << "Cannot make the folder of kept copies:" << folder;
        return false;
    }
    const QList<CopyFile> existing = listCopies(folder);
    const QStringList gone = goneNames(value);
    QSet<QString> kept;
    qint64 last = 0;
    for (const CopyFile &c : existing) {
        // A copy counted as removed holds nothing: an entry equal to it gets a copy of its own.
        if (!gone.contains(c.name))
            kept.insert(c.stem);
        last = std::max(last, c.order);
    }
    const QStringList stems = stemsOf(entries);
    for (qsizetype i = 0; i < entries.size(); ++i) {
        if (kept.contains(stems.at(i)))
            continue;
        const QString name = QStringLiteral("%1-%2").arg(++last, 10, 10, QLatin1Char('0')).arg(stems.at(i)) + kSuffix;
        QSaveFile file(folder + u'/' + name);
        if (!file.open(QIODevice::WriteOnly) || file.write(entries.at(i).toUtf8()) < 0 || !file.commit()) {
            qCWarning(lcPrefs).noquote() << LogSym::Error << "Cannot keep a copy of" << value.key << "entry:"
                                         << file.errorString();
            return false;
        }
        kept.insert(stems.at(i));
    }
    return true;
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
        if (staying.contains(name) || QFile::remove(folder + u'/' + name))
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

QStringList KeptCopies::entries(const KeptValue &value) const
{
    const QString folder = folderOf(value);
    const QStringList gone = goneNames(value);
    // In the order the value last held them; copies it never held after them.
    QList<CopyFile> copies = listCopies(folder);
    const QStringList order = linesOf(orderFileOf(value));
    const auto place = [&order](const CopyFile &c) {
        const qsizetype at = order.indexOf(c.stem);
        return at < 0 ? order.size() : at;
    };
    std::stable_sort(copies.begin(), copies.end(), [&place](const CopyFile &a, const CopyFile &b) { return place(a) < place(b); });
    QStringList out;
    for (const CopyFile &c : std::as_const(copies)) {
        if (gone.contains(c.name))
            continue;
        QFile file(folder + u'/' + c.name);
        if (!file.open(QIODevice::ReadOnly))
            continue;
        const QByteArray bytes = file.readAll();
        if (value.form == KeptValue::Form::JsonListText) {
            // A member that no longer reads as JSON would spoil the whole list.
            QJsonParseError error;
            QJsonDocument::fromJson('[' + bytes + ']', &error);
            if (error.error != QJsonParseError::NoError)
                continue;
        }
        out.append(QString::fromUtf8(bytes));
    }
    return out;
}

bool KeptCopies::keepsCopies(const KeptValue &value) const
{
    return QFileInfo(folderOf(value)).isDir();
}

bool KeptCopies::readsWhole(const KeptValue &value, QChar type, const QString &text) const
{
    const QStringList gone = goneNames(value);
    QSet<QString> copied;
    for (const CopyFile &c : listCopies(folderOf(value)))
        if (!gone.contains(c.name))
            copied.insert(c.stem);
    // Without copies there is nothing to tell it by, nor to bring back.
    if (copied.isEmpty())
        return true;
    const std::optional<QStringList> stored = entriesOf(value, type, text);
    if (!stored)
        return false;
    for (const QString &stem : stemsOf(*stored))
        if (!copied.contains(stem))
            return false;
    return true;
}

QString KeptCopies::goneFileOf(const KeptValue &value) const
{
    return m_folder + u'/' + value.key + QStringLiteral(".gone");
}

QString KeptCopies::orderFileOf(const KeptValue &value) const
{
    return m_folder + u'/' + value.key + QStringLiteral(".order");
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
