#pragma once

#include <QJsonObject>
#include <QJsonValue>
#include <QLoggingCategory>
#include <QString>
#include <optional>

// Texts a document or a screen takes from a server's record: a sale's number
// (`name`), its customer, its status, a payment entry's number, a mode of
// payment, an item's name. Each is text; a value of another kind (the number
// -1, a list) is no such text and is never shown or printed as one: it is
// left out and logged, and what is shown is what is shown for a missing one.
namespace ServerText {

// The member's text (an empty text counts as given); nothing when it is
// missing, null or not text (the last is logged, under `category`, or the
// printing one).
std::optional<QString> read(const QJsonObject &o, const char *key);
std::optional<QString> read(const QJsonObject &o, const char *key, const QLoggingCategory &category);
// The same, with `fallback` for nothing.
QString read(const QJsonObject &o, const char *key, const QString &fallback);

// For a text a screen or a page draws again and again (a card of a list, a
// cell of a table): the member `key`'s value, already taken from its record,
// read as above, with `fallback` for nothing. A value of another kind is
// logged once per member name, not at every drawing.
std::optional<QString> shown(const QJsonValue &v, const char *key);
QString shown(const QJsonValue &v, const char *key, const QString &fallback);
QString shown(const QJsonObject &o, const char *key, const QString &fallback);

} // namespace ServerText
