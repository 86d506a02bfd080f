/*
 * Walks JSON text once, from the first byte to the last, and notes the key order of chosen inner
 * objects. The methods of Reader share one position: each starts at the first byte of its token
 * and leaves the position just behind it, and a false from one ends the whole walk. run must come
 * before `found` and `repeated` are read. keysByOwner gives nothing after a failed walk, and
 * otherwise removes the repeated owners.
 */
#include "core/format/JsonMemberOrder.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QSet>
#include <optional>

namespace JsonMemberOrder {

namespace {

// Each nested list or object costs further calls on the stack, so this bound keeps the text from
// deciding how far the stack grows.
constexpr int kMaxDepth = 200;

// A small reader over the raw bytes that only notes what keysByOwner needs.
class Reader
{
public:
    Reader(const QByteArray &text, const QString &objectMember, const QString &ownerMember)
        : m_text(text)
        , m_objectMember(objectMember)
        , m_ownerMember(ownerMember)
    {
    }

    bool run()
    {
        skipBlanks();
        if (!value(0, nullptr, nullptr))
            return false;
        skipBlanks();
        // Anything but blanks behind the outermost value makes the text fail.
        return m_pos == m_text.size();
    }

    QHash<QString, QStringList> found;
    // Owners met more than once. They are removed after the walk: removed at the second meeting,
    // an owner would come back with a third.
    QSet<QString> repeated;

private:
    // The zero byte at the end matches no bracket, quote, comma or colon, so callers need no end
    // test of their own.
    char peek() const { return m_pos < m_text.size() ? m_text.at(m_pos) : '\0'; }

    void skipBlanks()
    {
        while (m_pos < m_text.size()) {
            const char c = m_text.at(m_pos);
            if (c != ' ' && c != '\t' && c != '\n' && c != '\r')
                break;
            ++m_pos;
        }
    }

    // A string token; its decoded text in `out` when asked for.
    bool string(QString *out)
    {
        if (peek() != '"')
            return false;
        const qsizetype start = m_pos++;
        bool escaped = false;
        while (m_pos < m_text.size()) {
            const char c = m_text.at(m_pos++);
            if (c == '\\') {
                escaped = true;
                if (m_pos >= m_text.size())
                    return false;
                ++m_pos;
            } else if (c == '"') {
                if (out) {
                    const QByteArray token = m_text.mid(start, m_pos - start);
                    if (!escaped) {
                        *out = QString::fromUtf8(token.mid(1, token.size() - 2));
                    } else {
                        // Escapes are left to Qt's parser; the brackets make the token a whole
                        // document, with the text as its first element.
                        QJsonParseError error{};
                        const QJsonDocument doc = QJsonDocument::fromJson('[' + token + ']', &error);
                        if (error.error != QJsonParseError::NoError)
                            return false;
                        *out = doc.array().at(0).toString();
                    }
                }
                return true;
            } else if (static_cast<unsigned char>(c) < 0x20) {
                return false;
            }
        }
        return false;
    }

    // A number, true, false or null: the bytes up to the next delimiter.
    bool scalar()
    {
        const qsizetype start = m_pos;
        while (m_pos < m_text.size()) {
            const char c = m_text.at(m_pos);
            if (c == ',' || c == '}' || c == ']' || c == ' ' || c == '\t' || c == '\n' || c == '\r')
                break;
            ++m_pos;
        }
        // An empty run is no value: in [1,] the reader stands at the closing bracket after the
        // comma, and the text fails.
        return m_pos > start;
    }

    // Any value; `text` receives a string's text, `keys` an object's keys in order.
    bool value(int depth, QString *text, QStringList *keys)
    {
        if (depth > kMaxDepth)
            return false;
        switch (peek()) {
        case '{':
            return object(depth + 1, keys);
        case '[':
            return array(depth + 1);
        case '"':
            return string(text);
        default:
            return scalar();
        }
    }

    bool array(int depth)
    {
        ++m_pos; // [
        skipBlanks();
        if (peek() == ']') {
            ++m_pos;
            return true;
        }
        for (;;) {
            skipBlanks();
            if (!value(depth, nullptr, nullptr))
                return false;
            skipBlanks();
            const char c = peek();
            // At the end of the text this goes one past the size; peek still answers with the zero
            // byte there.
            ++m_pos;
            if (c == ']')
                return true;
            if (c != ',')
                return false;
        }
    }

    bool object(int depth, QStringList *keys)
    {
        ++m_pos; // {
        // Both are held until the closing brace, since either member may come first in the text.
        std::optional<QString> owner;
        std::optional<QStringList> inner;
        skipBlanks();
        if (peek() == '}') {
            ++m_pos;
            return true;
        }
        for (;;) {
            skipBlanks();
            QString key;
            if (!string(&key))
                return false;
            if (keys)
                keys->append(key);
            skipBlanks();
            if (peek() != ':')
                return false;
            ++m_pos;
            skipBlanks();
            if (key == m_ownerMember && peek() == '"') {
                QString name;
                if (!string(&name))
                    return false;
                owner = name;
            } else if (key == m_objectMember && peek() == '{') {
                // Takes the keys of this one level, as deeper values are read without a list.
                // Objects further inside still go through the same steps and can add owners of
                // their own.
                QStringList memberKeys;
                if (!value(depth, nullptr, &memberKeys))
                    return false;
                inner = memberKeys;
            } else if (!value(depth, nullptr, nullptr)) {
                return false;
            }
            skipBlanks();
            const char c = peek();
            ++m_pos;
            if (c == '}')
                break;
            if (c != ',')
                return false;
        }
        // With `rows` as the object member and `name` as the owner member,
        // {"rows":{"z":1,"b":2},"name":"A"} files z, b under A.
        if (owner && inner) {
            if (found.contains(*owner))
                repeated.insert(*owner);
            found.insert(*owner, *inner);
        }
        return true;
    }

    // A reference to the caller's bytes, which must outlive the reader.
    const QByteArray &m_text;
    const QString m_objectMember;
    const QString m_ownerMember;
    qsizetype m_pos = 0;
};

} // namespace

QHash<QString, QStringList> keysByOwner(const QByteArray &json, const QString &objectMember,
                                        const QString &ownerMember)
{
    Reader reader(json, objectMember, ownerMember);
    // What was found before the error is dropped too, so a caller gets no partial order.
    if (!reader.run())
        return {};
    // An owner named twice cannot tell its rows apart: it keeps the sorted order.
    for (const QString &owner : std::as_const(reader.repeated))
        reader.found.remove(owner);
    return reader.found;
}

} // namespace JsonMemberOrder
