/*
 * Draws the sales list's rows as cards, sizes them and turns left-button releases into signals.
 * Painting, measuring and hit-testing all go to the SalesRecordCard functions by the entry's kind,
 * so one layout serves all three. Whether a payment is open is asked of a callback each time and
 * not kept here; a tap on its references only emits a signal, and the new height shows once the
 * callback's answer changes and the view asks for the size again.
 */
#include "ui/widgets/SalesRecordCardDelegate.h"

#include "core/platform/Clock.h"
#include "ui/widgets/SalesRecordCard.h"

#include <QMouseEvent>
#include <QPainter>

// `isOpen` is called unchecked for payments, so it must be set; `rowWidth` may be empty.
SalesRecordCardDelegate::SalesRecordCardDelegate(const SalesRecordListModel &model, const Clock &clock, OpenTest isOpen,
                                                 RowWidth rowWidth, QObject *parent)
    : QStyledItemDelegate(parent)
    , m_model(model)
    , m_clock(clock)
    , m_isOpen(std::move(isOpen))
    , m_rowWidth(std::move(rowWidth))
{
}

void SalesRecordCardDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    // The entry is looked up in m_model by row number alone, so the view's rows must be in that
    // model's order.
    if (!index.isValid() || index.row() >= m_model.rowCount())
        return;
    const SalesEntry &e = m_model.entryAt(index.row());
    const bool hovered = option.state.testFlag(QStyle::State_MouseOver);
    switch (e.kind) {
    case SalesEntry::Kind::Payment:
        SalesRecordCard::paintPayment(*painter, option.rect, e.record, m_isOpen(e.name()), m_clock.now(), hovered);
        break;
    case SalesEntry::Kind::ExcessCash:
        SalesRecordCard::paintExcessCash(*painter, option.rect, e.record, m_clock.now(), hovered);
        break;
    case SalesEntry::Kind::Invoice:
        SalesRecordCard::paintInvoice(*painter, option.rect, e.record, hovered);
        break;
    }
}

QSize SalesRecordCardDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    int height = SalesRecordCard::kCardHeight;
    if (index.isValid() && index.row() < m_model.rowCount()) {
        const SalesEntry &e = m_model.entryAt(index.row());
        // Card heights depend on the width, as marks that do not fit move to further lines;
        // without the callback the option's own width is used.
        const int width = m_rowWidth ? m_rowWidth() : option.rect.width();
        switch (e.kind) {
        case SalesEntry::Kind::Payment: height = SalesRecordCard::paymentHeight(e.record, m_isOpen(e.name()), width); break;
        case SalesEntry::Kind::ExcessCash: height = SalesRecordCard::excessCashHeight(e.record, width); break;
        case SalesEntry::Kind::Invoice: height = SalesRecordCard::invoiceHeight(e.record, width); break;
        }
    }
    // The width hint has a floor: a rect 200 wide gives 320, one 500 wide gives 500.
    return QSize(std::max(option.rect.width(), 320), height);
}

bool SalesRecordCardDelegate::editorEvent(QEvent *event, QAbstractItemModel *, const QStyleOptionViewItem &option,
                                          const QModelIndex &index)
{
    if (event->type() != QEvent::MouseButtonRelease || !index.isValid() || index.row() >= m_model.rowCount())
        return false;
    const auto *mouse = static_cast<QMouseEvent *>(event);
    if (mouse->button() != Qt::LeftButton)
        return false;
    // A copy, so the entry stays valid if a connected slot changes the model.
    const SalesEntry e = m_model.entryAt(index.row());
    // Without references the rect is empty and contains no point, so the tap activates the payment
    // instead.
    if (e.kind == SalesEntry::Kind::Payment
        && SalesRecordCard::referencesLineRect(option.rect, e.record).contains(mouse->position().toPoint())) {
        Q_EMIT referencesToggled(e.name());
        return true;
    }
    Q_EMIT recordActivated(e);
    return true;
}
