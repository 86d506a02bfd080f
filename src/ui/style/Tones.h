#pragma once

#include "core/documents/DocumentColours.h"
#include "core/format/Tone.h"

#include <QColor>
#include <QString>

namespace SupplierPayment {
enum class MethodKind;
}
namespace CheckoutPreview {
enum class Ink;
}

// The colours the core's tones, category names and payment kinds stand for.
namespace Palette {

QColor tone(Tone t);

// The colour of an item group on the item cards: exact, case-sensitive
// lookup; any other name, the empty one included, gives categoryDefault.
QColor categoryColour(const QString &group);

// The colour of a group in the group picker, by PosLayout::categoryIndex
// (-1, any other group: grey).
QColor pickerCategoryColour(int index);

// The chip colour of a supplier payment method.
QColor paymentMethodColour(SupplierPayment::MethodKind kind);

// The colour of a text or fill of the checkout's live receipt preview.
QColor previewInk(CheckoutPreview::Ink ink);

// The colours of the printed documents.
DocumentColours documentColours();

} // namespace Palette
