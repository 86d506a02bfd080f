#pragma once

#include <QPointer>
#include <QWidget>

class QVariantAnimation;

// Holds one child and draws it moved by an offset, without disturbing the
// surrounding layout: the shake of a field, the float of the logo, the
// slide-in of the card column.
class OffsetHost : public QWidget
{
    Q_OBJECT
public:
    explicit OffsetHost(QWidget *child, QWidget *parent = nullptr);

    QWidget *child() const { return m_child; }
    QPointF offset() const { return m_offset; }
    void setOffset(QPointF offset);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override;
    int heightForWidth(int width) const override;

protected:
    bool event(QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void place();

    QPointer<QWidget> m_child;
    QPointF m_offset;
};

// The sideways shake of a field group on failure: 500 ms, two swings of
// 6 · (1 − t) · sin(4πt) pixels dying away, then at rest again.
class Shaker : public QObject
{
    Q_OBJECT
public:
    explicit Shaker(OffsetHost *host);
    static qreal offsetAt(qreal t);
    static constexpr int kDurationMs = 500;
    void shake();
    bool isRunning() const;

private:
    OffsetHost *m_host;
    QVariantAnimation *m_anim;
};
