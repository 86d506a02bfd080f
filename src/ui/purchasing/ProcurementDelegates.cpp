#include "ui/purchasing/ProcurementDelegates.h"

#include "core/format/Cents.h"
#include "core/purchasing/ProcurementModels.h"
#include "ui/style/Palette.h"

#include <QHash>
#include <QPainter>
#include <QPainterPath>
#include <cmath>

namespace {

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
    p.drawRoundedRect(QRectF(r).adjusted(width / 2, width / 2, -width / 2, -width / 2), 10, 10);
}

} // namespace

void InvoiceRowDelegate::paint(QPainter *p, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    p->save();
    p->setRenderHint(QPainter::Antialiasing);
    const bool selected = index.data(PurchaseInvoiceListModel::SelectedRole).toBool();
    const QRect r = option.rect.adjusted(10, 4, -10, -4);
    card(*p, r, selected ? kNavy : kLine, selected ? 2.0 : 1.0, selected ? QColor(Palette::navyTint) : Qt::white);
    const bool paid = index.data(PurchaseInvoiceListModel::PaidRole).toBool();
    p->setPen(Qt::NoPen);
    p->setBrush(paid ? kGreen : kRed);
    p->drawEllipse(QPoint(r.left() + 16, r.center().y()), 4, 4);

    const QString total = Cents::ugx(index.data(PurchaseInvoiceListModel::TotalRole).toDouble());
    const QFont totalFont = inter(13, QFont::Bold);
    const int rightW = std::max(QFontMetrics(totalFont).horizontalAdvance(total), 90) + 4;
    const QRect right(r.right() - 12 - rightW, r.top() + 8, rightW, r.height() - 16);
    const QRect left(r.left() + 30, r.top() + 8, right.left() - r.left() - 38, r.height() - 16);
    p->setFont(inter(14, QFont::Bold));
    p->setPen(kInk);
    p->drawText(left.adjusted(0, 0, 0, -left.height() / 2), Qt::AlignLeft | Qt::AlignVCenter,
                QFontMetrics(p->font()).elidedText(index.data(PurchaseInvoiceListModel::NameRole).toString(), Qt::ElideRight, left.width()));
    p->setFont(inter(12));
    p->setPen(kGrey);
    p->drawText(left.adjusted(0, left.height() / 2, 0, 0), Qt::AlignLeft | Qt::AlignVCenter,
                QFontMetrics(p->font()).elidedText(index.data(PurchaseInvoiceListModel::SupplierRole).toString(), Qt::ElideRight, left.width()));
    p->setFont(totalFont);
    p->setPen(kGreen);
    p->drawText(right.adjusted(0, 0, 0, -right.height() / 2), Qt::AlignRight | Qt::AlignVCenter, total);
    p->setFont(inter(11));
    p->setPen(kGrey);
    p->drawText(right.adjusted(0, right.height() / 2, 0, 0), Qt::AlignRight | Qt::AlignVCenter,
                index.data(PurchaseInvoiceListModel::DateRole).toString());
    p->restore();
}

QSize InvoiceRowDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &) const
{
    return {option.rect.width(), 70};
}

void SupplierCardDelegate::paint(QPainter *p, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    p->save();
    p->setRenderHint(QPainter::Antialiasing);
    const int rank = index.data(SupplierRankModel::RankRole).toInt();
    static const QColor medals[] = {QColor(Palette::gold), QColor(Palette::gray400), QColor(Palette::bronze)};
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
    const QString amount = Cents::format(std::abs(balance));
    const QFont amountFont = inter(16, QFont::Bold);
    const int amountW = QFontMetrics(amountFont).horizontalAdvance(amount) + 4;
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
    const int textW = rightEdge - amountW - 16 - textLeft;
    p->setFont(inter(15, QFont::Bold));
    p->setPen(kInk);
    const QRect nameRect(textLeft, r.top() + 8, textW, 40);
    p->drawText(nameRect, Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap,
                QFontMetrics(p->font()).elidedText(index.data(SupplierRankModel::NameRole).toString(), Qt::ElideRight, textW * 2));
    chip(*p, textLeft, r.bottom() - 28, payable ? QStringLiteral("Payable") : QStringLiteral("Credit"), tone);
    p->restore();
}

QSize SupplierCardDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &) const
{
    return {option.rect.width(), 92};
}

int UomChipDelegate::chipWidth(const QString &uom)
{
    return QFontMetrics(inter(11, QFont::DemiBold)).horizontalAdvance(uom.toUpper()) + 16;
}

QSize UomChipDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    // The column fitted to its contents makes room for the whole chip.
    QSize size = QStyledItemDelegate::sizeHint(option, index);
    size.setWidth(std::max(size.width(), chipWidth(index.data().toString()) + 12));
    return size;
}

void UomChipDelegate::paint(QPainter *p, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    p->save();
    p->setRenderHint(QPainter::Antialiasing);
    if (option.features & QStyleOptionViewItem::Alternate)
        p->fillRect(option.rect, option.palette.alternateBase());
    const QFont f = inter(11, QFont::DemiBold);
    const QFontMetrics fm(f);
    const QString full = index.data().toString().toUpper();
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
    p->fillRect(r, (option.state & (QStyle::State_Selected | QStyle::State_MouseOver)) ? QColor(Palette::navyTint) : Qt::white);
    p->setPen(kLine);
    p->drawLine(r.bottomLeft(), r.bottomRight());
    p->setFont(inter(13, QFont::DemiBold));
    p->setPen(kInk);
    const int textW = r.width() - 60;
    p->drawText(QRect(r.left() + 12, r.top() + 6, textW, 20), Qt::AlignLeft | Qt::AlignVCenter,
                QFontMetrics(p->font()).elidedText(index.data().toString(), Qt::ElideRight, textW));
    const QRect code = chip(*p, r.left() + 12, r.top() + 30, index.data(ItemSuggestionModel::CodeRole).toString(), kNavy, false, 10);
    p->setFont(inter(11));
    p->setPen(kGrey);
    p->drawText(QRect(code.right() + 8, code.top(), 160, code.height()), Qt::AlignLeft | Qt::AlignVCenter,
                Cents::format(index.data(ItemSuggestionModel::RateRole).toDouble()));
    const QPoint c(r.right() - 22, r.center().y());
    p->setPen(QPen(kNavy, 2));
    p->drawEllipse(c, 9, 9);
    p->drawLine(c + QPoint(-4, 0), c + QPoint(4, 0));
    p->drawLine(c + QPoint(0, -4), c + QPoint(0, 4));
    p->restore();
}

QSize ItemSuggestionDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &) const
{
    return {std::max(option.rect.width(), 350), 56};
}
