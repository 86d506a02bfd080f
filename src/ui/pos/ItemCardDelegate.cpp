/*
 * Paints rows of an ItemListModel as product cards and turns mouse releases on them into signals.
 * One layout function, fed with the cell rectangle, serves both drawing and hit testing, so what
 * is shown and what reacts stay in step. A paint reads the quantities and flags, readies the
 * fonts, then draws from back to front: frame, picture with its overlays, name, group and stock
 * row, price, add button. Long texts are measured and then shrunk or cut by helpers. Cut names and
 * rounded shapes are cached in mutable members, since painting is const; the fonts must be ready
 * before a name is measured.
 */
#include "ui/pos/ItemCardDelegate.h"

#include "core/pos/ItemListModel.h"
#include "core/format/Money.h"
#include "ui/pos/ItemImageLoader.h"
#include "ui/style/Fonts.h"
#include "ui/style/Icons.h"
#include "ui/style/Tones.h"
#include "ui/style/Palette.h"
#include "ui/style/TextFit.h"

#include <QAbstractItemView>
#include <QHelpEvent>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QTextLayout>
#include <QToolTip>
#include <array>
#include <vector>

namespace {

const QColor kPrimary(Palette::navy);
const QColor kText(Palette::slate900);
const QColor kHint(Palette::slate500);
const QColor kBorder(Palette::slate200);
const QColor kGreen(Palette::green);
const QColor kAmber(Palette::amber);
const QColor kOrange(Palette::orange);
const QColor kRed(Palette::red);
const QColor kGreyButton(Palette::slate200);
const QColor kGreyIcon(Palette::slate400);

// Takes the font by value, so the caller's font keeps its own size and weight.
QFont withSize(QFont f, qreal pointSize, QFont::Weight weight = QFont::Normal)
{
    f.setPointSizeF(pointSize);
    f.setWeight(weight);
    return f;
}

// Used for both the side of the picture box and its position; the two must agree or the box no
// longer sits evenly in the card.
constexpr int kPictureMargin = 8;
// Matches the size of the price font in Fonts, so a price that just misses fitting there goes on
// to the next half point down without a jump.
constexpr qreal kPricePt = 10.5;
constexpr qreal kSmallestPricePt = 7.0;

// One line of text in a box, by its baseline: cheaper than laying the text
// out with alignment flags on every paint.
void drawLine(QPainter *p, const QRectF &box, Qt::Alignment align, const QString &text, const QFontMetrics &fm)
{
    // The painter must already hold the font that fm measures, or the alignment is off. Nothing is
    // clipped or cut here: text wider than the box runs past it.
    qreal x = box.left();
    if (align & (Qt::AlignHCenter | Qt::AlignRight)) {
        const qreal w = fm.horizontalAdvance(text);
        x = (align & Qt::AlignRight) ? box.right() - w : box.left() + (box.width() - w) / 2;
    }
    // Without AlignTop the line is centred vertically. In a box 20 high, with a font height of 16
    // and an ascent of 12, the baseline lies 2 + 12 = 14 below the top.
    const qreal y = (align & Qt::AlignTop) ? box.top() + fm.ascent()
                                           : box.top() + (box.height() - fm.height()) / 2 + fm.ascent();
    p->drawText(QPointF(x, y), text);
}

// A small rounded tag; returns its width.
int drawTag(QPainter *p, const QPoint &topLeft, int height, const QString &text, const QColor &fg, const QColor &bg,
            const QFont &font, const QFontMetrics &fm)
{
    // Five pixels of padding on either side. detailRow() reserves the same 10 when it shares out
    // its row, so change both together. The pen, brush and font set below stay on the painter
    // afterwards.
    const int w = fm.horizontalAdvance(text) + 10;
    const QRect r(topLeft, QSize(w, height));
    p->setPen(Qt::NoPen);
    p->setBrush(bg);
    p->drawRoundedRect(r, 4, 4);
    p->setPen(fg);
    p->setFont(font);
    drawLine(p, r, Qt::AlignCenter, text, fm);
    return w;
}

} // namespace

// Members are initialised in the order of their declaration: the header lists the fonts before the
// metrics, so each metrics object is built from a finished font.
ItemCardDelegate::Fonts::Fonts(const QFont &b)
    : base(b)
    , name(withSize(b, 10.5, QFont::DemiBold))
    , small(withSize(b, 8, QFont::Medium))
    , tag(withSize(b, 7.5, QFont::DemiBold))
    , tinyTag(withSize(b, 6.5, QFont::Bold))
    , badge(withSize(b, 7.5, QFont::Bold))
    , stock(withSize(b, 8, QFont::DemiBold))
    , priceLabel(withSize(b, 7.5))
    , price(withSize(b, 10.5, QFont::Bold))
    , soldOut(withSize(b, 8.5, QFont::Bold))
    , nameMetrics(name)
    , smallMetrics(small)
    , tagMetrics(tag)
    , tinyTagMetrics(tinyTag)
    , badgeMetrics(badge)
    , priceMetrics(price)
    , soldOutMetrics(soldOut)
    , priceLabelMetrics(priceLabel)
{
}

// The loader is only pointed to, not owned. It may be null, in which case cards show the fallback
// picture; otherwise it must outlive the painting.
ItemCardDelegate::ItemCardDelegate(ItemImageLoader *images, QObject *parent)
    : QStyledItemDelegate(parent)
    , m_images(images)
{
}

// Rebuilds the set only when the base font differs from the one it was made from. The reference
// returned points into m_fonts and is good until the next rebuild.
const ItemCardDelegate::Fonts &ItemCardDelegate::fonts(const QFont &base) const
{
    if (!m_fonts || m_fonts->base != base) {
        m_fonts.emplace(base);
        // The keys of the name cache hold width and name but no font, so lines cut for the old
        // font would otherwise still be found.
        m_nameLines.clear();
    }
    return *m_fonts;
}

// Reads m_fonts directly, so fonts() must have run before. The line count is told from the line
// break in the result, for cached and new names alike.
QString ItemCardDelegate::nameLines(const QString &name, int width, int *lines) const
{
    // The width comes first and is digits only, so a '|' inside a name cannot make two different
    // keys equal.
    const QString key = QString::number(width) + u'|' + name;
    if (const QString *cached = m_nameLines.object(key)) {
        *lines = cached->contains(u'\n') ? 2 : 1;
        return *cached;
    }
    const QFontMetrics &fm = m_fonts->nameMetrics;
    QString out;
    if (fm.horizontalAdvance(name) <= width) {
        out = name;
    } else {
        // Only the first line is laid out, to learn where the text wraps. Everything after that
        // point becomes the second line, ended with an ellipsis if it is still too wide.
        QTextLayout layout(name, m_fonts->name);
        layout.beginLayout();
        QTextLine first = layout.createLine();
        first.setLineWidth(width);
        layout.endLayout();
        const int cut = first.textLength();
        out = name.left(cut).trimmed() + u'\n' + fm.elidedText(name.mid(cut).trimmed(), Qt::ElideRight, width);
    }
    *lines = out.contains(u'\n') ? 2 : 1;
    // The cache takes ownership of this copy and may delete it when it makes room, which is why
    // callers get a string by value and not a pointer into the cache.
    m_nameLines.insert(key, new QString(out));
    return out;
}

QSize ItemCardDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &) const
{
    return QSize(std::max(option.rect.width(), 240), kCardHeight);
}

// Two fifths of the card's width, held between 64 and 124, the latter being the card's inner
// height of 148 - 8 - 16. A cell 300 wide gives a card of 292 and a side of 116; from a cell width
// of 318 the side stays at 124.
int ItemCardDelegate::pictureSide(int cellWidth)
{
    const int cardWidth = cellWidth - 8;
    return std::min(kCardHeight - 8 - 2 * kPictureMargin, std::max(64, cardWidth * 2 / 5));
}

// Each box is placed from the one before it. For a cell of 300 by 148 at the origin the card spans
// x 4 to 295, the picture 12 to 127, and the text column starts at 139 with a width of 146.
// QRect's right() and bottom() name the last pixel inside, so gaps added to them come out one
// pixel smaller.
ItemCardDelegate::Geometry ItemCardDelegate::geometry(const QRect &cell)
{
    Geometry g;
    g.card = cell.adjusted(4, 4, -4, -4);
    const int side = pictureSide(cell.width());
    g.picture = QRect(g.card.left() + kPictureMargin, g.card.top() + kPictureMargin, side, side);
    const int x0 = g.picture.right() + 12;
    const int w = std::max(40, g.card.right() - 10 - x0);
    g.name = QRect(x0, g.card.top() + 8, w, 38);
    g.detailRow = QRect(x0, g.name.bottom() + 4, w, 20);
    // Placed from the card's right edge, while the price takes what is left between the text
    // column and the button: 251 - 6 - 139 = 106 in the example above. The lower limits on the
    // widths keep the boxes from turning negative in very narrow cells.
    g.addButton = QRect(g.card.right() - 10 - 34, g.detailRow.bottom() + 6, 34, 34);
    g.priceArea = QRect(x0, g.addButton.top(), std::max(10, g.addButton.left() - 6 - x0), 34);
    g.outOfStockTag = QRect(x0, g.addButton.bottom() + 4, w, 18);
    return g;
}

// The stock is measured first and the group's tag gets the rest. In a box 146 wide with a stock
// text of 40, the group has 146 - (40 + 10 + 6) = 90, of which 80 is for its text. A tag using all
// of it puts the stock at 106, ending exactly at 146.
ItemCardDelegate::DetailRow ItemCardDelegate::detailRow(const QRect &box, const ItemRecord &item)
{
    // Sizes in tenths of a point, for the fitting helper's whole steps; the
    // fonts are made once, as cards are drawn by the hundred while scrolling.
    constexpr int kLargest = 80;
    constexpr int kSmallest = 60;
    // Built inside the function on first use, when the application and its font system are
    // running, and not at program start.
    static const auto made = [](QFont::Weight weight) {
        std::vector<QFont> out;
        for (int tenths = kSmallest; tenths <= kLargest; ++tenths)
            out.push_back(withSize(::Fonts::poppins(13), tenths / 10.0, weight));
        return out;
    };
    static const std::vector<QFont> smallFonts = made(QFont::Medium);
    static const std::vector<QFont> stockFonts = made(QFont::DemiBold);
    // The index is the distance from the smallest size, so 75 tenths is entry 15. Only 60 to 80
    // are valid; the limits given to the fitting helper must stay inside that range.
    const auto small = [](int tenths) -> const QFont & { return smallFonts[std::size_t(tenths - kSmallest)]; };
    const auto stockType = [](int tenths) -> const QFont & { return stockFonts[std::size_t(tenths - kSmallest)]; };
    DetailRow r;
    const bool isStock = item.isStockItem;
    // Room for the coloured dot that paint() sets before the stock. Items without stock tracking
    // get a tag with 10 of padding instead, and sold out items have no stock text, so their group
    // may use the whole row.
    const int dot = isStock && item.stock > 0 ? 10 : 0;
    if (isStock && item.stock > 0) {
        const QString uom = item.stockUom.isEmpty() ? QStringLiteral("units") : item.stockUom;
        r.stockText = Money::formatNumberWithSeparator(item.stock) + u' ' + uom;
        // The stock is a figure with its unit: whole, set smaller when long.
        r.stockFont = stockType(TextFit::pixelSize(r.stockText, box.width() - dot, kLargest, kSmallest, stockType));
    } else if (!isStock) {
        r.stockText = QStringLiteral("No Stock Tracking");
        r.stockFont = small(TextFit::pixelSize(r.stockText, box.width() - 10, kLargest, kSmallest, small));
    }
    const int stockWidth = r.stockText.isEmpty()
                               ? 0
                               : QFontMetrics(r.stockFont).horizontalAdvance(r.stockText) + (isStock ? 0 : 10);
    // The group gets what the stock leaves: set smaller, then cut.
    const QString group = item.itemGroup.isEmpty() ? QStringLiteral("Uncategorized") : item.itemGroup;
    const int groupRoom = box.width() - (stockWidth > 0 ? stockWidth + dot + 6 : 0);
    r.groupFont = small(TextFit::pixelSize(group, groupRoom - 10, kLargest, 65, small));
    const QFontMetrics gm(r.groupFont);
    // With no room for even two letters and an ellipsis the tag is dropped. The check also covers
    // a negative groupRoom, and the stock then starts at the left edge.
    r.group = groupRoom - 10 >= gm.horizontalAdvance(QStringLiteral("Ab…")) ? gm.elidedText(group, Qt::ElideRight, groupRoom - 10)
                                                                            : QString();
    const int groupWidth = r.group.isEmpty() ? 0 : gm.horizontalAdvance(r.group) + 10;
    r.groupTag = QRect(box.left(), box.top() + 1, groupWidth, 18);
    const int x = box.left() + (groupWidth > 0 ? groupWidth + 6 : 0) + dot;
    // right() is the last pixel inside the box, hence the + 1 for the true width left. The outer
    // max keeps the width from going below zero.
    r.stock = QRect(x, box.top(), std::max(0, std::min(stockWidth, box.right() + 1 - x)), box.height());
    return r;
}

// Returns the first size, from the largest down, at which the price fits. When none does, the
// smallest is returned, so the result alone doesn't promise a fit.
QFont ItemCardDelegate::priceFont(const QString &price, int width)
{
    // The sizes a price may take, largest first, made once.
    static const std::vector<std::pair<QFont, QFontMetrics>> sizes = [] {
        std::vector<std::pair<QFont, QFontMetrics>> out;
        // Half point steps from 10.5 to 7.0 make eight sizes; the small tolerance keeps rounding
        // from losing the last one.
        for (qreal pt = kPricePt; pt >= kSmallestPricePt - 0.01; pt -= 0.5) {
            const QFont f = withSize(::Fonts::poppins(13), pt, QFont::Bold);
            out.emplace_back(f, QFontMetrics(f));
        }
        return out;
    }();
    for (const auto &[font, metrics] : sizes)
        if (metrics.horizontalAdvance(price) <= width)
            return font;
    return sizes.back().first;
}

QColor ItemCardDelegate::getItemColor(const QString &name)
{
    static const std::array<QRgb, 6> palette = {Palette::navy, Palette::green, Palette::amber, Palette::red, Palette::navy, Palette::skyBlue};
    // Unsigned arithmetic wraps at 32 bits, as the hash needs. The name "A" hashes to 3289118412,
    // which leaves 0 when divided by 6 and so picks the first entry. Changing the order or length
    // of the palette changes the colours of existing items.
    quint32 h = 2166136261u; // FNV-1a over the UTF-16 code units: the same on every run
    for (const QChar c : name) {
        h ^= c.unicode();
        h *= 16777619u;
    }
    return QColor::fromRgb(palette[h % palette.size()]);
}

// Anything below 10 falls through to orange, zero and negative values included, though paint()
// asks only for stock above zero.
QColor ItemCardDelegate::stockColor(qint64 stock)
{
    if (stock >= 50)
        return kGreen;
    if (stock >= 10)
        return kAmber;
    return kOrange;
}

// The index must come straight from an ItemListModel: behind a proxy model the cast gives null and
// the card stays blank.
void ItemCardDelegate::paint(QPainter *p, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const auto *model = qobject_cast<const ItemListModel *>(index.model());
    if (!model)
        return;
    const ItemRecord &item = model->itemAt(index.row());
    const qint64 cartQty = index.data(ItemListModel::CartQuantityRole).toLongLong();
    // Held quantity counts only when none is in the cart, as the picture has one badge for both.
    const qint64 heldQty = cartQty > 0 ? 0 : index.data(ItemListModel::HeldQuantityRole).toLongLong();
    const bool isStock = item.isStockItem;
    const bool priced = item.price > 0.0;
    const bool available = ItemListModel::isAvailable(item);
    const bool soldOut = isStock && item.stock <= 0;
    // The selling page's font, not the view's: a parent polished by the
    // application style sheet does not pass its font down.
    static const QFont pageFont = ::Fonts::poppins(13);
    const Fonts &f = fonts(pageFont);

    const Geometry g = geometry(option.rect);
    p->save();
    p->setRenderHint(QPainter::Antialiasing, true);

    // Card
    const bool hover = (option.state & QStyle::State_MouseOver) && available;
    const bool focus = option.state & QStyle::State_HasFocus;
    p->drawPixmap(g.card.topLeft(), cardFrame(g.card.size(), hover || focus, deviceRatio(p)));

    paintPicture(p, g.picture, item, soldOut, cartQty, heldQty, f);

    // Name, at most two lines, and "No Price"
    QString name = item.itemName.isEmpty() ? item.itemCode : item.itemName;
    if (name.isEmpty())
        name = QStringLiteral("Unnamed Item");
    // Reserves the tag's 10 of padding and the gap of 6 before it, so the tag fits after whichever
    // line comes last. A text 44 wide takes 60, leaving 86 of a name box of 146.
    const int noPriceWidth = priced ? 0 : f.tagMetrics.horizontalAdvance(QStringLiteral("No Price")) + 16;
    int lines = 1;
    const QString shown = nameLines(name, g.name.width() - noPriceWidth, &lines);
    p->setPen(kText);
    p->setFont(f.name);
    const int lineStep = f.nameMetrics.lineSpacing();
    int lineNo = 0;
    for (const QString &line : shown.split(u'\n')) {
        drawLine(p, QRectF(g.name.left(), g.name.top() + lineNo * lineStep, g.name.width(), lineStep), Qt::AlignLeft | Qt::AlignTop,
                 line, f.nameMetrics);
        ++lineNo;
    }
    if (!priced) {
        // The tag follows the end of the last line and is centred on that line's height.
        const QString lastLine = shown.section(u'\n', -1);
        const int x = g.name.left() + f.nameMetrics.horizontalAdvance(lastLine) + 6;
        const int y = g.name.top() + (lines - 1) * f.nameMetrics.lineSpacing() + (f.nameMetrics.height() - 16) / 2;
        drawTag(p, QPoint(x, y), 16, QStringLiteral("No Price"), Qt::white, kRed, f.tag, f.tagMetrics);
    }

    // Group, then stock or "No Stock Tracking"
    const QString group = item.itemGroup.isEmpty() ? QStringLiteral("Uncategorized") : item.itemGroup;
    const QColor groupColor = Palette::categoryColour(group);
    QColor groupBg = groupColor;
    groupBg.setAlpha(26); // 10 %
    const DetailRow row = detailRow(g.detailRow, item);
    if (!row.group.isEmpty()) {
        const QFontMetrics gm(row.groupFont);
        drawTag(p, row.groupTag.topLeft(), row.groupTag.height(), row.group, groupColor, groupBg, row.groupFont, gm);
    }
    // A stock item with nothing left matches neither branch; the shade over its picture tells that
    // instead.
    if (isStock && item.stock > 0) {
        const QColor c = stockColor(item.stock);
        p->setPen(Qt::NoPen);
        p->setBrush(c);
        // The dot lies within the 10 pixels detailRow() kept free before the stock text, from 9.5
        // to 4.5 left of it.
        p->drawEllipse(QPointF(row.stock.left() - 7, g.detailRow.center().y() + 0.5), 2.5, 2.5);
        p->setPen(c);
        p->setFont(row.stockFont);
        drawLine(p, QRectF(row.stock), Qt::AlignLeft | Qt::AlignVCenter, row.stockText, QFontMetrics(row.stockFont));
    } else if (!isStock) {
        drawTag(p, row.stock.topLeft() + QPoint(0, 1), 18, row.stockText, kHint, QColor(Palette::slate100), row.stockFont,
                QFontMetrics(row.stockFont));
    }

    // Price and the add button
    if (priced) {
        p->setPen(kHint);
        p->setFont(f.priceLabel);
        drawLine(p, QRectF(g.priceArea.left(), g.priceArea.top(), g.priceArea.width(), 14), Qt::AlignLeft | Qt::AlignTop,
                 QStringLiteral("Price"), f.priceLabelMetrics);
        p->setPen(kGreen);
        // Whole, set smaller when long: a price is never cut.
        const QString price = QStringLiteral("UGX ") + Money::formatCurrency(item.price);
        // Common prices fit the prepared font and skip the search through smaller ones. The
        // metrics passed to drawLine() must belong to the font chosen, or the text sits off
        // centre.
        const bool fits = f.priceMetrics.horizontalAdvance(price) <= g.priceArea.width();
        const QFont priceType = fits ? f.price : priceFont(price, g.priceArea.width());
        p->setFont(priceType);
        drawLine(p, QRectF(g.priceArea.left(), g.priceArea.top() + 14, g.priceArea.width(), 20), Qt::AlignLeft | Qt::AlignVCenter,
                 price, fits ? f.priceMetrics : QFontMetrics(priceType));
    }
    // Grey when a press would add nothing: the item cannot be sold, or the cart is locked.
    const bool canAdd = available && !m_addLocked;
    p->setPen(Qt::NoPen);
    p->setBrush(canAdd ? kGreen : kGreyButton);
    p->drawEllipse(g.addButton);
    Icons::paint(*p, Icons::Glyph::Plus, QRectF(g.addButton).adjusted(6, 6, -6, -6), canAdd ? QColor(Qt::white) : kGreyIcon);

    // An item with no price already carries "No Price", so this tag is kept for priced ones.
    if (isStock && priced && !available)
        drawTag(p, g.outOfStockTag.topLeft(), 16, QStringLiteral("Out of Stock"), Qt::white, kAmber, f.tag, f.tagMetrics);

    // The view goes on to use the same painter for other cards, so pen, brush, font and render
    // hints are put back.
    p->restore();
}

// Cached pixmaps are made with this many device pixels per logical one, which keeps them sharp on
// scaled screens. A painter without a device counts as 1.
qreal ItemCardDelegate::deviceRatio(const QPainter *p)
{
    return p->device() ? p->device()->devicePixelRatioF() : 1.0;
}

// The key names everything the drawing depends on; a new input must be added to it, or a stale
// pixmap is returned. The reference points into the hash and may dangle after the next insert, so
// draw with it at once. The same holds for the two functions below.
const QPixmap &ItemCardDelegate::cardFrame(const QSize &size, bool highlighted, qreal dpr) const
{
    const QString key = QStringLiteral("card|%1x%2|%3|%4").arg(size.width()).arg(size.height()).arg(highlighted).arg(dpr);
    auto it = m_shapes.find(key);
    if (it != m_shapes.end())
        return it.value();
    QPixmap pm(size * dpr);
    pm.setDevicePixelRatio(dpr);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setPen(QPen(highlighted ? kPrimary : kBorder, highlighted ? 1.5 : 1.0));
    p.setBrush(Qt::white);
    // Half a pixel inwards, so that a pen one pixel wide covers whole pixels and isn't cut at the
    // pixmap's edge.
    p.drawRoundedRect(QRectF(QPointF(0, 0), QSizeF(size)).adjusted(0.5, 0.5, -0.5, -0.5), 10, 10);
    // The painter must let go of the pixmap before it is copied into the hash.
    p.end();
    return m_shapes.insert(key, pm).value();
}

const QPixmap &ItemCardDelegate::pictureFallback(const QColor &colour, int side, qreal dpr) const
{
    // Keyed by colour and not by item, so items whose names give the same colour share one
    // picture.
    const QString key = QStringLiteral("picture|%1|%2|%3").arg(colour.rgba()).arg(side).arg(dpr);
    auto it = m_shapes.find(key);
    if (it != m_shapes.end())
        return it.value();
    QPixmap pm(QSize(side, side) * dpr);
    pm.setDevicePixelRatio(dpr);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing, true);
    const QRectF r(0, 0, side, side);
    QColor c1 = colour;
    // About 16 % opacity in the top left corner, fading to about 5 % at the bottom right.
    c1.setAlpha(41);
    QColor c2 = colour;
    c2.setAlpha(13);
    QLinearGradient bg(r.topLeft(), r.bottomRight());
    bg.setColorAt(0, c1);
    bg.setColorAt(1, c2);
    p.setPen(Qt::NoPen);
    p.setBrush(bg);
    p.drawRoundedRect(r, 8, 8);
    // The fallback picture: a parcel in the item's colour.
    const qreal glyphSide = std::min(r.width(), r.height()) * 0.5;
    Icons::paint(p, Icons::Glyph::Box,
                 QRectF(r.center().x() - glyphSide / 2, r.center().y() - glyphSide / 2, glyphSide, glyphSide), colour);
    p.end();
    return m_shapes.insert(key, pm).value();
}

const QPixmap &ItemCardDelegate::soldOutShade(int side, const Fonts &f, qreal dpr) const
{
    const QString key = QStringLiteral("soldout|%1|%2").arg(side).arg(dpr);
    auto it = m_shapes.find(key);
    if (it != m_shapes.end())
        return it.value();
    QPixmap pm(QSize(side, side) * dpr);
    pm.setDevicePixelRatio(dpr);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing, true);
    const QRectF r(0, 0, side, side);
    p.setPen(Qt::NoPen);
    p.setBrush(Palette::withAlpha(Palette::black, 110));
    p.drawRoundedRect(r, 8, 8);
    // With the origin moved to the centre, the tag turns about its own middle; its rectangle is
    // therefore laid out around (0, 0).
    p.translate(r.center());
    p.rotate(-12);
    const QString text = QStringLiteral("SOLD OUT");
    const int tw = f.soldOutMetrics.horizontalAdvance(text);
    const QRectF tag(-tw / 2.0 - 8, -10, tw + 16, 20);
    p.setBrush(kRed);
    p.drawRoundedRect(tag, 4, 4);
    p.setPen(Qt::white);
    p.setFont(f.soldOut);
    drawLine(&p, tag, Qt::AlignCenter, text, f.soldOutMetrics);
    p.end();
    return m_shapes.insert(key, pm).value();
}

void ItemCardDelegate::paintPicture(QPainter *p, const QRect &r, const ItemRecord &item, bool soldOut, qint64 cartQty,
                                    qint64 heldQty, const Fonts &f) const
{
    const qreal dpr = deviceRatio(p);
    QImage picture;
    if (m_images && !item.image.isEmpty())
        picture = m_images->image(item.image);

    // Sizes are compared in device pixels: for a box of 116 and a picture with a ratio of 2, only
    // 232 by 232 passes.
    if (!picture.isNull() && picture.size() == QSize(r.size() * picture.devicePixelRatio())) {
        // Already cut to the box, corners rounded: a plain copy.
        p->drawImage(r.topLeft(), picture);
    } else {
        // Drawn as well when a picture of another size follows, so it shows through wherever that
        // picture is transparent.
        p->drawPixmap(r.topLeft(), pictureFallback(getItemColor(item.itemName), r.width(), dpr));
        if (!picture.isNull()) {
            // A picture cut for another box size (the window was resized): scaled once more.
            p->save();
            QPainterPath clip;
            clip.addRoundedRect(QRectF(r), 8, 8);
            // The clip is why save() and restore() surround this part: left in place, it would cut
            // off everything drawn later on the card.
            p->setClipPath(clip);
            // Fills the box and keeps the proportions, cutting what sticks out. A picture twice as
            // wide as high becomes 232 by 116 in a box of 116 and loses 58 on each side.
            const QSizeF s = QSizeF(picture.size()).scaled(QSizeF(r.size()), Qt::KeepAspectRatioByExpanding);
            p->drawImage(QRectF(r.center().x() - s.width() / 2 + 0.5, r.center().y() - s.height() / 2 + 0.5, s.width(),
                                s.height()),
                         picture);
            p->restore();
        }
    }
    if (soldOut)
        p->drawPixmap(r.topLeft(), soldOutShade(r.width(), f, dpr));

    if (!item.isStockItem)
        drawTag(p, r.topLeft() + QPoint(4, 4), 14, QStringLiteral("NON-STOCK"), Qt::white, QColor(Palette::slate), f.tinyTag,
                f.tinyTagMetrics);

    if (cartQty > 0 || heldQty > 0) {
        const bool inCart = cartQty > 0;
        const QColor colour = inCart ? kGreen : kAmber;
        const QString n = QString::number(inCart ? cartQty : heldQty);
        // Of the 24 added to the number, 16 hold the icon on the left and 4 are the right margin,
        // as the text box below sets out; the other 4 are slack around the number.
        const int w = f.badgeMetrics.horizontalAdvance(n) + 24;
        const QRect badge(r.right() - w - 3, r.top() + 3, w, 18);
        p->setPen(Qt::NoPen);
        p->setBrush(colour);
        p->drawRoundedRect(badge, 9, 9);
        const QRectF icon(badge.left() + 4, badge.top() + 3, 12, 12);
        if (inCart)
            Icons::paint(*p, Icons::Glyph::Plus, icon, Qt::white);
        else
            Icons::paint(*p, Icons::Glyph::Pause, icon, Qt::white);
        p->setPen(Qt::white);
        p->setFont(f.badge);
        drawLine(p, badge.adjusted(16, 0, -4, 0), Qt::AlignCenter, n, f.badgeMetrics);
    }
}

// Takes over only tool tips on an ItemListModel; everything else, a null event included, goes to
// the base class. The card's rectangle is handed on, so the tip disappears when the mouse leaves
// it.
bool ItemCardDelegate::helpEvent(QHelpEvent *event, QAbstractItemView *view, const QStyleOptionViewItem &option,
                                 const QModelIndex &index)
{
    const auto *model = qobject_cast<const ItemListModel *>(index.model());
    if (!event || event->type() != QEvent::ToolTip || !model)
        return QStyledItemDelegate::helpEvent(event, view, option, index);
    const ItemRecord &item = model->itemAt(index.row());
    const QString name = item.itemName.isEmpty() ? item.itemCode : item.itemName;
    const QString group = item.itemGroup.isEmpty() ? QStringLiteral("Uncategorized") : item.itemGroup;
    QToolTip::showText(event->globalPos(), name + u'\n' + group, view, option.rect);
    return true;
}

// Acts on the release of the left button. Returning true marks the event as used, which also
// happens for taps on unavailable items and in the gap around the card, so they end here without a
// signal.
bool ItemCardDelegate::editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
                                   const QModelIndex &index)
{
    if (event->type() != QEvent::MouseButtonRelease && event->type() != QEvent::MouseButtonDblClick)
        return QStyledItemDelegate::editorEvent(event, model, option, index);
    const auto *me = static_cast<QMouseEvent *>(event);
    if (me->button() != Qt::LeftButton)
        return false;
    if (event->type() == QEvent::MouseButtonDblClick)
        return true; // a double click is one tap, already handled on its first release
    const bool available = index.data(ItemListModel::AvailableRole).toBool();
    // The same layout as in paint(), from the same rectangle, so a tap is judged against what was
    // drawn.
    const Geometry g = geometry(option.rect);
    if (!available || !g.card.contains(me->position().toPoint()))
        return true;
    // Four pixels more on each side make the target 42 wide instead of 34. While adding is locked,
    // a tap here is swallowed and does not fall through to cardActivated; the rest of the card
    // still reacts.
    if (g.addButton.adjusted(-4, -4, 4, 4).contains(me->position().toPoint())) {
        if (!m_addLocked)
            Q_EMIT quickAddRequested(index);
    } else
        Q_EMIT cardActivated(index);
    return true;
}
