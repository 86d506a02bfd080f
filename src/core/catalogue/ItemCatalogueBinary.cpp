/*
 * Turns lists of item records into a compact byte value and back. On the way out, encodePart
 * writes a range of records through a Writer while a TextTable gathers repeated texts, then puts
 * counts, texts and records together behind a check, and join sets the header before the finished
 * parts. On the way in, parts cuts the value by its lengths alone, and decodePart verifies one
 * part and reads it with a bounded Reader. Fields carry no names or markers, so encodePart and
 * decodePart must handle them in exactly the same order. Parts share no state, so each can be
 * handled on its own thread. Damage found while reading gives nothing rather than a partial list.
 */
#include "core/catalogue/ItemCatalogueBinary.h"

#include "core/format/Json.h"

#include <QCryptographicHash>
#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QtEndian>
#include <cmath>
#include <cstring>
#include <limits>

namespace {

constexpr char kMagic[4] = {'\x7f', 'I', 'C', 'B'};
// 3: each part begins with the check of its bytes. 2: each record's stock
// fraction follows its whole stock. Values of 2 and 1 are still read, the
// stock of a 1 taken as whole.
constexpr quint32 kVersion = 3;
constexpr quint32 kFractionVersion = 2;
constexpr quint32 kWholeStockVersion = 1;
constexpr qsizetype kCheckSize = 8;

// Keeps the first 8 of the digest's 20 bytes. They are read as little-endian here and written back
// as little-endian by encodePart, so the stored bytes are the digest's own on every platform.
quint64 checkOf(QByteArrayView bytes)
{
    const QByteArray digest = QCryptographicHash::hash(bytes, QCryptographicHash::Sha1);
    return qFromLittleEndian<quint64>(digest.constData());
}

// These numbers are stored in the values, so existing ones must keep their meaning; a new tag goes
// at the end.
enum Tag : quint8 { Null = 0, False, True, Integer, Real, Text, Array, Object, Undefined, SharedText };
// Stored bits as well. The first two go in a record's flag byte, CustomRate in the separate flag
// byte of a unit.
enum Flag : quint8 { StockItem = 1, HasIsStockItem = 2, CustomRate = 4 };

class Writer
{
public:
    QByteArray out;

    template <typename T> void put(T v)
    {
        const T le = qToLittleEndian(v);
        out.append(reinterpret_cast<const char *>(&le), sizeof le);
    }
    // Counts, lengths and indexes as 7-bit groups, low first: most take one byte.
    void putVar(quint64 v)
    {
        // The high bit of a byte says that another group follows. 300 is written as AC 02: its low
        // seven bits are 2C, marked with 80, and the remaining 2 ends the number.
        while (v >= 0x80) {
            out.append(static_cast<char>((v & 0x7f) | 0x80));
            v >>= 7;
        }
        out.append(static_cast<char>(v));
    }
    // Interleaves the signs so that small negative numbers stay short too: 0, -1, 1, -2 become 0,
    // 1, 2, 3. Without this, -1 would fill all 64 bits and take ten bytes.
    void putSigned(qint64 v) { putVar((static_cast<quint64>(v) << 1) ^ static_cast<quint64>(v >> 63)); }
    // Prices, factors and quantities are mostly whole numbers: those go as integers.
    void putNumber(double v)
    {
        // Within these limits a double holds every whole number exactly, so the cast loses
        // nothing. NaN and the infinities fail the comparisons, and -0.0 is excluded because an
        // integer would drop its sign; all of them go as raw bits. 12.0 takes two bytes (0, then
        // 24), 2.5 takes nine.
        if (v > -9e15 && v < 9e15 && v == std::trunc(v) && !(v == 0 && std::signbit(v))) {
            out.append('\0');
            putSigned(static_cast<qint64>(v));
        } else {
            out.append('\1');
            putReal(v);
        }
    }
    void putReal(double v)
    {
        // Copying the bits keeps the value exact, with no passage through decimal text.
        quint64 bits;
        std::memcpy(&bits, &v, sizeof bits);
        put(bits);
    }
    void putText(const QString &s)
    {
        const QByteArray utf8 = s.toUtf8();
        // The length counts UTF-8 bytes, not characters. Null and empty texts both write 0, and
        // getText returns a null text for either.
        putVar(static_cast<quint64>(utf8.size()));
        out += utf8;
    }
};

// Texts shared by many records of one part, collected while the records are written.
class TextTable
{
public:
    // Gives a text its position in first-seen order, and the same position on every later call.
    // m_texts must keep that order, since the positions already written into records refer to it.
    quint32 index(const QString &s)
    {
        const auto it = m_index.constFind(s);
        if (it != m_index.constEnd())
            return *it;
        const auto i = static_cast<quint32>(m_texts.size());
        m_index.insert(s, i);
        m_texts << s;
        return i;
    }
    const QStringList &texts() const { return m_texts; }

private:
    QHash<QString, quint32> m_index;
    QStringList m_texts;
};

void writeValue(Writer &w, TextTable &table, const QJsonValue &v, int depth = 0);

void writeObject(Writer &w, TextTable &table, const QJsonObject &o, int depth = 0)
{
    w.putVar(static_cast<quint64>(o.size()));
    for (auto it = o.constBegin(); it != o.constEnd(); ++it) {
        // The key's position is stored plus one, because tableText takes 0 to mean no text.
        w.putVar(table.index(it.key()) + 1ULL);
        writeValue(w, table, it.value(), depth);
    }
}

// Texts nested in lists and objects (warehouse names and the like) repeat
// from record to record and go in the table; texts of the members themselves
// (descriptions) are mostly unique and are written in place.
void writeValue(Writer &w, TextTable &table, const QJsonValue &v, int depth)
{
    switch (v.type()) {
    case QJsonValue::Null: w.put(quint8(Null)); break;
    case QJsonValue::Bool: w.put(quint8(v.toBool() ? True : False)); break;
    // toInteger returns its argument when the number is not a whole one, so two different defaults
    // agree only for whole numbers: 7 gives 7 and 7, while 2.5 gives 0 and 1 and goes as Real.
    case QJsonValue::Double:
        // A whole number keeps all its digits (a double would round past 2^53).
        if (v.toInteger(0) == v.toInteger(1)) {
            w.put(quint8(Integer));
            w.putSigned(v.toInteger());
        } else {
            w.put(quint8(Real));
            w.putReal(v.toDouble());
        }
        break;
    case QJsonValue::String:
        if (depth > 0) {
            w.put(quint8(SharedText));
            w.putVar(table.index(v.toString()) + 1ULL);
        } else {
            w.put(quint8(Text));
            w.putText(v.toString());
        }
        break;
    case QJsonValue::Array: {
        const QJsonArray a = v.toArray();
        w.put(quint8(Array));
        w.putVar(static_cast<quint64>(a.size()));
        for (const QJsonValue &e : a)
            writeValue(w, table, e, depth + 1);
        break;
    }
    // The members of a nested object are one level deeper, which is what sends their texts to the
    // table.
    case QJsonValue::Object: w.put(quint8(Object)); writeObject(w, table, v.toObject(), depth + 1); break;
    case QJsonValue::Undefined: w.put(quint8(Undefined)); break;
    }
}

// Reads within [p, end); any read past the end marks the reader failed and yields zeros.
class Reader
{
public:
    Reader(const char *p, const char *end)
        : m_p(p)
        , m_end(end)
    {
    }
    bool ok() const { return m_ok; }
    bool atEnd() const { return m_p == m_end; }
    qsizetype left() const { return m_end - m_p; }
    // Moving to the end makes a failure last: each later read of a byte or more finds nothing left
    // and yields zero. Callers can therefore read several fields and test ok() once. atEnd() is
    // also true after a failure, so it proves nothing without ok().
    void fail() { m_ok = false; m_p = m_end; }
    void skip(qsizetype n)
    {
        if (n > left())
            fail();
        else
            m_p += n;
    }

    template <typename T> T get()
    {
        if (left() < static_cast<qsizetype>(sizeof(T))) {
            fail();
            return T{};
        }
        const T v = qFromLittleEndian<T>(m_p);
        m_p += sizeof(T);
        return v;
    }
    quint64 getVar()
    {
        quint64 v = 0;
        // Ten groups of seven bits are enough for 64 bits. AC 02 reads back as 44 + (2 << 7) =
        // 300.
        for (int shift = 0; shift < 64; shift += 7) {
            const quint8 b = get<quint8>();
            if (!m_ok)
                return 0;
            v |= static_cast<quint64>(b & 0x7f) << shift;
            if (!(b & 0x80))
                return v;
        }
        // The tenth byte still announced another one, which putVar never writes.
        fail();
        return 0;
    }
    qint64 getSigned()
    {
        const quint64 z = getVar();
        // Undoes putSigned: the lowest bit becomes a mask of all zeros or all ones. For 3, the
        // half is 1 and the mask all ones, which gives -2.
        return static_cast<qint64>((z >> 1) ^ (~(z & 1) + 1));
    }
    double getNumber()
    {
        switch (get<quint8>()) {
        case 0: return static_cast<double>(getSigned());
        case 1: return getReal();
        default: fail(); return 0;
        }
    }
    double getReal()
    {
        const quint64 bits = get<quint64>();
        double v;
        std::memcpy(&v, &bits, sizeof v);
        return v;
    }
    QString getText()
    {
        const quint64 n = getVar();
        if (n == 0)
            return QString();
        // Compared as unsigned before the cast, so that an enormous length cannot turn into a
        // negative size.
        if (static_cast<quint64>(n) > static_cast<quint64>(left())) {
            fail();
            return QString();
        }
        QString s = Json::utf8Text(QByteArrayView(m_p, static_cast<qsizetype>(n)));
        m_p += static_cast<qsizetype>(n);
        return s;
    }
    // A count of things each at least `minSize` bytes long: refused when more than could fit.
    quint32 getCount(qsizetype minSize)
    {
        return bounded(get<quint32>(), minSize);
    }
    quint32 getVarCount(qsizetype minSize)
    {
        const quint64 n = getVar();
        // A count beyond 32 bits is swapped for a number that bounded always refuses, instead of
        // being cut down to a plausible small one.
        return bounded(n > std::numeric_limits<quint32>::max() ? std::numeric_limits<quint64>::max() / 2 : n, minSize);
    }

private:
    // Keeps a damaged count from causing a huge reserve or a very long loop. The division comes
    // first so that the product cannot overflow; minSize must be above 0. With 100 bytes left and
    // a minSize of 11, a count of 9 passes (99 bytes) and 10 is refused.
    quint32 bounded(quint64 n, qsizetype minSize)
    {
        if (n > std::numeric_limits<quint32>::max() / static_cast<quint64>(minSize)
            || n * static_cast<quint64>(minSize) > static_cast<quint64>(left())) {
            fail();
            return 0;
        }
        return static_cast<quint32>(n);
    }

    const char *m_p;
    const char *m_end;
    bool m_ok = true;
};

QString tableText(Reader &r, const QStringList &texts)
{
    const quint64 i = r.getVar(); // 0: no text, else index + 1
    if (i == 0)
        return QString();
    // Equal to the size is still valid because of the added one: three texts are referred to as 1
    // to 3.
    if (i > static_cast<quint64>(texts.size())) {
        r.fail();
        return QString();
    }
    return texts.at(static_cast<qsizetype>(i - 1));
}

QJsonValue readValue(Reader &r, const QStringList &texts, int depth);

// Members whose values sit inside `depth` lists and objects; a member of a
// record is at depth 0.
QJsonObject readObject(Reader &r, const QStringList &texts, int depth)
{
    QJsonObject o;
    // A member takes at least two bytes: one for its key's index and one for its value's tag.
    const quint32 n = r.getVarCount(2);
    for (quint32 i = 0; i < n && r.ok(); ++i) {
        const QString key = tableText(r, texts);
        o.insert(key, readValue(r, texts, depth));
    }
    return o;
}

// Records never hold a value nested deeper than ItemRecord::kMaxNesting (they
// leave such members out), so a deeper one is damage.
QJsonValue readValue(Reader &r, const QStringList &texts, int depth)
{
    const quint8 tag = r.get<quint8>();
    // Tested before going down a level, so damaged bytes cannot drive the recursion arbitrarily
    // deep. depth counts the lists and objects already around this value.
    if ((tag == Array || tag == Object) && depth >= ItemRecord::kMaxNesting) {
        r.fail();
        return {};
    }
    switch (tag) {
    case Null: return QJsonValue(QJsonValue::Null);
    case False: return false;
    case True: return true;
    case Integer: return QJsonValue(r.getSigned());
    case Real: return r.getReal();
    case Text: return r.getText();
    case Array: {
        QJsonArray a;
        const quint32 n = r.getVarCount(1);
        for (quint32 i = 0; i < n && r.ok(); ++i)
            a.append(readValue(r, texts, depth + 1));
        return a;
    }
    case Object: return readObject(r, texts, depth + 1);
    case Undefined: return QJsonValue(QJsonValue::Undefined);
    case SharedText: return tableText(r, texts);
    default: r.fail(); return {};
    }
}

} // namespace

namespace ItemCatalogueBinary {

bool isBinary(QByteArrayView value)
{
    // The size is tested first because memcmp reads four bytes regardless.
    return value.size() >= 4 && std::memcmp(value.data(), kMagic, 4) == 0;
}

// The range must lie within the list. Records go to a buffer of their own because the text table,
// which stands before them in the part, is complete only after the last record is written.
QByteArray encodePart(const QList<ItemRecord> &items, qsizetype from, qsizetype to)
{
    TextTable table;
    Writer records;
    // 0 stands for a null text, so the positions of real texts start at 1.
    auto shared = [&table](const QString &s) { return s.isNull() ? 0ULL : table.index(s) + 1ULL; };
    for (qsizetype k = from; k < to; ++k) {
        const ItemRecord &item = items.at(k);
        records.putText(item.itemCode);
        records.putText(item.itemName);
        records.putVar(shared(item.itemGroup));
        records.putSigned(item.stock);
        // The fraction alone: 0 for whole stock, and exact (stock is its whole part).
        records.putNumber(item.stockWithFraction() - static_cast<double>(item.stock));
        records.putVar(shared(item.stockUom));
        records.put(quint8((item.isStockItem ? StockItem : 0) | (item.hasIsStockItem ? HasIsStockItem : 0)));
        // Written only when the flag is set; decodePart tests the same flag to know whether a
        // value follows.
        if (item.hasIsStockItem)
            writeValue(records, table, item.rawIsStockItem);
        records.putText(item.barcode);
        records.putText(item.image);
        records.putNumber(item.price);
        writeObject(records, table, item.extra);
        records.putVar(static_cast<quint64>(item.uomDetails.size()));
        for (const UomDetail &u : item.uomDetails) {
            records.putVar(shared(u.uom));
            records.putNumber(u.conversionFactor);
            records.putNumber(u.price);
            records.putVar(shared(u.barcode));
            records.put(quint8(u.isCustomRate ? CustomRate : 0));
            records.putNumber(u.standardPrice);
            writeObject(records, table, u.extra);
        }
    }
    Writer w;
    w.put(quint64(0)); // the check, once the rest is written
    w.put(static_cast<quint32>(to - from));
    w.put(static_cast<quint32>(table.texts().size()));
    for (const QString &s : table.texts())
        w.putText(s);
    w.out.reserve(w.out.size() + records.out.size());
    w.out += records.out;
    // Computed over everything after the check's own 8 bytes, so it must come last; any byte
    // changed after this point would make the part unreadable.
    const quint64 check = qToLittleEndian(checkOf(QByteArrayView(w.out).sliced(kCheckSize)));
    std::memcpy(w.out.data(), &check, sizeof check);
    return w.out;
}

// itemCount must equal the sum of the counts inside the parts, or parts() refuses the whole value.
QByteArray join(const QList<QByteArray> &parts, qsizetype itemCount)
{
    Writer w;
    // The header's 16 bytes: the magic and three 32-bit numbers. Each part adds 8 for its length.
    qsizetype size = 16;
    for (const QByteArray &p : parts)
        size += 8 + p.size();
    w.out.reserve(size);
    w.out.append(kMagic, 4);
    w.put(kVersion);
    w.put(static_cast<quint32>(itemCount));
    w.put(static_cast<quint32>(parts.size()));
    for (const QByteArray &p : parts) {
        w.put(static_cast<quint64>(p.size()));
        w.out += p;
    }
    return w.out;
}

// Reads only the header, the lengths and each part's item count. The checks are picked up here but
// verified in decodePart, which keeps this step cheap even for a large value.
std::optional<QList<Part>> parts(QByteArrayView value)
{
    if (!isBinary(value))
        return std::nullopt;
    Reader r(value.data() + 4, value.data() + value.size());
    const quint32 version = r.get<quint32>();
    if (version != kVersion && version != kFractionVersion && version != kWholeStockVersion)
        return std::nullopt;
    const qsizetype checkSize = version >= kVersion ? kCheckSize : 0;
    const quint32 items = r.get<quint32>();
    const quint32 n = r.getCount(12);
    QList<Part> out;
    // 64 bits wide, so that damaged 32-bit counts cannot wrap around to a matching sum.
    quint64 counted = 0;
    for (quint32 i = 0; i < n && r.ok(); ++i) {
        const quint64 length = r.get<quint64>();
        // Even an empty part holds its two 32-bit counts, plus the check where the version has
        // one.
        if (!r.ok() || length < 8 + static_cast<quint64>(checkSize) || length > static_cast<quint64>(r.left()))
            return std::nullopt;
        Part p;
        p.version = version;
        // The reader's position, measured from the start of the value. In a version 3 value the
        // first part starts at 24 (header 16, length 8), and its records' range at 32, once the
        // check is passed over.
        p.from = value.size() - r.left();
        p.to = p.from + static_cast<qsizetype>(length);
        if (checkSize > 0) {
            p.check = qFromLittleEndian<quint64>(value.data() + p.from);
            p.from += checkSize;
        }
        Reader head(value.data() + p.from, value.data() + p.to);
        p.items = head.get<quint32>();
        counted += static_cast<quint64>(p.items);
        out << p;
        r.skip(static_cast<qsizetype>(length));
    }
    // Bytes left over, or a total that differs from the header's, mean the value is not as join
    // wrote it.
    if (!r.ok() || !r.atEnd() || counted != items)
        return std::nullopt;
    return out;
}

std::optional<QList<ItemRecord>> decodePart(QByteArrayView value, Part part)
{
    // Must come before the check, which slices the value by these bounds.
    if (part.from < 0 || part.to > value.size() || part.from > part.to)
        return std::nullopt;
    if (part.check && checkOf(value.sliced(part.from, part.to - part.from)) != *part.check)
        return std::nullopt;
    // A part of a version that carries checks is not accepted without one.
    if (!part.check && part.version >= kVersion)
        return std::nullopt;
    Reader r(value.data() + part.from, value.data() + part.to);
    // 11 is a lower bound: even with every text empty, a record takes more bytes than that. The
    // same holds for the 7 used for units below.
    const quint32 count = r.getCount(11);
    const quint32 textCount = r.getCount(4);
    QStringList texts;
    texts.reserve(textCount);
    for (quint32 i = 0; i < textCount && r.ok(); ++i)
        texts << r.getText();
    QList<ItemRecord> items;
    items.reserve(count);
    for (quint32 k = 0; k < count && r.ok(); ++k) {
        ItemRecord item;
        item.itemCode = r.getText();
        item.itemName = r.getText();
        item.itemGroup = tableText(r, texts);
        item.stock = r.getSigned();
        // The whole part and the fraction are added up again: 7.25 was stored as 7 and 0.25. A
        // version 1 value has no fraction to read, and trying to would shift every field after it.
        item.stockQuantity = static_cast<double>(item.stock);
        if (part.version >= kFractionVersion)
            item.stockQuantity += r.getNumber();
        item.stockUom = tableText(r, texts);
        const quint8 flags = r.get<quint8>();
        item.isStockItem = flags & StockItem;
        item.hasIsStockItem = flags & HasIsStockItem;
        if (item.hasIsStockItem)
            item.rawIsStockItem = readValue(r, texts, 0);
        item.barcode = r.getText();
        item.image = r.getText();
        item.price = r.getNumber();
        item.extra = readObject(r, texts, 0);
        const quint32 units = r.getVarCount(7);
        item.uomDetails.reserve(units);
        for (quint32 u = 0; u < units && r.ok(); ++u) {
            UomDetail d;
            d.uom = tableText(r, texts);
            d.conversionFactor = r.getNumber();
            d.price = r.getNumber();
            d.barcode = tableText(r, texts);
            d.isCustomRate = r.get<quint8>() & CustomRate;
            d.standardPrice = r.getNumber();
            d.extra = readObject(r, texts, 0);
            item.uomDetails.append(std::move(d));
        }
        items.append(std::move(item));
    }
    // The loops stop early on a failure, so items may be incomplete here. Leftover bytes are
    // refused too, as they mean that the counts and the content disagree.
    if (!r.ok() || !r.atEnd())
        return std::nullopt;
    return items;
}

// One part holds everything. An empty list still gives a valid value, which decodes to an empty
// list and not to nothing.
QByteArray encode(const QList<ItemRecord> &items)
{
    return join({encodePart(items, 0, items.size())}, items.size());
}

std::optional<QList<ItemRecord>> decode(QByteArrayView value)
{
    const std::optional<QList<Part>> ps = parts(value);
    if (!ps)
        return std::nullopt;
    QList<ItemRecord> all;
    for (const Part &p : *ps) {
        std::optional<QList<ItemRecord>> items = decodePart(value, p);
        // One bad part discards the parts already read, so a caller never mistakes a fragment for
        // the catalogue.
        if (!items)
            return std::nullopt;
        all.append(std::move(*items));
    }
    return all;
}

} // namespace ItemCatalogueBinary
