/*
 * Supplies the dialogs' colours for a light or dark theme, chosen by a widget's window colour;
 * colours not set here keep the header's defaults in both themes.
 */
#include "ui/pos/SaleColors.h"
#include "ui/style/Palette.h"

#include <QPalette>
#include <QWidget>

SaleColors SaleColors::light()
{
    SaleColors c;
    c.card = Qt::white;
    c.text = QColor(Palette::slate900);
    c.hint = QColor(Palette::slate500);
    c.inputBackground = QColor(Palette::slate100);
    c.border = QColor(Palette::slate200);
    c.success = QColor(Palette::green900);
    return c;
}

SaleColors SaleColors::dark()
{
    SaleColors c;
    c.card = QColor(Palette::slate800);
    c.text = Qt::white;
    c.hint = QColor(Palette::slate400);
    c.inputBackground = QColor(Palette::slate700);
    c.border = QColor(Palette::slate400);
    c.success = QColor(Palette::green);
    return c;
}

SaleColors SaleColors::forWidget(const QWidget *widget)
{
    // Lightness runs from 0 to 255, so 127 is dark and 128 is light; a null widget gets the light
    // set.
    if (widget && widget->palette().color(QPalette::Window).lightness() < 128)
        return dark();
    return light();
}
