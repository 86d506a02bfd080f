#pragma once

#include <QList>
#include <QPair>
#include <QString>

// The total of quantities that may be in different units, each written with
// its fraction. Quantities of different units are never added: one number
// when every quantity is in one unit ("15", "2.5"), else one total per unit in
// the order the units first appear ("10 Pcs + 5 Dozen"). Units are compared
// as written.
namespace QuantityTotal {

QString text(const QList<QPair<double, QString>> &quantities);

} // namespace QuantityTotal
