/*
 * Asks the cashier what to do with a sale that may already be recorded, and turns the way the
 * dialog closes into an Answer. askAboutHeld() and askAboutQueued() fill in the Options, the
 * constructor builds the card from them, and answerOf() opens it, waits for the result code and
 * disposes of it. The dialog changes no sale itself; acting on the answer is left to the caller.
 */
#include "ui/pos/RecordedSaleDialog.h"

#include "ui/style/Palette.h"
#include "ui/widgets/DialogAwait.h"
#include "ui/widgets/DialogParts.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

// The action word is used twice: "Retry" with the sale "Transaction 2" gives the title "Retry
// Transaction 2?" and the button "Retry it anyway".
RecordedSaleDialog::RecordedSaleDialog(QWidget *context, const QString &sale, const Options &options)
    : BarrierDialog(context, true)
    , m_question(new QLabel(QString::fromLatin1(kQuestion), card()))
    , m_check(new QPushButton(QStringLiteral("Check the records"), card()))
    , m_load(new QPushButton(options.action + QStringLiteral(" it anyway"), card()))
{
    setObjectName(QStringLiteral("RecordedSaleDialog"));
    // The wider card makes room for the third button.
    setCardWidth(options.offerRemove ? 660 : 540);
    body()->addWidget(Kit::dialogTitle(options.action + u' ' + sale + u'?', card()));
    m_question->setObjectName(QStringLiteral("RecordedSaleQuestion"));
    m_question->setTextFormat(Qt::PlainText);
    m_question->setWordWrap(true);
    body()->addWidget(m_question);
    if (!options.details.isEmpty()) {
        // What to look for in the records.
        m_details = new QLabel(options.details, card());
        m_details->setObjectName(QStringLiteral("RecordedSaleDetails"));
        // Plain text keeps characters such as "<" in the details from being read as markup.
        m_details->setTextFormat(Qt::PlainText);
        m_details->setWordWrap(true);
        m_details->setStyleSheet(Palette::sheet(QStringLiteral("color: @navy; font-weight: 600;")));
        body()->addWidget(m_details);
    }

    // The careful answer is the default one: Return checks the records;
    // Escape and a tap outside leave the sale as it is.
    m_check->setObjectName(QStringLiteral("CheckRecordsButton"));
    m_check->setStyleSheet(Palette::sheet(QStringLiteral("QPushButton { color: @white; background: @navy; border: none;"
                                                         " border-radius: 8px; padding: 8px 16px; font-weight: 600; }")));
    m_check->setDefault(true);
    m_load->setObjectName(QStringLiteral("LoadAnywayButton"));
    m_load->setStyleSheet(Palette::sheet(QStringLiteral("QPushButton { color: @red; background: transparent;"
                                                        " border: 1.5px solid @red; border-radius: 8px; padding: 8px 16px;"
                                                        " font-weight: 600; }")));
    // Push buttons in a dialog are auto-default and would take over Return when focused; with this
    // off, Return stays with m_check.
    m_load->setAutoDefault(false);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(m_load);
    buttons->addStretch(1);
    if (options.offerRemove) {
        m_remove = new QPushButton(QStringLiteral("It is on the server: remove from Held"), card());
        m_remove->setObjectName(QStringLiteral("RemoveFromHeldButton"));
        m_remove->setStyleSheet(Palette::sheet(QStringLiteral("QPushButton { color: @navy; background: transparent;"
                                                              " border: 1.5px solid @navy; border-radius: 8px;"
                                                              " padding: 8px 16px; font-weight: 600; }")));
        m_remove->setAutoDefault(false);
        buttons->addWidget(m_remove);
        connect(m_remove, &QPushButton::clicked, this, [this] { done(kOnServer); });
    }
    buttons->addWidget(m_check);
    // m_remove is null unless the third answer was offered, hence the test in the loop.
    for (QPushButton *b : {m_check, m_load, m_remove}) {
        if (!b)
            continue;
        b->setCursor(Qt::PointingHandCursor);
        // Read after the style sheets are set, because their padding and font weight change the
        // size hint.
        b->setMinimumWidth(b->sizeHint().width()); // never cut
    }
    body()->addLayout(buttons);

    // The private codes 2 and 3 stay clear of QDialog's own Rejected (0) and Accepted (1), so
    // answerOf() can tell all the endings apart.
    connect(m_check, &QPushButton::clicked, this, [this] { done(kCheckRecords); });
    connect(m_load, &QPushButton::clicked, this, &QDialog::accept);
}

// Takes over a newly made dialog: callers pass it straight from new and don't keep the pointer.
QCoro::Task<RecordedSaleDialog::Answer> RecordedSaleDialog::answerOf(RecordedSaleDialog *dialog)
{
    // The dialog may be destroyed while the coroutine waits; the guard is then null and
    // deleteLater() is skipped.
    QPointer<RecordedSaleDialog> guard(dialog);
    guard->open();
    const int result = co_await awaitDialog(guard);
    if (guard)
        guard->deleteLater();
    switch (result) {
    case QDialog::Accepted: co_return Answer::GoOn;
    case kCheckRecords: co_return Answer::CheckRecords;
    case kOnServer: co_return Answer::OnServer;
    // Rejected and any unknown code end here, so an unclear ending never posts or removes a sale.
    default: co_return Answer::Keep;
    }
}

// The strings are taken by value because a coroutine can outlive the caller's temporaries once it
// suspends.
QCoro::Task<RecordedSaleDialog::Answer> RecordedSaleDialog::askAboutHeld(QWidget *context, QString sale, QString details)
{
    Options options;
    options.details = std::move(details);
    options.offerRemove = true;
    co_return co_await answerOf(new RecordedSaleDialog(context, sale, options));
}

QCoro::Task<RecordedSaleDialog::Answer> RecordedSaleDialog::askAboutQueued(QWidget *context, QString sale, QString details)
{
    Options options;
    options.details = std::move(details);
    options.action = QStringLiteral("Retry");
    // offerRemove stays false here, so there is no remove button and OnServer can't be the answer.
    co_return co_await answerOf(new RecordedSaleDialog(context, sale, options));
}
