// Opening a preference store that lost something: salvage of a damaged file,
// the held and queued sales settled from their rows, copies and recorded
// leavings, and what the user is told of it.
#include "core/storage/PreferenceStore.h"

#include "core/format/Counted.h"
#include "core/platform/Logging.h"
#include "core/storage/PreferenceSql.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>

using namespace PreferenceSql;

namespace {

const QString kRecoveryNoticeKey = QStringLiteral("prefs_recovery_notice");
// The damaged copy a store was salvaged from; never removed, so that a store
// made by salvage is never taken for an empty one.
const QString kSalvagedFromKey = QStringLiteral("prefs_salvaged_from");

QString sales(qsizetype count)
{
    return Counted::of(count, QStringLiteral("held or queued sale"), QStringLiteral("held or queued sales"));
}

// The sales no trusted source holds any more, by where their changed copies
// lie, and the notices kept for the users likewise.
QString lostSentence(const QStringList &lost, const QStringList &notices = {})
{
    const auto sentence = [](const QString &counted, const QStringList &those) {
        return QStringLiteral(" %1 could not be brought back: no trusted copy of %2 was left, and a changed copy "
                              "cannot say what it held: %3.")
            .arg(counted, Counted::noun(those.size(), QStringLiteral("it"), QStringLiteral("them")),
                 those.join(QStringLiteral("; ")));
    };
    QString out;
    if (!lost.isEmpty())
        out += sentence(sales(lost.size()), lost);
    if (!notices.isEmpty())
        out += sentence(Counted::of(notices.size(), QStringLiteral("notice kept for a user"),
                                    QStringLiteral("notices kept for the users")),
                        notices);
    return out;
}

// The sales posted that the store itself recorded, from a salvaged row.
QSet<QString> sentInRows(const QList<SalvagedRow> &rows)
{
    for (const SalvagedRow &r : rows)
        if (r.key == QLatin1String(PreferenceStore::kSentSalesKey))
            return sentSalesOf(typeLetter(r.type), r.value);
    return {};
}

struct KeptOutcome
{
    int entries = 0; // of the held and queued sales
    QStringList lost;
    QStringList lostNotices;
    QStringList lostCopies; // where the copies of the lost sales lay
    QList<std::pair<KeptValue, QStringList>> untrusted;
};

// Puts into the salvaged rows the kept values as settled from the rows that
// read whole and the copies. With `copiesWin` the rows come from an older
// copy of the store, and the copies, which followed every write since, hold
// what the values are now (a sale that left since never comes back from it).
KeptOutcome addKeptValues(QList<SalvagedRow> &rows, const KeptCopies &copies, bool copiesWin = false)
{
    KeptOutcome out;
    const QSet<QString> sent = sentInRows(rows);
    for (const KeptValue &value : copies.values()) {
        auto row = std::find_if(rows.begin(), rows.end(), [&value](const SalvagedRow &r) { return r.key == value.key; });
        const bool fromCopies = copiesWin && copies.keepsCopies(value);
        KeptRow stored{!fromCopies, row != rows.end() && !fromCopies, {}, {}};
        if (stored.found) {
            stored.type = typeLetter(row->type);
            stored.text = row->value;
        }
        const KeptCopies::Settled s = copies.settle(value, stored, sent);
        // Set aside once the salvage is in place.
        const int sales = value.sales ? static_cast<int>(s.entries.size()) : 0;
        for (const QString &name : s.lost) {
            (value.sales ? out.lost : out.lostNotices).append(copies.lostSale(value, name, copies.asideOf(value, name)));
            out.lostCopies.append(copies.pathOf(value, name));
        }
        if (!s.untrusted.isEmpty())
            out.untrusted.append({value, s.untrusted});
        if (s.asStored) {
            out.entries += sales;
            continue;
        }
        // A value that does not read whole is not carried into the fresh
        // store, which would be found damaged again at every start.
        if (s.entries.isEmpty() && !(row != rows.end() && (fromCopies || s.whole))) {
            if (row != rows.end())
                rows.erase(row);
            continue;
        }
        const auto [type, text] = KeptCopies::storedForm(value, s.entries);
        if (row != rows.end())
            *row = {value.key, QString(type), text};
        else
            rows.append({value.key, QString(type), text});
        out.entries += sales;
    }
    return out;
}

// The rows salvaged from a damaged file, with the notice that tells of them
// and the name of that file; the keys that came back.
QList<SalvagedRow> salvageRecord(QList<SalvagedRow> rows, const KeptOutcome &kept, const QString &damagedCopy,
                                 QStringList *recoveredKeys)
{
    rows.removeIf([](const SalvagedRow &r) { return r.key == kRecoveryNoticeKey || r.key == kSalvagedFromKey; });
    for (const SalvagedRow &r : std::as_const(rows))
        recoveredKeys->append(r.key);
    recoveredKeys->sort();
    const QString notice =
        QStringLiteral("The settings stored on this computer were damaged and have been replaced. %1 of them could be "
                       "recovered (held and queued sales: %2); anything else (such as a signed-in session) may have to "
                       "be entered again. The damaged copy was kept at: %3")
            .arg(rows.size())
            .arg(kept.entries)
            .arg(QDir::toNativeSeparators(damagedCopy)) +
        lostSentence(kept.lost, kept.lostNotices);
    rows.append({kRecoveryNoticeKey, QString(kString), notice});
    rows.append({kSalvagedFromKey, QString(kString), QFileInfo(damagedCopy).fileName()});
    return rows;
}

QString freshFileOf(const QString &file)
{
    return file + QStringLiteral(".new");
}

QString asideNameOf(const QString &file)
{
    const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    QString aside = file + QStringLiteral(".damaged-") + stamp;
    for (int n = 2; QFileInfo::exists(aside); ++n)
        aside = file + QStringLiteral(".damaged-") + stamp + u'-' + QString::number(n);
    return aside;
}

// A damaged copy is salvaged once: an empty file beside it says it was. The
// store names it too (kSalvagedFromKey), but a store can be lost again.
const QString kSalvagedMark = QStringLiteral(".salvaged");

bool isSalvaged(const QString &copy)
{
    return QFileInfo::exists(copy + kSalvagedMark);
}

void markSalvaged(const QString &copy)
{
    QFile mark(copy + kSalvagedMark);
    // Empty: made even on a nearly full disk.
    if (!mark.open(QIODevice::WriteOnly))
        qCWarning(lcPrefs).noquote() << LogSym::Warn << "Cannot mark the damaged copy as salvaged:" << copy;
}

// Moves the changed copies aside. For a copy that did not reach the folder
// aside, the words that named its sale by that folder, and the words that
// name it by the place it lies now.
QList<std::pair<QString, QString>> setAside(const KeptCopies &copies, const KeptOutcome &kept)
{
    QList<std::pair<QString, QString>> elsewhere;
    for (const auto &[value, names] : kept.untrusted) {
        const QHash<QString, QString> at = copies.setAside(value, names);
        for (auto it = at.cbegin(); it != at.cend(); ++it)
            if (it.value() != copies.asideOf(value, it.key()))
                elsewhere.append({copies.lostSale(value, it.key(), copies.asideOf(value, it.key())),
                                  copies.lostSale(value, it.key(), it.value())});
    }
    return elsewhere;
}

} // namespace

void PreferenceStore::recoverDamagedFile()
{
    qCWarning(lcPrefs).noquote() << LogSym::Error << "Preferences file is damaged:" << m_filePath;
    closeConnection(m_connection);
    QList<SalvagedRow> rows = salvageRows(m_filePath);
    const KeptOutcome kept = addKeptValues(rows, m_kept);

    // The fresh store is made whole beside the damaged one before anything is
    // moved: when it cannot be made (a full disk), the damaged file stays in
    // place with all it holds, and the next start tries again. The damaged one
    // is then moved aside with its side files, never deleted: it may still
    // hold what someone can rescue by hand.
    const QString aside = asideNameOf(m_filePath);
    const QString fresh = freshFileOf(m_filePath);
    Recovery recovery{aside, {}};
    rows = salvageRecord(std::move(rows), kept, aside, &recovery.recoveredKeys);
    QString refusal;
    if (!buildStore(fresh, rows, &refusal)) {
        qCWarning(lcPrefs).noquote() << LogSym::Error << "Cannot make fresh preferences; the damaged file stays in place";
        closeUnsalvaged(m_filePath, refusal);
        return;
    }
    if (!moveStore(m_filePath, aside)) {
        qCWarning(lcPrefs).noquote() << LogSym::Error << "Cannot move the damaged preferences aside";
        QFile::remove(fresh);
        closeUnsalvaged(QFileInfo::exists(m_filePath) ? m_filePath : aside,
                        QStringLiteral("the damaged file could not be moved aside"));
        return;
    }
    m_connection = nextConnectionName();
    m_open = QFile::rename(fresh, m_filePath) && openConnection(m_connection, m_filePath);
    if (!m_open) {
        // The fresh store is whole wherever it is: in place, the next start
        // opens it; else the next start finds none and salvages the damaged copy.
        qCWarning(lcPrefs).noquote() << LogSym::Error << "Cannot put fresh preferences in place";
        closeUnsalvaged(aside, QStringLiteral("the fresh store could not be put in place"));
        return;
    }
    qCWarning(lcPrefs).noquote() << LogSym::Warn << "Recovered" << recovery.recoveredKeys.size()
                                 << "preferences; damaged copy kept at" << aside;
    markSalvaged(aside);
    // Told in the notice: set aside, so that no later start tells them again.
    retell(setAside(m_kept, kept));
    m_lostTold = kept.lostCopies;
    m_recovery = std::move(recovery);
}

// An empty store beside a damaged copy: a recovery was cut short after the
// damaged file was moved aside (or, in earlier versions, could not make the
// fresh store on a full disk), so that copy was never salvaged. False when
// there is none.
bool PreferenceStore::salvageLeftDamagedCopy()
{
    const QFileInfo info(m_filePath);
    QStringList names =
        info.absoluteDir().entryList({info.fileName() + QStringLiteral(".damaged-*")}, QDir::Files, QDir::Name);
    names.removeIf([&info](const QString &name) {
        return std::any_of(std::begin(kSideFiles), std::end(kSideFiles),
                           [&name](const char *suffix) { return name.endsWith(QLatin1String(suffix)); }) ||
               name.endsWith(kSalvagedMark) || isSalvaged(info.absoluteDir().filePath(name));
    });
    if (names.isEmpty())
        return false;
    const QString copy = info.absoluteDir().filePath(names.last());
    qCWarning(lcPrefs).noquote() << LogSym::Warn << "Preferences are empty beside a damaged copy:" << copy;
    QList<SalvagedRow> rows = salvageRows(copy);
    const KeptOutcome kept = addKeptValues(rows, m_kept, true);
    Recovery recovery{copy, {}};
    rows = salvageRecord(std::move(rows), kept, copy, &recovery.recoveredKeys);
    QString refusal;
    if (!writeRows(QSqlDatabase::database(m_connection, false), rows, &refusal)) {
        qCWarning(lcPrefs).noquote() << LogSym::Error << "Cannot salvage the damaged copy into the preferences";
        closeUnsalvaged(copy, refusal);
        return true;
    }
    qCWarning(lcPrefs).noquote() << LogSym::Warn << "Recovered" << recovery.recoveredKeys.size()
                                 << "preferences from" << copy;
    markSalvaged(copy);
    retell(setAside(m_kept, kept));
    m_lostTold = kept.lostCopies;
    m_recovery = std::move(recovery);
    return true;
}

// The store opened whole: each kept value holds what its row, its copies and
// the recorded leavings say (a row lost or cut short by a lost log gets back
// the sales its copies hold; a sale that left stays gone), every entry has
// its copy and no copy outlives its sale. Said once, when anything came back
// or could not.
void PreferenceStore::settleKeptValues()
{
    const QSqlDatabase db = QSqlDatabase::database(m_connection, false);
    QList<SalvagedRow> rows;
    QStringList broughtBack;
    QStringList replaced;
    QStringList lost;
    QStringList lostNotices;
    qsizetype restored = 0;
    KeptOutcome untrusted;
    QList<std::pair<KeptValue, std::optional<QStringList>>> settled;
    const QSet<QString> sent = readSentSales(db);
    for (const KeptValue &value : m_kept.values()) {
        const KeptRow row = readKeptRow(db, value.key);
        const KeptCopies::Settled s = m_kept.settle(value, row, sent);
        if (s.asStored) {
            settled.append({value, row.found ? KeptCopies::entriesOf(value, row.type, row.text) : QStringList()});
            continue;
        }
        settled.append({value, s.entries});
        if (!s.untrusted.isEmpty())
            untrusted.untrusted.append({value, s.untrusted});
        // The notices kept for the users come back where they stand; only
        // the sales are told of here.
        if (value.sales) {
            broughtBack += s.broughtBack;
            replaced += s.replaced;
        }
        for (const QString &name : s.lost)
            if (!m_lostTold.contains(m_kept.pathOf(value, name)))
                (value.sales ? lost : lostNotices).append(m_kept.lostSale(value, name, m_kept.asideOf(value, name)));
        if (s.leftDropped > 0)
            qCWarning(lcPrefs).noquote() << LogSym::Warn << value.key << "held" << s.leftDropped
                                         << "entries whose sale had left; they stay gone";
        if (!row.found) {
            if (value.sales)
                restored += s.entries.size();
            if (s.entries.isEmpty())
                continue;
        } else if (KeptCopies::entriesOf(value, row.type, row.text) == s.entries) {
            continue;
        }
        const auto [type, text] = KeptCopies::storedForm(value, s.entries);
        rows.append({value.key, QString(type), text});
    }
    QStringList notice;
    if (restored > 0)
        notice << QStringLiteral("The settings stored on this computer were found without their held and queued "
                                 "sales. Brought back from the copies kept beside them: %1.")
                      .arg(sales(restored));
    if (!broughtBack.isEmpty())
        notice << QStringLiteral("The settings stored on this computer had lost %1 that the copies kept beside them "
                                 "still held (a crash or a damaged file can cut the last writes off); brought back: %2.")
                      .arg(sales(broughtBack.size()), broughtBack.join(QStringLiteral("; ")));
    if (!replaced.isEmpty())
        notice << QStringLiteral("%1 in the settings stored on this computer differed from the copies kept beside "
                                 "them (a damaged file or lost last writes); the copies were taken: %2.")
                      .arg(sales(replaced.size()), replaced.join(QStringLiteral("; ")));
    if (!lost.isEmpty() || !lostNotices.isEmpty())
        notice << lostSentence(lost, lostNotices).trimmed();
    if (!notice.isEmpty()) {
        qCWarning(lcPrefs).noquote() << LogSym::Warn << notice.join(u' ');
        // Kept in the store until told, after any notice not told yet.
        const QString earlier = getString(kRecoveryNoticeKey).value_or(QString());
        rows.append({kRecoveryNoticeKey, QString(kString),
                     (earlier.isEmpty() ? QString() : earlier + u' ') + notice.join(u' ')});
    }
    QString refusal;
    if (!rows.isEmpty() && !writeRows(db, rows, &refusal)) {
        if (std::any_of(rows.cbegin(), rows.cend(), [](const SalvagedRow &r) { return r.key != kRecoveryNoticeKey; })) {
            closeUnsalvaged(m_kept.folder(), refusal);
            settleInMemory();
            return;
        }
        m_notice = notice.join(u' ');
    }
    retell(setAside(m_kept, untrusted));
    for (const auto &[value, entries] : std::as_const(settled)) {
        if (entries && m_kept.keep(value, *entries))
            m_kept.keepOnly(value, *entries);
    }
    // Once the log is in the file, the store holds those leavings on its own.
    if (checkpoint(db)) {
        for (const KeptValue &value : m_kept.values())
            m_kept.forgetSettledLeavings(value);
        forgetSettledSentSales(sent);
    }
}

// The notice not told yet says where each sale of a changed copy lies: a
// copy that could not be moved aside is named where it still is.
void PreferenceStore::retell(const QList<std::pair<QString, QString>> &words)
{
    if (words.isEmpty())
        return;
    const bool inMemory = !m_notice.isEmpty();
    QString notice = inMemory ? m_notice : getString(kRecoveryNoticeKey).value_or(QString());
    for (const auto &[was, is] : words)
        notice.replace(was, is);
    if (inMemory)
        m_notice = notice;
    else if (!notice.isEmpty() && !setString(kRecoveryNoticeKey, notice))
        m_notice = notice; // told from memory, this once
}

// The sales posted that the store recorded itself are forgotten once no copy
// of them is left: the rows, settled above and in the file now, no longer
// hold them.
void PreferenceStore::forgetSettledSentSales(const QSet<QString> &sent)
{
    if (sent.isEmpty())
        return;
    // Each value's copies are read once, whatever the number of posted sales.
    QSet<QString> held;
    for (const KeptValue &value : m_kept.values())
        held.unite(m_kept.salesHeld(value));
    QStringList still;
    for (const QString &id : sent)
        if (held.contains(id))
            still.append(id);
    if (still.size() == sent.size())
        return;
    still.sort();
    if (!writeSentSales(QSqlDatabase::database(m_connection, false), still))
        qCWarning(lcPrefs).noquote() << LogSym::Warn << "Cannot forget the posted sales whose copies are gone";
}

// The store cannot be written (read-only, closed, or not open for writing):
// the kept values it gives are settled in memory, so that no held or queued
// sale is hidden and none that left comes back.
void PreferenceStore::settleInMemory()
{
    m_fromCopies.clear();
    m_fromCopiesEntries = 0;
    m_lost.clear();
    m_lostNotices.clear();
    const QSqlDatabase db = QSqlDatabase::database(m_connection, false);
    const QSet<QString> sent = m_open ? readSentSales(db) : QSet<QString>();
    for (const KeptValue &value : m_kept.values()) {
        const KeptRow row = m_open ? readKeptRow(db, value.key) : KeptRow{false, false, {}, {}};
        const KeptCopies::Settled s = m_kept.settle(value, row, sent);
        // Nothing is moved where the store cannot be written.
        for (const QString &name : s.lost)
            (value.sales ? m_lost : m_lostNotices).append(m_kept.lostSale(value, name, m_kept.pathOf(value, name)));
        if (s.asStored)
            continue;
        const std::optional<QStringList> stored =
            row.found ? KeptCopies::entriesOf(value, row.type, row.text) : std::optional<QStringList>();
        if (stored == s.entries || (!stored && s.entries.isEmpty()))
            continue;
        m_fromCopies.insert(value.key, KeptCopies::storedForm(value, s.entries));
        if (value.sales)
            m_fromCopiesEntries += s.fromCopies;
    }
    if (m_fromCopiesEntries > 0)
        qCWarning(lcPrefs).noquote() << LogSym::Warn << "Held and queued sales read from their copies:"
                                     << m_fromCopiesEntries << "entries";
}

std::optional<QString> PreferenceStore::takeStartupNotice()
{
    const QString fromCopies =
        (m_fromCopiesEntries > 0
             ? QStringLiteral(" The held and queued sales were read from the copies kept beside it: %1.")
                   .arg(sales(m_fromCopiesEntries))
             : QString()) +
        lostSentence(m_lost, m_lostNotices);
    const QString where = QDir::toNativeSeparators(m_filePath);
    if (!m_unsalvaged.isEmpty())
        return QStringLiteral("This computer cannot keep offline sales for now: the settings store at %1 %2 (%3). "
                              "Nothing was removed, and the next start tries again. Sales can only be completed "
                              "while the server can be reached.%4")
            .arg(where,
                 m_unsalvaged == m_filePath
                     ? QStringLiteral("is damaged and could not be replaced")
                     : QStringLiteral("is damaged or empty, and what it held (kept at %1) could not be brought back")
                           .arg(QDir::toNativeSeparators(m_unsalvaged)),
                 m_unsalvagedCause.isEmpty() ? QStringLiteral("the disk may be full") : m_unsalvagedCause, fromCopies);
    if (!m_unavailable.isEmpty())
        return QStringLiteral("This computer cannot keep offline sales for now: the settings store at %1 could not be "
                              "opened for writing (%2); the disk may be full. Nothing in it was changed, and the next "
                              "start tries again. Sales can only be completed while the server can be reached.%3")
            .arg(where, m_unavailable, fromCopies);
    if (m_readOnly || !m_open)
        return QStringLiteral("This computer cannot keep offline sales: the settings store at %1 %2. Sales can only "
                              "be completed while the server can be reached.%3")
            .arg(where,
                 m_damaged    ? QStringLiteral("is damaged, and it cannot be replaced because it is read-only")
                 : m_readOnly ? QStringLiteral("is read-only")
                              : QStringLiteral("cannot be opened"),
                 fromCopies);
    return takeRecoveryNotice();
}

// The recovery notice is taken out of the store once told. When the store
// refuses even that (a nearly full disk), an empty file beside it says it was
// told, so that it is not told again; its removal is tried at the next start.
std::optional<QString> PreferenceStore::takeRecoveryNotice()
{
    if (!m_notice.isEmpty()) {
        // The store could not keep it: told from memory, this once.
        const QString notice = std::exchange(m_notice, QString());
        return notice;
    }
    const std::optional<QString> notice = getString(kRecoveryNoticeKey);
    if (!notice)
        return notice;
    const QString told = m_filePath + QStringLiteral(".told-") +
        QString::fromLatin1(QCryptographicHash::hash(notice->toUtf8(), QCryptographicHash::Sha256).toHex().left(16));
    if (QFileInfo::exists(told)) {
        if (remove(kRecoveryNoticeKey))
            QFile::remove(told);
        return std::nullopt;
    }
    if (!remove(kRecoveryNoticeKey)) {
        QFile mark(told);
        if (!mark.open(QIODevice::WriteOnly))
            qCWarning(lcPrefs).noquote() << LogSym::Warn << "Cannot note that the recovery notice was told";
    }
    return notice;
}
