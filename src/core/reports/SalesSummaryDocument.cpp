/*
 * Paints the sales summary in points with QPainter and can put the result into a PDF in memory.
 * toPdf() hands a PDF writer to paintOn(), which sets up page and scale and then runs paint()
 * twice: once into a throwaway picture to count the pages, once on the device with that count for
 * the footers. paint() works from top to bottom, and PageFlow keeps the current height and calls
 * back at each page break. Heights are measured without reference to the painter, so both runs
 * break at the same places; a layout step that depended on the device would make the count wrong.
 */
#include "core/reports/SalesSummaryDocument.h"

#include "core/documents/RollLayout.h"
#include "core/documents/ServerText.h"
#include "core/format/Json.h"
#include "core/platform/Logging.h"

#include <QBuffer>
#include <QFontMetricsF>
#include <QLocale>
#include <QPageSize>
#include <QPagedPaintDevice>
#include <QPicture>
#include <QSet>
#include <functional>
#include <QPainter>
#include <QPainterPath>
#include <QPdfWriter>
#include <algorithm>

namespace {

// One unit is one point; (0, 0) is the top-left corner inside the margins.
constexpr double kCellPad = 8.0;
// Goes into the flags of both measuring and drawing, so that a text wraps in the box as it did
// when its height was taken.
constexpr int kWrap = Qt::TextWordWrap;

QFont font(int size, bool bold)
{
    return RollLayout::fontFor(Roll::Style{size, bold, false, Qt::black});
}

// Lays the text out in a box of the given width and practically endless height, and takes the
// height it fills. The width must be the one the text is later drawn in.
double textHeight(const QFont &f, double width, const QString &text, Qt::Alignment align = Qt::AlignLeft)
{
    const QRectF r = QFontMetricsF(f).boundingRect(QRectF(0, 0, width, 1e6), int(align) | kWrap, text);
    // An empty text still counts as one line, so a row of empty cells keeps its height.
    return std::max(r.height(), QFontMetricsF(f).height());
}

// Leaves its font and pen set on the painter. Code that draws lines afterwards has to set its own
// pen first.
void drawText(QPainter &p, const QRectF &r, const QFont &f, const QColor &c, const QString &text,
              Qt::Alignment align = Qt::AlignLeft)
{
    p.setFont(f);
    p.setPen(c);
    p.drawText(r, int(align | Qt::AlignTop) | kWrap, text);
}

struct Column
{
    QString header;
    // Keeps one long text from squeezing the other columns. The shares of a table may add up to
    // more than 1 (the user table's make 1.5), because the widths are scaled to the page
    // afterwards.
    double maxShare; // of the page width, before scaling
    Qt::Alignment align;
};

// Draws tables row by row down the page; a row that does not fit above
// `bottom` goes to a new page, under the table's header row drawn again.
class PageFlow
{
public:
    // `breakPage` ends the old page and starts the new one; the flow itself sets y back to 0 after
    // calling it. The painter is kept by reference and must outlive the flow.
    PageFlow(QPainter &p, double width, double bottom, QColor rule, std::function<void()> breakPage)
        : m_p(p), m_width(width), m_bottom(bottom), m_rule(std::move(rule)), m_break(std::move(breakPage))
    {
    }

    // The top of the next free space on the current page. paint() moves it for what it draws
    // itself, and row() moves it for each table row.
    double y = 0.0;

    bool fits(double height) const { return y + height <= m_bottom; }
    // Moves to a new page unless `height` fits here (or the page is still empty).
    void ensure(double height)
    {
        // Without the test of y, a block taller than a whole page would leave an empty page before
        // it.
        if (!fits(height) && y > 0.0) {
            m_break();
            y = 0.0;
        }
    }

    // `rows` cells per row; header cells bold 11 centred on `headerFill`. The
    // rows in `faintRows` are drawn in `faint`.
    void table(const QList<Column> &columns, const QColor &headerFill, const QList<QStringList> &rows,
               const QSet<qsizetype> &faintRows = {}, const QColor &faint = QColor())
    {
        // Each column as wide as its widest text, then all scaled together to
        // the page width (narrow pages wrap the longest texts).
        QList<double> widths;
        double sum = 0.0;
        const QFontMetricsF headerFm(font(11, true));
        const QFontMetricsF bodyFm(font(10, false));
        for (qsizetype i = 0; i < columns.size(); ++i) {
            double w = headerFm.horizontalAdvance(columns.at(i).header);
            for (const QStringList &r : rows)
                for (const QString &line : r.value(i).split(u'\n'))
                    w = std::max(w, bodyFm.horizontalAdvance(line));
            // The padding on both sides plus one point to spare: a text 50 points wide asks for
            // 67. On a text area of about 482 points, a share of 0.2 caps the column at about 96.
            w = std::min(w + 2 * kCellPad + 1.0, m_width * columns.at(i).maxShare);
            widths.append(w);
            sum += w;
        }
        // Stretches or shrinks the columns in proportion until they fill the width exactly. Widths
        // of 100, 60 and 40 on 400 points become 200, 120 and 80.
        for (double &w : widths)
            w = w * m_width / sum;

        QStringList headers;
        QList<Qt::Alignment> headerAlign;
        for (const Column &c : columns) {
            headers << c.header;
            headerAlign << Qt::AlignHCenter;
        }
        QList<Qt::Alignment> bodyAlign;
        for (const Column &c : columns)
            bodyAlign << c.align;

        const QFont headerFont = font(11, true);
        const QFont bodyFont = font(10, false);
        // Measured once, since the header drawn again on later pages has the same texts and
        // widths.
        const double headerH = rowHeight(widths, headers, headerAlign, headerFont);
        // The header never stands alone at the foot of a page.
        const double firstH = rows.isEmpty() ? 0.0 : rowHeight(widths, rows.constFirst(), bodyAlign, bodyFont);
        ensure(headerH + firstH);
        row(widths, headers, headerAlign, headerFont, headerFill, headerH);
        for (qsizetype r = 0; r < rows.size(); ++r) {
            const QStringList &cells = rows.at(r);
            const double h = rowHeight(widths, cells, bodyAlign, bodyFont);
            // A row is not split between pages: it moves as a whole, and the header goes first on
            // the new page, which puts y at headerH before the row is drawn.
            if (!fits(h)) {
                m_break();
                y = 0.0;
                row(widths, headers, headerAlign, headerFont, headerFill, headerH);
            }
            // The invalid QColor() stands for no background. `faintRows` counts from the first
            // body row, without the header.
            row(widths, cells, bodyAlign, bodyFont, QColor(), h, faintRows.contains(r) ? faint : QColor(Qt::black));
        }
    }

private:
    // The height of the tallest cell once wrapped, plus the padding above and below. It takes off
    // the same padding as row() does, and the two must change together or texts would run over
    // their frames. There may be no more cells than widths and alignments.
    static double rowHeight(const QList<double> &widths, const QStringList &cells, const QList<Qt::Alignment> &align,
                            const QFont &f)
    {
        double h = 0.0;
        for (qsizetype i = 0; i < cells.size(); ++i)
            h = std::max(h, textHeight(f, widths.at(i) - 2 * kCellPad, cells.at(i), align.at(i)));
        return h + 2 * kCellPad;
    }

    // Draws one row at y and moves y below it. It does not check for space, so the caller must
    // have made room for `h`, which comes from rowHeight().
    void row(const QList<double> &widths, const QStringList &cells, const QList<Qt::Alignment> &align, const QFont &f,
             const QColor &fill, double h, const QColor &ink = QColor(Qt::black))
    {
        double x = 0.0;
        for (qsizetype i = 0; i < cells.size(); ++i) {
            const QRectF box(x, y, widths.at(i), h);
            if (fill.isValid())
                m_p.fillRect(box, fill);
            // Set again for each cell, as drawText() leaves the ink colour in the pen. The frame
            // comes after the fill because the fill also covers half of the edge shared with the
            // cell to the left.
            m_p.setPen(QPen(m_rule, 1.0));
            m_p.setBrush(Qt::NoBrush);
            m_p.drawRect(box);
            drawText(m_p, box.adjusted(kCellPad, kCellPad, -kCellPad, -kCellPad), f, ink, cells.at(i), align.at(i));
            x += widths.at(i);
        }
        y += h;
    }

    QPainter &m_p;
    double m_width;
    double m_bottom;
    QColor m_rule;
    std::function<void()> m_break;
};

} // namespace

SalesSummaryDocument::SalesSummaryDocument(SalesSummaryInputs inputs, QDateTime generatedAt, DocumentColours colours)
    : m_inputs(std::move(inputs)), m_generatedAt(std::move(generatedAt)), m_colours(std::move(colours))
{
}

// Both the device's page and the measures in paint() come from here, which keeps the drawn content
// and the real page in step.
QPageLayout SalesSummaryDocument::pageLayout()
{
    return QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait,
                       QMarginsF(kMarginPt, kMarginPt, kMarginPt, kMarginPt), QPageLayout::Point);
}

QString SalesSummaryDocument::periodDate(const QDateTime &dt)
{
    // The fixed locale keeps the month names English whatever the machine is set to.
    return QLocale(QLocale::English, QLocale::UnitedStates).toString(dt, QStringLiteral("MMM dd, yyyy"));
}

QString SalesSummaryDocument::invoiceDate(const QJsonValue &postingDate)
{
    // Trimmed first, so a text of blanks alone also gives "N/A".
    const QString text = Json::text(postingDate).trimmed();
    if (text.isEmpty())
        return QStringLiteral("N/A");
    // Only the first ten characters are read, which drops a time of day: "2025-01-05 14:30:00"
    // gives "05 Jan 2025".
    const QDate d = QDate::fromString(text.left(10), QStringLiteral("yyyy-MM-dd"));
    if (!d.isValid())
        return text;
    return QLocale(QLocale::English, QLocale::UnitedStates).toString(d, QStringLiteral("dd MMM yyyy"));
}

// Expects a painter already scaled to points, with its origin at the top-left corner inside the
// margins. It answers the number of the last page, which is also the count of pages.
int SalesSummaryDocument::paint(QPainter &p, QPagedPaintDevice *device, int pageCount) const
{
    const QSizeF page = pageLayout().pageSize().size(QPageSize::Point);
    const double width = page.width() - 2 * kMarginPt;
    // The height inside the margins: about 842 - 113 = 729 points on A4.
    const double pageBottom = page.height() - 2 * kMarginPt;
    const QLocale us(QLocale::English, QLocale::UnitedStates);
    const SalesSummaryOverallTotals overall = SalesSummary::calculateOverallTotals(m_inputs.users, m_inputs.invoicesByUser);

    // "Page n of m" at the foot of every page, under the content.
    const QFont footFont = font(9, false);
    const double footH = QFontMetricsF(footFont).height();
    // The footer's line and a gap of 10 points are kept free even in the dry run, which draws no
    // footer. Otherwise the two runs would break at different rows.
    const double bottom = pageBottom - footH - 10.0;
    int pageNo = 1;
    const auto foot = [&] {
        if (pageCount > 0)
            drawText(p, QRectF(0, pageBottom - footH, width, footH), footFont, m_colours.reportText,
                     QStringLiteral("Page %1 of %2").arg(pageNo).arg(pageCount), Qt::AlignHCenter);
    };
    // The order matters: the footer belongs to the page being left, so it is drawn before
    // newPage() and before the number goes up. The dry run has no device but still counts.
    PageFlow flow(p, width, bottom, m_colours.reportRule, [&] {
        foot();
        if (device)
            device->newPage();
        ++pageNo;
    });

    // Title, period line and the blue rule.
    const QFont titleFont = font(24, true);
    const double titleH = QFontMetricsF(titleFont).height();
    drawText(p, QRectF(0, 0, width, titleH), titleFont, m_colours.reportAccent, QStringLiteral("SALES SUMMARY REPORT"), Qt::AlignHCenter);
    // Set directly, as the title always stands at the top of the first page.
    flow.y = titleH + 10;
    const QFont periodFont = font(11, false);
    const double periodH = QFontMetricsF(periodFont).height();
    const QString period = QStringLiteral("Period: ") + periodDate(m_inputs.startDate) + QStringLiteral(" - ") +
                           periodDate(m_inputs.endDate);
    const QString generated =
        QStringLiteral("Generated: ") + us.toString(m_generatedAt, QStringLiteral("MMM dd, yyyy HH:mm"));
    // Period and generated time share one line, one at each end, so y moves on only after both.
    drawText(p, QRectF(0, flow.y, width, periodH), periodFont, m_colours.reportFaint, period);
    drawText(p, QRectF(0, flow.y, width, periodH), periodFont, m_colours.reportFaint, generated, Qt::AlignRight);
    flow.y += periodH + 4;
    // The pen is 2 points wide and centred on y + 1, so the rule covers y to y + 2. The flat cap
    // ends it exactly at the margins; a square one would stick out by a point on each side.
    p.setPen(QPen(m_colours.reportAccent, 2.0, Qt::SolidLine, Qt::FlatCap));
    p.drawLine(QPointF(0, flow.y + 1), QPointF(width, flow.y + 1));
    flow.y += 2 + 15;

    // The figures box: four cards spread evenly across one row.
    {
        const QList<std::pair<QString, QString>> cards = {
            {QStringLiteral("Total Sales"), SalesSummary::formatCurrency(overall.totalSales)},
            {QStringLiteral("Total Paid"), SalesSummary::formatCurrency(overall.totalPaid)},
            {QStringLiteral("Total Credit"), SalesSummary::formatCurrency(overall.totalCredit)},
            {QStringLiteral("Invoices"), QString::number(overall.totalInvoices)},
        };
        const QFont labelFont = font(11, true);
        const QFont valueFont = font(14, true);
        const QFont noteFont = font(9, false);
        // Under the invoice count: the returns it holds and the cancelled invoices it leaves out.
        const QString note =
            SalesSummary::invoicesNote(SalesSummary::invoiceMix(m_inputs.users, m_inputs.invoicesByUser));
        const double pad = 12.0;
        // The four cards share what the padding leaves: (482 - 24) / 4, about 114 points each.
        // Longer texts wrap within that.
        const double cardW = (width - 2 * pad) / cards.size();
        // Includes the gap of 3 above the note, and is 0 without a note so that the box does not
        // grow for it.
        const double noteH = note.isEmpty() ? 0.0 : 3 + textHeight(noteFont, cardW, note, Qt::AlignHCenter);
        // The height of the tallest card. The box has to be drawn before its texts, so all cards
        // are measured first; only the last one has the note to add.
        double inner = 0.0;
        for (qsizetype i = 0; i < cards.size(); ++i)
            inner = std::max(inner, textHeight(labelFont, cardW, cards.at(i).first, Qt::AlignHCenter) + 5 +
                                        textHeight(valueFont, cardW, cards.at(i).second, Qt::AlignHCenter) +
                                        (i == cards.size() - 1 ? noteH : 0.0));
        // Moved in by half a point on each side, so the 1 point outline lies wholly inside the
        // text width.
        const QRectF box(0.5, flow.y + 0.5, width - 1, inner + 2 * pad - 1);
        p.setPen(QPen(m_colours.reportRule, 1.0));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(box, 10, 10);
        for (qsizetype i = 0; i < cards.size(); ++i) {
            const double x = pad + i * cardW;
            const double top = flow.y + pad;
            // Measured with the same font and width as in the loop above, so the texts end where
            // the box was sized to hold them.
            const double lh = textHeight(labelFont, cardW, cards.at(i).first, Qt::AlignHCenter);
            drawText(p, QRectF(x, top, cardW, lh), labelFont, m_colours.reportText, cards.at(i).first, Qt::AlignHCenter);
            const double vh = textHeight(valueFont, cardW, cards.at(i).second, Qt::AlignHCenter);
            drawText(p, QRectF(x, top + lh + 5, cardW, vh), valueFont, m_colours.reportAccent, cards.at(i).second, Qt::AlignHCenter);
            if (i == cards.size() - 1 && !note.isEmpty())
                drawText(p, QRectF(x, top + lh + 5 + vh + 3, cardW, noteH), noteFont, m_colours.reportFaint, note,
                         Qt::AlignHCenter);
        }
        // Past the box, with its padding, and a gap of 20.
        flow.y += inner + 2 * pad + 20;
    }

    const QFont sectionFont = font(16, true);
    const double sectionH = QFontMetricsF(sectionFont).height();
    drawText(p, QRectF(0, flow.y, width, sectionH), sectionFont, m_colours.reportAccent, QStringLiteral("SALES BREAKDOWN BY USER"));
    flow.y += sectionH + 10;

    // One row per user; the totals stand in the figures box.
    QList<QStringList> userRows;
    for (const QJsonObject &user : m_inputs.users) {
        // Worked out afresh from the user's invoices by SalesSummary, as the overall figures are;
        // the table adds nothing up itself.
        const SalesSummaryUserTotals t = SalesSummary::calculateUserTotals(user, m_inputs.invoicesByUser);
        userRows.append({SalesSummary::displayName(user), QString::number(t.invoiceCount),
                         SalesSummary::formatCurrency(t.total), SalesSummary::formatCurrency(t.paid),
                         SalesSummary::formatCurrency(t.credit),
                         SalesSummary::formatPercent(SalesSummary::collectionRate(t.paid, t.total))});
    }
    const QList<Column> userColumns = {
        {QStringLiteral("User"), 0.35, Qt::AlignLeft},          {QStringLiteral("Invoices"), 0.2, Qt::AlignHCenter},
        {QStringLiteral("Total Sales"), 0.25, Qt::AlignRight}, {QStringLiteral("Paid"), 0.25, Qt::AlignRight},
        {QStringLiteral("Credit"), 0.25, Qt::AlignRight},      {QStringLiteral("Payment %"), 0.2, Qt::AlignHCenter},
    };
    flow.table(userColumns, m_colours.reportAccentTint, userRows);

    // The own view lists each user's invoices.
    if (!m_inputs.isTeamView && !m_inputs.users.isEmpty()) {
        const QList<Column> invoiceColumns = {
            {QStringLiteral("Invoice No"), 0.3, Qt::AlignLeft}, {QStringLiteral("Customer"), 0.35, Qt::AlignLeft},
            {QStringLiteral("Date"), 0.2, Qt::AlignLeft},       {QStringLiteral("Status"), 0.2, Qt::AlignLeft},
            {QStringLiteral("Amount"), 0.25, Qt::AlignRight},
        };
        const QFont userFont = font(14, true);
        for (const QJsonObject &user : m_inputs.users) {
            // A user without invoices is passed over, so no name stands above an empty table.
            const SalesRecordList invoices = SalesSummary::invoicesOf(user, m_inputs.invoicesByUser);
            if (invoices.isEmpty())
                continue;
            QList<QStringList> rows;
            QSet<qsizetype> voided;
            for (const SalesRecord &inv : invoices) {
                QString amount = SalesSummary::formatCurrency(Json::number(inv.value(QStringLiteral("grand_total"))));
                // A voided invoice is listed, faint, its amount marked as in
                // none of the figures above.
                if (SalesRecords::isCancelled(inv)) {
                    // Taken before the append, when the size is the index this row is about to
                    // get. After it, the next row would turn faint instead.
                    voided.insert(rows.size());
                    // The line break gives the cell two lines. table() measures each line by
                    // itself, so the column need only hold the longer one.
                    amount += QStringLiteral("\n(not counted)");
                }
                rows.append({ServerText::shown(inv.value(QLatin1String("name")), "name", QStringLiteral("N/A")),
                             ServerText::shown(inv.value(QLatin1String("customer")), "customer", QStringLiteral("Unknown")),
                             invoiceDate(inv.value(QStringLiteral("posting_date"))),
                             ServerText::shown(inv.value(QLatin1String("status")), "status", QStringLiteral("Unknown")),
                             amount});
            }
            const QString line = QStringLiteral("User: ") + SalesSummary::detailsName(user);
            const double lineH = textHeight(userFont, width, line);
            // The user's line stays with the start of the table.
            flow.ensure(15 + lineH + 8 + 60);
            // The gap sets the user apart from what stands above; at the top of a new page there
            // is nothing to part from.
            if (flow.y > 0.0)
                flow.y += 15;
            drawText(p, QRectF(0, flow.y, width, lineH), userFont, m_colours.reportAccent, line);
            flow.y += lineH + 8;
            // `voided` holds indexes into `rows`, which table() matches while drawing.
            flow.table(invoiceColumns, m_colours.tableHeaderFill, rows, voided, m_colours.reportFaint);
        }
    }

    // The break callback draws the footer of each page that is left. The last page is not left, so
    // its footer is drawn here.
    foot();
    return pageNo;
}

// The page layout is set before the painter begins. A refusal is only logged, because the painting
// below goes by the layout the device really has.
bool SalesSummaryDocument::paintOn(QPagedPaintDevice &device, QString *error) const
{
    if (!device.setPageLayout(pageLayout()))
        qCWarning(lcPrint).noquote() << LogSym::Warn << "The device did not take the A4 page exactly";
    QPainter painter;
    if (!painter.begin(&device)) {
        if (error)
            *error = QStringLiteral("The document could not be opened for painting");
        return false;
    }
    // The painting area need not start at the margin asked for. If it starts 12 points from the
    // paper's edge, the content moves by 56.69 - 12 = 44.69; if it starts at 56.69, by nothing.
    const QRectF paintRect = device.pageLayout().paintRect(QPageLayout::Point);
    // From here on one unit is a point: at 1200 dpi, 1200 / 72 is about 16.7 device units. The
    // scale comes before the shift, which is therefore given in points too.
    painter.scale(device.logicalDpiX() / 72.0, device.logicalDpiY() / 72.0);
    // Wherever the device starts its painting area, the content keeps 2 cm from the paper's edge.
    painter.translate(kMarginPt - paintRect.left(), kMarginPt - paintRect.top());
    painter.setRenderHint(QPainter::Antialiasing);
    // A dry run counts the pages, so that every page can say "Page n of m".
    int pages = 0;
    {
        // The recording is thrown away; only the number of pages matters. The page count of 0
        // keeps the footers out, as the total is not known yet.
        QPicture dry;
        QPainter counter(&dry);
        pages = paint(counter, nullptr, 0);
    }
    // Set by the real run only. When painting cannot begin, the count of an earlier painting
    // stays.
    m_pageCount = paint(painter, &device, pages);
    if (!painter.end()) {
        if (error)
            *error = QStringLiteral("The document could not be finished");
        return false;
    }
    return true;
}

QByteArray SalesSummaryDocument::toPdf() const
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    {
        // The braces end the writer's life before the buffer it writes to is closed and its bytes
        // are returned.
        QPdfWriter writer(&buffer);
        writer.setTitle(QStringLiteral("Sales Summary Report"));
        writer.setCreator(QStringLiteral("Nuvex POS"));
        // Whatever was written up to a failure is dropped, so the caller gets an empty array and
        // not part of a file.
        if (!paintOn(writer))
            return {};
    }
    buffer.close();
    return bytes;
}
