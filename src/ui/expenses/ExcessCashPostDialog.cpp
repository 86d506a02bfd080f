/*
 * Takes an amount and a posting date for excess cash and posts them to the server. Both are
 * checked when the post starts, and an unusable amount is also explained while it is being typed.
 * One flag marks a post under way and blocks a second one; another tells whether the dialog is
 * still open. Because the dialog can close or be destroyed while the request runs, the posting
 * coroutine works from local copies and reaches the dialog again only through a guarded pointer.
 * The icon tile defined here is also used by the details popup.
 */
#include "ui/expenses/ExcessCashPostDialog.h"

#include "core/format/TypedFigure.h"
#include "ui/widgets/FigureReason.h"
#include "ui/style/Icons.h"

#include "core/AppContext.h"
#include "core/expenses/ExcessCashPost.h"
#include "core/format/Cents.h"
#include "core/platform/LateOutcome.h"
#include "ui/expenses/ExpenseKit.h"
#include "core/platform/Clock.h"
#include "core/platform/Notifier.h"
#include "ui/widgets/BusySpinner.h"
#include "ui/widgets/DialogAwait.h"
#include "ui/widgets/PostingDatePicker.h"
#include "ui/style/ShellStyle.h"
#include "ui/style/Palette.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPointer>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

using namespace ExpenseUi;
using namespace Kit;
using Control = Icons::Glyph;
using ExcessCashUi::controlTile;

const QColor kAmberText(Palette::amber800);
const QColor kAmberPale(Palette::amberPale);

// Hosts narrower than kNarrowBreak get the compact layout, whose width follows the host; from that
// width on, the card is fixed at kWideWidth.
constexpr int kWideWidth = 420;
constexpr int kNarrowBreak = 600;

} // namespace

// Icon and corner scale with the tile in whole numbers: a tile of 44 gets an icon of 44 * 11 / 20
// = 24 and a radius of 11, a tile of 30 gets 16 and 7. The multiplication has to come first, as 11
// / 20 alone is 0 in integers. The background is the icon's own colour at 12 percent opacity.
QLabel *ExcessCashUi::controlTile(Control control, const QColor &colour, int size, QWidget *parent)
{
    auto *l = new QLabel(parent);
    l->setFixedSize(size, size);
    l->setAlignment(Qt::AlignCenter);
    l->setPixmap(Icons::pixmap(control, size * 11 / 20, colour));
    l->setStyleSheet(QStringLiteral("background: %1; border-radius: %2px; border: none;")
                         .arg(ShellStyle::rgba(colour, 0.12))
                         .arg(size / 4));
    return l;
}

// The starting date is worked out from the wished date and the app clock, not the system clock
// directly. build() must come first: refresh() writes to the date label and the buttons, and
// hostResized() to the amount field.
PostExcessCashDialog::PostExcessCashDialog(QWidget *context, AppContext &app, QDateTime initialDate,
                                           std::function<void()> onPosted, std::chrono::milliseconds postTimeout)
    : PickerDialog(context)
    , m_app(app)
    , m_onPosted(std::move(onPosted))
    , m_postTimeout(postTimeout)
    , m_selectedDate(ExcessCashPost::startingDate(initialDate, app.clock.now()))
{
    setObjectName(QStringLiteral("PostExcessCashDialog"));
    // An answer that arrives once the dialog has closed changes nothing.
    connect(this, &QDialog::finished, this, [this] { m_open = false; });
    build();
    refresh();
    hostResized();
}

// Creates the widgets and their connections once. Margins, spacing and the amount font set here
// are starting values, which hostResized() replaces according to the width of the host.
void PostExcessCashDialog::build()
{
    QWidget *root = content();
    QVBoxLayout *column = contentLayout();
    column->setContentsMargins(22, 20, 22, 18);
    column->setSpacing(14);

    // Header.
    auto *header = new QHBoxLayout;
    header->setSpacing(12);
    header->addWidget(controlTile(Control::Banknote, kNavy, 44, root), 0, Qt::AlignTop);
    auto *titles = new QVBoxLayout;
    titles->setSpacing(2);
    titles->addWidget(Kit::label(QStringLiteral("Post Excess Cash"), 18, QFont::Bold, kText, root));
    titles->addWidget(Kit::label(QStringLiteral("Record extra cash collected"), 13, QFont::Normal, kMuted, root));
    header->addLayout(titles, 1);
    // This button stays usable during a post, unlike Cancel, so the dialog can be closed while the
    // request is still running.
    m_close = roundButton(QStringLiteral("closeButton"), QStringLiteral("×"), root);
    connect(m_close, &QToolButton::clicked, this, &QDialog::reject);
    header->addWidget(m_close, 0, Qt::AlignTop);
    column->addLayout(header);

    // Amount.
    QFrame *amountCard = Kit::card(QStringLiteral("ExcessAmountCard"), root);
    auto *amountCol = new QVBoxLayout(amountCard);
    amountCol->setContentsMargins(16, 14, 16, 14);
    amountCol->setSpacing(10);
    auto *amountHead = new QHBoxLayout;
    amountHead->setSpacing(8);
    amountHead->addWidget(controlIcon(Control::Banknote, 18, kNavy, amountCard));
    amountHead->addWidget(Kit::label(QStringLiteral("Excess Cash Amount"), 14, QFont::DemiBold, kText, amountCard), 1);
    amountCol->addLayout(amountHead);
    auto *field = new QFrame(amountCard);
    field->setObjectName(QStringLiteral("ExcessAmountField"));
    field->setStyleSheet(QStringLiteral("QFrame#ExcessAmountField { background: %1; border: 1px solid %2; border-radius: 10px; }")
                             .arg(ShellStyle::rgb(kPanel), ShellStyle::rgb(kBorder)));
    auto *fieldRow = new QHBoxLayout(field);
    fieldRow->setContentsMargins(14, 6, 14, 6);
    fieldRow->setSpacing(6);
    fieldRow->addWidget(Kit::label(QStringLiteral("UGX "), 22, QFont::Bold, kMuted, field));
    m_amount = new QLineEdit(field);
    m_amount->setObjectName(QStringLiteral("excessCashAmount"));
    m_amount->setPlaceholderText(QStringLiteral("0"));
    m_amount->setFont(ShellStyle::font(24, QFont::Bold));
    m_amount->setFrame(false);
    m_amount->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    // Sets colours and border but no font, so the sizes hostResized() gives through setFont() stay
    // in force.
    m_amount->setStyleSheet(QStringLiteral("QLineEdit { background: transparent; border: none; color: %1; }")
                                .arg(ShellStyle::rgb(kText)));
    fieldRow->addWidget(m_amount, 1);
    amountCol->addWidget(field);
    // The text stays as typed; a text that is no amount says why at once,
    // beside the field rather than only when Post is pressed.
    m_amountReason = FigureReason::make(amountCard, QStringLiteral("excessCashAmountReason"));
    amountCol->addWidget(m_amountReason);
    connect(m_amount, &QLineEdit::textChanged, this,
            [this](const QString &text) { FigureReason::show(m_amountReason, TypedFigure::amountProblem(text)); });
    column->addWidget(amountCard);

    // Posting date.
    QFrame *dateCard = Kit::card(QStringLiteral("ExcessDateCard"), root);
    auto *dateCol = new QVBoxLayout(dateCard);
    dateCol->setContentsMargins(16, 14, 16, 14);
    dateCol->setSpacing(10);
    auto *dateHead = new QHBoxLayout;
    dateHead->setSpacing(8);
    dateHead->addWidget(controlIcon(Control::Calendar, 18, kNavy, dateCard));
    dateHead->addWidget(Kit::label(QStringLiteral("Posting Date"), 14, QFont::DemiBold, kText, dateCard), 1);
    dateCol->addLayout(dateHead);
    auto *box = new ClickableFrame(dateCard);
    box->setObjectName(QStringLiteral("ExcessDateBox"));
    box->setCursor(Qt::PointingHandCursor);
    box->setStyleSheet(QStringLiteral("QFrame#ExcessDateBox { background: %1; border: 1px solid %2; border-radius: 10px; }")
                           .arg(ShellStyle::rgb(kPanel), ShellStyle::rgb(kBorder)));
    auto *boxRow = new QHBoxLayout(box);
    boxRow->setContentsMargins(12, 10, 10, 10);
    boxRow->setSpacing(10);
    boxRow->addWidget(controlIcon(Control::Calendar, 18, kMuted, box));
    // Left empty here; refresh() fills in the date.
    m_dateText = Kit::label(QString(), 14, QFont::DemiBold, kText, box);
    m_dateText->setObjectName(QStringLiteral("excessCashDate"));
    boxRow->addWidget(m_dateText, 1);
    boxRow->addWidget(controlTile(Control::Calendar, kNavy, 28, box));
    // The returned task is dropped on purpose of nothing more than a click: a QCoro task starts at
    // once and runs on without its handle. The same holds for the Post button below.
    connect(box, &ClickableFrame::clicked, this, [this] { showDatePicker(); });
    m_dateBox = box;
    dateCol->addWidget(box);
    column->addWidget(dateCard);

    // Warning.
    auto *note = new QFrame(root);
    note->setObjectName(QStringLiteral("ExcessDateNote"));
    note->setStyleSheet(QStringLiteral("QFrame#ExcessDateNote { background: %1; border: 1px solid %2; border-radius: 10px; }")
                            .arg(ShellStyle::rgb(kAmberPale), ShellStyle::rgba(ShellStyle::kAmber, 0.4)));
    auto *noteRow = new QHBoxLayout(note);
    noteRow->setContentsMargins(12, 10, 12, 10);
    noteRow->setSpacing(8);
    auto *warn = new QLabel(note);
    warn->setPixmap(Icons::pixmap(Icons::Glyph::WarningFilled, 18, ShellStyle::kAmber));
    warn->setStyleSheet(QStringLiteral("background: transparent; border: none;"));
    noteRow->addWidget(warn, 0, Qt::AlignTop);
    QLabel *noteText = Kit::label(QString::fromUtf8(ExcessCashPost::kFutureDate), 12,
                             QFont::Medium, kAmberText, note);
    noteText->setWordWrap(true);
    noteRow->addWidget(noteText, 1);
    column->addWidget(note);

    // Footer.
    auto *footer = new QHBoxLayout;
    footer->setSpacing(12);
    m_cancel = outlinedButton(QStringLiteral("Cancel"), Control::Close, root);
    m_cancel->setObjectName(QStringLiteral("cancelButton"));
    m_cancel->setMinimumHeight(44);
    m_post = filledButton(QStringLiteral("Post Cash"), Control::Send, kNavy, root);
    m_post->setObjectName(QStringLiteral("postCashButton"));
    m_post->setMinimumHeight(44);
    // A layout on the button itself centres the spinner over it. refresh() clears the button's
    // text and icon while the spinner shows, so the two do not overlap.
    auto *postRow = new QHBoxLayout(m_post);
    postRow->setContentsMargins(0, 0, 0, 0);
    auto *spinner = new BusySpinner(18, Qt::white, m_post);
    spinner->setObjectName(QStringLiteral("postSpinner"));
    spinner->hide();
    postRow->addWidget(spinner, 0, Qt::AlignCenter);
    // Keeps QDialog from making either button the default, in which case Enter in the amount field
    // would press it.
    for (QPushButton *b : {m_cancel, m_post}) {
        b->setAutoDefault(false);
        footer->addWidget(b, 1);
    }
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_post, &QPushButton::clicked, this, [this] { postExcessCash(); });
    column->addLayout(footer);
}

// Brings the date text and the buttons in line with m_selectedDate and m_isPosting; call it after
// changing either. The locale is fixed to US English, so day and month names do not follow the
// system language.
void PostExcessCashDialog::refresh()
{
    m_dateText->setText(
        QLocale(QLocale::English, QLocale::UnitedStates).toString(m_selectedDate.date(), QStringLiteral("dddd, MMMM d, yyyy")));
    m_cancel->setEnabled(!m_isPosting);
    m_post->setEnabled(!m_isPosting);
    // Found by the name given in build(), so the two places must change together.
    auto *spinner = m_post->findChild<BusySpinner *>(QStringLiteral("postSpinner"));
    spinner->setVisible(m_isPosting);
    m_post->setText(m_isPosting ? QString() : QStringLiteral("Post Cash"));
    m_post->setIcon(m_isPosting ? QIcon() : Icons::icon(Control::Send, 18, Qt::white));
}

// An invalid date leaves the current one in place. A future date is accepted here and refused only
// in postExcessCash().
void PostExcessCashDialog::setSelectedDate(const QDateTime &date)
{
    if (!date.isValid())
        return;
    m_selectedDate = date;
    refresh();
}

// Below 600 the card is the host's width less 32, so a host of 400 gives 368 and one of 599 gives
// 567; from 600 on it is 420. Compact mode also tightens the margins and the spacing and takes the
// amount font from 24 down to 20.
void PostExcessCashDialog::hostResized()
{
    const int host = hostWidth();
    m_compact = host < kNarrowBreak;
    const int width = m_compact ? host - 32 : kWideWidth;
    const QMargins margins = m_compact ? QMargins(8, 16, 8, 16) : QMargins(24, 24, 24, 24);
    contentLayout()->setContentsMargins(m_compact ? QMargins(14, 14, 14, 14) : QMargins(22, 20, 22, 18));
    contentLayout()->setSpacing(m_compact ? 10 : 14);
    m_amount->setFont(ShellStyle::font(m_compact ? 20 : 24, QFont::Bold));
    setCardGeometry(width, margins);
}

QCoro::Task<> PostExcessCashDialog::showDatePicker()
{
    // The picker's answer may come late. The guarded pointer covers a dialog already destroyed,
    // and m_open covers one that is closed but still waiting to be deleted.
    QPointer<PostExcessCashDialog> self(this);
    PostingDatePicker::DateAction onDate = [self](const QDateTime &date) {
        if (self && self->m_open)
            self->setSelectedDate(date);
    };
    const std::optional<QDateTime> initial = m_selectedDate;
    co_await showPostingDatePicker(this, m_app.clock, initial, std::move(onDate));
}

// Checks the input, sends it, reports the outcome and then settles the dialog. A refusal leaves an
// open dialog up for another try, a recorded entry accepts it, and one that may have been recorded
// rejects it. After the co_await the dialog may be gone, so members are reached only through self.
QCoro::Task<> PostExcessCashDialog::postExcessCash()
{
    // The flag is set before the request is awaited, so a second click in the meantime ends here
    // and sends nothing.
    if (m_isPosting)
        co_return;
    QPointer<PostExcessCashDialog> self(this);
    // Taken from the app context rather than from the dialog, so it can still be used after the
    // dialog has been destroyed.
    Notifier &notifier = m_app.notifier;
    const ExcessCashPost::AmountCheck check = ExcessCashPost::checkAmount(m_amount->text());
    if (!check.ok()) {
        notifier.error(check.error, 3000);
        co_return;
    }
    // Amount first, then date: input wrong in both gets the amount's message only. Today itself
    // passes, since only later dates count as future.
    if (ExcessCashPost::isFuture(m_selectedDate.date(), m_app.clock.today())) {
        notifier.error(QString::fromUtf8(ExcessCashPost::kFutureDate), 3000);
        co_return;
    }

    m_isPosting = true;
    refresh();
    // Copied before the wait, because the amount field and the date box are not disabled during a
    // post. What was checked is what gets sent and what the outcome text names.
    const double amount = *check.amount;
    const QDate postingDate = m_selectedDate.date();
    // The opener hears of a post that settles after the dialog closed too: the
    // entry is on the server all the same.
    const std::function<void()> onPosted = m_onPosted;
    LateOutcome::Write write(notifier, QStringLiteral("Excess cash of %1 for %2")
                                           .arg(Cents::ugx(amount), QLocale(QLocale::English, QLocale::UnitedStates)
                                                                        .toString(postingDate, QStringLiteral("dd MMM yyyy"))));
    const ExcessCashPost::Outcome outcome = co_await ExcessCashPost::post(m_app.api, amount, postingDate, m_postTimeout);
    // Read once, straight after the wait, to choose how the outcome is told. It is not reused
    // further down, where the opener's action may have changed the dialog's state.
    const bool open = self && self->m_open;

    // Only a clear answer, posted or refused, to a dialog still open takes this plain notice. For
    // example, a refusal after the dialog was closed goes to write.refused() instead.
    if (open && !outcome.mayBeRecorded()) {
        Notifier::Options options;
        options.durationMs = outcome.notificationMs();
        options.isError = !outcome.posted();
        notifier.show(outcome.notificationText(), options);
    } else {
        // Told without the dialog, or perhaps booked: the outcome names the
        // entry it is about, and a doubt stands until it is closed.
        if (outcome.posted())
            write.recorded(outcome.journalEntry == QLatin1String("N/A") ? QString() : outcome.journalEntry);
        else if (outcome.mayBeRecorded())
            write.mayBeRecorded(outcome.notificationText());
        else
            write.refused(outcome.notificationText());
    }
    // An entry that may have been booked is followed as one that was: the
    // opener's figures reload, and the dialog does not stay to post it twice.
    if (outcome.posted() || outcome.mayBeRecorded()) {
        // Runs before the dialog closes and may be empty. As it can run any code, the dialog is
        // tested again afterwards.
        if (onPosted)
            onPosted();
        if (self && self->m_open) {
            if (outcome.posted())
                self->accept();
            else
                self->reject();
        }
    }
    // Also reached after a refusal, where it makes the buttons usable again. A dialog closed just
    // above may still exist at this point, so the test is for existence, not for being open.
    if (self) {
        self->m_isPosting = false;
        self->refresh();
    }
}

QCoro::Task<> showPostExcessCashDialog(QWidget *context, AppContext &app, QDateTime initialDate,
                                       std::function<void()> onPosted, std::chrono::milliseconds postTimeout)
{
    // The wait ends when the dialog closes, even if a post is still running. The dialog is then
    // deleted through the event loop, and postExcessCash() finds its guarded pointer null and
    // finishes from its local copies.
    QPointer<PostExcessCashDialog> dialog =
        new PostExcessCashDialog(context, app, std::move(initialDate), std::move(onPosted), postTimeout);
    dialog->open();
    co_await awaitDialog(dialog.data());
    if (dialog)
        dialog->deleteLater();
}
