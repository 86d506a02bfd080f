/*
 * Measures a roll document once into a flat list of drawing operations, then paints that list on a
 * paged device. The constructor sends the blocks through Builder, where each place overload takes
 * the top edge, adds its operations and returns the top for the next block; the last value gives
 * the page height. paintOn sets a page of that height, scales points to device units and lets
 * paint replay the list in order. toPdf does this in memory and writePdf stores the resulting
 * bytes. Measuring and painting both take their fonts from fontFor, which keeps the measured
 * widths true.
 */
#include "core/documents/RollLayout.h"

#include "core/documents/DocumentFonts.h"

#include "core/platform/Logging.h"
#include "core/storage/WholeFile.h"

#include <QBuffer>
#include <QFontMetricsF>
#include <QPageLayout>
#include <QPageSize>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QPainterPath>
#include <QPdfWriter>
#include <QTextLayout>
#include <algorithm>
#include <cmath>

using namespace Roll;

namespace {

// `width` is the advance of the text after its trailing spaces are cut, so an unseen space cannot
// shift a centred or right-aligned line.
struct Line
{
    QString text;
    double width = 0.0;
};

// Lines of `text` broken to `width`; at most `maxLines` (0: all), the last one
// shortened with an ellipsis when text is left over.
QList<Line> wrap(const QString &text, const QFont &font, double width, int maxLines)
{
    QList<Line> out;
    // Empty text gives no lines and so takes no height, not even that of a blank line.
    if (text.isEmpty())
        return out;
    const QFontMetricsF fm(font);
    QTextLayout layout(text, font);
    QTextOption option;
    // Breaks between words where possible; a long code without spaces is split inside rather than
    // running out of the column.
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    QList<int> starts;
    QList<int> lengths;
    for (QTextLine l = layout.createLine(); l.isValid(); l = layout.createLine()) {
        // The width can come out at zero or below, for instance for a Detail value beside a label
        // that fills the row, so it is held at 1 pt or more.
        l.setLineWidth(std::max(1.0, width));
        starts << l.textStart();
        lengths << l.textLength();
    }
    layout.endLayout();
    const int count = static_cast<int>(starts.size());
    const int kept = maxLines > 0 ? std::min(count, maxLines) : count;
    for (int i = 0; i < kept; ++i) {
        QString s = text.mid(starts[i], lengths[i]);
        if (i == kept - 1 && kept < count)
            s = fm.elidedText(text.mid(starts[i]).simplified(), Qt::ElideRight, width);
        while (!s.isEmpty() && s.back().isSpace())
            s.chop(1);
        out.append({s, fm.horizontalAdvance(s)});
    }
    return out;
}

// A 40 pt line in a 100 pt column at x = 10 starts at 10, 40 or 70 for left, centre and right. A
// line wider than the column starts left of x when centred or right-aligned.
double alignedX(Align align, double x, double width, double lineWidth)
{
    switch (align) {
    case Align::Left: return x;
    case Align::Center: return x + (width - lineWidth) / 2.0;
    case Align::Right: return x + width - lineWidth;
    }
    return x;
}

class Builder
{
public:
    // In painting order: a later operation covers an earlier one, so a background has to be pushed
    // before its text.
    std::vector<RollLayout::Op> ops;

    // Lays out `blocks` in the column [x, x + width) from y; returns the new y.
    double column(const std::vector<Block> &blocks, double x, double y, double width)
    {
        // The block's type picks the place overload, and the y it returns is the top of the next
        // block. There is no page break; the column just grows.
        for (const Block &b : blocks)
            y = std::visit([&](const auto &v) { return place(v, x, y, width); }, static_cast<const Block::variant &>(b));
        return y;
    }

private:
    // Text lines from y; returns the height used.
    double lines(const QList<Line> &ls, const Style &style, Align align, double x, double y, double width)
    {
        const QFont font = RollLayout::fontFor(style);
        const QFontMetricsF fm(font);
        double h = 0.0;
        for (const Line &l : ls) {
            RollLayout::Op op;
            op.kind = RollLayout::Op::Kind::Text;
            // Text is drawn from its baseline, so the ascent is added to the top of the line.
            op.at = QPointF(alignedX(align, x, width, l.width), y + h + fm.ascent());
            op.text = l.text;
            op.style = style;
            op.color = style.color;
            ops.push_back(op);
            // cell and the ServedBy overload compute heights as this same font height times the
            // number of lines, without calling this method first. A change to the line spacing has
            // to be made there as well.
            h += fm.height();
        }
        return h;
    }

    void line(QPointF a, QPointF b, double w)
    {
        RollLayout::Op op;
        op.kind = RollLayout::Op::Kind::Line;
        op.at = a;
        op.to = b;
        op.width = w;
        ops.push_back(op);
    }

    double place(const Text &t, double x, double y, double width)
    {
        // The indent moves the left edge and narrows the column by the same amount, so the right
        // edge stays put and centring happens in what is left.
        const QList<Line> ls = wrap(t.text, RollLayout::fontFor(t.style), width - t.indent, t.maxLines);
        return y + lines(ls, t.style, t.align, x + t.indent, y, width - t.indent);
    }

    double place(const Space &s, double, double y, double) { return y + s.height; }

    double place(const Rule &r, double x, double y, double width)
    {
        // With thickness 0.5 and band 16 the line lies at y + 8 and the next block starts at y +
        // 16. With band 0 it is the thickness alone that takes up height.
        const double band = std::max(r.band, r.thickness);
        const double mid = y + band / 2.0;
        line(QPointF(x, mid), QPointF(x + width, mid), r.thickness);
        return y + band;
    }

    double place(const Detail &d, double x, double y, double width)
    {
        const QFont labelFont = RollLayout::fontFor(d.labelStyle);
        // The label is held to one line and shortened if it is wider than the row.
        const QList<Line> label = wrap(d.label, labelFont, width, 1);
        const double labelWidth = label.isEmpty() ? 0.0 : label.first().width;
        // The value starts 5 pt after this label's own width, so values in successive rows do not
        // share a left edge.
        const double valueX = x + labelWidth + 5.0;
        const QList<Line> value = wrap(d.value, RollLayout::fontFor(d.valueStyle), x + width - valueX, d.maxLines);
        // Both start on one baseline.
        const double ascent = std::max(QFontMetricsF(labelFont).ascent(),
                                       QFontMetricsF(RollLayout::fontFor(d.valueStyle)).ascent());
        // The text with the smaller ascent moves down: with ascents of 9 and 11 the label starts 2
        // pt lower and the value stays at y.
        const double labelTop = y + ascent - QFontMetricsF(labelFont).ascent();
        const double valueTop = y + ascent - QFontMetricsF(RollLayout::fontFor(d.valueStyle)).ascent();
        // The shift is added back so that both heights count from y and can be compared.
        const double hl = lines(label, d.labelStyle, Align::Left, x, labelTop, labelWidth) + (labelTop - y);
        const double hv = lines(value, d.valueStyle, Align::Left, valueX, valueTop, x + width - valueX) + (valueTop - y);
        return y + std::max(hl, hv) + 3.0;
    }

    double place(const Pair &p, double x, double y, double width)
    {
        const QFont labelFont = RollLayout::fontFor(p.labelStyle);
        const QFont valueFont = RollLayout::fontFor(p.valueStyle);
        const double labelFull = QFontMetricsF(labelFont).horizontalAdvance(p.label);
        const double valueFull = QFontMetricsF(valueFont).horizontalAdvance(p.value);
        // Both on one line when they fit; otherwise the label keeps its width
        // (up to about half the row) and the value wraps in the rest.
        const double gap = 6.0;
        double labelWidth = labelFull;
        double valueWidth = valueFull;
        // On a 166 pt row, a 120 pt label and an 80 pt value need 206 pt with the gap. The label
        // then gets 166 * 0.55 = 91.3 pt and the value 166 - 91.3 - 6 = 68.7 pt. A label shorter
        // than its share keeps its own width and leaves the rest to the value.
        if (labelFull + gap + valueFull > width) {
            labelWidth = std::min(labelFull, width * 0.55);
            valueWidth = width - labelWidth - gap;
        }
        // The half point of slack keeps a rounding difference from breaking a text whose width was
        // measured to fit exactly. A limit of 0 means nothing is cut on either side.
        const QList<Line> label = wrap(p.label, labelFont, labelWidth + 0.5, 0);
        const QList<Line> value = wrap(p.value, valueFont, valueWidth + 0.5, 0);
        const double ascent = std::max(QFontMetricsF(labelFont).ascent(), QFontMetricsF(valueFont).ascent());
        const double labelTop = y + ascent - QFontMetricsF(labelFont).ascent();
        const double valueTop = y + ascent - QFontMetricsF(valueFont).ascent();
        const double hl = lines(label, p.labelStyle, Align::Left, x, labelTop, labelWidth) + (labelTop - y);
        // Aligned over the whole row, not just the value's share, so each line ends at the right
        // edge.
        const double hv = lines(value, p.valueStyle, Align::Right, x, valueTop, width) + (valueTop - y);
        return y + std::max(hl, hv);
    }

    // A badge box whose top-left is (bx, by); returns its size.
    QSizeF badgeSize(const QString &text, const Style &style) const
    {
        const QFontMetricsF fm(RollLayout::fontFor(style));
        // 8 pt of padding left and right, 4 pt above and below. badgeAt offsets its text by the
        // same 8 and 4, so the two must change together.
        return QSizeF(fm.horizontalAdvance(text) + 16.0, fm.height() + 8.0);
    }

    void badgeAt(const QString &text, const Style &style, double bx, double by)
    {
        const QSizeF size = badgeSize(text, style);
        RollLayout::Op box;
        box.kind = RollLayout::Op::Kind::RoundBox;
        box.rect = QRectF(QPointF(bx, by), size);
        box.radius = 3.0;
        // The box is black whatever the style says; the style's colour is for the text, so callers
        // have to pass one that shows on black.
        box.color = Qt::black;
        ops.push_back(box);
        const QFontMetricsF fm(RollLayout::fontFor(style));
        RollLayout::Op t;
        t.kind = RollLayout::Op::Kind::Text;
        t.at = QPointF(bx + 8.0, by + 4.0 + fm.ascent());
        t.text = text;
        t.style = style;
        t.color = style.color;
        ops.push_back(t);
    }

    double place(const Badge &b, double x, double y, double width)
    {
        const QSizeF size = badgeSize(b.text, b.style);
        badgeAt(b.text, b.style, alignedX(b.align, x, width, size.width()), y);
        return y + size.height();
    }

    double place(const ServedBy &s, double x, double y, double width)
    {
        const bool hasBadge = !s.badge.isEmpty();
        // Without a badge this is the default QSizeF, whose width and height are -1. The width is
        // therefore used only behind hasBadge, and the negative height loses the max below.
        const QSizeF badge = hasBadge ? badgeSize(s.badge, Style::strong(10).withColor(Qt::white)) : QSizeF();
        // Caption and name give up the badge's width and an 8 pt gap, so that long names wrap
        // before they reach it.
        const double leftWidth = width - (hasBadge ? badge.width() + 8.0 : 0.0);
        const QList<Line> caption = wrap(s.caption, RollLayout::fontFor(s.captionStyle), leftWidth, 1);
        const QList<Line> name = wrap(s.name, RollLayout::fontFor(s.nameStyle), leftWidth, 2);
        // Measure first, then place both halves centred on the row.
        const double leftHeight = QFontMetricsF(RollLayout::fontFor(s.captionStyle)).height() * caption.size()
            + QFontMetricsF(RollLayout::fontFor(s.nameStyle)).height() * name.size();
        const double height = std::max(leftHeight, badge.height());
        const double leftTop = y + (height - leftHeight) / 2.0;
        const double h1 = lines(caption, s.captionStyle, Align::Left, x, leftTop, leftWidth);
        lines(name, s.nameStyle, Align::Left, x, leftTop + h1, leftWidth);
        if (hasBadge)
            badgeAt(s.badge, Style::strong(10).withColor(Qt::white), x + width - badge.width(),
                    y + (height - badge.height()) / 2.0);
        return y + height;
    }

    // The height of one cell's content, painting it when `draw` is set.
    double cell(const Cell &c, double x, double y, double width, bool draw)
    {
        // Called twice for a table cell: first to measure, then with `draw` to paint. Both passes
        // must take the same branches, or the content would not match the row height.
        double h = 0.0;
        for (const CellLine &l : c.lines) {
            h += l.spaceBefore;
            const QFont f1 = RollLayout::fontFor(l.style);
            const QFontMetricsF fm1(f1);
            if (!l.second.isEmpty()) {
                const QFont f2 = RollLayout::fontFor(l.secondStyle);
                const QFontMetricsF fm2(f2);
                const double w1 = fm1.horizontalAdvance(l.text);
                const double w2 = fm2.horizontalAdvance(l.second);
                // Both texts share a line if they fit with the gap: widths of 60 and 40 with a gap
                // of 8 need 108 pt, so they stay together in 110 and are stacked in 100.
                if (w1 + l.gap + w2 <= width) {
                    // The larger ascent gives two different styles one common baseline.
                    const double ascent = std::max(fm1.ascent(), fm2.ascent());
                    const double lineHeight = std::max(fm1.height(), fm2.height());
                    if (draw) {
                        const double startX = alignedX(c.align, x, width, w1 + l.gap + w2);
                        RollLayout::Op a;
                        a.kind = RollLayout::Op::Kind::Text;
                        a.at = QPointF(startX, y + h + ascent);
                        a.text = l.text;
                        a.style = l.style;
                        a.color = l.style.color;
                        ops.push_back(a);
                        // Copied from the first text for its kind; position, text, style and
                        // colour are then replaced.
                        RollLayout::Op b = a;
                        b.at = QPointF(startX + w1 + l.gap, y + h + ascent);
                        b.text = l.second;
                        b.style = l.secondStyle;
                        b.color = l.secondStyle.color;
                        ops.push_back(b);
                    }
                    h += lineHeight;
                    continue;
                }
                // Stacked, each text wraps in full, as maxLines is used only for a line without a
                // second text.
                const QList<Line> first = wrap(l.text, f1, width, 0);
                const QList<Line> second = wrap(l.second, f2, width, 0);
                if (draw) {
                    lines(first, l.style, c.align, x, y + h, width);
                    lines(second, l.secondStyle, c.align, x, y + h + fm1.height() * first.size(), width);
                }
                // Computed from the line counts instead of the result of lines(), because the
                // measuring pass does not call it.
                h += fm1.height() * first.size() + fm2.height() * second.size();
                continue;
            }
            const QList<Line> ls = wrap(l.text, f1, width, l.maxLines);
            if (draw)
                lines(ls, l.style, c.align, x, y + h, width);
            h += fm1.height() * ls.size();
        }
        return h;
    }

    double place(const Table &t, double x, double y, double width)
    {
        double total = 0.0;
        for (double r : t.ratios)
            total += r;
        QList<double> colX;
        QList<double> colW;
        double cx = x;
        for (double r : t.ratios) {
            // Ratios are shares of their sum: 3 and 1 on 190 pt give 142.5 and 47.5. A sum of zero
            // gives columns of no width instead of a division by zero.
            const double w = total > 0 ? width * r / total : 0.0;
            colX << cx;
            colW << w;
            cx += w;
        }
        const double pad = t.padding;
        // The tallest cell sets the row's height, so all cells are measured before one is painted.
        // The header fill needs that height as well and must go in ahead of the texts it lies
        // under.
        auto row = [&](const QList<Cell> &cells, double top, bool header) {
            double content = 0.0;
            // Cells beyond the number of ratios are skipped; a row with fewer cells leaves its
            // last columns blank.
            for (qsizetype i = 0; i < cells.size() && i < colW.size(); ++i)
                content = std::max(content, cell(cells[i], colX[i] + pad, top + pad, colW[i] - 2 * pad, false));
            const double height = content + 2 * pad;
            if (header && t.headerFill.isValid()) {
                RollLayout::Op fill;
                fill.kind = RollLayout::Op::Kind::FillRect;
                fill.rect = QRectF(x, top, width, height);
                fill.color = t.headerFill;
                ops.push_back(fill);
            }
            for (qsizetype i = 0; i < cells.size() && i < colW.size(); ++i)
                cell(cells[i], colX[i] + pad, top + pad, colW[i] - 2 * pad, true);
            return height;
        };

        // Starts with the table's top edge, so a table of n rows, header included, ends up with n
        // + 1 edges.
        QList<double> rowEdges{y};
        double cy = y;
        if (!t.header.isEmpty()) {
            cy += row(t.header, cy, true);
            rowEdges << cy;
        }
        for (const auto &r : t.rows) {
            cy += row(r, cy, false);
            rowEdges << cy;
        }
        // The grid: every row edge and every column edge.
        for (double ry : rowEdges)
            line(QPointF(x, ry), QPointF(x + width, ry), t.border);
        // One step more than there are columns, to draw the right edge. The grid comes after the
        // rows, so the header fill does not cover it.
        for (qsizetype i = 0; i <= colX.size(); ++i) {
            const double vx = i < colX.size() ? colX[i] : x + width;
            line(QPointF(vx, y), QPointF(vx, cy), t.border);
        }
        return cy;
    }

    double place(const Qr &q, double x, double y, double width)
    {
        const auto code = QrCode::encode(q.payload);
        // A payload that cannot be encoded takes no space and adds nothing to the page.
        if (!code)
            return y;
        // `size` is the symbol without its white border. At 90 pt and 25 modules a module is 3.6
        // pt and the border 14.4 pt, so the block is 118.8 pt high. The border is added to the
        // height only; sideways the symbol is just centred.
        const double module = q.size / code->size();
        const double quiet = 4.0 * module; // white around the symbol for scanners
        RollLayout::Op op;
        op.kind = RollLayout::Op::Kind::Qr;
        op.rect = QRectF(x + (width - q.size) / 2.0, y + quiet, q.size, q.size);
        // Shared and const, so copies of the operation point to one module grid.
        op.qr = std::make_shared<const QrCode>(*code);
        ops.push_back(op);
        return y + q.size + 2 * quiet;
    }

    double place(const Box &b, double x, double y, double width)
    {
        // Half the border is counted in because the frame's line is centred half a border inside
        // the edge. With padding 8 and border 0.5 the children start 8.25 pt in.
        const double inset = b.padding + b.border / 2.0;
        // The children are laid out first, since the height of the frame follows from where they
        // end. Boxes may hold boxes, as column calls back into place.
        const double bottom = column(b.children, x + inset, y + inset, width - 2 * inset) + inset;
        RollLayout::Op frame;
        frame.kind = RollLayout::Op::Kind::Frame;
        // The pen straddles the rectangle, so pulling it in by half a border on each side keeps
        // the stroke within the box.
        frame.rect = QRectF(x + b.border / 2.0, y + b.border / 2.0, width - b.border, bottom - y - b.border);
        frame.width = b.border;
        ops.push_back(frame);
        return bottom;
    }
};

} // namespace

// Builder measures with this font and paint draws with it, so a change here moves both together.
// Setting a different font in one place alone would make lines overrun or sit off centre.
QFont RollLayout::fontFor(const Roll::Style &style)
{
    QFont f;
    // The bundled face, the same on every machine; Qt embeds it in the PDF,
    // so names keep their accented letters.
    f.setFamilies({DocumentFonts::family()});
    f.setPixelSize(style.size); // one unit is one point in the layout
    f.setBold(style.bold);
    f.setItalic(style.italic);
    // Hinting fits letters to the pixel grid of one resolution; without it the widths measured
    // here scale evenly to the device.
    f.setHintingPreference(QFont::PreferNoHinting);
    f.setKerning(true);
    return f;
}

RollLayout::RollLayout(const Roll::Document &document)
    : m_title(document.title)
{
    Builder b;
    // The column is 198.425 - 2 * 4 = 190.425 pt wide.
    const double bottom = b.column(document.blocks, kMarginPt, kMarginPt, kPageWidthPt - 2 * kMarginPt);
    // Rounded up so the last block is not cut: content ending at 300.2 gives 304.2 with the margin
    // and a page of 305 pt.
    m_height = std::ceil(bottom + kMarginPt); // PDF pages are whole points
    m_ops = std::move(b.ops);
}

void RollLayout::paint(QPainter &p) const
{
    // Paired with the restore at the end, so the caller's pen, font and hints come back unchanged.
    p.save();
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setRenderHint(QPainter::TextAntialiasing, true);
    for (const Op &op : m_ops) {
        switch (op.kind) {
        case Op::Kind::Text:
            p.setFont(fontFor(op.style));
            p.setPen(op.color);
            p.drawText(op.at, op.text);
            break;
        case Op::Kind::Line:
            // A flat cap ends the line exactly at its end points; QPen's default square cap would
            // add half the width at both ends.
            p.setPen(QPen(op.color, op.width, Qt::SolidLine, Qt::FlatCap));
            p.drawLine(op.at, op.to);
            break;
        case Op::Kind::FillRect:
            p.fillRect(op.rect, op.color);
            break;
        case Op::Kind::RoundBox: {
            QPainterPath path;
            path.addRoundedRect(op.rect, op.radius, op.radius);
            p.fillPath(path, op.color);
            break;
        }
        case Op::Kind::Frame:
            p.setPen(QPen(op.color, op.width));
            // The frame is painted after the box's children, so a brush left on the painter would
            // fill over them.
            p.setBrush(Qt::NoBrush);
            p.drawRect(op.rect);
            break;
        case Op::Kind::Qr: {
            // Modules as filled squares: sharp at any resolution. Adjacent dark
            // modules of a row are merged so no hairlines show between them.
            const QrCode &code = *op.qr;
            const double m = op.rect.width() / code.size();
            // Smoothing would turn module edges grey where they fall between device pixels. It is
            // switched on again after the symbol, for the operations that follow.
            p.setRenderHint(QPainter::Antialiasing, false);
            for (int y = 0; y < code.size(); ++y) {
                int x = 0;
                while (x < code.size()) {
                    if (!code.isDark(x, y)) {
                        ++x;
                        continue;
                    }
                    int end = x;
                    // The range is tested first because isDark does not check it. A run from 0 to
                    // 6 is painted as one rectangle 7 modules wide, and the search goes on at 7.
                    while (end < code.size() && code.isDark(end, y))
                        ++end;
                    p.fillRect(QRectF(op.rect.x() + x * m, op.rect.y() + y * m, (end - x) * m, m), Qt::black);
                    x = end;
                }
            }
            p.setRenderHint(QPainter::Antialiasing, true);
            break;
        }
        }
    }
    p.restore();
}

QPageLayout RollLayout::pageLayout() const
{
    // In millimetres: a size in points would be rounded to whole points.
    constexpr double mmPerPt = 25.4 / 72.0;
    // ExactMatch keeps Qt from swapping the size for a standard one close to it. A height of 305
    // pt becomes about 107.6 mm.
    const QPageSize size(QSizeF(70.0, pageHeightPt() * mmPerPt), QPageSize::Millimeter, QStringLiteral("Roll 70 mm"),
                         QPageSize::ExactMatch);
    // No page margins, because the layout already keeps its own kMarginPt on all sides.
    return QPageLayout(size, QPageLayout::Portrait, QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter);
}

bool RollLayout::paintOn(QPagedPaintDevice &device, QString *error) const
{
    const QPageLayout layout = pageLayout();
    // Set before the painter begins, so that it applies to the first page. A refusal is only
    // logged, and painting goes on with the page the device has.
    if (!device.setPageLayout(layout))
        qCWarning(lcPrint).noquote() << LogSym::Warn << "The device did not take the roll page exactly";

    QPainter painter;
    if (!painter.begin(&device)) {
        if (error)
            *error = QStringLiteral("The document could not be opened for painting");
        return false;
    }
    // Layout units are points; scale to the device's resolution.
    painter.scale(device.logicalDpiX() / 72.0, device.logicalDpiY() / 72.0);
    // The scale must be in place by now: at 1200 dpi one point becomes 1200 / 72 = 16.67 device
    // units.
    paint(painter);
    // Ended by hand, not by the destructor, because only the return value tells whether the device
    // could finish.
    if (!painter.end()) {
        if (error)
            *error = QStringLiteral("The document could not be finished");
        return false;
    }
    return true;
}

// An empty array is the sign of failure; the reason is not passed on, as paintOn gets no error
// string here.
QByteArray RollLayout::toPdf() const
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    {
        // The inner scope ends the writer before the buffer under it is closed and the bytes are
        // returned.
        QPdfWriter writer(&buffer);
        writer.setTitle(m_title);
        writer.setCreator(QStringLiteral("Nuvex POS"));
        if (!paintOn(writer))
            return {};
    }
    buffer.close();
    return bytes;
}

bool RollLayout::writePdf(const QString &path, QString *error) const
{
    // The PDF is complete in memory before the path is touched, so a document that cannot be
    // painted leaves an existing file alone.
    const QByteArray bytes = toPdf();
    if (bytes.isEmpty()) {
        if (error)
            *error = QStringLiteral("The document could not be built");
        return false;
    }
    return writeWholeFile(path, bytes, error);
}
