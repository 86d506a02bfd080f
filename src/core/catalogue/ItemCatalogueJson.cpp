/*
 * Turns catalogue records into compact JSON text and back, and cuts such text into byte ranges
 * that can be read apart from each other. Reader is a recursive-descent parser that holds two
 * pointers into the text; its methods consume what they recognise and return false at the first
 * thing that does not fit, which decodeRange turns into an empty optional. Members known by name
 * go straight into ItemRecord and UomDetail, the rest into their extra objects. decode asks
 * splitTopLevel for a single range and passes it to decodeRange. The UTF-16 functions at the end
 * only measure and cut UTF-8 text.
 */
#include "core/catalogue/ItemCatalogueJson.h"

#include "core/catalogue/SharedStrings.h"
#include "core/format/Json.h"

#include <QJsonArray>
#include <QJsonObject>
#include <charconv>
#include <cstring>
#include <cmath>
#include <string_view>

namespace {

bool isSpace(char c)
{
    return c == ' ' || c == '\n' || c == '\r' || c == '\t';
}

// Well-formed UTF-8 only: no stray continuation byte, no sequence cut short,
// no overlong form, no surrogate, nothing past U+10FFFF. Text the writer
// wrote always is; a changed byte usually is not, and read leniently it would
// become a replacement character (a member name that no longer matches, a
// name shown wrong) instead of a value that does not read.
bool isWellFormedUtf8(const char *p, qsizetype n)
{
    // i stands on the first byte of a sequence at the top of each pass, because every branch steps
    // over a whole one; a continuation byte met there is therefore a stray one.
    qsizetype i = 0;
    while (i < n) {
        // Mostly plain ASCII: eight bytes at a time.
        quint64 word = 0;
        // The mask picks the top bit of each of the eight bytes, so zero means all are ASCII. The
        // length test must come first to keep memcpy within n, and memcpy allows p + i to have any
        // alignment.
        if (n - i >= 8 && (std::memcpy(&word, p + i, 8), (word & 0x8080808080808080ULL) == 0)) {
            i += 8;
            continue;
        }
        const auto lead = static_cast<uchar>(p[i]);
        if (lead < 0x80) {
            ++i;
            continue;
        }
        qsizetype length = 0;
        char32_t cp = 0;
        // 0x80 to 0xBF are continuation bytes, 0xC0 and 0xC1 could only open overlong forms, and
        // 0xF5 and up would pass U+10FFFF. None of them has a branch, so they end in the refusal
        // below.
        if (lead >= 0xC2 && lead <= 0xDF) {
            length = 2;
            cp = lead & 0x1F;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            length = 3;
            cp = lead & 0x0F;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            length = 4;
            cp = lead & 0x07;
        } else {
            return false;
        }
        // Checked before the continuation bytes are read, so a sequence cut off by the end of the
        // text never leads past n.
        if (n - i < length)
            return false;
        for (qsizetype k = 1; k < length; ++k) {
            const auto next = static_cast<uchar>(p[i + k]);
            if ((next & 0xC0) != 0x80)
                return false;
            cp = (cp << 6) | (next & 0x3F);
        }
        // The lead byte alone does not settle these cases. E0 80 80 decodes to 0, which is below
        // 0x800 and so overlong; ED A0 80 decodes to 0xD800, a surrogate. Two-byte forms need no
        // test, since a lead of 0xC2 already gives at least 0x80.
        if ((length == 3 && cp < 0x800) || (length == 4 && (cp < 0x10000 || cp > 0x10FFFF))
            || (cp >= 0xD800 && cp <= 0xDFFF))
            return false;
        i += length;
    }
    return true;
}

// A member under its name as read (a byte-order mark that opens it kept):
// plain ASCII names go in without a string made for them.
void insertMember(QJsonObject &o, QByteArrayView key, const QJsonValue &value)
{
    // One byte from 0x80 up is enough to need real decoding: read as Latin-1, each byte of a
    // longer sequence would become a letter of its own. A name that is already in the object has
    // its value replaced.
    for (const char c : key) {
        if (static_cast<uchar>(c) >= 0x80) {
            o.insert(Json::utf8Text(key), value);
            return;
        }
    }
    o.insert(QLatin1StringView(key.data(), key.size()), value);
}

// One JSON value as read: scalars as they are, lists and objects as QJsonValue.
struct Value
{
    // kind tells which of the fields below holds the value; the others keep their defaults and
    // must not be read.
    enum Kind { Null, Bool, Integer, Real, String, Composite };
    Kind kind = Null;
    bool b = false;
    qint64 i = 0;
    double d = 0.0;
    QString s;
    QJsonValue composite;

    QJsonValue toJson() const
    {
        switch (kind) {
        case Null: return QJsonValue(QJsonValue::Null);
        case Bool: return QJsonValue(b);
        case Integer: return QJsonValue(i);
        case Real: return QJsonValue(d);
        case String: return QJsonValue(s);
        case Composite: return composite;
        }
        return {};
    }
    // Json::text, without building a QJsonValue for the usual text.
    QString text() const { return kind == String ? s : Json::text(toJson()); }
    // Integers and reals are answered directly; every other kind goes through Json::number with
    // the same fallback.
    double number(double fallback = 0.0) const
    {
        if (kind == Integer)
            return static_cast<double>(i);
        // A literal too large for a double, such as 1e999, is held as infinity, and the fallback
        // takes its place here.
        if (kind == Real)
            return std::isfinite(d) ? d : fallback;
        return Json::number(toJson(), fallback);
    }
};

// Borrows the text, so the bytes must outlive the Reader; m_end is exclusive and the text needs no
// terminating zero. After a false return the position and partly filled outputs mean nothing, and
// the whole run is given up. The one place that steps back and tries again is the surrogate pair
// in readString.
class Reader
{
public:
    Reader(const char *begin, const char *end)
        : m_p(begin)
        , m_end(end)
    {
    }

    // Skips space first, so after a false answer m_p stands on a character that can be read
    // without another bounds test, as readElements does when it looks for the comma.
    bool atEnd()
    {
        skipSpace();
        return m_p >= m_end;
    }

    // elem ("," elem)* up to the end of the run; items for the objects.
    bool readElements(QList<ItemRecord> &out, qsizetype *elements)
    {
        // Counts all elements, including those that are not objects and leave nothing in out, so
        // the count can be larger than the number of items. It is handed over only on success.
        qsizetype count = 0;
        if (atEnd()) {
            if (elements)
                *elements = 0;
            return true;
        }
        for (;;) {
            skipSpace();
            // Only an object can become an item. Anything else still has to be parsed, both to
            // find where it ends and to refuse the run when it is malformed.
            if (m_p < m_end && *m_p == '{') {
                ItemRecord item;
                if (!readItem(item))
                    return false;
                m_shared.share(item);
                out.append(std::move(item));
            } else {
                Value ignored;
                if (!readValue(ignored, 0))
                    return false;
            }
            ++count;
            if (atEnd())
                break;
            if (*m_p != ',')
                return false;
            // After a comma the loop goes round without testing for the end, so a run that ends in
            // a comma fails in readValue.
            ++m_p;
        }
        if (elements)
            *elements = count;
        return true;
    }

private:
    void skipSpace()
    {
        while (m_p < m_end && isSpace(*m_p))
            ++m_p;
    }

    // Leading space is consumed even when the character does not match; the character itself is
    // consumed only on a match.
    bool expect(char c)
    {
        skipSpace();
        if (m_p >= m_end || *m_p != c)
            return false;
        ++m_p;
        return true;
    }

    // Packs six bits into each continuation byte and the rest into the lead. U+20AC takes the
    // three-byte branch: 0xE0 | 2, 0x80 | 0x02 and 0x80 | 0x2C give E2 82 AC.
    static void appendUtf8(QByteArray &out, char32_t cp)
    {
        if (cp < 0x80) {
            out += static_cast<char>(cp);
        } else if (cp < 0x800) {
            out += static_cast<char>(0xC0 | (cp >> 6));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        } else if (cp < 0x10000) {
            out += static_cast<char>(0xE0 | (cp >> 12));
            out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (cp >> 18));
            out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        }
    }

    // Reads exactly four hex digits of either case, the first being the highest. At a bad digit
    // m_p has already moved, so a caller that wants to go on must restore it.
    bool readHex4(char32_t &cp)
    {
        if (m_end - m_p < 4)
            return false;
        cp = 0;
        for (int k = 0; k < 4; ++k) {
            const char c = *m_p++;
            cp <<= 4;
            if (c >= '0' && c <= '9')
                cp |= static_cast<char32_t>(c - '0');
            else if (c >= 'a' && c <= 'f')
                cp |= static_cast<char32_t>(c - 'a' + 10);
            else if (c >= 'A' && c <= 'F')
                cp |= static_cast<char32_t>(c - 'A' + 10);
            else
                return false;
        }
        return true;
    }

    // Text without a backslash is decoded straight from the source bytes. The first backslash
    // switches to a buffer that starts with the bytes scanned so far and takes the rest one
    // character at a time.
    bool readString(QString &out)
    {
        if (!expect('"'))
            return false;
        const char *start = m_p;
        // Raw control characters are taken as they are, as Qt's reader does.
        while (m_p < m_end && *m_p != '"' && *m_p != '\\')
            ++m_p;
        if (m_p >= m_end)
            return false;
        if (*m_p == '"') {
            if (!isWellFormedUtf8(start, m_p - start))
                return false;
            // As Qt's reader: a text without escapes drops a mark that opens it.
            out = QString::fromUtf8(start, m_p - start);
            ++m_p;
            return true;
        }
        // With escapes: decode into UTF-8 first.
        QByteArray buf(start, m_p - start);
        // An escaped quote is consumed together with its backslash inside the loop, so a quote
        // seen by this condition is the closing one.
        while (m_p < m_end && *m_p != '"') {
            const char c = *m_p++;
            if (c != '\\') {
                buf += c;
                continue;
            }
            if (m_p >= m_end)
                return false;
            const char e = *m_p++;
            switch (e) {
            case '"': buf += '"'; break;
            case '\\': buf += '\\'; break;
            case '/': buf += '/'; break;
            case 'b': buf += '\b'; break;
            case 'f': buf += '\f'; break;
            case 'n': buf += '\n'; break;
            case 'r': buf += '\r'; break;
            case 't': buf += '\t'; break;
            case 'u': {
                char32_t cp = 0;
                if (!readHex4(cp))
                    return false;
                if (cp >= 0xD800 && cp <= 0xDBFF && m_end - m_p >= 6 && m_p[0] == '\\' && m_p[1] == 'u') {
                    const char *save = m_p;
                    m_p += 2;
                    char32_t low = 0;
                    if (readHex4(low) && low >= 0xDC00 && low <= 0xDFFF)
                        cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
                    else
                        m_p = save;
                }
                // A joined pair is 0x10000 or more, so a value still in this range stands alone.
                // Encoded as it is, it would make the check after the loop refuse the whole
                // string.
                if (cp >= 0xD800 && cp <= 0xDFFF)
                    cp = 0xFFFD; // half a pair
                appendUtf8(buf, cp);
                break;
            }
            default:
                return false;
            }
        }
        // Escapes append complete sequences, so only raw bytes of the text can fail here. The
        // check waits until the end because a raw multi-byte sequence arrives in the buffer byte
        // by byte.
        if (m_p >= m_end || !isWellFormedUtf8(buf.constData(), buf.size()))
            return false;
        ++m_p;
        // With escapes, as Qt's reader, every letter is kept, a byte-order mark too.
        out = Json::utf8Text(buf);
        return true;
    }

    // Walks the JSON number grammar first and converts afterwards, because from_chars by itself is
    // looser than JSON. After a leading zero no further digit is taken: 01 reads as 0 and the
    // caller then meets a 1 where it wants a comma or a bracket, and refuses.
    bool readNumber(Value &v)
    {
        const char *start = m_p;
        if (m_p < m_end && *m_p == '-')
            ++m_p;
        if (m_p >= m_end || !(*m_p >= '0' && *m_p <= '9'))
            return false;
        if (*m_p == '0')
            ++m_p;
        else
            while (m_p < m_end && *m_p >= '0' && *m_p <= '9')
                ++m_p;
        bool integral = true;
        if (m_p < m_end && *m_p == '.') {
            integral = false;
            ++m_p;
            if (m_p >= m_end || !(*m_p >= '0' && *m_p <= '9'))
                return false;
            while (m_p < m_end && *m_p >= '0' && *m_p <= '9')
                ++m_p;
        }
        if (m_p < m_end && (*m_p == 'e' || *m_p == 'E')) {
            integral = false;
            ++m_p;
            if (m_p < m_end && (*m_p == '+' || *m_p == '-'))
                ++m_p;
            if (m_p >= m_end || !(*m_p >= '0' && *m_p <= '9'))
                return false;
            while (m_p < m_end && *m_p >= '0' && *m_p <= '9')
                ++m_p;
        }
        // Whole numbers stay exact as qint64. One that does not fit, such as 9223372036854775808,
        // falls through and is read as a double, with the precision that has.
        if (integral) {
            const auto r = std::from_chars(start, m_p, v.i);
            if (r.ec == std::errc() && r.ptr == m_p) {
                v.kind = Value::Integer;
                return true;
            }
        }
        const auto r = std::from_chars(start, m_p, v.d);
        if (r.ptr != m_p && r.ec != std::errc::result_out_of_range)
            return false;
        if (r.ec == std::errc::result_out_of_range)
            v.d = (*start == '-' ? -1.0 : 1.0) * HUGE_VAL;
        v.kind = Value::Real;
        return true;
    }

    // Compares only as many bytes as remain. What follows the word is left to the caller, so truex
    // fails at the x, where a separator is due.
    bool readLiteral(const char *word, qsizetype length)
    {
        if (m_end - m_p < length || std::memcmp(m_p, word, static_cast<size_t>(length)) != 0)
            return false;
        m_p += length;
        return true;
    }

    // A value inside `depth` lists and objects; a member of an item or unit is
    // at depth 0. Records never hold a value nested deeper than
    // ItemRecord::kMaxNesting (they leave such members out), so a deeper one
    // is refused.
    bool readValue(Value &v, int depth)
    {
        skipSpace();
        if (m_p >= m_end)
            return false;
        // Tested before the bracket is consumed, so the limit also bounds how deep readValue,
        // readObject and readArray can call each other.
        if ((*m_p == '{' || *m_p == '[') && depth >= ItemRecord::kMaxNesting)
            return false;
        switch (*m_p) {
        case '"':
            v.kind = Value::String;
            return readString(v.s);
        case '{': {
            QJsonObject o;
            if (!readObject(o, depth + 1))
                return false;
            v.kind = Value::Composite;
            v.composite = o;
            return true;
        }
        case '[': {
            QJsonArray a;
            if (!readArray(a, depth + 1))
                return false;
            v.kind = Value::Composite;
            v.composite = a;
            return true;
        }
        case 't':
            v.kind = Value::Bool;
            v.b = true;
            return readLiteral("true", 4);
        case 'f':
            v.kind = Value::Bool;
            v.b = false;
            return readLiteral("false", 5);
        case 'n':
            v.kind = Value::Null;
            return readLiteral("null", 4);
        default:
            return readNumber(v);
        }
    }

    // A member name: a view into the text, or into `unescaped` when it has escapes.
    bool readKey(QByteArrayView &key, QByteArray &unescaped)
    {
        // key is valid only as long as the text and unescaped are, and unescaped must not change
        // while key is in use.
        skipSpace();
        if (m_p >= m_end || *m_p != '"')
            return false;
        const char *start = m_p + 1;
        const char *q = start;
        while (q < m_end && *q != '"' && *q != '\\')
            ++q;
        if (q < m_end && *q == '"') {
            if (!isWellFormedUtf8(start, q - start))
                return false;
            key = QByteArrayView(start, q - start);
            // As Qt's reader: a name without escapes drops a mark that opens it.
            if (key.startsWith("\xEF\xBB\xBF"))
                key = key.sliced(3);
            m_p = q + 1;
            return true;
        }
        // Only q has moved so far, so readString starts over at the opening quote. It decodes the
        // escapes, so a known name spelled with them still matches, and it refuses a name that is
        // never closed.
        QString text;
        if (!readString(text))
            return false;
        unescaped = text.toUtf8();
        key = unescaped;
        return true;
    }

    // Calls onMember(key, reader) for each member; the callback reads the value.
    template <typename OnMember>
    bool readMembers(OnMember onMember)
    {
        // onMember is called with m_p just after the colon and must consume exactly one value; the
        // separator is then checked here. Returning false from it stops the whole object.
        if (!expect('{'))
            return false;
        skipSpace();
        if (m_p < m_end && *m_p == '}') {
            ++m_p;
            return true;
        }
        for (;;) {
            // The key as the bytes of the text: no string is built for the
            // members the reader knows by name.
            QByteArrayView key;
            // Declared inside the loop next to key, which may point into it. Both end with the
            // member, so onMember must not keep the view.
            QByteArray unescaped;
            if (!readKey(key, unescaped) || !expect(':'))
                return false;
            if (!onMember(key))
                return false;
            skipSpace();
            if (m_p >= m_end)
                return false;
            if (*m_p == '}') {
                ++m_p;
                return true;
            }
            if (*m_p != ',')
                return false;
            // The next pass demands a quoted name, so a comma right before the closing brace is
            // refused.
            ++m_p;
        }
    }

    bool readObject(QJsonObject &o, int depth)
    {
        return readMembers([&](QByteArrayView key) {
            Value v;
            if (!readValue(v, depth))
                return false;
            insertMember(o, key, v.toJson());
            return true;
        });
    }

    // Elements are read at the depth given, which readValue has already raised by one. The empty
    // list is handled before the loop, because the loop expects an element at once and so also
    // refuses a comma before the closing bracket.
    bool readArray(QJsonArray &a, int depth)
    {
        if (!expect('['))
            return false;
        skipSpace();
        if (m_p < m_end && *m_p == ']') {
            ++m_p;
            return true;
        }
        for (;;) {
            Value v;
            if (!readValue(v, depth))
                return false;
            a.append(v.toJson());
            skipSpace();
            if (m_p >= m_end)
                return false;
            if (*m_p == ']') {
                ++m_p;
                return true;
            }
            if (*m_p != ',')
                return false;
            ++m_p;
        }
    }

    // Mirrors UomDetail::fromJson.
    bool readUom(UomDetail &u)
    {
        // Each value is parsed before the name is looked at, so a malformed one fails even under
        // an unknown name. A conversion factor that is null becomes 1.0. Names not listed are kept
        // in extra.
        return readMembers([&](QByteArrayView key) {
            Value v;
            if (!readValue(v, 0))
                return false;
            if (key == QByteArrayView("uom"))
                u.uom = v.text();
            else if (key == QByteArrayView("conversion_factor"))
                u.conversionFactor = v.kind == Value::Null ? 1.0 : v.number(1.0);
            else if (key == QByteArrayView("price"))
                u.price = v.number();
            else if (key == QByteArrayView("barcode"))
                u.barcode = v.text();
            else if (key == QByteArrayView("is_custom_rate"))
                u.isCustomRate = Json::boolean(v.toJson());
            else if (key == QByteArrayView("standard_price"))
                u.standardPrice = v.number();
            else
                insertMember(u.extra, key, v.toJson());
            return true;
        });
    }

    // Mirrors ItemRecord::fromJson.
    bool readItem(ItemRecord &r)
    {
        // Stays false when the name is absent or null; decides the fallback after the members are
        // read.
        bool hasName = false;
        const bool ok = readMembers([&](QByteArrayView key) {
            // Handled before the general readValue, because the units go directly into UomDetail
            // objects instead of through a QJsonArray. Entries of the list that are not objects
            // are parsed and dropped.
            if (key == QByteArrayView("uom_details")) {
                skipSpace();
                if (m_p < m_end && *m_p == '[') {
                    ++m_p;
                    skipSpace();
                    if (m_p < m_end && *m_p == ']') {
                        ++m_p;
                        return true;
                    }
                    for (;;) {
                        skipSpace();
                        if (m_p < m_end && *m_p == '{') {
                            UomDetail u;
                            if (!readUom(u))
                                return false;
                            r.uomDetails.append(std::move(u));
                        } else {
                            Value ignored;
                            if (!readValue(ignored, 0))
                                return false;
                        }
                        skipSpace();
                        if (m_p >= m_end)
                            return false;
                        if (*m_p == ']') {
                            ++m_p;
                            return true;
                        }
                        if (*m_p != ',')
                            return false;
                        ++m_p;
                    }
                }
                Value ignored; // not a list: no units
                return readValue(ignored, 0);
            }
            Value v;
            if (!readValue(v, 0))
                return false;
            if (key == QByteArrayView("item_code")) {
                r.itemCode = v.text();
            } else if (key == QByteArrayView("item_name")) {
                // A null name counts as none. An empty text does count as a name and is kept.
                hasName = v.kind != Value::Null;
                if (hasName)
                    r.itemName = v.text();
            } else if (key == QByteArrayView("item_group")) {
                if (v.kind != Value::Null)
                    r.itemGroup = v.text();
            } else if (key == QByteArrayView("stock")) {
                // A whole number fills both stock fields here without building a QJsonValue;
                // fractions, text and other kinds are left to setStock.
                if (v.kind == Value::Integer) {
                    r.stock = v.i;
                    r.stockQuantity = static_cast<double>(v.i);
                } else {
                    r.setStock(v.toJson());
                }
            } else if (key == QByteArrayView("stock_uom")) {
                if (v.kind != Value::Null)
                    r.stockUom = v.text();
            } else if (key == QByteArrayView("is_stock_item")) {
                // Presence and the raw value are kept beside the flag, so a value that is not 1
                // can still be told from a missing member. The fallback of -1 keeps a value that
                // is not a number from counting as 1.
                r.hasIsStockItem = true;
                r.rawIsStockItem = v.toJson();
                r.isStockItem = Json::integer(r.rawIsStockItem, -1) == 1;
            } else if (key == QByteArrayView("barcode")) {
                r.barcode = v.text();
            } else if (key == QByteArrayView("image")) {
                r.image = v.text();
            } else if (key == QByteArrayView("price")) {
                r.price = v.number();
            } else {
                insertMember(r.extra, key, v.toJson());
            }
            return true;
        });
        // Has to wait until the object is read through, since item_code may come after item_name.
        // It also runs after a failure, where the record is thrown away by readElements.
        if (!hasName)
            r.itemName = r.itemCode;
        return ok;
    }

    const char *m_p;
    const char *m_end;
    // One instance for each Reader: readElements passes the items of a run through it one after
    // another before they are stored.
    SharedStrings m_shared;
};

} // namespace

namespace ItemCatalogueJson {

// Commas go only between the items of this range, so text from neighbouring ranges has to be
// joined with a comma by the caller. An empty range gives empty text.
QByteArray encodeRange(const QList<ItemRecord> &items, qsizetype from, qsizetype to)
{
    QByteArray out;
    // A size hint to save reallocations; out grows past it when the items are longer.
    out.reserve((to - from) * 450);
    for (qsizetype i = from; i < to; ++i) {
        if (i > from)
            out += ',';
        items.at(i).appendJson(out);
    }
    return out;
}

// Follows only strings and bracket depth and does not check the values; decodeRange does that for
// each range.
QList<Range> splitTopLevel(const QByteArray &json, int parts)
{
    // One pass that follows strings and nesting; the commas between the
    // elements of the outer list are where the text may be cut.
    QList<qsizetype> commas;
    const char *p = json.constData();
    const qsizetype n = json.size();
    qsizetype i = 0;
    while (i < n && isSpace(p[i]))
        ++i;
    if (i >= n || p[i] != '[')
        return {};
    const qsizetype open = i;
    int depth = 0;
    bool inString = false;
    qsizetype close = -1;
    // Starts on the opening bracket itself, which brings depth to 1, and stops as soon as the
    // matching close is found.
    for (; i < n && close < 0; ++i) {
        const char c = p[i];
        // Brackets and commas inside a string mean nothing. The character after a backslash is
        // skipped, so an escaped quote does not end the string.
        if (inString) {
            if (c == '\\')
                ++i;
            else if (c == '"')
                inString = false;
            continue;
        }
        switch (c) {
        case '"': inString = true; break;
        case '[': case '{': ++depth; break;
        case ']': case '}':
            if (--depth == 0)
                close = i;
            break;
        // At depth 1 a comma separates elements of the outer list; deeper ones belong to nested
        // values.
        case ',':
            if (depth == 1)
                commas << i;
            break;
        default: break;
        }
    }
    // Still unset when the text ends inside a string or before the outer list is closed.
    if (close < 0)
        return {};
    for (qsizetype j = close + 1; j < n; ++j)
        if (!isSpace(p[j]))
            return {};

    QList<Range> ranges;
    qsizetype from = open + 1;
    // Elements for each range, rounded up. Ten elements have nine commas, so three parts give (9 +
    // 1 + 2) / 3 = 4, cuts at the commas with index 3 and 7, and ranges of 4, 4 and 2 elements.
    // Rounding up can leave fewer ranges than parts: four elements in three parts make two ranges.
    const qsizetype per = (commas.size() + 1 + parts - 1) / std::max(1, parts);
    for (qsizetype c = per - 1; c < commas.size(); c += per) {
        ranges.append({from, commas.at(c)});
        from = commas.at(c) + 1;
    }
    // The last range takes what is left up to the closing bracket. For an empty list it is the
    // only one and holds no elements.
    ranges.append({from, close});
    return ranges;
}

// Looks only at the two outer brackets and near the cutting points, so a range it returns is a
// guess until decodeRange has read it.
QList<Range> guessTopLevel(const QByteArray &json, int parts)
{
    const std::string_view text(json.constData(), static_cast<size_t>(json.size()));
    qsizetype open = 0;
    while (open < json.size() && isSpace(text[static_cast<size_t>(open)]))
        ++open;
    qsizetype close = json.size() - 1;
    while (close > open && isSpace(text[static_cast<size_t>(close)]))
        --close;
    // The first test also covers empty text, where close is -1, and must come before the two
    // lookups.
    if (close <= open || text[static_cast<size_t>(open)] != '[' || text[static_cast<size_t>(close)] != ']')
        return {};
    QList<Range> ranges;
    qsizetype from = open + 1;
    for (int k = 1; k < parts; ++k) {
        // With 1000 bytes between the brackets and four parts the searches aim 250, 500 and 750
        // bytes in. If the first cut lands at 600, the second search starts just behind it, so
        // ranges never overlap.
        size_t at = static_cast<size_t>(std::max(from, open + 1 + (close - open - 1) * k / parts));
        qsizetype cut = -1;
        for (;;) {
            // Every item the writer writes ends with its list of units: "]}".
            const size_t hit = text.find("]},{\"", at);
            // hit + 5 is the character behind the quote; it has to lie before the closing bracket,
            // since it is looked at next.
            if (hit == std::string_view::npos || static_cast<qsizetype>(hit) + 5 >= close)
                break;
            // After a closing quote only , : ] } or a space may follow: any
            // other character means this quote opens a string, here a key.
            const char next = text[hit + 5];
            // A string value that ends in ]},{ shows the same five characters, but its quote
            // closes the string and is followed by a comma or a bracket. A real hit is cut at hit
            // + 2, the comma between the two objects.
            if (next != ',' && next != ':' && next != ']' && next != '}' && !isSpace(next)) {
                cut = static_cast<qsizetype>(hit) + 2;
                break;
            }
            at = hit + 1;
        }
        // No usable place from here to the end, so the later positions would find none either; the
        // rest becomes one last range.
        if (cut < 0)
            break;
        ranges.append({from, cut});
        from = cut + 1;
    }
    ranges.append({from, close});
    return ranges;
}

std::optional<QList<ItemRecord>> decodeRange(const QByteArray &json, Range range, qsizetype *elements)
{
    // Tested before any pointer is formed from the offsets. An empty range passes and yields an
    // empty list.
    if (range.from < 0 || range.to > json.size() || range.from > range.to)
        return std::nullopt;
    Reader reader(json.constData() + range.from, json.constData() + range.to);
    QList<ItemRecord> items;
    // Only a hint for the number of items; the list grows if the items turn out shorter.
    items.reserve((range.to - range.from) / 400 + 1);
    if (!reader.readElements(items, elements))
        return std::nullopt;
    return items;
}

std::optional<QList<ItemRecord>> decode(const QByteArray &json)
{
    // With one part the step equals the number of elements, so no comma is cut and a list gives
    // exactly one range. Any other count means the text was not a list.
    const QList<Range> ranges = splitTopLevel(json, 1);
    if (ranges.size() != 1)
        return std::nullopt;
    return decodeRange(json, ranges.first());
}

namespace {

bool isAscii(QByteArrayView utf8)
{
    const char *p = utf8.data();
    const qsizetype n = utf8.size();
    qsizetype i = 0;
    // Gathers the bits of all bytes and tests them once at the end, with no branch in the loop.
    quint64 any = 0;
    for (; i + 8 <= n; i += 8) {
        quint64 word;
        std::memcpy(&word, p + i, 8);
        any |= word;
    }
    // The last few bytes are merged into the lowest byte of any, whose top bit the mask covers as
    // well.
    for (; i < n; ++i)
        any |= static_cast<uchar>(p[i]);
    return (any & 0x8080808080808080ULL) == 0;
}

} // namespace

qsizetype utf16Length(QByteArrayView utf8)
{
    if (isAscii(utf8))
        return utf8.size();
    // One unit per sequence, two for the four-byte ones: count the lead bytes.
    qsizetype units = 0;
    for (const char c : utf8) {
        const auto b = static_cast<uchar>(c);
        // Counts well-formed text only. In the text a, é, 😀, which is seven bytes long, there are
        // three lead bytes, and the last is 0xF0, which adds one more: four units.
        units += (b & 0xC0) != 0x80;
        units += b >= 0xF0;
    }
    return units;
}

// units must be above zero, as the ASCII loop advances by it. The first piece starts at 0 and is
// not listed, so text that fits in one piece gives an empty list.
QList<qsizetype> pieceStarts(QByteArrayView utf8, qsizetype units)
{
    QList<qsizetype> starts;
    if (isAscii(utf8)) {
        // In ASCII text bytes and units are the same: ten bytes in pieces of four start at 4 and
        // 8.
        for (qsizetype at = units; at < utf8.size(); at += units)
            starts << at;
        return starts;
    }
    const auto *p = reinterpret_cast<const uchar *>(utf8.data());
    const qsizetype n = utf8.size();
    qsizetype at = 0;
    qsizetype count = 0; // units in the current piece
    while (at < n) {
        const uchar b = p[at];
        // The lead byte gives the length of the sequence. A stray continuation byte counts as one,
        // so the loop still moves on.
        const qsizetype length = b < 0x80 ? 1 : b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : b >= 0xC0 ? 2 : 1;
        const qsizetype width = b >= 0xF0 ? 2 : 1;
        // The cut goes before a character that no longer fits whole. With three units, ab😀c fills
        // two, the emoji needs two more, so the next piece starts at byte 2 and holds the emoji
        // and the c.
        if (count + width > units) {
            starts << at;
            count = 0;
        }
        count += width;
        at += length;
    }
    return starts;
}

} // namespace ItemCatalogueJson
