/*
 * Turns the abstract colour roles of the core into concrete palette colours, so that core code can
 * name a meaning without knowing a colour. The functions are independent lookups that keep no
 * state apart from one constant table. An input they do not know gets a fallback colour rather
 * than an error, so a missing entry shows up on screen and not as a failure.
 */
#include "ui/style/Tones.h"

#include "core/pos/CheckoutPreview.h"
#include "core/purchasing/SupplierPayment.h"
#include "ui/style/Palette.h"

#include <QHash>
#include <iterator>

namespace Palette {

// Every colour goes through fromRgb, which ignores the alpha of the palette value and gives an
// opaque colour. The switch has no default label, so a compiler can warn about a tone without a
// case; a value outside the enumerators falls through to the colour of Neutral.
QColor tone(Tone t)
{
    switch (t) {
    case Tone::Plain: return QColor::fromRgb(black);
    case Tone::Accent: return QColor::fromRgb(navy);
    case Tone::AccentSoft: return QColor::fromRgb(navyLight);
    case Tone::Info: return QColor::fromRgb(skyBlue);
    case Tone::Positive: return QColor::fromRgb(green);
    case Tone::Negative: return QColor::fromRgb(red);
    case Tone::Warning: return QColor::fromRgb(amber);
    case Tone::Caution: return QColor::fromRgb(orange);
    case Tone::Alert: return QColor::fromRgb(deepOrange);
    case Tone::Highlight: return QColor::fromRgb(brightCyan);
    case Tone::Neutral: return QColor::fromRgb(slate500);
    case Tone::Muted: return QColor::fromRgb(slate400);
    case Tone::Quiet: return QColor::fromRgb(grey);
    case Tone::Subdued: return QColor::fromRgb(slate);
    case Tone::LedgerIn: return QColor::fromRgb(green600);
    case Tone::LedgerOut: return QColor::fromRgb(red600);
    case Tone::LedgerPayment: return QColor::fromRgb(amber600);
    case Tone::LedgerReturn: return QColor::fromRgb(blue600);
    case Tone::LedgerStock: return QColor::fromRgb(steelBlue);
    case Tone::StatementDebit: return QColor::fromRgb(red700);
    case Tone::StatementPurchase: return QColor::fromRgb(orange800);
    case Tone::StatementOpening: return QColor::fromRgb(blue800);
    case Tone::StatementClosing: return QColor::fromRgb(purple800);
    }
    return QColor::fromRgb(slate500);
}

QColor categoryColour(const QString &group)
{
    // Built on the first call and kept for later ones. Colours are not unique: Books and Home
    // share navy, Clothing and Beauty share pink, so a colour does not identify a group.
    static const QHash<QString, QRgb> table = {
        {QStringLiteral("Electronics"), skyBlue}, {QStringLiteral("Clothing"), pink},
        {QStringLiteral("Food"), amber},          {QStringLiteral("Beverages"), green},
        {QStringLiteral("Books"), navy},          {QStringLiteral("Home"), navy},
        {QStringLiteral("Sports"), red},          {QStringLiteral("Beauty"), pink},
        {QStringLiteral("Toys"), orange},         {QStringLiteral("Furniture"), brown},
        {QStringLiteral("Office"), slate},        {QStringLiteral("Tools"), grey},
        {QStringLiteral("Automotive"), darkRed},  {QStringLiteral("Healthcare"), cyan},
    };
    // fromRgba keeps the alpha stored in the palette value, unlike the fromRgb used by the other
    // lookups here. value() returns the default without adding the name to the table.
    return QColor::fromRgba(table.value(group, categoryDefault));
}

QColor pickerCategoryColour(int index)
{
    // In the order of the picker's known groups: Electronics, Clothing, Food,
    // Beverages, Books, Home, Sports, Beauty, Toys, Furniture, Groceries, Pharmacy.
    static constexpr QRgb colours[] = {pickerBlue,   pickerPink,   pickerOrange, pickerAmber,
                                       pickerEmerald, pickerViolet, pickerRed,    pickerRose,
                                       pickerTeal,   pickerStone,  pickerLime,   pickerCyan};
    // Index 0 gives pickerBlue and 11 gives pickerCyan; -1 and 12 both give grey. The colours are
    // matched by position alone, so a group inserted in the picker's order needs its colour at the
    // same place here. The cast keeps the comparison between signed numbers.
    if (index < 0 || index >= int(std::size(colours)))
        return QColor::fromRgb(gray500);
    return QColor::fromRgb(colours[index]);
}

QColor paymentMethodColour(SupplierPayment::MethodKind kind)
{
    using K = SupplierPayment::MethodKind;
    switch (kind) {
    case K::Cash: return QColor::fromRgb(green);
    case K::Bank: return QColor::fromRgb(indigo900);
    case K::Mobile: return QColor::fromRgb(lightBlue);
    case K::Card: return QColor::fromRgb(amberDark);
    // Cheque and General have no colour of their own and share the steel blue below with unknown
    // values.
    case K::Cheque:
    case K::General: break;
    }
    return QColor::fromRgb(steelBlue);
}

QColor previewInk(CheckoutPreview::Ink ink)
{
    using I = CheckoutPreview::Ink;
    switch (ink) {
    case I::Text: return QColor::fromRgb(gray800);
    case I::Label: return QColor::fromRgb(gray500);
    case I::Rule: return QColor::fromRgb(gray200);
    case I::Warning: return QColor::fromRgb(amber);
    case I::WarningTint: return QColor::fromRgb(amberTint);
    case I::Accent: return QColor::fromRgb(navy);
    case I::Positive: return QColor::fromRgb(green);
    case I::Negative: return QColor::fromRgb(red);
    }
    // An unknown ink is drawn like ordinary text, so it stays readable.
    return QColor::fromRgb(gray800);
}

DocumentColours documentColours()
{
    // Some fields hold the same grey, such as border and reportFaint, or headingFill and
    // reportRule. They are set separately so that one can change without the other.
    DocumentColours c;
    c.secondaryText = QColor::fromRgb(grey600);
    c.strongSecondaryText = QColor::fromRgb(grey800);
    c.border = QColor::fromRgb(grey500);
    c.headingFill = QColor::fromRgb(grey300);
    c.totalsFill = QColor::fromRgb(grey100);
    c.tableHeaderFill = QColor::fromRgb(grey200);
    c.owing = QColor::fromRgb(red700);
    c.owed = QColor::fromRgb(green700);
    c.reportAccent = QColor::fromRgb(material500Blue);
    c.reportAccentTint = QColor::fromRgb(blue100);
    c.reportText = QColor::fromRgb(grey700);
    c.reportFaint = QColor::fromRgb(grey500);
    c.reportRule = QColor::fromRgb(grey300);
    return c;
}

} // namespace Palette
