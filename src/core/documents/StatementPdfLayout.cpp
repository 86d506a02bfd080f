/*
 * Builds a statement as a list of blocks, each with a height measured up front and a closure that
 * paints it later at a given top. statementBlocks orders the blocks and sets the gaps between
 * them; paintPages has them built for the page width, assigns each a page and a top, and only then
 * paints, so the footer knows the page count. writePdf supplies a PDF device for such a painting
 * function and turns a result of 0 into an exception. Since placing relies on the heights alone,
 * each closure must use the same fonts and gaps as its height sum.
 */
#include "core/documents/StatementPdfLayout.h"

#include "core/documents/DocumentFonts.h"

#include "core/format/Money.h"

#include <QBuffer>
#include <QFontMetricsF>
#include <QPageLayout>
#include <QPageSize>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QPdfWriter>
#include <algorithm>
#include <stdexcept>

namespace StatementPdfLayout {

namespace {

constexpr double kPageFooterGap = 10.0;
constexpr int kPageFooterSize = 8;
constexpr double kCellPad = 4.0;
constexpr double kBoxPad = 10.0;

// Here `width` is the space inside the padding. The huge rectangle height leaves wrapping to be
// limited by the width alone, and the padding is added once above and once below the stacked
// texts.
double cellHeight(const Cell &c, double width)
{
    double h = 0.0;
    for (const Text &t : c.lines)
        h += QFontMetricsF(t.font)
                 .boundingRect(QRectF(0, 0, width, 1e6), int(t.align) | Qt::TextWordWrap, t.text)
                 .height();
    return h + 2 * kCellPad;
}

void frame(QPainter &p, const QRectF &box, const QColor &border)
{
    p.setPen(QPen(border, 0.5));
    p.setBrush(Qt::NoBrush);
    p.drawRect(box);
}

} // namespace

QFont font(int size, bool bold)
{
    QFont f;
    // The bundled face, never whatever the machine offers for Helvetica.
    f.setFamilies({DocumentFonts::family()});
    // A pixel size, because paintPages scales the painter so that one unit is one point. A point
    // size would be scaled by the device's resolution a second time, and the metrics taken without
    // a device would no longer match.
    f.setPixelSize(size);
    f.setBold(bold);
    // Without hinting the glyph widths scale evenly, so text measured here wraps the same way at
    // the device's resolution.
    f.setHintingPreference(QFont::PreferNoHinting);
    return f;
}

double lineHeight(const QFont &f)
{
    return QFontMetricsF(f).height();
}

void drawText(QPainter &p, const QRectF &r, const Text &t, int flags)
{
    p.setFont(t.font);
    p.setPen(t.colour);
    // Text stays on one line unless the caller passes Qt::TextWordWrap in `flags`; table cells do,
    // the other blocks do not.
    p.drawText(r, int(t.align | Qt::AlignTop) | flags, t.text);
}

void rule(QPainter &p, double x, double y, double width, double thickness, const QColor &colour)
{
    p.setPen(QPen(colour, thickness));
    p.drawLine(QPointF(x, y), QPointF(x + width, y));
}

Cell cell(const QString &text, bool bold, Qt::Alignment align)
{
    return Cell{{Text{text, font(9, bold), Qt::black, align}}};
}

Cell amountCell(const QString &text, bool bold)
{
    return cell(text, bold, Qt::AlignRight);
}

// The weights need no particular total, but their sum must not be zero: a width of 555 with
// weights 1, 2, 2 gives 111, 222, 222.
QList<double> columnWidths(double width, const QList<double> &weights)
{
    double sum = 0.0;
    for (double w : weights)
        sum += w;
    QList<double> out;
    for (double w : weights)
        out.append(width * w / sum);
    return out;
}

Block tableRow(const TableRow &row, const QList<double> &cols, const QColor &border)
{
    double h = 0.0;
    // Stops at the shorter of the two lists, so a cell without a column is neither measured nor
    // painted. The padding comes off both sides, as it does when painting.
    for (int i = 0; i < row.cells.size() && i < cols.size(); ++i)
        h = std::max(h, cellHeight(row.cells.at(i), cols.at(i) - 2 * kCellPad));
    Block b;
    b.height = h;
    // Row and widths are captured by value because the closure runs long after this function has
    // returned.
    b.paint = [row, cols, h, border](QPainter &p, double top) {
        double x = 0.0;
        for (int i = 0; i < row.cells.size() && i < cols.size(); ++i) {
            const QRectF box(x, top, cols.at(i), h);
            // The fill goes down before the frame, which would otherwise be partly covered.
            if (row.fill.isValid())
                p.fillRect(box, row.fill);
            frame(p, box, border);
            double y = top + kCellPad;
            for (const Text &t : row.cells.at(i).lines) {
                const QRectF r(x + kCellPad, y, cols.at(i) - 2 * kCellPad, h);
                // Measured with the same width and flags as in cellHeight, so the texts end where
                // the row height expects. With texts 11 and 9 high the cell needs 28, and the
                // second text starts 15 below the top.
                const double th = QFontMetricsF(t.font).boundingRect(r, int(t.align) | Qt::TextWordWrap, t.text).height();
                drawText(p, r, t, Qt::TextWordWrap);
                y += th;
            }
            x += cols.at(i);
        }
    };
    return b;
}

Block tableStart(const TableRow &heading, const TableRow &first, const QList<double> &columns,
                 const QColor &border)
{
    const Block hb = tableRow(heading, columns, border);
    const Block fb = tableRow(first, columns, border);
    const double hh = hb.height;
    Block b;
    b.height = hb.height + fb.height;
    // The first row starts right under the heading, at the heading's own height, so the pair looks
    // like two ordinary rows.
    b.paint = [headingPaint = hb.paint, firstPaint = fb.paint, hh](QPainter &p, double top) {
        headingPaint(p, top);
        firstPaint(p, top + hh);
    };
    return b;
}

QList<Block> ledgerTableBlocks(const LedgerTable &table, double width, const DocumentColours &colours)
{
    const QList<double> cols = columnWidths(width, table.weights);
    // Puts the label in the second of six columns and the balance in the sixth. Heading, lines and
    // totals use the same six positions, so `weights` needs six entries or the last columns drop
    // out.
    auto balanceRow = [](const QString &label, const QString &balance) {
        TableRow row;
        row.cells = {cell({}), cell(label, true), cell({}), cell({}), cell({}), amountCell(balance, true)};
        return row;
    };
    TableRow heading;
    heading.fill = colours.headingFill;
    for (const QString &h : {QStringLiteral("DATE"), QStringLiteral("VOUCHER TYPE"), table.referenceHeading,
                             QStringLiteral("DEBIT"), QStringLiteral("CREDIT"), QStringLiteral("BALANCE")})
        heading.cells.append(cell(h, true, Qt::AlignHCenter));
    QList<Block> blocks{tableStart(heading, balanceRow(QStringLiteral("OPENING BALANCE"), table.openingBalance), cols,
                                         colours.border)};

    const std::function<QString(double)> amount =
        table.amountText ? table.amountText : [](double value) { return Money::formatCurrency(value); };
    double sumDebit = 0.0;
    double sumCredit = 0.0;
    for (const LedgerTable::Line &l : table.lines) {
        // Summed before the choice of what to print: an amount of 0 or less leaves its cell blank
        // but still counts in the totals row.
        sumDebit += l.debit;
        sumCredit += l.credit;
        Cell voucher{{Text{l.reference, font(9, true)}}};
        // The remark becomes a second text in the cell, so it makes the row taller through
        // cellHeight.
        if (!l.remarks.isEmpty() && l.remarks != QLatin1String("null"))
            voucher.lines.append(Text{l.remarks, font(7), colours.secondaryText});
        TableRow row;
        row.cells = {cell(l.date),
                     cell(l.type, l.boldType),
                     voucher,
                     amountCell(l.debit > 0 ? amount(l.debit) : QString()),
                     amountCell(l.credit > 0 ? amount(l.credit) : QString()),
                     amountCell(l.balance, true)};
        blocks.append(tableRow(row, cols, colours.border));
    }
    TableRow totals;
    totals.fill = colours.totalsFill;
    totals.cells = {cell({}), cell(QStringLiteral("TOTALS"), true), cell({}),
                    amountCell(amount(sumDebit), true), amountCell(amount(sumCredit), true),
                    cell({})};
    blocks.append(tableRow(totals, cols, colours.border));
    // Both balances are printed as given in the table; neither is worked out from the sums above.
    blocks.append(tableRow(balanceRow(QStringLiteral("CLOSING BALANCE"), table.closingBalance), cols, colours.border));
    return blocks;
}

Block titleBlock(const QString &title, double width, double ruleGap)
{
    const QFont f = font(18, true);
    const double th = lineHeight(f);
    Block b;
    // The extra 1 makes room for the rule, which is one point thick.
    b.height = th + ruleGap + 1;
    b.paint = [title, f, th, width, ruleGap](QPainter &p, double top) {
        drawText(p, QRectF(0, top, width, th), Text{title, f, Qt::black, Qt::AlignHCenter});
        rule(p, 0, top + th + ruleGap, width, 1.0, Qt::black);
    };
    return b;
}

Block periodBlock(const QString &period, const QString &statementDate, double width, const QColor &border)
{
    const QFont bold = font(10, true);
    const QFont normal = font(10);
    const double lh = lineHeight(bold);
    Block b;
    b.height = 2 * kBoxPad + 2 * lh + 2;
    b.paint = [=](QPainter &p, double top) {
        frame(p, QRectF(0, top, width, 2 * kBoxPad + 2 * lh + 2), border);
        const QRectF inner(kBoxPad, top + kBoxPad, width - 2 * kBoxPad, lh);
        drawText(p, inner, Text{QStringLiteral("Statement Period:"), bold});
        drawText(p, inner.translated(0, lh + 2), Text{period, normal});
        // Left and right texts share the same rectangles and are kept apart by alignment alone, so
        // the two together must fit the inner width.
        drawText(p, inner, Text{QStringLiteral("Statement Date:"), bold, Qt::black, Qt::AlignRight});
        drawText(p, inner.translated(0, lh + 2), Text{statementDate, normal, Qt::black, Qt::AlignRight});
    };
    return b;
}

Block summaryBlock(const QString &title, const QString &partyLine, const QList<SummaryLine> &figures,
                   const SummaryLine &outstanding, double width, double lineGap, const QColor &border)
{
    const QFont titleFont = font(11, true);
    const QFont normal = font(10);
    const QFont bold = font(10, true);
    // The gap is part of each line's height, so it also follows the party line and the outstanding
    // line.
    const double lh = lineHeight(normal) + lineGap;
    // Adds up the steps that the closure takes through `y`; each 8 is the 4 above and the 4 below
    // a rule. With a title height of 13, `lh` 15 and three figures this is 13 + 4 + 15 + 8 + 45 +
    // 8 + 15 = 108, and the box is 128 high.
    const double inner = lineHeight(titleFont) + 4 + lh + 8 + double(figures.size()) * lh + 8 + lh;
    Block b;
    b.height = inner + 2 * kBoxPad;
    b.paint = [=](QPainter &p, double top) {
        frame(p, QRectF(0, top, width, inner + 2 * kBoxPad), border);
        const double x = kBoxPad;
        const double w = width - 2 * kBoxPad;
        double y = top + kBoxPad;
        drawText(p, QRectF(x, y, w, lineHeight(titleFont)), Text{title, titleFont});
        y += lineHeight(titleFont) + 4;
        drawText(p, QRectF(x, y, w, lh), Text{partyLine, normal});
        y += lh + 4;
        rule(p, x, y, w, 0.5, border);
        y += 4;
        // Captures `y` by reference, so each call moves the next line down by `lh`.
        auto pairLine = [&](const SummaryLine &line) {
            drawText(p, QRectF(x, y, w, lh), Text{line.label, line.boldLabel ? bold : normal});
            drawText(p, QRectF(x, y, w, lh), Text{line.value, bold, Qt::black, Qt::AlignRight});
            y += lh;
        };
        for (const SummaryLine &line : figures)
            pairLine(line);
        y += 4;
        rule(p, x, y, w, 0.5, border);
        y += 4;
        pairLine(outstanding);
    };
    return b;
}

Block closingBlock(const Closing &c, double width, const DocumentColours &colours)
{
    const QFont label = font(10, true);
    const QFont value = font(11, true);
    const QFont sentence = font(9);
    // Must match the steps in the closure. Line heights 12, 13 and 11 with gaps of 2 and 6 give 11
    // + 12 + 2 + 13 + 6 + 11 = 55; a note 11 high with a gap of 3 makes it 69.
    double h = 1 + 10 + lineHeight(label) + c.valueGap + lineHeight(value) + c.sentenceGap + lineHeight(sentence);
    if (c.note)
        h += c.noteGap + lineHeight(c.note->font);
    Block b;
    b.height = h;
    b.paint = [=](QPainter &p, double top) {
        rule(p, 0, top, width, 0.5, colours.border);
        double y = top + 1 + 10;
        drawText(p, QRectF(0, y, width, lineHeight(label)), Text{QStringLiteral("Outstanding Amount:"), label});
        y += lineHeight(label) + c.valueGap;
        drawText(p, QRectF(0, y, width, lineHeight(value)), Text{c.amount, value});
        y += lineHeight(value);
        // The note brings its own gap along, so without one the sentence follows the amount after
        // `sentenceGap` alone.
        if (c.note) {
            y += c.noteGap;
            drawText(p, QRectF(0, y, width, lineHeight(c.note->font)), *c.note);
            y += lineHeight(c.note->font);
        }
        y += c.sentenceGap;
        drawText(p, QRectF(0, y, width, lineHeight(sentence)),
                 Text{QStringLiteral("This statement is a summary of your account activity. Please review carefully."),
                      sentence, colours.secondaryText, c.sentenceAlign});
    };
    return b;
}

QList<Block> statementBlocks(const Statement &s, double width)
{
    QList<Block> blocks{titleBlock(s.title, width, s.titleRuleGap)};
    Block info = periodBlock(s.period, s.statementDate, width, s.colours.border);
    info.gapBefore = 15;
    blocks.append(info);
    Block summary = summaryBlock(s.summaryTitle, s.partyLine, s.figures, s.outstanding, width, s.summaryLineGap,
                                 s.colours.border);
    summary.gapBefore = 20;
    blocks.append(summary);
    QList<Block> rows = ledgerTableBlocks(s.table, width, s.colours);
    // There is a first block even for a table without lines, since the heading with the opening
    // balance is added unconditionally. The later rows keep a gap of 0, so their frames meet.
    rows.first().gapBefore = 20;
    blocks.append(rows);
    Block end = closingBlock(s.closing, width, s.colours);
    end.gapBefore = 20;
    blocks.append(end);
    return blocks;
}

int paintPages(QPagedPaintDevice &device, const DocumentColours &colours,
               const std::function<QList<Block>(double width)> &build)
{
    const QPageLayout layout = device.pageLayout();
    const QSizeF page = layout.pageSize().size(QPageSize::Point);
    const double width = page.width() - 2 * kMargin;
    // The space for the footer and its gap is taken off here, so blocks cannot run into it.
    const double contentHeight = page.height() - 2 * kMargin - kPageFooterGap - lineHeight(font(kPageFooterSize));
    const QList<Block> blocks = build(width);

    // Place the blocks: a block that does not fit starts the next page.
    struct Placed { int page; double top; };
    QList<Placed> placed;
    int pageIndex = 0;
    double y = 0.0;
    for (const Block &b : blocks) {
        // Thrown before the painter begins, so an oversized block leaves the device unpainted.
        if (b.height > contentHeight)
            throw std::runtime_error("A part of the statement is taller than a page");
        if (y > 0.0)
            y += b.gapBefore;
        // The gap counts towards the fit and is dropped on a break: with 780 available and `y` at
        // 700, a block of 70 with a gap of 20 would end at 790, so it starts the next page at 0.
        if (y > 0.0 && y + b.height > contentHeight) {
            ++pageIndex;
            y = 0.0;
        }
        placed.append({pageIndex, y});
        y += b.height;
    }
    // Counted from the placing, so even an empty list of blocks yields one page with a footer.
    const int pageCount = pageIndex + 1;

    QPainter painter;
    if (!painter.begin(&device))
        return 0;
    // Used to make the left and top margins kMargin whatever the device has: its own margins of 20
    // give a shift of 0, margins of 5 a shift of 15.
    const QRectF paintRect = layout.paintRect(QPageLayout::Point);
    auto setUpPage = [&] {
        // Runs again for each page, and scale and translate add to the current transform, so it
        // has to be cleared first. At 1200 dots per inch the scale is about 16.7.
        painter.resetTransform();
        painter.scale(device.logicalDpiX() / 72.0, device.logicalDpiY() / 72.0);
        // The device's own margins are already outside its painting area.
        painter.translate(kMargin - paintRect.left(), kMargin - paintRect.top());
        painter.setRenderHint(QPainter::Antialiasing);
    };
    auto pageFooter = [&](int n) {
        const QFont f = font(kPageFooterSize);
        drawText(painter, QRectF(0, contentHeight + kPageFooterGap, width, lineHeight(f)),
                 Text{QStringLiteral("Page %1 of %2").arg(n).arg(pageCount), f, colours.secondaryText, Qt::AlignRight});
    };
    setUpPage();
    int current = 0;
    for (int i = 0; i < blocks.size(); ++i) {
        // The page being left gets its footer before newPage, as it cannot be painted on
        // afterwards.
        while (placed.at(i).page > current) {
            pageFooter(current + 1);
            if (!device.newPage()) {
                painter.end();
                return 0;
            }
            ++current;
            setUpPage();
        }
        // The clip holds a block to the content area; restoring drops it again, because the footer
        // lies below that area.
        painter.save();
        painter.setClipRect(QRectF(0, 0, width, contentHeight));
        blocks.at(i).paint(painter, placed.at(i).top);
        painter.restore();
    }
    // No later block triggers the last page's footer, so it is painted here.
    pageFooter(current + 1);
    if (!painter.end())
        return 0;
    return pageCount;
}

QByteArray writePdf(const QString &title, const std::function<int(QPagedPaintDevice &)> &paint)
{
    QByteArray bytes;
    {
        // The inner scope destroys the writer and then the buffer before `bytes` is looked at, so
        // the output is complete by then.
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        QPdfWriter writer(&buffer);
        writer.setTitle(title);
        writer.setCreator(QStringLiteral("Nuvex POS"));
        // These margins equal kMargin, so paintPages needs no shift on this device.
        writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait,
                                         QMarginsF(kMargin, kMargin, kMargin, kMargin), QPageLayout::Point));
        if (paint(writer) == 0)
            throw std::runtime_error("The statement could not be painted");
    }
    if (bytes.isEmpty())
        throw std::runtime_error("The statement could not be written");
    return bytes;
}

} // namespace StatementPdfLayout
