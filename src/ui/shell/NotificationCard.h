#pragma once

#include <QPointer>
#include <QRect>
#include <QVariantAnimation>
#include <QWidget>

class NotificationQueue;
struct NotificationItem;

// One toast, painted by hand so that it can fade, slide and grow as a whole:
// kind icon, "ERROR"/"SUCCESS"/"IN PROGRESS"/"NOTICE" with the pinned badge, the message (a failure
// or a text that names its document whole; a success in two lines, or all of
// it while hovered), the retry pill (hovered, with a retry action), pin and
// close buttons, the progress bar (top card only) and "Paused". Only its buttons take clicks: the card lets every other press through to
// what lies under it, so that a click aimed at an item card or a field never
// ends on a toast that happens to stand there. The buttons are a sibling that
// the window's pointer reaches (buttonArea()); the overlay, which follows the
// pointer over the window, tells the card when it is pointed at.
class NotificationCard : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kShadow = 10; // transparent margin for the shadow and the hover growth

    NotificationCard(NotificationQueue &queue, quint64 id, QWidget *parent);
    ~NotificationCard() override;

    quint64 id() const { return m_id; }
    void setTop(bool top);
    bool isTop() const { return m_top; }
    bool isHovered() const { return m_hovered; }
    // The pointer stands at `pos` in the parent's coordinates (or has left the window).
    void pointerAt(const QPoint &pos);
    void pointerLeft();
    // The part of the window over the card that takes clicks: its buttons.
    QWidget *buttonArea() const { return m_buttons; }
    // Whether `object` is a card or its button area.
    static bool isCardPart(const QObject *object);

    // Height of the card itself (without the shadow margin) at this width.
    int cardHeight(int width) const;
    // The same while the pointer is elsewhere (no hover growth, no retry pill).
    int restingHeight(int width) const;
    // Places the card; the entrance slide is applied on top of it.
    void setTarget(const QRect &cardRect);
    QRect target() const { return m_target; }

    // What the card shows now, for tests and accessibility.
    bool showsProgressBar() const;
    bool showsPausedBadge() const;
    bool showsRetry() const;
    QStringList messageLines() const;
    // "ERROR", "SUCCESS", "IN PROGRESS" or "NOTICE" (neither, nothing going on).
    QString kindText() const;
    // Button areas in widget coordinates.
    QRect pinButtonRect() const;
    QRect closeButtonRect() const;
    QRect retryButtonRect() const;

Q_SIGNALS:
    void heightChanged();

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    struct Geometry
    {
        int padding = 14;
        QRect icon, header, message, retry, pin, close, progress, paused;
        QStringList lines;
        int height = 0;
    };
    const NotificationItem *item() const;
    Geometry layout(int width) const;
    Geometry layout(int width, bool hovered) const;
    void applyPosition();
    void placeButtonArea();
    void setHovered(bool hovered);
    QRect buttonAt(const QPoint &pos) const;

    NotificationQueue &m_queue;
    quint64 m_id;
    bool m_top = false;
    bool m_hovered = false;
    QPointer<QWidget> m_buttons;
    QRect m_target;
    QRect m_pressed;
    QRect m_litButton; // the button under the pointer when last drawn
    QVariantAnimation m_enter;
    QVariantAnimation m_hover;
};
