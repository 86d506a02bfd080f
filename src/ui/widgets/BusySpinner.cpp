/*
 * Provides the busy indicators: a turning arc, an endless bar and a page with that bar in its
 * middle. The arc's angle comes from a looping animation that repaints the widget at each step and
 * runs only between show and hide.
 */
#include "ui/widgets/BusySpinner.h"

#include "ui/style/Palette.h"

#include <QPainter>
#include <QProgressBar>
#include <QVBoxLayout>
#include <QVariantAnimation>
#include <algorithm>

BusySpinner::BusySpinner(int size, const QColor &colour, QWidget *parent)
    : QWidget(parent)
    , m_colour(colour)
    , m_turn(new QVariantAnimation(this))
{
    setFixedSize(size, size);
    // 0 and 360 degrees draw the same arc, so the endless loop (-1) shows no jump.
    m_turn->setStartValue(0);
    m_turn->setEndValue(360);
    m_turn->setDuration(kTurnMs);
    m_turn->setLoopCount(-1);
    connect(m_turn, &QVariantAnimation::valueChanged, this, qOverload<>(&QWidget::update));
}

void BusySpinner::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The line is a tenth of the width but at least 2: size 48 gives 4.8, size 16 gives 2.
    // Insetting the arc by a whole line width keeps its round ends inside the widget.
    const qreal w = std::max(2.0, width() / 10.0);
    const QColor colour = m_colour.isValid() ? m_colour : palette().color(QPalette::Highlight);
    p.setPen(QPen(colour, w, Qt::SolidLine, Qt::RoundCap));
    const QRectF r = QRectF(rect()).adjusted(w, w, -w, -w);
    // Qt counts arc angles in sixteenths of a degree, anticlockwise; the minus sign makes it turn
    // clockwise.
    p.drawArc(r, -m_turn->currentValue().toInt() * 16, 270 * 16);
}

void BusySpinner::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    m_turn->start();
}

void BusySpinner::hideEvent(QHideEvent *event)
{
    m_turn->stop();
    QWidget::hideEvent(event);
}

QProgressBar *busyBar(QWidget *parent, int width)
{
    auto *bar = new QProgressBar(parent);
    // An equal minimum and maximum of 0 puts a QProgressBar into its endless busy state.
    bar->setRange(0, 0);
    bar->setTextVisible(false);
    bar->setFixedSize(width, 6);
    bar->setStyleSheet(Palette::sheet(QStringLiteral("QProgressBar { background: @slate200; border: none; border-radius: 3px; }"
                                                     "QProgressBar::chunk { background: @navy; border-radius: 3px; }")));
    return bar;
}

QWidget *busyPage(QWidget *parent)
{
    auto *page = new QWidget(parent);
    auto *column = new QVBoxLayout(page);
    column->addStretch(1);
    QProgressBar *bar = busyBar(page, 160);
    bar->setObjectName(QStringLiteral("LoadingIndicator"));
    column->addWidget(bar, 0, Qt::AlignCenter);
    column->addStretch(1);
    return page;
}
