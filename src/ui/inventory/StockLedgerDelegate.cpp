/*
 * Draws the cells of the stock movement table, the table's title row and the rows of the item
 * suggestions. Each paint method reads what it needs from the model's roles, asks a fit function
 * for a type size, padding or set of lines, and then draws with those through paintTag() or
 * drawText(). The fit functions measure with the same font() helper that the painting uses, and
 * with the same insets, so a change to one side has to be made on the other or text that was
 * measured to fit will not. Nothing is remembered between calls.
 */
#include "ui/inventory/StockLedgerDelegate.h"

#include "core/inventory/StockLedgerModel.h"
#include "ui/style/TextFit.h"
#include "ui/style/Fonts.h"
#include "ui/style/Palette.h"
#include "ui/style/Tones.h"

#include <QPainter>
#include <QPainterPath>
#include <QTextLayout>
#include <optional>

namespace {

const QColor kInTint(Palette::green50);
const QColor kOutTint(Palette::red50);
const QColor kDivider(Palette::slate200);
const QColor kInk(Palette::slate800);
const QColor kGrey(Palette::slate500);
const QColor kBlue(Palette::blue600);
const QColor kAmber(Palette::amber600);
const QColor kNavy(Palette::navy);
const QColor kGreen(Palette::green600);
const QColor kRed(Palette::red600);

// Sizes are in pixels, not points, so that measured widths compare directly with cell widths and
// paddings, which are pixels too.
QFont font(int px, QFont::Weight weight = QFont::Normal)
{
    QFont f(Fonts::interFamily());
    f.setPixelSize(px);
    f.setWeight(weight);
    return f;
}

QColor tinted(const QColor &c, int alpha)
{
    QColor t = c;
    t.setAlpha(alpha);
    return t;
}

// Breaks `text` into at most `maxLines` lines of `width`, the last one elided.
QStringList wrapLines(const QString &text, const QFont &f, int width, int maxLines)
{
    QStringList lines;
    // No lines at all for empty text or for a width used up by padding; paintTag() then draws
    // nothing unless it has a glyph.
    if (text.isEmpty() || width <= 0)
        return lines;
    const QFontMetrics fm(f);
    QTextLayout layout(text, f);
    // A word longer than the width (a voucher number) breaks anywhere rather
    // than running past the tag's edge.
    QTextOption wrap;
    wrap.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(wrap);
    layout.beginLayout();
    int start = 0;
    while (lines.size() < maxLines) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        line.setLineWidth(width);
        // The last permitted line takes all the text that is left, not just what the layout would
        // put on it, so that the ellipsis shows that something was dropped. A remainder that fits
        // comes back unchanged.
        if (lines.size() == maxLines - 1) {
            lines << fm.elidedText(text.mid(start), Qt::ElideRight, width);
            break;
        }
        // Trimming drops the blank at which the line was broken. fitVoucherType() relies on this
        // when it joins the lines with single blanks and compares them with the text.
        lines << text.mid(line.textStart(), line.textLength()).trimmed();
        start = line.textStart() + line.textLength();
    }
    layout.endLayout();
    return lines;
}

// An identifier cut into the pieces a line may break after: "MAT-STE-2026-00109"
// gives "MAT-", "STE-", "2026-", "00109".
QStringList identifierPieces(const QString &text)
{
    QStringList pieces;
    QString piece;
    for (const QChar c : text) {
        piece += c;
        // The separator stays at the end of its piece, so the pieces put end to end give the text
        // back exactly. Two separators in a row make a piece of their own: "A--B" gives "A-", "-",
        // "B".
        if (c == u'-' || c == u'/' || c == u'_' || c == u'.' || c.isSpace()) {
            pieces << piece;
            piece.clear();
        }
    }
    if (!piece.isEmpty())
        pieces << piece;
    return pieces;
}

// The pieces laid on lines of `width`, as many to a line as fit; nothing when
// a piece alone is wider, or more than `maxLines` lines are needed.
std::optional<QStringList> packPieces(const QStringList &pieces, const QFontMetrics &fm, int width, int maxLines)
{
    QStringList lines;
    QString line;
    for (const QString &piece : pieces) {
        // Measured without outer blanks, so a blank at the end of a line does not push a fitting
        // piece onto the next one. If nine equally wide characters fitted, "MAT-STE-2026-00109"
        // would give "MAT-STE-" (8), then "2026-" because 13 is too many, then "00109" because 10
        // is too many.
        if (fm.horizontalAdvance((line + piece).trimmed()) <= width) {
            line += piece;
            continue;
        }
        // A piece too wide for a line of its own ends the attempt, and the caller goes on to a
        // smaller size or padding. Past this test the current line cannot be blank, since the
        // piece would have fitted beside it.
        if (fm.horizontalAdvance(piece.trimmed()) > width)
            return std::nullopt;
        lines << line.trimmed();
        line = piece;
    }
    if (!line.trimmed().isEmpty())
        lines << line.trimmed();
    // Empty text passes with an empty list, which counts as a fit and is not the same as nullopt.
    if (lines.size() > maxLines)
        return std::nullopt;
    return lines;
}

// A rounded tag holding up to `maxLines` lines; gives its height. A `figure`
// is never cut: its type shrinks (down to 8 px) and its padding narrows until
// it fits the area.
// `presetLines`, when given, are the lines to draw, already fitted.
int paintTag(QPainter *p, const QRect &area, const QString &text, const QColor &color, int maxLines, int px = 11,
             const QString &prefixGlyph = {}, Qt::Alignment align = Qt::AlignLeft, bool figure = false, int padX = 6,
             const QStringList *presetLines = nullptr)
{
    // The fitted size and padding replace the ones passed in, so for a figure `px` is the largest
    // size allowed and `padX` has no effect.
    if (figure) {
        const StockLedgerDelegate::FigureFit fit = StockLedgerDelegate::fitFigure(text, prefixGlyph, area.width(), px);
        px = fit.px;
        padX = fit.padX;
    }
    const QFont f = font(px, QFont::DemiBold);
    const QFontMetrics fm(f);
    // The 3 px gap after the glyph is also counted in fitFigure(); the two sums must agree.
    const int glyphW = prefixGlyph.isEmpty() ? 0 : fm.horizontalAdvance(prefixGlyph) + 3;
    // Of the area, its width, top and left or right edge are used, but not its height: the tag is
    // as tall as its lines need.
    const QStringList lines = presetLines ? *presetLines : wrapLines(text, f, area.width() - 2 * padX - glyphW, maxLines);
    // A height of 0 tells the caller that no room was taken, so a following tag moves up into the
    // place.
    if (lines.isEmpty() && prefixGlyph.isEmpty())
        return 0;
    int textW = 0;
    for (const QString &l : lines)
        textW = std::max(textW, fm.horizontalAdvance(l));
    const int w = std::min(area.width(), textW + glyphW + 2 * padX);
    // Counts at least one line, so that a tag with a glyph and no text still has a height. The 4
    // px are the 2 px above and below the text.
    const int h = std::max<int>(1, static_cast<int>(lines.size())) * fm.height() + 4;
    // QRect::right() is left + width - 1, hence the + 1. For an area from 2 to 61 and a tag 40
    // wide, x is 22 and the tag covers 22 to 61.
    const int x = align & Qt::AlignRight ? area.right() - w + 1 : area.left();
    const QRect box(x, area.top(), w, h);
    p->setPen(QPen(tinted(color, 90), 1));
    p->setBrush(tinted(color, 28));
    // The half pixel inset puts the 1 px outline on pixel centres, which keeps it sharp under
    // antialiasing and inside the box.
    p->drawRoundedRect(QRectF(box).adjusted(0.5, 0.5, -0.5, -0.5), 5, 5);
    p->setFont(f);
    p->setPen(color);
    int y = box.top() + 2;
    if (!prefixGlyph.isEmpty())
        p->drawText(QRect(box.left() + padX, y, glyphW, fm.height()), Qt::AlignLeft | Qt::AlignVCenter, prefixGlyph);
    for (const QString &l : lines) {
        p->drawText(QRect(box.left() + padX + glyphW, y, box.width() - 2 * padX - glyphW, fm.height()),
                    Qt::AlignLeft | Qt::AlignVCenter, l);
        y += fm.height();
    }
    return h;
}

// Drawn from the rectangle's size, so it scales: an outline with a line across it at 42% of the
// height to suggest a lid.
void paintBoxIcon(QPainter *p, const QRectF &r, const QColor &color)
{
    p->setPen(QPen(color, 1.4));
    p->setBrush(Qt::NoBrush);
    p->drawRoundedRect(r.adjusted(1, 2, -1, -1), 2, 2);
    p->drawLine(QPointF(r.left() + 1, r.top() + r.height() * 0.42), QPointF(r.right() - 1, r.top() + r.height() * 0.42));
}

void paintLoadMore(QPainter *p, const QRect &rect, const QModelIndex &index)
{
    // Null when the index comes from a model of another class; the button is then drawn as not
    // loading.
    const auto *model = qobject_cast<const StockLedgerModel *>(index.model());
    p->fillRect(rect, Qt::white);
    const QString text = index.data(Qt::DisplayRole).toString();
    const QFont f = font(13, QFont::DemiBold);
    const QFontMetrics fm(f);
    // Leaves 18 px on either side of the text.
    const int w = fm.horizontalAdvance(text) + 36;
    const QRect button(rect.center().x() - w / 2, rect.center().y() - 17, w, 34);
    const bool loading = model && model->isLoadingMore();
    p->setPen(Qt::NoPen);
    p->setBrush(loading ? QColor(Palette::slate200) : kNavy);
    p->drawRoundedRect(button, 8, 8);
    p->setFont(f);
    p->setPen(loading ? kGrey : Qt::white);
    p->drawText(button, Qt::AlignCenter, text);
}

} // namespace

int StockLedgerDelegate::fitText(const QString &text, QFont::Weight weight, int width, int px)
{
    // The callback builds the candidate font for each size, so the text is measured in the family
    // and weight it is later painted in.
    return TextFit::pixelSize(text, width, px, 8, [weight](int size) { return font(size, weight); });
}

StockLedgerDelegate::WordsFit StockLedgerDelegate::fitVoucherType(const QString &text, int cellWidth)
{
    // The 16 is the 8 px that paint() takes off each side for `inner`. A cell 100 wide leaves 84,
    // and so 72 for the text at padding 6 or 80 at padding 2.
    const int inner = cellWidth - 16; // the cell less its padding
    const QString words = text.simplified();
    WordsFit fit;
    for (int px = 11; px >= 8; --px) {
        for (int padX : {6, 2}) {
            const QStringList lines = wrapLines(text, font(px, QFont::DemiBold), inner - 2 * padX, 2);
            // Equal only when no word was split or shortened: "Stock" and "Entry" join to "Stock
            // Entry", while a word cut in two gains a blank in the middle and fails.
            if (lines.join(u' ') == words)
                return WordsFit{px, padX, lines};
        }
    }
    // When no size works, `fit` still has its defaults, so the text goes back to 11 px and padding
    // 6 and is shortened there instead of staying at 8 px.
    fit.lines = wrapLines(text, font(fit.px, QFont::DemiBold), inner - 2 * fit.padX, 2);
    return fit;
}

StockLedgerDelegate::IdentifierFit StockLedgerDelegate::fitIdentifier(const QString &text, QFont::Weight weight, int width,
                                                                     int maxLines, int px)
{
    const QStringList pieces = identifierPieces(text);
    IdentifierFit fit;
    // When every size fails the loop leaves `px` at 7, below the smallest size, which is why it is
    // set back to 8 before the text is wrapped. `fits` then stays false.
    for (fit.px = px; fit.px >= 8; --fit.px) {
        if (const std::optional<QStringList> lines = packPieces(pieces, QFontMetrics(font(fit.px, weight)), width, maxLines)) {
            fit.lines = *lines;
            fit.fits = true;
            return fit;
        }
    }
    // Even the smallest type cannot hold a piece: only then is it broken.
    fit.px = 8;
    fit.lines = wrapLines(text, font(fit.px, weight), width, maxLines);
    return fit;
}

StockLedgerDelegate::WordsFit StockLedgerDelegate::fitVoucherNo(const QString &text, int cellWidth)
{
    const int inner = cellWidth - 16; // the cell less its padding
    const QStringList pieces = identifierPieces(text);
    for (int px = 11; px >= 8; --px) {
        // The padding is the inner loop, so the order is 11 px with 6, 11 px with 2, 10 px with 6
        // and so on: the larger type is kept for as long as possible.
        for (int padX : {6, 2}) {
            if (const std::optional<QStringList> lines =
                    packPieces(pieces, QFontMetrics(font(px, QFont::DemiBold)), inner - 2 * padX, 3))
                return WordsFit{px, padX, *lines};
        }
    }
    // The 4 is twice the padding of 2 returned below. This size and width have just failed in the
    // loop, so fitIdentifier() comes down to its wrapping, which may break inside a piece.
    const IdentifierFit last = fitIdentifier(text, QFont::DemiBold, inner - 4, 3, 8);
    return WordsFit{last.px, 2, last.lines};
}

StockLedgerDelegate::FigureFit StockLedgerDelegate::fitFigure(const QString &text, const QString &glyph, int width, int px)
{
    // The same sum as in paintTag(). With a text 40 wide, a glyph 7 wide and padding 6 it is 40 +
    // 7 + 3 + 12 = 62.
    const auto needed = [&](int size, int pad) {
        const QFontMetrics m(font(size, QFont::DemiBold));
        return m.horizontalAdvance(text) + (glyph.isEmpty() ? 0 : m.horizontalAdvance(glyph) + 3) + 2 * pad;
    };
    FigureFit fit;
    fit.px = px;
    // Here the type gives way before the padding, the reverse of the voucher tags.
    while (fit.px > 8 && needed(fit.px, fit.padX) > width)
        --fit.px;
    if (needed(fit.px, fit.padX) > width)
        fit.padX = 2;
    // May still be more than `width` when neither step was enough; paintTag() limits its box to
    // the area.
    fit.width = needed(fit.px, fit.padX);
    return fit;
}

QSize StockLedgerDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    // Tested first here and in paint(), as the button's row is no movement and has a height of its
    // own.
    if (index.data(StockLedgerModel::LoadMoreRole).toBool())
        return {option.rect.width(), kLoadMoreHeight};
    const bool batch = !index.data(StockLedgerModel::BatchRole).toString().isEmpty();
    return {option.rect.width(), batch ? kBatchRowHeight : kRowHeight};
}

void StockLedgerDelegate::paint(QPainter *p, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    // The view paints cell after cell with one painter, so each way out of this method, the early
    // return included, has to restore it.
    p->save();
    p->setRenderHint(QPainter::Antialiasing);
    const QRect rect = option.rect;
    if (index.data(StockLedgerModel::LoadMoreRole).toBool()) {
        paintLoadMore(p, rect, index);
        p->restore();
        return;
    }
    const bool in = index.data(StockLedgerModel::StockInRole).toBool();
    p->fillRect(rect, in ? kInTint : kOutTint);
    // The last row has no line under it. While a "load more" row closes the table, the last
    // movement is not the last row and keeps its line.
    if (index.row() < index.model()->rowCount() - 1) {
        p->setPen(QPen(kDivider, 1));
        p->drawLine(rect.bottomLeft(), rect.bottomRight());
    }

    const QRect inner = rect.adjusted(8, 8, -8, -8);
    const QString text = index.data(Qt::DisplayRole).toString();
    const QVariant toneData = index.data(StockLedgerModel::ToneRole);
    // A cell without a tone gets an invalid colour. Only the quantity, voucher type and amount
    // cases below use it.
    const QColor tone = toneData.isValid() ? Palette::tone(toneData.value<Tone>()) : QColor();
    switch (index.column()) {
    case StockLedgerModel::DateColumn: {
        // The day and month, and the time with its seconds, are never cut:
        // their type shrinks to fit the column.
        const QFont f = font(fitText(text, QFont::DemiBold, inner.width(), 12), QFont::DemiBold);
        p->setFont(f);
        p->setPen(kInk);
        const QFontMetrics fm(f);
        p->drawText(QRect(inner.left(), inner.top(), inner.width(), fm.height()), Qt::AlignLeft | Qt::AlignVCenter,
                    fm.elidedText(text, Qt::ElideRight, inner.width()));
        const QString time = index.data(StockLedgerModel::SecondLineRole).toString();
        p->setFont(font(fitText(time, QFont::Normal, inner.width(), 10)));
        p->setPen(kGrey);
        // Placed by the height of the date's own line, so the time moves up when the date is set
        // smaller.
        p->drawText(QRect(inner.left(), inner.top() + fm.height() + 2, inner.width(), 14), Qt::AlignLeft | Qt::AlignVCenter,
                    time);
        break;
    }
    case StockLedgerModel::ItemColumn: {
        // The item code breaks only between its pieces, its type shrinking first.
        const IdentifierFit fit = fitIdentifier(text, QFont::DemiBold, inner.width() - 20, 2, 12);
        const QFont f = font(fit.px, QFont::DemiBold);
        const QFontMetrics fm(f);
        // The icon is 14 px wide; with a gap of 6 it makes the 20 px taken off the code's width
        // above.
        paintBoxIcon(p, QRectF(inner.left(), inner.top(), 14, 14), kNavy);
        const QStringList &lines = fit.lines;
        p->setFont(f);
        p->setPen(kInk);
        int y = inner.top();
        for (const QString &l : lines) {
            p->drawText(QRect(inner.left() + 20, y, inner.width() - 20, fm.height()), Qt::AlignLeft | Qt::AlignVCenter, l);
            y += fm.height();
        }
        y += 3;
        // Adds the height actually painted, which is 0 for an item without a second line, so the
        // batch tag follows directly.
        y += paintTag(p, QRect(inner.left(), y, inner.width(), 40), index.data(StockLedgerModel::SecondLineRole).toString(),
                      kBlue, 2, 10);
        const QString batch = index.data(StockLedgerModel::BatchRole).toString();
        if (!batch.isEmpty())
            paintTag(p, QRect(inner.left(), y + 3, inner.width(), 20), QStringLiteral("Batch: ") + batch, kAmber, 1, 10);
        break;
    }
    case StockLedgerModel::QtyColumn: {
        // The quantity keeps its fraction: the tag may use the cell's padding.
        const QRect cell = rect.adjusted(2, 8, -6, -8); // quantityTagRoom
        paintTag(p, QRect(cell.left(), cell.top() + 4, cell.width(), 24), text, tone, 1, 12,
                 in ? QStringLiteral("↑") : QStringLiteral("↓"), Qt::AlignRight, true);
        break;
    }
    case StockLedgerModel::BalanceColumn: {
        // Figures are never cut: the type shrinks until the whole number fits.
        const QRect room = rect.adjusted(kFigureInsetLeft, 12, -kFigureInsetRight, -8);
        p->setFont(font(fitText(text, QFont::Bold, room.width(), 13), QFont::Bold));
        p->setPen(kInk);
        p->drawText(room, Qt::AlignRight | Qt::AlignTop, text);
        break;
    }
    case StockLedgerModel::VoucherTypeColumn: {
        const WordsFit fit = fitVoucherType(text, rect.width());
        // Passes no lines: with the fitted size and padding paintTag() wraps at the same width as
        // fitVoucherType() did and arrives at the same ones.
        paintTag(p, inner, text, tone, 2, fit.px, {}, Qt::AlignLeft, false, fit.padX);
        break;
    }
    case StockLedgerModel::VoucherNoColumn: {
        const WordsFit fit = fitVoucherNo(text, rect.width());
        // The lines have to be handed over here, because paintTag() would otherwise wrap by words
        // and lose the breaks chosen between pieces.
        paintTag(p, inner, text, kNavy, 3, fit.px, {}, Qt::AlignLeft, false, fit.padX, &fit.lines);
        break;
    }
    case StockLedgerModel::AmountColumn: {
        const QRect room = rect.adjusted(kFigureInsetLeft, 12, -kFigureInsetRight, -8);
        p->setFont(font(fitText(text, QFont::DemiBold, room.width(), 12), QFont::DemiBold));
        p->setPen(tone);
        p->drawText(room, Qt::AlignRight | Qt::AlignTop, text);
        break;
    }
    default: break;
    }
    p->restore();
}

QSize LedgerSuggestionDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &) const
{
    // The same height for every row: the suggestion list is set to uniform sizes and its height is
    // worked out from this constant.
    return {option.rect.width(), kRowHeight};
}

void LedgerSuggestionDelegate::paint(QPainter *p, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    p->save();
    const QRect rect = option.rect;
    const bool hover = option.state & QStyle::State_MouseOver;
    p->fillRect(rect, hover ? QColor(Palette::slate100) : Qt::white);
    p->setPen(kDivider);
    p->drawLine(rect.bottomLeft(), rect.bottomRight());
    // The 36 px on the right keep the name clear of the arrow drawn at the row's end.
    const QRect inner = rect.adjusted(12, 6, -36, -6);
    const QFont nameFont = font(12, QFont::DemiBold);
    const QFontMetrics fm(nameFont);
    const QStringList lines = wrapLines(index.data(Qt::DisplayRole).toString(), nameFont, inner.width(), 2);
    p->setFont(nameFont);
    p->setPen(kInk);
    int y = inner.top();
    for (const QString &l : lines) {
        p->drawText(QRect(inner.left(), y, inner.width(), fm.height()), Qt::AlignLeft | Qt::AlignVCenter, l);
        y += fm.height();
    }
    p->setFont(font(10));
    p->setPen(kGrey);
    // Follows the last line of the name, so it sits higher under a name of one line.
    p->drawText(QRect(inner.left(), y, inner.width(), 14), Qt::AlignLeft | Qt::AlignVCenter,
                QStringLiteral("Code: ") + index.data(Qt::UserRole).toString());
    p->setPen(kNavy);
    p->setFont(font(14, QFont::DemiBold));
    p->drawText(QRect(rect.right() - 30, rect.top(), 24, rect.height()), Qt::AlignCenter, QStringLiteral("›"));
    p->restore();
}

StockLedgerHeader::StockLedgerHeader(QWidget *parent)
    : QHeaderView(Qt::Horizontal, parent)
{
}

StockLedgerHeader::TitleFit StockLedgerHeader::fitTitle(const QString &title, int width)
{
    // Must match the padding paintSection() leaves around the title: a section 80 wide has 68 for
    // it.
    const int room = width - 2 * kPadX;
    TitleFit fit;
    // The leading :: is needed because QWidget::font() would otherwise hide the helper of that
    // name.
    fit.px = TextFit::pixelSize(title, room, 12, 9, [](int size) { return ::font(size, QFont::Bold); });
    fit.text = QFontMetrics(::font(fit.px, QFont::Bold)).elidedText(title, Qt::ElideRight, room);
    return fit;
}

void StockLedgerHeader::paintSection(QPainter *p, const QRect &rect, int logicalIndex) const
{
    // Without a model there is no title to ask for, so nothing is painted.
    if (!rect.isValid() || !model())
        return;
    p->save();
    p->fillRect(rect, kNavy);
    const QString title = model()->headerData(logicalIndex, orientation(), Qt::DisplayRole).toString();
    // A column that gives no alignment yields 0, which together with the vertical flag below draws
    // at the left.
    const auto align = Qt::Alignment(model()->headerData(logicalIndex, orientation(), Qt::TextAlignmentRole).toInt());
    const TitleFit fit = fitTitle(title, rect.width());
    p->setFont(::font(fit.px, QFont::Bold));
    p->setPen(Qt::white);
    p->drawText(rect.adjusted(kPadX, 0, -kPadX, 0), align | Qt::AlignVCenter, fit.text);
    p->restore();
}
