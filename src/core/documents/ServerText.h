#pragma once

#include <QJsonObject>
#include <QLoggingCategory>
#include <QString>
#include <optional>

// Texts a printed document takes from a server's record: a sale's number
// (`name`), its customer, a payment entry's number, a mode of payment. Each is
// text; a value of another kind (the number -1, a list) is no such text and is
// never printed as one: it is left out and logged, and the document prints
// what it prints for a missing one.
namespace ServerText {

// The member's text (an empty text counts as given); nothing when it is
// missing, null or not text (the last is logged, under `category`, or the
// printing one).
std::optional<QString> read(const QJsonObject &o, const char *key);
std::optional<QString> read(const QJsonObject &o, const char *key, const QLoggingCategory &category);
// The same, with `fallback` for nothing.
QString read(const QJsonObject &o, const char *key, const QString &fallback);

} // namespace ServerText
