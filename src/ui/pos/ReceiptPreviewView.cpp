/*
 * Lays out a receipt as a stack of blocks and paints it on a rounded white card. One recursive
 * routine walks the blocks with a running top edge and returns the height used. Given an op list
 * it also appends text, fills and frames in paint order; given null it just measures, so the
 * height reported to the parent layout and the drawing come from the same arithmetic. New blocks
 * or a new width rebuild the op list and set the widget's minimum height, and painting then
 * replays the list. Helpers must therefore advance by the same height with or without a list.
 */
#include "ui/pos/ReceiptPreviewView.h"
#include "core/documents/LineBreaking.h"
#include "ui/style/Tones.h"
#include "ui/style/Palette.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cmath>

using namespace CheckoutPreview;

namespace {

using Op = ReceiptPreviewView::Op;

// Floor for shrinking a figure that is too wide. At this size shrinking stops, and a figure still
// too wide runs past its place, drawn whole.
constexpr int kSmallestFigurePx = 7;

QFont fontFor(const Style &s)
{
    QFont f(QStringLiteral("Inter"));
    // Type is set two pixels larger than the style asks: size 10 gives 12 px. The floor of 1 is
    // there because Qt rejects a pixel size of zero or less.
    f.setPixelSize(std::max(1, s.size + 2));
    switch (s.weight) {
    case Weight::Normal:
        f.setWeight(QFont::Normal);
        break;
    case Weight::Medium:
        f.setWeight(QFont::Medium);
        break;
    case Weight::Bold:
        f.setWeight(QFont::Bold);
        break;
    }
    return f;
}

// Breaks a text into lines of at most `width`, never inside a figure; with
// maxLines > 0 the last line kept ends in an ellipsis when text was left over.
QStringList wrap(const QString &text, const QFont &font, double width, int maxLines)
{
    // An empty text still yields one empty line, so an empty paragraph or cell line takes up one
    // line's height.
    if (text.isEmpty())
        return {QString()};
    width = std::max(1.0, width);
    const QList<LineBreaking::Span> spans = LineBreaking::spans(text, font, width);
    const QFontMetricsF fm(font);
    QStringList lines;
    for (int i = 0; i < spans.size(); ++i) {
        // Reached when lines would be left over: five spans with maxLines 3 elide at i == 2, while
        // exactly three spans are kept whole. The elided text is everything from this span to the
        // end, with its line breaks turned to spaces, so that the ellipsis stands for all that was
        // dropped.
        if (maxLines > 0 && i == maxLines - 1 && spans.size() > maxLines) {
            const QString rest = text.mid(spans[i].start).simplified();
            lines.append(fm.elidedText(rest, Qt::ElideRight, width));
            break;
        }
        QString segment = text.mid(spans[i].start, spans[i].length);
        // The blank or newline a line was broken at is dropped; otherwise it would count in the
        // line's width and push right-aligned or centred text off its edge.
        while (segment.endsWith(u' ') || segment.endsWith(u'\n'))
            segment.chop(1);
        lines.append(segment);
    }
    if (lines.isEmpty())
        lines.append(QString());
    return lines;
}

double lineHeight(const QFont &font)
{
    return QFontMetricsF(font).height();
}

double textWidth(const QString &text, const QFont &font)
{
    return QFontMetricsF(font).horizontalAdvance(text);
}

// Emits the lines of a paragraph into [x, x + width) and returns its height.
double paragraph(std::vector<Op> *ops, const QString &text, const Style &style, Align align, int maxLines, double x,
                 double y, double width)
{
    const QFont font = fontFor(style);
    const QStringList lines = wrap(text, font, width, maxLines);
    // The line height comes from the full-size font even when a figure is shrunk below. Shrinking
    // happens only when drawing, so a height that followed it would differ from the measured one.
    const double h = lineHeight(font);
    double top = y;
    for (const QString &l : lines) {
        if (ops) {
            // A figure wider than its place is set smaller, never cut.
            QFont lineFont = font;
            double w = textWidth(l, lineFont);
            while (w > width && lineFont.pixelSize() > kSmallestFigurePx && LineBreaking::isFigure(l)) {
                lineFont.setPixelSize(lineFont.pixelSize() - 1);
                w = textWidth(l, lineFont);
            }
            double left = x;
            if (align == Align::Center)
                left = x + (width - w) / 2.0;
            else if (align == Align::Right)
                left = x + width - w;
            // The rectangle is placed by the line's own width, so alignment is settled here and
            // painting draws from the left. The extra pixel leaves room for rounding of the text's
            // width.
            ops->push_back(Op{Op::Kind::Text, QRectF(left, top, w + 1, h), l, lineFont, Palette::previewInk(style.ink), 0});
        }
        top += h;
    }
    return top - y;
}

// Stacks a cell's lines and returns their height, without the row's padding. A line may have two
// parts, each in its own style, which share a line if they fit.
double cellHeight(std::vector<Op> *ops, const Cell &cell, double x, double y, double width)
{
    double top = y;
    for (const CellLine &line : cell.lines) {
        top += line.spaceBefore;
        if (line.second.isEmpty()) {
            top += paragraph(ops, line.text, line.style, cell.align, line.maxLines, x, top, width);
            continue;
        }
        const QFont first = fontFor(line.style);
        const QFont second = fontFor(line.secondStyle);
        const double w1 = textWidth(line.text, first);
        const double w2 = textWidth(line.second, second);
        // With parts of 60 and 30 and a gap of 4, a width of 100 holds both (94) and they are
        // aligned as one group. With parts of 60 and 50 (114) each becomes a paragraph of its own,
        // the second below the first, and the gap is not used.
        if (w1 + line.gap + w2 <= width) {
            const double h = std::max(lineHeight(first), lineHeight(second));
            double left = x;
            if (cell.align == Align::Right)
                left = x + width - (w1 + line.gap + w2);
            else if (cell.align == Align::Center)
                left = x + (width - (w1 + line.gap + w2)) / 2.0;
            if (ops) {
                ops->push_back(Op{Op::Kind::Text, QRectF(left, top, w1 + 1, h), line.text, first, Palette::previewInk(line.style.ink), 0});
                ops->push_back(Op{Op::Kind::Text, QRectF(left + w1 + line.gap, top, w2 + 1, h), line.second, second,
                                  Palette::previewInk(line.secondStyle.ink), 0});
            }
            top += h;
        } else {
            top += paragraph(ops, line.text, line.style, cell.align, line.maxLines, x, top, width);
            top += paragraph(ops, line.second, line.secondStyle, cell.align, line.maxLines, x, top, width);
        }
    }
    return top - y;
}

// The widest figure a cell holds, which its column must make room for.
double widestFigure(const Cell &cell)
{
    double widest = 0.0;
    for (const CellLine &line : cell.lines) {
        widest = std::max(widest, LineBreaking::widestFigure(line.text, fontFor(line.style)));
        widest = std::max(widest, LineBreaking::widestFigure(line.second, fontFor(line.secondStyle)));
    }
    return widest;
}

// Fixed columns take their width; the others share the rest by ratio, but a
// column is never narrower than its widest figure (plus its padding) while the
// others can give up room for it.
QList<double> columnWidths(const Table &table, double width, double padX)
{
    // Shares out the width in passes: columns that fall short of their least width are pinned to
    // it, and the remainder is divided again among those still free.
    const QList<Column> &columns = table.columns;
    double fixed = 0.0;
    for (const Column &c : columns)
        fixed += c.fixed;
    // Zero when the fixed columns already fill the width; the ratio columns then get nothing.
    const double rest = std::max(0.0, width - fixed);
    QList<double> least(columns.size(), 0.0);
    const auto need = [&](const QList<Cell> &cells) {
        for (int i = 0; i < cells.size() && i < least.size(); ++i) {
            const double figure = widestFigure(cells[i]);
            // Room for the figure, both paddings and a spare pixel: a figure 45.2 wide with padX 8
            // needs 46 + 16 + 1 = 63. tableRow takes the padding off again and leaves 47, so the
            // figure is not shrunk.
            if (figure > 0)
                least[i] = std::max(least[i], std::ceil(figure) + 2 * padX + 1);
        }
    };
    // The header's figures count as well, since header and rows share one set of widths.
    need(table.header);
    for (const QList<Cell> &row : table.rows)
        need(row);
    QList<double> out(columns.size(), 0.0);
    QList<bool> pinned(columns.size(), false);
    for (int i = 0; i < columns.size(); ++i)
        if (columns[i].fixed > 0) {
            // Fixed columns are pinned from the start, so their width stands whatever figures they
            // hold.
            out[i] = columns[i].fixed;
            pinned[i] = true;
        }
    // Columns held at their least width leave the rest to the others.
    for (;;) {
        // Three equal ratios over 300, the middle one needing 130: the first pass gives 100 each
        // and pins the middle at 130, the second splits the remaining 170 into 85 and 85. A pass
        // that changes something pins at least one more column, so the loop ends.
        double ratios = 0.0;
        double left = rest;
        for (int i = 0; i < columns.size(); ++i) {
            if (columns[i].fixed > 0)
                continue;
            if (pinned[i])
                left -= out[i];
            else
                ratios += columns[i].ratio;
        }
        // Pinned columns may together take more than the rest; the share of the others then stops
        // at zero instead of going negative.
        left = std::max(0.0, left);
        bool changed = false;
        for (int i = 0; i < columns.size(); ++i) {
            if (pinned[i])
                continue;
            out[i] = ratios > 0 ? left * columns[i].ratio / ratios : 0.0;
            if (out[i] < least[i]) {
                // Capped at the rest, so that a single huge figure cannot make its column wider
                // than all the ratio columns have between them.
                out[i] = std::min(least[i], rest);
                pinned[i] = true;
                changed = true;
            }
        }
        if (!changed)
            break;
    }
    return out;
}

// Cells start at the same top and the tallest sets the row's height. Cells beyond the number of
// widths are not laid out.
double tableRow(std::vector<Op> *ops, const QList<Cell> &cells, const QList<double> &widths, double x, double y,
                double padX, double padY)
{
    double h = 0.0;
    double left = x;
    for (int i = 0; i < cells.size() && i < widths.size(); ++i) {
        const double inner = std::max(1.0, widths[i] - 2 * padX);
        h = std::max(h, cellHeight(ops, cells[i], left + padX, y + padY, inner));
        left += widths[i];
    }
    return h + 2 * padY;
}

// Box blocks call this again for their children, so x, y and width are the area of the current
// level, not of the whole widget.
double layoutBlocks(const Blocks &blocks, double x, double y, double width, std::vector<Op> *ops)
{
    double top = y;
    for (const Block &b : blocks) {
        switch (b.kind) {
        case Block::Kind::Text:
            top += paragraph(ops, b.text, b.style, b.align, b.maxLines, x, top, width);
            break;
        case Block::Kind::Space:
            top += b.height;
            break;
        case Block::Kind::Rule:
            if (ops)
                ops->push_back(Op{Op::Kind::Fill, QRectF(x, top, width, 1.0), {}, {}, Palette::previewInk(Ink::Rule), 0});
            top += 1.0;
            break;
        case Block::Kind::ServedBy: {
            const QFont badgeFont = fontFor(Style::of(10, Weight::Bold));
            const QString badge = b.badge.toUpper();
            // No badge while nothing can be said of the payment.
            const double bw = badge.isEmpty() ? 0.0 : textWidth(badge, badgeFont) + 20.0;
            // Computed even for an empty badge, so the block's least height does not change when a
            // badge appears.
            const double bh = lineHeight(badgeFont) + 8.0;
            const double leftWidth = std::max(1.0, width - bw - 8.0);
            // Label on one line, value on at most two below it, both kept clear of the badge by a
            // gap of 8.
            double h = paragraph(ops, b.label, b.style, Align::Left, 1, x, top, leftWidth);
            h += paragraph(ops, b.value, b.valueStyle, Align::Left, 2, x, top + h, leftWidth);
            // The badge is centred on the text beside it: text 50 high and a badge 24 high put it
            // 13 down. Shorter text leaves it at the top.
            const double by = top + std::max(0.0, (h - bh) / 2.0);
            if (ops && !badge.isEmpty()) {
                ops->push_back(Op{Op::Kind::Fill, QRectF(x + width - bw, by, bw, bh), {}, {}, Palette::previewInk(b.badgeInk), 6.0});
                ops->push_back(Op{Op::Kind::Text, QRectF(x + width - bw + 10.0, by + 4.0, bw - 20.0 + 1, bh - 8.0),
                                  badge, badgeFont, Qt::white, 0});
            }
            top += std::max(h, bh);
            break;
        }
        case Block::Kind::Detail: {
            const double labelWidth = 112.0; // 95 at the preview's scale of type
            const double valueX = x + labelWidth + 5.0;
            // The label is cut to one line in a column of constant width, so the values of
            // successive details line up.
            const double lh = paragraph(ops, b.label, b.style, Align::Left, 1, x, top, labelWidth);
            const double vh =
                paragraph(ops, b.value, b.valueStyle, Align::Left, b.maxLines, valueX, top, std::max(1.0, width - labelWidth - 5.0));
            top += std::max(lh, vh) + 3.0;
            break;
        }
        case Block::Kind::Pair: {
            const QFont labelFont = fontFor(b.style);
            const QFont valueFont = fontFor(b.valueStyle);
            // What must stand on one line beside the label: the whole value, or
            // for a wrapping value its widest figure.
            const double valueW = (b.wrapValue ? LineBreaking::widestFigure(b.value, valueFont) : textWidth(b.value, valueFont)) + 1.0;
            // The label may take at most 60% of the width. At width 300 a label of 100 leaves 300
            // - 101 - 8 = 191: a value of 120 goes beside it, one of 220 goes below.
            const double besideW = width - std::min(textWidth(b.label, labelFont) + 1.0, width * 0.6) - 8.0;
            if (textWidth(b.label, labelFont) + 1.0 + 8.0 + valueW > width || valueW > besideW) {
                // No room beside the label: the value goes on its own lines below.
                top += paragraph(ops, b.label, b.style, Align::Left, 1, x, top, width);
                // No line limit here: below the label the value wraps in full instead of ending in
                // an ellipsis.
                top += paragraph(ops, b.value, b.valueStyle, Align::Right, 0, x, top, width);
                break;
            }
            const double labelW = std::min(textWidth(b.label, labelFont) + 1.0, width * 0.6);
            const double lh = paragraph(ops, b.label, b.style, Align::Left, 1, x, top, labelW);
            const double valueWidth = std::max(1.0, width - labelW - 8.0);
            const double vh = paragraph(ops, b.value, b.valueStyle, Align::Right, b.wrapValue ? 0 : 1,
                                        x + width - valueWidth, top, valueWidth);
            top += std::max(lh, vh);
            break;
        }
        case Block::Kind::Box: {
            const double pad = 12.0;
            std::vector<Op> inner;
            // The children are laid out first because the box's height depends on them, but into a
            // list of their own: the fill has to come before them in the ops or it would paint
            // over them.
            const double h = layoutBlocks(b.children, x + pad, top + pad, std::max(1.0, width - 2 * pad), ops ? &inner : nullptr);
            if (ops) {
                ops->push_back(Op{Op::Kind::Fill, QRectF(x, top, width, h + 2 * pad), {}, {}, Palette::previewInk(b.fill), 8.0});
                ops->push_back(Op{Op::Kind::Frame, QRectF(x, top, width, h + 2 * pad), {}, {}, Palette::previewInk(Ink::Warning), 8.0});
                ops->insert(ops->end(), inner.begin(), inner.end());
            }
            top += h + 2 * pad;
            break;
        }
        case Block::Kind::Table: {
            const double padX = 8.0;
            const QList<double> widths = columnWidths(b.table, width, padX);
            const double headPadY = 8.0;
            const double rowPadY = 8.0;
            const double start = top;
            std::vector<Op> header;
            // Held back for the same reason as a box's children: the grey band needs the header's
            // height and must lie under its text.
            const double hh = tableRow(ops ? &header : nullptr, b.table.header, widths, x, top, padX, headPadY);
            if (ops) {
                ops->push_back(Op{Op::Kind::Fill, QRectF(x, top, width, hh), {}, {}, QColor(Palette::gray100), 0});
                ops->insert(ops->end(), header.begin(), header.end());
            }
            top += hh;
            for (const QList<Cell> &row : b.table.rows) {
                // The separator is drawn within the row's top padding and adds no height.
                if (ops)
                    ops->push_back(Op{Op::Kind::Fill, QRectF(x, top, width, 1.0), {}, {}, QColor(Palette::slate100), 0});
                top += tableRow(ops, row, widths, x, top, padX, rowPadY);
            }
            if (ops)
                ops->push_back(Op{Op::Kind::Frame, QRectF(x, start, width, top - start), {}, {}, Palette::previewInk(Ink::Rule), 6.0});
            break;
        }
        }
    }
    return top - y;
}

} // namespace

// Gives callers the same line breaking the layout uses.
QStringList ReceiptPreviewView::wrapLines(const QString &text, const QFont &font, double width, int maxLines)
{
    return wrap(text, font, width, maxLines);
}

ReceiptPreviewView::ReceiptPreviewView(QWidget *parent)
    : QWidget(parent)
{
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

// Adds the card's padding on all four sides; the result is the full height of the card.
double ReceiptPreviewView::layout(const Blocks &blocks, double width, std::vector<Op> *ops)
{
    const double inner = std::max(1.0, width - 2.0 * kPadding);
    return layoutBlocks(blocks, kPadding, kPadding, inner, ops) + 2.0 * kPadding;
}

void ReceiptPreviewView::setBlocks(Blocks blocks)
{
    m_blocks = std::move(blocks);
    // No widget has a negative width, so this makes relayout run even though the width is
    // unchanged.
    m_laidOutWidth = -1;
    relayout();
    // The new blocks may need another height, so the parent layout has to ask for the size again.
    updateGeometry();
    update();
}

int ReceiptPreviewView::heightForWidth(int width) const
{
    return static_cast<int>(std::ceil(layout(m_blocks, width, nullptr)));
}

QSize ReceiptPreviewView::sizeHint() const
{
    // Before the widget has been given a width, the height is worked out for 320.
    const int w = std::max(width(), 320);
    return {w, heightForWidth(w)};
}

QSize ReceiptPreviewView::minimumSizeHint() const
{
    // The height is left at 0 because relayout sets an explicit minimum height, which Qt's layouts
    // prefer to this hint.
    return {200, 0};
}

void ReceiptPreviewView::relayout()
{
    if (m_laidOutWidth == width())
        return;
    m_ops.clear();
    const double h = layout(m_blocks, width(), &m_ops);
    // Recorded before setMinimumHeight below, which can resize the widget and so re-enter through
    // resizeEvent; at an unchanged width that call returns at once.
    m_laidOutWidth = width();
    m_contentHeight = h;
    // Rounded up so the last fraction of a pixel is not cut off: 412.3 asks for 413.
    const int need = static_cast<int>(std::ceil(h));
    if (minimumHeight() != need)
        setMinimumHeight(need);
}

void ReceiptPreviewView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    relayout();
}

void ReceiptPreviewView::paintEvent(QPaintEvent *)
{
    // Returns at once when the ops already match the width; otherwise they are rebuilt before use.
    relayout();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The card ends with its content; the pane shows below it.
    const QRectF card = QRectF(0, 0, width(), std::min<double>(height(), m_contentHeight)).adjusted(0.5, 0.5, -0.5, -0.5);
    p.setPen(QPen(QColor(Palette::gray200), 1.0));
    p.setBrush(Qt::white);
    p.drawRoundedRect(card, 12, 12);
    // Ops are painted in list order, so later ones cover earlier ones. Text sets its own pen and
    // font, and shapes their own pen and brush, because these carry over from op to op.
    for (const Op &op : m_ops) {
        switch (op.kind) {
        case Op::Kind::Text:
            p.setFont(op.font);
            p.setPen(op.color);
            p.drawText(op.rect, Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine | Qt::TextDontClip, op.text);
            break;
        case Op::Kind::Line:
        case Op::Kind::Fill:
            p.setPen(Qt::NoPen);
            p.setBrush(op.color);
            if (op.radius > 0)
                p.drawRoundedRect(op.rect, op.radius, op.radius);
            else
                p.drawRect(op.rect);
            break;
        case Op::Kind::Frame:
            p.setPen(QPen(op.color, 1.0));
            p.setBrush(Qt::NoBrush);
            // Moved in by half a pixel so that the one-pixel outline falls on whole pixels inside
            // the rectangle.
            p.drawRoundedRect(op.rect.adjusted(0.5, 0.5, -0.5, -0.5), op.radius, op.radius);
            break;
        }
    }
}
