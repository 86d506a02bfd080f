#include "ui/widgets/MoreBelowHint.h"

#include "ui/style/Icons.h"
#include "ui/style/Palette.h"

#include <QAbstractScrollArea>
#include <QEvent>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QScrollBar>

namespace {
const QString kLabel = QStringLiteral("More below");
} // namespace

MoreBelowHint *MoreBelowHint::attach(QAbstractScrollArea *area)
{
    if (!area)
        return nullptr;
    if (auto *existing = area->findChild<MoreBelowHint *>(QString(), Qt::FindDirectChildrenOnly))
        return existing;
    return new MoreBelowHint(area);
}

MoreBelowHint::MoreBelowHint(QAbstractScrollArea *area)
    : QWidget(area)
{
    setObjectName(QStringLiteral("MoreBelowHint"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    QScrollBar *bar = area->verticalScrollBar();
    connect(bar, &QScrollBar::rangeChanged, this, &MoreBelowHint::follow);
    connect(bar, &QScrollBar::valueChanged, this, &MoreBelowHint::follow);
    area->viewport()->installEventFilter(this);
    follow();
}

QAbstractScrollArea *MoreBelowHint::area() const
{
    // Null while the area is being destroyed, when its viewport and scroll
    // bars still report.
    return qobject_cast<QAbstractScrollArea *>(parentWidget());
}

bool MoreBelowHint::eventFilter(QObject *watched, QEvent *event)
{
    if ((event->type() == QEvent::Resize || event->type() == QEvent::Move) && area() && watched == area()->viewport())
        follow();
    return QWidget::eventFilter(watched, event);
}

void MoreBelowHint::follow()
{
    const QAbstractScrollArea *scroll = area();
    if (!scroll)
        return;
    const QScrollBar *bar = scroll->verticalScrollBar();
    const QRect view = scroll->viewport()->geometry();
    setGeometry(view.left(), view.bottom() + 1 - kHeight, view.width(), kHeight);
    const bool more = bar->maximum() > bar->minimum() && bar->value() < bar->maximum();
    setVisible(more);
    if (more)
        raise();
}

void MoreBelowHint::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The content fades out towards the edge, so that the cut reads as "goes on".
    QLinearGradient fade(0, 0, 0, height());
    fade.setColorAt(0.0, Palette::withAlpha(Palette::white, 0));
    fade.setColorAt(1.0, Palette::withAlpha(Palette::white, 235));
    p.fillRect(rect(), fade);

    QFont f = font();
    f.setPixelSize(12);
    f.setWeight(QFont::DemiBold);
    p.setFont(f);
    const QFontMetrics fm(f);
    const int w = 12 + fm.horizontalAdvance(kLabel) + 6 + 12 + 12;
    const QRectF chip((width() - w) / 2.0, height() - 6 - 24, w, 24);
    QPainterPath path;
    path.addRoundedRect(chip, 12, 12);
    p.fillPath(path, QColor(Palette::navy));
    p.setPen(Qt::white);
    const QRectF text(chip.left() + 12, chip.top(), fm.horizontalAdvance(kLabel), chip.height());
    p.drawText(text, Qt::AlignVCenter | Qt::AlignLeft, kLabel);
    Icons::paint(p, Icons::Glyph::ExpandMore, QRectF(text.right() + 6, chip.center().y() - 6, 12, 12), Qt::white);
}
