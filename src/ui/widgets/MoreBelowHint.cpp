#include "ui/widgets/MoreBelowHint.h"

#include "ui/style/Icons.h"
#include "ui/style/Palette.h"

#include <QAbstractItemView>
#include <QAbstractScrollArea>
#include <QEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollBar>

namespace {

const QString kLabel = QStringLiteral("More below");

// The viewport margins of any scroll area: the strip is taken from them.
struct MarginAccess : QAbstractScrollArea
{
    using QAbstractScrollArea::setViewportMargins;
    using QAbstractScrollArea::viewportMargins;
};

QMargins viewportMargins(const QAbstractScrollArea *area)
{
    const auto get = static_cast<QMargins (QAbstractScrollArea::*)() const>(&MarginAccess::viewportMargins);
    return (area->*get)();
}

void setViewportMargins(QAbstractScrollArea *area, const QMargins &margins)
{
    const auto set = static_cast<void (QAbstractScrollArea::*)(const QMargins &)>(&MarginAccess::setViewportMargins);
    (area->*set)(margins);
}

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

bool MoreBelowHint::overflows() const
{
    const QAbstractScrollArea *scroll = area();
    const QScrollBar *bar = scroll->verticalScrollBar();
    const int range = bar->maximum() - bar->minimum();
    // A list scrolled by whole items counts items, not pixels: there any
    // range is an overflow.
    const auto *view = qobject_cast<const QAbstractItemView *>(scroll);
    if (view && view->verticalScrollMode() == QAbstractItemView::ScrollPerItem)
        return range > 0;
    // The content's height is the range and the page together; the panel
    // without the strip is the viewport and the strip. The two are read as
    // they stand, so the answer holds while the area catches up with a
    // change of the strip.
    const int content = range + bar->pageStep();
    return range > 0 && content > scroll->viewport()->height() + m_reserved;
}

void MoreBelowHint::reserve(int height)
{
    QAbstractScrollArea *scroll = area();
    if (height == m_reserved || !scroll)
        return;
    const QMargins m = viewportMargins(scroll);
    const int previous = m_reserved;
    m_reserved = height;
    setViewportMargins(scroll, QMargins(m.left(), m.top(), m.right(), std::max(0, m.bottom() - previous + height)));
}

void MoreBelowHint::follow()
{
    const QAbstractScrollArea *scroll = area();
    if (!scroll)
        return;
    const QScrollBar *bar = scroll->verticalScrollBar();
    const QRect view = scroll->viewport()->geometry();
    setGeometry(view.left(), view.bottom() + 1, view.width(), kHeight);
    const bool more = m_reserved > 0 && bar->value() < bar->maximum();
    setVisible(more);
    if (more)
        raise();
    // Whether the strip is needed is decided once the area has settled: while
    // it lays itself out, its range and page are read half updated.
    if (!m_settlePending) {
        m_settlePending = true;
        QMetaObject::invokeMethod(this, &MoreBelowHint::settle, Qt::QueuedConnection);
    }
}

void MoreBelowHint::settle()
{
    m_settlePending = false;
    if (!area())
        return;
    const int wanted = overflows() ? kHeight : 0;
    if (wanted == m_reserved)
        return;
    reserve(wanted);
    follow();
}

void MoreBelowHint::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // A hairline where the visible part ends: the content goes on under it.
    p.setPen(QPen(QColor(Palette::slate200), 1));
    p.drawLine(QPointF(0, 0.5), QPointF(width(), 0.5));

    QFont f = font();
    f.setPixelSize(12);
    f.setWeight(QFont::DemiBold);
    p.setFont(f);
    const QFontMetrics fm(f);
    const int w = 12 + fm.horizontalAdvance(kLabel) + 6 + 12 + 12;
    const QRectF chip((width() - w) / 2.0, (height() - 24) / 2.0 + 1, w, 24);
    QPainterPath path;
    path.addRoundedRect(chip, 12, 12);
    p.fillPath(path, QColor(Palette::navy));
    p.setPen(Qt::white);
    const QRectF text(chip.left() + 12, chip.top(), fm.horizontalAdvance(kLabel), chip.height());
    p.drawText(text, Qt::AlignVCenter | Qt::AlignLeft, kLabel);
    Icons::paint(p, Icons::Glyph::ExpandMore, QRectF(text.right() + 6, chip.center().y() - 6, 12, 12), Qt::white);
}
