/*
 * Draws queued sales as cards that open on a tap, and turns clicks on them into signals. All
 * geometry comes from layout(), which sizeHint, paint, buttonRect and editorEvent each call
 * afresh, so the height, the picture and the clickable areas agree as long as they pass the same
 * rectangle, font, record and sending flag. Which cards are open is kept here by pending id and
 * read by layout() and paint(). A tap changes that set and emits sizeHintChanged, upon which the
 * view asks for the new height.
 */
#include "ui/pos/ExpandableTransactionCard.h"

#include "core/format/Json.h"
#include "core/format/Money.h"
#include "core/pos/PendingTransaction.h"
#include "core/pos/PendingTransactionListModel.h"
#include "ui/style/Icons.h"
#include "ui/style/Palette.h"

#include <QAbstractItemView>
#include <QFontMetrics>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

namespace {

// Pixel sizes used by layout(). paint() places the contents of an item row and of the summary by
// offsets of its own, so a change to kLine or kSummary needs a look there too: the summary's last
// row starts at 70 and is 22 high, ending at 92 of the 100.
constexpr int kHeaderTile = 40;
constexpr int kGap = 8;
constexpr int kStrip = 34;
constexpr int kChip = 22;
constexpr int kLine = 74;
constexpr int kLineGap = 10;
constexpr int kSummary = 100;
constexpr int kButton = 38;

const QColor kOrange(Palette::orange600);

// How a card is coloured by its standing: a refusal in the colours of a
// failure; a sale that may already be on the server waits for a check, a
// warning, not a failure; a sale still to be sent in the queue's own amber.
struct CardTone {
    QColor tint;      // of the header, faint
    QPen border;
    QColor from, to;  // the status tile's and the badge's gradient
    QColor words;     // of what the card says of its standing
};

// Pending leaves the switch and takes the colours at the end, as its border and tint come from the
// sale's own colours rather than from a warning palette.
CardTone toneOf(PendingTransaction::Standing standing, const SaleColors &c)
{
    switch (standing) {
    case PendingTransaction::Standing::Failed:
        return {c.error, QPen(QColor(Palette::redBlush), 1.5), QColor(Palette::red400), QColor(Palette::red), c.error};
    case PendingTransaction::Standing::ToCheck:
        return {QColor(Palette::amber600), QPen(QColor(Palette::amber300), 1.5), QColor(Palette::amber600),
                QColor(Palette::amber800), QColor(Palette::amber800)};
    case PendingTransaction::Standing::Sending:
        // Nothing is known yet: calm, in the colours of work under way.
        return {QColor(Palette::sky), QPen(QColor(Palette::blue300), 1.5), QColor(Palette::sky), QColor(Palette::sky700),
                QColor(Palette::sky700)};
    case PendingTransaction::Standing::Pending:
        break;
    }
    // Faded on a copy, so the colours handed in stay as they are.
    QColor border = c.border;
    border.setAlphaF(0.8f);
    return {c.primary, QPen(border, 1.0), QColor(Palette::amber400), QColor(Palette::orange600), c.error};
}

QString ugx(double amount)
{
    return QStringLiteral("UGX ") + Money::formatCurrency(amount);
}

// A font set in pixels reports a point size of -1. Its size is then left alone, as adding delta to
// -1 would ask for a meaningless size.
QFont bold(QFont f, int delta = 0)
{
    f.setBold(true);
    if (delta != 0 && f.pointSizeF() > 0)
        f.setPointSizeF(f.pointSizeF() + delta);
    return f;
}

// One point down but not below 7: 9 becomes 8, 7.5 becomes 7. Fonts set in pixels keep their size.
QFont smaller(QFont f)
{
    if (f.pointSizeF() > 0)
        f.setPointSizeF(std::max(7.0, f.pointSizeF() - 1));
    return f;
}

// The text on at most two lines; the second ends in an ellipsis when needed.
QStringList twoLines(const QString &text, const QFontMetrics &fm, int width)
{
    if (fm.horizontalAdvance(text) <= width)
        return {text};
    // Words go onto the first line while they fit. If "Fresh Whole" fits but "Fresh Whole Milk"
    // does not, the first line is "Fresh Whole" and everything from "Milk" on goes to the second,
    // cut there if it is still too wide.
    const QStringList words = text.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    QString first;
    int i = 0;
    for (; i < words.size(); ++i) {
        const QString candidate = first.isEmpty() ? words.at(i) : first + QLatin1Char(' ') + words.at(i);
        if (fm.horizontalAdvance(candidate) > width)
            break;
        first = candidate;
    }
    // Not even the first word fits, so breaking at spaces cannot help and one shortened line is
    // returned.
    if (first.isEmpty())
        return {fm.elidedText(text, Qt::ElideRight, width)};
    const QString rest = words.mid(i).join(QLatin1Char(' '));
    return {first, fm.elidedText(rest, Qt::ElideRight, width)};
}

// The badge beside its title: one word for how the queue counts it.
QString badgeText(PendingTransaction::Standing standing)
{
    switch (standing) {
    case PendingTransaction::Standing::ToCheck:
        return QStringLiteral("TO CHECK");
    case PendingTransaction::Standing::Failed:
        return QStringLiteral("FAILED");
    case PendingTransaction::Standing::Sending:
        return QStringLiteral("SENDING");
    case PendingTransaction::Standing::Pending:
        break;
    }
    return QStringLiteral("PENDING");
}

// A failed sale and one to check are offered a retry and say why; one being
// sent offers nothing that posts it.
bool offersRetry(PendingTransaction::Standing standing)
{
    return standing == PendingTransaction::Standing::Failed || standing == PendingTransaction::Standing::ToCheck;
}

// That a sale is being posted is told by the model through a role of its own, next to the record.
// standing() needs both, so each caller of layout() has to pass this flag along.
bool isSending(const QModelIndex &index)
{
    return index.data(PendingTransactionListModel::SendingRole).toBool();
}

QColor withAlpha(QColor c, double alpha)
{
    c.setAlphaF(static_cast<float>(alpha));
    return c;
}

} // namespace

// The clock is handed in for the age text; with an empty function paint() uses the current time.
ExpandableTransactionCard::ExpandableTransactionCard(std::function<QDateTime()> now, QObject *parent)
    : QStyledItemDelegate(parent)
    , m_now(std::move(now))
{
}

// Open cards are remembered by this id and not by row, so a card stays open when rows above it
// come or go.
QString ExpandableTransactionCard::keyOf(const QJsonObject &record) const
{
    return PendingTransaction::pendingIdOf(record);
}

bool ExpandableTransactionCard::isExpanded(const QJsonObject &record) const
{
    return m_expanded.contains(keyOf(record));
}

// Changes the set only. The card's height changes with it, so whoever calls this must also get the
// view to ask for sizes again, as editorEvent does with sizeHintChanged.
void ExpandableTransactionCard::setExpanded(const QJsonObject &record, bool expanded)
{
    if (expanded)
        m_expanded.insert(keyOf(record));
    else
        m_expanded.remove(keyOf(record));
}

// Walks down the card with y as the next free row of pixels and records a rectangle for each part.
// QRect::bottom() is the last row inside, hence the + 1 before each gap: a chip at y 60 and 22
// high has bottom 81, and the next part starts at 81 + 1 + 8 = 90. Parts that are absent keep a
// null rectangle, which paint() and editorEvent() test for. The height of itemRect is not used, so
// sizeHint may pass 0.
ExpandableTransactionCard::Layout ExpandableTransactionCard::layout(const QRect &itemRect, const QFont &font,
                                                                   const QJsonObject &record, bool sending) const
{
    Layout l;
    const PendingTransaction::Standing standing = PendingTransaction::standing(record, sending);
    // Offered a retry: it failed, or it may be on the server (a sync leaves it
    // alone). Not while a post of it is under way.
    const bool notPending = offersRetry(standing);
    const bool hasAge = PendingTransaction::hasTimestamp(record);
    const int left = itemRect.left() + kMargin + kPadding;
    const int width = std::max(120, itemRect.width() - 2 * (kMargin + kPadding));
    const int right = left + width;
    int y = itemRect.top() + kMargin + kPadding;

    const QFontMetrics titleFm(bold(font, 1));
    const QFontMetrics fm(font);
    const int textLine = std::max(18, fm.height() + 2);

    // Header: tile, title with badge, customer, age, chevron.
    l.tile = QRect(left, y, kHeaderTile, kHeaderTile);
    const int textLeft = l.tile.right() + 12;
    l.chevron = QRect(right - 20, y + 10, 20, 20);
    const QString title = PendingTransaction::title(record);
    const int titleWidth = titleFm.horizontalAdvance(title) + 2;
    // A long title stops 90 pixels short of the chevron to leave room for the badge, which is
    // placed right after the title.
    l.title = QRect(textLeft, y, std::min(titleWidth, l.chevron.left() - textLeft - 90), titleFm.height() + 2);
    const QFontMetrics badgeFm(bold(smaller(font)));
    const int badgeWidth = badgeFm.horizontalAdvance(badgeText(standing)) + 16;
    l.badge = QRect(l.title.right() + 8, y + (l.title.height() - 20) / 2, badgeWidth, 20);
    l.customer = QRect(textLeft, l.title.bottom() + 3, l.chevron.left() - textLeft - 8, textLine);
    if (hasAge)
        l.age = QRect(textLeft, l.customer.bottom() + 1, l.customer.width(), textLine);
    // With large fonts the text column can reach lower than the 40 pixel tile, so the lower of the
    // two ends the header.
    const int headerBottom = std::max(l.tile.bottom(), hasAge ? l.age.bottom() : l.customer.bottom());
    y = headerBottom + 1 + kGap;

    const QFontMetrics chipFm(bold(smaller(font)));
    int chipLeft = left;
    if (notPending && PendingTransaction::retryCount(record) > 0) {
        const QString chip = QStringLiteral("Retry attempt %1").arg(PendingTransaction::retryCount(record));
        l.retryChip = QRect(left, y, chipFm.horizontalAdvance(chip) + 20, kChip);
        chipLeft = l.retryChip.right() + 1 + kGap;
    }
    if (standing == PendingTransaction::Standing::Sending) {
        l.sendingChip = QRect(left, y, std::min(chipFm.horizontalAdvance(QString::fromLatin1(kBeingSent)) + 20, width), kChip);
    } else if (PendingTransaction::mayBeRecorded(record)) {
        // Beside the retry chip where it fits whole, else on a row of its own.
        const int wanted = chipFm.horizontalAdvance(QString::fromLatin1(kMayBeRecorded)) + 20;
        // With left 20, right 320 and a retry chip 110 wide, the next chip would start at 138. One
        // that wants 200 would end at 338, so it goes back to 20 and 30 pixels down; one that
        // wants 150 stays beside it.
        if (chipLeft > left && chipLeft + wanted > right) {
            chipLeft = left;
            y = l.retryChip.bottom() + 1 + kGap;
        }
        l.checkChip = QRect(chipLeft, y, std::min(wanted, right - chipLeft), kChip);
    }
    // Below the chips there are. An absent chip's rectangle has no place (its
    // bottom reads -1 wherever the card is), so it is never measured: a card
    // scrolled up past the list's top would otherwise lay its lower part out
    // from there, pushed down out of reach.
    const QRect chips = l.retryChip.united(l.checkChip).united(l.sendingChip);
    // united() passes over null rectangles, so the result is null only when the card has no chip
    // at all; y then still stands right below the header.
    if (!chips.isNull())
        y = chips.bottom() + 1 + kGap;
    l.strip = QRect(left, y, width, kStrip);
    y = l.strip.bottom() + 1;
    // Runs from the card's top to the end of the strip, so a tap anywhere in the closed part
    // toggles the card and the buttons below lie outside it.
    l.tapArea = QRect(itemRect.left() + kMargin, itemRect.top() + kMargin, itemRect.width() - 2 * kMargin,
                      y - itemRect.top() - kMargin);

    if (isExpanded(record)) {
        // A gap, the divider and a gap. paint() draws the divider at strip.bottom() + 11, which is
        // the one pixel between the two tens.
        y += 10 + 1 + 10;
        const QString error = PendingTransaction::reason(record);
        if (notPending && !error.isEmpty()) {
            // The wrapping width must match the text area in paint(), which leaves 38 pixels on
            // the left for the mark and 10 on the right, 48 together. A reason that wraps to 34
            // pixels gives a box of 54, with 10 above and below; 10000 merely leaves the height
            // open.
            const QRect text = fm.boundingRect(QRect(0, 0, width - 48, 10000), Qt::TextWordWrap, error);
            l.errorBox = QRect(left, y, width, text.height() + 20);
            y = l.errorBox.bottom() + 1 + 10;
        }
        l.itemsHeading = QRect(left, y, width, 22);
        y = l.itemsHeading.bottom() + 1 + 6;
        const int lines = static_cast<int>(PendingTransaction::lines(record).size());
        // Each item takes 74 pixels and a gap of 10, so three items move y by 252 and the last gap
        // separates them from the summary.
        for (int i = 0; i < lines; ++i) {
            l.lines.append(QRect(left, y, width, kLine));
            y += kLine + kLineGap;
        }
        if (lines == 0)
            y += 4;
        l.summary = QRect(left, y, width, kSummary);
        y = l.summary.bottom() + 1 + 12;
        if (notPending) {
            // The delete button takes what the division leaves over, so the row ends flush: a
            // width of 301 gives 145 + 10 + 146.
            const int half = (width - 10) / 2;
            l.retryButton = QRect(left, y, half, kButton);
            l.deleteButton = QRect(left + half + 10, y, width - half - 10, kButton);
        } else {
            l.deleteButton = QRect(left, y, width, kButton);
        }
        y = l.deleteButton.bottom() + 1;
    }
    y += kPadding;
    l.card = QRect(itemRect.left() + kMargin, itemRect.top() + kMargin, itemRect.width() - 2 * kMargin,
                   y - itemRect.top() - kMargin);
    // Measured from itemRect.top(), so the height is the same wherever the card is scrolled to.
    // That is what lets sizeHint lay the card out at 0 and paint() lay it out at its place in the
    // list.
    l.height = y + kMargin - itemRect.top();
    return l;
}

// Gives a null rectangle when the button is not there: both on a closed card, and Retry on a sale
// that is not offered one.
QRect ExpandableTransactionCard::buttonRect(const QRect &itemRect, const QFont &font, const QJsonObject &record,
                                            Button button, bool sending) const
{
    const Layout l = layout(itemRect, font, record, sending);
    return button == Button::Retry ? l.retryButton : l.deleteButton;
}

QSize ExpandableTransactionCard::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const QJsonObject record = index.data(PendingTransactionListModel::RecordRole).toJsonObject();
    int width = option.rect.width();
    // The height depends on the width, since the reason wraps and the check chip may need a row of
    // its own. The viewport's width is therefore preferred to the one in the option, and 480
    // stands in while neither is known.
    if (const auto *view = qobject_cast<const QAbstractItemView *>(option.widget))
        width = view->viewport()->width();
    if (width <= 0)
        width = 480;
    const Layout l = layout(QRect(0, 0, width, 0), option.font, record, isSending(index));
    // No width of its own: the card takes the list's width, whatever it is
    // now (a scroll bar coming after a card opened makes it narrower).
    return {0, l.height};
}

// Lays the card out again for the rectangle it is given and draws from top to bottom. Pen, brush
// and font carry over from one step to the next, so a step moved elsewhere has to bring its own.
void ExpandableTransactionCard::paint(QPainter *p, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const QJsonObject record = index.data(PendingTransactionListModel::RecordRole).toJsonObject();
    const bool sending = isSending(index);
    const Layout l = layout(option.rect, option.font, record, sending);
    const PendingTransaction::Standing standing = PendingTransaction::standing(record, sending);
    const bool notPending = offersRetry(standing);
    const SaleColors &c = m_colors;
    const CardTone tone = toneOf(standing, c);
    const QFont font = option.font;
    const QFontMetrics fm(font);

    p->save();
    p->setRenderHint(QPainter::Antialiasing);

    // The card, its border and the tint of its header.
    QPainterPath cardPath;
    // Inset by half of the widest border, 1.5, so that the stroke along this path stays inside the
    // card's rectangle.
    cardPath.addRoundedRect(QRectF(l.card).adjusted(0.75, 0.75, -0.75, -0.75), 12, 12);
    p->fillPath(cardPath, c.card);
    {
        QLinearGradient tint(l.card.topLeft(), QPointF(l.card.left(), l.tapArea.bottom()));
        tint.setColorAt(0, withAlpha(tone.tint, 0.05));
        tint.setColorAt(1, withAlpha(tone.tint, 0.0));
        p->save();
        // The tint is a plain rectangle and would show outside the rounded corners without the
        // clip, which the inner restore() lifts again.
        p->setClipPath(cardPath);
        p->fillRect(l.tapArea, tint);
        p->restore();
    }
    p->setPen(tone.border);
    p->setBrush(Qt::NoBrush);
    p->drawPath(cardPath);

    // Status tile.
    {
        QLinearGradient g(l.tile.topLeft(), l.tile.bottomRight());
        // Only the tile of a pending sale starts from this yellow; its badge starts from tone.from
        // like the others.
        g.setColorAt(0, standing == PendingTransaction::Standing::Pending ? QColor(Palette::yellowAmber) : tone.from);
        g.setColorAt(1, tone.to);
        QPainterPath tile;
        tile.addRoundedRect(QRectF(l.tile), 10, 10);
        p->fillPath(tile, g);
        // Sending is asked first and gets the sync glyph; a sale offered a retry gets the
        // exclamation mark, and what remains is waiting and gets the clock.
        if (standing == PendingTransaction::Standing::Sending) {
            Icons::paint(*p, Icons::Glyph::Sync, QRectF(l.tile).adjusted(10, 10, -10, -10), Qt::white);
        } else if (notPending) {
            p->setPen(Qt::white);
            p->setFont(bold(font, 4));
            p->drawText(l.tile, Qt::AlignCenter, QStringLiteral("!"));
        } else {
            Icons::paint(*p, Icons::Glyph::Clock, QRectF(l.tile).adjusted(10, 10, -10, -10), Qt::white);
        }
    }

    // Title and badge.
    p->setPen(c.text);
    p->setFont(bold(font, 1));
    p->drawText(l.title, Qt::AlignLeft | Qt::AlignVCenter,
                QFontMetrics(bold(font, 1)).elidedText(PendingTransaction::title(record), Qt::ElideRight, l.title.width()));
    {
        QLinearGradient g(l.badge.topLeft(), l.badge.topRight());
        g.setColorAt(0, tone.from);
        g.setColorAt(1, tone.to);
        QPainterPath badge;
        badge.addRoundedRect(QRectF(l.badge), 10, 10);
        p->fillPath(badge, g);
        p->setPen(Qt::white);
        p->setFont(bold(smaller(font)));
        p->drawText(l.badge, Qt::AlignCenter, badgeText(standing));
    }

    // Customer and age.
    p->setFont(font);
    p->setPen(c.hint);
    Icons::paint(*p, Icons::Glyph::Person, QRectF(l.customer.left(), l.customer.center().y() - 6, 12, 12), c.hint);
    p->drawText(l.customer.adjusted(18, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter,
                fm.elidedText(PendingTransaction::customerName(record), Qt::ElideRight, l.customer.width() - 18));
    // Left empty by layout() for a record without a timestamp, which has no age to show.
    if (!l.age.isEmpty()) {
        Icons::paint(*p, Icons::Glyph::Clock, QRectF(l.age.left(), l.age.center().y() - 6, 12, 12), c.hint);
        const QString age =
            PendingTransaction::ageText(Json::integer(record.value(QLatin1String("timestamp"))), m_now ? m_now() : QDateTime::currentDateTime());
        p->drawText(l.age.adjusted(18, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter, age);
    }

    // Chevron.
    {
        const bool open = isExpanded(record);
        QPainterPath arrow;
        const QRectF r = QRectF(l.chevron).adjusted(5, 7, -5, -7);
        // y grows downwards, so going from the bottom to the top and back points the arrow up for
        // an open card; a closed one points down.
        if (open) {
            arrow.moveTo(r.left(), r.bottom());
            arrow.lineTo(r.center().x(), r.top());
            arrow.lineTo(r.right(), r.bottom());
        } else {
            arrow.moveTo(r.left(), r.top());
            arrow.lineTo(r.center().x(), r.bottom());
            arrow.lineTo(r.right(), r.top());
        }
        p->setPen(QPen(c.hint, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p->drawPath(arrow);
    }

    // A rounded chip of a tint of its colour, its text cut to fit.
    const auto drawChip = [&](const QRect &r, const QColor &colour, double tint, const QString &text) {
        // All three chips are drawn without asking which apply; the absent ones end here.
        if (r.isEmpty())
            return;
        QPainterPath chip;
        chip.addRoundedRect(QRectF(r), 11, 11);
        p->fillPath(chip, withAlpha(colour, tint));
        p->setPen(colour);
        const QFont chipFont = bold(smaller(font));
        p->setFont(chipFont);
        // layout() gives a chip its text's width plus 20 and this allows the chip's width less 16,
        // so a chip at full width has 4 pixels to spare and only one that was narrowed gets an
        // ellipsis. That holds while both use the same text and font.
        p->drawText(r, Qt::AlignCenter, QFontMetrics(chipFont).elidedText(text, Qt::ElideRight, r.width() - 16));
    };
    drawChip(l.retryChip, kOrange, 0.14, QStringLiteral("Retry attempt %1").arg(PendingTransaction::retryCount(record)));
    // It may already be on the server.
    drawChip(l.checkChip, tone.words, 0.12, QString::fromLatin1(kMayBeRecorded));
    drawChip(l.sendingChip, tone.words, 0.12, QString::fromLatin1(kBeingSent));

    // Summary strip.
    const QList<QJsonObject> lines = PendingTransaction::lines(record);
    const double total = PendingTransaction::saleTotal(record);
    {
        QPainterPath strip;
        strip.addRoundedRect(QRectF(l.strip), 8, 8);
        p->fillPath(strip, c.inputBackground);
        p->setFont(font);
        p->setPen(c.hint);
        p->drawText(l.strip.adjusted(12, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter,
                    PendingTransaction::itemCountText(static_cast<int>(lines.size())));
        const QString amount = ugx(total);
        const QFont amountFont = bold(font);
        // Measured so that "Total: " can end 4 pixels before the amount: an amount 90 wide puts
        // its right edge 12 + 90 + 4 = 106 pixels in from the strip's.
        const int amountWidth = QFontMetrics(amountFont).horizontalAdvance(amount);
        p->setFont(amountFont);
        p->setPen(c.success);
        p->drawText(l.strip.adjusted(0, 0, -12, 0), Qt::AlignRight | Qt::AlignVCenter, amount);
        p->setFont(font);
        p->setPen(c.hint);
        p->drawText(l.strip.adjusted(0, 0, -12 - amountWidth - 4, 0), Qt::AlignRight | Qt::AlignVCenter,
                    QStringLiteral("Total: "));
    }

    if (isExpanded(record)) {
        p->setPen(QPen(c.border, 1));
        const int dividerY = l.strip.bottom() + 11;
        p->drawLine(l.strip.left(), dividerY, l.strip.right(), dividerY);

        if (!l.errorBox.isEmpty()) {
            QPainterPath box;
            box.addRoundedRect(QRectF(l.errorBox), 8, 8);
            p->fillPath(box, withAlpha(tone.words, 0.08));
            p->setPen(QPen(withAlpha(tone.words, 0.4), 1));
            p->drawPath(box);
            p->setPen(tone.words);
            p->setFont(bold(font, 1));
            p->drawText(QRect(l.errorBox.left() + 10, l.errorBox.top() + 8, 20, 20), Qt::AlignCenter,
                        QStringLiteral("!"));
            p->setFont(font);
            // The same margins as in layout(), 38 + 10 across and 10 + 10 down. Other margins
            // would wrap the reason differently from how it was measured and could push it out of
            // its box.
            p->drawText(l.errorBox.adjusted(38, 10, -10, -10), Qt::TextWordWrap, PendingTransaction::reason(record));
        }

        p->setPen(c.text);
        p->setFont(bold(font));
        p->drawText(l.itemsHeading, Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("Item Details"));

        const QFont small = smaller(font);
        const QFontMetrics smallFm(small);
        // Both lists come from PendingTransaction::lines() of the same record; checking both sizes
        // keeps the two lookups below within bounds.
        for (int i = 0; i < lines.size() && i < l.lines.size(); ++i) {
            const QJsonObject &line = lines.at(i);
            const QRect r = l.lines.at(i);
            QPainterPath row;
            row.addRoundedRect(QRectF(r), 8, 8);
            p->fillPath(row, c.inputBackground);
            p->setPen(QPen(c.border, 1));
            p->drawPath(row);

            const qint64 qty = Json::integer(line.value(QLatin1String("qty")));
            const double rate = Json::number(line.value(QLatin1String("discountedRate")));
            const QString name = Json::text(line.value(QLatin1String("name")), QStringLiteral("Unknown Item"));
            const QString code = Json::text(line.value(QLatin1String("item_code")), QStringLiteral("N/A"));
            QString uom = Json::text(line.value(QLatin1String("uom")));
            // Covers a unit that is there but blank as well as one that is absent.
            if (uom.isEmpty())
                uom = QStringLiteral("PCS");

            const QRect square(r.left() + 10, r.top() + 10, 34, 34);
            QPainterPath sq;
            sq.addRoundedRect(QRectF(square), 8, 8);
            p->fillPath(sq, withAlpha(c.primary, 0.12));
            p->setPen(c.primary);
            p->setFont(bold(font));
            p->drawText(square, Qt::AlignCenter, QString::number(qty));

            // The row's amount is worked out here from the discounted rate: 3 at 2500 give 7500.
            const QString amount = ugx(rate * static_cast<double>(qty));
            const QString each = Money::formatCurrency(rate) + QStringLiteral(" each");
            // The column is as wide as the wider of its two texts, so neither is cut. The name
            // gets the space between the square and this column, though at least 40 pixels.
            const int rightWidth = std::max(QFontMetrics(bold(font)).horizontalAdvance(amount), smallFm.horizontalAdvance(each));
            const QRect rightCol(r.right() - 10 - rightWidth, r.top() + 8, rightWidth, 36);
            // Still in the bold font set for the quantity, the one the amount was measured in
            // above.
            p->setPen(c.success);
            p->drawText(QRect(rightCol.left(), rightCol.top(), rightWidth, 18), Qt::AlignRight | Qt::AlignVCenter, amount);
            p->setFont(small);
            p->setPen(c.hint);
            p->drawText(QRect(rightCol.left(), rightCol.top() + 18, rightWidth, 16), Qt::AlignRight | Qt::AlignVCenter, each);

            const int nameLeft = square.right() + 10;
            const int nameWidth = std::max(40, rightCol.left() - 10 - nameLeft);
            const QStringList nameLines = twoLines(name, fm, nameWidth);
            p->setFont(font);
            p->setPen(c.text);
            // Moves down by one line per line of the name, so the code sits right below a name of
            // one line or two.
            int ny = r.top() + 6;
            for (const QString &t : nameLines) {
                p->drawText(QRect(nameLeft, ny, nameWidth, fm.height()), Qt::AlignLeft | Qt::AlignVCenter, t);
                ny += fm.height();
            }
            p->setFont(small);
            p->setPen(c.hint);
            p->drawText(QRect(nameLeft, ny, nameWidth, smallFm.height()), Qt::AlignLeft | Qt::AlignVCenter,
                        smallFm.elidedText(QStringLiteral("Code: ") + code, Qt::ElideRight, nameWidth));

            int cx = nameLeft;
            // Counted up from the row's bottom, so the chips keep their place however many lines
            // the name takes.
            const int cy = r.bottom() - 8 - 18;
            for (const QString &chipText : {QStringLiteral("Qty: %1").arg(qty),
                                            QStringLiteral("Rate: UGX ") + Money::formatCurrency(rate),
                                            QStringLiteral("UOM: ") + uom}) {
                const QRect chipRect(cx, cy, smallFm.horizontalAdvance(chipText) + 14, 18);
                QPainterPath chip;
                chip.addRoundedRect(QRectF(chipRect), 9, 9);
                p->fillPath(chip, c.card);
                p->setPen(QPen(c.border, 1));
                p->drawPath(chip);
                p->setPen(c.hint);
                p->drawText(chipRect, Qt::AlignCenter, chipText);
                // Each chip is as wide as its own text, so the next starts from its right edge: a
                // chip 60 wide at 100 ends at 159 and the next begins at 165.
                cx = chipRect.right() + 6;
            }
        }

        // Payment summary: both rows show the sum of the lines.
        {
            const QRect s = l.summary;
            QPainterPath box;
            box.addRoundedRect(QRectF(s), 8, 8);
            p->fillPath(box, c.inputBackground);
            p->setPen(QPen(c.border, 1));
            p->drawPath(box);
            p->setPen(c.text);
            p->setFont(bold(font));
            p->drawText(QRect(s.left() + 12, s.top() + 8, s.width() - 24, 20), Qt::AlignLeft | Qt::AlignVCenter,
                        QStringLiteral("Payment Summary"));
            p->setFont(font);
            p->setPen(c.hint);
            const QRect subtotal(s.left() + 12, s.top() + 34, s.width() - 24, 20);
            p->drawText(subtotal, Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("Subtotal:"));
            p->setPen(c.text);
            p->drawText(subtotal, Qt::AlignRight | Qt::AlignVCenter, ugx(total));
            p->setPen(QPen(c.border, 1));
            p->drawLine(s.left() + 12, s.top() + 62, s.right() - 12, s.top() + 62);
            const QRect totalRow(s.left() + 12, s.top() + 70, s.width() - 24, 22);
            p->setPen(c.text);
            p->setFont(bold(font));
            p->drawText(totalRow, Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("Total Amount:"));
            p->setPen(c.success);
            p->drawText(totalRow, Qt::AlignRight | Qt::AlignVCenter, ugx(total));
        }

        // Actions.
        p->setFont(bold(font));
        // The retry button has a rectangle only for a sale that failed or is to be checked, while
        // an open card always has the delete button, at full width when it stands alone.
        if (!l.retryButton.isEmpty()) {
            QPainterPath b;
            b.addRoundedRect(QRectF(l.retryButton), 8, 8);
            p->fillPath(b, c.green);
            p->setPen(Qt::white);
            p->drawText(l.retryButton, Qt::AlignCenter, QStringLiteral("Retry Transaction"));
        }
        QPainterPath del;
        del.addRoundedRect(QRectF(l.deleteButton).adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
        p->setPen(QPen(c.error, 1.2));
        p->setBrush(Qt::NoBrush);
        p->drawPath(del);
        p->setPen(c.error);
        p->drawText(l.deleteButton, Qt::AlignCenter, QStringLiteral("Delete Transaction"));
    }
    p->restore();
}

// Acts on the release of the left button and lays the card out once more to find what was hit, as
// nothing is kept from painting. Returning true tells the view that the event was used; a click
// between the parts returns false.
bool ExpandableTransactionCard::editorEvent(QEvent *event, QAbstractItemModel *model,
                                            const QStyleOptionViewItem &option, const QModelIndex &index)
{
    if (event->type() != QEvent::MouseButtonRelease)
        return QStyledItemDelegate::editorEvent(event, model, option, index);
    const auto *mouse = static_cast<QMouseEvent *>(event);
    if (mouse->button() != Qt::LeftButton)
        return false;
    const QJsonObject record = index.data(PendingTransactionListModel::RecordRole).toJsonObject();
    const Layout l = layout(option.rect, option.font, record, isSending(index));
    const QPoint at = mouse->position().toPoint();
    if (l.tapArea.contains(at)) {
        // The set is changed before the signals go out, because the view answers sizeHintChanged
        // by asking for sizes, and layout() must already see the new state.
        setExpanded(record, !isExpanded(record));
        Q_EMIT sizeHintChanged(index);
        Q_EMIT expandedChanged(index);
        return true;
    }
    if (!l.retryButton.isEmpty() && l.retryButton.contains(at)) {
        // Sends the record held here and not the index, so the signal's argument stays good even
        // if a receiver removes the row.
        Q_EMIT retryRequested(record);
        return true;
    }
    if (!l.deleteButton.isEmpty() && l.deleteButton.contains(at)) {
        Q_EMIT deleteRequested(record);
        return true;
    }
    return false;
}
