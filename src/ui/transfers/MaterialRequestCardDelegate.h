#pragma once

#include "ui/transfers/MaterialCardDelegate.h"

class MaterialRequestListModel;

// Paints the requests viewer's rows: a section header (the group's glyph,
// title, "n requests", a count badge and the open/closed indicator) or one
// request card (status bar and badge, owner, date, item count, the first two
// lines as chips and "+ n more items").
class MaterialRequestCardDelegate : public MaterialCardDelegate
{
    Q_OBJECT
public:
    explicit MaterialRequestCardDelegate(const MaterialRequestListModel &model, QObject *parent = nullptr);

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;

    // Texts of a card, also what the tests read.
    static QString lineChipText(const MaterialRequestLine &line);        // "SUGAR-1KG (10 pcs)"
    static QString moreItemsText(const MaterialRequest &request);        // "+ 3 more items"; empty for two or fewer
    static QString itemCountText(const MaterialRequest &request);        // "5 items"
    static QString sectionCountText(int count);                          // "5 requests"

private:
    void paintHeader(QPainter *p, const QRect &rect, int row) const;
    void paintCard(QPainter *p, const QRect &rect, const MaterialRequest &request, const QFont &font) const;

    const MaterialRequestListModel &m_model;
};
