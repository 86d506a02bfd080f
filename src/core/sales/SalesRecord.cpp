/*
 * Keeps a sales record in two layers, the server's object and typed slots for the worked-out
 * members, and makes the two read as one. By-name reads and writes turn the name into a field
 * number, which picks both the slot and the bit in `set` that says the slot counts. Writes go
 * through the shared pointer, which detaches first, so other copies of the record keep their
 * values.
 */
#include "core/sales/SalesRecord.h"

namespace {

// In the order of SalesRecord::Field, since a name's position here is its field number:
// "paid_amount" stands at 8, as PaidAmount does. A name out of step would read and write another
// member's slot.
constexpr QLatin1StringView kNames[SalesRecord::kFieldCount] = {
    QLatin1StringView("original_owner"),
    QLatin1StringView("actual_owner"),
    QLatin1StringView("custom_user"),
    QLatin1StringView("user_cost_center"),
    QLatin1StringView("invoice_cost_center"),
    QLatin1StringView("cost_center"),
    QLatin1StringView("status"),
    QLatin1StringView("_type"),
    QLatin1StringView("paid_amount"),
    QLatin1StringView("change_amount"),
    QLatin1StringView("outstanding_amount"),
    QLatin1StringView("display_amount"),
    QLatin1StringView("overpayment"),
    QLatin1StringView("returned_amount"),
    QLatin1StringView("adjusted_amount"),
    QLatin1StringView("refund_due"),
    QLatin1StringView("is_refund"),
    QLatin1StringView("has_return"),
    QLatin1StringView("overpaid"),
    QLatin1StringView("has_refund"),
};

// The worked-out field of a member name, -1 for any other name.
template <typename Key>
int fieldIndex(Key key)
{
    for (int f = 0; f < SalesRecord::kFieldCount; ++f)
        if (kNames[f].size() == key.size() && kNames[f] == key)
            return f;
    return -1;
}

} // namespace

SalesRecord::SalesRecord() : d(new Data) {}

SalesRecord::SalesRecord(QJsonObject record) : d(new Data)
{
    d->record = std::move(record);
}

QJsonValue SalesRecord::fieldValue(int f) const
{
    // Numbers are stored from slot 0, so field 11 (DisplayAmount) reads numbers[3]. Flags keep
    // their own field number as bit position, here as in `set`.
    if (f < kFirstNumber)
        return d->texts[size_t(f)];
    if (f < kFirstFlag)
        return d->numbers[size_t(f - kFirstNumber)];
    return bool(d->flags & (1u << f));
}

template <typename Key>
QJsonValue SalesRecord::lookUp(Key key) const
{
    // A record with nothing worked out skips the scan of the names.
    if (d->set) {
        const int f = fieldIndex(key);
        if (f >= 0 && (d->set & (1u << f)))
            return fieldValue(f);
    }
    return d->record.value(key);
}

QJsonValue SalesRecord::value(QLatin1StringView key) const
{
    return lookUp(key);
}

QJsonValue SalesRecord::value(QStringView key) const
{
    return lookUp(key);
}

bool SalesRecord::contains(QLatin1StringView key) const
{
    const int f = fieldIndex(key);
    return (f >= 0 && (d->set & (1u << f))) || d->record.contains(key);
}

void SalesRecord::setText(Field f, const QString &text)
{
    d->texts[size_t(f)] = text;
    d->set |= 1u << int(f);
}

void SalesRecord::setNumber(Field f, double n)
{
    d->numbers[size_t(int(f) - kFirstNumber)] = n;
    d->set |= 1u << int(f);
}

void SalesRecord::setFlag(Field f, bool on)
{
    const quint32 bit = 1u << int(f);
    // Switching a flag off still marks it as set, so that its false hides a server member of the
    // same name.
    d->flags = on ? (d->flags | bit) : (d->flags & ~bit);
    d->set |= bit;
}

void SalesRecord::setField(int f, const QJsonValue &v)
{
    const bool fits = f < kFirstNumber ? v.isString() : f < kFirstFlag ? v.isDouble() : v.isBool();
    // The bit is cleared because a set slot would hide the value stored in the record: after a
    // null for "paid_amount", reads give null, not the earlier number.
    if (!fits) {
        // A value of another kind is kept as it was given.
        d->set &= ~(1u << f);
        d->record.insert(kNames[f], v);
        return;
    }
    if (f < kFirstNumber)
        setText(Field(f), v.toString());
    else if (f < kFirstFlag)
        setNumber(Field(f), v.toDouble());
    else
        setFlag(Field(f), v.toBool());
}

template <typename Key>
void SalesRecord::put(const Key &key, const QJsonValue &v)
{
    const int f = fieldIndex(key);
    if (f >= 0)
        setField(f, v);
    else
        d->record.insert(key, v);
}

void SalesRecord::insert(QLatin1StringView key, const QJsonValue &v)
{
    put(key, v);
}

void SalesRecord::insert(const QString &key, const QJsonValue &v)
{
    put(key, v);
}

QJsonObject SalesRecord::toJson() const
{
    QJsonObject out = d->record;
    // Set slots overwrite server members of the same name, in agreement with value().
    for (int f = 0; f < kFieldCount; ++f)
        if (d->set & (1u << f))
            out.insert(kNames[f], fieldValue(f));
    return out;
}

QList<QJsonObject> recordMaps(const QList<SalesRecord> &records)
{
    QList<QJsonObject> out;
    out.reserve(records.size());
    for (const SalesRecord &r : records)
        out.append(r.toJson());
    return out;
}
