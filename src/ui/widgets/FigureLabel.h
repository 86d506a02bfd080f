#pragma once

#include <QColor>
#include <QString>
#include <QWidget>

// A figure on one line that is never cut: its type shrinks to fit the width it
// gets, down to a smallest size, and the layout must give it at least the room
// it takes at that size (its minimum size). Painted in the widget's font, whose
// pixel size is the largest size used.
class FigureLabel : public QWidget
{
    Q_OBJECT
public:
    explicit FigureLabel(const QString &text = {}, QWidget *parent = nullptr);

    void setText(const QString &text);
    QString text() const { return m_text; }
    void setColor(const QColor &color);
    QColor color() const { return m_color; }
    // The smallest pixel size the figure may shrink to (10 unless set).
    void setSmallestPixelSize(int px);

    // The pixel size the figure is painted in at the present width.
    int shownPixelSize() const;
    // The width the whole figure takes at a pixel size.
    int widthAt(int px) const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    QFont fontAt(int px) const;

    QString m_text;
    QColor m_color;
    int m_smallest = 10;
};
