#pragma once

#include "core/expenses/ExpenseClaims.h"
#include "ui/style/Icons.h"
#include "ui/style/ShellStyle.h"
#include "ui/widgets/Cards.h"
#include "ui/widgets/ElidedLabel.h"
#include "ui/widgets/LayoutTools.h"
#include "ui/widgets/Labels.h"

#include <QColor>
#include <QString>

class QLabel;
class QPushButton;

// The expense screens' colours, icon tiles and buttons.
namespace ExpenseUi {

// The shell's palette under the names the sheet uses.
inline const QColor &kNavy = ShellStyle::kAccent;
inline const QColor &kText = ShellStyle::kTextDark;
inline const QColor &kMuted = ShellStyle::kTextMid;
inline const QColor &kBorder = ShellStyle::kBorder;
inline const QColor &kPanel = ShellStyle::kPanel;
inline const QColor kRed = QColor::fromRgba(Palette::red);

// A square box tinted with `colour` holding the claim type's icon (filled:
// the box in the colour and the icon white).
QLabel *iconBox(ExpenseIcon icon, const QColor &colour, bool filled, int size, QWidget *parent);
QLabel *controlIcon(Icons::Glyph control, int size, const QColor &colour, QWidget *parent);
// A filled button with an icon.
QPushButton *filledButton(const QString &text, Icons::Glyph icon, const QColor &fill, QWidget *parent);
QPushButton *outlinedButton(const QString &text, Icons::Glyph icon, QWidget *parent);
// "UGX " and the amount with thousands commas, to the cent when it has a
// fraction: as the claim is posted, printed and told.
QString money(double amount);

} // namespace ExpenseUi
