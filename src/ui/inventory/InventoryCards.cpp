/*
 * Builds the cards, chips and figure labels of the inventory overview, and turns amounts and stock
 * states into their text and colour. The file-local helpers make labels that let mouse events
 * through, so that a press anywhere on an alert card reaches the button beneath. The card builders
 * return the outer widget, owned by the given parent, and hand the inner value label back through
 * an out pointer, which the caller uses to fill in the figure later. analyticsLinesCard() starts
 * from a finished analyticsCard() and swaps its figure for a FigureLines, so it depends on the
 * order in which that card adds its rows.
 */
#include "ui/inventory/InventoryCards.h"
#include "ui/style/Icons.h"

#include "core/format/Cents.h"
#include "ui/style/Palette.h"
#include "ui/widgets/ElidedLabel.h"
#include "ui/widgets/FigureLabel.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// The colour's own alpha is not read: `alpha`, a fraction from 0 to 1, takes its place. Red 10,
// green 20, blue 30 with 0.12 gives "rgba(10, 20, 30, 0.12)".
QString css(const QColor &c, double alpha = 1.0)
{
    return QStringLiteral("rgba(%1, %2, %3, %4)").arg(c.red()).arg(c.green()).arg(c.blue()).arg(alpha);
}

QLabel *plain(const QString &text, const QString &style, QWidget *parent)
{
    auto *l = new QLabel(text, parent);
    // Without this, QLabel guesses the format, and text that looks like markup would be rendered
    // instead of shown as typed.
    l->setTextFormat(Qt::PlainText);
    l->setStyleSheet(style);
    l->setAttribute(Qt::WA_TransparentForMouseEvents);
    return l;
}

// The size is in pixels, like the px sizes in the style sheets, so that painted figures and styled
// labels keep their proportions.
QFont interFont(int px, int weight)
{
    QFont f(QStringLiteral("Inter"));
    f.setPixelSize(px);
    f.setWeight(static_cast<QFont::Weight>(weight));
    return f;
}

// Starts empty; the caller sets the text once the value is known. The label may shrink its type to
// fit, but not below 11 px.
FigureLabel *figure(const QColor &color, int px, int weight, QWidget *parent)
{
    auto *f = new FigureLabel(QString(), parent);
    f->setFont(interFont(px, weight));
    f->setColor(color);
    f->setSmallestPixelSize(11);
    f->setAttribute(Qt::WA_TransparentForMouseEvents);
    return f;
}

ElidedLabel *elided(const QString &text, const QColor &color, int px, int weight, QWidget *parent, int maxLines = 1)
{
    auto *l = new ElidedLabel(text, maxLines, parent);
    l->setFont(interFont(px, weight));
    l->setColor(color);
    l->setAttribute(Qt::WA_TransparentForMouseEvents);
    return l;
}

QLabel *glyph(Icons::Glyph icon, const QColor &color, int size, QWidget *parent)
{
    auto *l = new QLabel(parent);
    l->setPixmap(Icons::pixmap(icon, size, color));
    // The tinted square leaves 6 px round the icon on each side: a 16 px icon sits in a 28 px
    // square, a 12 px one in 24.
    l->setFixedSize(size + 12, size + 12);
    l->setAlignment(Qt::AlignCenter);
    l->setStyleSheet(QStringLiteral("background: %1; border-radius: 8px;").arg(css(color, 0.12)));
    l->setAttribute(Qt::WA_TransparentForMouseEvents);
    return l;
}

// An alert card's count and its tag: the tag beside the count when the card
// has room for both, under it otherwise, so that it never has to be cut.
class CountAndTag : public QWidget
{
public:
    static constexpr int kGap = 6;

    CountAndTag(QWidget *count, QWidget *tag, QWidget *parent)
        : QWidget(parent)
        , m_count(count)
        , m_tag(tag)
    {
        // Both widgets arrive as children of the card. They are taken over here because
        // resizeEvent() places them in this widget's own coordinates, without a layout.
        count->setParent(this);
        tag->setParent(this);
        QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
        // The height depends on the width, since a narrow row puts the tag on a second line; the
        // surrounding layout has to ask heightForWidth() instead of relying on sizeHint().
        policy.setHeightForWidth(true);
        setSizePolicy(policy);
    }

    bool hasHeightForWidth() const override { return true; }
    // Must make the same choices as resizeEvent(), or the tag would be cut or leave a gap. With a
    // count 30 wide and a tag 90 wide, 126 px or more gives one line as high as the taller of the
    // two; 120 px gives the count's height, the gap and the tag's height.
    int heightForWidth(int width) const override
    {
        const int count = m_count->sizeHint().height();
        if (beside(width))
            return std::max(count, tagHeight(m_tag->sizeHint().width()));
        return count + kGap + tagHeight(tagWidth(width));
    }
    QSize sizeHint() const override
    {
        const QSize count = m_count->sizeHint();
        const QSize tag = m_tag->sizeHint();
        return {count.width() + kGap + tag.width(), std::max(count.height(), tag.height())};
    }
    // The narrowest form is the stacked one, so the width is the wider of the two and not their
    // sum. The count enters with its full width because it is never laid out narrower than that.
    QSize minimumSizeHint() const override
    {
        const int width = std::max(m_count->sizeHint().width(), m_tag->minimumSizeHint().width());
        return {width, heightForWidth(width)};
    }

protected:
    void resizeEvent(QResizeEvent *) override
    {
        // On one line the count stands at the left edge and the tag at the right, each centred in
        // the line's height: a count 28 high and a tag 20 high put the tag at y = 4. When stacked,
        // both start at the left.
        const QSize count = m_count->sizeHint();
        if (beside(width())) {
            const int tagW = m_tag->sizeHint().width();
            const int tagH = tagHeight(tagW);
            const int line = std::max(count.height(), tagH);
            m_count->setGeometry(0, (line - count.height()) / 2, count.width(), count.height());
            m_tag->setGeometry(width() - tagW, (line - tagH) / 2, tagW, tagH);
        } else {
            const int tagW = tagWidth(width());
            m_count->setGeometry(0, 0, count.width(), count.height());
            m_tag->setGeometry(0, count.height() + kGap, tagW, tagHeight(tagW));
        }
    }

private:
    bool beside(int width) const
    {
        // Tests the tag's preferred width, not its minimum, so the tag moves to its own line
        // before it has to wrap.
        return m_count->sizeHint().width() + kGap + m_tag->sizeHint().width() <= width;
    }
    // The tag does not stretch past its preferred width and is not squeezed below its minimum.
    // std::clamp requires that the minimum hint is no larger than the preferred one.
    int tagWidth(int width) const { return std::clamp(width, m_tag->minimumSizeHint().width(), m_tag->sizeHint().width()); }
    int tagHeight(int width) const
    {
        return m_tag->hasHeightForWidth() ? m_tag->heightForWidth(width) : m_tag->sizeHint().height();
    }

    QWidget *m_count;
    QWidget *m_tag;
};

} // namespace

QColor InventoryCards::navy() { return QColor::fromRgba(Palette::navy); }
QColor InventoryCards::green() { return QColor::fromRgba(Palette::green); }
QColor InventoryCards::amber() { return QColor::fromRgba(Palette::amber); }
QColor InventoryCards::red() { return QColor::fromRgba(Palette::red); }
QColor InventoryCards::blue() { return QColor::fromRgba(Palette::skyBlue); }

QColor InventoryCards::statusColor(StockLevels::Status status)
{
    switch (status) {
    case StockLevels::Status::OutOfStock: return red();
    case StockLevels::Status::Low: return amber();
    // Leaves the switch for the green below, which is also what a value outside the named cases
    // gets.
    case StockLevels::Status::InStock: break;
    }
    return green();
}

QColor InventoryCards::filterColor(const QString &filter)
{
    // Only the low-stock filter is amber; any other text, an empty one included, gives red.
    return filter == StockLevels::kLowStock ? amber() : red();
}

QString InventoryCards::money(double amount)
{
    // Rounding to whole cents happens here, once, so both money functions share one way of writing
    // the amount.
    return moneyCents(Cents::of(amount));
}

QString InventoryCards::moneyCents(qint64 cents)
{
    return QStringLiteral("UGX ") + Cents::text(cents);
}

QLabel *InventoryCards::chip(const QString &text, const QColor &color, QWidget *parent)
{
    // The style is left empty because setChipColor() supplies the whole sheet.
    auto *l = plain(text, QString(), parent);
    setChipColor(l, color);
    // Keeps a layout from stretching the chip wider than its text.
    l->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    return l;
}

void InventoryCards::setChipColor(QLabel *chip, const QColor &color)
{
    // Replaces the chip's entire sheet, so font and padding must be repeated here and anything
    // styled on the chip elsewhere is lost on a change of colour.
    chip->setStyleSheet(QStringLiteral("background: %1; color: %2; border: 1px solid %3; border-radius: 8px;"
                                       " padding: 2px 8px; font-family: Inter; font-size: 11px; font-weight: 600;")
                            .arg(css(color, 0.10), color.name(), css(color, 0.30)));
}

QFrame *InventoryCards::analyticsCard(const QColor &color, Icons::Glyph icon, const QString &caption,
                                      const QString &label, FigureLabel **valueOut, QWidget *parent)
{
    auto *card = new QFrame(parent);
    card->setObjectName(QStringLiteral("AnalyticsCard"));
    // The rule names the card's object so that the border and background stay off the labels
    // inside, which would otherwise inherit them.
    card->setStyleSheet(QStringLiteral("#AnalyticsCard { background: white; border: 1px solid %1; border-radius: 12px; }")
                            .arg(css(color, 0.25)));
    auto *col = new QVBoxLayout(card);
    col->setContentsMargins(12, 10, 12, 10);
    col->setSpacing(4);
    auto *top = new QHBoxLayout;
    top->addWidget(glyph(icon, color, 16, card));
    top->addWidget(plain(label, Palette::sheet(QStringLiteral("color: @slate600; font-family: Inter; font-size: 12px; font-weight: 600;")), card), 1);
    col->addLayout(top);
    FigureLabel *value = figure(color, 18, QFont::Bold, card);
    col->addWidget(value);
    // The caption has to stay the last item in the column: analyticsLinesCard() finds it by that
    // position.
    col->addWidget(plain(caption, Palette::sheet(QStringLiteral("color: @slate400; font-family: Inter; font-size: 11px;")), card));
    *valueOut = value;
    return card;
}

FigureLines::FigureLines(const QColor &color, QWidget *parent)
    : QWidget(parent)
    , m_color(color)
{
    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(2);
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void FigureLines::setLines(const QStringList &lines)
{
    // One line, or none, uses 18 px; two or more use 14 px.
    const int px = lines.size() > 1 ? 14 : 18;
    while (m_figures.size() < lines.size()) {
        FigureLabel *f = figure(m_color, px, QFont::Bold, this);
        // The name is read when the label is made, so this widget's object name must be set before
        // the first setLines() for the labels to carry it.
        f->setObjectName(objectName() + QStringLiteral("Line"));
        layout()->addWidget(f);
        m_figures.append(f);
    }
    // Labels are kept for reuse and not removed. After three lines, a call with one hides the
    // second and third and empties their text, as value() returns an empty string past the end.
    // The font is set again because the size may have changed.
    for (qsizetype i = 0; i < m_figures.size(); ++i) {
        FigureLabel *f = m_figures.at(i);
        f->setVisible(i < lines.size());
        f->setFont(interFont(px, QFont::Bold));
        f->setText(lines.value(i));
    }
}

QStringList FigureLines::lines() const
{
    QStringList out;
    // isHidden() is true only for labels hidden explicitly, so the result is right even before the
    // window is shown, when isVisible() would be false throughout.
    for (FigureLabel *f : m_figures)
        if (!f->isHidden())
            out << f->text();
    return out;
}

QFrame *InventoryCards::analyticsLinesCard(const QColor &color, Icons::Glyph icon, const QString &caption,
                                           const QString &label, FigureLines **linesOut, QLabel **captionOut,
                                           QWidget *parent)
{
    FigureLabel *single = nullptr;
    QFrame *card = analyticsCard(color, icon, caption, label, &single, parent);
    // The cast holds because analyticsCard() gives its card a QVBoxLayout.
    auto *col = static_cast<QVBoxLayout *>(card->layout());
    auto *lines = new FigureLines(color, card);
    // The lines take the figure's place between the heading row and the caption. `single` was only
    // needed to find that place.
    col->replaceWidget(single, lines);
    delete single;
    *linesOut = lines;
    *captionOut = qobject_cast<QLabel *>(col->itemAt(col->count() - 1)->widget());
    return card;
}

QPushButton *InventoryCards::alertCard(const QString &label, const QColor &color, Icons::Glyph icon,
                                       FigureLabel **countOut, QWidget *parent)
{
    auto *card = new QPushButton(parent);
    card->setCursor(Qt::PointingHandCursor);
    card->setMinimumHeight(82);
    // Taller when its label and tag wrap in a narrow card.
    card->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Minimum);
    card->setStyleSheet(QStringLiteral("QPushButton { background: %1; border: 1px solid %2; border-radius: 12px; text-align: left; }"
                                       "QPushButton:hover { background: %3; }")
                            .arg(css(color, 0.06), css(color, 0.30), css(color, 0.12)));
    auto *col = new QVBoxLayout(card);
    col->setContentsMargins(10, 8, 10, 8);
    col->setSpacing(2);
    // In a narrow card the label wraps, then sets smaller, rather than being cut.
    auto *top = new QHBoxLayout;
    // Keeps the icon level with the first line when the label wraps onto a second.
    top->addWidget(glyph(icon, color, 12, card), 0, Qt::AlignTop);
    ElidedLabel *title = elided(label, color, 12, QFont::DemiBold, card, 2);
    title->setSmallestPixelSize(10);
    top->addWidget(title, 1);
    col->addLayout(top);
    FigureLabel *count = figure(color, 22, QFont::ExtraBold, card);
    // Stands until the caller sets the real count through `countOut`.
    count->setText(QStringLiteral("0"));
    count->setObjectName(QStringLiteral("AlertCount"));
    // The tag: a tinted frame round the label, which wraps and sets smaller
    // when short of room.
    auto *tag = new QFrame(card);
    tag->setObjectName(QStringLiteral("AlertTag"));
    tag->setAttribute(Qt::WA_TransparentForMouseEvents);
    tag->setStyleSheet(QStringLiteral("#AlertTag { background: %1; border: 1px solid %2; border-radius: 8px; }")
                           .arg(css(color, 0.10), css(color, 0.30)));
    auto *tagRow = new QHBoxLayout(tag);
    tagRow->setContentsMargins(8, 2, 8, 2);
    ElidedLabel *tagText = elided(label, color, 11, QFont::DemiBold, tag, 2);
    tagText->setSmallestPixelSize(9);
    tagRow->addWidget(tagText);
    // Takes over the count and the tag, and decides at each resize whether they share a line.
    auto *row = new CountAndTag(count, tag, card);
    row->setAttribute(Qt::WA_TransparentForMouseEvents);
    col->addWidget(row);
    *countOut = count;
    return card;
}
