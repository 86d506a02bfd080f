/*
 * Lays out one form for an item's unit, rate and quantity and keeps it in step with a single rules
 * object. The constructor creates the widgets once; from then on a click, an edit or an accepted
 * tap on a card changes the rules first and then calls refresh(), which copies their answers back
 * into the widgets. The widgets hold no decisions of their own, and the cards read the same rules
 * by reference whenever they paint. A derived dialog supplies confirm(), which the confirm button
 * reaches only while the rules allow it.
 */
#include "ui/pos/UomDialogBase.h"

#include "core/format/Cents.h"
#include "ui/widgets/GivingScrollArea.h"
#include "ui/widgets/LayoutTools.h"
#include "ui/style/Icons.h"
#include "ui/style/Palette.h"
#include "ui/style/AppStyle.h"
#include "ui/widgets/FigureReason.h"

#include <QButtonGroup>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {

// Ready-made colours for the painter and the badges. The stylesheets take theirs by name instead,
// as in "@navy", through Palette::sheet().
const QColor kNavy{Palette::navy};
const QColor kGreen{Palette::green};
const QColor kAmber{Palette::orange};
const QColor kRed{Palette::red};
const QColor kGrey{Palette::grey500};
const QColor kText{Palette::slate900};
const QColor kMid{Palette::slate500};
const QColor kBorder{Palette::slate200};

// A QLabel guesses by default whether its text is markup. Plain text is forced so that an item or
// unit name such as "<b>5" appears exactly as written.
QLabel *plainLabel(const QString &text, QWidget *parent)
{
    auto *l = new QLabel(text, parent);
    l->setTextFormat(Qt::PlainText);
    return l;
}

// The background is the text's own colour at alpha 30 of 255. HexArgb keeps that alpha in the
// name, as "#1e" followed by the colour; the usual "#rrggbb" form would drop it and leave the text
// invisible on its own colour.
QLabel *badge(QWidget *parent, const QColor &c)
{
    QLabel *l = plainLabel({}, parent);
    l->setStyleSheet(QStringLiteral("color: %1; background: %2; border-radius: 8px; padding: 2px 8px; font-weight: 600;")
                         .arg(c.name(), QColor(c.red(), c.green(), c.blue(), 30).name(QColor::HexArgb)));
    return l;
}

// The "#UomPanel" selector keeps the border on the frame itself; without a selector the rule would
// reach the labels inside too. Each panel gets the same object name, so a search by that name
// can't tell them apart.
QFrame *panel(QWidget *parent)
{
    auto *f = new QFrame(parent);
    f->setObjectName(QStringLiteral("UomPanel"));
    f->setStyleSheet(Palette::sheet(QStringLiteral("#UomPanel { background: @slate50; border: 1px solid @slate200; border-radius: 10px; }")));
    return f;
}

QPushButton *button(const QString &text, QWidget *parent)
{
    auto *b = new QPushButton(text, parent);
    // No button answers Enter: a field's Enter must not confirm the dialog.
    b->setAutoDefault(false);
    b->setDefault(false);
    return b;
}

// The item's name on at most two lines, cut with an ellipsis.
QString twoLines(const QString &text, const QFontMetrics &fm, int width)
{
    if (fm.horizontalAdvance(text) <= width)
        return text;
    // Break at the last blank that lets the first line fit.
    qsizetype cut = text.size();
    // Each round steps back to an earlier blank, or to -1 when there is none. If only "Fresh Milk"
    // of "Fresh Milk 500 ml" fits, cut goes 17, 14, 10. Testing cut > 0 first also keeps -1 from
    // being passed as the start, where lastIndexOf() would read it as the end of the text.
    while (cut > 0 && fm.horizontalAdvance(text.left(cut)) > width)
        cut = text.lastIndexOf(u' ', cut - 1);
    // No usable blank: the first word alone is too wide, or the only blank left is at the very
    // start. The name then stays on one line and is cut.
    if (cut <= 0)
        return fm.elidedText(text, Qt::ElideRight, width);
    // The rest still begins with the blank it was broken at, so it is trimmed before measuring;
    // the second line would otherwise be indented.
    return text.left(cut) + u'\n' + fm.elidedText(text.mid(cut).trimmed(), Qt::ElideRight, width);
}

} // namespace

// ---------------------------------------------------------------- dialog

UomDialogBase::UomDialogBase(QWidget *anchor, UomDialogRules rules)
    : BarrierDialog(anchor)
    , m_rules(std::move(rules))
{
    setObjectName(QStringLiteral("UomDialog"));
    setCardWidth(460);
    // refresh() dereferences the widgets that build() creates, so this order is fixed. Neither
    // calls confirm() here, which is still pure virtual while this constructor runs; build() only
    // connects it to a click.
    build();
    refresh();
}

// Runs once, from the constructor. Title, name, stock badge and unit count get their text here and
// are not touched by refresh(), so what they show must not depend on later input.
void UomDialogBase::build()
{
    QWidget *c = card();
    QVBoxLayout *col = body();
    col->setSpacing(10);

    // Header.
    m_title = plainLabel(m_rules.title(), c);
    m_title->setObjectName(QStringLiteral("UomTitle"));
    m_title->setStyleSheet(Palette::sheet(QStringLiteral("color: @slate500; font-weight: 700; letter-spacing: 1px;")));
    m_name = plainLabel({}, c);
    m_name->setObjectName(QStringLiteral("UomItemName"));
    QFont nf = m_name->font();
    nf.setPixelSize(18);
    nf.setWeight(QFont::Bold);
    m_name->setFont(nf);
    // The metrics come from the bold 18-pixel font just set, since a lighter font would break the
    // name too late. The 400 pixels leave 60 of the card's width of 460.
    m_name->setText(twoLines(m_rules.headerName(), QFontMetrics(nf), 400));
    m_stockBadge = badge(c, m_rules.isStockItem() ? kGreen : kAmber);
    m_stockBadge->setObjectName(QStringLiteral("UomStockBadge"));
    m_stockBadge->setText(m_rules.stockBadge());
    col->addWidget(m_title);
    col->addWidget(m_name);
    col->addWidget(m_stockBadge, 0, Qt::AlignLeft);

    // Between the header and the buttons the form scrolls when the window
    // leaves the card less than its height: its parts are never laid over
    // each other (a reason line over the quantity's "−").
    auto *form = new QWidget;
    form->setObjectName(QStringLiteral("UomForm"));
    form->setAutoFillBackground(false);
    auto *formColumn = new QVBoxLayout(form);
    formColumn->setContentsMargins(0, 0, 0, 0);
    formColumn->setSpacing(10);
    auto *formScroll = new GivingScrollArea(0, c);
    formScroll->setObjectName(QStringLiteral("UomScroll"));
    formScroll->setStyleSheet(QStringLiteral("QScrollArea#UomScroll, QWidget#UomForm { background: transparent; }"));
    formScroll->viewport()->setAutoFillBackground(false);
    // The rows that follow go into the scrolled form, no longer into the card's own column.
    // Widgets made with c as parent are moved under the form when its layout takes them in.
    col = formColumn;

    // Rate segments.
    m_standard = button(QStringLiteral("Standard Rate"), c);
    m_customButton = button(QStringLiteral("Custom Rate"), c);
    for (QPushButton *b : {m_standard, m_customButton}) {
        b->setCheckable(true);
        b->setMinimumHeight(34);
        b->setStyleSheet(Palette::sheet(QStringLiteral("QPushButton { border: 1px solid @navy; border-radius: 8px; color: @navy; }"
                                        "QPushButton:checked { background: @navy; color: white; }")));
    }
    auto *segments = new QHBoxLayout;
    segments->addWidget(m_standard);
    segments->addWidget(m_customButton);
    col->addLayout(segments);
    // A checkable button toggles itself on a click, so pressing the segment that is already on
    // would switch it off. No button group guards the pair; refresh() sets both again from
    // isCustomMode().
    connect(m_standard, &QPushButton::clicked, this, [this] {
        m_rules.chooseStandardRate();
        refresh();
    });
    connect(m_customButton, &QPushButton::clicked, this, [this] {
        m_rules.chooseCustomRate();
        refresh();
    });

    // Custom-rate panel.
    m_customPanel = panel(c);
    auto *cp = new QVBoxLayout(m_customPanel);
    cp->addWidget(plainLabel(QStringLiteral("Custom Rate"), m_customPanel));
    auto *rateRow = new QHBoxLayout;
    rateRow->addWidget(plainLabel(QStringLiteral("UGX "), m_customPanel));
    m_rateField = new QLineEdit(m_customPanel);
    m_rateField->setObjectName(QStringLiteral("UomRateField"));
    // The hints only steer an on-screen keyboard. Other characters can still be typed or pasted,
    // and the rules have to judge them.
    m_rateField->setInputMethodHints(Qt::ImhDigitsOnly | Qt::ImhPreferNumbers);
    m_rateField->setProperty("variant", QStringLiteral("field"));
    m_rateField->setMinimumHeight(36);
    rateRow->addWidget(m_rateField, 1);
    cp->addLayout(rateRow);
    // The rate's reason, in a line whose room is kept.
    m_rateWarning = FigureReason::make(m_customPanel, QStringLiteral("UomRateWarning"));
    cp->addWidget(m_rateWarning);
    m_standardRate = plainLabel({}, m_customPanel);
    AppStyle::setVariant(m_standardRate, "tone", "hint");
    cp->addWidget(m_standardRate);
    // Kept in place under a standard rate too: pressing "Custom Rate" moves
    // none of the buttons around it.
    Kit::keepRoom(m_customPanel);
    col->addWidget(m_customPanel);
    // textEdited fires for the user's edits but not for setText(), so refresh() can write to the
    // field without feeding that text back into the rules.
    connect(m_rateField, &QLineEdit::textEdited, this, [this](const QString &text) {
        m_rules.typeRate(text);
        refresh();
    });

    // Total.
    auto *totalBox = panel(c);
    auto *tb = new QHBoxLayout(totalBox);
    tb->addWidget(plainLabel(QStringLiteral("Total Amount:"), totalBox));
    m_total = plainLabel({}, totalBox);
    m_total->setObjectName(QStringLiteral("UomTotal"));
    QFont tf = m_total->font();
    tf.setPixelSize(18);
    tf.setWeight(QFont::Bold);
    m_total->setFont(tf);
    tb->addStretch(1);
    tb->addWidget(m_total);
    col->addWidget(totalBox);

    // Quantity.
    auto *qp = panel(c);
    auto *ql = new QVBoxLayout(qp);
    auto *qhead = new QHBoxLayout;
    qhead->addWidget(plainLabel(QStringLiteral("Quantity"), qp));
    qhead->addStretch(1);
    m_maxBadge = badge(qp, kNavy);
    m_maxBadge->setObjectName(QStringLiteral("UomMaxBadge"));
    qhead->addWidget(m_maxBadge);
    ql->addLayout(qhead);
    auto *qrow = new QHBoxLayout;
    m_minus = button(QStringLiteral("−"), qp);
    m_plus = button(QStringLiteral("+"), qp);
    m_minus->setObjectName(QStringLiteral("UomMinus"));
    m_plus->setObjectName(QStringLiteral("UomPlus"));
    m_quantityField = new QLineEdit(qp);
    m_quantityField->setObjectName(QStringLiteral("UomQuantityField"));
    m_quantityField->setAlignment(Qt::AlignCenter);
    m_quantityField->setInputMethodHints(Qt::ImhDigitsOnly | Qt::ImhPreferNumbers);
    // No filter: what is typed stays, and a text that is no whole quantity
    // (a fraction, a sign, a letter) says why under the field.
    m_quantityField->setProperty("variant", QStringLiteral("field"));
    m_quantityField->setFixedHeight(36);
    for (QPushButton *b : {m_minus, m_plus}) {
        b->setFixedSize(40, 36);
        b->setProperty("variant", QStringLiteral("stepper"));
        b->setCursor(Qt::PointingHandCursor);
    }
    qrow->addWidget(m_minus);
    qrow->addWidget(m_quantityField, 1);
    qrow->addWidget(m_plus);
    ql->addLayout(qrow);
    m_quantityProblem = FigureReason::make(qp, QStringLiteral("UomQuantityProblem"));
    ql->addWidget(m_quantityProblem);
    m_conversion = plainLabel({}, qp);
    m_conversion->setObjectName(QStringLiteral("UomConversion"));
    m_conversion->setWordWrap(true);
    AppStyle::setVariant(m_conversion, "tone", "hint");
    // Two lines whatever the unit chosen says: choosing one moves nothing.
    m_conversion->ensurePolished();
    // The height comes from the label's font, which styling may change, hence the polishing first.
    // A line spacing of 16 gives a fixed 32 pixels; a third wrapped line would not be visible.
    m_conversion->setFixedHeight(2 * m_conversion->fontMetrics().lineSpacing());
    m_conversion->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    ql->addWidget(m_conversion);
    col->addWidget(qp);
    connect(m_minus, &QPushButton::clicked, this, [this] {
        m_rules.decrease();
        refresh();
    });
    connect(m_plus, &QPushButton::clicked, this, [this] {
        m_rules.increase();
        refresh();
    });
    connect(m_quantityField, &QLineEdit::textEdited, this, [this](const QString &text) {
        m_rules.typeQuantity(text);
        refresh();
    });

    // Units.
    m_unitList = new QFrame(c);
    m_unitList->setObjectName(QStringLiteral("UomUnitList"));
    auto *ul = new QVBoxLayout(m_unitList);
    ul->setContentsMargins(0, 0, 0, 0);
    auto *uhead = new QHBoxLayout;
    uhead->addWidget(plainLabel(QStringLiteral("Available Units of Measure"), m_unitList));
    uhead->addStretch(1);
    m_unitCount = badge(m_unitList, kNavy);
    // The count and the cards are taken from the offered units once. refresh() repaints the cards
    // but adds or removes none, so the offer has to stay the same while the dialog lives.
    m_unitCount->setText(QStringLiteral("%1 options").arg(m_rules.offeredUnits().size()));
    uhead->addWidget(m_unitCount);
    ul->addLayout(uhead);
    auto *cardsHost = new QWidget;
    auto *cards = new QVBoxLayout(cardsHost);
    cards->setContentsMargins(0, 0, 0, 0);
    cards->setSpacing(6);
    for (const UomDetail &u : m_rules.offeredUnits()) {
        // The card copies its unit but keeps a reference to m_rules, so it sees each change
        // without being told the new values. That reference is good only as long as this dialog's
        // member exists.
        auto *card = new UnitCard(m_rules, u, cardsHost);
        connect(card, &UnitCard::tapped, this, [this](const QString &uom) {
            // A refused choice changes nothing on screen, so the refresh is skipped.
            if (m_rules.selectUnit(uom))
                refresh();
        });
        cards->addWidget(card);
        m_cards.append(card);
    }
    auto *scroll = new QScrollArea(m_unitList);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setWidget(cardsHost);
    scroll->setMaximumHeight(240);
    // A card takes 86 pixels: its minimum height of 80 and the spacing of 6. Two cards ask for
    // 172; three would need 258 and are held to 240, from where the list scrolls. The cast gives
    // std::min two values of the same type.
    scroll->setMinimumHeight(std::min(240, static_cast<int>(m_cards.size()) * 86));
    ul->addWidget(scroll);
    col->addWidget(m_unitList);
    // The form was created without a parent; from here the scroll area owns it. The stretch of 1
    // below gives it the height that header and buttons leave over.
    formScroll->setWidget(form);
    body()->addWidget(formScroll, 1);

    // Buttons: their widths are shares of the row, not of their texts, so
    // that "Add 3 Items" and "Invalid Rate" stand where "Add to Cart" stood.
    m_buttonRow = new QHBoxLayout;
    m_cancel = button(QStringLiteral("Cancel"), c);
    m_cancel->setObjectName(QStringLiteral("UomCancel"));
    m_cancel->setProperty("variant", QStringLiteral("outlined"));
    m_cancel->setMinimumHeight(38);
    m_cancel->setCursor(Qt::PointingHandCursor);
    m_confirm = button({}, c);
    m_confirm->setObjectName(QStringLiteral("UomConfirm"));
    m_confirm->setMinimumHeight(38);
    m_buttonRow->addWidget(m_cancel, 1);
    m_buttonRow->addWidget(m_confirm, 2);
    body()->addLayout(m_buttonRow);
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_confirm, &QPushButton::clicked, this, [this] {
        // refresh() already disables the button when confirming is not allowed. Asking again at
        // the click lets confirm() rely on canConfirm() without a check of its own.
        if (m_rules.canConfirm())
            confirm();
    });
}

// setText() moves the cursor and drops the undo history, so an equal text is left alone. Typing a
// 1 between the digits of "20" gives "210" with the cursor after the 1; rewriting the same text
// would throw it to the end. Only a text the rules hold differently is written.
void UomDialogBase::syncField(QLineEdit *field, const QString &text)
{
    if (field->text() == text)
        return;
    field->setText(text);
    field->setCursorPosition(static_cast<int>(text.size()));
}

// Only reads the rules, so it can be called after any change and as often as needed. It causes no
// loop: setChecked() does not emit clicked, and setText() does not emit textEdited, the signals
// that lead back here.
void UomDialogBase::refresh()
{
    const UomDialogRules &r = m_rules;
    const bool custom = r.isCustomMode();
    m_standard->setChecked(!custom);
    m_customButton->setChecked(custom);

    m_customPanel->setVisible(custom);
    syncField(m_rateField, r.rateText());
    // The reason a typed rate is no figure, else the warning of a rate of 0.
    FigureReason::show(m_rateWarning, !r.rateProblem().isEmpty() ? r.rateProblem()
                                      : r.showsRateWarning()      ? QStringLiteral("Rate must be greater than 0")
                                                                  : QString());
    const UomDetail *entry = r.selectedEntry();
    // There may be no selected entry; the hint then shows a price of 0 instead of following a null
    // pointer.
    m_standardRate->setText(QStringLiteral("Standard rate: UGX ") + Cents::format(entry ? entry->price : 0.0));

    m_total->setText(r.totalText());

    m_maxBadge->setVisible(r.isStockItem());
    m_maxBadge->setText(r.maxBadge());
    syncField(m_quantityField, r.quantityText());
    FigureReason::show(m_quantityProblem, r.quantityProblem());
    m_minus->setEnabled(r.canDecrease());
    m_plus->setEnabled(r.canIncrease());
    m_conversion->setText(r.conversionLine());

    m_unitList->setVisible(r.showsUnitList());
    // The cards store no selection or price state, so a change of unit, rate or quantity reaches
    // them only through this repaint. update() merely schedules it; the rules are read later, in
    // paintEvent().
    for (UnitCard *card : std::as_const(m_cards))
        card->update();

    const bool enabled = r.canConfirm();
    m_confirm->setEnabled(enabled);
    m_confirm->setText(r.confirmText());
    m_confirm->setStyleSheet(enabled ? Palette::sheet(QStringLiteral("background: @green; color: white; border-radius: 8px; padding: 8px 18px;"
                                                      " font-weight: 600;"))
                                     : Palette::sheet(QStringLiteral("background: @grey400; color: white; border-radius: 8px; padding: 8px 18px;")));
}

// ---------------------------------------------------------------- unit card

UnitCard::UnitCard(const UomDialogRules &rules, UomDetail unit, QWidget *parent)
    : QWidget(parent)
    , m_rules(rules)
    , m_unit(std::move(unit))
{
    // Reads m_unit because the parameter has already been moved from. The unit's name in the
    // object name makes each card findable.
    setObjectName(QStringLiteral("UnitCard_") + m_unit.uom);
    setMinimumHeight(80);
}

QSize UnitCard::sizeHint() const
{
    return {400, 80};
}

// Units are matched by name alone, so two offered entries with the same uom would both appear
// chosen.
bool UnitCard::isSelected() const
{
    return m_rules.selectedUnit() == m_unit.uom;
}

bool UnitCard::isSelectable() const
{
    return m_rules.canSelect(m_unit);
}

bool UnitCard::showsStandardPrice() const
{
    return m_rules.cardShowsStandardPrice(m_unit);
}

// The state's badge comes first, then the one for the rate: a selected unit that is in the cart
// under a custom rate gives "ALREADY IN CART", "CUSTOM RATE". A new card state shows no badge
// until it gets a case here.
QStringList UnitCard::badges() const
{
    QStringList out;
    switch (m_rules.cardState(m_unit)) {
    case UomDialogRules::CardState::OutOfStock: out << QStringLiteral("OUT OF STOCK"); break;
    case UomDialogRules::CardState::AlreadyInCart: out << QStringLiteral("ALREADY IN CART"); break;
    case UomDialogRules::CardState::Selectable: break;
    }
    if (isSelected() && m_rules.isCustomMode())
        out << QStringLiteral("CUSTOM RATE");
    return out;
}

QString UnitCard::priceText() const
{
    return m_rules.cardPriceText(m_unit);
}

QString UnitCard::detailText() const
{
    return m_rules.cardDetail(m_unit);
}

void UnitCard::mouseReleaseEvent(QMouseEvent *event)
{
    QWidget::mouseReleaseEvent(event);
    // The widget that took the press also gets the release, even when the pointer has left it.
    // Testing the position lets the user slide off the card to call the tap off.
    if (isSelectable() && rect().contains(event->position().toPoint()))
        Q_EMIT tapped(m_unit.uom);
}

void UnitCard::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const bool selected = isSelected();
    const bool selectable = isSelectable();
    // Half of a pen's width falls outside the outline. Inset by 1, the 2-pixel frame of a selected
    // card still fits: a card of 400 by 80 is drawn from 1,1 to 399,79.
    const QRectF r = QRectF(rect()).adjusted(1, 1, -1, -1);
    p.setPen(QPen(selected ? kNavy : kBorder, selected ? 2.0 : 1.0));
    p.setBrush(selectable ? QColor(Qt::white) : QColor(Palette::lightGrey));
    p.drawRoundedRect(r, 10, 10);
    // Set after the background, so frame and fill keep their full colour and only the contents of
    // an unselectable card fade.
    p.setOpacity(selectable ? 1.0 : 0.6);

    // Selection circle, ticked when this unit is chosen and can be sold.
    const QRectF circle(r.left() + 12, r.center().y() - 9, 18, 18);
    p.setPen(QPen(selected ? kNavy : kGrey, 2));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(circle);
    if (selected && m_rules.isSellable(m_unit)) {
        p.setBrush(kNavy);
        // The rectangles shrink from 18 pixels for the ring to 14 for the disc and 10 for the
        // tick.
        p.drawEllipse(circle.adjusted(2, 2, -2, -2));
        Icons::paint(p, Icons::Glyph::Check, circle.adjusted(4, 4, -4, -4), Qt::white);
    }

    double x = circle.right() + 12;
    QFont bold = font();
    bold.setWeight(QFont::DemiBold);
    p.setFont(bold);
    p.setPen(kText);
    const QFontMetrics bm(bold);
    const double top = r.top() + 8;
    p.drawText(QPointF(x, top + bm.ascent()), m_unit.uom);
    double bx = x + bm.horizontalAdvance(m_unit.uom) + 8;
    QFont small = font();
    small.setPixelSize(10);
    small.setWeight(QFont::Bold);
    const QFontMetrics sm(small);
    for (const QString &b : badges()) {
        // The colour is picked by the badge's text, so this string must stay equal to the one in
        // badges(); otherwise the badge turns amber.
        const QColor c = b == QLatin1String("OUT OF STOCK") ? kRed : kAmber;
        const QRectF br(bx, top + 1, sm.horizontalAdvance(b) + 10, sm.height() + 2);
        p.setPen(Qt::NoPen);
        p.setBrush(c);
        p.drawRoundedRect(br, 4, 4);
        p.setPen(Qt::white);
        p.setFont(small);
        p.drawText(br, Qt::AlignCenter, b);
        bx = br.right() + 6;
    }

    // Price: grey when it cannot be sold, amber under a custom rate, else green.
    const bool customHere = selected && m_rules.isCustomMode();
    // The badge loop may have left the small font set.
    p.setFont(bold);
    p.setPen(!selectable ? kGrey : customHere ? kAmber : kGreen);
    // y is the top of a text line, and adding the ascent gives the baseline that drawText()
    // expects at a point. With top at 9 and a bold height of 16, the price line starts at 27 and
    // the detail line at 43.
    double y = top + bm.height() + 2;
    p.drawText(QPointF(x, y + bm.ascent()), priceText());
    y += bm.height();
    QFont detail = font();
    detail.setPixelSize(11);
    p.setFont(detail);
    p.setPen(kMid);
    p.drawText(QPointF(x, y + QFontMetrics(detail).ascent()), detailText());
    if (showsStandardPrice()) {
        y += QFontMetrics(detail).height();
        QFont struck = detail;
        struck.setStrikeOut(true);
        p.setFont(struck);
        p.drawText(QPointF(x, y + QFontMetrics(struck).ascent()),
                   QStringLiteral("Standard: UGX ") + Cents::format(m_unit.price));
    }

    if (selectable) {
        // An arrow at the end: the card reacts to a tap.
        Icons::paint(p, Icons::Glyph::ChevronRight, QRectF(r.right() - 28, r.center().y() - 8, 16, 16), kMid);
    }
}
