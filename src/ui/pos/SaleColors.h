#pragma once

#include "ui/style/Palette.h"

#include <QColor>

class QWidget;

// The selling screen's colours as its dialogs of held and queued sales use
// them, for the light or the dark theme of the widget's palette.
struct SaleColors
{
    QColor card;
    QColor text;
    QColor hint;
    QColor inputBackground;
    QColor border;
    QColor success;
    QColor primary = QColor(Palette::navy);
    QColor error = QColor(Palette::red);
    QColor amber = QColor(Palette::amber);
    QColor green = QColor(Palette::green);

    static SaleColors light();
    static SaleColors dark();
    // Dark when the widget's window colour is dark.
    static SaleColors forWidget(const QWidget *widget);
};
