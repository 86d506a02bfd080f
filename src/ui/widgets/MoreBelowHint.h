#pragma once

#include <QWidget>

class QAbstractScrollArea;

// Shows that a scrolling panel holds more than is in sight: while the panel
// is not scrolled to its end, a "More below" chip in a strip under its
// visible part. The strip is taken from the panel's own height, never laid
// over its content, so the chip covers nothing it points to. It takes no
// clicks; the wheel, the scroll bar and the keyboard scroll the panel as before.
class MoreBelowHint : public QWidget
{
    Q_OBJECT
public:
    // Puts a hint on `area` (once; a second call answers the first hint): a
    // scroll area or a list, whose viewport margins are the hint's to set (a
    // table or tree sets its own for its headers).
    static MoreBelowHint *attach(QAbstractScrollArea *area);

    // The strip's height: the chip and its margins.
    static constexpr int kHeight = 36;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    explicit MoreBelowHint(QAbstractScrollArea *area);
    QAbstractScrollArea *area() const;
    void follow();
    void settle();
    // Whether the content is taller than the panel would be without the strip.
    bool overflows() const;
    void reserve(int height);

    int m_reserved = 0; // the strip's height taken from the panel now
    bool m_settlePending = false;
};
