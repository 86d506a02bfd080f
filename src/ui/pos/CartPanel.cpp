#include "pos/CartPanel.h"

#include "format/Money.h"
#include "sale/CartListModel.h"
#include "sale/PosState.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QListView>
#include <QPainter>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

namespace {

// Two lines per cart line: the item, then quantity x rate and unit, total on the right.
class CartLineDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &) const override
    {
        return QSize(option.rect.width(), 52);
    }

    void paint(QPainter *p, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        p->save();
        p->setRenderHint(QPainter::Antialiasing, true);
        const QRect r = option.rect.adjusted(4, 2, -4, -2);
        const bool selected = option.state & QStyle::State_Selected;
        p->setPen(QColor(selected ? 0x1E3A5F : 0xE2E8F0));
        p->setBrush(selected ? QColor(0xEEF2F7) : QColor(Qt::white));
        p->drawRoundedRect(QRectF(r).adjusted(0.5, 0.5, -0.5, -0.5), 6, 6);

        const QString total = QStringLiteral("UGX ") + Money::formatCurrency(index.data(CartListModel::TotalPriceRole).toDouble());
        QFont bold = option.font;
        bold.setWeight(QFont::DemiBold);
        const int totalWidth = QFontMetrics(bold).horizontalAdvance(total) + 8;
        const QRect text = r.adjusted(8, 4, -8 - totalWidth, -4);

        p->setPen(QColor(0x0F172A));
        p->setFont(bold);
        p->drawText(QRect(text.left(), text.top(), text.width(), text.height() / 2), Qt::AlignLeft | Qt::AlignVCenter,
                    QFontMetrics(bold).elidedText(index.data().toString(), Qt::ElideRight, text.width()));
        p->drawText(r.adjusted(8, 0, -8, 0), Qt::AlignRight | Qt::AlignVCenter, total);

        const QString detail = QString::number(index.data(CartListModel::QuantityRole).toLongLong()) + QStringLiteral(" × UGX ")
            + Money::formatCurrency(index.data(CartListModel::RateRole).toDouble()) + QStringLiteral(" · ")
            + index.data(CartListModel::UomRole).toString();
        p->setPen(QColor(0x64748B));
        p->setFont(option.font);
        p->drawText(QRect(text.left(), text.center().y(), text.width(), text.height() / 2), Qt::AlignLeft | Qt::AlignVCenter,
                    QFontMetrics(option.font).elidedText(detail, Qt::ElideRight, text.width()));
        p->restore();
    }
};

} // namespace

CartPanel::CartPanel(PosState &state, QWidget *parent)
    : QWidget(parent)
    , m_state(state)
    , m_model(new CartListModel(state, this))
    , m_list(new QListView(this))
    , m_total(new QLabel(this))
    , m_increase(new QPushButton(QStringLiteral("+"), this))
    , m_decrease(new QPushButton(QStringLiteral("−"), this))
    , m_remove(new QPushButton(QStringLiteral("Remove"), this))
    , m_clearAll(new QPushButton(QStringLiteral("Clear All"), this))
{
    setObjectName(QStringLiteral("CartPanel"));
    m_list->setObjectName(QStringLiteral("CartList"));
    m_list->setModel(m_model);
    m_list->setItemDelegate(new CartLineDelegate(m_list));
    m_list->setUniformItemSizes(true);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    m_list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_increase->setObjectName(QStringLiteral("CartIncrease"));
    m_decrease->setObjectName(QStringLiteral("CartDecrease"));
    m_remove->setObjectName(QStringLiteral("CartRemove"));
    m_clearAll->setObjectName(QStringLiteral("CartClearAll"));
    m_total->setObjectName(QStringLiteral("CartTotal"));
    m_total->setTextFormat(Qt::PlainText);
    QFont f = m_total->font();
    f.setPointSizeF(f.pointSizeF() * 1.3);
    f.setWeight(QFont::Bold);
    m_total->setFont(f);

    auto *title = new QLabel(QStringLiteral("Cart"), this);
    title->setFont(f);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(m_decrease);
    buttons->addWidget(m_increase);
    buttons->addWidget(m_remove);
    buttons->addStretch(1);
    buttons->addWidget(m_clearAll);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(title);
    layout->addWidget(m_list, 1);
    layout->addLayout(buttons);
    layout->addWidget(m_total);

    connect(m_increase, &QPushButton::clicked, this, [this] { applyToCurrentLine(&PosState::increaseQuantity); });
    connect(m_decrease, &QPushButton::clicked, this, [this] { applyToCurrentLine(&PosState::decreaseQuantity); });
    connect(m_remove, &QPushButton::clicked, this, [this] { applyToCurrentLine(&PosState::removeFromCart); });
    connect(m_clearAll, &QPushButton::clicked, this, &CartPanel::clearAllRequested);
    connect(m_model, &QAbstractItemModel::modelReset, this, &CartPanel::refresh);
    connect(m_list->selectionModel(), &QItemSelectionModel::currentChanged, this, [this] {
        const bool any = currentLine() >= 0;
        m_increase->setEnabled(any);
        m_decrease->setEnabled(any);
        m_remove->setEnabled(any);
    });
    refresh();
}

void CartPanel::applyToCurrentLine(bool (PosState::*op)(int))
{
    const int line = currentLine();
    if (line < 0)
        return;
    // Keep the chosen line chosen across the model's reset.
    m_keepRow = line;
    (m_state.*op)(line);
}

int CartPanel::currentLine() const
{
    const QModelIndex i = m_list->currentIndex();
    return i.isValid() ? i.row() : -1;
}

void CartPanel::refresh()
{
    const int rows = m_model->rowCount();
    if (m_keepRow >= 0 && rows > 0)
        m_list->setCurrentIndex(m_model->index(std::min(m_keepRow, rows - 1)));
    m_keepRow = -1;
    const bool any = currentLine() >= 0;
    m_increase->setEnabled(any);
    m_decrease->setEnabled(any);
    m_remove->setEnabled(any);
    m_clearAll->setEnabled(rows > 0);
    m_total->setText(QStringLiteral("Total: ") + Money::ugx(m_state.calculateTotal()));
}
