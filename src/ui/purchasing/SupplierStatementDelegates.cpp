/*
 * Draws the cards of the statement's two lists and turns clicks on an invoice card into signals
 * carrying its row. For invoices, one layout function derives the place of each part from the row
 * rectangle and the model's roles; painting, size hint and hit testing each call it afresh, so
 * what is seen and what is clicked agree. Nothing is kept between calls: a changed role shows at
 * the next paint, but a changed height also needs the view to lay out again. Payment cards have no
 * controls and keep their arithmetic twice, in painting and in the size hint, which must change
 * together.
 */
#include "ui/purchasing/SupplierStatementDelegates.h"

#include "core/purchasing/SupplierStatementModels.h"
#include "ui/style/ShellStyle.h"
#include "ui/style/Palette.h"

#include <QEvent>
#include <algorithm>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

namespace {

constexpr int kGap = 6;      // between cards
constexpr int kPad = 14;     // inside a card
constexpr int kLine = 22;    // one text line
constexpr int kItemRow = 24; // one row of the items table

const QColor kRed(Palette::red700);
const QColor kGreen(Palette::green800);
const QColor kOrange(Palette::orange800);
const QColor kBlue(Palette::blue800);

// Places are in the coordinates of the row rectangle given to layoutCard(). A part the card lacks
// stays a default QRect, whose isNull() is true, and that is what painting and hit testing ask
// before using an optional part.
struct CardLayout
{
    QRect card;
    QRect title;
    QRect chip;
    QRect remarks;   // empty when none
    QRect dateLine;
    QRect dueLine;   // outstanding / fully paid; empty when neither
    QRect payNow;
    QRect toggle;    // empty when no items
    QRect items;     // empty when folded
};

// Just the two exact words have a colour of their own; other text, an empty one included, falls
// through to red.
QColor chipColour(const QString &chip)
{
    if (chip == QLatin1String("PAID"))
        return kGreen;
    if (chip == QLatin1String("PARTIAL"))
        return kOrange;
    return kRed;
}

// Works down the card with y as the next free line. The height of rect does not affect the places,
// so the size hint can pass 0. With the row at top 0, y starts at 3 + 14 = 17 and is 43 after the
// title and 69 after the date; a due line takes it to 103 and a folded toggle to 127, so the card
// ends at 137.
CardLayout layoutCard(const QRect &rect, const QModelIndex &index)
{
    CardLayout l;
    l.card = rect.adjusted(2, kGap / 2, -2, -kGap / 2);
    const QRect inner = l.card.adjusted(kPad, kPad, -kPad, -kPad);
    int y = inner.top();
    l.chip = QRect(inner.right() - 90, y, 90, kLine);
    l.title = QRect(inner.left(), y, inner.width() - 100, kLine);
    y += kLine + 4;
    if (!index.data(SupplierInvoiceListModel::RemarksRole).toString().isEmpty()) {
        l.remarks = QRect(inner.left(), y, inner.width(), kLine + 4);
        y += kLine + 8;
    }
    l.dateLine = QRect(inner.left(), y, inner.width(), kLine);
    y += kLine + 4;
    const bool paid = index.data(SupplierInvoiceListModel::IsPaidRole).toBool();
    const double due = index.data(SupplierInvoiceListModel::OutstandingRole).toDouble();
    // A paid invoice has this line whatever its outstanding figure, an unpaid one only while
    // something is owed; unpaid with 0 outstanding gets neither line nor button.
    if (paid || due > 0) {
        l.dueLine = QRect(inner.left(), y, inner.width(), 30);
        if (!paid)
            l.payNow = QRect(inner.right() - 96, y, 96, 30);
        y += 34;
    }
    const auto items = index.data(SupplierInvoiceListModel::ItemsRole).value<QList<QStringList>>();
    if (!items.isEmpty()) {
        l.toggle = QRect(inner.left(), y, 110, kLine);
        y += kLine + 2;
        if (index.data(SupplierInvoiceListModel::ExpandedRole).toBool()) {
            // One row more than there are items, for the headings: three items take 4 * 24 = 96
            // pixels.
            l.items = QRect(inner.left(), y, inner.width(), kItemRow * int(items.size() + 1));
            y += l.items.height() + 4;
        }
    }
    // The height is known only here. The 4 taken off makes up for the gap already added below the
    // last part.
    l.card.setBottom(y + kPad - 4);
    return l;
}

void drawCard(QPainter *p, const QRect &r)
{
    // A pen one pixel wide is centred on its path, so the half pixel inset puts the border on
    // whole pixels and inside the rectangle.
    p->setPen(QPen(ShellStyle::kBorder, 1));
    p->setBrush(Qt::white);
    p->drawRoundedRect(QRectF(r).adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);
}

void drawText(QPainter *p, const QRect &r, const QString &text, int px, QFont::Weight weight, const QColor &colour,
              int flags = Qt::AlignLeft | Qt::AlignVCenter)
{
    // The font is set before the metrics are asked, since the cut is measured with the painter's
    // current font. Too long a text ends in an ellipsis instead of wrapping, which keeps card
    // heights independent of the width.
    p->setFont(ShellStyle::font(px, weight));
    p->setPen(colour);
    p->drawText(r, flags, p->fontMetrics().elidedText(text, Qt::ElideRight, r.width()));
}

void drawItems(QPainter *p, const QRect &r, const QList<QStringList> &items)
{
    static const double weights[] = {3, 1, 1, 1.5, 2};
    static const char *const headings[] = {"ITEM", "QTY", "UOM", "RATE", "AMOUNT"};
    static const int aligns[] = {Qt::AlignLeft, Qt::AlignHCenter, Qt::AlignHCenter, Qt::AlignRight, Qt::AlignRight};
    // Must stay the sum of weights. At a width of 425 the first four columns take 150, 50, 50 and
    // 75; the last takes what remains, so that rounding down cannot leave a widening gap at the
    // right.
    const double total = 8.5;
    QList<QRect> cols;
    int x = r.left();
    for (int c = 0; c < 5; ++c) {
        const int w = c == 4 ? r.right() - x : int(r.width() * weights[c] / total);
        cols.append(QRect(x, 0, w, kItemRow));
        x += w;
    }
    p->setPen(Qt::NoPen);
    p->setBrush(ShellStyle::kPanel);
    p->drawRect(QRect(r.left(), r.top(), r.width(), kItemRow));
    for (int c = 0; c < 5; ++c)
        drawText(p, cols[c].translated(0, r.top()).adjusted(6, 0, -6, 0), QString::fromLatin1(headings[c]), 11, QFont::Bold,
                 ShellStyle::kTitleGrey, aligns[c] | Qt::AlignVCenter);
    for (int i = 0; i < items.size(); ++i) {
        const int top = r.top() + (i + 1) * kItemRow;
        // value() gives an empty text for a row with fewer than five cells, where plain indexing
        // would run out of range.
        for (int c = 0; c < 5; ++c)
            drawText(p, cols[c].translated(0, top).adjusted(6, 0, -6, 0), items[i].value(c), 11,
                     c == 4 ? QFont::Bold : QFont::Normal, ShellStyle::kTextDark, aligns[c] | Qt::AlignVCenter);
        p->setPen(QPen(ShellStyle::kBorder, 1));
        p->drawLine(r.left(), top, r.right(), top);
    }
}

} // namespace

void SupplierInvoiceCardDelegate::paint(QPainter *p, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    // The view uses the same painter for the next rows, so pen, brush, font and render hint are
    // put back by restore() at the end.
    p->save();
    p->setRenderHint(QPainter::Antialiasing);
    const CardLayout l = layoutCard(option.rect, index);
    drawCard(p, l.card);
    drawText(p, l.title, index.data(SupplierInvoiceListModel::TitleRole).toString(), 15, QFont::DemiBold, ShellStyle::kTextDark);
    const QString chip = index.data(SupplierInvoiceListModel::StatusChipRole).toString();
    const QColor cc = chipColour(chip);
    p->setPen(Qt::NoPen);
    p->setBrush(QColor(cc.red(), cc.green(), cc.blue(), 30));
    p->drawRoundedRect(l.chip, 10, 10);
    drawText(p, l.chip, chip, 11, QFont::Bold, cc, Qt::AlignCenter);
    if (!l.remarks.isNull()) {
        p->setPen(Qt::NoPen);
        p->setBrush(ShellStyle::kPanel);
        p->drawRoundedRect(l.remarks, 6, 6);
        drawText(p, l.remarks.adjusted(8, 0, -8, 0), index.data(SupplierInvoiceListModel::RemarksRole).toString(), 12,
                 QFont::Normal, ShellStyle::kTextMid);
    }
    drawText(p, l.dateLine, index.data(SupplierInvoiceListModel::DateTextRole).toString(), 13, QFont::Normal, ShellStyle::kTextMid);
    drawText(p, l.dateLine, index.data(SupplierInvoiceListModel::TotalTextRole).toString(), 14, QFont::DemiBold,
             ShellStyle::kTextDark, Qt::AlignRight | Qt::AlignVCenter);
    if (!l.dueLine.isNull()) {
        if (index.data(SupplierInvoiceListModel::IsPaidRole).toBool()) {
            drawText(p, l.dueLine, QStringLiteral("Fully Paid"), 13, QFont::DemiBold, kGreen, Qt::AlignRight | Qt::AlignVCenter);
        } else {
            // Keeps the amount clear of the button: 96 pixels for the button and 14 between them.
            drawText(p, l.dueLine.adjusted(0, 0, -110, 0),
                     index.data(SupplierInvoiceListModel::OutstandingTextRole).toString(), 13, QFont::DemiBold, kRed);
            p->setPen(Qt::NoPen);
            p->setBrush(kBlue);
            p->drawRoundedRect(l.payNow, 8, 8);
            drawText(p, l.payNow, QStringLiteral("Pay Now"), 13, QFont::DemiBold, Qt::white, Qt::AlignCenter);
        }
    }
    if (!l.toggle.isNull()) {
        const bool open = index.data(SupplierInvoiceListModel::ExpandedRole).toBool();
        drawText(p, l.toggle, open ? QStringLiteral("Hide items") : QStringLiteral("View items"), 12, QFont::DemiBold, kBlue);
        if (open)
            drawItems(p, l.items, index.data(SupplierInvoiceListModel::ItemsRole).value<QList<QStringList>>());
    }
    p->restore();
}

// The row ends 3 pixels below the card, the lower half of the gap. The extra 1 is there because
// QRect::bottom() is the last pixel row inside: a card ending at 137 needs a row 141 high. The
// floor of 300 affects widths alone, not the height returned.
QSize SupplierInvoiceCardDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const CardLayout l = layoutCard(QRect(0, 0, std::max(300, option.rect.width()), 0), index);
    return QSize(option.rect.width(), l.card.bottom() + kGap / 2 + 1);
}

QRect SupplierInvoiceCardDelegate::payNowRect(const QRect &rect, const QModelIndex &index)
{
    return layoutCard(rect, index).payNow;
}

QRect SupplierInvoiceCardDelegate::toggleRect(const QRect &rect, const QModelIndex &index)
{
    return layoutCard(rect, index).toggle;
}

// Lays the card out again from the rectangle the view passes, so the controls are hit where
// paint() put them. A hit is consumed by returning true; the rest goes to the base class. The
// signals carry a row number, which is good only until the model's rows change, so receivers must
// look the row up at once.
bool SupplierInvoiceCardDelegate::editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
                                              const QModelIndex &index)
{
    if (event->type() == QEvent::MouseButtonRelease) {
        const QPoint pos = static_cast<QMouseEvent *>(event)->position().toPoint();
        const CardLayout l = layoutCard(option.rect, index);
        if (!l.payNow.isNull() && l.payNow.contains(pos)) {
            Q_EMIT payNowClicked(index.row());
            return true;
        }
        if (!l.toggle.isNull() && l.toggle.contains(pos)) {
            Q_EMIT toggleClicked(index.row());
            return true;
        }
    }
    return QStyledItemDelegate::editorEvent(event, model, option, index);
}

void SupplierPaymentCardDelegate::paint(QPainter *p, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    p->save();
    p->setRenderHint(QPainter::Antialiasing);
    const QRect card = option.rect.adjusted(2, kGap / 2, -2, -kGap / 2);
    drawCard(p, card);
    const QRect inner = card.adjusted(kPad, kPad, -kPad, -kPad);
    int y = inner.top();
    const QString amount = index.data(SupplierPaymentListModel::AmountTextRole).toString();
    drawText(p, QRect(inner.left(), y, inner.width() - 160, kLine), index.data(SupplierPaymentListModel::TitleRole).toString(), 15,
             QFont::DemiBold, ShellStyle::kTextDark);
    drawText(p, QRect(inner.right() - 160, y, 160, kLine), amount, 15, QFont::Bold, kGreen, Qt::AlignRight | Qt::AlignVCenter);
    y += kLine + 4;
    const QString particulars = index.data(SupplierPaymentListModel::ParticularsRole).toString();
    if (!particulars.isEmpty()) {
        const QRect note(inner.left(), y, inner.width() - 160, kLine + 4);
        p->setPen(Qt::NoPen);
        p->setBrush(ShellStyle::kPanel);
        p->drawRoundedRect(note, 6, 6);
        drawText(p, note.adjusted(8, 0, -8, 0), particulars, 12, QFont::Normal, ShellStyle::kTextMid);
        y += kLine + 8;
    }
    drawText(p, QRect(inner.left(), y, inner.width() - 160, kLine),
             index.data(SupplierPaymentListModel::DateTextRole).toString() + QStringLiteral("  •  ") +
                 index.data(SupplierPaymentListModel::ModeRole).toString(),
             13, QFont::Normal, ShellStyle::kTextMid);
    p->restore();
}

QSize SupplierPaymentCardDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    // Mirrors the steps of paint(): 6 + 28 + 22 + 4 + 22 = 82 pixels, or 112 with particulars. The
    // card fills the whole row here, so a line added in paint() but not here would run over the
    // bottom padding.
    int h = kGap + 2 * kPad + kLine + 4 + kLine;
    if (!index.data(SupplierPaymentListModel::ParticularsRole).toString().isEmpty())
        h += kLine + 8;
    return QSize(option.rect.width(), h);
}
