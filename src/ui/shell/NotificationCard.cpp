/*
 * Shows one notification as a card that slides in, grows under the pointer and offers pin, close
 * and retry buttons. The card holds an id and looks its item up in the queue each time, so it must
 * cope with the item being gone. One layout function yields all rectangles, and height, painting
 * and hit tests all go through it so that they agree. The card itself lets the mouse through; a
 * sibling widget masked to the buttons catches presses and forwards them, while hover is reported
 * through pointerAt() or enter and leave events. Hovering pauses the item in the queue, and a
 * completed click calls the queue, which may remove the card.
 */
#include "ui/shell/NotificationCard.h"

#include "core/platform/NotificationQueue.h"
#include "ui/style/Fonts.h"
#include "ui/style/Icons.h"
#include "ui/style/Palette.h"

#include <QApplication>
#include <QCursor>
#include <QEasingCurve>
#include <QEnterEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QRegion>
#include <QTextLayout>

namespace {

// Each kind has three colours: the card's fill, the tile behind the icon and the icon itself.
// paintEvent picks all three by the same order of flags.
constexpr QRgb kErrorColour = Palette::red;
constexpr QRgb kSuccessColour = Palette::green;
constexpr QRgb kErrorTile = Palette::redMist;
constexpr QRgb kSuccessTile = Palette::greenMist;
constexpr QRgb kErrorGlyph = Palette::darkRed;
constexpr QRgb kSuccessGlyph = Palette::green900;
// Work still going on is neither green nor red.
constexpr QRgb kProgressColour = Palette::navy;
constexpr QRgb kProgressTile = Palette::navyMist;
constexpr QRgb kProgressGlyph = Palette::navyDark;
// Something waits for a check, nothing is known to have failed: amber, as
// the line along the window's bottom shows what waits.
constexpr QRgb kWarningColour = Palette::amber700;
constexpr QRgb kWarningTile = Palette::amber100;
constexpr QRgb kWarningGlyph = Palette::amber800;

// Pixel sizes of the icon tile, of the square pin and close buttons, and of the gap between the
// icon and the text.
constexpr int kIcon = 36;
constexpr int kButton = 28;
constexpr int kGap = 12;


QFont labelFont()
{
    QFont f = Fonts::outfit(11, QFont::DemiBold);
    f.setLetterSpacing(QFont::AbsoluteSpacing, 1.0);
    return f;
}
QFont messageFont() { return Fonts::outfit(14, QFont::Medium); }
QFont badgeFont() { return Fonts::outfit(10, QFont::DemiBold); }
QFont retryFont() { return Fonts::outfit(12, QFont::DemiBold); }

// Wraps plain text to the width; at most maxLines lines, the last one cut with
// an ellipsis when text is left over (maxLines <= 0: no limit).
QStringList wrap(const QString &text, const QFont &font, int width, int maxLines)
{
    QString t = text;
    // QTextLayout breaks at a line separator but not at a newline. The swap is one character for
    // one, so no offsets move.
    t.replace(u'\n', QChar::LineSeparator);
    // A name with hyphens ("ACC-PAY-2026-00034") stays on one line: a word
    // joiner, which takes no room, follows each hyphen inside a word.
    constexpr QChar kJoiner(0x2060);
    // Runs backwards so that an insertion does not shift the positions still to be visited. The
    // bounds keep i - 1 and i + 1 inside the text, and a text shorter than three characters skips
    // the loop. "a-b" gets a joiner, "a - b" does not.
    for (qsizetype i = t.size() - 2; i > 0; --i)
        if (t.at(i) == u'-' && !t.at(i - 1).isSpace() && !t.at(i + 1).isSpace())
            t.insert(i + 1, kJoiner);
    QTextLayout layout(t, font);
    QTextOption option;
    // Breaks between words where possible, and inside a word that is wider than the whole line.
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    QStringList lines;
    // Start offsets into t, joiners included, which is why the leftover text below is cut from t
    // and not from the original text.
    QList<int> starts;
    layout.beginLayout();
    for (;;) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        // The width has to be set before the line's start and length are read, since it decides
        // how much text the line takes.
        line.setLineWidth(width);
        QString s = t.mid(line.textStart(), line.textLength());
        s.remove(QChar::LineSeparator);
        s.remove(kJoiner);
        lines << s.trimmed();
        starts << line.textStart();
    }
    layout.endLayout();
    // At least one line is returned, so the message block keeps a line's height even without text.
    if (lines.isEmpty())
        lines << QString();
    if (maxLines > 0 && lines.size() > maxLines) {
        // With four lines and a limit of two, the first is kept and everything from the second
        // line's start on is joined and elided to the width. Breaks become spaces there so that
        // words do not run together.
        QString rest = t.mid(starts.at(maxLines - 1));
        rest.replace(QChar::LineSeparator, u' ');
        rest.remove(kJoiner);
        lines = lines.mid(0, maxLines - 1);
        lines << QFontMetrics(font).elidedText(rest.trimmed(), Qt::ElideRight, width);
    }
    return lines;
}

// The order of the tests settles items with several flags set: one that is in progress and also an
// error reads "IN PROGRESS". Success is what remains when no flag applies.
QString kindLabel(const NotificationItem &n)
{
    if (n.isCalm)
        return QStringLiteral("NOTICE");
    if (n.isWarning)
        return QStringLiteral("WARNING");
    return n.inProgress ? QStringLiteral("IN PROGRESS") : n.isError ? QStringLiteral("ERROR") : QStringLiteral("SUCCESS");
}

// Work going on, or a calm word, is neither green nor red.
bool isCalm(const NotificationItem &n)
{
    // Wider than the item's own flag of the same name, since work in progress counts too;
    // paintEvent uses it to choose the navy colours.
    return n.inProgress || n.isCalm;
}

Icons::Glyph kindGlyph(const NotificationItem &n)
{
    if (n.isCalm)
        return Icons::Glyph::Info;
    if (n.isWarning)
        return Icons::Glyph::Warning;
    return n.inProgress ? Icons::Glyph::Hourglass : n.isError ? Icons::Glyph::Exclamation : Icons::Glyph::Check;
}

void drawPin(QPainter &p, const QRectF &box, const QColor &colour, bool filled)
{
    Icons::paint(p, filled ? Icons::Glyph::PinFilled : Icons::Glyph::Pin, box, colour);
}

// isCardPart() recognises the button area by this name, because the class below has no Q_OBJECT
// macro for qobject_cast to work with.
const char *const kButtonAreaName = "NotificationCardButtons";

// The card's buttons as the window's pointer finds them: a sibling standing
// over the card, shaped to its buttons, that hands its presses to the card.
class CardButtonArea final : public QWidget
{
public:
    // The parent is the card's parent, which makes the area a sibling. As a child it would share
    // the card's transparency for the mouse and receive no presses.
    CardButtonArea(NotificationCard *card, QWidget *parent)
        : QWidget(parent)
        , m_card(card)
    {
        setObjectName(QLatin1String(kButtonAreaName));
        setCursor(Qt::PointingHandCursor);
    }

protected:
    void mousePressEvent(QMouseEvent *event) override { forward(event); }
    void mouseReleaseEvent(QMouseEvent *event) override { forward(event); }
    // QWidget treats a double click as a press by default, so forwarding it lets two quick clicks
    // on a button count as two.
    void mouseDoubleClickEvent(QMouseEvent *event) override { forward(event); }

private:
    void forward(QMouseEvent *event)
    {
        // Accepted even when the card is gone, so that the press does not travel on to the parent
        // widget.
        event->accept();
        if (!m_card)
            return;
        // Both stand on the same place: the positions carry over unchanged.
        QMouseEvent copy(event->type(), event->position(), event->scenePosition(), event->globalPosition(),
                         event->button(), event->buttons(), event->modifiers(), event->pointingDevice());
        // Sending the event directly reaches the card in spite of its mouse transparency, which
        // affects only how the toolkit finds the widget under the pointer. The card may be
        // destroyed during this call, so nothing may touch it afterwards.
        QApplication::sendEvent(m_card, &copy);
    }

    QPointer<NotificationCard> m_card;
};

} // namespace

NotificationCard::NotificationCard(NotificationQueue &queue, quint64 id, QWidget *parent)
    : QWidget(parent)
    , m_queue(queue)
    , m_id(id)
{
    // Clicks pass through to what lies underneath, but for the buttons.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    // Without a parent there is no place for a sibling, and the card has no button area; the other
    // methods check for that.
    if (parent) {
        m_buttons = new CardButtonArea(this, parent);
        m_buttons->hide();
    }
    if (const NotificationItem *n = item())
        setAccessibleName(n->message);

    // Runs linearly from 0 to 1. The easing is applied where the value is used, because position
    // and opacity follow different curves.
    m_enter.setDuration(400);
    m_enter.setStartValue(0.0);
    m_enter.setEndValue(1.0);
    connect(&m_enter, &QVariantAnimation::valueChanged, this, [this] {
        applyPosition();
        update();
    });
    // Drives just the scaling in paintEvent, so a repaint is enough; the layout switches at once
    // with the hovered flag.
    m_hover.setDuration(200);
    m_hover.setStartValue(0.0);
    m_hover.setEndValue(1.0);
    m_hover.setEasingCurve(QEasingCurve::OutCubic);
    connect(&m_hover, &QVariantAnimation::valueChanged, this, qOverload<>(&QWidget::update));
    m_enter.start();
}

NotificationCard::~NotificationCard()
{
    // The area belongs to the card's parent and would outlive the card. It is hidden at once but
    // deleted later, because this destructor can run inside the area's own mouse handler, when a
    // click removes the card.
    if (m_buttons) {
        m_buttons->hide();
        m_buttons->deleteLater();
    }
}

bool NotificationCard::isCardPart(const QObject *object)
{
    return qobject_cast<const NotificationCard *>(object)
           || (object && object->objectName() == QLatin1String(kButtonAreaName));
}

// Null once the queue no longer knows the id. Looked up anew for each use, so no pointer into the
// queue is kept between events.
const NotificationItem *NotificationCard::item() const
{
    return m_queue.find(m_id);
}

void NotificationCard::setTop(bool top)
{
    if (m_top == top)
        return;
    m_top = top;
    update();
}

// The bar is for the top card alone, and not while the item is pinned, paused or at zero progress.
bool NotificationCard::showsProgressBar() const
{
    const NotificationItem *n = item();
    return n && m_top && !n->isSticky && !n->isPaused && n->progress > 0;
}

bool NotificationCard::showsPausedBadge() const
{
    const NotificationItem *n = item();
    return n && !n->isSticky && n->isPaused && m_hovered;
}

bool NotificationCard::showsRetry() const
{
    const NotificationItem *n = item();
    return n && m_hovered && n->hasRetry();
}

NotificationCard::Geometry NotificationCard::layout(int width) const
{
    return layout(width, m_hovered);
}

// All rectangles are relative to the card's corner, without the shadow margin. The hovered state
// is a parameter so that the resting height can be computed while the pointer is on the card. At a
// width of 360 and at rest, the padding is 14, the buttons start at 318, the text at 62, and 248
// pixels remain for it; hovering changes these to 16, 316, 64 and 244, so the text may wrap
// differently.
NotificationCard::Geometry NotificationCard::layout(int width, bool hovered) const
{
    Geometry g;
    const NotificationItem *n = item();
    const int p = g.padding = hovered ? 16 : 14;
    g.icon = QRect(p, p, kIcon, kIcon);
    const int buttonsX = width - p - kButton;
    g.pin = QRect(buttonsX, p, kButton, kButton);
    g.close = QRect(buttonsX, p + kButton + 4, kButton, kButton);
    const int x0 = p + kIcon + kGap;
    // The lower bound keeps the wrapping width positive on a very narrow card, or before a target
    // has been set.
    const int cw = std::max(40, buttonsX - 8 - x0);
    g.header = QRect(x0, p, cw, 18);
    // A failure or a warning is read whole, since it says what to do next, and so is a
    // text that names its document; a success keeps to two lines until
    // pointed at.
    const int messageLines = hovered || (n && (n->isError || n->isWarning || n->whole)) ? 0 : 2;

    const QFont mf = messageFont();
    const QFontMetrics fm(mf);
    g.lines = wrap(n ? n->message : QString(), mf, cw, messageLines);
    // QRect::bottom() is the last row inside the rectangle, not the one after it, so adding 5
    // leaves a gap of 4. The same reason explains each + 1 below.
    g.message = QRect(x0, g.header.bottom() + 5, cw, int(g.lines.size()) * fm.lineSpacing());
    int y = g.message.bottom() + 1;
    if (n && hovered && n->hasRetry()) {
        // The numbers mirror the painting of the pill: 30 in front of the text for the icon and 14
        // behind it.
        const int w = QFontMetrics(retryFont()).horizontalAdvance(QStringLiteral("Retry")) + 14 + 6 + 24;
        g.retry = QRect(x0, y + 10, w, 28);
        y = g.retry.bottom() + 1;
    }
    // A short message does not make the card lower than its button column: at rest the close
    // button ends at 74, so the height is at least 88.
    y = std::max({y, g.close.bottom() + 1, g.icon.bottom() + 1});
    if (showsProgressBar()) {
        g.progress = QRect(p, y + 10, width - 2 * p, 3);
        y = g.progress.bottom() + 1;
    }
    // Tests the parameter, not the current hover flag, so that a resting layout leaves the badge
    // out.
    if (n && !n->isSticky && n->isPaused && hovered) {
        const int w = QFontMetrics(badgeFont()).horizontalAdvance(QStringLiteral("Paused")) + 12 + 4 + 16;
        g.paused = QRect(p, y + 8, w, 20);
        y = g.paused.bottom() + 1;
    }
    g.height = y + p;
    return g;
}

int NotificationCard::cardHeight(int width) const
{
    return layout(width).height;
}

// The height without hover, even while the pointer is on the card.
int NotificationCard::restingHeight(int width) const
{
    return layout(width, false).height;
}

QStringList NotificationCard::messageLines() const
{
    return layout(m_target.width()).lines;
}

QString NotificationCard::kindText() const
{
    const NotificationItem *n = item();
    return n ? kindLabel(*n) : QString();
}

// The rectangle is the visible card in the parent's coordinates; the widget itself is larger by
// the shadow margin on every side.
void NotificationCard::setTarget(const QRect &cardRect)
{
    m_target = cardRect;
    applyPosition();
}

void NotificationCard::applyPosition()
{
    // Outside the animation the position is exactly the target. While it runs, the card comes in
    // from the right: halfway, the curve gives 0.875, so a card 360 wide is still 45 pixels off.
    const double t = m_enter.state() == QAbstractAnimation::Running ? m_enter.currentValue().toDouble() : 1.0;
    const double eased = QEasingCurve(QEasingCurve::OutCubic).valueForProgress(t);
    const int offset = int((1.0 - eased) * m_target.width());
    const QPoint before = pos();
    const QSize sizeBefore = size();
    setGeometry(m_target.adjusted(-kShadow, -kShadow, kShadow, kShadow).translated(offset, 0));
    // A slide only moves the card: its buttons' shape stays as it is.
    if (size() == sizeBefore && m_buttons)
        m_buttons->setGeometry(geometry());
    else
        placeButtonArea();
    // The toolkit sends no leave event to a widget that moves away from under
    // a still pointer (a card sliding in across it, or moving along the stack):
    // left hovered, the card would stay paused.
    if (m_hovered && pos() != before && !rect().contains(mapFromGlobal(QCursor::pos())))
        setHovered(false);
}

void NotificationCard::placeButtonArea()
{
    if (!m_buttons)
        return;
    m_buttons->setGeometry(geometry());
    const Geometry g = layout(m_target.width());
    QRegion region;
    // Rectangles that the layout left null are skipped. The rest are shifted by the shadow margin,
    // from card to widget coordinates, and the mask lets clicks beside the buttons fall through.
    for (const QRect &r : {g.pin, g.close, g.retry})
        if (!r.isNull())
            region += r.translated(kShadow, kShadow);
    m_buttons->setMask(region);
}

// Takes a position in the parent's coordinates, as it is compared with geometry(). The shadow
// margin does not count as part of the card.
void NotificationCard::pointerAt(const QPoint &pos)
{
    const QRect card = geometry().adjusted(kShadow, kShadow, -kShadow, -kShadow);
    // Has to come before the button lookup, since hovering changes the padding and may add the
    // retry pill, which moves the rectangles.
    setHovered(isVisible() && card.contains(pos));
    // The button under the pointer lights up: drawn again only when another one is under it.
    const QRect under = m_hovered ? buttonAt(pos - this->pos()) : QRect();
    if (under != m_litButton) {
        m_litButton = under;
        update();
    }
}

void NotificationCard::pointerLeft()
{
    setHovered(false);
}

void NotificationCard::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (m_buttons) {
        // Shaped before it is shown, then raised, because a sibling takes presses over the card
        // only when it is stacked above it.
        placeButtonArea();
        m_buttons->show();
        m_buttons->raise();
    }
}

void NotificationCard::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    // A sibling does not disappear along with the card, so it has to be hidden here.
    if (m_buttons)
        m_buttons->hide();
}

QRect NotificationCard::pinButtonRect() const
{
    return layout(m_target.width()).pin.translated(kShadow, kShadow);
}

QRect NotificationCard::closeButtonRect() const
{
    return layout(m_target.width()).close.translated(kShadow, kShadow);
}

QRect NotificationCard::retryButtonRect() const
{
    const QRect r = layout(m_target.width()).retry;
    // Translating a null rectangle would give one that no longer equals QRect(), so the missing
    // button is returned as a plain QRect().
    return r.isNull() ? QRect() : r.translated(kShadow, kShadow);
}

QRect NotificationCard::buttonAt(const QPoint &pos) const
{
    const Geometry g = layout(m_target.width());
    for (const QRect &r : {g.pin, g.close, g.retry})
        if (!r.isNull() && r.translated(kShadow, kShadow).contains(pos))
            return r.translated(kShadow, kShadow);
    return {};
}

void NotificationCard::enterEvent(QEnterEvent *event)
{
    QWidget::enterEvent(event);
    setHovered(true);
}

void NotificationCard::leaveEvent(QEvent *event)
{
    QWidget::leaveEvent(event);
    setHovered(false);
}

// Single entry point for hover changes. The early return keeps pause and resume alternating even
// when enter events and pointerAt() report the same thing twice.
void NotificationCard::setHovered(bool hovered)
{
    if (m_hovered == hovered)
        return;
    // Set before anything is signalled, because cardHeight() and the button shapes read this flag.
    m_hovered = hovered;
    // Reversing a running animation continues from its current value, so a quick in and out does
    // not jump; it is started again only when it had stopped.
    m_hover.setDirection(hovered ? QAbstractAnimation::Forward : QAbstractAnimation::Backward);
    if (m_hover.state() != QAbstractAnimation::Running)
        m_hover.start();
    if (hovered)
        m_queue.pause(m_id);
    else
        m_queue.resume(m_id);
    Q_EMIT heightChanged();
    placeButtonArea(); // the retry pill comes and goes with the pointer
    update();
}

void NotificationCard::mousePressEvent(QMouseEvent *event)
{
    // Remembers the pressed button's rectangle, or a null one when the press missed the buttons.
    if (event->button() == Qt::LeftButton)
        m_pressed = buttonAt(event->position().toPoint());
}

void NotificationCard::mouseReleaseEvent(QMouseEvent *event)
{
    // Cleared first, so any release ends the press, whichever mouse button it was. The action
    // needs the release inside the same rectangle; sliding off the button cancels it.
    const QRect pressed = std::exchange(m_pressed, QRect());
    if (event->button() != Qt::LeftButton || pressed.isNull() || !pressed.contains(event->position().toPoint()))
        return;
    // Copied out of the card so that the calls below do not depend on its members. If the layout
    // shifted since the press, the stored rectangle matches none of the current ones and nothing
    // happens.
    const quint64 id = m_id;
    NotificationQueue &queue = m_queue;
    // Each action may remove this card; nothing of it is used afterwards.
    if (pressed == pinButtonRect())
        queue.togglePin(id);
    else if (pressed == closeButtonRect())
        queue.remove(id);
    else if (pressed == retryButtonRect())
        queue.retry(id);
}

void NotificationCard::paintEvent(QPaintEvent *)
{
    const NotificationItem *n = item();
    // The item may have left the queue before its card is gone; then nothing is drawn.
    if (!n)
        return;
    const QRect card = rect().adjusted(kShadow, kShadow, -kShadow, -kShadow);
    const Geometry g = layout(card.width());
    const bool calm = isCalm(*n);
    // Warning comes before calm and calm before error, so unfinished work stays navy even when its
    // error flag is set.
    const QColor base = QColor::fromRgba(n->isWarning ? kWarningColour
                                         : calm       ? kProgressColour
                                         : n->isError ? kErrorColour
                                                      : kSuccessColour);
    const QColor tile = QColor::fromRgba(n->isWarning ? kWarningTile
                                         : calm       ? kProgressTile
                                         : n->isError ? kErrorTile
                                                      : kSuccessTile);
    const QColor glyph = QColor::fromRgba(n->isWarning ? kWarningGlyph
                                          : calm       ? kProgressGlyph
                                          : n->isError ? kErrorGlyph
                                                       : kSuccessGlyph);
    const double hover = m_hover.currentValue().isValid() ? m_hover.currentValue().toDouble() : 0.0;
    const double enter = m_enter.state() == QAbstractAnimation::Running ? m_enter.currentValue().toDouble() : 1.0;
    const qreal radius = m_hovered ? 16 : 12;

    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setOpacity(QEasingCurve(QEasingCurve::OutQuad).valueForProgress(enter));
    const QPointF centre = QRectF(card).center();
    const qreal scale = 1.0 + 0.03 * hover;
    // Moving the centre to the origin and back makes the card grow evenly around its middle
    // instead of away from its top left corner.
    p.translate(centre);
    p.scale(scale, scale);
    p.translate(-centre);

    // Shadow: a few widening rings, in the card's own colour while hovered.
    const int rings = 6;
    for (int i = rings; i >= 1; --i) {
        QColor c = m_hovered ? base : QColor(Palette::black);
        // Opacity falls off outwards: while hovered the innermost ring gets 29 of 255 and the
        // sixth 4, at rest 13 and 2. The widest ring is drawn first.
        c.setAlpha(int((m_hovered ? 34 : 16) * (1.0 - double(i) / (rings + 1))));
        p.setPen(Qt::NoPen);
        p.setBrush(c);
        p.drawRoundedRect(QRectF(card).adjusted(-i, -i + 3, i, i + 3), radius + i, radius + i);
    }
    p.setBrush(base);
    p.drawRoundedRect(QRectF(card), radius, radius);
    // From here on the origin is the card's corner, so the layout's rectangles can be used as they
    // are.
    p.translate(card.topLeft());

    // Kind icon.
    p.setBrush(tile);
    p.drawRoundedRect(QRectF(g.icon), 10, 10);
    Icons::paint(p, kindGlyph(*n), QRectF(g.icon).adjusted(7, 7, -7, -7), glyph);

    // Header: kind label and the pinned badge.
    const QColor white(Palette::white);
    QColor soft = white;
    soft.setAlpha(225);
    p.setFont(labelFont());
    p.setPen(soft);
    const QString label = kindLabel(*n);
    p.drawText(g.header, Qt::AlignLeft | Qt::AlignVCenter, label);
    if (n->isSticky) {
        // The label font's letter spacing is part of this measure, so the badge keeps its distance
        // of 8 from any label.
        const int x = g.header.left() + QFontMetrics(labelFont()).horizontalAdvance(label) + 8;
        const QFont bf = badgeFont();
        const QRect badge(x, g.header.top() + 1, QFontMetrics(bf).horizontalAdvance(QStringLiteral("Pinned")) + 22, 16);
        QColor fill = white;
        fill.setAlpha(55);
        p.setPen(Qt::NoPen);
        p.setBrush(fill);
        p.drawRoundedRect(QRectF(badge), 8, 8);
        drawPin(p, QRectF(badge.left() + 3, badge.top() + 2, 12, 12), white, true);
        p.setPen(white);
        p.setFont(bf);
        p.drawText(badge.adjusted(16, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("Pinned"));
    }

    // Message, as plain text.
    p.setPen(white);
    const QFont mf = messageFont();
    p.setFont(mf);
    const QFontMetrics fm(mf);
    // Drawing at a point sets the text's baseline, hence the added ascent. The line step must
    // equal the one the layout used for the message's height.
    for (int i = 0; i < g.lines.size(); ++i)
        p.drawText(QPointF(g.message.left(), g.message.top() + i * fm.lineSpacing() + fm.ascent()), g.lines.at(i));

    // Retry pill.
    if (!g.retry.isNull()) {
        p.setPen(Qt::NoPen);
        p.setBrush(white);
        p.drawRoundedRect(QRectF(g.retry), 14, 14);
        Icons::paint(p, Icons::Glyph::Refresh, QRectF(g.retry.left() + 10, g.retry.center().y() - 8, 16, 16), base);
        p.setPen(base);
        p.setFont(retryFont());
        p.drawText(g.retry.adjusted(30, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("Retry"));
    }

    // Pin and close buttons.
    const QPoint mouse = mapFromGlobal(QCursor::pos()) - QPoint(kShadow, kShadow);
    for (const QRect &b : {g.pin, g.close}) {
        if (b.isNull())
            continue;
        if (m_hovered && b.contains(mouse)) {
            QColor hl = white;
            hl.setAlpha(45);
            p.setPen(Qt::NoPen);
            p.setBrush(hl);
            p.drawRoundedRect(QRectF(b), 8, 8);
        }
    }
    // Drawn after the highlights so that the glyphs lie on top of them; a pinned card gets the
    // filled pin.
    drawPin(p, QRectF(g.pin).adjusted(6, 6, -6, -6), white, n->isSticky);
    Icons::paint(p, Icons::Glyph::Close, QRectF(g.close).adjusted(5, 5, -5, -5), white);

    // Progress bar (top card only).
    if (!g.progress.isNull()) {
        QColor track = white;
        track.setAlpha(70);
        p.setPen(Qt::NoPen);
        p.setBrush(track);
        p.drawRoundedRect(QRectF(g.progress), 1.5, 1.5);
        p.setBrush(white);
        QRectF filled(g.progress);
        // Progress outside 0 to 1 is clamped so that the filled part stays on its track: 0.5 on a
        // track of 332 fills 166.
        filled.setWidth(g.progress.width() * std::clamp(n->progress, 0.0, 1.0));
        p.drawRoundedRect(filled, 1.5, 1.5);
    }

    // "Paused".
    if (!g.paused.isNull()) {
        QColor fill = white;
        fill.setAlpha(55);
        p.setPen(Qt::NoPen);
        p.setBrush(fill);
        p.drawRoundedRect(QRectF(g.paused), 10, 10);
        Icons::paint(p, Icons::Glyph::Pause, QRectF(g.paused.left() + 5, g.paused.top() + 4, 12, 12), white);
        p.setPen(white);
        p.setFont(badgeFont());
        // The text starts 20 from the left, behind the glyph; together with the 12 kept free on
        // the right this is the 32 the layout added to the text's width.
        p.drawText(g.paused.adjusted(20, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("Paused"));
    }
}
