#pragma once

#include "core/inventory/InventoryStock.h"
#include "ui/style/Icons.h"

#include <QColor>
#include <QIcon>
#include <QString>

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


// "UGX " and the nearest whole number with commas.
QString money(double amount);

// A tinted rounded label in `color`.
QLabel *chip(const QString &text, const QColor &color, QWidget *parent);
// Gives a chip another colour.
void setChipColor(QLabel *chip, const QColor &color);
// An analytics card: icon and label, the value on one line, the caption beneath.
// `valueOut` receives the value, a figure that shrinks rather than being cut.
QFrame *analyticsCard(const QColor &color, Icons::Glyph icon, const QString &caption, const QString &label,
                      FigureLabel **valueOut, QWidget *parent);
// An alert card: its label at the top, the count in large type and a tag
// repeating the label; on a narrow card the label and the tag end in an ellipsis.
QPushButton *alertCard(const QString &label, const QColor &color, Icons::Glyph icon, FigureLabel **countOut,
                       QWidget *parent);

} // namespace InventoryCards
