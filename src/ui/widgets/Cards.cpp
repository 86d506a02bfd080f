/*
 * Sets up a card frame and the three lines of an empty list, and turns a left-button release
 * inside a frame into a clicked() signal.
 */
#include "ui/widgets/Cards.h"

#include "ui/style/ShellStyle.h"
#include "ui/widgets/Labels.h"

#include <QLabel>
#include <QMouseEvent>
#include <QVBoxLayout>

namespace Kit {

QFrame *card(const QString &name, QWidget *parent)
{
    auto *f = new QFrame(parent);
    f->setObjectName(name);
    f->setProperty("variant", QStringLiteral("card"));
    return f;
}

void addEmptyState(QVBoxLayout *column, const QPixmap &icon, const QString &title, const QString &hint, QWidget *parent)
{
    auto *picture = new QLabel(parent);
    picture->setPixmap(icon);
    column->addWidget(picture, 0, Qt::AlignHCenter);
    column->addWidget(label(title, 15, QFont::DemiBold, ShellStyle::kTextDark, parent), 0, Qt::AlignHCenter);
    column->addWidget(label(hint, 12, QFont::Normal, ShellStyle::kTextMid, parent), 0, Qt::AlignHCenter);
}

void ClickableFrame::mouseReleaseEvent(QMouseEvent *event)
{
    // A press that is dragged off the frame and let go outside it does not count.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        Q_EMIT clicked();
    // Still runs after clicked(), so a slot must not delete the frame outright.
    QFrame::mouseReleaseEvent(event);
}

} // namespace Kit
