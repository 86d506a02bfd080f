#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>

// QJsonObject keeps its keys sorted; where the order the server wrote matters
// (rows sent as an object whose values are scanned in turn), this reads it
// from the raw answer text.
namespace JsonMemberOrder {

// For every object in the JSON text that has a member `objectMember` holding
// an object, the keys of that inner object in the order the text gives them,
// under the text of the outer object's `ownerMember` (a string; objects
// without one are left out, as is an owner met twice). Empty when the text is
// not well-formed JSON or nests deeper than a real answer would.
QHash<QString, QStringList> keysByOwner(const QByteArray &json, const QString &objectMember,
                                        const QString &ownerMember);

} // namespace JsonMemberOrder
