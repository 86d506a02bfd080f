#pragma once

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
    QColor primary = QColor(0x1E, 0x3A, 0x5F);
    QColor error = QColor(0xE5, 0x39, 0x35);
    QColor amber = QColor(0xF5, 0xA6, 0x23);
    QColor green = QColor(0x2E, 0x7D, 0x32);

    static SaleColors light();
    static SaleColors dark();
    // Dark when the widget's window colour is dark.
    static SaleColors forWidget(const QWidget *widget);
};
