#pragma once

#include "ui/transfers/MaterialRequestStyle.h"

#include <QPen>
#include <QStyledItemDelegate>

// What the cards of the requests and transfers viewers share: the viewer's
// colours, the first lines of a document shown as chips with "+ n more items"
// under them, and the rounded shapes and pills they are painted with.
class MaterialCardDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void setColors(const MaterialRequestColors &colors) { m_colors = colors; }

    static constexpr int kShownLines = 2;
    // "+ 3 more items" for a document of `lines` lines; empty for two or fewer.
    static QString moreItemsText(qsizetype lines);

protected:
    static QFont sized(QFont f, int px, int weight = QFont::Normal);
    static QColor tinted(QColor c, int alpha);
    static void roundedFill(QPainter *p, const QRectF &r, qreal radius, const QColor &fill, const QPen &pen = Qt::NoPen);
    // A pill with text (and an optional icon), right edge at `right`; gives its left edge.
    static int pill(QPainter *p, int right, int top, int height, const QString &text, const QFont &font, const QColor &fg,
                    const QColor &bg, const QPixmap &icon = {});
    // A pill starting at `left`; gives its right edge.
    static int pillFrom(QPainter *p, int left, int top, int height, const QString &text, const QFont &font,
                        const QColor &fg, const QColor &bg);
    // The card's height: `base`, plus the chip box and the "more" line when the document has lines.
    static int cardHeight(int base, int chipBox, int moreLine, qsizetype lines);

    MaterialRequestColors m_colors = MaterialRequestColors::light();
};
