#include "pos/ItemCardDelegate.h"

#include "catalogue/AppColors.h"
#include "catalogue/ItemListModel.h"
#include "format/Money.h"
#include "pos/ItemImageLoader.h"

#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QTextLayout>
#include <array>

namespace {

const QColor kPrimary(0x1E3A5F);
const QColor kText(0x0F172A);
const QColor kHint(0x64748B);
const QColor kBorder(0xE2E8F0);
const QColor kGreen(0x2E7D32);
const QColor kAmber(0xF5A623);
const QColor kOrange(0xF57C00);
const QColor kRed(0xE53935);
const QColor kGreyButton(0xE2E8F0);
const QColor kGreyIcon(0x94A3B8);

QFont withSize(QFont f, qreal pointSize, QFont::Weight weight = QFont::Normal)
{
    f.setPointSizeF(pointSize);
    f.setWeight(weight);
    return f;
}

// A small rounded tag; returns its width.
int drawTag(QPainter *p, const QPoint &topLeft, int height, const QString &text, const QColor &fg, const QColor &bg,
            const QFont &font)
{
    const QFontMetrics fm(font);
    const int w = fm.horizontalAdvance(text) + 10;
    const QRect r(topLeft, QSize(w, height));
    p->setPen(Qt::NoPen);
    p->setBrush(bg);
    p->drawRoundedRect(r, 4, 4);
    p->setPen(fg);
    p->setFont(font);
    p->drawText(r, Qt::AlignCenter, text);
    return w;
}

void drawPlus(QPainter *p, const QRectF &r, const QColor &c, qreal width)
{
    p->setPen(QPen(c, width, Qt::SolidLine, Qt::RoundCap));
    const QPointF m = r.center();
    const qreal h = r.width() / 2;
    p->drawLine(QPointF(m.x() - h, m.y()), QPointF(m.x() + h, m.y()));
    p->drawLine(QPointF(m.x(), m.y() - h), QPointF(m.x(), m.y() + h));
}

void drawPause(QPainter *p, const QRectF &r, const QColor &c)
{
    p->setPen(Qt::NoPen);
    p->setBrush(c);
    const qreal bar = r.width() / 3;
    p->drawRect(QRectF(r.left(), r.top(), bar, r.height()));
    p->drawRect(QRectF(r.right() - bar, r.top(), bar, r.height()));
}

// The fallback picture: a parcel in the item's colour.
void drawParcel(QPainter *p, const QRectF &r, const QColor &c)
{
    const qreal s = std::min(r.width(), r.height()) * 0.42;
    const QRectF box(r.center().x() - s / 2, r.center().y() - s / 2 + s * 0.08, s, s * 0.84);
    p->setPen(QPen(c, 2.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p->setBrush(Qt::NoBrush);
    p->drawRoundedRect(box, 3, 3);
    p->drawLine(QPointF(box.left(), box.top() + box.height() * 0.32), QPointF(box.right(), box.top() + box.height() * 0.32));
    p->drawLine(QPointF(box.center().x(), box.top()), QPointF(box.center().x(), box.top() + box.height() * 0.32));
}

QString elidedTwoLines(const QString &text, const QFont &font, int width, int *linesUsed)
{
    const QFontMetrics fm(font);
    if (fm.horizontalAdvance(text) <= width) {
        *linesUsed = 1;
        return text;
    }
    QTextLayout layout(text, font);
    layout.beginLayout();
    QTextLine first = layout.createLine();
    first.setLineWidth(width);
    layout.endLayout();
    const int cut = first.textLength();
    const QString rest = text.mid(cut).trimmed();
    *linesUsed = 2;
    return text.left(cut).trimmed() + u'\n' + fm.elidedText(rest, Qt::ElideRight, width);
}

} // namespace

ItemCardDelegate::ItemCardDelegate(ItemImageLoader *images, QObject *parent)
    : QStyledItemDelegate(parent)
    , m_images(images)
{
}

QSize ItemCardDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &) const
{
    return QSize(std::max(option.rect.width(), 240), kCardHeight);
}

ItemCardDelegate::Geometry ItemCardDelegate::geometry(const QRect &cell)
{
    Geometry g;
    g.card = cell.adjusted(4, 4, -4, -4);
    const int side = std::min(g.card.height() - 16, std::max(64, g.card.width() * 2 / 5));
    g.picture = QRect(g.card.left() + 8, g.card.top() + 8, side, side);
    const int x0 = g.picture.right() + 12;
    const int w = std::max(40, g.card.right() - 10 - x0);
    g.name = QRect(x0, g.card.top() + 8, w, 38);
    g.detailRow = QRect(x0, g.name.bottom() + 4, w, 20);
    g.addButton = QRect(g.card.right() - 10 - 34, g.detailRow.bottom() + 6, 34, 34);
    g.priceArea = QRect(x0, g.addButton.top(), std::max(10, g.addButton.left() - 6 - x0), 34);
    g.outOfStockTag = QRect(x0, g.addButton.bottom() + 4, w, 18);
    return g;
}

QColor ItemCardDelegate::getItemColor(const QString &name)
{
    static const std::array<QRgb, 6> palette = {0xFF1E3A5F, 0xFF2E7D32, 0xFFF5A623, 0xFFE53935, 0xFF1E3A5F, 0xFF0284C7};
    quint32 h = 2166136261u; // FNV-1a over the UTF-16 code units: the same on every run
    for (const QChar c : name) {
        h ^= c.unicode();
        h *= 16777619u;
    }
    return QColor::fromRgb(palette[h % palette.size()]);
}

QColor ItemCardDelegate::stockColor(qint64 stock)
{
    if (stock >= 50)
        return kGreen;
    if (stock >= 10)
        return kAmber;
    return kOrange;
}

void ItemCardDelegate::paint(QPainter *p, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const auto *model = qobject_cast<const ItemListModel *>(index.model());
    if (!model)
        return;
    const ItemRecord &item = model->itemAt(index.row());
    const qint64 cartQty = index.data(ItemListModel::CartQuantityRole).toLongLong();
    const qint64 heldQty = cartQty > 0 ? 0 : index.data(ItemListModel::HeldQuantityRole).toLongLong();
    const bool isStock = item.isStockItem;
    const bool priced = item.price > 0.0;
    const bool available = ItemListModel::isAvailable(item);
    const bool soldOut = isStock && item.stock <= 0;

    const Geometry g = geometry(option.rect);
    p->save();
    p->setRenderHint(QPainter::Antialiasing, true);

    // Card
    const bool hover = (option.state & QStyle::State_MouseOver) && available;
    const bool focus = option.state & QStyle::State_HasFocus;
    p->setPen(QPen(hover || focus ? kPrimary : kBorder, hover || focus ? 1.5 : 1.0));
    p->setBrush(Qt::white);
    p->drawRoundedRect(QRectF(g.card).adjusted(0.5, 0.5, -0.5, -0.5), 10, 10);

    paintPicture(p, g.picture, item, soldOut, cartQty, heldQty);

    const QFont base = option.font;
    const QFont nameFont = withSize(base, 10.5, QFont::DemiBold);
    const QFont smallFont = withSize(base, 8, QFont::Medium);
    const QFont tagFont = withSize(base, 7.5, QFont::DemiBold);

    // Name, at most two lines, and "No Price"
    QString name = item.itemName.isEmpty() ? item.itemCode : item.itemName;
    if (name.isEmpty())
        name = QStringLiteral("Unnamed Item");
    const QFontMetrics nfm(nameFont);
    const int noPriceWidth = priced ? 0 : QFontMetrics(tagFont).horizontalAdvance(QStringLiteral("No Price")) + 16;
    int lines = 1;
    const QString shown = elidedTwoLines(name, nameFont, g.name.width() - noPriceWidth, &lines);
    p->setPen(kText);
    p->setFont(nameFont);
    p->drawText(g.name, Qt::AlignLeft | Qt::AlignTop, shown);
    if (!priced) {
        const QString lastLine = shown.section(u'\n', -1);
        const int x = g.name.left() + nfm.horizontalAdvance(lastLine) + 6;
        const int y = g.name.top() + (lines - 1) * nfm.lineSpacing() + (nfm.height() - 16) / 2;
        drawTag(p, QPoint(x, y), 16, QStringLiteral("No Price"), Qt::white, kRed, tagFont);
    }

    // Group, then stock or "No Stock Tracking"
    const QString group = item.itemGroup.isEmpty() ? QStringLiteral("Uncategorized") : item.itemGroup;
    const QColor groupColor = AppColors::getCategoryColor(group);
    QColor groupBg = groupColor;
    groupBg.setAlphaF(0.1f);
    const QFontMetrics sfm(smallFont);
    const QString groupText = sfm.elidedText(group, Qt::ElideRight, g.detailRow.width() / 2);
    int x = g.detailRow.left();
    x += drawTag(p, QPoint(x, g.detailRow.top() + 1), 18, groupText, groupColor, groupBg, smallFont) + 6;
    if (isStock && item.stock > 0) {
        const QColor c = stockColor(item.stock);
        p->setPen(Qt::NoPen);
        p->setBrush(c);
        p->drawEllipse(QPointF(x + 3, g.detailRow.center().y() + 0.5), 2.5, 2.5);
        x += 10;
        const QString uom = item.stockUom.isEmpty() ? QStringLiteral("units") : item.stockUom;
        const QString stockText = Money::formatNumberWithSeparator(item.stock) + u' ' + uom;
        p->setPen(c);
        p->setFont(withSize(base, 8, QFont::DemiBold));
        p->drawText(QRect(x, g.detailRow.top(), g.detailRow.right() - x, g.detailRow.height()),
                    Qt::AlignLeft | Qt::AlignVCenter, sfm.elidedText(stockText, Qt::ElideRight, g.detailRow.right() - x));
    } else if (!isStock) {
        drawTag(p, QPoint(x, g.detailRow.top() + 1), 18, QStringLiteral("No Stock Tracking"), kHint, QColor(0xF1F5F9),
                smallFont);
    }

    // Price and the add button
    if (priced) {
        p->setPen(kHint);
        p->setFont(withSize(base, 7.5));
        p->drawText(QRect(g.priceArea.left(), g.priceArea.top(), g.priceArea.width(), 14), Qt::AlignLeft | Qt::AlignTop,
                    QStringLiteral("Price"));
        p->setPen(kGreen);
        const QFont priceFont = withSize(base, 10.5, QFont::Bold);
        p->setFont(priceFont);
        const QString price = QStringLiteral("UGX ") + Money::formatCurrency(item.price);
        p->drawText(QRect(g.priceArea.left(), g.priceArea.top() + 14, g.priceArea.width(), 20),
                    Qt::AlignLeft | Qt::AlignVCenter,
                    QFontMetrics(priceFont).elidedText(price, Qt::ElideRight, g.priceArea.width()));
    }
    p->setPen(Qt::NoPen);
    p->setBrush(available ? kGreen : kGreyButton);
    p->drawEllipse(g.addButton);
    drawPlus(p, QRectF(g.addButton).adjusted(10, 10, -10, -10), available ? QColor(Qt::white) : kGreyIcon, 2.4);

    if (isStock && priced && !available)
        drawTag(p, g.outOfStockTag.topLeft(), 16, QStringLiteral("Out of Stock"), Qt::white, kAmber, tagFont);

    p->restore();
}

void ItemCardDelegate::paintPicture(QPainter *p, const QRect &r, const ItemRecord &item, bool soldOut, qint64 cartQty,
                                    qint64 heldQty) const
{
    const QColor itemColor = getItemColor(item.itemName);
    QPainterPath clip;
    clip.addRoundedRect(QRectF(r), 8, 8);
    p->save();
    p->setClipPath(clip);
    QLinearGradient bg(r.topLeft(), r.bottomRight());
    QColor c1 = itemColor;
    c1.setAlphaF(0.16f);
    QColor c2 = itemColor;
    c2.setAlphaF(0.05f);
    bg.setColorAt(0, c1);
    bg.setColorAt(1, c2);
    p->fillRect(r, bg);

    QImage picture;
    if (m_images && !item.image.isEmpty())
        picture = m_images->image(item.image);
    if (!picture.isNull()) {
        // Cover the box, centred.
        const QSizeF s = QSizeF(picture.size()).scaled(QSizeF(r.size()), Qt::KeepAspectRatioByExpanding);
        const QRectF target(r.center().x() - s.width() / 2 + 0.5, r.center().y() - s.height() / 2 + 0.5, s.width(),
                            s.height());
        p->setRenderHint(QPainter::SmoothPixmapTransform, true);
        p->drawImage(target, picture);
    } else {
        drawParcel(p, QRectF(r), itemColor);
    }

    if (soldOut) {
        p->fillRect(r, QColor(0, 0, 0, 110));
        p->save();
        p->translate(QRectF(r).center());
        p->rotate(-12);
        QFont f = p->font();
        f.setPointSizeF(8.5);
        f.setWeight(QFont::Bold);
        const QFontMetrics fm(f);
        const QString text = QStringLiteral("SOLD OUT");
        const QRectF tag(-fm.horizontalAdvance(text) / 2.0 - 8, -10, fm.horizontalAdvance(text) + 16, 20);
        p->setPen(Qt::NoPen);
        p->setBrush(kRed);
        p->drawRoundedRect(tag, 4, 4);
        p->setPen(Qt::white);
        p->setFont(f);
        p->drawText(tag, Qt::AlignCenter, text);
        p->restore();
    }
    p->restore();

    QFont tagFont = p->font();
    tagFont.setPointSizeF(6.5);
    tagFont.setWeight(QFont::Bold);
    if (!item.isStockItem)
        drawTag(p, r.topLeft() + QPoint(4, 4), 14, QStringLiteral("NON-STOCK"), Qt::white, QColor(0x475569), tagFont);

    if (cartQty > 0 || heldQty > 0) {
        const bool inCart = cartQty > 0;
        const QColor colour = inCart ? kGreen : kAmber;
        QFont f = p->font();
        f.setPointSizeF(7.5);
        f.setWeight(QFont::Bold);
        const QString n = QString::number(inCart ? cartQty : heldQty);
        const int w = QFontMetrics(f).horizontalAdvance(n) + 24;
        const QRect badge(r.right() - w - 3, r.top() + 3, w, 18);
        p->setPen(Qt::NoPen);
        p->setBrush(colour);
        p->drawRoundedRect(badge, 9, 9);
        const QRectF icon(badge.left() + 6, badge.top() + 5, 8, 8);
        if (inCart)
            drawPlus(p, icon, Qt::white, 1.6);
        else
            drawPause(p, icon, Qt::white);
        p->setPen(Qt::white);
        p->setFont(f);
        p->drawText(badge.adjusted(16, 0, -4, 0), Qt::AlignCenter, n);
    }
}

bool ItemCardDelegate::editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
                                   const QModelIndex &index)
{
    if (event->type() != QEvent::MouseButtonRelease && event->type() != QEvent::MouseButtonDblClick)
        return QStyledItemDelegate::editorEvent(event, model, option, index);
    const auto *me = static_cast<QMouseEvent *>(event);
    if (me->button() != Qt::LeftButton)
        return false;
    if (event->type() == QEvent::MouseButtonDblClick)
        return true; // a double click is one tap, already handled on its first release
    const bool available = index.data(ItemListModel::AvailableRole).toBool();
    const Geometry g = geometry(option.rect);
    if (!available || !g.card.contains(me->position().toPoint()))
        return true;
    if (g.addButton.adjusted(-4, -4, 4, 4).contains(me->position().toPoint()))
        Q_EMIT quickAddRequested(index);
    else
        Q_EMIT cardActivated(index);
    return true;
}
