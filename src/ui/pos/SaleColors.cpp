#include "ui/pos/SaleColors.h"

#include <QPalette>
#include <QWidget>

SaleColors SaleColors::light()
{
    SaleColors c;
    c.card = Qt::white;
    c.text = QColor(0x0F, 0x17, 0x2A);
    c.hint = QColor(0x64, 0x74, 0x8B);
    c.inputBackground = QColor(0xF1, 0xF5, 0xF9);
    c.border = QColor(0xE2, 0xE8, 0xF0);
    c.success = QColor(0x1B, 0x5E, 0x20);
    return c;
}

SaleColors SaleColors::dark()
{
    SaleColors c;
    c.card = QColor(0x1E, 0x29, 0x3B);
    c.text = Qt::white;
    c.hint = QColor(0x94, 0xA3, 0xB8);
    c.inputBackground = QColor(0x33, 0x41, 0x55);
    c.border = QColor(0x94, 0xA3, 0xB8);
    c.success = QColor(0x2E, 0x7D, 0x32);
    return c;
}

SaleColors SaleColors::forWidget(const QWidget *widget)
{
    if (widget && widget->palette().color(QPalette::Window).lightness() < 128)
        return dark();
    return light();
}
