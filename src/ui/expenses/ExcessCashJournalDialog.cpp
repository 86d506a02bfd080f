/*
 * Shows one excess-cash journal entry in a read-only popup. The constructor turns the entry's JSON
 * into a details value once, then lays out a header, a scrolling body and a footer from it. Sizing
 * is kept apart from building: one fitting method derives the card width and the body height from
 * the host window and the current zoom scale, and it runs after the build, on resize events and on
 * the steps of the opening zoom. The coroutine at the end creates the popup, waits until it has
 * closed and disposes of it.
 */
#include "ui/expenses/ExcessCashJournalDialog.h"

#include "core/AppContext.h"
#include "core/expenses/ExcessCashPost.h"
#include "ui/expenses/ExcessCashPostDialog.h"
#include "ui/expenses/ExpenseKit.h"
#include "ui/widgets/DialogAwait.h"
#include "ui/style/Icons.h"
#include "ui/style/ShellStyle.h"
#include "ui/style/Palette.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

using namespace ExpenseUi;
using namespace Kit;
using Control = Icons::Glyph;

// These two tell the sides of an account row apart: green for a debit, red for everything else.
// The green also tints the "Excess Cash Posted" badge.
const QColor kDebitGreen(Palette::green800);
const QColor kCreditRed(Palette::red);

// The gaps serve twice: as the layout margins set in the constructor and as the space fit()
// subtracts from the host's size. Both uses must keep the same values, or the card would be sized
// for room it does not have.
constexpr int kMaxWidth = 620;
constexpr int kSideGap = 20;
constexpr int kEndGap = 24;

// The inline sheet keeps rules inherited from an ancestor from painting a box behind the icon. The
// label is fixed to the icon's size, so a layout cannot stretch it.
QLabel *glyph(Icons::Glyph g, int size, const QColor &colour, QWidget *parent)
{
    auto *l = new QLabel(parent);
    l->setPixmap(Icons::pixmap(g, size, colour));
    l->setFixedSize(size, size);
    l->setStyleSheet(QStringLiteral("background: transparent; border: none;"));
    return l;
}

} // namespace

namespace {

// The popup's one style sheet for its framed parts.
QString popupSheet()
{
    // The selectors match the object names given in build() and buildAccountCard(), so renaming a
    // widget there silently drops its styling. The border colour, %2, is used three times and is
    // filled in by the one multi-argument arg() call, whose arguments run in the order %1 to %6.
    // The close button's radius of 17px is half its fixed 34px side, which makes it a circle.
    return QStringLiteral("QFrame#ExcessDetailsHeader { background: %1; border-top-left-radius: 16px;"
                          " border-top-right-radius: 16px; border-bottom: 1px solid %2; }"
                          "QFrame#ExcessDetailsChip { background: %3; border-radius: 10px; }"
                          "QToolButton#closeButton { background: %4; border: none; border-radius: 17px; }"
                          "QScrollArea#ExcessDetailsScroll { background: transparent; }"
                          "#ExcessDetailsBody { background: transparent; }"
                          "QFrame#ExcessDetailsBadge { background: %5; border-radius: 10px; }"
                          "QFrame#ExcessDetailsFooter { border-top: 1px solid %2; background: transparent; }"
                          "QFrame#ExcessAccountRow { background: %6; border: 1px solid %2; border-radius: 10px; }")
        .arg(ShellStyle::rgba(kNavy, 0.06), ShellStyle::rgb(kBorder), ShellStyle::rgba(kNavy, 0.10), ShellStyle::rgba(kRed, 0.10),
             ShellStyle::rgba(kDebitGreen, 0.12), ShellStyle::rgb(kPanel));
}

} // namespace

// An empty formatter is replaced by ExcessCashPost::formatCurrency, so the build methods can call
// m_formatCurrency without testing it. The order in the body matters: build() needs m_details and
// the formatter, and fit() needs the scroll area and content that build() creates. This first
// fit() runs at scale 1.0, before the opening zoom.
ExcessCashDetailsPopup::ExcessCashDetailsPopup(QWidget *context, QJsonObject entry,
                                               ExcessCashJournal::CurrencyFormatter formatCurrency)
    : BarrierDialog(context, true)
    , m_formatCurrency(formatCurrency ? std::move(formatCurrency) : ExcessCashJournal::CurrencyFormatter(
                                                                        &ExcessCashPost::formatCurrency))
    , m_details(ExcessCashJournal::read(entry))
{
    setObjectName(QStringLiteral("ExcessCashDetailsPopup"));
    setStyleSheet(popupSheet());
    layout()->setContentsMargins(kSideGap, kEndGap, kSideGap, kEndGap);
    build();
    fit();
}

// The key is the row's exact caption, for example "Cost Center". An unknown caption gives a null
// pointer, the default of QHash::value().
ElidedLabel *ExcessCashDetailsPopup::infoValue(const QString &label) const
{
    return m_infoValues.value(label);
}

// Runs once, from the constructor. It fills m_infoValues and m_accountCards as it goes, so a
// second run would append the account cards again. Heights are left open here; fit() sets the
// scroll area's.
void ExcessCashDetailsPopup::build()
{
    QVBoxLayout *column = body();
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    QFrame *root = card();

    // Header band.
    auto *band = new QFrame(root);
    band->setObjectName(QStringLiteral("ExcessDetailsHeader"));
    auto *bandRow = new QHBoxLayout(band);
    bandRow->setContentsMargins(20, 16, 16, 16);
    bandRow->setSpacing(12);
    bandRow->addWidget(ExcessCashUi::controlTile(Control::Banknote, kNavy, 44, band), 0, Qt::AlignTop);
    auto *titles = new QVBoxLayout;
    titles->setSpacing(6);
    titles->addWidget(label(QStringLiteral("Excess Cash Details"), 18, QFont::Bold, kText, band));
    auto *chip = new QFrame(band);
    chip->setObjectName(QStringLiteral("ExcessDetailsChip"));
    auto *chipRow = new QHBoxLayout(chip);
    chipRow->setContentsMargins(8, 3, 10, 3);
    chipRow->setSpacing(5);
    chipRow->addWidget(glyph(Icons::Glyph::Clipboard, 14, kNavy, chip));
    QLabel *chipText = label(m_details.title, 12, QFont::DemiBold, kNavy, chip);
    chipText->setObjectName(QStringLiteral("excessDetailsTitle"));
    chipRow->addWidget(chipText);
    titles->addWidget(chip, 0, Qt::AlignLeft);
    bandRow->addLayout(titles, 1);
    m_headerClose = new QToolButton(band);
    m_headerClose->setObjectName(QStringLiteral("closeButton"));
    m_headerClose->setFixedSize(34, 34);
    m_headerClose->setCursor(Qt::PointingHandCursor);
    m_headerClose->setIcon(Icons::icon(Control::Close, 18, kRed));
    connect(m_headerClose, &QToolButton::clicked, this, &QDialog::reject);
    bandRow->addWidget(m_headerClose, 0, Qt::AlignTop);
    column->addWidget(band);

    // Body.
    m_scroll = new QScrollArea(root);
    m_scroll->setFrameShape(QFrame::NoFrame);
    // The content takes the width of the viewport, so long account names wrap inside the card.
    // With the horizontal bar off as well, scrolling is vertical only.
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setObjectName(QStringLiteral("ExcessDetailsScroll"));
    m_content = new QWidget;
    m_content->setObjectName(QStringLiteral("ExcessDetailsBody"));
    auto *bodyCol = new QVBoxLayout(m_content);
    bodyCol->setContentsMargins(20, 18, 20, 18);
    bodyCol->setSpacing(14);

    QFrame *amountCard = Kit::card(QStringLiteral("ExcessDetailsAmount"), m_content);
    auto *amountCol = new QVBoxLayout(amountCard);
    amountCol->setContentsMargins(18, 16, 18, 16);
    amountCol->setSpacing(8);
    auto *amountHead = new QHBoxLayout;
    amountHead->setSpacing(8);
    amountHead->addWidget(controlIcon(Control::Banknote, 18, kNavy, amountCard));
    amountHead->addWidget(label(QStringLiteral("Excess Cash Amount"), 14, QFont::DemiBold, kMuted, amountCard), 1);
    amountCol->addLayout(amountHead);
    // The currency code is put in front here, so the formatter has to return the bare figure. The
    // amount is wrapped in a QJsonValue because the formatter takes JSON values, as it does for
    // the account rows.
    m_amountLabel = label(QStringLiteral("UGX ") + m_formatCurrency(QJsonValue(m_details.amount)), 34, QFont::Bold,
                          kText, amountCard);
    m_amountLabel->setObjectName(QStringLiteral("excessDetailsAmount"));
    amountCol->addWidget(m_amountLabel);
    auto *badge = new QFrame(amountCard);
    badge->setObjectName(QStringLiteral("ExcessDetailsBadge"));
    auto *badgeRow = new QHBoxLayout(badge);
    badgeRow->setContentsMargins(8, 4, 10, 4);
    badgeRow->setSpacing(5);
    badgeRow->addWidget(controlIcon(Control::Check, 14, kDebitGreen, badge));
    badgeRow->addWidget(label(QStringLiteral("Excess Cash Posted"), 12, QFont::DemiBold, kDebitGreen, badge));
    amountCol->addWidget(badge, 0, Qt::AlignLeft);
    bodyCol->addWidget(amountCard);

    QFrame *info = Kit::card(QStringLiteral("ExcessDetailsInfo"), m_content);
    auto *infoCol = new QVBoxLayout(info);
    infoCol->setContentsMargins(16, 14, 16, 14);
    infoCol->setSpacing(10);
    infoCol->addWidget(buildInfoRow(Control::Tray, QStringLiteral("Journal Entry"), m_details.journalEntry, info));
    infoCol->addWidget(buildInfoRow(Control::CheckCircle, QStringLiteral("Cost Center"), m_details.costCenter, info));
    infoCol->addWidget(buildInfoRow(Control::Person, QStringLiteral("Posted By"), m_details.postedBy, info));
    infoCol->addWidget(buildInfoRow(Control::Calendar, QStringLiteral("Posting Date"), m_details.postingDate, info));
    bodyCol->addWidget(info);

    // An entry without account rows gets no accounts card at all, rather than a heading that reads
    // "Account Entries (0)"; m_accountCards then stays empty.
    if (!m_details.accounts.isEmpty()) {
        QFrame *accounts = Kit::card(QStringLiteral("ExcessDetailsAccounts"), m_content);
        accounts->setObjectName(QStringLiteral("ExcessDetailsAccounts"));
        auto *accCol = new QVBoxLayout(accounts);
        accCol->setContentsMargins(16, 14, 16, 14);
        accCol->setSpacing(10);
        auto *accHead = new QHBoxLayout;
        accHead->setSpacing(8);
        accHead->addWidget(glyph(Icons::Glyph::Ledger, 18, kNavy, accounts));
        accHead->addWidget(label(QStringLiteral("Account Entries (%1)").arg(m_details.accounts.size()), 14,
                                 QFont::DemiBold, kText, accounts),
                           1);
        accCol->addLayout(accHead);
        for (const ExcessCashJournal::AccountRow &row : m_details.accounts) {
            QWidget *rowCard = buildAccountCard(row, accounts);
            m_accountCards.append(rowCard);
            accCol->addWidget(rowCard);
        }
        bodyCol->addWidget(accounts);
    }
    bodyCol->addStretch(1);
    // m_content was created without a parent; the scroll area takes ownership of it here. The
    // viewport's own fill is then switched off so that the card shows through behind the body.
    m_scroll->setWidget(m_content);
    m_scroll->viewport()->setAutoFillBackground(false);
    column->addWidget(m_scroll);

    // Footer.
    auto *footer = new QFrame(root);
    footer->setObjectName(QStringLiteral("ExcessDetailsFooter"));
    auto *footerRow = new QHBoxLayout(footer);
    footerRow->setContentsMargins(20, 14, 20, 16);
    footerRow->setSpacing(12);
    m_close = outlinedButton(QStringLiteral("Close"), Control::Close, footer);
    m_close->setObjectName(QStringLiteral("closeFooterButton"));
    m_close->setMinimumHeight(44);
    m_done = filledButton(QStringLiteral("Done"), Control::Check, kNavy, footer);
    m_done->setObjectName(QStringLiteral("doneButton"));
    m_done->setMinimumHeight(44);
    // Push buttons in a QDialog are auto-default unless told otherwise, and Enter would then press
    // one of them.
    for (QPushButton *b : {m_close, m_done})
        b->setAutoDefault(false);
    footerRow->addWidget(m_close, 1);
    footerRow->addWidget(m_done, 2);
    // Close rejects and Done accepts, but showExcessCashDetailsPopup() ignores the result, so both
    // simply end the popup.
    connect(m_close, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_done, &QPushButton::clicked, this, &QDialog::accept);
    column->addWidget(footer);
}

// The caption does three jobs: visible text, object name of the value label and key in
// m_infoValues. Two rows with the same caption would leave only the later one reachable through
// infoValue(). The fixed caption width of 110 lines the values up in one column.
QWidget *ExcessCashDetailsPopup::buildInfoRow(Icons::Glyph icon, const QString &labelText, const QString &value,
                                              QWidget *parent)
{
    auto *row = new QWidget(parent);
    row->setStyleSheet(QStringLiteral("background: transparent;"));
    auto *line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(10);
    line->addWidget(ExcessCashUi::controlTile(icon, kNavy, 30, row));
    QLabel *name = label(labelText, 13, QFont::Medium, kMuted, row);
    name->setFixedWidth(110);
    line->addWidget(name);
    auto *text = elidedLabel(value, 14, kText, row);
    text->setObjectName(labelText);
    // Starts from the label's own font so that only the weight changes and the size of 14 is kept.
    QFont bold = text->font();
    bold.setWeight(QFont::DemiBold);
    text->setFont(bold);
    line->addWidget(text, 1);
    m_infoValues.insert(labelText, text);
    return row;
}

// Builds one card: account, then the opposite account beside the amount, then the currency if the
// row has one. Both account names wrap, while the amount column takes only the width it needs
// because the stretch goes to the "Against" column.
QWidget *ExcessCashDetailsPopup::buildAccountCard(const ExcessCashJournal::AccountRow &row, QWidget *parent)
{
    auto *f = new QFrame(parent);
    f->setObjectName(QStringLiteral("ExcessAccountRow"));
    auto *col = new QVBoxLayout(f);
    col->setContentsMargins(12, 10, 12, 10);
    col->setSpacing(6);
    QLabel *account = label(row.account, 14, QFont::DemiBold, kText, f);
    account->setObjectName(QStringLiteral("account"));
    account->setWordWrap(true);
    col->addWidget(account);

    auto *line = new QHBoxLayout;
    line->setSpacing(12);
    auto *against = new QVBoxLayout;
    against->setSpacing(2);
    against->addWidget(label(QStringLiteral("Against"), 11, QFont::Normal, kMuted, f));
    QLabel *againstText = label(row.againstAccount, 13, QFont::Medium, kText, f);
    againstText->setObjectName(QStringLiteral("against"));
    againstText->setWordWrap(true);
    against->addWidget(againstText);
    line->addLayout(against, 1);
    auto *amount = new QVBoxLayout;
    amount->setSpacing(2);
    amount->addWidget(label(QStringLiteral("Amount"), 11, QFont::Normal, kMuted, f), 0, Qt::AlignRight);
    QLabel *amountText = label(QStringLiteral("UGX ") + m_formatCurrency(row.amount), 14, QFont::Bold,
                               row.isDebit ? kDebitGreen : kCreditRed, f);
    amountText->setObjectName(QStringLiteral("amount"));
    amount->addWidget(amountText, 0, Qt::AlignRight);
    line->addLayout(amount);
    col->addLayout(line);

    if (row.currency) {
        QLabel *currency = label(QStringLiteral("Currency: ") + *row.currency, 11, QFont::Normal, kMuted, f);
        currency->setObjectName(QStringLiteral("currency"));
        col->addWidget(currency);
    }
    return f;
}

// Example of the width: a host 800 wide leaves 760 after the side gaps, which is capped to 620; at
// scale 0.92 the card gets 570. A host 400 wide gives 360, or 331 at that scale. Without a parent
// the popup's own size stands in for the host's.
void ExcessCashDetailsPopup::fit()
{
    const QWidget *host = parentWidget();
    const int hostWidth = host ? host->width() : width();
    const int hostHeight = host ? host->height() : height();
    const int full = std::max(240, std::min(kMaxWidth, hostWidth - 2 * kSideGap));
    const int w = std::max(200, static_cast<int>(full * m_scale));
    setCardWidth(w);
    // Applies pending layout changes first, so the size hint read below is up to date.
    m_content->layout()->activate();
    // Header and footer stay outside the scroll area, so their heights come off the room for the
    // body. They are found by object name; a renamed one would count as 0 and the card could
    // outgrow its host.
    int chrome = 0;
    for (const char *name : {"ExcessDetailsHeader", "ExcessDetailsFooter"}) {
        if (const auto *part = card()->findChild<QWidget *>(QString::fromLatin1(name)))
            chrome += part->sizeHint().height();
    }
    // With 150 of header and footer, a host 700 high leaves 700 - 48 - 150 = 502, and a body of
    // 380 is shown whole. A host 300 high leaves 102, which is raised to 160, and the body
    // scrolls.
    const int room = std::max(160, hostHeight - 2 * kEndGap - chrome);
    m_scroll->setFixedHeight(std::min(m_content->sizeHint().height(), room));
}

void ExcessCashDetailsPopup::resizeEvent(QResizeEvent *event)
{
    BarrierDialog::resizeEvent(event);
    fit();
}

void ExcessCashDetailsPopup::showEvent(QShowEvent *event)
{
    BarrierDialog::showEvent(event);
    // A short zoom-in on opening.
    m_scale = 0.92;
    // Applied before the animation's first step, so the popup does not appear at full size and
    // then shrink. Each step stores its scale in m_scale, and a resize during the zoom therefore
    // keeps the current scale.
    fit();
    animateOpening(0.92, 180, QEasingCurve::OutCubic, [this](double scale) {
        m_scale = scale;
        fit();
    });
}

QCoro::Task<> showExcessCashDetailsPopup(QWidget *context, AppContext &, QJsonObject entry,
                                         ExcessCashJournal::CurrencyFormatter formatCurrency)
{
    // A guarded pointer, because the popup may be destroyed together with its parent while the
    // coroutine waits. Deletion is left to the event loop, since the wait may end inside one of
    // the popup's own signals.
    QPointer<ExcessCashDetailsPopup> popup =
        new ExcessCashDetailsPopup(context, std::move(entry), std::move(formatCurrency));
    popup->open();
    co_await awaitDialog(popup.data());
    if (popup)
        popup->deleteLater();
}
