#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <vector>

class CheckoutForm;
class CompanyInfo;
class QDateTime;

// The live receipt (or order) preview of the checkout panel as plain data:
// blocks top to bottom with their texts and styles, in logical pixels. The
// panel paints them; tests read them. Every text is plain text.
namespace CheckoutPreview {

// What a text or a fill is, for the panel to colour.
enum class Ink { Text, Label, Rule, Warning, WarningTint, Accent, Positive, Negative };

enum class Align { Left, Center, Right };
enum class Weight { Normal, Medium, Bold };

struct Style
{
    int size = 10;
    Weight weight = Weight::Normal;
    Ink ink = Ink::Text;

    static Style of(int size, Weight w = Weight::Normal, Ink i = Ink::Text) { return {size, w, i}; }
    bool bold() const { return weight == Weight::Bold; }
};

// One line of a table cell, optionally with a second text `gap` further on.
struct CellLine
{
    QString text;
    Style style;
    int maxLines = 0; // 0: as many as needed
    double spaceBefore = 0.0;
    QString second;
    Style secondStyle;
    double gap = 0.0;
};

struct Cell
{
    QList<CellLine> lines;
    Align align = Align::Left;
};

struct Column
{
    double ratio = 0.0; // share of what the fixed columns leave
    double fixed = 0.0; // logical pixels; 0: by ratio
    Align align = Align::Left;
};

struct Table
{
    QList<Column> columns;
    QList<Cell> header;
    QList<QList<Cell>> rows;
};

struct Block
{
    enum class Kind {
        Text,     // text (style, align, maxLines)
        Space,    // height
        Rule,     // a thin light rule
        ServedBy, // label = caption, value = name, badge on badgeInk at the right
        Detail,   // label column 95 wide, value beside it (2 lines, ellipsis)
        Pair,     // label on the left, value at the right edge (value wraps when wrapValue)
        Box,      // tinted box around `children`
        Table,
    };
    Kind kind = Kind::Text;
    QString text;
    QString label;
    QString value;
    Style style;      // Text; Pair/Detail label
    Style valueStyle; // Pair/Detail value
    Align align = Align::Left;
    int maxLines = 0;
    bool wrapValue = false;
    double height = 0.0;
    QString badge;
    Ink badgeInk = Ink::Accent;
    Ink fill = Ink::WarningTint;
    std::vector<Block> children;
    Table table;

    static Block textBlock(const QString &text, Style style, Align align = Align::Left, int maxLines = 0);
    static Block space(double h);
    static Block rule();
    static Block detail(const QString &label, const QString &value);
    static Block pair(const QString &label, const QString &value, Style labelStyle, Style valueStyle,
                      bool wrapValue = false);
};

using Blocks = std::vector<Block>;

// The receipt preview, or the order preview when the company's receipt title
// is "ORDER"; `now` is the moment of drawing.
Blocks build(const CheckoutForm &form, const CompanyInfo &company, const QDateTime &now);
Blocks buildFullReceiptPreview(const CheckoutForm &form, const CompanyInfo &company, const QDateTime &now);
Blocks buildOrderPreview(const CheckoutForm &form, const CompanyInfo &company, const QDateTime &now);

// One line per block, for tests and diagnostics:
//   "text 14b center: ACME", "space 6", "rule", "servedby Served By: | Jane | PAID",
//   "detail Date: | 14/01/2026", "pair Paid: | UGX 10,000", "box {" … "}",
//   "table ITEM DETAILS | AMOUNT", "row Sugar / UOM: Kg  Rate: 5,000 / Qty: 2 | UGX 10,000".
QStringList describe(const Blocks &blocks);
// The same without the spaces and rules: the texts in order.
QStringList describeContent(const Blocks &blocks);

} // namespace CheckoutPreview
