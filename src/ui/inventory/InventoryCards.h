#pragma once

#include "core/inventory/InventoryStock.h"
#include "ui/style/Icons.h"

#include <QColor>
#include <QIcon>
#include <QList>
#include <QString>
#include <QStringList>
#include <QWidget>

class FigureLabel;
class QFrame;
class QLabel;
class QPushButton;
class QWidget;

// The small building blocks of the inventory overview: cards, chips and the
// colours that carry a stock level's meaning.
namespace InventoryCards {

QColor navy();
QColor green();
QColor amber();
QColor red();
QColor blue();
QColor statusColor(StockLevels::Status status);
QColor filterColor(const QString &filter);


// "UGX " and the amount to the cent with commas, its fraction written only
// when it has one ("UGX 2,714.40", "UGX 2,714"): values that the screen adds
// up read as they add up.
QString money(double amount);
QString moneyCents(qint64 cents);

// A tinted rounded label in `color`.
QLabel *chip(const QString &text, const QColor &color, QWidget *parent);
// Gives a chip another colour.
void setChipColor(QLabel *chip, const QColor &color);
// An analytics card: icon and label, the value on one line, the caption beneath.
// `valueOut` receives the value, a figure that shrinks rather than being cut.
QFrame *analyticsCard(const QColor &color, Icons::Glyph icon, const QString &caption, const QString &label,
                      FigureLabel **valueOut, QWidget *parent);

} // namespace InventoryCards

// Figures one under the other, each never cut: totals that must not be added
// together, such as quantities of different units. One figure is set in the
// card's large type, several in a smaller one.
class FigureLines : public QWidget
{
    Q_OBJECT
public:
    FigureLines(const QColor &color, QWidget *parent);
    void setLines(const QStringList &lines);
    QStringList lines() const;
    const QList<FigureLabel *> &figures() const { return m_figures; }

private:
    QColor m_color;
    QList<FigureLabel *> m_figures;
};

namespace InventoryCards {

// An analytics card whose value is a set of figure lines; `captionOut`
// receives the caption under them, which says what the lines count.
QFrame *analyticsLinesCard(const QColor &color, Icons::Glyph icon, const QString &caption, const QString &label,
                           FigureLines **linesOut, QLabel **captionOut, QWidget *parent);
// An alert card: its label at the top, the count in large type and a tag
// repeating the label; on a narrow card the label and the tag end in an ellipsis.
QPushButton *alertCard(const QString &label, const QColor &color, Icons::Glyph icon, FigureLabel **countOut,
                       QWidget *parent);

} // namespace InventoryCards
