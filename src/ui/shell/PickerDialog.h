#pragma once

#include "shell/BarrierDialog.h"

#include <QMargins>

class QScrollArea;

// The frame of the two date pickers: a barrier dialog whose content scrolls
// when the window is too low for it, and whose card is sized again whenever
// the window changes size.
class PickerDialog : public BarrierDialog
{
    Q_OBJECT
public:
    explicit PickerDialog(QWidget *anchor);

    // The width of the window the dialog covers (the screen's when it has none).
    int hostWidth() const;
    int hostHeight() const;

protected:
    QWidget *content() const { return m_content; }
    QVBoxLayout *contentLayout() const { return m_contentLayout; }
    // Width of the card and its distance from the window's edges.
    void setCardGeometry(int width, const QMargins &margins);
    // Called when the covered window changes size; subclasses size the card here.
    virtual void hostResized() {}
    // Re-fits the card's height to the content.
    void refit();

    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    QWidget *m_watched = nullptr;
    QScrollArea *m_scroll = nullptr;
    QWidget *m_content = nullptr;
    QVBoxLayout *m_contentLayout = nullptr;
    QMargins m_margins{24, 24, 24, 24};
    int m_cardWidth = 450;
};
