#include "ui/shell/NotificationOverlay.h"

#include "core/platform/Clock.h"
#include "core/platform/NotificationQueue.h"
#include "ui/shell/NotificationCard.h"
#include "ui/widgets/LayerArea.h"

#include <QAbstractButton>
#include <QApplication>
#include <QChildEvent>
#include <QDialog>
#include <QEvent>
#include <QMouseEvent>
#include <QSet>
#include <QWidget>
#include <QWindow>
#include <algorithm>

namespace {
const char *const kKeepClearProperty = "toastKeepClear";
const char *const kBelowProperty = "toastKeepClearBelow";
} // namespace

NotificationOverlay::NotificationOverlay(QWidget *host, const Clock *clock)
    : QObject(host)
    , m_host(host)
{
    setObjectName(QStringLiteral("NotificationOverlay"));
    if (!clock) {
        m_ownClock = std::make_unique<SystemClock>();
        clock = m_ownClock.get();
    }
    m_clock = clock;
    m_queue = std::make_unique<NotificationQueue>(*clock);
    connect(m_queue.get(), &NotificationQueue::listChanged, this, &NotificationOverlay::sync);
    connect(m_queue.get(), &NotificationQueue::progressChanged, this, [this] {
        const QList<NotificationCard *> all = cards();
        if (!all.isEmpty() && all.first()->showsProgressBar())
            all.first()->update();
    });
    host->installEventFilter(this);
}

NotificationOverlay::~NotificationOverlay()
{
    // Cards are children of the window; take them with the overlay.
    for (const QPointer<NotificationCard> &c : std::as_const(m_cards))
        delete c.data();
    m_cards.clear();
}

QWidget *NotificationOverlay::hostOf(QWidget *context)
{
    if (!context)
        return nullptr;
    QWidget *host = context->window();
    // A modal dialog open over this window covers it: show the toast on top,
    // in the dialog; it moves back when the dialog closes.
    QWidget *modal = QApplication::activeModalWidget();
    if (modal && modal != host && modal->isVisible()) {
        for (QWidget *w = modal->parentWidget(); w; w = w->parentWidget()) {
            if (w->window() == host)
                return modal;
        }
    }
    return host;
}

NotificationOverlay *NotificationOverlay::find(QWidget *window)
{
    return window ? window->findChild<NotificationOverlay *>(QStringLiteral("NotificationOverlay"),
                                                             Qt::FindDirectChildrenOnly)
                  : nullptr;
}

NotificationOverlay *NotificationOverlay::forWidget(QWidget *context)
{
    QWidget *host = hostOf(context);
    if (!host)
        return nullptr;
    if (NotificationOverlay *existing = find(host))
        return existing;
    // A dialog's toasts count on the clock of the window it belongs to.
    const Clock *clock = nullptr;
    for (QWidget *w = host->parentWidget(); w && !clock; w = w->parentWidget()) {
        if (NotificationOverlay *owner = find(w->window()))
            clock = owner->m_clock;
    }
    return new NotificationOverlay(host, clock);
}

void NotificationOverlay::keepClear(QWidget *widget)
{
    if (widget)
        widget->setProperty(kKeepClearProperty, true);
}

void NotificationOverlay::keepClearBelow(QWidget *widget)
{
    if (!widget)
        return;
    widget->setProperty(kKeepClearProperty, true);
    widget->setProperty(kBelowProperty, true);
}

NotificationOverlay *NotificationOverlay::install(QWidget *window, const Clock &clock)
{
    QWidget *host = hostOf(window);
    if (!host)
        return nullptr;
    if (NotificationOverlay *existing = find(host))
        return existing;
    return new NotificationOverlay(host, &clock);
}

QList<NotificationOverlay *> NotificationOverlay::existingFor(QWidget *context)
{
    QList<NotificationOverlay *> out;
    if (!context)
        return out;
    for (QWidget *host : {context->window(), hostOf(context)})
        if (NotificationOverlay *overlay = find(host); overlay && !out.contains(overlay))
            out.append(overlay);
    return out;
}

QList<NotificationCard *> NotificationOverlay::cards() const
{
    QList<NotificationCard *> out;
    for (const NotificationItem &n : m_queue->notifications())
        if (NotificationCard *c = m_cards.value(n.id))
            out << c;
    return out;
}

NotificationCard *NotificationOverlay::card(quint64 id) const
{
    return m_cards.value(id);
}

int NotificationOverlay::cardWidth() const
{
    if (!m_host)
        return kCardWidth;
    const int w = m_host->width();
    const int wanted = w > kNarrowWindow ? kCardWidth : w - 2 * kMargin;
    return std::max(120, std::min(wanted, freeArea().width()));
}

bool NotificationOverlay::layerOpen() const
{
    const QList<QDialog *> layers = m_host->findChildren<QDialog *>(Qt::FindDirectChildrenOnly);
    return std::any_of(layers.cbegin(), layers.cend(), [](const QDialog *d) { return !d->isWindow() && d->isVisible(); });
}

QRect NotificationOverlay::freeArea() const
{
    // Never over the line along the window's bottom that tells what stands.
    QRect area = LayerArea::of(m_host).adjusted(kMargin, kMargin, -kMargin, -kMargin);
    // A layer covers a marked column (the cart) anyway and wants its toasts
    // beside its own header (stackTop()); the title bar stays clear all the same.
    const bool layer = layerOpen();
    for (const QPointer<QWidget> &w : m_keepClear) {
        if (!w || !w->isVisible())
            continue;
        const QRect r(w->mapTo(m_host.data(), QPoint(0, 0)), w->size());
        if (w->property(kBelowProperty).toBool()) {
            if (!layer)
                area.setTop(std::max(area.top(), r.bottom() + 1 + kMargin));
        } else if (2 * r.width() >= m_host->width())
            area.setTop(std::max(area.top(), r.bottom() + 1 + kMargin));
        else if (!layer && r.center().x() > m_host->width() / 2)
            area.setRight(std::min(area.right(), r.left() - 1 - kMargin));
    }
    return area;
}

void NotificationOverlay::sync()
{
    if (!m_host)
        return;
    QSet<quint64> live;
    for (const NotificationItem &n : m_queue->notifications())
        live.insert(n.id);

    // A removed card goes at once, without a leaving animation.
    for (auto it = m_cards.begin(); it != m_cards.end();) {
        if (!live.contains(it.key()) || !it.value()) {
            if (NotificationCard *c = it.value()) {
                m_started.remove(c);
                m_waiting.remove(c);
                c->hide();
                c->deleteLater();
            }
            it = m_cards.erase(it);
        } else {
            ++it;
        }
    }
    bool top = true;
    QList<NotificationCard *> added;
    for (const NotificationItem &n : m_queue->notifications()) {
        NotificationCard *c = m_cards.value(n.id);
        if (!c) {
            c = new NotificationCard(*m_queue, n.id, m_host);
            connect(c, &NotificationCard::heightChanged, this, &NotificationOverlay::relayout);
            m_cards.insert(n.id, c);
            added << c;
        }
        // The steps of one piece of work change the message in place.
        c->setAccessibleName(n.message);
        c->setTop(top);
        top = false;
    }
    if (added.isEmpty()) {
        // Only gone or changed: the others close up on the next turn. A toast
        // may be taken away while a page is being destroyed, when the window's
        // widgets must not be walked.
        relayoutLater();
        for (NotificationCard *c : cards())
            c->update();
        return;
    }
    // Placed before they are shown, so that no card appears for a moment
    // (under the pointer) where it does not belong.
    relayout();
    for (NotificationCard *c : std::as_const(added)) {
        m_started.insert(c);
        if (!m_waiting.contains(c))
            c->show();
    }
    raiseCards();
    for (NotificationCard *c : cards())
        c->update();
}

int NotificationOverlay::stackTop() const
{
    if (!m_host)
        return kMargin;
    int top = freeArea().top();
    for (QDialog *layer : m_host->findChildren<QDialog *>(Qt::FindDirectChildrenOnly)) {
        if (layer->isWindow() || !layer->isVisible())
            continue;
        const int band = kHeaderBand;
        const QList<QAbstractButton *> buttons = layer->findChildren<QAbstractButton *>();
        for (QAbstractButton *b : buttons) {
            if (!b->isVisible())
                continue;
            // Only the height counts: a sheet's panel may still be sliding in.
            const QRect r(b->mapTo(m_host.data(), QPoint(0, 0)), b->size());
            if (r.bottom() > 0 && r.top() < band)
                top = std::max(top, r.bottom() + 1 + kSpacing);
        }
    }
    return top;
}

void NotificationOverlay::relayoutLater()
{
    if (m_relayoutQueued)
        return;
    m_relayoutQueued = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            m_relayoutQueued = false;
            relayout();
            // A layer that has just opened raised itself over the cards.
            raiseCards();
        },
        Qt::QueuedConnection);
}

void NotificationOverlay::watchKeepClear()
{
    // Marked parts still being laid out (or shown later) move the stack when they settle.
    for (QWidget *w : m_host->findChildren<QWidget *>()) {
        if (w->property(kKeepClearProperty).toBool() && !m_keepClear.contains(w)) {
            m_keepClear.append(w);
            w->installEventFilter(this);
        }
    }
    m_keepClear.removeAll(nullptr);
}

void NotificationOverlay::followPointer()
{
    // The cards let the pointer through, so they learn from the window where it is.
    QWindow *window = m_host->windowHandle();
    if (!window || m_pointerWindow == window)
        return;
    if (m_pointerWindow)
        m_pointerWindow->removeEventFilter(this);
    m_pointerWindow = window;
    window->installEventFilter(this);
}

void NotificationOverlay::relayout()
{
    if (!m_host || m_cards.isEmpty())
        return;
    followPointer();
    watchKeepClear();
    const QRect area = freeArea();
    const int w = cardWidth();
    const int x = area.right() + 1 - w;
    int y = stackTop();
    bool first = true;
    for (NotificationCard *c : cards()) {
        const QRect target(x, y, w, c->cardHeight(w));
        c->setTarget(target);
        // A card with no room left above the window's bottom line waits out
        // of sight, counting down, until the cards above it go: nothing lies
        // over what stands.
        const bool fits = first || target.bottom() <= area.bottom() + kMargin;
        if (fits != !m_waiting.contains(c)) {
            if (fits) {
                m_waiting.remove(c);
                if (m_started.contains(c))
                    c->show();
            } else {
                m_waiting.insert(c);
                c->hide();
            }
        }
        first = false;
        y += std::max(c->restingHeight(w), c->cardHeight(w)) + kSpacing;
    }
}

void NotificationOverlay::raiseCards()
{
    // Oldest first, so that the newest ends on top where cards overlap while sliding.
    const QList<NotificationCard *> all = cards();
    for (auto it = all.crbegin(); it != all.crend(); ++it) {
        (*it)->raise();
        if (QWidget *buttons = (*it)->buttonArea())
            buttons->raise();
    }
}

void NotificationOverlay::handOver()
{
    // A secondary window (a dialog) going away: its toasts move on to the
    // window underneath, so that a message shown just before closing stays.
    if (!m_host || !m_host->parentWidget() || m_queue->isEmpty())
        return;
    NotificationOverlay *target = forWidget(m_host->parentWidget());
    if (!target || target == this)
        return;
    const QList<NotificationItem> items = m_queue->takeAll();
    for (const NotificationItem &n : items)
        target->queue().adopt(n);
}

bool NotificationOverlay::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_pointerWindow) {
        switch (event->type()) {
        case QEvent::Enter:
        case QEvent::MouseMove:
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease: {
            if (m_cards.isEmpty())
                break; // the usual case: every move over the window, no card to tell
            const auto *pointer = static_cast<QSinglePointEvent *>(event);
            const QPoint pos = m_host->mapFromGlobal(pointer->globalPosition().toPoint());
            for (NotificationCard *c : std::as_const(m_cards))
                if (c)
                    c->pointerAt(pos);
            break;
        }
        case QEvent::Leave:
            for (NotificationCard *c : std::as_const(m_cards))
                if (c)
                    c->pointerLeft();
            break;
        default:
            break;
        }
        return QObject::eventFilter(watched, event);
    }
    if (watched != m_host) {
        // A layer over the window, or a marked part of it, opened, closed,
        // moved or changed size.
        switch (event->type()) {
        case QEvent::Show:
        case QEvent::Hide:
        case QEvent::Move:
        case QEvent::Resize:
        case QEvent::LayoutRequest:
            relayoutLater();
            break;
        default:
            break;
        }
        return QObject::eventFilter(watched, event);
    }
    if (watched == m_host) {
        switch (event->type()) {
        case QEvent::Resize:
        case QEvent::Show:
            relayout();
            break;
        case QEvent::ChildAdded:
        case QEvent::ChildPolished: {
            auto *child = static_cast<QChildEvent *>(event)->child();
            if (child->isWidgetType() && !NotificationCard::isCardPart(child)) {
                raiseCards();
                // A layer raises itself once shown: the cards go back above it then.
                if (event->type() == QEvent::ChildAdded)
                    relayoutLater();
            }
            if (event->type() == QEvent::ChildPolished && qobject_cast<QDialog *>(child)) {
                child->removeEventFilter(this);
                child->installEventFilter(this);
                relayoutLater();
            }
            break;
        }
        case QEvent::ChildRemoved:
            relayoutLater();
            break;
        case QEvent::Hide:
            if (!event->spontaneous())
                handOver();
            break;
        default:
            break;
        }
    }
    return QObject::eventFilter(watched, event);
}
