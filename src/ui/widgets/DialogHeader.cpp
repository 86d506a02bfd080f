/*
 * Lays out a card's head as one row: the tile, then a column of title and subtitle that takes the
 * spare width. The constructor makes every piece but hides tile and subtitle, so a header given
 * only a title keeps no gap for them. The setters fill the pieces and can be called again; each
 * replaces its label's whole style sheet.
 */
#include "ui/widgets/DialogHeader.h"

#include "ui/style/Palette.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace {

QLabel *textLabel(QWidget *parent)
{
    auto *l = new QLabel(parent);
    l->setTextFormat(Qt::PlainText);
    return l;
}

QString textStyle(int px, int weight, const QColor &colour)
{
    // HexArgb keeps the alpha: black at alpha 128 becomes #80000000.
    return QStringLiteral("font-family: Inter; background: transparent; font-size: %1px; font-weight: %2; color: %3;")
        .arg(px)
        .arg(weight)
        .arg(colour.name(QColor::HexArgb));
}

} // namespace

DialogHeader::DialogHeader(const QString &objectName, Style style, QWidget *parent)
    : QFrame(parent)
    , m_row(new QHBoxLayout(this))
    , m_tile(new QLabel(this))
    , m_titles(new QVBoxLayout)
    , m_title(textLabel(this))
    , m_subtitle(textLabel(this))
{
    setObjectName(objectName);
    if (style == Style::Band) {
        // The object name in the selector keeps the panel and its border off the labels inside.
        setStyleSheet(Palette::sheet(QStringLiteral("#%1 { background: @slate50; border-bottom: 1px solid @slate200;"
                                                    " border-top-left-radius: 16px; border-top-right-radius: 16px; }")
                                         .arg(objectName)));
        m_row->setContentsMargins(20, 14, 20, 14);
    } else {
        m_row->setContentsMargins(0, 0, 0, 6);
    }
    m_row->setSpacing(10);
    m_tile->setAlignment(Qt::AlignCenter);
    m_tile->hide();
    m_titles->setSpacing(2);
    m_titles->addWidget(m_title);
    m_titles->addWidget(m_subtitle);
    m_subtitle->hide();
    m_row->addWidget(m_tile, 0, Qt::AlignTop);
    m_row->addLayout(m_titles, 1);
}

void DialogHeader::setTile(const QPixmap &glyph, const QColor &fill, int size, int radius)
{
    m_tile->setFixedSize(size, size);
    m_tile->setPixmap(glyph);
    // name() without a format writes #RRGGBB, so the tile's fill is drawn without its alpha.
    m_tile->setStyleSheet(QStringLiteral("QLabel { background: %1; border-radius: %2px; }").arg(fill.name()).arg(radius));
    m_tile->show();
}

void DialogHeader::setTitle(const QString &title, int px, int weight, const QColor &colour)
{
    m_title->setText(title);
    m_title->setStyleSheet(textStyle(px, weight, colour));
}

void DialogHeader::setSubtitle(const QString &subtitle, int px, const QColor &colour)
{
    m_subtitle->setText(subtitle);
    m_subtitle->setStyleSheet(textStyle(px, 400, colour));
    // An empty text hides the line again, which also frees its spacing in the column.
    m_subtitle->setVisible(!subtitle.isEmpty());
}
