#pragma once

#include <QColor>
#include <QWidget>

class QProgressBar;
class QVariantAnimation;

// A small busy indicator: an arc turning while something loads. It turns only
// while shown.
class BusySpinner : public QWidget
{
    Q_OBJECT
public:
    // `size` is its fixed square size; an invalid `colour` takes the palette's highlight.
    explicit BusySpinner(int size, const QColor &colour = QColor(), QWidget *parent = nullptr);

    static constexpr int kTurnMs = 900;

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    QColor m_colour;
    QVariantAnimation *m_turn;
};

// A thin bar that runs while something loads, `width` wide.
QProgressBar *busyBar(QWidget *parent, int width);
// A page with a busy bar in its middle (the bar's object name: "LoadingIndicator").
QWidget *busyPage(QWidget *parent);
