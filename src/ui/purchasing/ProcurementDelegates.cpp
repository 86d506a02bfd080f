/*
 * Paints the rows of the purchasing lists: invoices, ranked suppliers, units of measure and item
 * suggestions. Each delegate reads its texts and states from the model's roles and draws the whole
 * cell itself, using the shared font cache, chip and card helpers. Size hints and painting have to
 * agree: the invoice row runs one layout function for both, the unit chip shares one width
 * function, and the supplier and suggestion rows use fixed heights that their paint offsets rely
 * on. The delegates' paint methods save the painter first and restore it last, because the helpers
 * leave their pen, brush and font behind.
 */
#include "ui/purchasing/ProcurementDelegates.h"

#include "ui/style/TextFit.h"

#include "core/format/Cents.h"
#include "core/purchasing/ProcurementModels.h"
#include "ui/style/Palette.h"

#include <QAbstractItemView>
#include <QHash>
#include <QPainter>
#include <QPainterPath>

namespace {

// Red marks an unpaid invoice or a payable supplier, green a paid invoice or a supplier in credit.
// Green also sets the invoice total, whether paid or not.
const QColor kNavy(Palette::navy);
const QColor kGreen(Palette::green600);
const QColor kRed(Palette::red600);
const QColor kAmber(Palette::amber600);
const QColor kInk(Palette::slate800);
const QColor kGrey(Palette::slate500);
const QColor kLine(Palette::slate200);

// Fonts are looked up once: rows are painted often.
QFont inter(int px, QFont::Weight weight = QFont::Normal)
{
    static QHash<int, QFont> fonts;
    // Size and weight share one number, as weights stay below 1000 for the named values used here:
    // 14 px at weight 700 gives 14700.
    const int key = px * 1000 + static_cast<int>(weight);
    auto it = fonts.find(key);
    if (it == fonts.end()) {
        QFont f(QStringLiteral("Inter"));
        f.setPixelSize(px);
        f.setWeight(weight);
        it = fonts.insert(key, f);
    }
    return *it;
}

// A tinted chip whose left edge is at `x` (or whose right edge is at `x` when `alignRight`); answers its rectangle.
QRect chip(QPainter &p, int x, int y, const QString &text, const QColor &color, bool alignRight = false, int px = 11)
{
    const QFont f = inter(px, QFont::DemiBold);
    // The 14 px are the padding, 7 on either side of the text. The height follows the font size,
    // so 11 px text gives a chip 20 px high.
    const int w = QFontMetrics(f).horizontalAdvance(text) + 14;
    const QRect r(alignRight ? x - w : x, y, w, px + 9);
    QColor fill = color;
    fill.setAlphaF(0.12f);
    p.setPen(Qt::NoPen);
    p.setBrush(fill);
    p.drawRoundedRect(r, 6, 6);
    p.setFont(f);
    p.setPen(color);
    p.drawText(r, Qt::AlignCenter, text);
    return r;
}

void card(QPainter &p, const QRect &r, const QColor &border, qreal width, const QColor &fill = Qt::white)
{
    p.setPen(QPen(border, width));
    p.setBrush(fill);
    // A stroke is centred on its path, so the frame is drawn in by half its width; a 2 px border
    // moves in by 1 px and stays inside `r`.
    p.drawRoundedRect(QRectF(r).adjusted(width / 2, width / 2, -width / 2, -width / 2), 10, 10);
}

constexpr int kInvoiceRow = 70;        // the number and the supplier beside the total and the date
constexpr int kStackedInvoiceRow = 92; // the number on a line of its own above them
constexpr int kInvoiceNamePx = 14;
constexpr int kSmallestInvoiceNamePx = 12;

// Handed to TextFit as the font for a candidate size, so that the number is measured in the same
// face it is painted in.
QFont boldAt(int px)
{
    return inter(px, QFont::Bold);
}

int boldWidth(const QString &text, int px)
{
    return TextFit::wholeWidth(boldAt(px), text);
}

// Where an invoice row sets its texts. The invoice's number is what the list
// is read by: it is read whole. Beside the total it is set smaller first;
// where it is not whole there even so, it takes the first line of its own,
// reaching over the total's column, and the supplier and the total move to
// the line below, the date under the total, and the row grows a line.
struct InvoiceRowLayout
{
    int namePx = kInvoiceNamePx;
    bool stacked = false;
    // All four rectangles are in the coordinates of the row passed to invoiceRowLayout, so paint
    // can use them as they are.
    QRect name;
    QRect supplier;
    QRect total;
    QRect date;
};

// Whether the row is stacked depends on its width and the two texts, not on its height. That lets
// the height be worked out from a trial row before the real one is known.
InvoiceRowLayout invoiceRowLayout(const QRect &row, const QString &name, const QString &total)
{
    InvoiceRowLayout l;
    const QRect r = row.adjusted(10, 4, -10, -4);
    // The total's column is at least 94 px wide, which keeps room for the date below a short
    // total; a longer total widens it and takes that space from the number.
    const int rightW = std::max(QFontMetrics(inter(13, QFont::Bold)).horizontalAdvance(total), 90) + 4;
    // Starts the texts clear of the paid dot, which ends 20 px from the card's edge.
    const int left = r.left() + 30;
    const int right = r.right() - 12 - rightW;
    // For a row 400 px wide at x 0 with a short total, the card runs from 10 to 389, `left` is 40
    // and `right` is 283, leaving 235 px for the number.
    const int beside = right - 8 - left;
    const int px = TextFit::pixelSize(name, beside, kInvoiceNamePx, kSmallestInvoiceNamePx, boldAt);
    // Measured again at the chosen size, since the smallest size allowed may still be too wide.
    l.stacked = boldWidth(name, px) > beside;
    const int top = r.top() + 8;
    if (!l.stacked) {
        l.namePx = px;
        const int line = (r.height() - 16) / 2;
        l.name = QRect(left, top, beside, line);
        l.supplier = QRect(left, top + line, beside, line);
        l.total = QRect(right, top, rightW, line);
        l.date = QRect(right, top + line, rightW, line);
        return l;
    }
    // The number is fitted afresh over the full width, so it may return to a larger size than it
    // had beside the total. In the 400 px row it now has 337 px instead of 235.
    const int whole = r.right() - 12 - left;
    l.namePx = TextFit::pixelSize(name, whole, kInvoiceNamePx, kSmallestInvoiceNamePx, boldAt);
    // A stacked row of 92 px gives lines of (84 - 16) / 3 = 22 px, close to the 23 px of the plain
    // 70 px row.
    const int line = (r.height() - 16) / 3;
    l.name = QRect(left, top, whole, line);
    l.supplier = QRect(left, top + line, beside, line);
    l.total = QRect(right, top + line, rightW, line);
    l.date = QRect(right, top + 2 * line, rightW, line);
    return l;
}

// Used for both measuring and painting, so the column is sized for exactly the text drawn in it.
QString invoiceTotal(const QModelIndex &index)
{
    return Cents::ugx(index.data(PurchaseInvoiceListModel::TotalRole).toDouble());
}

// The height of the row of `index` in a list `width` wide.
int invoiceRowHeight(const QModelIndex &index, int width)
{
    // Only the stacked flag is taken from this layout; the rectangles of the 70 px trial row are
    // dropped.
    const QString name = index.data(PurchaseInvoiceListModel::NameRole).toString();
    return invoiceRowLayout(QRect(0, 0, width, kInvoiceRow), name, invoiceTotal(index)).stacked ? kStackedInvoiceRow
                                                                                              : kInvoiceRow;
}

} // namespace

void InvoiceRowDelegate::paint(QPainter *p, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    p->save();
    p->setRenderHint(QPainter::Antialiasing);
    // Selection comes from the model's own role, not from the view's selection state in `option`.
    const bool selected = index.data(PurchaseInvoiceListModel::SelectedRole).toBool();
    // The same margins as in invoiceRowLayout; change them together, or the texts drift from the
    // card.
    const QRect r = option.rect.adjusted(10, 4, -10, -4);
    card(*p, r, selected ? kNavy : kLine, selected ? 2.0 : 1.0, selected ? QColor(Palette::navyTint) : Qt::white);
    const bool paid = index.data(PurchaseInvoiceListModel::PaidRole).toBool();
    p->setPen(Qt::NoPen);
    p->setBrush(paid ? kGreen : kRed);
    p->drawEllipse(QPoint(r.left() + 16, r.center().y()), 4, 4);

    const QString name = index.data(PurchaseInvoiceListModel::NameRole).toString();
    const QString total = invoiceTotal(index);
    // Laid out again from the real rectangle. Its width must match the one sizeHint used, or a
    // stacked layout could be squeezed into a 70 px row.
    const InvoiceRowLayout l = invoiceRowLayout(option.rect, name, total);
    p->setFont(inter(l.namePx, QFont::Bold));
    p->setPen(kInk);
    // Cut only on a row narrower than any window gives.
    p->drawText(l.name.adjusted(0, 0, 1, 0), Qt::AlignLeft | Qt::AlignVCenter,
                QFontMetrics(p->font()).elidedText(name, Qt::ElideRight, l.name.width() + 1));
    p->setFont(inter(12));
    p->setPen(kGrey);
    p->drawText(l.supplier, Qt::AlignLeft | Qt::AlignVCenter,
                QFontMetrics(p->font()).elidedText(index.data(PurchaseInvoiceListModel::SupplierRole).toString(),
                                                   Qt::ElideRight, l.supplier.width()));
    p->setFont(inter(13, QFont::Bold));
    p->setPen(kGreen);
    p->drawText(l.total, Qt::AlignRight | Qt::AlignVCenter, total);
    p->setFont(inter(11));
    p->setPen(kGrey);
    p->drawText(l.date, Qt::AlignRight | Qt::AlignVCenter, index.data(PurchaseInvoiceListModel::DateRole).toString());
    p->restore();
}

QSize InvoiceRowDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    // The row's height follows the list's width: a line more where the number stands on its own.
    const auto *view = qobject_cast<const QAbstractItemView *>(option.widget);
    const int width = view ? view->viewport()->width() : option.rect.width();
    return {option.rect.width(), invoiceRowHeight(index, width)};
}

void SupplierCardDelegate::paint(QPainter *p, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    p->save();
    p->setRenderHint(QPainter::Antialiasing);
    const int rank = index.data(SupplierRankModel::RankRole).toInt();
    static const QColor medals[] = {QColor(Palette::gold), QColor(Palette::gray400), QColor(Palette::bronze)};
    // Ranks 1 to 3 index the medals from 0; the range is checked first, so any other rank,
    // including the 0 of missing data, falls back to navy.
    const QColor rankColor = rank >= 1 && rank <= 3 ? medals[rank - 1] : kNavy;
    const QRect r = option.rect.adjusted(12, 5, -12, -5);
    const bool hover = option.state & QStyle::State_MouseOver;
    card(*p, r, rank <= 3 ? rankColor : kLine, rank <= 3 ? 2.0 : 1.0, hover ? QColor(Palette::slate50) : Qt::white);

    const QRect badge(r.left() + 14, r.center().y() - 18, 36, 36);
    p->setPen(Qt::NoPen);
    p->setBrush(rankColor);
    p->drawEllipse(badge);
    p->setFont(inter(14, QFont::Bold));
    p->setPen(Qt::white);
    p->drawText(badge, Qt::AlignCenter, QString::number(rank));

    const double balance = index.data(SupplierRankModel::BalanceRole).toDouble();
    const bool payable = index.data(SupplierRankModel::PayableRole).toBool();
    const QColor tone = payable ? kRed : kGreen;
    // The sign is dropped: the colour and the Payable or Credit chip tell the direction, and both
    // follow the model's payable flag rather than the balance's sign.
    const QString amount = Cents::format(std::abs(balance));
    const QFont amountFont = inter(16, QFont::Bold);
    const int amountW = QFontMetrics(amountFont).horizontalAdvance(amount) + 4;
    // Keeps 40 px at the right for the arrow, which is centred 20 px from the card's edge.
    const int rightEdge = r.right() - 40;
    p->setFont(amountFont);
    p->setPen(tone);
    p->drawText(QRect(rightEdge - amountW, r.top() + 10, amountW, 24), Qt::AlignRight | Qt::AlignVCenter, amount);
    chip(*p, rightEdge, r.top() + 38, QStringLiteral("UGX"), kGrey, true, 10);
    p->setPen(QPen(kGrey, 2));
    const QPoint c(r.right() - 20, r.center().y());
    p->drawLine(c + QPoint(-3, -6), c + QPoint(3, 0));
    p->drawLine(c + QPoint(3, 0), c + QPoint(-3, 6));

    const int textLeft = badge.right() + 14;
    // The name gets what the badge and the amount leave. In a 400 px row with `amountW` at 100,
    // that is 347 - 100 - 16 - 75 = 156 px.
    const int textW = rightEdge - amountW - 16 - textLeft;
    p->setFont(inter(15, QFont::Bold));
    p->setPen(kInk);
    // The name may wrap in this box, so it is shortened to twice the width beforehand: up to 312
    // px of text for a 156 px column.
    const QRect nameRect(textLeft, r.top() + 8, textW, 40);
    p->drawText(nameRect, Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap,
                QFontMetrics(p->font()).elidedText(index.data(SupplierRankModel::NameRole).toString(), Qt::ElideRight, textW * 2));
    chip(*p, textLeft, r.bottom() - 28, payable ? QStringLiteral("Payable") : QStringLiteral("Credit"), tone);
    p->restore();
}

QSize SupplierCardDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &) const
{
    // With 5 px margins the card is 82 px high: the name's box ends 48 px down and the lower chip
    // starts at 53. A smaller height would make them overlap.
    return {option.rect.width(), 92};
}

int UomChipDelegate::chipWidth(const QString &uom)
{
    // Measures in upper case because the chip is painted so; the 16 px are padding.
    return QFontMetrics(inter(11, QFont::DemiBold)).horizontalAdvance(uom.toUpper()) + 16;
}

QSize UomChipDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    // The column fitted to its contents makes room for the whole chip.
    QSize size = QStyledItemDelegate::sizeHint(option, index);
    // The 12 px spare exceed the 4 px that paint holds back, so a 46 px chip gets at least a 58 px
    // column and is not narrowed.
    size.setWidth(std::max(size.width(), chipWidth(index.data().toString()) + 12));
    return size;
}

void UomChipDelegate::paint(QPainter *p, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    p->save();
    p->setRenderHint(QPainter::Antialiasing);
    // The base class's paint is not called, so the stripe of an alternate row is laid down here,
    // before the translucent chip goes over it.
    if (option.features & QStyleOptionViewItem::Alternate)
        p->fillRect(option.rect, option.palette.alternateBase());
    const QFont f = inter(11, QFont::DemiBold);
    const QFontMetrics fm(f);
    const QString full = index.data().toString().toUpper();
    // In a column dragged too narrow the chip shrinks to the cell less 4 px, and its text is
    // elided to match.
    const int w = std::min(chipWidth(full), option.rect.width() - 4);
    const QRect r(option.rect.center().x() - w / 2, option.rect.center().y() - 10, w, 20);
    QColor fill = kAmber;
    fill.setAlphaF(0.14f);
    p->setPen(Qt::NoPen);
    p->setBrush(fill);
    p->drawRoundedRect(r, 6, 6);
    p->setFont(f);
    p->setPen(kAmber);
    p->drawText(r, Qt::AlignCenter, fm.elidedText(full, Qt::ElideRight, w - 8));
    p->restore();
}

void ItemSuggestionDelegate::paint(QPainter *p, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    p->save();
    p->setRenderHint(QPainter::Antialiasing);
    const QRect r = option.rect;
    // The whole row is filled first, so the chip's translucent tint blends with the current
    // background. Keyboard selection and hover look the same.
    p->fillRect(r, (option.state & (QStyle::State_Selected | QStyle::State_MouseOver)) ? QColor(Palette::navyTint) : Qt::white);
    p->setPen(kLine);
    p->drawLine(r.bottomLeft(), r.bottomRight());
    p->setFont(inter(13, QFont::DemiBold));
    p->setPen(kInk);
    // The 60 px are the 12 px left margin and 48 px for the plus sign, whose circle begins about
    // 31 px from the right edge.
    const int textW = r.width() - 60;
    p->drawText(QRect(r.left() + 12, r.top() + 6, textW, 20), Qt::AlignLeft | Qt::AlignVCenter,
                QFontMetrics(p->font()).elidedText(index.data().toString(), Qt::ElideRight, textW));
    // The code's length varies, so the rate is placed from the rectangle the chip returns.
    const QRect code = chip(*p, r.left() + 12, r.top() + 30, index.data(ItemSuggestionModel::CodeRole).toString(), kNavy, false, 10);
    p->setFont(inter(11));
    p->setPen(kGrey);
    p->drawText(QRect(code.right() + 8, code.top(), 160, code.height()), Qt::AlignLeft | Qt::AlignVCenter,
                Cents::format(index.data(ItemSuggestionModel::RateRole).toDouble()));
    const QPoint c(r.right() - 22, r.center().y());
    p->setPen(QPen(kNavy, 2));
    // No brush is set here: the circle is filled with the pale navy that chip left on the painter.
    p->drawEllipse(c, 9, 9);
    p->drawLine(c + QPoint(-4, 0), c + QPoint(4, 0));
    p->drawLine(c + QPoint(0, -4), c + QPoint(0, 4));
    p->restore();
}

QSize ItemSuggestionDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &) const
{
    // At least 350 px wide even in a narrower view; the 56 px height holds the chip, which ends 49
    // px down, above the dividing line.
    return {std::max(option.rect.width(), 350), 56};
}
