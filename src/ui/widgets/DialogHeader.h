#pragma once

#include <QColor>
#include <QFrame>

class QHBoxLayout;
class QLabel;
class QPixmap;
class QVBoxLayout;

// The head of a screen's card: a coloured tile with the screen's glyph, the
// title over a subtitle, then the screen's own controls at the right. As a
// band it sits on a light panel with a rule under it and the card's rounded
// top corners.
class DialogHeader : public QFrame
{
    Q_OBJECT
public:
    enum class Style { Plain, Band };

    DialogHeader(const QString &objectName, Style style, QWidget *parent);

    // The tile: `size` square, `glyph` centred on `fill`.
    void setTile(const QPixmap &glyph, const QColor &fill, int size = 42, int radius = 10);
    // Title and subtitle in `px` pixels; the subtitle is hidden while empty.
    void setTitle(const QString &title, int px, int weight, const QColor &colour);
    void setSubtitle(const QString &subtitle, int px, const QColor &colour);

    QLabel *tile() const { return m_tile; }
    QLabel *title() const { return m_title; }
    QLabel *subtitle() const { return m_subtitle; }
    // Further lines under the subtitle.
    QVBoxLayout *titles() const { return m_titles; }
    // The whole row: controls go after the titles, which take the free width.
    QHBoxLayout *row() const { return m_row; }

private:
    QHBoxLayout *m_row;
    QLabel *m_tile;
    QVBoxLayout *m_titles;
    QLabel *m_title;
    QLabel *m_subtitle;
};
