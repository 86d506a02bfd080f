/*
 * Holds the page area above a status line in a frameless window and replaces what the system frame
 * would do. Resizing works through an event filter on the QWindow, installed at the first show,
 * which compares the mouse position with the edges. Closing takes two passes when a check is set:
 * closeEvent refuses the first close and queues askBeforeClosing, which awaits the check and, on a
 * yes, closes again with m_closeApproved set.
 */
#include "ui/app/MainWindow.h"

#include "ui/widgets/PostInFlightGuard.h"

#include <QCloseEvent>
#include <QMouseEvent>
#include <QPointer>
#include <QVBoxLayout>
#include <QWindow>

MainWindow::MainWindow(QWidget *parent)
    : QWidget(parent,
              Qt::Window | Qt::FramelessWindowHint | Qt::WindowMinMaxButtonsHint | Qt::WindowSystemMenuHint)
{
    setObjectName(QStringLiteral("MainWindow"));
    setWindowTitle(QStringLiteral("NUVEX POS v6"));
    // setContent casts layout() back to this type, so the two have to change together.
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
}

MainWindow::~MainWindow() = default;

QSizeF MainWindow::windowSizeFor(const QSizeF &display)
{
    return {display.width() * 0.95, display.height() * 0.95};
}

// Adding 99 before the division rounds up: a width of 1366 gives 129770 + 99 = 129869 and so 1298,
// where 95 % is 1297.7. The product is taken in 64 bits so that it cannot overflow an int, and a
// size of zero or less gives 0.
QSize MainWindow::windowPixelsFor(const QSize &display)
{
    // Whole-number arithmetic: 95 % of 1920 is exactly 1824, with no rounding error.
    const auto up = [](int v) { return v <= 0 ? 0 : static_cast<int>((static_cast<qint64>(v) * 95 + 99) / 100); };
    return {up(display.width()), up(display.height())};
}

QRect MainWindow::geometryFor(const QRect &display)
{
    const QSize size = windowPixelsFor(display.size());
    // Built at the origin and then moved by the display's own corner, so a display that does not
    // start at 0,0 works too. For 1920 x 1080 the size is 1824 x 1026 and the offset 48,27.
    QRect r(QPoint(0, 0), size);
    r.moveTopLeft(display.topLeft()
                  + QPoint((display.width() - size.width()) / 2, (display.height() - size.height()) / 2));
    return r;
}

QRect MainWindow::fitToDisplay(const QRect &display)
{
    const QRect r = geometryFor(display);
    // Set before the geometry: the minimum of an earlier, larger display would otherwise keep the
    // window too big.
    setMinimumSize(r.size());
    setGeometry(r);
    return r;
}

void MainWindow::setContent(QWidget *content)
{
    if (m_content == content)
        return;
    if (m_content) {
        layout()->removeWidget(m_content);
        // Deleted from the event loop, since a call from the old content itself may still be
        // running. A null content only removes the old one.
        m_content->deleteLater();
    }
    m_content = content;
    if (m_content) {
        m_content->setParent(this);
        // Above the status line, whichever came first.
        static_cast<QVBoxLayout *>(layout())->insertWidget(0, m_content, 1);
    }
}

void MainWindow::setStatusLine(QWidget *line)
{
    if (m_statusLine == line)
        return;
    if (m_statusLine) {
        layout()->removeWidget(m_statusLine);
        m_statusLine->deleteLater();
    }
    m_statusLine = line;
    if (m_statusLine) {
        m_statusLine->setParent(this);
        layout()->addWidget(m_statusLine);
        // A change of parent hides a widget, so the line has to be shown again.
        m_statusLine->show();
    }
}

void MainWindow::showReady()
{
    // Clears the minimised bit alone, so a maximised window comes back maximised.
    if (isMinimized())
        setWindowState(windowState() & ~Qt::WindowMinimized);
    show();
    raise();
    activateWindow();
    setFocus(Qt::ActiveWindowFocusReason);
}

void MainWindow::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Every mouse event of the window passes its QWindow first, whichever child
    // widget it then goes to: the place to catch presses on the edges.
    if (!m_windowFilterInstalled && windowHandle()) {
        // The QWindow exists only once the native window has been created, so the constructor
        // would be too early.
        windowHandle()->installEventFilter(this);
        m_windowFilterInstalled = true;
    }
}

void MainWindow::setCloseCheck(CloseCheck check)
{
    m_closeCheck = std::move(check);
}

void MainWindow::guardClosing(AppContext &ctx)
{
    // The context is held by reference and must outlive the check.
    setCloseCheck([this, &ctx] { return confirmLeavingPostsInFlight(this, ctx, LeavingDuringPost::CloseProgram); });
}

void MainWindow::closeEvent(QCloseEvent *event)
{
    if (!m_closeCheck || m_closeApproved) {
        QWidget::closeEvent(event);
        return;
    }
    // Asked after this event: the answer may take a dialog, and closing again
    // from inside this handler would be ignored.
    event->ignore();
    // A further close while the question is open is refused without asking a second time.
    if (m_askingToClose)
        return;
    m_askingToClose = true;
    QMetaObject::invokeMethod(this, [this] { askBeforeClosing(); }, Qt::QueuedConnection);
}

QCoro::Task<> MainWindow::askBeforeClosing()
{
    QPointer<MainWindow> self(this);
    const bool go = co_await m_closeCheck();
    if (!self)
        co_return;
    // Cleared before the answer is looked at, so that after a no the next close asks again.
    m_askingToClose = false;
    if (!go)
        co_return;
    // close() delivers its closeEvent before it returns, so the approval holds for this one close
    // and not for a later one.
    m_closeApproved = true;
    close();
    m_closeApproved = false;
}

Qt::Edges MainWindow::edgesAt(const QPoint &globalPos) const
{
    if (isMaximized() || isFullScreen())
        return {};
    // QRect::right() is the last pixel inside. With a left edge at 100 and a width of 1000 it is
    // 1099, so the bands are 100 to 104 and 1095 to 1099, five pixels each. In a corner two edges
    // are set.
    const QRect r = frameGeometry();
    Qt::Edges edges;
    if (globalPos.x() < r.left() + kResizeBorder)
        edges |= Qt::LeftEdge;
    if (globalPos.x() > r.right() - kResizeBorder)
        edges |= Qt::RightEdge;
    if (globalPos.y() < r.top() + kResizeBorder)
        edges |= Qt::TopEdge;
    if (globalPos.y() > r.bottom() - kResizeBorder)
        edges |= Qt::BottomEdge;
    return edges;
}

bool MainWindow::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != windowHandle())
        return QWidget::eventFilter(watched, event);
    if (event->type() == QEvent::MouseMove) {
        auto *e = static_cast<QMouseEvent *>(event);
        // With a button held a drag is going on, and its cursor is left alone.
        if (e->buttons() != Qt::NoButton)
            return false;
        const Qt::Edges edges = edgesAt(e->globalPosition().toPoint());
        if (edges) {
            Qt::CursorShape shape = Qt::SizeAllCursor;
            if (edges == Qt::LeftEdge || edges == Qt::RightEdge)
                shape = Qt::SizeHorCursor;
            else if (edges == Qt::TopEdge || edges == Qt::BottomEdge)
                shape = Qt::SizeVerCursor;
            else if (edges == (Qt::LeftEdge | Qt::TopEdge) || edges == (Qt::RightEdge | Qt::BottomEdge))
                shape = Qt::SizeFDiagCursor;
            else
                shape = Qt::SizeBDiagCursor;
            setCursor(shape);
            m_edgeCursor = true;
        } else if (m_edgeCursor) {
            // Only a cursor set by this filter is taken back.
            unsetCursor();
            m_edgeCursor = false;
        }
    } else if (event->type() == QEvent::MouseButtonPress) {
        auto *e = static_cast<QMouseEvent *>(event);
        if (e->button() == Qt::LeftButton) {
            const Qt::Edges edges = edgesAt(e->globalPosition().toPoint());
            // A press that starts a resize is swallowed so that the widget below gets no click.
            // When the platform cannot resize this way, the press goes on as usual.
            if (edges && windowHandle()->startSystemResize(edges))
                return true;
        }
    }
    return false;
}
