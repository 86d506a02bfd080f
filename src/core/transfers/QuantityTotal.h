#pragma once

#include <QList>
#include <QPair>
#include <QString>

// The total of whole quantities that may be in different units. Quantities of
// different units are never added: one number when every quantity is in one
// unit ("15"), else one total per unit in the order the units first appear
// ("10 Pcs + 5 Dozen"). Units are compared as written.
namespace QuantityTotal {

QString text(const QList<QPair<qint64, QString>> &quantities);

} // namespace QuantityTotal
