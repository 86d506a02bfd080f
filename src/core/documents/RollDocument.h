#pragma once

#include "core/documents/DocumentColours.h"

#include <QColor>
#include <QList>
#include <QString>
#include <QStringList>
#include <variant>
#include <vector>

// A document for a receipt roll as plain data: which blocks, in which order,
// with which texts and styles. RollLayout measures it once and paints it onto
// any paged device (PDF writer or printer). Sizes are in points.
namespace Roll {

inline constexpr double kPageWidthPt = 70.0 * 72.0 / 25.4; // 198.425: a 70 mm roll
inline constexpr double kMarginPt = 4.0;

enum class Align { Left, Center, Right };

struct Style
{
    int size = 10; // points
    bool bold = false;
    bool italic = false;
    QColor color = Qt::black;

    static Style regular(int size) { return {size, false, false, Qt::black}; }
    static Style strong(int size) { return {size, true, false, Qt::black}; }
    Style withColor(QColor c) const
    {
        Style s = *this;
        s.color = c;
        return s;
    }
    Style withItalic() const
    {
        Style s = *this;
        s.italic = true;
        return s;
    }
};

// A paragraph; maxLines 0 means as many as it needs.
struct Text
{
    QString text;
    Style style;
    Align align = Align::Left;
    int maxLines = 0;
    double indent = 0.0;
};

struct Space
{
    double height = 0.0;
};

// A full-width line; `band` is the height the line is centred in (0: its thickness).
struct Rule
{
    double thickness = 0.5;
    double band = 0.0;
};

// Bold label, 5 pt gap, the value wrapping beside it; 3 pt under the row.
struct Detail
{
    QString label;
    QString value;
    int maxLines = 2;
    Style labelStyle = Style::strong(10);
    Style valueStyle = Style::regular(10);
};

// Label on the left, value on the right edge.
struct Pair
{
    QString label;
    QString value;
    Style labelStyle = Style::regular(10);
    Style valueStyle = Style::strong(10);
};

// White text on a black box with rounded corners.
struct Badge
{
    QString text;
    Style style = Style::strong(10).withColor(Qt::white);
    Align align = Align::Center;
};

// A caption over a name on the left; an optional badge at the right edge.
struct ServedBy
{
    QString caption;
    QString name;
    QString badge; // empty: none
    Style captionStyle = Style::strong(11);
    Style nameStyle = Style::regular(11);
};

// One line in a table cell, optionally with a second text on the same line
// after `gap` points (it moves under the first when they do not fit).
struct CellLine
{
    QString text;
    Style style;
    int maxLines = 0;
    double spaceBefore = 0.0;
    QString second;
    Style secondStyle;
    double gap = 0.0;
};

struct Cell
{
    QList<CellLine> lines;
    Align align = Align::Left;

    static Cell of(const QString &text, Style style, Align align = Align::Left, int maxLines = 0)
    {
        Cell c;
        c.lines.append(CellLine{text, style, maxLines});
        c.align = align;
        return c;
    }
};

struct Table
{
    QList<double> ratios;
    QList<Cell> header;
    QList<QList<Cell>> rows;
    double border = 0.5;
    double padding = 4.0;
    QColor headerFill; // invalid: no fill
};

// A QR code of the payload, exactly as given, `size` points square.
struct Qr
{
    QString payload;
    double size = 90.0;
};

struct Block;

// A framed full-width box around other blocks.
struct Box
{
    std::vector<Block> children;
    double border = 0.5;
    double padding = 8.0;
};

struct Block : std::variant<Text, Space, Rule, Detail, Pair, Badge, ServedBy, Table, Qr, Box>
{
    using variant::variant;
};

struct Document
{
    QString title; // the job and PDF title
    DocumentColours colours; // handed in by whoever asks for the document
    std::vector<Block> blocks;

    Document &add(Block b)
    {
        blocks.push_back(std::move(b));
        return *this;
    }
    Document &space(double h) { return add(Space{h}); }
    Document &rule(double t = 0.5) { return add(Rule{t, 0.0}); }
    Document &text(const QString &s, Style style, Align align = Align::Left, int maxLines = 0)
    {
        return add(Text{s, style, align, maxLines, 0.0});
    }
};

// One line per block, for tests and diagnostics, e.g.
//   "text 14b center: ACME Supermarket", "space 6", "rule 0.5",
//   "detail Invoice No: | 00012", "pair GRAND TOTAL: | UGX 10,000",
//   "badge PAID", "servedby Served By: | Jane | PAID",
//   "table ITEM DETAILS | AMOUNT", "row Sugar / UOM: Kg  Rate: 5,000 / Qty: 2 | UGX 10,000",
//   "qr <payload>", "box {" ... "}".
QStringList describe(const std::vector<Block> &blocks);
// The same without spaces (the texts and their order).
QStringList describeContent(const std::vector<Block> &blocks);

} // namespace Roll
