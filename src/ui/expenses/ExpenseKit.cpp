/*
 * Builds the labels and buttons of the expense screens ready styled, and formats their amounts.
 * Each widget is created under the parent passed in, which then owns it; placing it and connecting
 * its signals is left to the caller.
 */
#include "ui/expenses/ExpenseKit.h"

#include "core/format/Cents.h"
#include "ui/style/ShellStyle.h"

#include <QLabel>
#include <QPushButton>

namespace ExpenseUi {

QLabel *iconBox(ExpenseIcon icon, const QColor &colour, bool filled, int size, QWidget *parent)
{
    auto *l = new QLabel(parent);
    l->setFixedSize(size, size);
    l->setAlignment(Qt::AlignCenter);
    // The icon takes 11/20 of the box, rounded down: 22 in a box of 40, 19 in one of 36. The
    // corner radius below is a quarter of the box, so both follow `size`.
    l->setPixmap(Icons::pixmap(Icons::forExpense(icon), size * 11 / 20, filled ? QColor(Qt::white) : colour));
    l->setStyleSheet(QStringLiteral("background: %1; border-radius: %2px; border: none;")
                         .arg(filled ? ShellStyle::rgb(colour) : ShellStyle::rgba(colour, 0.12))
                         .arg(size / 4));
    return l;
}

QLabel *controlIcon(Icons::Glyph control, int size, const QColor &colour, QWidget *parent)
{
    auto *l = new QLabel(parent);
    l->setPixmap(Icons::pixmap(control, size, colour));
    l->setFixedSize(size, size);
    l->setStyleSheet(QStringLiteral("background: transparent; border: none;"));
    return l;
}

QPushButton *filledButton(const QString &text, Icons::Glyph icon, const QColor &fill, QWidget *parent)
{
    auto *b = new QPushButton(Icons::icon(icon, 18, Qt::white), text, parent);
    b->setCursor(Qt::PointingHandCursor);
    b->setMinimumHeight(42);
    b->setFont(ShellStyle::font(14, QFont::DemiBold));
    // The added rule gives a disabled button the same muted ground whatever its `fill`.
    b->setStyleSheet(ShellStyle::filledButtonStyle(fill)
                     + QStringLiteral("QPushButton:disabled { background: %1; color: white; }")
                           .arg(ShellStyle::rgb(ShellStyle::kMuted)));
    return b;
}

QPushButton *outlinedButton(const QString &text, Icons::Glyph icon, QWidget *parent)
{
    auto *b = new QPushButton(Icons::icon(icon, 16, ShellStyle::kTitleGrey), text, parent);
    b->setCursor(Qt::PointingHandCursor);
    b->setMinimumHeight(36);
    b->setFont(ShellStyle::font(13, QFont::DemiBold));
    // Style sheets can select on this property. Qt does not restyle a widget when such a property
    // changes later, so it is set while the button is being built.
    b->setProperty("variant", QStringLiteral("outlined"));
    return b;
}

QString money(double amount)
{
    return Cents::ugx(amount);
}

} // namespace ExpenseUi
