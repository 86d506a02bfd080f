#pragma once

#include <QColor>
#include <QString>
#include <QWidget>

// Plain text wrapped at word boundaries onto at most `maxLines` lines, the
// last cut with an ellipsis; one line folds line breaks into spaces. Painted,
// so a long name never widens the layout it sits in. A label given a smallest
// pixel size sets its type smaller, down to that size, before it cuts anything.
class ElidedLabel : public QWidget
{
    Q_OBJECT
public:
    explicit ElidedLabel(const QString &text = {}, int maxLines = 1, QWidget *parent = nullptr);

    void setText(const QString &text);
    QString text() const { return m_text; }
    void setColor(const QColor &color);
    QColor color() const { return m_color; }
    int maxLines() const { return m_maxLines; }
    // Lets the type shrink, down to `px`, until the whole text fits the lines
    // allowed with every word whole; the layout then owes the label the width
    // that takes at that size (its widest word, or on one line the whole text).
    void setSmallestPixelSize(int px);
    // The pixel size the text is painted in at `width`.
    int shownPixelSize(int width) const;

    // The lines as painted at `width`.
    QStringList lines(int width) const;

    bool hasHeightForWidth() const override { return m_maxLines > 1; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    QFont shownFont(int width) const;
    QStringList linesIn(const QFont &f, int width) const;
    bool wholeIn(const QFont &f, int width) const;

    QString m_text;
    int m_maxLines;
    QColor m_color;
    int m_smallest = 0; // 0: the type never shrinks
};
