/*
 * Turns colour names inside style sheet text into colours that Qt can parse. sheet() walks the
 * text once with a regular expression, asks find() for each name in the table kNamed, and joins
 * the untouched text with the replacements. The table ties each spelling to a constant of
 * Palette.h by hand, so a colour without an entry works in C++ but not in a sheet. The table and
 * the pattern are constant once built, so no call affects a later one.
 */
#include "ui/style/Palette.h"

#include <QRegularExpression>

namespace Palette {
namespace {

// Pairs the spelling used after "@" with its colour. The name must start with a letter and hold
// only ASCII letters and digits, or the pattern in sheet() could not capture it whole.
struct Named
{
    const char *name;
    QRgb rgb;
};

// The order carries no meaning, because find() scans from the top; if a name were entered twice,
// the first entry would win.
constexpr Named kNamed[] = {
    {"paleSlate", paleSlate},
    {"greenMist", greenMist},
    {"redMist", redMist},
    {"orange600", orange600},
    {"green900", green900},
    {"navyMist", navyMist},
    {"paleGrey", paleGrey},
    {"redTint", redTint},
    {"red400", red400},
    {"cyan800", cyan800},
    {"navyMid", navyMid},
    {"teal900", teal900},
    {"navyHaze", navyHaze},
    {"amber100", amber100},
    {"amber800", amber800},
    {"sky100", sky100},
    {"sky700", sky700},
    {"gray50", gray50},
    {"leafGreen", leafGreen},
    {"grey50", grey50},
    {"redBlush", redBlush},
    {"yellowAmber", yellowAmber},
    {"amber400", amber400},
    {"blueGrey200", blueGrey200},
    {"gray100", gray100},
    {"redPale", redPale},
    {"grey400", grey400},
    {"lightGrey", lightGrey},
    {"mediumBlue", mediumBlue},
    {"blue700", blue700},
    {"nearWhite", nearWhite},
    {"gray200", gray200},
    {"amberTint", amberTint},
    {"pickerBlue", pickerBlue},
    {"pickerPink", pickerPink},
    {"pickerOrange", pickerOrange},
    {"pickerAmber", pickerAmber},
    {"pickerEmerald", pickerEmerald},
    {"pickerViolet", pickerViolet},
    {"pickerRed", pickerRed},
    {"pickerRose", pickerRose},
    {"pickerTeal", pickerTeal},
    {"pickerStone", pickerStone},
    {"pickerLime", pickerLime},
    {"pickerCyan", pickerCyan},
    {"green", green},
    {"skyBlue", skyBlue},
    {"navyLight", navyLight},
    {"slate", slate},
    {"grey", grey},
    {"orange", orange},
    {"deepOrange", deepOrange},
    {"darkRed", darkRed},
    {"pink", pink},
    {"brown", brown},
    {"cyan", cyan},
    {"brightCyan", brightCyan},
    {"categoryDefault", categoryDefault},
    {"indigo900", indigo900},
    {"lightBlue", lightBlue},
    {"amberDark", amberDark},
    {"steelBlue", steelBlue},
    {"purple800", purple800},
    {"green700", green700},
    {"blue600", blue600},
    {"grey100", grey100},
    {"grey200", grey200},
    {"grey300", grey300},
    {"grey500", grey500},
    {"grey600", grey600},
    {"grey700", grey700},
    {"grey800", grey800},
    {"material500Blue", material500Blue},
    {"white", white},         {"black", black},         {"navy", navy},           {"navyTint", navyTint},
    {"slate50", slate50},     {"slate100", slate100},   {"slate200", slate200},   {"slate300", slate300},
    {"slate400", slate400},   {"slate500", slate500},   {"slate600", slate600},   {"slate700", slate700},
    {"slate800", slate800},   {"slate900", slate900},   {"gray400", gray400},     {"gray500", gray500},
    {"gray800", gray800},     {"green100", green100},   {"green600", green600},   {"red100", red100},
    {"red", red},             {"red600", red600},       {"amber50", amber50},     {"amber300", amber300},
    {"amber500", amber500},   {"amber600", amber600},   {"amber700", amber700},   {"indigo100", indigo100},
    {"blue50", blue50},       {"gold", gold},           {"bronze", bronze},
    {"sky", sky}, {"navyDark", navyDark}, {"blue800", blue800}, {"green800", green800}, {"purple700", purple700}, {"ochre", ochre}, {"red700", red700}, {"blue100", blue100}, {"orange900", orange900}, {"mist", mist}, {"orange800", orange800}, {"lime50", lime50}, {"purple50", purple50}, {"paper", paper}, {"amber", amber},
    // Back office
    {"red50", red50}, {"red200", red200}, {"red300", red300}, {"red500", red500}, {"red800", red800}, {"green50", green50}, {"green200", green200}, {"green300", green300}, {"greenWash", greenWash}, {"lightGreen300", lightGreen300}, {"amberSoft", amberSoft}, {"amberPale", amberPale}, {"orange300", orange300}, {"blue300", blue300}, {"blueTint", blueTint}, {"steel", steel}, {"navyWash", navyWash}, {"slateWash", slateWash}, {"snow", snow}, {"charcoal", charcoal},
};

// Case matters: "Navy" does not find "navy". The pointer refers to the static table, so it stays
// valid and must not be freed; null means an unknown name.
const Named *find(QStringView name)
{
    for (const Named &n : kNamed)
        if (name == QLatin1String(n.name))
            return &n;
    return nullptr;
}

} // namespace

QString sheet(const QString &css)
{
    // The name part is greedy, so "@red600" is looked up as "red600" and never as "red" followed
    // by "600". In "@red/" without digits the optional part does not match, and the slash stays in
    // the text.
    static const QRegularExpression token(QStringLiteral("@([A-Za-z][A-Za-z0-9]*)(?:/([0-9.]+))?"));
    QString out;
    out.reserve(css.size());
    qsizetype last = 0;
    for (QRegularExpressionMatchIterator it = token.globalMatch(css); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        const Named *n = find(m.capturedView(1));
        // Leaving `last` where it was keeps the unknown name: the next copy, or the tail copy
        // after the loop, starts before it and carries it along.
        if (!n)
            continue;
        // For "color:@navy;" this copies the six characters "color:", the colour follows, and
        // `last` becomes 11, so the tail adds ";".
        out += QStringView(css).mid(last, m.capturedStart() - last);
        const QColor c = QColor::fromRgb(n->rgb);
        // Group 2 has length 0 when no alpha was written, which selects the opaque hex form.
        if (m.capturedLength(2) > 0)
            out += QStringLiteral("rgba(%1, %2, %3, %4)").arg(c.red()).arg(c.green()).arg(c.blue()).arg(m.captured(2));
        else
            out += c.name(QColor::HexRgb).toUpper();
        last = m.capturedEnd();
    }
    // Copies what follows the last replacement; with no known name in the text, that is the whole
    // input.
    out += QStringView(css).mid(last);
    return out;
}

} // namespace Palette
