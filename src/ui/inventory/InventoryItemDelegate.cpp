#include "ui/inventory/InventoryItemDelegate.h"

#include "ui/inventory/InventoryCards.h"
#include "core/inventory/InventoryListModel.h"
#include "core/inventory/InventoryStock.h"
#include "ui/style/Icons.h"
#include "ui/style/Palette.h"

#include <QEasingCurve>
#include <QPainter>
#include <QVariantAnimation>
#include <QPainterPath>

namespace {

QFont interFont(int px, QFont::Weight weight = QFont::Normal)
{
    QFont f(QStringLiteral("Inter"));
    f.setPixelSize(px);
    f.setWeight(weight);
    return f;
}

// A tinted rounded chip at `x`; answers its width.
int paintChip(QPainter &p, int x, int y, const QString &text, const QColor &color)
{
    const QFont f = interFont(11, QFont::DemiBold);
    const int w = QFontMetrics(f).horizontalAdvance(text) + 14;
    const QRect r(x, y, w, 20);
    QColor fill = color;
    fill.setAlphaF(0.12f);
    p.setPen(Qt::NoPen);
    p.setBrush(fill);
    p.drawRoundedRect(r, 6, 6);
    p.setFont(f);
    p.setPen(color);
    p.drawText(r, Qt::AlignCenter, text);
    return w;
}

} // namespace

InventoryItemDelegate::InventoryItemDelegate(QObject *parent)
    : QStyledItemDelegate(parent)
    , m_animation(new QVariantAnimation(this))
{
    m_animation->setDuration(kSelectionMs);
    m_animation->setStartValue(0.0);
    m_animation->setEndValue(1.0);
    m_animation->setEasingCurve(QEasingCurve::OutCubic);
}

void InventoryItemDelegate::animateSelection(const QString &previousCode, QWidget *view)
{
    m_animation->stop();
    m_animation->disconnect(this);
    m_previousCode = previousCode;
    m_progress = 0.0;
    QPointer<QWidget> target(view);
    connect(m_animation, &QVariantAnimation::valueChanged, this, [this, target](const QVariant &v) {
        m_progress = v.toDouble();
        if (target)
            target->update();
    });
    m_animation->start();
}

QSize InventoryItemDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &) const
{
    return {option.rect.width(), kRowHeight};
}

void InventoryItemDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const auto *model = qobject_cast<const InventoryListModel *>(index.model());
    if (!model)
        return;
    const StockItem &item = model->itemAt(index.row());
    const bool selected = model->isSelectedRow(index.row());
    // How far the row has taken the selected look: rising on the new row,
    // falling on the one left.
    double amount = selected ? m_progress : 0.0;
    if (!selected && m_progress < 1.0 && item.itemCode == m_previousCode)
        amount = 1.0 - m_progress;
    const bool marked = amount >= 0.5;
    const QColor status = InventoryCards::statusColor(StockLevels::status(item.stock));
    const QColor navy = InventoryCards::navy();

    QPainter &p = *painter;
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    const QRect card = option.rect.adjusted(2, 3, -2, -3);

    // Card, with a stronger shadow and a navy border when selected.
    p.setPen(Qt::NoPen);
    const auto mix = [amount](int from, int to) { return static_cast<int>(from + (to - from) * amount); };
    p.setBrush(Palette::withAlpha(Palette::slate900, mix(10, 28)));
    p.drawRoundedRect(card.translated(0, mix(1, 3)), 12, 12);
    p.setBrush(QColor(Qt::white));
    p.drawRoundedRect(card, 12, 12);
    QColor fill = navy;
    fill.setAlphaF(static_cast<float>(0.06 * amount));
    p.setBrush(fill);
    const QColor rest(Palette::slate200);
    const QColor border(mix(rest.red(), navy.red()), mix(rest.green(), navy.green()), mix(rest.blue(), navy.blue()));
    p.setPen(QPen(border, 1.0 + amount));
    p.drawRoundedRect(card, 12, 12);

    // Status bar and icon tile.
    p.setPen(Qt::NoPen);
    p.setBrush(status);
    p.drawRoundedRect(QRect(card.left() + 6, card.top() + 12, 4, card.height() - 24), 2, 2);
    const QRect tile(card.left() + 16, card.center().y() - 18, 36, 36);
    QColor tint = status;
    tint.setAlphaF(0.12f);
    p.setBrush(tint);
    p.drawRoundedRect(tile, 9, 9);
    Icons::paint(p, Icons::Glyph::Box, QRectF(tile).adjusted(8, 8, -8, -8), status);

    // Right column: value over the status tag, then the arrow.
    const QRect arrow(card.right() - 26, card.center().y() - 9, 18, 18);
    Icons::paint(p, Icons::Glyph::ChevronRight, arrow, marked ? navy : QColor(Palette::slate300));
    const int rightEdge = arrow.left() - 8;
    const QString value = InventoryCards::money(item.stock * item.price);
    const QFont valueFont = interFont(13, QFont::Bold);
    const int valueWidth = std::min(QFontMetrics(valueFont).horizontalAdvance(value) + 4, card.width() / 3);
    p.setFont(valueFont);
    p.setPen(InventoryCards::green());
    p.drawText(QRect(rightEdge - valueWidth, card.top() + 12, valueWidth, 20), Qt::AlignRight | Qt::AlignVCenter,
               QFontMetrics(valueFont).elidedText(value, Qt::ElideRight, valueWidth));
    const QString tag = StockLevels::listTag(StockLevels::status(item.stock));
    const int tagWidth = QFontMetrics(interFont(11, QFont::DemiBold)).horizontalAdvance(tag) + 14;
    paintChip(p, rightEdge - tagWidth, card.top() + 38, tag, status);

    // Code, name and chips.
    const int textLeft = tile.right() + 12;
    const int textWidth = std::max(20, rightEdge - std::max(valueWidth, tagWidth) - 12 - textLeft);
    const QFont codeFont = interFont(14, QFont::Bold);
    p.setFont(codeFont);
    p.setPen(QColor(Palette::slate900));
    p.drawText(QRect(textLeft, card.top() + 8, textWidth, 20), Qt::AlignLeft | Qt::AlignVCenter,
               QFontMetrics(codeFont).elidedText(item.itemCode, Qt::ElideRight, textWidth));
    int chipsTop = card.top() + 32;
    if (!item.itemName.isEmpty() && item.itemName != item.itemCode) {
        const QFont nameFont = interFont(12);
        p.setFont(nameFont);
        p.setPen(QColor(Palette::slate500));
        p.drawText(QRect(textLeft, card.top() + 27, textWidth, 18), Qt::AlignLeft | Qt::AlignVCenter,
                   QFontMetrics(nameFont).elidedText(item.itemName, Qt::ElideRight, textWidth));
        chipsTop = card.top() + 47;
    }
    p.setClipRect(QRect(textLeft, card.top(), textWidth, card.height()));
    const int used = paintChip(p, textLeft, chipsTop, formatQuantity(item.stock, item.stockUom), navy);
    if (!item.otherWarehouseStock.isEmpty())
        paintChip(p, textLeft + used + 6, chipsTop, QStringLiteral("+%1").arg(item.otherWarehouseStock.size()),
                  InventoryCards::blue());
    p.restore();
}
