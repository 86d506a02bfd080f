/*
 * Draws each material transfer as a card in a list view and tells the view how tall that card is.
 * sizeHint and paint both look the transfer up in the model by row and share the layout constants,
 * so a change to one has to be matched in the other. paint works from the right edge inwards to
 * learn how much width is left for text, then goes down the card: name and badge, owner and date,
 * route, and finally the panel of item chips. Colours and the drawing helpers come from the base
 * class.
 */
#include "ui/transfers/MaterialTransferCardDelegate.h"
#include "core/format/Decimal.h"
#include "core/format/Counted.h"
#include "ui/style/Icons.h"

#include "core/transfers/MaterialTransferListModel.h"
#include "ui/style/Palette.h"

#include <QPainter>
#include <QPainterPath>

namespace {

constexpr int kCardBase = 96;
constexpr int kChipBox = 40;
constexpr int kMoreLine = 20;
// Added to the height in sizeHint and taken off the bottom again in paint, which leaves 8 empty
// pixels between one card and the next.
constexpr int kGap = 8;

} // namespace

namespace MaterialTransferKind {

// The badge and the accent both ask this function, so the word and the colour on a card always
// agree. An empty type counts as a receipt.
bool isTransfer(const MaterialTransfer &t)
{
    return t.stockEntryType.toLower().contains(QLatin1String("transfer"));
}

QString badge(const MaterialTransfer &t)
{
    return isTransfer(t) ? QStringLiteral("TRANSFER") : QStringLiteral("RECEIVED");
}

QColor accent(const MaterialTransfer &t)
{
    return QColor(isTransfer(t) ? Palette::sky : Palette::green800);
}

} // namespace MaterialTransferKind

// The model is kept by reference, so it has to outlive the delegate.
MaterialTransferCardDelegate::MaterialTransferCardDelegate(const MaterialTransferListModel &model, QObject *parent)
    : MaterialCardDelegate(parent)
    , m_model(model)
{
}

QString MaterialTransferCardDelegate::lineChipText(const MaterialTransferLine &line)
{
    // All three values are filled in by one arg call, so a percent sign followed by a digit inside
    // an item code is not taken for a placeholder.
    return QStringLiteral("%1 (%2 %3)").arg(line.itemCode, Decimal::quantity(line.shownQty()), line.uom);
}

QString MaterialTransferCardDelegate::moreItemsText(const MaterialTransfer &t)
{
    return MaterialCardDelegate::moreItemsText(t.items.size());
}

QString MaterialTransferCardDelegate::routeText(const MaterialTransfer &t)
{
    return t.sourceWarehouse() + QStringLiteral(" → ") + t.targetWarehouse();
}

QSize MaterialTransferCardDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    // A view may ask before it has laid out its rows, with an empty rectangle; 600 is used as the
    // width then.
    const int width = option.rect.width() > 0 ? option.rect.width() : 600;
    const MaterialTransfer *t = m_model.transferAt(index.row());
    // A row without a transfer gets no height, and paint draws nothing for it.
    if (!t)
        return {width, 0};
    return {width, cardHeight(kCardBase, kChipBox, kMoreLine, t->items.size()) + kGap};
}

void MaterialTransferCardDelegate::paint(QPainter *p, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const MaterialTransfer *t = m_model.transferAt(index.row());
    if (!t)
        return;
    p->save();
    p->setRenderHint(QPainter::Antialiasing);
    const QRect rect = option.rect.adjusted(0, 0, -2, -kGap);
    const QColor accent = MaterialTransferKind::accent(*t);
    // The half-pixel inset puts the one-pixel outline on whole pixels; with antialiasing it would
    // otherwise blur across two.
    const QRectF box = QRectF(rect).adjusted(0.5, 0.5, -0.5, -0.5);
    roundedFill(p, box, 12, m_colors.card, QPen(tinted(accent, 51), 1));
    // The short accent bar at the left edge.
    roundedFill(p, QRectF(rect.left() + 1, rect.top() + 16, 4, 44), 2, accent);

    const QFont base = sized(QFont(option.font.family().isEmpty() ? QStringLiteral("Inter") : option.font.family()), 13);
    const QFont bold = sized(base, 15, QFont::Bold);
    const QFont small = sized(base, 12);
    const int left = rect.left() + 18;
    // From here on, right is the edge of the space still free and moves left as items are placed.
    // For a 600 pixel row starting at 0 it begins at 585 and is 557 after the arrow; a count pill
    // of 60 leaves 487, so textWidth is 487 - 18 = 469.
    int right = rect.right() - 12;

    // Right: arrow and line count.
    Icons::paint(*p, Icons::Glyph::ChevronRight, QRectF(right - 20, rect.top() + 30, 20, 20),
                                 m_colors.hint);
    right -= 28;
    const QString count = Counted::of(t->items.size(), QStringLiteral("item"), QStringLiteral("items"));
    const QFont countFont = sized(base, 12, QFont::DemiBold);
    const int countWidth = QFontMetrics(countFont).horizontalAdvance(count) + 16;
    pillFrom(p, right - countWidth, rect.top() + 28, 24, count, countFont, m_colors.text, m_colors.inputBg);
    right -= countWidth + 10;
    const int textWidth = right - left;

    // Name and kind badge.
    p->setFont(bold);
    p->setPen(m_colors.text);
    // 120 pixels are held back for the badge. With a textWidth of 469 the name is cut at 349.
    const QString name = QFontMetrics(bold).elidedText(t->name, Qt::ElideRight, textWidth - 120);
    const int nameWidth = QFontMetrics(bold).horizontalAdvance(name);
    p->drawText(QRect(left, rect.top() + 10, nameWidth + 2, 22), Qt::AlignLeft | Qt::AlignVCenter, name);
    // Placed after the measured, possibly shortened name, so the badge follows a short name
    // closely instead of standing in a fixed column.
    const int badgeLeft = left + nameWidth + 10;
    const QRect icon(badgeLeft + 6, rect.top() + 14, 14, 14);
    const QString badgeText = MaterialTransferKind::badge(*t);
    const QFont badgeFont = sized(base, 10, QFont::Bold);
    const int badgeWidth = QFontMetrics(badgeFont).horizontalAdvance(badgeText) + 30;
    roundedFill(p, QRect(badgeLeft, rect.top() + 11, badgeWidth, 20), 10, tinted(accent, 30));
    Icons::paint(*p, Icons::Glyph::Box, icon, accent);
    p->setFont(badgeFont);
    p->setPen(accent);
    p->drawText(QRect(badgeLeft + 22, rect.top() + 11, badgeWidth - 24, 20), Qt::AlignLeft | Qt::AlignVCenter, badgeText);

    // Owner and date.
    p->setFont(small);
    const QFontMetrics sfm(small);
    const QString date = t->formattedPostingDate();
    const int dateWidth = sfm.horizontalAdvance(date) + 22;
    Icons::paint(*p, Icons::Glyph::Person, QRectF(left, rect.top() + 38, 14, 14), m_colors.hint);
    p->setPen(m_colors.hint);
    // The owner gets what the date leaves over, but at least 40 pixels. With a textWidth of 469
    // and a dateWidth of 92 that is 347; with a textWidth of 150 the result of 28 is raised to 40.
    const int ownerWidth = std::max(40, textWidth - dateWidth - 30);
    p->drawText(QRect(left + 18, rect.top() + 36, ownerWidth, 18), Qt::AlignLeft | Qt::AlignVCenter,
                sfm.elidedText(t->owner, Qt::ElideRight, ownerWidth));
    // The smaller of the allowed and the real width is used, so the date moves up to a short owner
    // name and stays clear of a shortened one.
    const int dateLeft = left + 18 + std::min(ownerWidth, sfm.horizontalAdvance(t->owner)) + 14;
    Icons::paint(*p, Icons::Glyph::Calendar, QRectF(dateLeft, rect.top() + 38, 14, 14),
                                 m_colors.hint);
    p->drawText(QRect(dateLeft + 18, rect.top() + 36, dateWidth, 18), Qt::AlignLeft | Qt::AlignVCenter, date);

    // Route.
    p->setPen(m_colors.text);
    p->setFont(sized(base, 13, QFont::DemiBold));
    p->drawText(QRect(left, rect.top() + 60, textWidth, 20), Qt::AlignLeft | Qt::AlignVCenter,
                QFontMetrics(p->font()).elidedText(routeText(*t), Qt::ElideRight, textWidth));

    if (t->items.isEmpty()) {
        // This early way out needs its own restore, or the saved painter state would leak into the
        // next card.
        p->restore();
        return;
    }
    // The panel starts 88 pixels below the card's top and is 36 tall, or 56 when the line about
    // further items is shown. The same emptiness test decides below whether that line is drawn.
    const QRect lines(left, rect.top() + kCardBase - 8, rect.right() - 12 - left,
                      kChipBox - 4 + (moreItemsText(*t).isEmpty() ? 0 : kMoreLine));
    roundedFill(p, lines, 8, m_colors.inputBg);
    int x = lines.left() + 8;
    const QFont chipFont = sized(base, 11, QFont::DemiBold);
    for (qsizetype i = 0; i < std::min<qsizetype>(kShownLines, t->items.size()); ++i)
        x = pillFrom(p, x, lines.top() + 7, 22, lineChipText(t->items.at(i)), chipFont, accent, tinted(accent, 28)) + 6;
    const QString more = moreItemsText(*t);
    if (!more.isEmpty()) {
        QFont italic = sized(base, 11);
        italic.setItalic(true);
        p->setFont(italic);
        p->setPen(m_colors.hint);
        p->drawText(QRect(lines.left() + 10, lines.top() + 32, lines.width() - 20, 18), Qt::AlignLeft | Qt::AlignVCenter,
                    more);
    }
    p->restore();
}
