/*
 * Lays out a customer's account statement as a flow of blocks, breaks it into pages and paints it,
 * as an A4 PDF in memory when asked through generate(). paint() works in two passes: it first
 * builds the blocks with their heights and gives them a page and a top, then paints them in order,
 * so the page count is known before the first page footer is drawn. Heights are measured with the
 * same fonts and widths the painting uses, and the two must stay in step. The figures come from
 * the constructor; only the table's debit and credit totals are added up here.
 */
#include "documents/CustomerStatementPdf.h"

#include <QBuffer>
#include <QFontMetricsF>
#include <QPageLayout>
#include <QPageSize>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QPdfWriter>
#include <algorithm>
#include <cmath>
#include <functional>
#include <stdexcept>

namespace {

// One unit of the layout is one point.
constexpr double kMargin = 20.0;
// Space between the content and the "Page x of y" line. paint() takes it and the line's height off
// the content height, so blocks never reach into the page number.
constexpr double kPageFooterGap = 10.0;
constexpr double kPageFooterSize = 8.0;
constexpr double kCellPad = 4.0;
constexpr double kBoxPad = 10.0;
const QColor kGrey(0x75, 0x75, 0x75);
const QColor kBorderGrey(0x9e, 0x9e, 0x9e);
const QColor kHeaderFill(0xe0, 0xe0, 0xe0);
const QColor kTotalsFill(0xf5, 0xf5, 0xf5);

// The size is set in pixels because the painter is scaled until one unit is one point. A point
// size would be scaled by the device's resolution a second time and would no longer match the
// heights measured here. The families are tried in order, for systems that lack the first. Without
// hinting, text measured at this small size keeps its proportions on a high-resolution device.
QFont pdfFont(int size, bool bold = false)
{
    QFont f;
    f.setFamilies({QStringLiteral("Helvetica"), QStringLiteral("Arial"), QStringLiteral("Liberation Sans"),
                   QStringLiteral("Nimbus Sans"), QStringLiteral("DejaVu Sans")});
    f.setStyleHint(QFont::Helvetica);
    f.setPixelSize(size);
    f.setBold(bold);
    f.setHintingPreference(QFont::PreferNoHinting);
    return f;
}

// Ascent plus descent, without any space between lines; the blocks add their own gaps of 2 to 6
// points.
double lineHeight(const QFont &f)
{
    return QFontMetricsF(f).height();
}

// One run of text with its look. The order of the members matters: the texts are built with
// braces, and callers stop at the last member that differs from its default.
struct Text
{
    QString text;
    QFont font = pdfFont(9);
    QColor colour = Qt::black;
    Qt::Alignment align = Qt::AlignLeft;
};

// Text starts at the top of `r`. Only table cells pass Qt::TextWordWrap in `flags`; the other
// texts are not wrapped, so their blocks can count on fixed line heights.
void drawText(QPainter &p, const QRectF &r, const Text &t, int flags = 0)
{
    p.setFont(t.font);
    p.setPen(t.colour);
    p.drawText(r, int(t.align | Qt::AlignTop) | flags, t.text);
}

void rule(QPainter &p, double x, double y, double width, double thickness = 0.5, QColor colour = kBorderGrey)
{
    p.setPen(QPen(colour, thickness));
    p.drawLine(QPointF(x, y), QPointF(x + width, y));
}

// A piece of the flow: its height and how it paints itself at (0, top).
struct Block
{
    // Without gapBefore. Placing relies on this number alone, so `paint` has to stay within it.
    // `paint` runs after the scope that built the block has ended, so it must hold copies of what
    // it uses, not references.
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
    // At most one cell per entry of kColumnWeights, since the widths are looked up by the cell's
    // index.
    QList<Cell> cells;
    QColor fill; // invalid: none
};

// Shares, not points. They add up to 7.0, so on a width of 555 the third column gets 555 * 2.0 /
// 7.0, about 158.6 points. Changing one weight shifts all the columns, but the table still fills
// the width.
const double kColumnWeights[] = {0.8, 1.2, 2.0, 1.0, 1.0, 1.0};

QList<double> columnWidths(double width)
{
    double sum = 0.0;
    for (double w : kColumnWeights)
        sum += w;
    QList<double> out;
    for (double w : kColumnWeights)
        out.append(width * w / sum);
    return out;
}

// `width` is the room for text, with the padding already taken off by the caller. The rectangle is
// given a height of 1e6 so that wrapped text is measured in full, however many lines it needs. The
// padding returned on top is for the upper and lower edge.
double cellHeight(const Cell &c, double width)
{
    double h = 0.0;
    for (const Text &t : c.lines)
        h += QFontMetricsF(t.font)
                 .boundingRect(QRectF(0, 0, width, 1e6), int(t.align) | Qt::TextWordWrap, t.text)
                 .height();
    return h + 2 * kCellPad;
}

// Turns a row into a block as high as its tallest cell, so that the boxes of a row line up. The
// row, widths and height are copied into the closure, as the caller's row is gone by the time it
// is painted.
Block tableRowBlock(const TableRow &row, double width)
{
    const QList<double> cols = columnWidths(width);
    double h = 0.0;
    for (int i = 0; i < row.cells.size(); ++i)
        h = std::max(h, cellHeight(row.cells.at(i), cols.at(i) - 2 * kCellPad));
    Block b;
    b.height = h;
    b.paint = [row, cols, h](QPainter &p, double top) {
        double x = 0.0;
        for (int i = 0; i < row.cells.size(); ++i) {
            // The fill comes first: painted later it would cover the border and the text.
            const QRectF box(x, top, cols.at(i), h);
            if (row.fill.isValid())
                p.fillRect(box, row.fill);
            p.setPen(QPen(kBorderGrey, 0.5));
            p.setBrush(Qt::NoBrush);
            p.drawRect(box);
            double y = top + kCellPad;
            for (const Text &t : row.cells.at(i).lines) {
                // Same width, alignment and wrapping as in cellHeight(), so the text breaks into
                // the lines the height was computed for. The measured height then moves `y` down
                // to the cell's next text, such as the remarks under a voucher number.
                const QRectF r(x + kCellPad, y, cols.at(i) - 2 * kCellPad, h);
                const double th = QFontMetricsF(t.font).boundingRect(r, int(t.align) | Qt::TextWordWrap, t.text).height();
                drawText(p, r, t, Qt::TextWordWrap);
                y += th;
            }
            x += cols.at(i);
        }
    };
    return b;
}

Cell cell(const QString &text, bool bold = false, Qt::Alignment align = Qt::AlignLeft)
{
    return Cell{{Text{text, pdfFont(9, bold), Qt::black, align}}};
}

Cell amountCell(const QString &text, bool bold = false)
{
    return cell(text, bold, Qt::AlignRight);
}

} // namespace

// The figures are taken as given: nothing is checked or recomputed from the transactions.
CustomerStatementPdf::CustomerStatementPdf(QString partyName, QDateTime startDate, QDateTime endDate,
                                           double openingBalance, double closingBalance, double totalInvoiced,
                                           double totalPaid, QList<StatementLedgerRow> transactions,
                                           double outstandingAmount, QDate statementDate)
    : m_partyName(std::move(partyName)), m_startDate(std::move(startDate)), m_endDate(std::move(endDate)),
      m_openingBalance(openingBalance), m_closingBalance(closingBalance), m_totalInvoiced(totalInvoiced),
      m_totalPaid(totalPaid), m_transactions(std::move(transactions)), m_outstandingAmount(outstandingAmount),
      m_statementDate(statementDate)
{
}

// The three formatting functions pass straight on to StatementLedger, so a change of number or
// date format belongs there.
QString CustomerStatementPdf::formatCurrency(double amount)
{
    return StatementLedger::formatAmount(amount);
}

QString CustomerStatementPdf::formatCurrencyWithSign(bool owes, double amount)
{
    return StatementLedger::formatCurrencyWithSign(owes, amount);
}

QString CustomerStatementPdf::formatDate(const QString &isoText)
{
    return StatementLedger::formatDate(isoText);
}

// Answers the number of pages, which is at least 1, or 0 when the device could not be painted on.
int CustomerStatementPdf::paint(QPagedPaintDevice &device) const
{
    const QPageLayout layout = device.pageLayout();
    const QSizeF page = layout.pageSize().size(QPageSize::Point);
    const double width = page.width() - 2 * kMargin;
    // What is left for blocks between the margins, above the page number. Both the placing and the
    // clipping below use it.
    const double contentHeight = page.height() - 2 * kMargin - kPageFooterGap - lineHeight(pdfFont(kPageFooterSize));

    // Only an amount above zero counts as owed; zero and negative amounts are passed on with
    // `owes` false.
    auto withSign = [](double v) { return formatCurrencyWithSign(v > 0, v); };
    const QString ugx = QStringLiteral("UGX ");
    QList<Block> blocks;

    // Header: the title, centred, over a rule across the page.
    {
        const QFont title = pdfFont(18, true);
        const double th = lineHeight(title);
        Block b;
        // The title, 6 points of space and 1 for the rule, matching the positions used in `paint`.
        b.height = th + 6 + 1;
        b.paint = [title, th, width](QPainter &p, double top) {
            drawText(p, QRectF(0, top, width, th), Text{QStringLiteral("CUSTOMER STATEMENT"), title, Qt::black, Qt::AlignHCenter});
            rule(p, 0, top + th + 6, width, 1.0, Qt::black);
        };
        blocks.append(b);
    }
    // Statement information: the period at the left, today at the right.
    {
        const QFont bold = pdfFont(10, true);
        const QFont normal = pdfFont(10);
        const double lh = lineHeight(bold);
        const QString period = StatementLedger::formatLongDate(m_startDate.date()) + QStringLiteral(" - ") +
                               StatementLedger::formatLongDate(m_endDate.date());
        const QString today = StatementLedger::formatLongDate(m_statementDate);
        Block b;
        b.gapBefore = 15;
        // Padding above and below, two lines and the 2 points between them; the box drawn below
        // repeats this sum, so change both together. Left and right texts share the same
        // rectangles and are kept apart only by their alignment.
        b.height = 2 * kBoxPad + 2 * lh + 2;
        b.paint = [=](QPainter &p, double top) {
            p.setPen(QPen(kBorderGrey, 0.5));
            p.setBrush(Qt::NoBrush);
            p.drawRect(QRectF(0, top, width, 2 * kBoxPad + 2 * lh + 2));
            const QRectF inner(kBoxPad, top + kBoxPad, width - 2 * kBoxPad, lh);
            drawText(p, inner, Text{QStringLiteral("Statement Period:"), bold});
            drawText(p, inner.translated(0, lh + 2), Text{period, normal});
            drawText(p, inner, Text{QStringLiteral("Statement Date:"), bold, Qt::black, Qt::AlignRight});
            drawText(p, inner.translated(0, lh + 2), Text{today, normal, Qt::black, Qt::AlignRight});
        };
        blocks.append(b);
    }
    // Summary: the customer and the four figures, in 10 points.
    {
        const QFont title = pdfFont(11, true);
        const QFont normal = pdfFont(10);
        const QFont bold = pdfFont(10, true);
        const double lh = lineHeight(normal) + 3;
        struct Pair { QString label; QString value; bool boldLabel; };
        const QList<Pair> figures = {
            {QStringLiteral("Opening Balance:"), ugx + formatCurrency(m_openingBalance), false},
            {QStringLiteral("Total Invoices:"), ugx + formatCurrency(m_totalInvoiced), false},
            {QStringLiteral("Total Payments:"), ugx + formatCurrency(m_totalPaid), false},
        };
        const Pair outstanding{QStringLiteral("Outstanding Amount:"), ugx + withSign(m_outstandingAmount), true};
        const QString name = QStringLiteral("Customer Name: ") + m_partyName;
        // Follows the steps of `y` in the closure: title, 4, name, 4 + 4 around a rule, the three
        // figures, 4 + 4 around a rule, the outstanding amount. With a title line of 13 and lh of
        // 15 that is 13 + 4 + 15 + 8 + 45 + 8 + 15 = 108. Another entry in `figures` needs another
        // lh here, or the last line leaves the box.
        const double inner = lineHeight(title) + 4 + lh + 8 + 3 * lh + 8 + lh;
        Block b;
        b.gapBefore = 20;
        b.height = inner + 2 * kBoxPad;
        b.paint = [=](QPainter &p, double top) {
            p.setPen(QPen(kBorderGrey, 0.5));
            p.setBrush(Qt::NoBrush);
            p.drawRect(QRectF(0, top, width, inner + 2 * kBoxPad));
            const double x = kBoxPad;
            const double w = width - 2 * kBoxPad;
            double y = top + kBoxPad;
            drawText(p, QRectF(x, y, w, lineHeight(title)), Text{QStringLiteral("CUSTOMER SUMMARY"), title});
            y += lineHeight(title) + 4;
            drawText(p, QRectF(x, y, w, lh), Text{name, normal});
            y += lh + 4;
            rule(p, x, y, w);
            y += 4;
            // Draws label and value on the same line, at opposite edges, and moves `y` on for the
            // next pair.
            auto pairLine = [&](const Pair &pair) {
                drawText(p, QRectF(x, y, w, lh), Text{pair.label, pair.boldLabel ? bold : normal});
                drawText(p, QRectF(x, y, w, lh), Text{pair.value, bold, Qt::black, Qt::AlignRight});
                y += lh;
            };
            for (const Pair &pair : figures)
                pairLine(pair);
            y += 4;
            rule(p, x, y, w);
            y += 4;
            pairLine(outstanding);
        };
        blocks.append(b);
    }
    // The voucher table: header line once, then rows that break between pages.
    {
        const Qt::Alignment centre = Qt::AlignHCenter;
        TableRow header;
        header.fill = kHeaderFill;
        for (const char *h : {"DATE", "VOUCHER TYPE", "VOUCHER NO", "DEBIT", "CREDIT", "BALANCE"})
            header.cells.append(cell(QString::fromLatin1(h), true, centre));
        Block hb = tableRowBlock(header, width);
        hb.gapBefore = 20;

        TableRow opening;
        opening.cells = {cell({}), cell(QStringLiteral("OPENING BALANCE"), true), cell({}), cell({}), cell({}),
                         amountCell(withSign(m_openingBalance), true)};
        Block ob = tableRowBlock(opening, width);
        // The header line never stands alone at the foot of a page.
        const double hh = hb.height;
        auto headerPaint = hb.paint;
        auto openingPaint = ob.paint;
        // Header and opening balance become one block, since a page break can only fall between
        // blocks. The gap is set on the joined block, as that is the one that gets placed.
        Block first;
        first.gapBefore = 20;
        first.height = hb.height + ob.height;
        first.paint = [headerPaint, openingPaint, hh](QPainter &p, double top) {
            headerPaint(p, top);
            openingPaint(p, top + hh);
        };
        blocks.append(first);

        // Summed over the rows printed here for the TOTALS line. The summary box shows the
        // constructor's totals instead. Without transactions the table still has its header,
        // opening, totals and closing lines, with sums of 0.
        double sumDebit = 0.0;
        double sumCredit = 0.0;
        for (const StatementLedgerRow &r : m_transactions) {
            sumDebit += r.debit;
            sumCredit += r.credit;
            Cell voucher{{Text{r.voucherNo, pdfFont(9, true)}}};
            // The text "null" counts as no remarks, so it is not printed under the voucher number.
            if (!r.remarks.isEmpty() && r.remarks != QLatin1String("null"))
                voucher.lines.append(Text{r.remarks, pdfFont(7), kGrey});
            TableRow row;
            // A debit or credit that is not above zero leaves its cell blank: a row with debit
            // 1500 and credit 0 shows only the debit. The balance is printed in any case, zero
            // included.
            row.cells = {cell(formatDate(r.date)),
                         cell(r.voucherType, r.voucherType == QLatin1String("Sales Invoice")),
                         voucher,
                         amountCell(r.debit > 0 ? formatCurrency(r.debit) : QString()),
                         amountCell(r.credit > 0 ? formatCurrency(r.credit) : QString()),
                         amountCell(withSign(r.balance), true)};
            blocks.append(tableRowBlock(row, width));
        }
        TableRow totals;
        totals.fill = kTotalsFill;
        totals.cells = {cell({}), cell(QStringLiteral("TOTALS"), true), cell({}),
                        amountCell(formatCurrency(sumDebit), true), amountCell(formatCurrency(sumCredit), true),
                        cell({})};
        blocks.append(tableRowBlock(totals, width));
        TableRow closing;
        closing.cells = {cell({}), cell(QStringLiteral("CLOSING BALANCE"), true), cell({}), cell({}), cell({}),
                         amountCell(withSign(m_closingBalance), true)};
        blocks.append(tableRowBlock(closing, width));
    }
    // Footer: the outstanding amount and a closing sentence.
    {
        const QFont label = pdfFont(10, true);
        const QFont value = pdfFont(11, true);
        const QFont note = pdfFont(9);
        const QString amount = ugx + withSign(m_outstandingAmount);
        Block b;
        b.gapBefore = 20;
        // Rule, space, label, amount, space and note, in the order the closure paints them.
        b.height = 1 + 10 + lineHeight(label) + lineHeight(value) + 6 + lineHeight(note);
        b.paint = [=](QPainter &p, double top) {
            rule(p, 0, top, width);
            double y = top + 1 + 10;
            drawText(p, QRectF(0, y, width, lineHeight(label)), Text{QStringLiteral("Outstanding Amount:"), label});
            y += lineHeight(label);
            drawText(p, QRectF(0, y, width, lineHeight(value)), Text{amount, value});
            y += lineHeight(value) + 6;
            drawText(p, QRectF(0, y, width, lineHeight(note)),
                     Text{QStringLiteral("This statement is a summary of your account activity. Please review carefully."),
                          note, kGrey});
        };
        blocks.append(b);
    }

    // Place the blocks: a block that does not fit starts the next page.
    struct Placed { int page; double top; };
    // Blocks are never split, and their order is kept. With 780 points of room and y at 750, a
    // block with a gap of 20 and a height of 50 would end at 820, so it moves to the next page at
    // top 0 and leaves y at 50. A block that ends exactly at the limit still stays. The test for y
    // > 0 drops the gap at the top of a page and keeps a block taller than a page from leaving an
    // empty page before it.
    QList<Placed> placed;
    int pageIndex = 0;
    double y = 0.0;
    for (const Block &b : blocks) {
        if (y > 0.0)
            y += b.gapBefore;
        if (y > 0.0 && y + b.height > contentHeight) {
            ++pageIndex;
            y = 0.0;
        }
        placed.append({pageIndex, y});
        y += b.height;
    }
    const int pageCount = pageIndex + 1;

    QPainter painter;
    if (!painter.begin(&device))
        return 0;
    const QRectF paintRect = layout.paintRect(QPageLayout::Point);
    // Maps layout points to the device: at 1200 dpi one point becomes 1200 / 72, about 16.7 units.
    // The reset comes first because scale() and translate() add to the current transform, and this
    // runs again on each new page. The shift only makes up what the device's margins lack: with
    // margins of 20 it is 0, with none it is 20.
    auto setUpPage = [&] {
        painter.resetTransform();
        painter.scale(device.logicalDpiX() / 72.0, device.logicalDpiY() / 72.0);
        // The device's own margins are already outside its painting area.
        painter.translate(kMargin - paintRect.left(), kMargin - paintRect.top());
        painter.setRenderHint(QPainter::Antialiasing);
    };
    // `n` counts from 1, while the page numbers in `placed` count from 0. The line lies below
    // contentHeight, so it has to be drawn outside the clip set for the blocks.
    auto pageFooter = [&](int n) {
        const QFont f = pdfFont(kPageFooterSize);
        drawText(painter, QRectF(0, contentHeight + kPageFooterGap, width, lineHeight(f)),
                 Text{QStringLiteral("Page %1 of %2").arg(n).arg(pageCount), f, kGrey, Qt::AlignRight});
    };
    setUpPage();
    int current = 0;
    for (int i = 0; i < blocks.size(); ++i) {
        // The footer goes on before newPage(), as a finished page cannot be painted again. The
        // loop draws it only on leaving a page; the last page gets its own after the loop.
        while (placed.at(i).page > current) {
            pageFooter(current + 1);
            if (!device.newPage()) {
                painter.end();
                return 0;
            }
            ++current;
            setUpPage();
        }
        // The clip keeps a block out of the page footer. restore() lifts it again, along with the
        // pen and font the block has set.
        painter.save();
        painter.setClipRect(QRectF(0, 0, width, contentHeight));
        blocks.at(i).paint(painter, placed.at(i).top);
        painter.restore();
    }
    pageFooter(current + 1);
    // Ending the painter completes the document, so a failure here also counts as nothing painted.
    if (!painter.end())
        return 0;
    return pageCount;
}

// There is no co_await inside, so the whole document is painted in one go, on the calling thread.
// The exceptions thrown below reach the caller when it awaits the task.
QCoro::Task<QByteArray> CustomerStatementPdf::generate() const
{
    QByteArray bytes;
    {
        // The buffer is declared before the writer so that it outlives it, and the inner scope
        // ends both before `bytes` is checked and returned.
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        QPdfWriter writer(&buffer);
        writer.setTitle(QStringLiteral("Customer Statement"));
        writer.setCreator(QStringLiteral("Nuvex POS"));
        // The same margins as the layout's own, so paint() needs no further shift. Portrait
        // matters too: paint() takes its width and height from the page size, which does not
        // reflect the orientation.
        writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(kMargin, kMargin, kMargin, kMargin),
                                         QPageLayout::Point));
        if (paint(writer) == 0)
            throw std::runtime_error("The statement could not be painted");
    }
    if (bytes.isEmpty())
        throw std::runtime_error("The statement could not be written");
    co_return bytes;
}
