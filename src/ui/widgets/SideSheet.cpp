/*
 * Lays a dialog over its window and slides a panel in from the right. Window resizes, slide frames
 * and subclasses all go through placePanel(), which works the rectangle out afresh from the
 * window's size, panelWidthFor() and the slide's offset, so a resize in mid-slide still lands
 * right. The first showEvent() starts the slide and done() stops it. The panel may be gone after
 * deletePanel(), so the code that places it or tests a press against it checks for null first.
 */
#include "ui/widgets/SideSheet.h"

#include "ui/widgets/DialogAwait.h"
#include "ui/widgets/LayerArea.h"
#include "ui/style/Palette.h"

#include <QEasingCurve>
#include <QFrame>
#include <QMouseEvent>
#include <QPainter>
#include <QVariantAnimation>

SideSheet::SideSheet(QWidget *anchor)
    : QDialog(anchor ? anchor->window() : nullptr)
    , m_host(anchor ? anchor->window() : nullptr)
{
    if (m_host) {
        // Drawn over the page like the program's other layers.
        setWindowFlags(Qt::Widget);
        m_host->installEventFilter(this);
        setGeometry(LayerArea::belowTitleBar(m_host));
    }
    m_panel = new QFrame(this);

    m_slide = new QVariantAnimation(this);
    m_slide->setDuration(kSlideMs);
    m_slide->setEndValue(0);
    m_slide->setEasingCurve(QEasingCurve::OutCubic);
    connect(m_slide, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) {
        m_slideOffset = v.toInt();
        placePanel();
    });
}

SideSheet::~SideSheet()
{
    if (m_host)
        m_host->removeEventFilter(this);
}

int SideSheet::areaWidth() const
{
    return m_host ? m_host->width() : width();
}

int SideSheet::panelWidthFor(int areaWidth) const
{
    return areaWidth;
}

void SideSheet::panelPlaced(int) {}

void SideSheet::firstShown() {}

void SideSheet::setSlideStart(int offset)
{
    m_slideStart = offset;
}

int SideSheet::slideStart(int panelWidth) const
{
    // A negative start means none was set; 0 is a valid start and shows the panel in place at
    // once.
    return m_slideStart >= 0 ? m_slideStart : panelWidth;
}

void SideSheet::placePanel()
{
    if (!m_panel)
        return;
    if (m_host)
        setGeometry(LayerArea::belowTitleBar(m_host));
    const int w = areaWidth();
    const int h = m_host ? LayerArea::belowTitleBar(m_host).height() : height();
    const int panelWidth = panelWidthFor(w);
    // With an area 1000 wide, a panel of 400 and no start set, the waiting panel stands at x =
    // 1000 - 400 + 400 = 1000, just outside; at the slide's end the offset is 0 and x is 600.
    const int offset = m_slideOffset.value_or(slideStart(panelWidth));
    m_panel->setGeometry(w - panelWidth + offset, 0, panelWidth, h);
    panelPlaced(w);
}

void SideSheet::deletePanel()
{
    m_slide->stop();
    delete m_panel;
    // Null from here on, so a later resize or press finds no panel and passes over it.
    m_panel = nullptr;
}

void SideSheet::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), Palette::withAlpha(Palette::black, kBackdropAlpha));
}

void SideSheet::mousePressEvent(QMouseEvent *event)
{
    // The backdrop closes the sheet like its close button.
    if (m_panel && !m_panel->geometry().contains(event->position().toPoint())) {
        reject();
        return;
    }
    QDialog::mousePressEvent(event);
}

void SideSheet::showEvent(QShowEvent *event)
{
    if (m_host)
        setGeometry(LayerArea::belowTitleBar(m_host));
    QDialog::showEvent(event);
    raise();
    if (m_shown)
        return;
    // A sheet shown again keeps the offset its slide left and does not call firstShown() a second
    // time.
    m_shown = true;
    const int panelWidth = panelWidthFor(areaWidth());
    m_slide->setStartValue(slideStart(panelWidth));
    m_slide->start();
    firstShown();
}

bool SideSheet::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_host && event->type() == QEvent::Resize)
        placePanel();
    return QDialog::eventFilter(watched, event);
}

void SideSheet::done(int result)
{
    m_slide->stop();
    QDialog::done(result);
}

QCoro::Task<int> openSideSheet(SideSheet *sheet)
{
    QPointer<SideSheet> guard(sheet);
    sheet->open();
    const int result = co_await awaitDialog(sheet);
    if (guard)
        guard->deleteLater();
    co_return result;
}
