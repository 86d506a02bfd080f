#include "ui/pos/SignOutCartDialog.h"

#include "core/format/Counted.h"
#include "core/format/Money.h"
#include "ui/style/Palette.h"
#include "ui/widgets/DialogAwait.h"
#include "ui/widgets/DialogParts.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

QLabel *wrapped(const QString &text, const QString &objectName, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setObjectName(objectName);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    return label;
}

} // namespace

SignOutCartDialog::SignOutCartDialog(QWidget *context, int lines, double total, const QString &note)
    : BarrierDialog(context, true)
{
    setObjectName(QStringLiteral("SignOutCartDialog"));
    setCardWidth(540);
    body()->addWidget(Kit::dialogTitle(QStringLiteral("The cart is not empty"), card()));
    m_question = wrapped(QStringLiteral("The cart holds %1 (UGX %2). What happens to it when you sign out?")
                             .arg(Counted::of(lines, QStringLiteral("line"), QStringLiteral("lines")),
                                  Money::formatCurrency(total)),
                         QStringLiteral("SignOutCartQuestion"), card());
    body()->addWidget(m_question);
    m_note = wrapped(note, QStringLiteral("SignOutCartNote"), card());
    m_note->setProperty("tone", QStringLiteral("hint"));
    m_note->setVisible(!note.isEmpty());
    body()->addWidget(m_note);

    m_stay = new QPushButton(QStringLiteral("Stay"), card());
    m_stay->setObjectName(QStringLiteral("StayButton"));
    m_stay->setStyleSheet(Palette::sheet(QStringLiteral("QPushButton { color: @navy; background: transparent;"
                                                        " border: 1.5px solid @navy; border-radius: 8px;"
                                                        " padding: 8px 16px; font-weight: 600; }")));
    m_hold = new QPushButton(QStringLiteral("Hold it and sign out"), card());
    m_hold->setObjectName(QStringLiteral("HoldCartButton"));
    m_hold->setStyleSheet(Palette::sheet(QStringLiteral("QPushButton { color: @white; background: @navy; border: none;"
                                                        " border-radius: 8px; padding: 8px 16px; font-weight: 600; }")));
    m_discard = new QPushButton(QStringLiteral("Discard it and sign out"), card());
    m_discard->setObjectName(QStringLiteral("DiscardCartButton"));
    m_discard->setStyleSheet(Palette::sheet(QStringLiteral("QPushButton { color: @red; background: transparent;"
                                                           " border: 1.5px solid @red; border-radius: 8px;"
                                                           " padding: 8px 16px; font-weight: 600; }")));
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(m_discard);
    buttons->addStretch(1);
    buttons->addWidget(m_stay);
    buttons->addWidget(m_hold);
    for (QPushButton *b : {m_stay, m_hold, m_discard}) {
        b->setAutoDefault(false);
        b->setCursor(Qt::PointingHandCursor);
        b->setMinimumWidth(b->sizeHint().width()); // never cut
    }
    body()->addLayout(buttons);

    connect(m_stay, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_hold, &QPushButton::clicked, this, [this] { done(Hold); });
    connect(m_discard, &QPushButton::clicked, this, [this] { done(Discard); });
}

QCoro::Task<SignOutCartDialog::Choice> SignOutCartDialog::ask(QWidget *context, int lines, double total, QString note)
{
    QPointer<SignOutCartDialog> dialog = new SignOutCartDialog(context, lines, total, note);
    dialog->open();
    const int result = co_await awaitDialog(dialog);
    if (dialog)
        dialog->deleteLater();
    co_return result == Hold ? Hold : result == Discard ? Discard : Stay;
}
