/*
 * Parses a large JSON text by cutting out the members of one object, reading their values on
 * several threads and joining the results. Scanner finds byte ranges, membersAt follows the path
 * and checks the shape, and splitParse reads the pieces. When any of these gives nothing, parse
 * reads the whole text with QJsonDocument::fromJson, so giving up is no error and reported errors
 * refer to the full text. splitMembers does the scan alone.
 */
#include "core/format/JsonSplitParse.h"

#include <QJsonObject>
#include <QSet>
#include <QThread>
#include <QtConcurrent/QtConcurrentRun>
#include <algorithm>

namespace {

// Deeper values are left to the ordinary reader, which has its own limit.
constexpr int kMaxDepth = 256;

// Byte offsets into the scanned text, each end one past the last byte. In {"ab":1} the key is 2 to
// 4 and the value 6 to 7.
struct Member
{
    qsizetype keyBegin = 0; // just inside the quotes
    qsizetype keyEnd = 0;
    qsizetype valueBegin = 0;
    qsizetype valueEnd = 0;
};

// Finds where values begin and end without reading them: just enough of
// JSON to step over strings and nested brackets. What it steps over is
// read properly afterwards, so it need not judge whether the text is valid.
class Scanner
{
public:
    // Keeps a bare pointer, so the array must outlive the scanner and stay unchanged.
    explicit Scanner(const QByteArray &text) : m_text(text.constData()), m_size(text.size()) {}

    qsizetype pos() const { return m_pos; }
    void seek(qsizetype pos) { m_pos = pos; }

    void skipSpace()
    {
        while (m_pos < m_size) {
            const char c = m_text[m_pos];
            if (c != ' ' && c != '\t' && c != '\n' && c != '\r')
                break;
            ++m_pos;
        }
    }

    bool at(char c) const { return m_pos < m_size && m_text[m_pos] == c; }

    // At an opening quote: steps past the closing one.
    bool skipString()
    {
        if (!at('"'))
            return false;
        ++m_pos;
        while (m_pos < m_size) {
            const char c = m_text[m_pos++];
            if (c == '"')
                return true;
            // Skips the escaped character, so that \" does not end the string. After a final
            // backslash the position passes the end, which the size tests allow for.
            if (c == '\\')
                ++m_pos;
        }
        return false;
    }

    bool skipValue()
    {
        skipSpace();
        if (m_pos >= m_size)
            return false;
        const char first = m_text[m_pos];
        if (first == '"')
            return skipString();
        if (first == '{' || first == '[') {
            int depth = 0;
            while (m_pos < m_size) {
                const char c = m_text[m_pos];
                // Strings are stepped over whole, so that brackets inside them are not counted.
                // skipString has already moved the position, hence the continue.
                if (c == '"') {
                    if (!skipString())
                        return false;
                    continue;
                }
                ++m_pos;
                if (c == '{' || c == '[') {
                    if (++depth > kMaxDepth)
                        return false;
                } else if (c == '}' || c == ']') {
                    // Both kinds of bracket share one count, so [} also ends here; the parser that
                    // later reads the bytes rejects it.
                    if (--depth == 0)
                        return true;
                }
            }
            return false;
        }
        const qsizetype start = m_pos;
        while (m_pos < m_size) {
            const char c = m_text[m_pos];
            if (c == ',' || c == '}' || c == ']' || c == ' ' || c == '\t' || c == '\n' || c == '\r')
                break;
            ++m_pos;
        }
        return m_pos > start;
    }

    // At an opening brace: the members of the object, the scanner left past
    // its closing brace. Nothing when a name holds an escape.
    std::optional<QList<Member>> members()
    {
        QList<Member> out;
        if (!at('{'))
            return std::nullopt;
        ++m_pos;
        skipSpace();
        if (at('}')) {
            ++m_pos;
            return out;
        }
        while (true) {
            skipSpace();
            Member m;
            m.keyBegin = m_pos + 1;
            if (!skipString())
                return std::nullopt;
            m.keyEnd = m_pos - 1;
            if (std::find(m_text + m.keyBegin, m_text + m.keyEnd, '\\') != m_text + m.keyEnd)
                return std::nullopt;
            skipSpace();
            if (!at(':'))
                return std::nullopt;
            ++m_pos;
            skipSpace();
            m.valueBegin = m_pos;
            if (!skipValue())
                return std::nullopt;
            m.valueEnd = m_pos;
            out.append(m);
            skipSpace();
            if (at(',')) {
                ++m_pos;
                continue;
            }
            if (at('}')) {
                ++m_pos;
                return out;
            }
            return std::nullopt;
        }
    }

private:
    const char *m_text;
    qsizetype m_size;
    qsizetype m_pos = 0;
};

QByteArray keyOf(const QByteArray &json, const Member &m)
{
    return json.mid(m.keyBegin, m.keyEnd - m.keyBegin);
}

// `at` with the object at `path` (from `depth` on) replaced by `value`.
QJsonObject withObjectAt(QJsonObject at, const QList<QByteArray> &path, qsizetype depth, const QJsonObject &value)
{
    const QString name = QString::fromUtf8(path.at(depth));
    // Works from the inside out: for the path a, b it takes the object under a, puts `value` under
    // b in it, and stores the result under a again. Other members stay as they are. The path must
    // not be empty, since its name at `depth` is read first.
    at.insert(name, depth + 1 == path.size() ? value
                                             : withObjectAt(at.value(name).toObject(), path, depth + 1, value));
    return at;
}

// The members of the object at `path`, when the text plainly has that shape.
std::optional<QList<Member>> membersAt(const QByteArray &json, const QList<QByteArray> &path)
{
    Scanner s(json);
    s.skipSpace();
    for (const QByteArray &name : path) {
        // The whole level is scanned, even past a match, so that a repeated name is noticed. The
        // scanner then goes back to the start of the match.
        const std::optional<QList<Member>> level = s.members();
        if (!level)
            return std::nullopt;
        const Member *found = nullptr;
        for (const Member &m : *level) {
            if (keyOf(json, m) == name) {
                if (found)
                    return std::nullopt; // a repeated name: leave it to the ordinary reader
                found = &m;
            }
        }
        if (!found)
            return std::nullopt;
        s.seek(found->valueBegin);
    }
    std::optional<QList<Member>> out = s.members();
    if (!out)
        return std::nullopt;
    QSet<QByteArray> seen;
    for (const Member &m : *out) {
        // The pieces are later parsed as documents that must be objects, so one member of another
        // kind rules out the split.
        if (json.at(m.valueBegin) != '{')
            return std::nullopt;
        const QByteArray key = keyOf(json, m);
        if (seen.contains(key))
            return std::nullopt;
        seen.insert(key);
    }
    return out;
}

// Reads the text in pieces, or gives nothing when its shape does not suit or a piece fails to
// parse. The skeleton covers the bytes outside the values and the runs cover the values, so
// together they check the whole text.
std::optional<QJsonDocument> splitParse(const QByteArray &json, const QList<QByteArray> &path)
{
    const std::optional<QList<Member>> members = membersAt(json, path);
    // At least one member is needed: the first and last member and the first run are used below
    // without a test.
    if (!members || members->isEmpty())
        return std::nullopt;

    // The rest of the text, each member's value left as 0.
    QByteArray skeleton;
    skeleton.reserve(json.size() / 64 + members->size() * 2 + 64);
    qsizetype from = 0;
    for (const Member &m : *members) {
        // With the path m, {"m":{"a":{"x":1},"b":{}}} becomes {"m":{"a":0,"b":0}}.
        skeleton.append(json.constData() + from, m.valueBegin - from);
        skeleton.append('0');
        from = m.valueEnd;
    }
    skeleton.append(json.constData() + from, json.size() - from);
    QJsonParseError skeletonError{};
    QJsonDocument doc = QJsonDocument::fromJson(skeleton, &skeletonError);
    if (skeletonError.error != QJsonParseError::NoError || !doc.isObject())
        return std::nullopt;

    // The members in a few runs of about equal size, read side by side.
    const int runs = std::clamp(QThread::idealThreadCount(), 1, 4);
    // Includes the names and commas between the values, so the sizes summed below can fall short
    // of it; the test for the last member closes the final run.
    const qsizetype total = members->constLast().valueEnd - members->constFirst().valueBegin;
    QList<std::pair<qsizetype, qsizetype>> bounds; // member index ranges
    qsizetype start = 0;
    qsizetype size = 0;
    for (qsizetype i = 0; i < members->size(); ++i) {
        const Member &m = members->at(i);
        size += m.valueEnd - m.valueBegin;
        // A run closes when the sum reaches its share: with 4 runs and a total of 400, the first
        // closes at 100 or more and the second at 200 or more. No more than `runs` of them arise.
        if (size * runs >= total * (bounds.size() + 1) || i + 1 == members->size()) {
            bounds.append({start, i + 1});
            start = i + 1;
        }
    }
    QList<QJsonObject> values(members->size());
    // Taken once, before any thread starts, so that the list does not detach while they write.
    // Each run writes to its own indexes, so no lock is needed.
    QJsonObject *const read = values.data();
    const auto readRun = [&json, &members, read](qsizetype first, qsizetype last) {
        for (qsizetype i = first; i < last; ++i) {
            const Member &m = members->at(i);
            QJsonParseError e{};
            // fromRawData copies nothing, so `json` must stay alive until the last run has
            // finished.
            const QJsonDocument d = QJsonDocument::fromJson(
                QByteArray::fromRawData(json.constData() + m.valueBegin, m.valueEnd - m.valueBegin), &e);
            if (e.error != QJsonParseError::NoError || !d.isObject())
                return false;
            read[i] = d.object();
        }
        return true;
    };
    QList<QFuture<bool>> others;
    // Starts at 1 because the calling thread reads the first run itself.
    for (qsizetype r = 1; r < bounds.size(); ++r)
        others.append(QtConcurrent::run(readRun, bounds.at(r).first, bounds.at(r).second));
    bool ok = readRun(bounds.at(0).first, bounds.at(0).second);
    // result() stands before the && so that it waits for each run even after a failure. The runs
    // use `json`, `members` and `values` of this call, and returning early would leave them with
    // dangling references.
    for (QFuture<bool> &f : others)
        ok = f.result() && ok;
    if (!ok)
        return std::nullopt;

    // The values put back where the skeleton holds their places.
    QJsonObject object;
    for (qsizetype i = 0; i < members->size(); ++i)
        object.insert(QString::fromUtf8(keyOf(json, members->at(i))), values.at(i));
    values.clear();
    // With an empty path the outermost object is the one that was split; the skeleton then served
    // as a check of the text around the values.
    if (path.isEmpty())
        return QJsonDocument(object);
    return QJsonDocument(withObjectAt(doc.object(), path, 0, object));
}

} // namespace

namespace JsonSplitParse {

QJsonDocument parse(const QByteArray &json, const QList<QByteArray> &path, QJsonParseError *error,
                    qsizetype splitFrom)
{
    if (json.size() >= splitFrom) {
        // On failure `error` is left alone here, and fromJson below fills it in.
        if (std::optional<QJsonDocument> doc = splitParse(json, path)) {
            if (error) {
                error->offset = 0; // as fromJson reports a success
                error->error = QJsonParseError::NoError;
            }
            return std::move(*doc);
        }
    }
    return QJsonDocument::fromJson(json, error);
}

// Counts the members without reading their values, so a count does not promise that parse will
// manage the split: a broken value shows up there. It goes by kSplitFrom, while parse takes its
// limit from the caller.
std::optional<qsizetype> splitMembers(const QByteArray &json, const QList<QByteArray> &path)
{
    if (json.size() < kSplitFrom)
        return std::nullopt;
    const std::optional<QList<Member>> members = membersAt(json, path);
    if (!members || members->isEmpty())
        return std::nullopt;
    return members->size();
}

} // namespace JsonSplitParse
