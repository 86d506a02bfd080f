#pragma once

#include "core/pos/CheckoutPreview.h"

#include <QColor>
#include <QFont>
#include <QRectF>
#include <QString>
#include <QWidget>
#include <vector>

// Paints the checkout preview blocks on a white card: one widget for the whole
// preview however many lines the cart holds. Its height follows its width.
class ReceiptPreviewView : public QWidget
{
    Q_OBJECT
public:
    explicit ReceiptPreviewView(QWidget *parent = nullptr);

    void setBlocks(CheckoutPreview::Blocks blocks);
    const CheckoutPreview::Blocks &blocks() const { return m_blocks; }
    // The preview's texts in order, as describeContent() gives them.
    QStringList contentLines() const { return CheckoutPreview::describeContent(m_blocks); }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

    static constexpr int kPadding = 20;

    // One thing to paint, in the widget's coordinates.
    struct Op
    {
        enum class Kind { Text, Line, Fill, Frame } kind = Kind::Text;
        QRectF rect;    // Fill, Frame; Text: the line's box
        QString text;   // Text
        QFont font;     // Text
        QColor color;
        double radius = 0.0;
    };

    // Breaks a text into lines no wider than `width`; with maxLines above 0 the
    // last line kept ends in an ellipsis when text was left over.
    static QStringList wrapLines(const QString &text, const QFont &font, double width, int maxLines);

    // Lays the blocks out for a width; returns the height used.
    static double layout(const CheckoutPreview::Blocks &blocks, double width, std::vector<Op> *ops);

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void relayout();

    CheckoutPreview::Blocks m_blocks;
    std::vector<Op> m_ops;
    int m_laidOutWidth = -1;
    double m_contentHeight = 0.0;
};
