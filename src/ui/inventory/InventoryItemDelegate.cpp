#include "ui/inventory/InventoryItemDelegate.h"

#include "ui/inventory/InventoryCards.h"
#include "core/inventory/InventoryListModel.h"
#include "core/inventory/InventoryStock.h"
#include "ui/style/TextFit.h"
#include "ui/style/Icons.h"
#include "ui/style/Palette.h"

#include <QEasingCurve>
#include <QPainter>
#include <QVariantAnimation>
#include <QPainterPath>

namespace {

constexpr int kValuePx = 13;
constexpr int kSmallestValuePx = 10;
constexpr int kLeastCodeWidth = 60;

QFont interFont(int px, QFont::Weight weight = QFont::Normal)
{
    QFont f(QStringLiteral("Inter"));
    f.setPixelSize(px);
    f.setWeight(weight);
    return f;
}

int chipWidth(const QString &text)
{
    return QFontMetrics(InventoryItemDelegate::chipFont()).horizontalAdvance(text) + 14;
}

// A tinted rounded chip.
void paintChip(QPainter &p, const QRect &r, const QString &text, const QColor &color)
{
    const QFont f = InventoryItemDelegate::chipFont();
    QColor fill = color;
    fill.setAlphaF(0.12f);
    p.setPen(Qt::NoPen);
    p.setBrush(fill);
    p.drawRoundedRect(r, 6, 6);
    p.setFont(f);
    p.setPen(color);
    p.drawText(r, Qt::AlignCenter, text);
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

QFont InventoryItemDelegate::chipFont()
{
    return interFont(11, QFont::DemiBold);
}

InventoryItemDelegate::Layout InventoryItemDelegate::layoutFor(const QRect &card, const StockItem &item)
{
    Layout l;
    const QRect tile(card.left() + 16, card.center().y() - 18, 36, 36);
    const QRect arrow(card.right() - 26, card.center().y() - 9, 18, 18);
    const int rightEdge = arrow.left() - 8;
    const int textLeft = tile.right() + 12;

    // The value is never cut: a long one is set smaller so that the code
    // beside it keeps some room, and is drawn whole whatever that leaves.
    l.value = InventoryCards::moneyCents(item.mainValueCents());
    const int valueRoom = std::max(kLeastCodeWidth, (rightEdge - textLeft) * 3 / 5);
    l.valueFont = interFont(TextFit::pixelSize(l.value, valueRoom - 4, kValuePx, kSmallestValuePx,
                                               [](int px) { return interFont(px, QFont::Bold); }),
                            QFont::Bold);
    const int valueWidth = QFontMetrics(l.valueFont).horizontalAdvance(l.value) + 4;
    l.valueRect = QRect(rightEdge - valueWidth, card.top() + 12, valueWidth, 20);
    l.tag.text = StockLevels::listTag(StockLevels::status(item.stock));
    const int tagWidth = chipWidth(l.tag.text);
    l.tag.rect = QRect(rightEdge - tagWidth, card.top() + 38, tagWidth, 20);

    // Code and name beside the value; they end in an ellipsis when short of
    // room, and the detail panel shows them whole.
    const int textWidth = std::max(20, l.valueRect.left() - 12 - textLeft);
    l.code = QRect(textLeft, card.top() + 8, textWidth, 20);
    int chipsTop = card.top() + 32;
    if (!item.itemName.isEmpty() && item.itemName != item.itemCode) {
        l.name = QRect(textLeft, card.top() + 27, textWidth, 18);
        chipsTop = card.top() + 47;
    }
    // The chips sit below the value, so they may reach the status tag. The
    // stock chip is a figure and stays whole; the count of other warehouses
    // follows it, or, with no room before the tag, ends the line above,
    // which gives way to it.
    QString quantity = formatQuantity(item.stock, item.stockUom);
    const int room = l.tag.rect.left() - 6 - textLeft;
    if (chipWidth(quantity) > room) {
        // Too long for its line: the unit ends in an ellipsis, the number stays.
        const QString number = quantity.section(u' ', 0, 0) + u' ';
        const QFontMetrics fm(chipFont());
        const QString unit = fm.elidedText(quantity.mid(number.size()), Qt::ElideRight,
                                           std::max(0, room - 14 - fm.horizontalAdvance(number)));
        quantity = unit.isEmpty() ? number.trimmed() : number + unit;
    }
    const QRect first(textLeft, chipsTop, chipWidth(quantity), 20);
    l.chips.append({quantity, first});
    if (!item.otherWarehouseStock.isEmpty()) {
        const QString more = QStringLiteral("+%1").arg(item.otherWarehouseStock.size());
        QRect r(first.right() + 1 + 6, chipsTop, chipWidth(more), 20);
        if (r.right() > l.tag.rect.left() - 6) {
            QRect &above = l.name.isEmpty() ? l.code : l.name;
            r.moveTo(above.right() + 1 - r.width(), above.center().y() - 10);
            above.setRight(r.left() - 6);
        }
        l.chips.append({more, r});
    }
    return l;
}

QSize InventoryItemDelegate::sizeHint(const QStyleOptionViewItem &, const QModelIndex &) const
{
    // No width of its own: rows are as wide as the list, whatever width an
    // earlier layout had.
    return {0, kRowHeight};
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
    const Layout l = layoutFor(card, item);
    p.setFont(l.valueFont);
    p.setPen(InventoryCards::green());
    p.drawText(l.valueRect, Qt::AlignRight | Qt::AlignVCenter, l.value);
    paintChip(p, l.tag.rect, l.tag.text, status);

    // Code, name and chips.
    const QFont codeFont = interFont(14, QFont::Bold);
    p.setFont(codeFont);
    p.setPen(QColor(Palette::slate900));
    p.drawText(l.code, Qt::AlignLeft | Qt::AlignVCenter, QFontMetrics(codeFont).elidedText(item.itemCode, Qt::ElideRight, l.code.width()));
    if (!l.name.isEmpty()) {
        const QFont nameFont = interFont(12);
        p.setFont(nameFont);
        p.setPen(QColor(Palette::slate500));
        p.drawText(l.name, Qt::AlignLeft | Qt::AlignVCenter, QFontMetrics(nameFont).elidedText(item.itemName, Qt::ElideRight, l.name.width()));
    }
    for (int i = 0; i < l.chips.size(); ++i)
        paintChip(p, l.chips.at(i).rect, l.chips.at(i).text, i == 0 ? navy : InventoryCards::blue());
    p.restore();
}
