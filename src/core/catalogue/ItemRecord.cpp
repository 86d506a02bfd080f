/*
 * Converts catalogue items and their units of measure between JSON objects and typed members, and
 * writes them back either as a QJsonObject or straight as compact UTF-8 text. Reading sorts each
 * key into a typed member or into `extra`, and drops raw values that nest too deeply. Writing puts
 * `extra` down first and the typed members after it; an item's units go through the UomDetail
 * functions of the same name. Stock is held twice, as a whole number and as a real, and both
 * writers ask stockWithFraction() which value to store.
 */
#include "core/catalogue/ItemRecord.h"

#include "core/format/Json.h"
#include "core/platform/Logging.h"

#include <QJsonArray>
#include <QLocale>
#include <cmath>

namespace {
// The appendJson() functions spell these keys out again as literals, where they write a member and
// in their skip lists, so a key changed here has to change there too.
const QString kUom = QStringLiteral("uom");
const QString kFactor = QStringLiteral("conversion_factor");
const QString kPrice = QStringLiteral("price");
const QString kBarcode = QStringLiteral("barcode");
const QString kIsCustom = QStringLiteral("is_custom_rate");
const QString kStandard = QStringLiteral("standard_price");

const QString kCode = QStringLiteral("item_code");
const QString kName = QStringLiteral("item_name");
const QString kGroup = QStringLiteral("item_group");
const QString kStock = QStringLiteral("stock");
const QString kStockUom = QStringLiteral("stock_uom");
const QString kIsStock = QStringLiteral("is_stock_item");
const QString kImage = QStringLiteral("image");
const QString kUomDetails = QStringLiteral("uom_details");

// Whether a member can be kept: one that the stored catalogue could not read
// back is left out, and said. The member `name` of `o` names it in the log.
bool keepable(const QJsonValue &v, const QString &key, const QJsonObject &o, const QString &name)
{
    if (Json::nestsWithin(v, ItemRecord::kMaxNesting))
        return true;
    qCWarning(lcItemFetch).noquote() << LogSym::Warn << "Member" << key << "of" << Json::text(o.value(name))
                                     << "nests deeper than" << ItemRecord::kMaxNesting << "levels; left out";
    return false;
}
} // namespace

// Keys without a typed member land in `extra`, from where both writers return them; the nesting
// check applies just to those.
UomDetail UomDetail::fromJson(const QJsonObject &o)
{
    UomDetail u;
    // One pass over the members: typed ones are read, the others kept as sent.
    for (auto it = o.constBegin(); it != o.constEnd(); ++it) {
        const QString key = it.key();
        const QJsonValue v = it.value();
        if (key == kUom)
            u.uom = Json::text(v);
        else if (key == kFactor)
            // Not a number: 1, as the forms read it too. A number the stock
            // accounting cannot hold makes the unit unsellable (see factor()).
            u.conversionFactor = v.isNull() ? 1.0 : Json::number(v, 1.0);
        else if (key == kPrice)
            u.price = Json::number(v);
        else if (key == kBarcode)
            u.barcode = Json::text(v);
        else if (key == kIsCustom)
            u.isCustomRate = Json::boolean(v);
        else if (key == kStandard)
            u.standardPrice = Json::number(v);
        else if (keepable(v, key, o, kUom))
            u.extra.insert(key, v);
    }
    return u;
}

QJsonObject UomDetail::toJson() const
{
    // Starting from `extra` lets a typed member replace an entry of the same name.
    QJsonObject o = extra;
    o.insert(kUom, uom);
    o.insert(kFactor, conversionFactor);
    o.insert(kPrice, price);
    o.insert(kBarcode, barcode);
    if (isCustomRate) {
        o.insert(kIsCustom, true);
        o.insert(kStandard, standardPrice);
    }
    return o;
}

// The name's fallback to the code waits until the loop has ended, so it does not depend on the
// order of the members. A null group or stock unit keeps its default, as a missing one does.
ItemRecord ItemRecord::fromJson(const QJsonObject &o)
{
    ItemRecord r;
    bool hasName = false;
    for (auto it = o.constBegin(); it != o.constEnd(); ++it) {
        const QString key = it.key();
        const QJsonValue v = it.value();
        if (key == kCode) {
            r.itemCode = Json::text(v);
        } else if (key == kName) {
            // An explicit null falls back to the code, while an empty text counts as a name.
            hasName = !v.isNull();
            if (hasName)
                r.itemName = Json::text(v);
        } else if (key == kGroup) {
            if (!v.isNull())
                r.itemGroup = Json::text(v);
        } else if (key == kStock) {
            r.setStock(v);
        } else if (key == kStockUom) {
            if (!v.isNull())
                r.stockUom = Json::text(v);
        } else if (key != kUomDetails && !keepable(v, key, o, kCode)) {
            // From here on each value except `uom_details` has passed the nesting check, which
            // matters for `is_stock_item` and `extra`, both kept raw. The units are exempt because
            // UomDetail::fromJson() checks what it keeps raw itself.
            continue;
        } else if (key == kIsStock) {
            // Only a value read as 1 makes a stock item; 0, or one that falls back to -1, gives
            // false, whereas a missing key leaves the default true.
            r.hasIsStockItem = true;
            r.rawIsStockItem = v;
            r.isStockItem = Json::integer(v, -1) == 1;
        } else if (key == kBarcode) {
            r.barcode = Json::text(v);
        } else if (key == kImage) {
            r.image = Json::text(v);
        } else if (key == kPrice) {
            r.price = Json::number(v);
        } else if (key == kUomDetails) {
            // A value that is not an array gives no units, and entries that are not objects are
            // passed over.
            const QJsonArray uoms = v.toArray();
            r.uomDetails.reserve(uoms.size());
            for (const auto &u : uoms)
                if (u.isObject())
                    r.uomDetails.append(UomDetail::fromJson(u.toObject()));
        } else {
            r.extra.insert(key, v);
        }
    }
    if (!hasName)
        r.itemName = r.itemCode;
    return r;
}

// Text with a "." is parsed as a real, other text as an integer: "2.9" gives 2, " 12 " gives 12
// and "1.5e3" gives 1500, but "1e3" has no "." and fails the integer parse, so it gives nothing.
std::optional<qint64> ItemRecord::readStock(const QJsonValue &v)
{
    if (v.isDouble())
        return Whole::fromReal(v.toDouble());
    if (!v.isString())
        return std::nullopt;
    const QString s = v.toString().trimmed();
    bool ok = false;
    if (s.contains(u'.')) {
        const double d = s.toDouble(&ok);
        return ok ? Whole::fromReal(d) : std::nullopt;
    }
    // Integer text does not pass through a double, so no digits are rounded; the kLimit range is
    // therefore tested here on both sides.
    const qint64 n = s.toLongLong(&ok);
    return ok && n >= -Whole::kLimit && n <= Whole::kLimit ? std::optional<qint64>(n) : std::nullopt;
}

void ItemRecord::setStock(const QJsonValue &v)
{
    const std::optional<qint64> whole = readStock(v);
    stock = whole.value_or(0);
    // The real the whole stock was cut from; the whole stock itself when the
    // value does not read as one.
    const double real = Json::number(v, static_cast<double>(stock));
    // The real is kept only when cutting it gives the same whole number, as 2.9 does for stock 2.
    // Otherwise the two members would contradict each other.
    stockQuantity = whole && Whole::fromReal(real) == whole ? real : static_cast<double>(stock);
}

double ItemRecord::stockWithFraction() const
{
    // `stock` is a public member and can change alone, so the pair is compared again. Quantity 2.9
    // with stock 2 gives 2.9; once stock is set to 1, the whole part 2 no longer matches and the
    // result is 1.
    const std::optional<qint64> whole = Whole::fromReal(stockQuantity);
    return whole && *whole == stock ? stockQuantity : static_cast<double>(stock);
}

QJsonObject ItemRecord::toJson() const
{
    QJsonObject o = extra;
    o.insert(kCode, itemCode);
    o.insert(kName, itemName);
    o.insert(kGroup, itemGroup);
    // Stock 2 with quantity 2.9 is stored as 2.9, which setStock() splits into the same pair on
    // reading; a stock without a fraction stays an integer.
    const double stored = stockWithFraction();
    if (stored == static_cast<double>(stock))
        o.insert(kStock, stock);
    else
        o.insert(kStock, stored);
    o.insert(kStockUom, stockUom);
    // A key that was not received stays absent, so the record reads as a stock item again.
    if (hasIsStockItem)
        o.insert(kIsStock, rawIsStockItem);
    if (!barcode.isEmpty())
        o.insert(kBarcode, barcode);
    if (!image.isEmpty())
        o.insert(kImage, image);
    o.insert(kPrice, price);
    QJsonArray uoms;
    for (const auto &u : uomDetails)
        uoms.append(u.toJson());
    o.insert(kUomDetails, uoms);
    return o;
}

// ---- compact JSON, written straight from the members --------------------------
// The same text as QJsonDocument(toJson()).toJson(Compact) would give up to the
// order of members, without building the objects first (the whole catalogue is
// written this way, and it is tens of megabytes).

namespace {

// Bytes that need no escape are copied in runs: `plainFrom` marks the start of the run not yet
// written, and each escape flushes that run, then moves `plainFrom` past the escaped bytes.
// Scanning UTF-8 bytewise works because the bytes of a multi-byte character are all 0x80 or above
// and cannot look like a quote, backslash or control character.
void writeString(QByteArray &out, QStringView s)
{
    out += '"';
    const QByteArray utf8 = s.toUtf8();
    qsizetype plainFrom = 0;
    for (qsizetype i = 0; i < utf8.size(); ++i) {
        const uchar c = static_cast<uchar>(utf8.at(i));
        if (c == 0xEF && utf8.sliced(i).startsWith("\xEF\xBB\xBF")) {
            // A byte-order mark goes as its escape: a reader drops one that
            // opens a text when it comes as raw bytes.
            out.append(utf8.constData() + plainFrom, i - plainFrom);
            out += "\\ufeff";
            // The mark has three bytes: two are skipped here, the third by the loop's own step.
            i += 2;
            plainFrom = i + 1;
            continue;
        }
        if (c >= 0x20 && c != '"' && c != '\\')
            continue;
        out.append(utf8.constData() + plainFrom, i - plainFrom);
        plainFrom = i + 1;
        switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\b': out += "\\b"; break;
        case '\f': out += "\\f"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        // Remaining control characters are written as two hex digits after the 00: 0x1f splits
        // into 1 and f and ends as 001f.
        default: {
            static const char hex[] = "0123456789abcdef";
            out += "\\u00";
            out += hex[c >> 4];
            out += hex[c & 0xf];
        }
        }
    }
    out.append(utf8.constData() + plainFrom, utf8.size() - plainFrom);
    out += '"';
}

void writeNumber(QByteArray &out, double d)
{
    // JSON has no number for infinity or NaN.
    if (!std::isfinite(d)) {
        out += "null";
        return;
    }
    // Below 2^53 a whole double converts to qint64 exactly and is written as plain digits, 5.0 as
    // 5. Other values get the shortest digits that read back as the same double.
    if (std::trunc(d) == d && std::abs(d) < 9007199254740992.0) {
        out += QByteArray::number(static_cast<qint64>(d));
        return;
    }
    out += QByteArray::number(d, 'g', QLocale::FloatingPointShortest);
}

// `first` is shared with writeObjectMembers(), so the comma is right whether or not `extra` wrote
// anything. The key is not escaped, so it has to be a plain literal.
void writeKey(QByteArray &out, bool &first, const char *key)
{
    if (!first)
        out += ',';
    first = false;
    out += '"';
    out += key;
    out += "\":";
}

// Declared ahead because objects and values write each other recursively, as deep as the value
// nests.
void writeValue(QByteArray &out, const QJsonValue &v);

// `skip` holds the names the caller writes itself from typed members; without it a name also
// present in `extra` would appear twice.
void writeObjectMembers(QByteArray &out, bool &first, const QJsonObject &o, std::initializer_list<QLatin1String> skip)
{
    for (auto it = o.constBegin(); it != o.constEnd(); ++it) {
        const QString key = it.key();
        if (std::find(skip.begin(), skip.end(), key) != skip.end())
            continue;
        if (!first)
            out += ',';
        first = false;
        writeString(out, key);
        out += ':';
        writeValue(out, it.value());
    }
}

void writeValue(QByteArray &out, const QJsonValue &v)
{
    switch (v.type()) {
    case QJsonValue::Bool:
        out += v.toBool() ? "true" : "false";
        break;
    case QJsonValue::Double:
        // A QJsonValue can hold a 64-bit integer, and toInteger() keeps digits that a double would
        // round, as in 9007199254740993. For 2.5 it gives 0, the comparison fails and
        // writeNumber() takes over.
        if (v.toDouble() == static_cast<double>(v.toInteger()))
            out += QByteArray::number(v.toInteger());
        else
            writeNumber(out, v.toDouble());
        break;
    case QJsonValue::String:
        writeString(out, v.toString());
        break;
    case QJsonValue::Array: {
        out += '[';
        bool first = true;
        for (const QJsonValue &e : v.toArray()) {
            if (!first)
                out += ',';
            first = false;
            writeValue(out, e);
        }
        out += ']';
        break;
    }
    case QJsonValue::Object: {
        out += '{';
        bool first = true;
        writeObjectMembers(out, first, v.toObject(), {});
        out += '}';
        break;
    }
    case QJsonValue::Null:
    case QJsonValue::Undefined:
        out += "null";
        break;
    }
}

} // namespace

// A new typed member has to be added here, to the skip list, to toJson() and to fromJson() alike.
void UomDetail::appendJson(QByteArray &out) const
{
    out += '{';
    bool first = true;
    writeObjectMembers(out, first, extra,
                       {QLatin1String("uom"), QLatin1String("conversion_factor"), QLatin1String("price"),
                        QLatin1String("barcode"), QLatin1String("is_custom_rate"), QLatin1String("standard_price")});
    writeKey(out, first, "uom");
    writeString(out, uom);
    writeKey(out, first, "conversion_factor");
    writeNumber(out, conversionFactor);
    writeKey(out, first, "price");
    writeNumber(out, price);
    writeKey(out, first, "barcode");
    writeString(out, barcode);
    if (isCustomRate) {
        writeKey(out, first, "is_custom_rate");
        out += "true";
        writeKey(out, first, "standard_price");
        writeNumber(out, standardPrice);
    }
    out += '}';
}

void ItemRecord::appendJson(QByteArray &out) const
{
    out += '{';
    bool first = true;
    writeObjectMembers(out, first, extra,
                       {QLatin1String("item_code"), QLatin1String("item_name"), QLatin1String("item_group"),
                        QLatin1String("stock"), QLatin1String("stock_uom"), QLatin1String("is_stock_item"),
                        QLatin1String("barcode"), QLatin1String("image"), QLatin1String("price"),
                        QLatin1String("uom_details")});
    writeKey(out, first, "item_code");
    writeString(out, itemCode);
    writeKey(out, first, "item_name");
    writeString(out, itemName);
    writeKey(out, first, "item_group");
    writeString(out, itemGroup);
    writeKey(out, first, "stock");
    // Same choice as in toJson(); a whole stock is printed from the qint64 itself, digit for
    // digit.
    if (const double stored = stockWithFraction(); stored != static_cast<double>(stock))
        writeNumber(out, stored);
    else
        out += QByteArray::number(stock);
    writeKey(out, first, "stock_uom");
    writeString(out, stockUom);
    if (hasIsStockItem) {
        writeKey(out, first, "is_stock_item");
        writeValue(out, rawIsStockItem);
    }
    // An item's empty barcode or picture is left out, unlike a unit's barcode, which is written
    // even when empty.
    if (!barcode.isEmpty()) {
        writeKey(out, first, "barcode");
        writeString(out, barcode);
    }
    if (!image.isEmpty()) {
        writeKey(out, first, "image");
        writeString(out, image);
    }
    writeKey(out, first, "price");
    writeNumber(out, price);
    writeKey(out, first, "uom_details");
    out += '[';
    for (qsizetype i = 0; i < uomDetails.size(); ++i) {
        if (i > 0)
            out += ',';
        uomDetails.at(i).appendJson(out);
    }
    out += "]}";
}
