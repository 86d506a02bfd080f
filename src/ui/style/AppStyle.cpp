#include "ui/style/AppStyle.h"

#include "ui/style/Fonts.h"
#include "ui/style/Icons.h"
#include "ui/style/Palette.h"

#include <QApplication>
#include <QColor>
#include <QDir>
#include <QFile>
#include <QFont>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <QStyle>
#include <QWidget>

namespace AppStyle {
namespace {

// A disabled filled button turns grey: in its colour it would look usable
// while a press does nothing.
QString filledButton(const char *variant, QRgb fill)
{
    const QColor c = QColor::fromRgb(fill);
    return QStringLiteral("QPushButton[variant=\"%1\"] { background: %2; color: white; border: none;"
                          " border-radius: %4px; padding: 0 16px; font-weight: 700; }"
                          "QPushButton[variant=\"%1\"]:hover { background: %3; }"
                          "QPushButton[variant=\"%1\"]:disabled { background: %5; color: white; }")
        .arg(QLatin1String(variant), c.name(QColor::HexRgb).toUpper(), c.lighter(115).name(QColor::HexRgb).toUpper())
        .arg(kButtonRadius)
        .arg(QColor::fromRgb(Palette::slate300).name(QColor::HexRgb).toUpper());
}

// A drop-down's mark as an image file: a sheet takes images by path only, so
// the icon is drawn once per run into a private folder that goes at exit.
QString dropDownMark(const char *name, QRgb colour)
{
    static QTemporaryDir dir(QDir::tempPath() + QStringLiteral("/nuvex-style-XXXXXX"));
    if (!dir.isValid())
        return {};
    const QString path = dir.filePath(QLatin1String(name) + QStringLiteral(".png"));
    if (!QFile::exists(path)) {
        // Drawn at twice its shown size, so that it stays sharp on dense screens.
        QImage image(kDropDownMark * 2, kDropDownMark * 2, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        Icons::paint(p, Icons::Glyph::ExpandMore, QRectF(image.rect()), QColor::fromRgba(colour));
        p.end();
        image.save(path, "PNG");
    }
    return QDir::fromNativeSeparators(path);
}

// Drop-downs draw their own mark inside their padding: the platform's button,
// a square with a bevel, would stand out of a rounded field's corner.
QString dropDownRules()
{
    return QStringLiteral("QComboBox::drop-down { subcontrol-origin: padding; subcontrol-position: center right;"
                          " width: %1px; border: none; background: transparent; }"
                          "QComboBox::down-arrow { image: url(%2); width: %3px; height: %3px; }"
                          "QComboBox::down-arrow:disabled { image: url(%4); }")
        .arg(kDropDownWidth)
        .arg(dropDownMark("drop-down", Palette::slate600))
        .arg(kDropDownMark)
        .arg(dropDownMark("drop-down-disabled", Palette::slate300));
}

} // namespace

QString styleSheet()
{
    QString css = Palette::sheet(QStringLiteral(
        // Text tones.
        "*[tone=\"hint\"] { color: @slate500; }"
        "*[tone=\"muted\"] { color: @slate400; }"
        "*[tone=\"title\"] { color: @slate900; }"
        "*[tone=\"error\"] { color: @red; }"
        "*[tone=\"accent\"] { color: @navy; }"
        "*[tone=\"positive\"] { color: @green; }"
        // Surfaces: a scroll area or list drawn on what is behind it, and the
        // white bordered card.
        "QAbstractScrollArea[variant=\"plain\"] { background: transparent; }"
        "QFrame[variant=\"card\"] { background: white; border: 1px solid @slate200; border-radius: %2px; }"
        "QFrame[variant=\"panel\"] { background: white; border: 1px solid @slate200; border-radius: %3px; }"
        // Buttons.
        "QPushButton[variant=\"outlined\"] { background: white; color: @slate700; border: 1px solid @slate200;"
        " border-radius: %1px; padding: 0 16px; font-weight: 600; }"
        "QPushButton[variant=\"outlined\"]:hover { background: @slate50; }"
        "QToolButton[variant=\"round\"] { background: @slate50; color: @navy; border: 1px solid @slate200;"
        " border-radius: 16px; font-size: 16px; font-weight: 700; }"
        "QToolButton[variant=\"round\"]:hover { background: @navy/0.1; }"
        // A drop-down's open list: the row under the pointer is tinted and its
        // text stays dark, whatever sheet the drop-down's own field has.
        "QComboBox::item { color: @slate900; }"
        "QComboBox::item:selected { background: @navyMist; color: @slate900; }"
        // Every open list is a white panel under its field, rows as tall as a
        // finger, not the system's grey menu with a tick.
        "QComboBox { combobox-popup: 0; }"
        "QComboBox QAbstractItemView { background: white; color: @slate900; border: 1px solid @slate200;"
        " padding: 4px; outline: 0; selection-background-color: @navyMist; selection-color: @slate900; }"
        "QComboBox QAbstractItemView::item { min-height: 30px; padding: 0 10px; border-radius: 6px; }"
        "QComboBox QAbstractItemView::item:hover { background: @slate50; }"
        "QComboBox QAbstractItemView::item:selected { background: @navyMist; color: @slate900; }"
        // Fields: a text box or a drop-down of a form.
        "QLineEdit[variant=\"field\"], QComboBox[variant=\"field\"] { background: white; color: @slate900;"
        " border: 1px solid @slate300; border-radius: %4px; padding: 6px 10px; selection-background-color: @navy;"
        " selection-color: white; }"
        "QComboBox[variant=\"field\"] { padding-right: %5px; }"
        "QLineEdit[variant=\"field\"]:focus, QComboBox[variant=\"field\"]:focus,"
        " QComboBox[variant=\"field\"]:on { border-color: @navy; }"
        "QLineEdit[variant=\"field\"]:disabled, QComboBox[variant=\"field\"]:disabled,"
        " QLineEdit[variant=\"field\"][readOnly=\"true\"] { background: @slate100; color: @slate500; }"
        // The minus and plus beside a quantity.
        "QPushButton[variant=\"stepper\"] { background: white; color: @navy; border: 1px solid @slate300;"
        " border-radius: %1px; padding: 0; font-size: 18px; font-weight: 700; }"
        "QPushButton[variant=\"stepper\"]:hover { background: @navyMist; }"
        "QPushButton[variant=\"stepper\"]:pressed { background: @navy; color: white; }"
        "QPushButton[variant=\"stepper\"]:disabled { background: @slate50; color: @slate300; border-color: @slate200; }"
        // Scroll bars: a dark handle on a light groove. The plain look, a
        // light handle on a darker groove, reads as a list scrolled to its end.
        "QScrollBar:vertical { background: @slate100; width: 12px; margin: 0; border: none; border-radius: 6px; }"
        "QScrollBar:horizontal { background: @slate100; height: 12px; margin: 0; border: none; border-radius: 6px; }"
        "QScrollBar::handle:vertical { background: @slate400; min-height: 32px; border-radius: 6px; }"
        "QScrollBar::handle:horizontal { background: @slate400; min-width: 32px; border-radius: 6px; }"
        "QScrollBar::handle:hover { background: @slate500; }"
        "QScrollBar::add-line, QScrollBar::sub-line { width: 0; height: 0; border: none; }"
        "QScrollBar::add-page, QScrollBar::sub-page { background: none; }"
        "QPushButton[variant=\"disabled\"] { background: @slate300; color: white; border: none;"
        " border-radius: %1px; padding: 0 16px; font-weight: 700; }"))
                      .arg(kButtonRadius)
                      .arg(kCardRadius)
                      .arg(kPanelRadius)
                      .arg(kFieldRadius)
                      .arg(kDropDownWidth + 8);
    css += filledButton("primary", Palette::navy);
    css += filledButton("success", Palette::green);
    css += filledButton("warning", Palette::amber);
    css += filledButton("danger", Palette::red);
    css += dropDownRules();
    return css;
}

QPalette pagePalette(QPalette base)
{
    base.setColor(QPalette::Highlight, QColor::fromRgb(Palette::material500Blue));
    base.setColor(QPalette::Window, QColor::fromRgb(Palette::grey100));
    return base;
}

void install(QApplication &app)
{
    static const QString css = styleSheet();
    if (app.styleSheet() != css)
        app.setStyleSheet(css);
    // Inter throughout: a widget that names no typeface of its own (a
    // question box, a dialog's plain labels) inherits it, not the system's.
    QFont base = QApplication::font();
    if (base.family() != Fonts::interFamily()) {
        base.setFamily(Fonts::interFamily());
        QApplication::setFont(base);
    }
}

void setVariant(QWidget *widget, const char *name, const char *value)
{
    if (!widget || widget->property(name).toString() == QLatin1String(value))
        return;
    widget->setProperty(name, QString::fromLatin1(value));
    widget->style()->unpolish(widget);
    widget->style()->polish(widget);
    widget->update();
}

void setSheet(QWidget *widget, const QString &sheet)
{
    if (widget && widget->styleSheet() != sheet)
        widget->setStyleSheet(sheet);
}

} // namespace AppStyle
