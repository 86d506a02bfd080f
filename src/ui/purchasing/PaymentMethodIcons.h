#pragma once

#include "core/purchasing/SupplierPayment.h"

#include <QColor>
#include <QIcon>

// The small glyphs of the supplier payment's method chips, painted so that no
// icon font is needed.
namespace PaymentMethodIcons {

QIcon icon(SupplierPayment::MethodKind kind, int size, const QColor &colour);
QIcon check(int size, const QColor &colour);

} // namespace PaymentMethodIcons
