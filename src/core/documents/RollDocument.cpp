/*
 * Writes blocks as lines of text, so that a document's content and order can be compared without
 * laying it out. describe and describeContent differ only in the flag that keeps or drops Space
 * blocks. Both fill one list through describeInto, which calls itself for the children of a box.
 */
#include "core/documents/RollDocument.h"

namespace Roll {

namespace {

// Six significant digits without trailing zeros: 6.0 becomes "6" and 0.5 stays "0.5".
QString number(double v)
{
    return QString::number(v, 'g', 6);
}

// A bold italic 12 pt style gives "12bi". Colour is not part of the tag, so a change of colour
// does not show in the description.
QString styleTag(const Style &s)
{
    QString t = QString::number(s.size);
    if (s.bold)
        t += u'b';
    if (s.italic)
        t += u'i';
    return t;
}

QString alignName(Align a)
{
    switch (a) {
    case Align::Left: return QStringLiteral("left");
    case Align::Center: return QStringLiteral("center");
    case Align::Right: return QStringLiteral("right");
    }
    // Reached only by a value outside the enum.
    return {};
}

// Styles, gaps and line limits leave no trace here; only the texts count.
QString cellText(const Cell &c)
{
    QStringList parts;
    for (const CellLine &l : c.lines)
        parts << (l.second.isEmpty() ? l.text : l.text + QStringLiteral("  ") + l.second);
    return parts.join(QStringLiteral(" / "));
}

QString rowText(const QList<Cell> &cells)
{
    QStringList parts;
    for (const Cell &c : cells)
        parts << cellText(c);
    return parts.join(QStringLiteral(" | "));
}

void describeInto(const std::vector<Block> &blocks, QStringList &out, bool withSpaces)
{
    for (const Block &b : blocks) {
        // Block merely derives from std::variant, so it is cast to that base for the visit. The
        // chain has no final else: a block type without a branch compiles and adds no line, so a
        // new type needs its own branch here.
        std::visit(
            [&](const auto &v) {
                using T = std::decay_t<decltype(v)>;
                if constexpr (std::is_same_v<T, Text>) {
                    // One arg call with all the texts fills the places in a single pass, so a "%1"
                    // inside a printed text stays as it is.
                    out << QStringLiteral("text %1 %2: %3").arg(styleTag(v.style), alignName(v.align), v.text);
                } else if constexpr (std::is_same_v<T, Space>) {
                    if (withSpaces)
                        out << QStringLiteral("space ") + number(v.height);
                } else if constexpr (std::is_same_v<T, Rule>) {
                    out << QStringLiteral("rule ") + number(v.thickness);
                } else if constexpr (std::is_same_v<T, Detail>) {
                    out << QStringLiteral("detail %1 | %2").arg(v.label, v.value);
                } else if constexpr (std::is_same_v<T, Pair>) {
                    out << QStringLiteral("pair %1 | %2").arg(v.label, v.value);
                } else if constexpr (std::is_same_v<T, Badge>) {
                    out << QStringLiteral("badge ") + v.text;
                } else if constexpr (std::is_same_v<T, ServedBy>) {
                    out << QStringLiteral("servedby %1 | %2").arg(v.caption, v.name)
                            + (v.badge.isEmpty() ? QString() : QStringLiteral(" | ") + v.badge);
                } else if constexpr (std::is_same_v<T, Table>) {
                    out << QStringLiteral("table ") + rowText(v.header);
                    for (const auto &row : v.rows)
                        out << QStringLiteral("row ") + rowText(row);
                } else if constexpr (std::is_same_v<T, Qr>) {
                    out << QStringLiteral("qr ") + v.payload;
                } else if constexpr (std::is_same_v<T, Box>) {
                    out << QStringLiteral("box {");
                    // The children go into the same list, between the two brace lines and without
                    // indentation.
                    describeInto(v.children, out, withSpaces);
                    out << QStringLiteral("}");
                }
            },
            static_cast<const Block::variant &>(b));
    }
}

} // namespace

QStringList describe(const std::vector<Block> &blocks)
{
    QStringList out;
    describeInto(blocks, out, true);
    return out;
}

QStringList describeContent(const std::vector<Block> &blocks)
{
    QStringList out;
    describeInto(blocks, out, false);
    return out;
}

} // namespace Roll
