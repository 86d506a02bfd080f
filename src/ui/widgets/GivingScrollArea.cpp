#include "ui/widgets/GivingScrollArea.h"

#include <algorithm>

GivingScrollArea::GivingScrollArea(int wantedHeight, QWidget *parent)
    : QScrollArea(parent)
    , m_wanted(std::max(kLeast, wantedHeight))
{
    setWidgetResizable(true);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
}

QSize GivingScrollArea::sizeHint() const
{
    return {QScrollArea::sizeHint().width(), m_wanted};
}

QSize GivingScrollArea::minimumSizeHint() const
{
    return {QScrollArea::minimumSizeHint().width(), kLeast};
}
