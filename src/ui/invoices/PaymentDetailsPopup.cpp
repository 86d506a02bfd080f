/*
 * Shows one payment record, given as JSON, in a popup card over the opener's window. The record is
 * first reduced to a kind (refund, paid out or received), and that kind picks the title, the
 * amount's caption, the icon and the colour that tints the style sheet. The constructor builds a
 * fixed header, a scrolling middle and a fixed footer from the stored record, then sizes the card,
 * which needs all three parts to exist. The coroutine at the end opens the popup, waits until it
 * has closed and deletes it.
 */
#include "ui/invoices/PaymentDetailsPopup.h"

#include "ui/style/Palette.h"
#include "core/format/Json.h"
#include "ui/invoices/InvoiceDetailSections.h"
#include "core/sales/SalesRecords.h"
#include "ui/widgets/LayerArea.h"
#include "ui/widgets/DialogAwait.h"
#include "ui/style/Icons.h"
#include "ui/style/ShellStyle.h"
#include "ui/style/Palette.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QJsonArray>
#include <QLabel>
#include <QLocale>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QTextLayout>
#include <QVBoxLayout>

namespace PaymentDetails {

// The refund flag wins over the payment type, so a refund with type "Pay" is still a Refund.
// Without the flag, "pay" in any letter case gives PaidOut, and any other text gives Received.
Kind kindOf(const QJsonObject &payment)
{
    const QJsonValue refund = payment.value(QLatin1String("is_refund"));
    // Only a JSON boolean true counts; a number 1 or the text "true" falls through to the payment
    // type.
    if (refund.isBool() && refund.toBool())
        return Kind::Refund;
    const QString type = Json::anyText(payment.value(QLatin1String("payment_type")), QStringLiteral("Receive"));
    return type.toLower() == QLatin1String("pay") ? Kind::PaidOut : Kind::Received;
}

QString headerTitle(Kind kind)
{
    // Received leaves the switch and takes the return below, which also gives the function a
    // result on every path. With no default case, a compiler can warn when a new kind is added but
    // not handled here.
    switch (kind) {
    case Kind::Refund: return QStringLiteral("Refund Details");
    case Kind::PaidOut: return QStringLiteral("Payment Out Details");
    case Kind::Received: break;
    }
    return QStringLiteral("Payment Received Details");
}

QString amountLabel(Kind kind)
{
    switch (kind) {
    case Kind::Refund: return QStringLiteral("Refund Amount");
    case Kind::PaidOut: return QStringLiteral("Amount Paid Out");
    case Kind::Received: break;
    }
    return QStringLiteral("Amount Received");
}

// The colour chosen here reaches the style sheet, the header, the amount and its chip, so a kind
// keeps one tone throughout the popup.
QColor headerColor(Kind kind)
{
    switch (kind) {
    case Kind::Refund: return QColor::fromRgba(Palette::navy);
    case Kind::PaidOut: return QColor::fromRgba(Palette::red);
    case Kind::Received: break;
    }
    return QColor::fromRgba(Palette::green);
}

// Reads the payment type itself and ignores the refund flag, so a refund of type "Receive" gets
// "Payment Received" here while its title says "Refund Details". A type other than "receive" or
// "pay" gives an empty text.
QString statusChip(const QJsonObject &payment)
{
    const QString type =
        Json::anyText(payment.value(QLatin1String("payment_type")), QStringLiteral("Receive")).toLower();
    // buildAmountCard compares its chip text with this exact wording to decide on the tick icon,
    // so the two must change together.
    if (type == QLatin1String("receive"))
        return QStringLiteral("Payment Received");
    if (type == QLatin1String("pay"))
        return QStringLiteral("Payment Sent");
    return {};
}

double amountOf(const QJsonValue &value)
{
    return SalesRecords::toDouble(value);
}

// A missing or null date becomes "N/A", and text that cannot be parsed is shown unchanged. A value
// parsed as 5 March 2024 comes out as "05 Mar 2024".
QString formatDate(const QJsonValue &value)
{
    if (value.isUndefined() || value.isNull())
        return QStringLiteral("N/A");
    const QString text = Json::anyText(value);
    const std::optional<QDateTime> at = SalesRecords::parseLocalDateTime(QJsonValue(text));
    if (!at)
        return text;
    // The locale is fixed so that the month names stay English whatever the system language is.
    return QLocale(QLocale::English, QLocale::UnitedStates).toString(at->date(), QStringLiteral("dd MMM yyyy"));
}

} // namespace PaymentDetails

namespace {

using namespace PaymentDetails;

const QColor kAmber(Palette::amber600);
const QColor kGreen = QColor::fromRgba(Palette::green);
const QColor kRed = QColor::fromRgba(Palette::red);
const QColor kNavy = QColor::fromRgba(Palette::navy);

constexpr int kLabelWidth = 120;
// The room left for a value in a details row. The 2 * 20 matches the side margins of the middle
// column and the 2 * 14 those of the details box, so a change to either margin must be repeated
// here. In all, 40 + 28 + 120 + 28 = 216 pixels come off the card width.
constexpr int kValueWidth = PaymentDetailsPopup::kCardWidth - 2 * 20 - 2 * 14 - kLabelWidth - 28;

QLabel *label(const QString &text, int px, int weight, const QColor &color, QWidget *parent)
{
    return InvoiceDetail::textLabel(text, px, weight, color, parent);
}

// The text wrapped to `width` and cut after `maxLines` lines, the last one
// ending with an ellipsis when some text was left over.
QString clampLines(const QString &text, const QFont &font, int width, int maxLines)
{
    QTextLayout layout(text, font);
    layout.beginLayout();
    QStringList lines;
    // Index of the first character not yet placed on a line; comparing it with the text's size
    // afterwards tells whether anything was cut.
    int consumed = 0;
    while (lines.size() < maxLines) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        // The width must be set before the line's start and length are read, because setting it is
        // what fills the line with text.
        line.setLineWidth(width);
        lines << text.mid(line.textStart(), line.textLength());
        consumed = line.textStart() + line.textLength();
    }
    layout.endLayout();
    // The leftover text is joined back onto the last line so that elidedText can cut the whole to
    // `width`. With 50 characters, two lines allowed and 20 fitting on each, `consumed` ends at
    // 40, so the last 10 characters are appended to line two before it is cut.
    if (consumed < text.size() && !lines.isEmpty()) {
        const QFontMetrics metrics(font);
        lines.last() = metrics.elidedText(lines.last().trimmed() + text.mid(consumed), Qt::ElideRight, width);
    }
    for (QString &l : lines)
        l = l.trimmed();
    return lines.join(u'\n');
}

// Builds one row of icon, fixed-width name and value. The value is limited to two lines, or six
// when `multiline` is set, and the tooltip keeps the full text.
QWidget *infoRow(Icons::Glyph glyph, const QString &name, const QString &value, bool multiline, QWidget *parent)
{
    auto *row = new QWidget(parent);
    row->setObjectName(QStringLiteral("Detail:") + name);
    auto *h = new QHBoxLayout(row);
    h->setContentsMargins(0, 4, 0, 4);
    h->setSpacing(8);
    auto *icon = new QLabel(row);
    icon->setPixmap(Icons::pixmap(glyph, 16, ShellStyle::kTextMid));
    h->addWidget(icon, 0, Qt::AlignTop);
    QLabel *l = label(name, 12, 600, ShellStyle::kTextMid, row);
    l->setFixedWidth(kLabelWidth);
    h->addWidget(l, 0, Qt::AlignTop);
    QLabel *v = label(QString(), 13, 600, ShellStyle::kTextDark, row);
    v->setObjectName(QStringLiteral("DetailValue"));
    // The font measured here must match the size and weight given to the label above (13 and 600,
    // which is DemiBold); otherwise the line breaks would be computed for a different text width.
    v->setText(clampLines(value, ShellStyle::font(13, QFont::DemiBold), kValueWidth, multiline ? 6 : 2));
    v->setToolTip(value);
    h->addWidget(v, 1);
    return row;
}

// True for any value other than a missing or null one, so an empty string counts as present.
bool present(const QJsonObject &o, const char *key)
{
    const QJsonValue v = o.value(QLatin1String(key));
    return !v.isUndefined() && !v.isNull();
}

} // namespace

namespace {

// The popup's one style sheet, tinted with the colour of the payment's kind.
QString popupSheet(const QColor &tone)
{
    // The selectors match the object names set in the build methods, so renaming a widget there
    // silently drops its style. %2 is the plain tone, while %1, %3 and %5 are derived from it with
    // 0.08, 0.12 and 0.25. %4 comes from red instead, which keeps the close button red for every
    // kind.
    return QStringLiteral(
               "#PaymentHeader { background: %1; border-top-left-radius: 16px; border-top-right-radius: 16px; }"
               "QLabel#PaymentTile { background: %2; border-radius: 12px; }"
               "QLabel#PaymentName { color: %2; background: %3; border-radius: 8px; padding: 3px 8px; }"
               "QPushButton#HeaderClose { background: %4; border: none; border-radius: 10px; }"
               "#PaymentMiddle { background: white; }"
               "QScrollArea#PaymentMiddleScroll { background: white; }"
               "#AmountCard { background: %1; border: 1px solid %5; border-radius: 14px; }"
               "#DetailsBox { background: %6; border: 1px solid %7; border-radius: 12px; }"
               "#ReferenceCard { background: white; border: 1px solid %7; border-radius: 10px; }"
               "#PaymentFooter { border-top: 1px solid %7; }")
        .arg(ShellStyle::rgba(tone, 0.08), tone.name(), ShellStyle::rgba(tone, 0.12), ShellStyle::rgba(kRed, 0.10),
             ShellStyle::rgba(tone, 0.25), ShellStyle::kPanel.name(), ShellStyle::kBorder.name());
}

} // namespace

PaymentDetailsPopup::PaymentDetailsPopup(QWidget *context, PaymentAmountFormatter formatCurrency, QJsonObject payment)
    : BarrierDialog(context, true)
    , m_formatCurrency(std::move(formatCurrency))
    , m_payment(std::move(payment))
{
    setObjectName(QStringLiteral("PaymentDetailsPopup"));
    // Reads the member, not the parameter, which has already been moved from.
    setStyleSheet(popupSheet(headerColor(kindOf(m_payment))));
    // Must come before the build methods, which call the formatter while creating labels; calling
    // an empty std::function throws.
    if (!m_formatCurrency)
        m_formatCurrency = [](const QJsonValue &v) { return SalesRecords::formatCurrency(v); };
    body()->setContentsMargins(0, 0, 0, 0);
    body()->setSpacing(0);
    m_header = buildHeader();
    body()->addWidget(m_header);

    // Needs no parent here, because the scroll area takes ownership in setWidget.
    auto *middle = new QWidget;
    middle->setObjectName(QStringLiteral("PaymentMiddle"));
    auto *col = new QVBoxLayout(middle);
    col->setContentsMargins(20, 16, 20, 16);
    col->setSpacing(14);
    col->addWidget(buildAmountCard(middle));
    col->addWidget(buildDetails(middle));
    // A null result means the payment has no references, and the section is left out.
    if (QWidget *refs = buildReferences(middle))
        col->addWidget(refs);
    // Takes up spare height, so the sections stay at the top when the viewport is taller than they
    // are.
    col->addStretch(1);
    m_middle = new QScrollArea(card());
    m_middle->setWidget(middle);
    m_middle->setWidgetResizable(true);
    m_middle->setFrameShape(QFrame::NoFrame);
    m_middle->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_middle->setObjectName(QStringLiteral("PaymentMiddleScroll"));
    // The middle is the part that gives way when the card is shorter than its content, so the
    // header and footer stay in view while it scrolls.
    body()->addWidget(m_middle, 1);
    m_footer = buildFooter();
    body()->addWidget(m_footer);

    // The card grows from half to full size as it opens.
    fitCard();
    animateOpening(0.5, 300, QEasingCurve::OutCubic, [this](double scale) {
        m_scale = scale;
        fitCard();
    });
}

// fitCard applies the current scale, so a resize during the opening animation does not jump the
// card to its full size.
void PaymentDetailsPopup::resizeEvent(QResizeEvent *event)
{
    BarrierDialog::resizeEvent(event);
    fitCard();
}

// Sets the card to its natural height, capped by the room in the window, then multiplies both
// sides by the animation's scale. It uses the header, middle and footer without null checks, so it
// may run only after all three are built.
void PaymentDetailsPopup::fitCard()
{
    QWidget *host = parentWidget() ? parentWidget()->window() : nullptr;
    // Keeps 48 pixels of the window's layer area free but never goes below 300: a height of 700
    // gives 652, and a height of 320 gives 300 rather than 272. Without a parent window, 800 is
    // assumed.
    const int available = std::max(300, (host ? LayerArea::of(host).height() : 800) - 48);
    // Asks the inner widget for its height, since a QScrollArea limits its own size hint and would
    // understate long content.
    const int natural = m_header->sizeHint().height() + m_middle->widget()->sizeHint().height()
                        + m_footer->sizeHint().height() + 4;
    const int height = std::min(natural, available);
    // With a natural height of 900 and 652 available, the card is 326 high at scale 0.5 and 652 at
    // scale 1.
    card()->setFixedSize(qRound(kCardWidth * m_scale), qRound(height * m_scale));
}

QWidget *PaymentDetailsPopup::buildHeader()
{
    const Kind kind = kindOf(m_payment);
    const QColor tone = headerColor(kind);
    auto *header = new QFrame(card());
    header->setObjectName(QStringLiteral("PaymentHeader"));
    header->setProperty("tone", tone.name());
    auto *h = new QHBoxLayout(header);
    h->setContentsMargins(20, 16, 16, 14);
    h->setSpacing(12);
    auto *tile = new QLabel(header);
    tile->setFixedSize(46, 46);
    tile->setAlignment(Qt::AlignCenter);
    const Icons::Glyph glyph = kind == Kind::Refund   ? Icons::Glyph::Refresh
                               : kind == Kind::PaidOut ? Icons::Glyph::ArrowForward
                                                       : Icons::Glyph::CheckCircle;
    tile->setPixmap(Icons::pixmap(glyph, 24, Qt::white));
    tile->setObjectName(QStringLiteral("PaymentTile"));
    h->addWidget(tile, 0, Qt::AlignTop);

    auto *col = new QVBoxLayout;
    col->setSpacing(6);
    QLabel *title = label(headerTitle(kind), 17, 800, ShellStyle::kTextDark, header);
    title->setObjectName(QStringLiteral("PaymentTitle"));
    col->addWidget(title);
    QLabel *name = label(Json::anyText(m_payment.value(QLatin1String("name")), QStringLiteral("Payment")), 11, 700,
                         tone, header);
    name->setObjectName(QStringLiteral("PaymentName"));
    col->addWidget(name, 0, Qt::AlignLeft);
    h->addLayout(col, 1);

    auto *close = new QPushButton(header);
    close->setObjectName(QStringLiteral("HeaderClose"));
    close->setIcon(Icons::icon(Icons::Glyph::Close, 16, kRed));
    close->setFixedSize(34, 34);
    close->setCursor(Qt::PointingHandCursor);
    // Push buttons in a QDialog are auto-default unless told otherwise, and Enter could then press
    // this one.
    close->setAutoDefault(false);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    h->addWidget(close, 0, Qt::AlignTop);
    return header;
}

// The caption and colour follow the payment's kind, while the chip follows only its type, so the
// two can differ for a refund.
QWidget *PaymentDetailsPopup::buildAmountCard(QWidget *parent)
{
    const Kind kind = kindOf(m_payment);
    const QColor tone = headerColor(kind);
    auto *box = new QFrame(parent);
    box->setObjectName(QStringLiteral("AmountCard"));
    auto *col = new QVBoxLayout(box);
    col->setContentsMargins(18, 14, 18, 14);
    col->setSpacing(6);
    col->addWidget(label(amountLabel(kind), 12, 600, ShellStyle::kTextMid, box));
    // The amount is converted to a double and wrapped again, so the formatter is handed a JSON
    // number whatever form the record used.
    const double amount = amountOf(m_payment.value(QLatin1String("paid_amount")));
    QLabel *value = label(QStringLiteral("UGX ") + m_formatCurrency(QJsonValue(amount)), 26, 800, tone, box);
    value->setObjectName(QStringLiteral("PaymentAmount"));
    col->addWidget(value);
    auto *chipRow = new QHBoxLayout;
    chipRow->setSpacing(6);
    const QString chipText = statusChip(m_payment);
    if (chipText == QLatin1String("Payment Received")) {
        auto *tick = new QLabel(box);
        tick->setPixmap(Icons::pixmap(Icons::Glyph::CheckBadge, 14, tone));
        chipRow->addWidget(tick);
    }
    // The chip is added even when its text is empty, so the label can still be found by its object
    // name.
    QLabel *chip = label(chipText, 12, 700, tone, box);
    chip->setObjectName(QStringLiteral("PaymentStatusChip"));
    chipRow->addWidget(chip);
    chipRow->addStretch(1);
    col->addLayout(chipRow);
    return box;
}

// Party, party type, mode and date have a row in every case, with "N/A" passed as the fallback.
// The other rows appear only when the record has something for them.
QWidget *PaymentDetailsPopup::buildDetails(QWidget *parent)
{
    auto *box = new QFrame(parent);
    box->setObjectName(QStringLiteral("DetailsBox"));
    auto *col = new QVBoxLayout(box);
    col->setContentsMargins(14, 10, 14, 10);
    col->setSpacing(2);
    const auto textOf = [this](const char *key, const QString &fallback = {}) {
        return Json::anyText(m_payment.value(QLatin1String(key)), fallback);
    };
    using G = Icons::Glyph;
    const QString na = QStringLiteral("N/A");
    col->addWidget(infoRow(G::Person, QStringLiteral("Party"), textOf("party", na), false, box));
    col->addWidget(infoRow(G::Store, QStringLiteral("Party Type"), textOf("party_type", na), false, box));
    col->addWidget(infoRow(G::Wallet, QStringLiteral("Mode of Payment"), textOf("mode_of_payment", na), false, box));
    col->addWidget(infoRow(G::Calendar, QStringLiteral("Date"),
                           formatDate(m_payment.value(QLatin1String("posting_date"))), false, box));
    if (present(m_payment, "payment_type"))
        col->addWidget(infoRow(G::Info, QStringLiteral("Payment Type"), textOf("payment_type"), false, box));
    // Remarks and cost center are tested for non-empty text, unlike payment type and owner, whose
    // rows also appear for an empty string.
    if (!textOf("remarks").isEmpty())
        col->addWidget(infoRow(G::Clipboard, QStringLiteral("Remarks"), textOf("remarks"), true, box));
    if (!textOf("cost_center").isEmpty())
        col->addWidget(infoRow(G::Dashboard, QStringLiteral("Cost Center"), textOf("cost_center"), false, box));
    if (present(m_payment, "owner"))
        col->addWidget(infoRow(G::Email, QStringLiteral("Owner"), textOf("owner"), false, box));
    return box;
}

// Returns null when "references" is missing, not an array or empty, so the caller must check
// before adding the result to a layout.
QWidget *PaymentDetailsPopup::buildReferences(QWidget *parent)
{
    const QJsonValue refs = m_payment.value(QLatin1String("references"));
    if (!refs.isArray() || refs.toArray().isEmpty())
        return nullptr;
    const QJsonArray list = refs.toArray();
    auto *box = new QWidget(parent);
    box->setObjectName(QStringLiteral("ReferencesBox"));
    auto *col = new QVBoxLayout(box);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(8);
    QLabel *heading = label(QStringLiteral("References (%1)").arg(list.size()), 14, 700, ShellStyle::kTextDark, box);
    heading->setObjectName(QStringLiteral("ReferencesHeading"));
    col->addWidget(heading);
    for (const QJsonValue &entry : list) {
        // An entry that is not an object becomes an empty one and still gets a card, so the number
        // of cards matches the count in the heading.
        const QJsonObject ref = entry.toObject();
        auto *refCard = new QFrame(box);
        refCard->setObjectName(QStringLiteral("ReferenceCard"));
        auto *rc = new QVBoxLayout(refCard);
        rc->setContentsMargins(12, 10, 12, 10);
        rc->setSpacing(6);
        // Tries the reference's name first, then its doctype, then the plain word "Reference".
        const QString title = Json::anyText(
            ref.value(QLatin1String("reference_name")),
            Json::anyText(ref.value(QLatin1String("reference_doctype")), QStringLiteral("Reference")));
        QLabel *t = label(title, 13, 700, ShellStyle::kTextDark, refCard);
        t->setObjectName(QStringLiteral("ReferenceTitle"));
        rc->addWidget(t);
        auto *figures = new QHBoxLayout;
        // Adds one caption and amount pair to the row. The value goes to the formatter as it
        // stands in the record, without the conversion used for the paid amount. The object names
        // repeat on each card, so a lookup has to start from a particular card.
        const auto figure = [&](const QString &name, const QJsonValue &value, const QColor &color) {
            auto *f = new QVBoxLayout;
            f->setSpacing(2);
            f->addWidget(label(name, 11, 600, ShellStyle::kTextMid, refCard));
            QLabel *v = label(QStringLiteral("UGX ") + m_formatCurrency(value), 13, 700, color, refCard);
            v->setObjectName(QStringLiteral("Reference:") + name);
            v->setProperty("tone", color.name());
            f->addWidget(v);
            figures->addLayout(f, 1);
        };
        const QJsonValue outstanding = ref.value(QLatin1String("outstanding_amount"));
        figure(QStringLiteral("Allocated"), ref.value(QLatin1String("allocated_amount")), kGreen);
        // Amber marks an amount still owed; zero or a negative amount is green.
        figure(QStringLiteral("Outstanding"), outstanding, amountOf(outstanding) > 0 ? kAmber : kGreen);
        rc->addLayout(figures);
        col->addWidget(refCard);
    }
    return box;
}

QWidget *PaymentDetailsPopup::buildFooter()
{
    auto *footer = new QFrame(card());
    footer->setObjectName(QStringLiteral("PaymentFooter"));
    auto *h = new QHBoxLayout(footer);
    h->setContentsMargins(20, 12, 20, 14);
    h->setSpacing(10);
    auto *close = new QPushButton(QStringLiteral("Close"), footer);
    close->setObjectName(QStringLiteral("CloseButton"));
    close->setProperty("variant", QStringLiteral("outlined"));
    auto *done = new QPushButton(QStringLiteral("Done"), footer);
    done->setObjectName(QStringLiteral("DoneButton"));
    done->setProperty("variant", QStringLiteral("primary"));
    // Both buttons do the same as the header's close button: the popup only displays data, so
    // there is no accepted result to tell apart.
    for (QPushButton *b : {close, done}) {
        b->setMinimumHeight(42);
        b->setCursor(Qt::PointingHandCursor);
        b->setAutoDefault(false);
        connect(b, &QPushButton::clicked, this, &QDialog::reject);
    }
    h->addWidget(close, 1);
    // The stretch factors 1 and 2 give Done about two thirds of the row.
    h->addWidget(done, 2);
    return footer;
}

// The formatter and the record are taken by value and moved into the popup before the first
// suspension, so the caller's own copies need not outlive the call.
QCoro::Task<> showPaymentDetailsPopup(QWidget *context, AppContext &app, PaymentAmountFormatter formatCurrency,
                                      QJsonObject payment)
{
    Q_UNUSED(app);
    auto *popup = new PaymentDetailsPopup(context, std::move(formatCurrency), std::move(payment));
    // The popup can be destroyed together with its parent while the coroutine is suspended; the
    // guard then turns null and the deletion is skipped.
    QPointer<PaymentDetailsPopup> guard(popup);
    popup->open();
    co_await awaitDialog(popup);
    // Deferred deletion lets the dialog finish any event or signal handling from which this
    // coroutine was resumed.
    if (guard)
        guard->deleteLater();
}
