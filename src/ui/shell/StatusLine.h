#pragma once

#include "core/platform/StandingBoard.h"

#include <QFrame>
#include <QList>
#include <QPointer>
#include <QSet>
#include <QWidget>

class QLabel;
class QToolButton;
class QPushButton;
class QVBoxLayout;
class StandingText;

// The window's place for what stands (StandingBoard): a line along the
// window's bottom edge, always there at the same height whether or not
// anything stands, so that nothing on the page moves when a notice comes,
// changes or goes, and lying over nothing. It shows one item at a time, in
// up to two lines, with "‹ 1 of 3 ›" to turn to the others (it stays on the
// item shown while others come, change or go: they are counted), the item's action
// and, where the cashier may, a button that closes it; a text too long for
// its two lines is cut at its end and "Show all" opens a panel above the line
// with every item whole. It reads the board afresh whenever the board says
// it changed.
class StatusLine : public QFrame
{
    Q_OBJECT
public:
    explicit StatusLine(StandingBoard &board, QWidget *parent = nullptr);
    ~StatusLine() override;

    static constexpr int kHeight = 52;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

    // What it shows now.
    int count() const { return static_cast<int>(m_items.size()); }
    int shownIndex() const { return m_index; }
    QString shownText() const;
    StandingItem::Tone shownTone() const;
    // Whether the shown text had to be cut to its two lines.
    bool isTextCut() const;
    QString counterText() const;

    QToolButton *previousButton() const { return m_previous; }
    QToolButton *nextButton() const { return m_next; }
    QPushButton *actionButton() const { return m_action; }
    QToolButton *closeButton() const { return m_close; }
    QPushButton *showAllButton() const { return m_showAll; }
    // The panel "Show all" opens (none while closed); each item's text whole.
    QWidget *allPanel() const { return m_panel; }
    void turn(int step);
    void toggleAll();

protected:
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void reread();
    void present();
    void buildPanel();
    void closePanel();
    void placePanel();

    QPointer<StandingBoard> m_board;
    QList<StandingItem> m_items;
    int m_index = -1;
    QString m_shownKey;

    QLabel *m_mark;
    StandingText *m_text;
    QToolButton *m_previous;
    QLabel *m_counter;
    QToolButton *m_next;
    QPushButton *m_action;
    QPushButton *m_showAll;
    QToolButton *m_close;
    // A plain widget's pointer: it is read while the window takes the panel
    // down, when the panel is no longer a frame.
    QPointer<QWidget> m_panel;
};
