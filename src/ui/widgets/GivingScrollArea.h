#pragma once

#include <QScrollArea>

// A dialog's scrolling form between a header and a footer of buttons: it asks
// for `wantedHeight` (0: the whole form's height), but gives way down to a few
// lines when its card is made smaller (a short window), so that the footer
// stands below it instead of being laid over what it scrolls, and its scroll
// range reaches the form's end. A fixed minimum height would keep it taller
// than the card holds.
class GivingScrollArea : public QScrollArea
{
public:
    explicit GivingScrollArea(int wantedHeight = 0, QWidget *parent = nullptr);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

    static constexpr int kLeast = 120;

protected:
    // The form's own height changed (a part shown or hidden: the form asks
    // its viewport to be laid out again): a scroll area that follows it asks
    // its card for the new height.
    bool viewportEvent(QEvent *event) override;

private:
    int formHeight() const;

    int m_wanted;
};
