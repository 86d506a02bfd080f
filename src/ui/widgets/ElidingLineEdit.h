#pragma once

#include <QLineEdit>

// A text field that, while it is not being edited, shows a text too long for
// it from its start, cut at its end with an ellipsis (a plain QLineEdit shows
// the end of a text set into it, which reads as a different word). Editing
// shows and scrolls the whole text as usual.
class ElidingLineEdit : public QLineEdit
{
    Q_OBJECT
public:
    using QLineEdit::QLineEdit;

    // What the field shows now.
    QString shownText() const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QRect textRect() const;
};
