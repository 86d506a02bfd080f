#pragma once

#include <QPointer>
#include <QRect>
#include <QSize>
#include <QSizeF>
#include <QWidget>
#include <functional>
#include <qcorotask.h>

struct AppContext;

// The program's one top-level window: frameless (the title bar is drawn by the
// pages' shell), 95 % of the primary display in each direction, centred, and
// never smaller than that. Its edges resize it, since the system frame is gone.
class MainWindow : public QWidget
{
    Q_OBJECT
public:
    explicit MainWindow(QWidget *parent = nullptr);
    ~MainWindow() override;

    // 95 % of the display in each direction, as real numbers.
    static QSizeF windowSizeFor(const QSizeF &display);
    // The same in whole pixels, rounded up so that the window is never below 95 %.
    static QSize windowPixelsFor(const QSize &display);
    // The window's rectangle: that size, centred on the display's rectangle.
    static QRect geometryFor(const QRect &display);

    // Size, minimum size and position for a display; returns the rectangle.
    QRect fitToDisplay(const QRect &display);
    // The window's content (the application's pages).
    void setContent(QWidget *content);
    QWidget *content() const { return m_content; }
    // The line along the window's bottom edge, below every page, that tells
    // what stands (an earlier one goes).
    void setStatusLine(QWidget *line);
    QWidget *statusLine() const { return m_statusLine; }
    // Shows the window (restored when minimised), activates it and gives it the focus.
    void showReady();

    // Asked before the window closes, however the close was asked for (the
    // title bar's button, Alt+F4, the system): true lets it close.
    using CloseCheck = std::function<QCoro::Task<bool>()>;
    void setCloseCheck(CloseCheck check);
    // The program's check: a sale whose post has not settled is named first.
    void guardClosing(AppContext &ctx);

    // Width of the band along the edges that resizes the window.
    static constexpr int kResizeBorder = 5;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    Qt::Edges edgesAt(const QPoint &globalPos) const;
    QCoro::Task<> askBeforeClosing();

    QPointer<QWidget> m_content;
    QPointer<QWidget> m_statusLine;
    bool m_windowFilterInstalled = false;
    bool m_edgeCursor = false;
    CloseCheck m_closeCheck;
    bool m_askingToClose = false;
    bool m_closeApproved = false;
};
