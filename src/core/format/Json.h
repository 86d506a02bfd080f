#pragma once

#include <QByteArrayView>
#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <optional>

// Lenient reading of server values: numbers may come as integers, reals or
// numeric text; anything else counts as 0 (or an empty text).
namespace Json {

double number(const QJsonValue &v, double fallback = 0.0);
// number(), but a value beyond ±Whole::kLimit also gives the fallback: for
// quantities and rates that are later made whole.
double wholeRangeNumber(const QJsonValue &v, double fallback = 0.0);
// Rounded to the nearest whole number; beyond Whole::kLimit gives the fallback.
qint64 integer(const QJsonValue &v, qint64 fallback = 0);
// A text member; numbers are written without a trailing ".0"; null, missing,
// objects and lists give the fallback.
QString text(const QJsonValue &v, const QString &fallback = {});
bool boolean(const QJsonValue &v, bool fallback = false);
// Whether an object holds a member `key` that is not null.
bool present(const QJsonObject &o, const char *key);
// The text of member `key` as text() reads it.
QString memberText(const QJsonObject &o, const char *key);
// Any value as text: texts as they are, numbers and flags as text() writes
// them, objects and lists as compact JSON; null and missing give the fallback.
QString anyText(const QJsonValue &v, const QString &fallback = {});
// The record a server answer carries: its `message` when the answer has one
// (nothing when that `message` is not an object), else the answer itself.
std::optional<QJsonObject> messageRecord(const QJsonObject &answer);
// Whether lists and objects nest at most `levels` deep in the value: a
// number or text is 0 deep, [] and [1] are 1, [{"a": 1}] is 2.
bool nestsWithin(const QJsonValue &v, int levels);

QJsonObject parseObject(const QByteArray &text, bool *ok = nullptr);
QJsonArray parseArray(const QByteArray &text, bool *ok = nullptr);
// Compact JSON text that reads back as the value it was written from: a
// byte-order mark (U+FEFF) in a name or a text is written as its escape,
// since a reader drops one that opens a text when it comes as raw bytes.
QByteArray compact(const QJsonObject &o);
QByteArray compact(const QJsonArray &a);
// Escapes every U+FEFF of JSON text written by QJsonDocument (in such text
// its bytes can only stand inside a name or a text).
QByteArray escapingByteOrderMarks(QByteArray json);
// UTF-8 as text, keeping a byte-order mark that opens it as the letter it is
// (QString::fromUtf8 drops it).
QString utf8Text(QByteArrayView utf8);

} // namespace Json
