/*
 * Works out a scroll area's preferred and least heights from a fixed wish or from the measured
 * form, and asks the surrounding layout again when a form measured this way changes.
 */
#include "ui/widgets/GivingScrollArea.h"

#include <QEvent>
#include <algorithm>

GivingScrollArea::GivingScrollArea(int wantedHeight, QWidget *parent)
    : QScrollArea(parent)
    , m_wanted(std::max(0, wantedHeight))
{
    setWidgetResizable(true);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
}

int GivingScrollArea::formHeight() const
{
    const QWidget *form = widget();
    if (!form)
        return kLeast;
    const int width = viewport()->width();
    // A form that wraps is measured at the width it really gets; while the viewport has no width,
    // its size hint serves.
    const int h = form->hasHeightForWidth() && width > 0 ? form->heightForWidth(width) : form->sizeHint().height();
    return std::max(h, form->minimumSizeHint().height()) + 2 * frameWidth();
}

QSize GivingScrollArea::sizeHint() const
{
    return {QScrollArea::sizeHint().width(), m_wanted > 0 ? std::max(kLeast, m_wanted) : formHeight()};
}

QSize GivingScrollArea::minimumSizeHint() const
{
    // A form only 80 high has a minimum of 80, not 120.
    return {QScrollArea::minimumSizeHint().width(), std::min(kLeast, sizeHint().height())};
}

bool GivingScrollArea::viewportEvent(QEvent *event)
{
    if (m_wanted == 0 && event->type() == QEvent::LayoutRequest)
        updateGeometry();
    return QScrollArea::viewportEvent(event);
}
