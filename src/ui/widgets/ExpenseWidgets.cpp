/*
 * Builds the expense sheet's labels, cards, icons and buttons, styled alike. The functions that
 * make a widget only create it under the given parent, which then owns it; placing it in a layout
 * is left to the caller. addEmptyState instead appends straight to a column, and clearLayout can
 * empty that column before it is filled again. ClickableFrame and ElidedLabel add the click and
 * the cut text that plain Qt frames and labels lack.
 */
#include "ui/widgets/ExpenseWidgets.h"
#include "ui/style/Icons.h"

#include "core/format/Money.h"
#include "ui/style/ShellStyle.h"

#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

namespace ExpenseUi {

QLabel *label(const QString &text, int px, QFont::Weight weight, const QColor &color, QWidget *parent)
{
    auto *l = new QLabel(text, parent);
    l->setTextFormat(Qt::PlainText);
    l->setFont(ShellStyle::font(px, weight));
    QPalette pal = l->palette();
    pal.setColor(QPalette::WindowText, color);
    l->setPalette(pal);
    return l;
}

QFrame *card(const QString &name, QWidget *parent)
{
    auto *f = new QFrame(parent);
    f->setObjectName(name);
    // QLabel is a QFrame too, so without the name in the selector the labels inside the card would
    // get its border and background.
    f->setStyleSheet(QStringLiteral("QFrame#%1 { background: white; border: 1px solid %2; border-radius: 14px; }")
                         .arg(name, ShellStyle::rgb(kBorder)));
    return f;
}

QLabel *iconBox(ExpenseIcon icon, const QColor &colour, bool filled, int size, QWidget *parent)
{
    auto *l = new QLabel(parent);
    l->setFixedSize(size, size);
    l->setAlignment(Qt::AlignCenter);
    // The glyph takes 11/20 of the box and the corners a quarter: a box of 40 holds a glyph of 22
    // with a radius of 10.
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
    // The disabled rule is joined to the filled style because a second setStyleSheet call would
    // replace the first.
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
    b->setStyleSheet(ShellStyle::outlinedButtonStyle());
    return b;
}

void addEmptyState(QVBoxLayout *column, const QPixmap &icon, const QString &title, const QString &hint, QWidget *parent)
{
    auto *picture = new QLabel(parent);
    picture->setPixmap(icon);
    column->addWidget(picture, 0, Qt::AlignHCenter);
    column->addWidget(label(title, 15, QFont::DemiBold, kText, parent), 0, Qt::AlignHCenter);
    column->addWidget(label(hint, 12, QFont::Normal, kMuted, parent), 0, Qt::AlignHCenter);
}

void clearLayout(QLayout *layout)
{
    // takeAt hands over the item, and deleting an item does not delete its widget, so both are
    // dealt with here. The widget is hidden at once because deleteLater acts only when control
    // returns to the event loop; until then it would stay visible among its replacements.
    while (QLayoutItem *item = layout->takeAt(0)) {
        if (QWidget *w = item->widget()) {
            w->hide();
            w->deleteLater();
        }
        delete item;
    }
}

QString money(double amount)
{
    return Money::ugx(amount);
}

void ClickableFrame::mouseReleaseEvent(QMouseEvent *event)
{
    // A press that is dragged off the frame and released outside does not count as a click.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        Q_EMIT clicked();
    QFrame::mouseReleaseEvent(event);
}

ElidedLabel::ElidedLabel(const QString &text, int px, const QColor &colour, QWidget *parent)
    : QWidget(parent)
    , m_text(text)
    , m_colour(colour)
{
    setFont(ShellStyle::font(px));
    // The tooltip carries the whole text, as the painted line may be cut.
    setToolTip(text);
    // Ignored lets the layout give the label any width, whatever its size hint says.
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
}

QSize ElidedLabel::sizeHint() const
{
    return QSize(fontMetrics().horizontalAdvance(m_text), fontMetrics().height());
}

QSize ElidedLabel::minimumSizeHint() const
{
    return QSize(0, fontMetrics().height());
}

void ElidedLabel::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setPen(m_colour);
    // Line breaks become spaces in a copy, so text() still returns the original.
    const QString line = QString(m_text).replace(u'\n', u' ');
    p.drawText(rect(), Qt::AlignLeft | Qt::AlignVCenter, fontMetrics().elidedText(line, Qt::ElideRight, width()));
}

} // namespace ExpenseUi
