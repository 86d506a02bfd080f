#pragma once

#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QWidget>
#include <memory>

class Clock;
class NotificationCard;
class NotificationQueue;

// The toasts of one window: a NotificationQueue and its cards, stacked at the
// window's top right (16 px in, 12 px apart, 420 px wide, or the window width
// less 32 when the window is 600 px wide or less), newest on top, above the
// window's other children and never over the line along its bottom that
// tells what stands (LayerArea). While a sheet or dialog is open over the
// window, the stack starts below the buttons of its header, so that its close
// button stays reachable. A child object of the window; cards between the
// toasts leave the clicks to the page underneath. Parts of the window that
// must stay in sight (the title bar with its window buttons, the cart) are
// marked with keepClear(): the stack starts below a marked band across the
// window and, while no layer is open, stands left of a marked column on its
// right. Toasts pass; none is pinned but by the cashier, and a pinned one
// stays in the stack.
// Cards take no clicks but on their buttons; the overlay follows the pointer
// over the window to tell a card that it is pointed at.
class NotificationOverlay : public QObject
{
    Q_OBJECT
public:
    static constexpr int kMargin = 16;
    static constexpr int kSpacing = 12;
    static constexpr int kCardWidth = 420;
    static constexpr int kNarrowWindow = 600;
    // How far down from the window's top an open layer's header buttons are looked for.
    static constexpr int kHeaderBand = 160;

    // The overlay of the window that holds `context` (or of the modal dialog
    // open over that window), created with the system clock when it has none yet.
    static NotificationOverlay *forWidget(QWidget *context);
    // The overlay of `window`, created with the given clock if it has none
    // (the clock must outlive the window).
    static NotificationOverlay *install(QWidget *window, const Clock &clock);
    // The overlays that exist for `context`: its window's and that of a modal
    // dialog open over it (none is created).
    static QList<NotificationOverlay *> existingFor(QWidget *context);

    // Marks a part of a window that toasts must not cover.
    static void keepClear(QWidget *widget);
    // Marks a part whose bottom the stack starts below, whatever its width,
    // while no layer is open: a page's header with its buttons.
    static void keepClearBelow(QWidget *widget);

    ~NotificationOverlay() override;

    NotificationQueue &queue() { return *m_queue; }
    QWidget *host() const { return m_host; }
    // Cards in list order (newest first).
    QList<NotificationCard *> cards() const;
    NotificationCard *card(quint64 id) const;
    int cardWidth() const;
    // Where the first toast's top stands.
    int stackTop() const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    NotificationOverlay(QWidget *host, const Clock *clock);
    static NotificationOverlay *find(QWidget *window);
    static QWidget *hostOf(QWidget *context);

    // The part of the window the stack may cover, margins taken off.
    QRect freeArea() const;
    bool layerOpen() const;
    void watchKeepClear();
    void followPointer();
    void sync();
    void relayout();
    void relayoutLater();
    void raiseCards();
    void handOver();

    QPointer<QWidget> m_host;
    std::unique_ptr<Clock> m_ownClock;
    const Clock *m_clock = nullptr;
    std::unique_ptr<NotificationQueue> m_queue;
    QHash<quint64, QPointer<NotificationCard>> m_cards;
    QList<QPointer<QWidget>> m_keepClear; // marked parts of the window, watched as they move
    QPointer<QObject> m_pointerWindow;    // the window whose pointer moves the cards' hover
    bool m_relayoutQueued = false;
    QSet<NotificationCard *> m_started; // shown once placed
    QSet<NotificationCard *> m_waiting; // no room left for them: out of sight for now
};
