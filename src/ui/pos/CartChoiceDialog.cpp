/*
 * Builds a card with a title, a question, an optional note and three buttons, and turns the button
 * pressed into a Result. Back rejects the dialog, while the other two close it with result codes
 * of their own, which answerOf() reads once the dialog has closed. The constructor and answerOf()
 * are protected, so a derived class supplies the wording and hands its own instance to answerOf().
 */
#include "ui/pos/CartChoiceDialog.h"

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
    // Plain text keeps Qt from reading markup in the wording, so a < or & in it shows as it is.
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    return label;
}

QPushButton *answerButton(const CartChoiceDialog::Answer &answer, const char *look, QWidget *parent)
{
    auto *b = new QPushButton(answer.text, parent);
    b->setObjectName(answer.objectName);
    b->setStyleSheet(Palette::sheet(QString::fromLatin1(look)));
    return b;
}

} // namespace

CartChoiceDialog::CartChoiceDialog(QWidget *context, const QString &objectName, const QString &question,
                                   const QString &questionName, const QString &note, const QString &noteName,
                                   const Answer &back, const Answer &hold, const Answer &drop)
    : BarrierDialog(context, true)
{
    setObjectName(objectName);
    setCardWidth(540);
    body()->addWidget(Kit::dialogTitle(QStringLiteral("The cart is not empty"), card()));
    m_question = wrapped(question, questionName, card());
    body()->addWidget(m_question);
    m_note = wrapped(note, noteName, card());
    m_note->setProperty("tone", QStringLiteral("hint"));
    // A hidden note takes no height in the card's layout.
    m_note->setVisible(!note.isEmpty());
    body()->addWidget(m_note);

    m_back = answerButton(back,
                          "QPushButton { color: @navy; background: transparent; border: 1.5px solid @navy;"
                          " border-radius: 8px; padding: 8px 16px; font-weight: 600; }",
                          card());
    m_hold = answerButton(hold,
                          "QPushButton { color: @white; background: @navy; border: none;"
                          " border-radius: 8px; padding: 8px 16px; font-weight: 600; }",
                          card());
    m_drop = answerButton(drop,
                          "QPushButton { color: @red; background: transparent; border: 1.5px solid @red;"
                          " border-radius: 8px; padding: 8px 16px; font-weight: 600; }",
                          card());
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(m_drop);
    buttons->addStretch(1);
    buttons->addWidget(m_back);
    buttons->addWidget(m_hold);
    // Push buttons in a QDialog are auto-default unless told otherwise, and Enter could then press
    // one of them.
    for (QPushButton *b : {m_back, m_hold, m_drop}) {
        b->setAutoDefault(false);
        b->setCursor(Qt::PointingHandCursor);
        b->setMinimumWidth(b->sizeHint().width()); // never cut
    }
    body()->addLayout(buttons);

    connect(m_back, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_hold, &QPushButton::clicked, this, [this] { done(Hold); });
    connect(m_drop, &QPushButton::clicked, this, [this] { done(Drop); });
}

QString CartChoiceDialog::cartText(int lines, double total)
{
    return QStringLiteral("%1 (UGX %2)")
        .arg(Counted::of(lines, QStringLiteral("line"), QStringLiteral("lines")), Money::formatCurrency(total));
}

QCoro::Task<CartChoiceDialog::Result> CartChoiceDialog::answerOf(CartChoiceDialog *dialog)
{
    // The dialog can be destroyed while this coroutine is suspended, for instance with a parent
    // widget. The guard is then null and there is nothing left to delete.
    QPointer<CartChoiceDialog> guard(dialog);
    dialog->open();
    const int result = co_await awaitDialog(guard);
    if (guard)
        guard->deleteLater();
    // Codes other than 2 and 3 count as Back: a rejection gives 0, and a plain accept() would give
    // 1.
    co_return result == Hold ? Hold : result == Drop ? Drop : Back;
}
