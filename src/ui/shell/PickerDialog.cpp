/*
 * Puts a scroll area inside the barrier dialog's card and keeps the card fitted to the window it
 * covers. Showing the dialog, or a resize of that window, calls hostResized(), where a subclass
 * can choose a width and margins and hand them to setCardGeometry(). That stores both and ends in
 * refit(), which sets the height from the content and the room left.
 */
#include "shell/PickerDialog.h"

#include <QEvent>
#include <QFrame>
#include <QGuiApplication>
#include <QLayout>
#include <QScreen>
#include <QScrollArea>
#include <QVBoxLayout>

PickerDialog::PickerDialog(QWidget *anchor)
    : BarrierDialog(anchor, true)
    , m_watched(anchor ? anchor->window() : nullptr)
{
    // Keep page style sheets that cascade from the window off the card's content.
    setStyleSheet(QStringLiteral("QLabel, QWidget#PickerContent, QWidget#PickerColumn { background: transparent; }"));
    body()->setContentsMargins(0, 0, 0, 0);
    body()->setSpacing(0);
    m_scroll = new QScrollArea(card());
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setStyleSheet(QStringLiteral("QScrollArea { background: transparent; }"));
    m_content = new QWidget;
    m_content->setObjectName(QStringLiteral("PickerContent"));
    m_content->setStyleSheet(QStringLiteral("#PickerContent { background: transparent; }"));
    m_contentLayout = new QVBoxLayout(m_content);
    m_scroll->setWidget(m_content);
    m_scroll->viewport()->setAutoFillBackground(false);
    body()->addWidget(m_scroll);
    if (m_watched)
        m_watched->installEventFilter(this);
}

int PickerDialog::hostWidth() const
{
    if (m_watched)
        return m_watched->width();
    const QScreen *screen = QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry().width() : 1280;
}

int PickerDialog::hostHeight() const
{
    if (m_watched)
        return m_watched->height();
    const QScreen *screen = QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry().height() : 800;
}

void PickerDialog::setCardGeometry(int width, const QMargins &margins)
{
    // A width below 200 is raised to 200, so a narrow window cannot squeeze the card further.
    m_cardWidth = std::max(200, width);
    m_margins = margins;
    if (layout())
        layout()->setContentsMargins(margins);
    refit();
}

void PickerDialog::refit()
{
    setCardWidth(m_cardWidth);
    m_content->setFixedWidth(m_cardWidth);
    // Pending layout changes are applied first, so that the size hint read next counts them.
    m_contentLayout->activate();
    const int wanted = m_content->sizeHint().height();
    // A window 600 high with margins of 24 leaves 552: content of 300 gets 300, content of 700
    // gets 552 and scrolls. The room never falls below 160.
    const int room = std::max(160, hostHeight() - m_margins.top() - m_margins.bottom());
    m_scroll->setFixedHeight(std::min(wanted, room));
}

bool PickerDialog::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_watched && event->type() == QEvent::Resize)
        hostResized();
    return BarrierDialog::eventFilter(watched, event);
}

void PickerDialog::showEvent(QShowEvent *event)
{
    // Sized before the base class handles the show. Without an anchor no resize is watched, and
    // this is the only call.
    hostResized();
    BarrierDialog::showEvent(event);
}
