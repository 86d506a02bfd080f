#pragma once

#include <QJsonObject>
#include <QList>
#include <QSharedData>
#include <QJsonValue>
#include <QLatin1StringView>
#include <QString>
#include <array>

// One sale, return, customer payment or expense claim of the sales
// workspace: the server's record as it came, with the members the workspace
// works out (owners, cost centres, status, paid and returned figures) kept
// beside it rather than written into it. A busy month holds thousands of
// records, and growing each server record member by member costs more than
// reading the whole answer.
//
// Reads go through value(): a worked-out member, once set, stands in for the
// server's member of the same name. toJson() gives the record as one map.
class SalesRecord
{
public:
    // The members worked out by the workspace.
    enum class Field : quint8 {
        // texts
        OriginalOwner,
        ActualOwner,
        CustomUser,
        UserCostCenter,
        InvoiceCostCenter,
        CostCenter,
        Status,
        Type,
        // numbers
        PaidAmount,
        ChangeAmount,
        OutstandingAmount,
        DisplayAmount,
        Overpayment,
        ReturnedAmount,
        AdjustedAmount,
        RefundDue,
        // flags
        IsRefund,
        HasReturn,
        Overpaid,
        HasRefund,
    };
    static constexpr int kFieldCount = int(Field::HasRefund) + 1;

    SalesRecord();
    // A record as the server (or a caller) wrote it, with nothing worked out yet.
    SalesRecord(QJsonObject record);

    QJsonValue value(QLatin1StringView key) const;
    QJsonValue value(QStringView key) const;
    QJsonValue value(const QString &key) const { return value(QStringView(key)); }
    bool contains(QLatin1StringView key) const;
    bool isEmpty() const { return d->set == 0 && d->record.isEmpty(); }

    // A worked-out member by name goes beside the record; any other member
    // goes into it.
    void insert(QLatin1StringView key, const QJsonValue &v);
    void insert(const QString &key, const QJsonValue &v);

    void setText(Field f, const QString &text);
    void setNumber(Field f, double n);
    void setFlag(Field f, bool on);
    bool has(Field f) const { return d->set & (1u << int(f)); }

    // The record with every worked-out member written into it.
    QJsonObject toJson() const;
    // The server's record alone.
    const QJsonObject &serverRecord() const { return d->record; }

    bool operator==(const SalesRecord &o) const { return toJson() == o.toJson(); }

private:
    // Fields up to kFirstNumber are texts, then numbers up to kFirstFlag, then flags.
    static constexpr int kFirstNumber = int(Field::PaidAmount);
    static constexpr int kFirstFlag = int(Field::IsRefund);

    QJsonValue fieldValue(int f) const;
    template <typename Key>
    QJsonValue lookUp(Key key) const;
    template <typename Key>
    void put(const Key &key, const QJsonValue &v);
    void setField(int f, const QJsonValue &v);

    // Shared: the workspace hands the same record to several lists (scope,
    // filters, rows) and copies must cost no more than a reference.
    struct Data : QSharedData
    {
        QJsonObject record;
        quint32 set = 0;   // the worked-out fields that are set
        quint32 flags = 0; // their values, for the flags
        std::array<QString, kFirstNumber> texts;
        std::array<double, kFirstFlag - kFirstNumber> numbers{};
    };
    QSharedDataPointer<Data> d;
};

Q_DECLARE_TYPEINFO(SalesRecord, Q_RELOCATABLE_TYPE);

// Each record as one map, in order.
QList<QJsonObject> recordMaps(const QList<SalesRecord> &records);
