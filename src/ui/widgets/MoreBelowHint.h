#pragma once

#include <QWidget>

class QAbstractScrollArea;

// Shows that a scrolling panel holds more than is in sight: while the panel
// is not scrolled to its end, a soft fade along the bottom of its visible part
// with a "More below" chip. It takes no clicks; the wheel, the scroll bar and
// the keyboard scroll the panel as before.
class MoreBelowHint : public QWidget
{
    Q_OBJECT
public:
    // Puts a hint on `area` (once; a second call answers the first hint).
    static MoreBelowHint *attach(QAbstractScrollArea *area);

    static constexpr int kHeight = 40;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    explicit MoreBelowHint(QAbstractScrollArea *area);
    QAbstractScrollArea *area() const;
    void follow();
};
