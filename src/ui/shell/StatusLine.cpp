/*
 * Shows one standing item of the board at a time, with buttons to turn to the others, run its
 * action or close it, and a panel above the line that lists them all. Each change of the board
 * goes through reread(), which copies the items, finds the shown one again by its key and lets
 * present() write it into the widgets. m_index and m_shownKey name the same item and are set
 * together; an index of -1 means that nothing stands. The panel exists only while it is open, so
 * m_panel doubles as the open flag, and present() has to run after it changes.
 */
#include "ui/shell/StatusLine.h"

#include "ui/style/Icons.h"
#include "ui/style/Palette.h"
#include "ui/widgets/LayerArea.h"

#include <QApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QTextLayout>
#include <QToolButton>
#include <QVBoxLayout>

// The shown item's text, in at most two lines at the line's width; a longer
// text is cut at its end with an ellipsis.
class StandingText : public QWidget
{
public:
    explicit StandingText(QWidget *parent)
        : QWidget(parent)
    {
        setObjectName(QStringLiteral("StatusLineText"));
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
        QFont f = font();
        f.setPixelSize(13);
        setFont(f);
    }

    void setText(const QString &text)
    {
        // The same text again costs no new layout; present() passes it at every refresh.
        if (text == m_text)
            return;
        m_text = text;
        setToolTip(text);
        setAccessibleName(text);
        relayout();
        update();
    }
    QString text() const { return m_text; }
    bool isCut() const { return m_cut; }
    QSize sizeHint() const override { return {200, 2 * fontMetrics().lineSpacing()}; }
    // Two lines are asked for even when the text fills one, so the wanted height does not change
    // with the text.
    QSize minimumSizeHint() const override { return {40, 2 * fontMetrics().lineSpacing()}; }

protected:
    void resizeEvent(QResizeEvent *) override { relayout(); }
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setPen(QColor::fromRgb(Palette::slate900));
        p.setFont(font());
        const QFontMetrics fm = fontMetrics();
        const int lines = static_cast<int>(m_lines.size());
        // drawText() takes the baseline, hence the ascent. At height 40, with a line spacing of 16
        // and an ascent of 12, one line is drawn at 24 and two at 16 and 32.
        int y = (height() - lines * fm.lineSpacing()) / 2 + fm.ascent();
        for (const QString &line : m_lines) {
            p.drawText(0, y, line);
            y += fm.lineSpacing();
        }
    }

private:
    // Breaks the text at the present width and keeps at most two lines for painting. It runs on a
    // new text and on a resize, since both move the breaks, and sets m_cut anew each time.
    void relayout()
    {
        m_lines.clear();
        m_cut = false;
        const int width = std::max(1, this->width());
        QTextLayout layout(m_text, font());
        layout.beginLayout();
        QList<QPair<int, int>> ranges;
        // A line must be given its width before its length is known and the next one can start
        // where it ends. createLine() returns an invalid line once the text is used up.
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            line.setLineWidth(width);
            ranges.append({line.textStart(), line.textLength()});
        }
        layout.endLayout();
        const QFontMetrics fm = fontMetrics();
        for (qsizetype i = 0; i < ranges.size() && i < 2; ++i) {
            QString line = m_text.mid(ranges.at(i).first, ranges.at(i).second).trimmed();
            // With two ranges both lines are kept whole. With three or more, the second line is
            // taken from its start to the end of the text, not to its own break, so that the
            // ellipsis falls at the edge and not after a word that happened to wrap.
            if (i == 1 && ranges.size() > 2) {
                // The rest of the text, cut at its end where it passes the width.
                line = fm.elidedText(m_text.mid(ranges.at(i).first).simplified(), Qt::ElideRight, width);
                m_cut = true;
            }
            m_lines.append(line);
        }
    }

    QString m_text;
    QStringList m_lines;
    bool m_cut = false;
};

namespace {

// How an item of each tone looks: its colour (mark and edge), the tint of
// the line behind it, its mark, and the name the line carries as a property.
struct ToneLook
{
    QRgb colour;
    QRgb tint;
    Icons::Glyph glyph;
    const char *name;
};

ToneLook lookOf(StandingItem::Tone tone)
{
    switch (tone) {
    case StandingItem::Tone::Warning:
        return {Palette::amber700, Palette::amber50, Icons::Glyph::Warning, "warning"};
    case StandingItem::Tone::Failure:
        return {Palette::red600, Palette::red50, Icons::Glyph::Error, "failure"};
    // Calm leaves the switch for the return below, which also serves a value that no case names.
    case StandingItem::Tone::Calm:
        break;
    }
    return {Palette::sky, Palette::blue50, Icons::Glyph::Info, "calm"};
}

QToolButton *iconButton(Icons::Glyph glyph, const QString &tip, const char *name, QWidget *parent)
{
    auto *b = new QToolButton(parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setIcon(Icons::icon(glyph, 16, QColor::fromRgb(Palette::slate700)));
    b->setToolTip(tip);
    b->setAccessibleName(tip);
    b->setAutoRaise(true);
    b->setCursor(Qt::PointingHandCursor);
    b->setFixedSize(28, 28);
    return b;
}

// "‹" and "›", which with the count between them read "‹ 1 of 3 ›".
QToolButton *turnButton(const QString &arrow, const QString &tip, const char *name, QWidget *parent)
{
    auto *b = new QToolButton(parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setText(arrow);
    b->setToolTip(tip);
    b->setAccessibleName(tip);
    b->setAutoRaise(true);
    b->setCursor(Qt::PointingHandCursor);
    b->setFixedSize(24, 28);
    b->setStyleSheet(Palette::sheet(QStringLiteral("QToolButton { color: @slate700; font-size: 18px; font-weight: 700; }")));
    return b;
}

QPushButton *textButton(const QString &text, const char *name, QWidget *parent)
{
    auto *b = new QPushButton(text, parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setCursor(Qt::PointingHandCursor);
    b->setStyleSheet(Palette::sheet(QStringLiteral(
        "QPushButton { background: @white; color: @slate800; border: 1px solid @slate300; border-radius: 6px;"
        " padding: 4px 10px; font-size: 12px; font-weight: 600; }"
        "QPushButton:hover { background: @slate100; }")));
    return b;
}

} // namespace

StatusLine::StatusLine(StandingBoard &board, QWidget *parent)
    : QFrame(parent)
    , m_board(&board)
{
    setObjectName(QStringLiteral("StatusLine"));
    setAttribute(Qt::WA_StyledBackground, true);
    setFixedHeight(kHeight);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    LayerArea::markFloor(this);

    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(12, 4, 8, 4);
    row->setSpacing(8);
    m_mark = new QLabel(this);
    m_mark->setObjectName(QStringLiteral("StatusLineMark"));
    m_mark->setFixedSize(20, 20);
    row->addWidget(m_mark, 0, Qt::AlignVCenter);
    m_text = new StandingText(this);
    row->addWidget(m_text, 1);
    m_showAll = textButton(QStringLiteral("Show all"), "StatusLineShowAll", this);
    row->addWidget(m_showAll, 0, Qt::AlignVCenter);
    m_action = textButton(QString(), "StatusLineAction", this);
    row->addWidget(m_action, 0, Qt::AlignVCenter);
    m_previous = turnButton(QStringLiteral("\u2039"), QStringLiteral("Previous notice"), "StatusLinePrevious", this);
    row->addWidget(m_previous, 0, Qt::AlignVCenter);
    m_counter = new QLabel(this);
    m_counter->setObjectName(QStringLiteral("StatusLineCounter"));
    m_counter->setStyleSheet(Palette::sheet(QStringLiteral("color: @slate600; font-size: 12px; font-weight: 600;")));
    m_counter->setAlignment(Qt::AlignCenter);
    row->addWidget(m_counter, 0, Qt::AlignVCenter);
    m_next = turnButton(QStringLiteral("\u203A"), QStringLiteral("Next notice"), "StatusLineNext", this);
    row->addWidget(m_next, 0, Qt::AlignVCenter);
    m_close = iconButton(Icons::Glyph::Close, QStringLiteral("Close this notice"), "StatusLineClose", this);
    row->addWidget(m_close, 0, Qt::AlignVCenter);

    // Their room is kept while hidden: the action beside them, and they
    // themselves, stay where they are as items come and go.
    for (QWidget *kept : {static_cast<QWidget *>(m_previous), static_cast<QWidget *>(m_counter),
                          static_cast<QWidget *>(m_next), static_cast<QWidget *>(m_close)}) {
        QSizePolicy room = kept->sizePolicy();
        room.setRetainSizeWhenHidden(true);
        kept->setSizePolicy(room);
    }

    connect(m_previous, &QToolButton::clicked, this, [this] { turn(-1); });
    connect(m_next, &QToolButton::clicked, this, [this] { turn(1); });
    connect(m_showAll, &QPushButton::clicked, this, &StatusLine::toggleAll);
    // The item is not taken out here: the board is asked to close it, and the line changes only
    // when reread() runs. The key is used because it names the item whatever its place in the
    // list.
    connect(m_close, &QToolButton::clicked, this, [this] {
        if (m_board && m_index >= 0)
            m_board->close(m_items.at(m_index).key);
    });
    connect(m_action, &QPushButton::clicked, this, [this] {
        if (m_index < 0)
            return;
        // Read before it runs: the action may change what stands.
        const std::function<void()> action = m_items.at(m_index).action;
        // The local copy keeps the function alive while it runs, even if reread() replaces m_items
        // in the meantime.
        if (action)
            action();
    });
    connect(&board, &StandingBoard::changed, this, &StatusLine::reread);
    // The signal reports later changes only, so what stands already is read here. This comes last
    // because present() writes to all the widgets made above.
    reread();
}

StatusLine::~StatusLine()
{
    // The panel is a child of the window, not of the line, and would otherwise outlive it. If the
    // window has already deleted it, the pointer is null.
    if (m_panel)
        delete m_panel.data();
}

QSize StatusLine::sizeHint() const
{
    return {QFrame::sizeHint().width(), kHeight};
}

QSize StatusLine::minimumSizeHint() const
{
    // A minimum width of 0 keeps the buttons and the text from holding the window wide.
    return {0, kHeight};
}

QString StatusLine::shownText() const
{
    return m_index >= 0 ? m_items.at(m_index).text : QString();
}

StandingItem::Tone StatusLine::shownTone() const
{
    return m_index >= 0 ? m_items.at(m_index).tone : StandingItem::Tone::Calm;
}

bool StatusLine::isTextCut() const
{
    return m_text->isCut();
}

QString StatusLine::counterText() const
{
    // isHidden() tells whether present() hid the count; isVisible() would also be false while the
    // window itself is not shown.
    return m_counter->isHidden() ? QString() : m_counter->text();
}

void StatusLine::reread()
{
    m_items = m_board ? m_board->items() : QList<StandingItem>();
    // The one shown stays shown, whatever comes, changes or goes beside it: a
    // new or changed item is counted, never brought forward under the
    // cashier's pointer. When the one shown goes (or changes what it tells),
    // the one that took its place shows.
    int index = -1;
    // The key is looked up because items added or removed before the shown one shift its index.
    for (int i = 0; i < m_items.size() && index < 0; ++i)
        if (m_items.at(i).key == m_shownKey)
            index = i;
    // With A, B, C and B shown at 1, losing B leaves A, C and index 1 shows C. Losing C from index
    // 2 is clamped to 1 and shows B. The -1 left by an empty list becomes 0 when items come.
    if (index < 0 && !m_items.isEmpty())
        index = std::clamp(m_index, 0, static_cast<int>(m_items.size()) - 1);
    m_index = index;
    m_shownKey = index >= 0 ? m_items.at(index).key : QString();
    present();
    if (m_panel) {
        if (m_items.isEmpty()) {
            closePanel();
        } else {
            // Built again once the change has run its course: a change may
            // come while the window itself is being taken down (a source
            // going with the page), and then nothing is built in it.
            QMetaObject::invokeMethod(this, [this] {
                // Both are tested again because the panel may have been closed, or the items gone,
                // before this queued call runs.
                if (m_panel && !m_items.isEmpty())
                    buildPanel();
            }, Qt::QueuedConnection);
        }
    }
}

void StatusLine::turn(int step)
{
    if (m_items.isEmpty())
        return;
    const int n = static_cast<int>(m_items.size());
    // In C++ the remainder keeps the sign, so n is added before the second one. With 3 items, -1
    // from index 0 gives -1, then 2; +1 from index 2 gives 0.
    m_index = ((m_index + step) % n + n) % n;
    m_shownKey = m_items.at(m_index).key;
    present();
}

// Writes the state of the line into its widgets: tone, mark, text, count and which buttons show.
// It changes neither the items nor the index, so it can be called whenever either of them, the
// width or the panel has changed.
void StatusLine::present()
{
    const bool any = m_index >= 0;
    const StandingItem item = any ? m_items.at(m_index) : StandingItem{};
    const ToneLook look = lookOf(item.tone);
    const QRgb colour = any ? look.colour : Palette::slate200;
    setProperty("tone", any ? look.name : "none");
    // Both colours are put in as #rrggbb names before Palette::sheet() gets the text with its @
    // names.
    setStyleSheet(Palette::sheet(QStringLiteral("#StatusLine { background: %1; border-top: 1px solid @slate200;"
                                                " border-left: 4px solid %2; }")
                                     .arg(QColor::fromRgb(any ? look.tint : Palette::slate50).name(),
                                          QColor::fromRgb(colour).name())));
    m_mark->setPixmap(any ? Icons::pixmap(look.glyph, 20, QColor::fromRgb(colour)) : QPixmap());
    // The text goes in before isCut() is asked further down, as that answer comes from laying out
    // this text.
    m_text->setText(item.text);
    const int n = static_cast<int>(m_items.size());
    m_counter->setText(n > 1 ? QStringLiteral("%1 of %2").arg(m_index + 1).arg(n) : QString());
    // The turning buttons, the count and the close keep their room whether
    // they show or not (StatusLine's constructor), and the count is as wide as
    // two digits' count at least: nothing the cashier may be about to press
    // moves when items come, change or go, or as the cashier turns.
    const QString widest = QString(std::max<qsizetype>(2, QString::number(n).size()), u'8');
    // The style sheet sets the count's font; until it is applied, the metrics on the next line
    // would measure another one.
    m_counter->ensurePolished();
    // Both places take the same digits: 3 items measure "88 of 88", 120 items "888 of 888". The 4
    // is a little slack in pixels.
    m_counter->setFixedWidth(m_counter->fontMetrics().horizontalAdvance(QStringLiteral("%1 of %1").arg(widest)) + 4);
    m_counter->setVisible(n > 1);
    m_previous->setVisible(n > 1);
    m_next->setVisible(n > 1);
    // An action needs both a function and a label; with either missing there is no button.
    m_action->setVisible(any && item.action && !item.actionLabel.isEmpty());
    m_action->setText(item.actionLabel);
    m_close->setVisible(any && item.closable);
    // Shown while the text is cut, and while the panel is open (to close it).
    m_showAll->setVisible(any && (m_text->isCut() || m_panel));
    m_showAll->setText(m_panel ? QStringLiteral("Hide") : QStringLiteral("Show all"));
}

void StatusLine::resizeEvent(QResizeEvent *event)
{
    QFrame::resizeEvent(event);
    // The text's two lines are laid out anew at the new width first.
    QMetaObject::invokeMethod(this, [this] { present(); placePanel(); }, Qt::QueuedConnection);
}

void StatusLine::toggleAll()
{
    if (m_panel) {
        closePanel();
        return;
    }
    if (m_items.isEmpty())
        return;
    buildPanel();
    // Called once the panel exists, so that the button changes to "Hide".
    present();
}

void StatusLine::closePanel()
{
    if (!m_panel)
        return;
    // The filter sees the events of the whole application, so it is kept only while a panel is
    // open.
    QApplication::instance()->removeEventFilter(this);
    // Deleted later, because the call may come from the event filter while an event is still on
    // its way to the panel or a widget in it.
    m_panel->deleteLater();
    // Cleared at once, before the frame is really gone, so that present() and the event filter
    // already take the panel as closed.
    m_panel = nullptr;
    present();
}

// Opens the panel, or fills an open one again. The frame, its layout and the event filter are made
// only the first time; the rows are built from m_items at every call.
void StatusLine::buildPanel()
{
    QWidget *host = window();
    if (!m_panel) {
        // A child of the window, since a child of the line would be clipped to the line's fixed
        // height.
        m_panel = new QFrame(host);
        m_panel->setObjectName(QStringLiteral("StatusLinePanel"));
        m_panel->setAttribute(Qt::WA_StyledBackground, true);
        m_panel->setStyleSheet(Palette::sheet(QStringLiteral(
            "#StatusLinePanel { background: @white; border: 1px solid @slate300; border-radius: 10px; }")));
        new QVBoxLayout(m_panel);
        // A press outside it, or Escape, closes it, as a menu would.
        QApplication::instance()->installEventFilter(this);
    }
    auto *column = static_cast<QVBoxLayout *>(m_panel->layout());
    // takeAt() hands over the layout item alone, so the widget it holds is deleted separately, and
    // all the old rows go with it. On a first build there is nothing to take.
    while (QLayoutItem *old = column->takeAt(0)) {
        delete old->widget();
        delete old;
    }
    column->setContentsMargins(12, 10, 12, 10);
    auto *scroll = new QScrollArea(m_panel);
    scroll->setObjectName(QStringLiteral("StatusLinePanelScroll"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto *list = new QWidget(scroll);
    auto *rows = new QVBoxLayout(list);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(10);
    for (const StandingItem &item : std::as_const(m_items)) {
        auto *row = new QWidget(list);
        auto *h = new QHBoxLayout(row);
        h->setContentsMargins(0, 0, 0, 0);
        h->setSpacing(8);
        auto *mark = new QLabel(row);
        const ToneLook look = lookOf(item.tone);
        mark->setPixmap(Icons::pixmap(look.glyph, 18, QColor::fromRgb(look.colour)));
        h->addWidget(mark, 0, Qt::AlignTop);
        auto *text = new QLabel(item.text, row);
        text->setObjectName(QStringLiteral("StatusLinePanelText"));
        text->setWordWrap(true);
        // Plain text shows characters such as "<" as they are; by default the label might read the
        // text as markup.
        text->setTextFormat(Qt::PlainText);
        text->setTextInteractionFlags(Qt::TextSelectableByMouse);
        text->setStyleSheet(Palette::sheet(QStringLiteral("color: @slate900; font-size: 13px;")));
        h->addWidget(text, 1);
        if (item.action && !item.actionLabel.isEmpty()) {
            auto *action = textButton(item.actionLabel, "StatusLinePanelAction", row);
            // Copied into the button's connection, so that it does not depend on m_items, which
            // reread() may replace before the panel is built again.
            const std::function<void()> run = item.action;
            connect(action, &QPushButton::clicked, this, [run] { run(); });
            h->addWidget(action, 0, Qt::AlignTop);
        }
        if (item.closable) {
            auto *close = iconButton(Icons::Glyph::Close, QStringLiteral("Close this notice"), "StatusLinePanelClose", row);
            const QString key = item.key;
            connect(close, &QToolButton::clicked, this, [this, key] {
                if (m_board)
                    m_board->close(key);
            });
            h->addWidget(close, 0, Qt::AlignTop);
        }
        rows->addWidget(row);
    }
    // Takes up the spare height, so that a few rows stay together at the top.
    rows->addStretch(1);
    scroll->setWidget(list);
    column->addWidget(scroll);
    // Placed before it is shown, so that it does not appear somewhere else first.
    placePanel();
    m_panel->show();
    m_panel->raise();
}

void StatusLine::placePanel()
{
    if (!m_panel)
        return;
    QWidget *host = window();
    // The panel is positioned in the window's coordinates, so the line's corner is translated into
    // them.
    const QPoint origin = mapTo(host, QPoint(0, 0));
    const int width = std::min(640, std::max(280, host->width() - 32));
    const int x = std::max(8, origin.x() + this->width() - width - 8);
    // As tall as its items want, up to most of what lies above the line.
    m_panel->adjustSize();
    // The result is -1 when the layout's height does not depend on its width; the size hint is
    // used then.
    const int wanted = m_panel->layout()->totalHeightForWidth(width);
    // With the line at y 600 the cap is 400: a wish for 900 gets 400 and scrolls, one for 50 gets
    // 80. The panel of 400 then starts at 194, which leaves a gap of 6 above the line.
    const int height = std::clamp(wanted > 0 ? wanted : m_panel->sizeHint().height(), 80, std::max(80, origin.y() * 2 / 3));
    m_panel->setGeometry(x, origin.y() - height - 6, width, height);
}

bool StatusLine::eventFilter(QObject *watched, QEvent *event)
{
    if (m_panel && event->type() == QEvent::MouseButtonPress) {
        // A press can also be reported for an object that is no widget, such as the native window;
        // the cast gives null and it is passed over.
        auto *w = qobject_cast<QWidget *>(watched);
        // "Hide" counts as inside because its click closes the panel through toggleAll(). If the
        // press closed it first, the click that follows would open it again.
        const bool inside = w && (w == m_panel || m_panel->isAncestorOf(w) || w == m_showAll);
        // Only presses in the same window close it. The press is not swallowed and still reaches
        // its target, as the closing is queued; a second queued call finds no panel and returns.
        if (!inside && w && w->window() == window())
            QMetaObject::invokeMethod(this, &StatusLine::closePanel, Qt::QueuedConnection);
    } else if (m_panel && event->type() == QEvent::KeyPress
               && static_cast<QKeyEvent *>(event)->key() == Qt::Key_Escape) {
        closePanel();
        // Escape ends here, so that the same key press does not also close a dialog around the
        // line.
        return true;
    }
    return QFrame::eventFilter(watched, event);
}
