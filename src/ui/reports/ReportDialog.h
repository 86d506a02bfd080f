#pragma once

#include "ui/widgets/BarrierDialog.h"

class QVariantAnimation;

// A report shown as a modal card over the window: `cardWidth` logical pixels
// wide (at most the window) and 90 % of the window's height below any pinned
// notices, growing from half size to full size when it opens. The content goes
// into body().
class ReportDialog : public BarrierDialog
{
    Q_OBJECT
public:
    ReportDialog(QWidget *context, int cardWidth);
    ~ReportDialog() override;

    static constexpr int kOpeningMs = 300;

protected:
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void fitCard();

    int m_cardWidth;
    QVariantAnimation *m_animation;
    double m_scale = 1.0;
};
