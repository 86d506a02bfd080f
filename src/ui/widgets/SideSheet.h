#pragma once

#include <QDialog>
#include <QPointer>
#include <optional>
#include <qcorotask.h>

class QFrame;
class QVariantAnimation;

// A modal layer drawn inside the program's window: a dimmed backdrop over the
// whole window and a full-height panel standing at its right edge, which
// slides in from beyond the edge when the sheet is first shown. A press on the
// backdrop or Escape closes it as rejected. Subclasses fill panel(), answer
// its width for a window width and fit their content in panelPlaced(); they
// call placePanel() once they are built.
class SideSheet : public QDialog
{
    Q_OBJECT
public:
    static constexpr int kSlideMs = 300;
    static constexpr int kBackdropAlpha = 138; // black at 54 %

    // `anchor` is any widget of the window the sheet covers; without one the
    // sheet is a window of its own.
    explicit SideSheet(QWidget *anchor);
    ~SideSheet() override;

    QFrame *panel() const { return m_panel; }

protected:
    QWidget *host() const { return m_host; }
    // The width of the area the sheet covers.
    int areaWidth() const;
    // The panel's width on an area `areaWidth` wide (by default all of it).
    virtual int panelWidthFor(int areaWidth) const;
    // After every placement of the panel: a resize of the window or a slide frame.
    virtual void panelPlaced(int areaWidth);
    // Once, when the sheet is first shown and its slide has started.
    virtual void firstShown();

    // How far right of its place the panel starts its slide; by default its own width.
    void setSlideStart(int offset);
    // Puts the panel at the right edge, shifted by the slide's current offset.
    void placePanel();
    // Deletes the panel and its content now, for content that reads members
    // of the subclass which are destroyed before this base.
    void deletePanel();

    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void done(int result) override;

private:
    int slideStart(int panelWidth) const;

    QPointer<QWidget> m_host;
    QFrame *m_panel = nullptr;
    QVariantAnimation *m_slide = nullptr;
    int m_slideStart = -1;
    // Unset until the slide starts: the panel then waits at the slide's start.
    std::optional<int> m_slideOffset;
    bool m_shown = false;
};

// Opens `sheet` and completes with its result code once it has closed. The
// sheet is deleted later, so the caller may still read it right after the wait
// (through a QPointer: its window may have taken it along).
QCoro::Task<int> openSideSheet(SideSheet *sheet);
