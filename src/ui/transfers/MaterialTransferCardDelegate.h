#pragma once

#include "ui/transfers/MaterialCardDelegate.h"
#include "core/transfers/MaterialTransfer.h"

class MaterialTransferListModel;

// The kind a transfer is shown as: a type containing "transfer" (any case)
// is a transfer (blue, "TRANSFER"); every other one a receipt (green, "RECEIVED").
namespace MaterialTransferKind {
bool isTransfer(const MaterialTransfer &t);
QString badge(const MaterialTransfer &t);
QColor accent(const MaterialTransfer &t);
} // namespace MaterialTransferKind

// Paints one transfer card of the viewer: accent bar, name and kind badge,
// owner and date, route, line count and arrow, the first two lines as chips
// and "+ n more items".
class MaterialTransferCardDelegate : public MaterialCardDelegate
{
    Q_OBJECT
public:
    explicit MaterialTransferCardDelegate(const MaterialTransferListModel &model, QObject *parent = nullptr);

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;

    static QString lineChipText(const MaterialTransferLine &line); // "ITEM-1 (2 Nos)"
    static QString moreItemsText(const MaterialTransfer &t);       // "+ 1 more items"; empty for two or fewer
    static QString routeText(const MaterialTransfer &t);           // "Stores → Shop"

private:
    const MaterialTransferListModel &m_model;
};
