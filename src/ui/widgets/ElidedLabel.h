#pragma once

#include <QColor>
#include <QString>
#include <QWidget>

// Plain text wrapped at word boundaries onto at most `maxLines` lines, the
// last cut with an ellipsis; one line folds line breaks into spaces. Painted,
// so a long name never widens the layout it sits in.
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
    QString m_text;
    int m_maxLines;
    QColor m_color;
};
