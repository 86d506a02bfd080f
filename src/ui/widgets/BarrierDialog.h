#pragma once

#include <QDialog>
#include <QEasingCurve>
#include <QPointer>

#include <functional>

class QFrame;
class QVBoxLayout;

// A modal dialog drawn inside the program's window: a dark barrier over the
// window (all of it but the line along its bottom that tells what stands,
// LayerArea) with a white card in its centre. A tap on the barrier (when
// dismissible) or Escape closes it as rejected. Open it with open() and await
// finished(); whoever opened it deletes it afterwards (deleting it on finished()
// itself would drop a queued resumption of the awaiting coroutine).
class BarrierDialog : public QDialog
{
    Q_OBJECT
public:
    // `anchor` is any widget of the window; the barrier covers that window.
    explicit BarrierDialog(QWidget *anchor, bool dismissible = true);
    ~BarrierDialog() override;

    QFrame *card() const { return m_card; }
    // The card's column, for the dialog's content.
    QVBoxLayout *body() const { return m_body; }
    void setCardWidth(int width);
    // Animates the card open: `onScale` gets the scale, from `from` to 1,
    // at every step; the dialog lays its card out by it.
    void animateOpening(double from, int durationMs, QEasingCurve curve, std::function<void(double)> onScale);

    // Black at 54 % opacity.
    static constexpr int kBarrierAlpha = 138;

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    QPointer<QWidget> m_host;
    QFrame *m_card;
    QVBoxLayout *m_body;
    bool m_dismissible;
};
