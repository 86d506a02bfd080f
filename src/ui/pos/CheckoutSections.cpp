/*
 * Builds the cards of the checkout form: date authorisation, posting date, remarks, sales person
 * and payment. They decide nothing about the sale. Each refresh() is handed the form's state and
 * shows, hides, words and colours its widgets to match, while what the user does leaves as a
 * signal for the owner to pass to the form. That answer comes back as another refresh(), often in
 * the middle of the user's typing, so the cards avoid rewriting text, lists and style sheets that
 * have not changed and block the signals their own writes would cause.
 */
#include "ui/pos/CheckoutSections.h"
#include "ui/style/Icons.h"

#include "core/pos/CheckoutForm.h"
#include "ui/pos/PaymentLineRow.h"
#include "core/format/Cents.h"
#include "core/format/TypedFigure.h"
#include "ui/widgets/LayoutTools.h"
#include "ui/style/ShellStyle.h"
#include "ui/style/Palette.h"

#include <QComboBox>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace {

// Red marks a backdated sale and a reason still missing; its tint fills the remarks card while
// that reason is missing. Green and amber tints go with authorised and with locked or credit.
const QColor kRed{Palette::red};
const QColor kRedTint{Palette::redTint};
const QColor kGreenTint{Palette::greenMist};
const QColor kAmberTint{Palette::amberTint};

QLabel *plainLabel(const QString &text, int px, QFont::Weight weight, const QColor &color, QWidget *parent)
{
    auto *l = new QLabel(text, parent);
    l->setTextFormat(Qt::PlainText);
    l->setFont(ShellStyle::font(px, weight));
    l->setStyleSheet(QStringLiteral("color: %1; background: transparent;").arg(ShellStyle::rgb(color)));
    return l;
}

// Re-styling repolishes a widget and all its children: only when it changes.
void restyle(QWidget *w, const QString &sheet)
{
    if (w->styleSheet() != sheet)
        w->setStyleSheet(sheet);
}

// Replaces the label's whole style sheet, so it suits labels that still carry the sheet from
// plainLabel(). On a badge it would wipe out the fill, the padding and the rounded corners.
void setColor(QLabel *l, const QColor &color)
{
    restyle(l, QStringLiteral("color: %1; background: transparent;").arg(ShellStyle::rgb(color)));
}

// `name` must equal the widget's object name, or the rule matches nothing. The "#name" selector
// also keeps the border and fill off the children: "#otpCard { ... }" frames the card but not the
// labels inside it.
QString cardStyle(const QString &name, const QColor &fill, const QColor &border)
{
    return QStringLiteral("#%1 { background: %2; border: 1px solid %3; border-radius: 12px; }")
        .arg(name, ShellStyle::rgb(fill), ShellStyle::rgb(border));
}

// Has no selector, so it would also style any children; it is meant for single labels. It names
// the text colour again because it replaces the sheet that plainLabel() set.
QString badgeStyle(const QColor &fill, const QColor &text)
{
    return QStringLiteral("background: %1; color: %2; border-radius: 6px; padding: 2px 8px; font-weight: 700;")
        .arg(ShellStyle::rgb(fill), ShellStyle::rgb(text));
}

} // namespace

// ------------------------------------------------------- OtpAuthorizationCard

OtpAuthorizationCard::OtpAuthorizationCard(QWidget *parent)
    : QFrame(parent)
    , m_title(plainLabel(QString(), 14, QFont::Bold, ShellStyle::kTextDark, this))
    , m_subtitle(plainLabel(QStringLiteral("Request OTP to enable date selection"), 12, QFont::Normal,
                            ShellStyle::kTextMid, this))
    , m_locked(new QWidget(this))
    , m_reason(new ElidedLabel(QString(), 2, m_locked))
    , m_request(new QPushButton(QStringLiteral("Request OTP"), m_locked))
    , m_verified(new QFrame(this))
{
    // C++ initialises members in the order they are declared, not in the order of the list above.
    // m_locked has to stay declared ahead of m_reason and m_request, which take it as their
    // parent.
    setObjectName(QStringLiteral("otpCard"));
    m_title->setObjectName(QStringLiteral("otpTitle"));
    m_reason->setObjectName(QStringLiteral("otpReason"));
    m_request->setObjectName(QStringLiteral("requestOtpButton"));
    m_request->setMinimumHeight(36);
    m_request->setCursor(Qt::PointingHandCursor);
    m_request->setProperty("variant", QStringLiteral("primary"));
    m_reason->setFont(ShellStyle::font(12));

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(14, 12, 14, 12);
    column->setSpacing(8);
    column->addWidget(m_title);
    column->addWidget(m_subtitle);

    auto *lockedColumn = new QVBoxLayout(m_locked);
    lockedColumn->setContentsMargins(0, 0, 0, 0);
    lockedColumn->setSpacing(8);
    auto *reasonBox = new QFrame(m_locked);
    reasonBox->setObjectName(QStringLiteral("otpReasonBox"));
    reasonBox->setStyleSheet(cardStyle(QStringLiteral("otpReasonBox"), Qt::white, ShellStyle::kBorder));
    auto *reasonColumn = new QVBoxLayout(reasonBox);
    reasonColumn->setContentsMargins(10, 8, 10, 8);
    reasonColumn->setSpacing(2);
    reasonColumn->addWidget(plainLabel(QStringLiteral("OTP Reason"), 11, QFont::DemiBold, ShellStyle::kTextMid, reasonBox));
    reasonColumn->addWidget(m_reason);
    lockedColumn->addWidget(reasonBox);
    lockedColumn->addWidget(m_request);
    auto *note = plainLabel(QStringLiteral("An OTP will be sent to your registered phone number. Enter the OTP to "
                                           "authorize date selection."),
                            11, QFont::Normal, ShellStyle::kTextMid, m_locked);
    note->setWordWrap(true);
    lockedColumn->addWidget(note);
    column->addWidget(m_locked);

    m_verified->setObjectName(QStringLiteral("otpVerifiedBox"));
    m_verified->setStyleSheet(cardStyle(QStringLiteral("otpVerifiedBox"), kGreenTint, ShellStyle::kGreen));
    auto *verifiedColumn = new QVBoxLayout(m_verified);
    verifiedColumn->setContentsMargins(10, 8, 10, 8);
    verifiedColumn->addWidget(plainLabel(QStringLiteral("OTP Verified"), 12, QFont::Bold, ShellStyle::kGreen, m_verified));
    auto *done = plainLabel(QStringLiteral("Date selection is now authorized. You can change the transaction date."), 11,
                            QFont::Normal, ShellStyle::kGreen, m_verified);
    done->setWordWrap(true);
    verifiedColumn->addWidget(done);
    column->addWidget(m_verified);

    connect(m_request, &QPushButton::clicked, this, &OtpAuthorizationCard::requestOtp);
    // Starts in the locked state, so the locked box and the verified box are not both visible
    // before the owner's first refresh().
    refresh(false, QString());
}

// Swaps the two boxes: m_locked with the reason and the request button, or m_verified. The reason
// is written in both cases, though it can be seen just while the card is locked, since its label
// lies inside m_locked.
void OtpAuthorizationCard::refresh(bool authorized, const QString &reason)
{
    m_title->setText(authorized ? QStringLiteral("Date Selection Authorized")
                                : QStringLiteral("OTP Authorization Required"));
    setColor(m_title, authorized ? ShellStyle::kGreen : ShellStyle::kTextDark);
    m_subtitle->setVisible(!authorized);
    m_locked->setVisible(!authorized);
    m_verified->setVisible(authorized);
    m_reason->setText(reason);
    restyle(this, cardStyle(QStringLiteral("otpCard"), authorized ? kGreenTint : kAmberTint,
                            authorized ? ShellStyle::kGreen : ShellStyle::kAmber));
}

// --------------------------------------------------------- PostingDateSection

PostingDateSection::PostingDateSection(QWidget *parent)
    : QFrame(parent)
    , m_label(plainLabel(QString(), 13, QFont::DemiBold, ShellStyle::kTitleGrey, this))
    , m_badge(plainLabel(QStringLiteral("BACKDATED"), 10, QFont::Bold, Qt::white, this))
    , m_field(new QPushButton(this))
    , m_note(plainLabel(QStringLiteral("Backdating detected. Please provide a reason in the comments section below."),
                        11, QFont::Normal, kRed, this))
{
    setObjectName(QStringLiteral("postingDateSection"));
    m_label->setObjectName(QStringLiteral("dateLabel"));
    m_badge->setObjectName(QStringLiteral("backdatedBadge"));
    m_badge->setStyleSheet(badgeStyle(kRed, Qt::white));
    m_field->setObjectName(QStringLiteral("dateField"));
    m_field->setMinimumHeight(40);
    m_note->setObjectName(QStringLiteral("backdatingNote"));
    m_note->setWordWrap(true);

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    auto *head = new QHBoxLayout;
    head->setSpacing(8);
    head->addWidget(m_label);
    head->addWidget(m_badge);
    head->addStretch(1);
    column->addLayout(head);
    column->addWidget(m_field);
    column->addWidget(m_note);

    connect(m_field, &QPushButton::clicked, this, &PostingDateSection::dateFieldPressed);
}

// The locale is fixed to US English, so the weekday and month names match the rest of the English
// form whatever the system's language. A single "d" writes the day without a leading zero: 5, not
// 05.
QString PostingDateSection::dateText(const QDateTime &date)
{
    return QLocale(QLocale::English, QLocale::UnitedStates).toString(date, QStringLiteral("dddd, MMMM d, yyyy"));
}

// `authorized` and `backdating` act independently: the first decides whether the field can be
// pressed and how strong its colours are, the second shows the badge and the note and turns the
// border red.
void PostingDateSection::refresh(bool authorized, bool backdating, const QDateTime &date, bool orderMode)
{
    m_label->setText(orderMode ? QStringLiteral("Order Date") : QStringLiteral("Transaction Date"));
    setColor(m_label, authorized ? ShellStyle::kTitleGrey : ShellStyle::kMuted);
    m_badge->setVisible(backdating);
    m_note->setVisible(backdating);
    // Locked until the code is verified: pressing it then does nothing.
    m_field->setEnabled(authorized);
    m_field->setText(dateText(date));
    // The icon is drawn again just when the state flips. The remembered value is an int compared
    // with 0 or 1, so any other starting value makes the first refresh() draw it.
    if (m_iconAuthorized != int(authorized)) {
        m_iconAuthorized = int(authorized);
        m_field->setIcon(Icons::pixmap(Icons::Glyph::Calendar, 18, authorized ? ShellStyle::kAccent : ShellStyle::kMuted));
    }
    const QColor border = backdating ? kRed : ShellStyle::kBorder;
    restyle(m_field, QStringLiteral("QPushButton { text-align: left; padding: 0 12px; border-radius: 10px;"
                                          " border: 1px solid %1; background: %2; color: %3; }")
                               .arg(ShellStyle::rgb(border), authorized ? QStringLiteral("white")
                                                                        : ShellStyle::rgb(ShellStyle::kPanel),
                                    ShellStyle::rgb(authorized ? ShellStyle::kTextDark : ShellStyle::kMuted)));
}

// ------------------------------------------------------------- RemarksSection

RemarksSection::RemarksSection(QWidget *parent)
    : QFrame(parent)
    , m_header(plainLabel(QString(), 13, QFont::DemiBold, ShellStyle::kTitleGrey, this))
    , m_required(plainLabel(QStringLiteral(" (Required)"), 11, QFont::Normal, kRed, this))
    , m_badge(plainLabel(QString(), 10, QFont::Bold, Qt::white, this))
    , m_prefix(plainLabel(QString(), 12, QFont::DemiBold, ShellStyle::kTextMid, this))
    , m_field(new QPlainTextEdit(this))
    , m_check(plainLabel(QString(), 14, QFont::Bold, ShellStyle::kGreen, this))
    , m_error(plainLabel(QStringLiteral("Please provide a reason for backdating this transaction"), 11, QFont::Normal,
                         kRed, this))
{
    setObjectName(QStringLiteral("remarksSection"));
    m_header->setObjectName(QStringLiteral("remarksHeader"));
    m_badge->setObjectName(QStringLiteral("remarksBadge"));
    m_prefix->setObjectName(QStringLiteral("remarksPrefix"));
    m_field->setObjectName(QStringLiteral("remarksField"));
    m_check->setObjectName(QStringLiteral("remarksCheck"));
    // The pixmap takes the place of the label's text, so the font and colour given to plainLabel()
    // do not matter here.
    m_check->setPixmap(Icons::pixmap(Icons::Glyph::Check, 16, ShellStyle::kGreen));
    m_error->setObjectName(QStringLiteral("remarksError"));
    m_prefix->setStyleSheet(QStringLiteral("background: %1; border: 1px solid %2; border-radius: 8px; padding: 6px 8px;"
                                           " color: %3;")
                                .arg(ShellStyle::rgb(ShellStyle::kPanel), ShellStyle::rgb(ShellStyle::kBorder),
                                     ShellStyle::rgb(ShellStyle::kTextMid)));
    m_prefix->setAlignment(Qt::AlignTop);
    // Without this, Tab would insert a tab character and the keyboard could not leave the field
    // with it.
    m_field->setTabChangesFocus(true);
    // The height follows the font, from two to three lines: with a line spacing of 16 the field is
    // between 50 and 66 pixels high. Longer text scrolls inside it.
    const double line = QFontMetricsF(m_field->font()).lineSpacing();
    m_field->setMinimumHeight(static_cast<int>(line * 2 + 18));
    m_field->setMaximumHeight(static_cast<int>(line * 3 + 18));

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(10, 8, 10, 8);
    column->setSpacing(6);
    auto *head = new QHBoxLayout;
    head->setSpacing(0);
    head->addWidget(m_header);
    head->addWidget(m_required);
    head->addStretch(1);
    head->addWidget(m_badge);
    column->addLayout(head);
    auto *fieldRow = new QHBoxLayout;
    fieldRow->setSpacing(6);
    fieldRow->addWidget(m_prefix, 0, Qt::AlignTop);
    fieldRow->addWidget(m_field, 1);
    fieldRow->addWidget(m_check, 0, Qt::AlignVCenter);
    column->addLayout(fieldRow);
    column->addWidget(m_error);

    // textChanged() fires for text set by the program as well as for typing, which is why
    // refresh() blocks the field's signals when it writes.
    connect(m_field, &QPlainTextEdit::textChanged, this, [this] { Q_EMIT remarksEdited(m_field->toPlainText()); });
}

// One field serves two purposes. For a normal sale it takes optional comments behind a prefix; for
// a backdated one the prefix goes and the field asks for a required reason. `commentsValid`
// colours the badge in both cases, but the badge shows just while backdating.
void RemarksSection::refresh(bool backdating, bool commentsValid, const QString &remarks, const QString &prefix)
{
    m_header->setText(backdating ? QStringLiteral("Backdating Reason *") : QStringLiteral("Comments"));
    setColor(m_header, backdating ? kRed : ShellStyle::kTitleGrey);
    m_required->setVisible(backdating);
    m_badge->setVisible(backdating);
    m_badge->setText(commentsValid ? QStringLiteral("Provided") : QStringLiteral("Required"));
    restyle(m_badge, badgeStyle(commentsValid ? ShellStyle::kGreen : kRed, Qt::white));
    m_prefix->setText(prefix);
    m_prefix->setVisible(!backdating);
    m_field->setPlaceholderText(backdating ? QStringLiteral("Please provide reason for backdating this transaction...")
                                           : QStringLiteral("Enter Remarks..."));
    // While the user types, the form holds the same text and nothing is written: setPlainText()
    // would throw the cursor to the start and drop the undo history. When the texts do differ, the
    // blocker keeps the write from going out as remarksEdited() and back into the form.
    if (m_field->toPlainText() != remarks) {
        const QSignalBlocker block(m_field);
        m_field->setPlainText(remarks);
    }
    // Any text at all shows the mark, blanks included; validity is the badge's.
    m_check->setVisible(backdating && !remarks.isEmpty());
    // A missing reason counts just for a backdated sale: with `backdating` false, the error stays
    // hidden and the border neutral even if `commentsValid` is false.
    const bool invalid = backdating && !commentsValid;
    m_error->setVisible(invalid);
    const QColor border = invalid ? kRed : ShellStyle::kBorder;
    restyle(m_field, QStringLiteral("QPlainTextEdit { background: white; border: 1px solid %1; border-radius: 8px;"
                                          " padding: 4px; color: %2; }")
                               .arg(ShellStyle::rgb(border), ShellStyle::rgb(ShellStyle::kTextDark)));
    restyle(this, cardStyle(QStringLiteral("remarksSection"), invalid ? kRedTint : Qt::white, border));
}

// --------------------------------------------------------- SalesPersonSection

SalesPersonSection::SalesPersonSection(QWidget *parent)
    : QFrame(parent)
    , m_header(plainLabel(QString(), 13, QFont::DemiBold, ShellStyle::kTitleGrey, this))
    , m_spinner(plainLabel(QStringLiteral("…"), 12, QFont::Bold, ShellStyle::kTextMid, this))
    , m_combo(new QComboBox(this))
    , m_assigned(plainLabel(QString(), 12, QFont::DemiBold, ShellStyle::kGreen, this))
    , m_autoBox(new QFrame(this))
    , m_autoName(plainLabel(QString(), 13, QFont::DemiBold, ShellStyle::kTextDark, m_autoBox))
{
    setObjectName(QStringLiteral("salesPersonSection"));
    m_header->setObjectName(QStringLiteral("salesPersonHeader"));
    m_combo->setObjectName(QStringLiteral("salesPersonCombo"));
    m_assigned->setObjectName(QStringLiteral("assignedLabel"));
    m_autoName->setObjectName(QStringLiteral("autoAssignedName"));
    m_autoBox->setObjectName(QStringLiteral("autoAssignedBox"));
    m_autoBox->setStyleSheet(cardStyle(QStringLiteral("autoAssignedBox"), ShellStyle::kPanel, ShellStyle::kBorder));
    m_combo->setStyleSheet(QStringLiteral("QComboBox { background: white; border: 1px solid %1; border-radius: 8px;"
                                          " padding: 6px 8px; }")
                               .arg(ShellStyle::rgb(ShellStyle::kBorder)));

    auto *autoRow = new QHBoxLayout(m_autoBox);
    autoRow->setContentsMargins(10, 8, 10, 8);
    autoRow->addWidget(m_autoName, 1);
    auto *autoBadge = plainLabel(QStringLiteral("Auto-assigned"), 10, QFont::Bold, ShellStyle::kAccent, m_autoBox);
    autoBadge->setObjectName(QStringLiteral("autoAssignedBadge"));
    autoBadge->setStyleSheet(badgeStyle(QColor(Palette::indigo100), ShellStyle::kAccent));
    autoRow->addWidget(autoBadge);

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    auto *head = new QHBoxLayout;
    head->addWidget(m_header);
    head->addWidget(m_spinner);
    head->addStretch(1);
    column->addLayout(head);
    column->addWidget(m_combo);
    column->addWidget(m_assigned);
    column->addWidget(m_autoBox);

    // activated() fires when the user picks an entry, not when setCurrentIndex() is called. Its
    // index goes out unchanged, so the entries must stay in the order of the list given to
    // refresh().
    connect(m_combo, &QComboBox::activated, this, &SalesPersonSection::salesPersonChosen);
}

// There are three outcomes. With the right to choose and a filled list, the combo box shows. With
// that right, an empty list and a selected person, the auto-assigned box shows that person.
// Otherwise the whole section is hidden, so a user without the right does not see it even when
// someone is selected.
void SalesPersonSection::refresh(bool canChoose, const QList<SalesPerson> &users,
                                 const std::optional<SalesPerson> &selected, bool loading)
{
    const bool withList = canChoose && !users.isEmpty();
    const bool autoAssigned = canChoose && users.isEmpty() && selected.has_value();
    setVisible(withList || autoAssigned);
    m_combo->setVisible(withList);
    m_spinner->setVisible(withList && loading);
    m_autoBox->setVisible(autoAssigned);
    m_header->setText(withList ? QStringLiteral("Assign to Sales Person") : QStringLiteral("Sales Person"));
    if (withList) {
        const QSignalBlocker block(m_combo);
        // The entries are rebuilt just when the list differs from the one last shown. refresh()
        // also runs for changes elsewhere in the form, and clearing the combo box each time would
        // disturb it for nothing.
        if (users != m_shownUsers) {
            m_combo->clear();
            for (const SalesPerson &p : users)
                m_combo->addItem(p.fullName);
            m_shownUsers = users;
        }
        // indexOf() gives -1 for a person who is not in the list, and -1 makes the combo box show
        // no choice, the same as when nobody is selected. If two entries are equal, the first one
        // is shown.
        m_combo->setCurrentIndex(selected ? static_cast<int>(users.indexOf(*selected)) : -1);
    }
    m_assigned->setVisible(withList && selected.has_value());
    if (selected)
        m_assigned->setText(QStringLiteral("Assigned to: ") + selected->fullName);
    // autoAssigned is true just when `selected` holds a value, so reading it here needs no further
    // test. An empty name shows as "N/A".
    if (autoAssigned)
        m_autoName->setText(!selected->fullName.isEmpty() ? selected->fullName : QStringLiteral("N/A"));
}

// ---------------------------------------------------------------- PaymentPart

PaymentPart::PaymentPart(QWidget *parent)
    : QWidget(parent)
    , m_credit(new QFrame(this))
    , m_creditDueLabel(plainLabel(QString(), 12, QFont::DemiBold, ShellStyle::kTextMid, m_credit))
    , m_creditDueAmount(plainLabel(QString(), 18, QFont::Bold, ShellStyle::kAmber, m_credit))
    , m_cash(new QWidget(this))
    , m_rowsLayout(new QVBoxLayout)
    , m_add(new QPushButton(QStringLiteral("+  Add Payment Method"), m_cash))
    , m_totalAmount(plainLabel(QString(), 15, QFont::Bold, ShellStyle::kTextDark, m_cash))
    , m_paidAmount(plainLabel(QString(), 13, QFont::DemiBold, ShellStyle::kGreen, m_cash))
    , m_settleLabel(plainLabel(QString(), 13, QFont::Normal, ShellStyle::kTextMid, m_cash))
    , m_settleAmount(plainLabel(QString(), 13, QFont::DemiBold, ShellStyle::kTextDark, m_cash))
{
    // The labels take m_credit or m_cash as their parent, so these two must stay declared ahead of
    // them: members are initialised in declaration order.
    m_credit->setObjectName(QStringLiteral("creditCard"));
    m_credit->setStyleSheet(cardStyle(QStringLiteral("creditCard"), kAmberTint, ShellStyle::kAmber));
    m_creditDueLabel->setObjectName(QStringLiteral("creditDueLabel"));
    m_creditDueAmount->setObjectName(QStringLiteral("creditDueAmount"));
    auto *creditColumn = new QVBoxLayout(m_credit);
    creditColumn->setContentsMargins(16, 14, 16, 14);
    creditColumn->setSpacing(6);
    creditColumn->addWidget(plainLabel(QStringLiteral("CREDIT SALE"), 15, QFont::Bold, ShellStyle::kAmber, m_credit));
    creditColumn->addWidget(
        plainLabel(QStringLiteral("No payment required at checkout"), 12, QFont::Normal, ShellStyle::kTextMid, m_credit));
    auto *dueBox = new QFrame(m_credit);
    dueBox->setObjectName(QStringLiteral("creditDueBox"));
    dueBox->setStyleSheet(cardStyle(QStringLiteral("creditDueBox"), Qt::white, ShellStyle::kBorder));
    auto *dueColumn = new QVBoxLayout(dueBox);
    dueColumn->addWidget(m_creditDueLabel);
    dueColumn->addWidget(m_creditDueAmount);
    creditColumn->addWidget(dueBox);

    m_add->setObjectName(QStringLiteral("addPaymentButton"));
    m_add->setMinimumHeight(36);
    m_add->setCursor(Qt::PointingHandCursor);
    m_add->setProperty("variant", QStringLiteral("outlined"));
    // A press does not take the focus: the button goes once nothing remains
    // to pay, and focus leaving it would scroll the form to the next field.
    m_add->setFocusPolicy(Qt::TabFocus);
    m_totalAmount->setObjectName(QStringLiteral("balanceTotalAmount"));
    m_paidAmount->setObjectName(QStringLiteral("balanceTotalPaid"));
    m_settleLabel->setObjectName(QStringLiteral("settlementLabel"));
    m_settleAmount->setObjectName(QStringLiteral("settlementAmount"));

    auto *cashColumn = new QVBoxLayout(m_cash);
    cashColumn->setContentsMargins(0, 0, 0, 0);
    cashColumn->setSpacing(10);
    // "Add Payment Method" heads the lines, its room kept while it is not
    // offered: as an amount crosses the total, and as a line is added below
    // it, nothing under the pointer moves.
    auto *head = new QHBoxLayout;
    head->addWidget(plainLabel(QStringLiteral("Payment"), 14, QFont::Bold, ShellStyle::kTextDark, m_cash));
    head->addStretch(1);
    head->addWidget(m_add);
    Kit::keepRoom(m_add);
    cashColumn->addLayout(head);
    m_rowsLayout->setSpacing(10);
    // m_rowsLayout was created without a parent; adding it here gives it one, and the rows put
    // into it later become children of m_cash.
    cashColumn->addLayout(m_rowsLayout);

    auto *balance = new QFrame(m_cash);
    balance->setObjectName(QStringLiteral("balanceBox"));
    balance->setStyleSheet(cardStyle(QStringLiteral("balanceBox"), ShellStyle::kPanel, ShellStyle::kBorder));
    auto *grid = new QVBoxLayout(balance);
    grid->setContentsMargins(14, 12, 14, 12);
    grid->setSpacing(6);
    // Lays a label and its amount at the two ends of a line. Members that were created as children
    // of m_cash move into the balance box here; for a label that is already its child, setParent()
    // changes nothing.
    const auto row = [balance](QLabel *label, QLabel *amount) {
        auto *r = new QHBoxLayout;
        label->setParent(balance);
        amount->setParent(balance);
        r->addWidget(label);
        r->addStretch(1);
        r->addWidget(amount);
        return r;
    };
    grid->addLayout(row(plainLabel(QStringLiteral("Total Amount"), 15, QFont::Bold, ShellStyle::kTextDark, balance),
                        m_totalAmount));
    grid->addLayout(row(plainLabel(QStringLiteral("Total Paid"), 13, QFont::Normal, ShellStyle::kTextMid, balance),
                        m_paidAmount));
    auto *divider = new QFrame(balance);
    divider->setFixedHeight(1);
    divider->setStyleSheet(QStringLiteral("background: %1;").arg(ShellStyle::rgb(ShellStyle::kBorder)));
    grid->addWidget(divider);
    grid->addLayout(row(m_settleLabel, m_settleAmount));
    cashColumn->addWidget(balance);

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(m_credit);
    column->addWidget(m_cash);

    connect(m_add, &QPushButton::clicked, this, &PaymentPart::addRequested);
}

void PaymentPart::rebuildRows(const CheckoutForm &form)
{
    const int count = static_cast<int>(form.paymentEntries().size());
    while (m_rows.size() > count) {
        // This can run inside a signal sent by the very row being dropped, as when its own remove
        // control was pressed, so the row is deleted later and not on the spot. hide() takes it
        // out of sight and out of the layout's reckoning until then.
        PaymentLineRow *row = m_rows.takeLast();
        row->hide();
        row->deleteLater();
    }
    while (m_rows.size() < count) {
        // The mode names are handed over when a row is made; setLine() does not pass them again,
        // so an existing row is not given a changed list here.
        auto *row = new PaymentLineRow(form.modeNames(), this);
        const int index = static_cast<int>(m_rows.size());
        // The row's position is captured by value and stays right for the row's whole life,
        // because rows leave from the end alone. Taking a row out of the middle would leave the
        // rows after it reporting the wrong line.
        connect(row, &PaymentLineRow::modeChosen, this, [this, index](const QString &m) { Q_EMIT modeChosen(index, m); });
        connect(row, &PaymentLineRow::amountEdited, this,
                [this, index](const QString &t) { Q_EMIT amountEdited(index, t); });
        connect(row, &PaymentLineRow::referenceEdited, this,
                [this, index](const QString &t) { Q_EMIT referenceEdited(index, t); });
        connect(row, &PaymentLineRow::removeRequested, this, [this, index] { Q_EMIT removeRequested(index); });
        m_rowsLayout->addWidget(row);
        row->show(); // at once, not on the next turn of the event loop
        m_rows.append(row);
    }
}

// Shows either the credit card or the cash part. The hidden cash part is brought up to date too,
// so its rows and totals are already right when the sale switches back from credit.
void PaymentPart::refresh(const CheckoutForm &form, bool orderMode)
{
    const bool credit = form.isCreditSale();
    m_credit->setVisible(credit);
    m_cash->setVisible(!credit);
    const double total = form.request().totalAmount;
    m_creditDueLabel->setText(orderMode ? QStringLiteral("Order Amount Due") : QStringLiteral("Amount Due"));
    m_creditDueAmount->setText(Cents::ugx(total));

    // Rows follow the lines by position; a removed line drops the last row and
    // every row shows its line again below.
    rebuildRows(form);
    // rebuildRows() has just made both lists equally long, so one index is good for both. The
    // permission to remove is a single answer for the whole form, while the texts and the error
    // are asked for line by line.
    const auto &lines = form.paymentEntries();
    for (int i = 0; i < m_rows.size(); ++i)
        m_rows[i]->setLine(lines[i], form.amountText(i), form.referenceText(i), form.canRemovePaymentEntry(),
                           form.amountError(i));

    m_add->setVisible(form.canAddPaymentMethod());
    m_totalAmount->setText(Cents::ugx(total));
    // While a line's amount is no figure, what is paid and what remains are
    // none either: never "UGX 0" counted from a text that is no amount.
    const bool read = form.amountsRead();
    m_paidAmount->setText(read ? Cents::ugx(form.totalPaid()) : TypedFigure::noFigure());
    CheckoutRules::SettlementRow s = form.settlementRow();
    // Stands in for the form's own row while an amount cannot be read. Its 0.0 is not displayed,
    // because the amount below then prints noFigure(); both flags are false, which gives the
    // neutral colours.
    if (!read)
        s = {QStringLiteral("Balance"), 0.0, false, false};
    m_settleLabel->setText(s.label);
    m_settleAmount->setText(read ? Cents::ugx(s.amount) : TypedFigure::noFigure());
    setColor(m_settleLabel, s.isHighlight ? ShellStyle::kAmber : ShellStyle::kTextMid);
    // Positive is tested before highlight, while the label above looks at highlight alone. If both
    // flags were set, the label would be amber and the amount green; with neither set, both keep
    // their neutral text colours.
    setColor(m_settleAmount, s.isPositive ? ShellStyle::kGreen : (s.isHighlight ? ShellStyle::kAmber : ShellStyle::kTextDark));
}
