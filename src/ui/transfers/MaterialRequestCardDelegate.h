#pragma once

#include "ui/transfers/MaterialCardDelegate.h"

class MaterialRequestListModel;

// Paints the requests viewer's rows: a section header (the group's glyph,
// title, "n requests", a count badge and the open/closed indicator) or one
// request card (status bar and badge, owner, date, item count, the first two
// lines as chips and "+ n more items"). A card's number is read whole: where
// it is not whole beside the status badge, the badge takes a line of its own
// and the card grows a line (at the list's width).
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
    static constexpr int kNamePx = 15;
    // Where a card sets its number: the size, and whether the status badge goes under it.
    struct Head
    {
        int namePx = kNamePx;
        int nameWidth = 0;
        bool badgeBelow = false;
    };
    static Head head(const MaterialRequest &r, const QFont &base, int room);
    // The room the number and the badge share on a card `cardWidth` wide.
    static int headRoom(const MaterialRequest &r, const QFont &base, int cardWidth);
    static int badgeWidth(const MaterialRequest &r, const QFont &base);
    static QFont baseFont(const QFont &font);
    static QFont countFont(const QFont &base);
    static QFont badgeFont(const QFont &base);

    void paintHeader(QPainter *p, const QRect &rect, int row) const;
    void paintCard(QPainter *p, const QRect &rect, const MaterialRequest &request, const QFont &font) const;

    const MaterialRequestListModel &m_model;
};
