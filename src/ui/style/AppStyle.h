#pragma once

#include <QPalette>
#include <QString>

class QApplication;
class QWidget;

// The application's look, installed once at start: one application style
// sheet for the shared variants, and the page palette. A widget picks a
// variant by a dynamic property instead of a style sheet of its own:
//   button->setProperty("variant", "primary");   // outlined, primary, success,
//                                                 // warning, danger, round, stepper
//   edit->setProperty("variant", "field");        // a form's text box or drop-down
//   frame->setProperty("variant", "card");       // white bordered card; "panel"
//                                                 // has the smaller corners
//   scroll->setProperty("variant", "plain");     // transparent scroll area or list
//   label->setProperty("tone", "hint");          // hint, title, error, accent,
//                                                 // positive, muted
namespace AppStyle {

// Corner radii and spacings of the shared widgets, in logical pixels.
inline constexpr int kButtonRadius = 10;
inline constexpr int kCardRadius = 14;
inline constexpr int kPanelRadius = 12;
inline constexpr int kFieldRadius = 10;
inline constexpr int kSpacing = 8;
inline constexpr int kPagePadding = 16;
// A drop-down's mark and the room it takes at the field's right end.
inline constexpr int kDropDownMark = 14;
inline constexpr int kDropDownWidth = 24;

// The application style sheet, colour names filled in.
QString styleSheet();

// `base` with the page colours: light-grey page, blue selection.
QPalette pagePalette(QPalette base);

// Installs the style sheet on the application. Later calls do nothing new.
void install(QApplication &app);

// Sets a variant or tone property and lets the style sheet apply it again,
// for a widget whose variant changes after it is shown.
void setVariant(QWidget *widget, const char *name, const char *value);

// Sets a widget's own sheet for a state that a redraw may repeat: setting a
// sheet polishes the widget again even when it is the same one.
void setSheet(QWidget *widget, const QString &sheet);

} // namespace AppStyle
