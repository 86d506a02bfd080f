#pragma once

#include "core/documents/DocumentColours.h"

#include <QByteArray>
#include <QColor>
#include <QFont>
#include <QList>
#include <QString>
#include <functional>
#include <optional>

class QPainter;
class QPagedPaintDevice;

// The building blocks of the A4 account statements: a flow of blocks that
// breaks between blocks onto as many pages as it needs, with "Page n of m"
// at the foot of every page. One unit of the layout is one point.
namespace StatementPdfLayout {

inline constexpr double kMargin = 20.0;

// The bundled document face (DocumentFonts) at `size` points.
QFont font(int size, bool bold = false);
double lineHeight(const QFont &f);

struct Text
{
    QString text;
    QFont font = StatementPdfLayout::font(9);
    QColor colour = Qt::black;
    Qt::Alignment align = Qt::AlignLeft;
};

void drawText(QPainter &p, const QRectF &r, const Text &t, int flags = 0);
void rule(QPainter &p, double x, double y, double width, double thickness, const QColor &colour);

// A piece of the flow: its height and how it paints itself at (0, top).
struct Block
{
    double height = 0.0;
    std::function<void(QPainter &, double top)> paint;
    double gapBefore = 0.0; // dropped at the top of a page
};

// A table cell: its texts stacked top to bottom.
struct Cell
{
    QList<Text> lines;
};

struct TableRow
{
    QList<Cell> cells;
    QColor fill; // invalid: none
};

Cell cell(const QString &text, bool bold = false, Qt::Alignment align = Qt::AlignLeft);
Cell amountCell(const QString &text, bool bold = false);

// Column widths sharing `width` in the ratio of `weights`.
QList<double> columnWidths(double width, const QList<double> &weights);
// One table row with grey lines around every cell; as tall as its tallest cell.
Block tableRow(const TableRow &row, const QList<double> &columns, const QColor &border);
// The heading row and the first row as one block, so that the heading never
// stands alone at the foot of a page.
Block tableStart(const TableRow &heading, const TableRow &first, const QList<double> &columns,
                 const QColor &border);

// The voucher table of a statement: the heading row once, the opening
// balance, one row per line (breaking between pages), the totals of the
// lines' debits and credits, and the closing balance.
struct LedgerTable
{
    struct Line
    {
        QString date;       // as printed
        QString type;
        bool boldType = false;
        QString reference;  // bold
        QString remarks;    // a grey second line unless empty or "null"
        double debit = 0.0; // printed when above 0, summed always
        double credit = 0.0;
        QString balance;    // as printed
    };
    QList<double> weights;
    QString referenceHeading;
    // How the debits, the credits and their totals are written; the
    // "#,##0" whole number when not set.
    std::function<QString(double)> amountText;
    QString openingBalance; // as printed
    QString closingBalance;
    QList<Line> lines;
};
QList<Block> ledgerTableBlocks(const LedgerTable &table, double width, const DocumentColours &colours);

// The title, centred, over a rule across the page `ruleGap` below it.
Block titleBlock(const QString &title, double width, double ruleGap);
// A framed box: "Statement Period:" over the period at the left,
// "Statement Date:" over the date at the right.
Block periodBlock(const QString &period, const QString &statementDate, double width, const QColor &border);

struct SummaryLine
{
    QString label;
    QString value;
    bool boldLabel = false;
};
// A framed box: the title, the party line, a rule, the figures (label at the
// left, value in bold at the right), a rule and the outstanding line.
Block summaryBlock(const QString &title, const QString &partyLine, const QList<SummaryLine> &figures,
                   const SummaryLine &outstanding, double width, double lineGap, const QColor &border);

struct Closing
{
    QString amount;            // under "Outstanding Amount:"
    std::optional<Text> note;  // under the amount
    double valueGap = 0.0;     // label to amount
    double noteGap = 0.0;      // amount to note
    double sentenceGap = 6.0;  // to the closing sentence
    Qt::Alignment sentenceAlign = Qt::AlignLeft;
};
// A rule, the outstanding amount, an optional note and the closing sentence.
Block closingBlock(const Closing &closing, double width, const DocumentColours &colours);

// A whole statement: the title, the period box, the summary box, the voucher
// table and the closing block, with the gaps between them.
struct Statement
{
    QString title;
    double titleRuleGap = 6.0;
    QString period;
    QString statementDate;
    QString summaryTitle;
    QString partyLine;
    QList<SummaryLine> figures;
    SummaryLine outstanding;
    double summaryLineGap = 3.0;
    LedgerTable table;
    Closing closing;
    DocumentColours colours;
};
QList<Block> statementBlocks(const Statement &statement, double width);

// Places the blocks built for the page's content width onto the device's
// pages and paints them with the page footers. Gives the number of pages, or
// 0 when the device could not be painted; throws std::runtime_error when one
// block is taller than a page (it would be cut off).
int paintPages(QPagedPaintDevice &device, const DocumentColours &colours,
               const std::function<QList<Block>(double width)> &build);

// An A4 portrait PDF with 20-point margins painted by `paint`; throws
// std::runtime_error when nothing could be painted or written.
QByteArray writePdf(const QString &title, const std::function<int(QPagedPaintDevice &)> &paint);

} // namespace StatementPdfLayout
