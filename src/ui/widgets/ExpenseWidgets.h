#pragma once

#include "core/expenses/ExpenseClaims.h"
#include "ui/expenses/ExpenseIcons.h"
#include "ui/style/ShellStyle.h"

#include <QColor>
#include <QFont>
#include <QFrame>
#include <QString>

class QLabel;
class QLayout;
class QVBoxLayout;
class QPushButton;

// Small building blocks shared by the expense sheet's tabs.
namespace ExpenseUi {

// The shell's palette under the names the sheet uses.
inline const QColor &kNavy = ShellStyle::kAccent;
inline const QColor &kText = ShellStyle::kTextDark;
inline const QColor &kMuted = ShellStyle::kTextMid;
inline const QColor &kBorder = ShellStyle::kBorder;
inline const QColor &kPanel = ShellStyle::kPanel;
inline const QColor kRed = QColor::fromRgba(Palette::red);

// A plain-text label in the sheet's font.
QLabel *label(const QString &text, int px, QFont::Weight weight, const QColor &color, QWidget *parent);
// A white card with a border and rounded corners; `name` is its object name.
QFrame *card(const QString &name, QWidget *parent);
// A square box tinted with `colour` holding the claim type's icon (filled:
// the box in the colour and the icon white).
QLabel *iconBox(ExpenseIcon icon, const QColor &colour, bool filled, int size, QWidget *parent);
QLabel *controlIcon(ExpenseIcons::Control control, int size, const QColor &colour, QWidget *parent);
// A filled button with an icon.
QPushButton *filledButton(const QString &text, ExpenseIcons::Control icon, const QColor &fill, QWidget *parent);
QPushButton *outlinedButton(const QString &text, ExpenseIcons::Control icon, QWidget *parent);
// A centred icon over a title and a hint, for a list with nothing in it.
void addEmptyState(QVBoxLayout *column, const QPixmap &icon, const QString &title, const QString &hint, QWidget *parent);
// Takes every item out of a layout; its widgets are hidden and deleted later
// (the press that asked for this may come from one of them).
void clearLayout(QLayout *layout);
// "UGX " and the whole amount with thousands commas.
QString money(double amount);

// A frame that reports a press.
class ClickableFrame : public QFrame
{
    Q_OBJECT
public:
    using QFrame::QFrame;
Q_SIGNALS:
    void clicked();

protected:
    void mouseReleaseEvent(QMouseEvent *event) override;
};

// One line of text cut with an ellipsis to the width it gets.
class ElidedLabel : public QWidget
{
    Q_OBJECT
public:
    ElidedLabel(const QString &text, int px, const QColor &colour, QWidget *parent = nullptr);
    QString text() const { return m_text; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_text;
    QColor m_colour;
};

} // namespace ExpenseUi
