/*
 * Makes a yes-or-no dialog with a red confirming button and runs it, in two steps.
 * buildDestructiveConfirmation() assembles and connects the dialog without opening it and returns
 * its parts, so a caller can still change the texts. runDestructiveConfirmation() then opens it,
 * waits for the result and schedules its deletion, after which the returned pointers must not be
 * used.
 */
#include "ui/widgets/DestructiveConfirmation.h"

#include "ui/style/Palette.h"
#include "ui/widgets/BarrierDialog.h"
#include "ui/widgets/DialogAwait.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Names put into a question are shown as typed, with no markup read from them.
QLabel *plainLabel(const QString &text, QWidget *parent)
{
    auto *l = new QLabel(text, parent);
    l->setTextFormat(Qt::PlainText);
    return l;
}

} // namespace

// The widgets are children of the dialog's card and go with it, so the returned parts own nothing.
DestructiveConfirmation buildDestructiveConfirmation(QWidget *context, const QString &objectName, const QString &title,
                                                     const QString &question, const QString &warning,
                                                     const QString &confirmText)
{
    DestructiveConfirmation parts;
    auto *dialog = new BarrierDialog(context, true);
    dialog->setObjectName(objectName);
    parts.dialog = dialog;

    auto *titleLabel = plainLabel(title, dialog->card());
    titleLabel->setStyleSheet(
        Palette::sheet(QStringLiteral("QLabel { font-size: 17px; font-weight: 700; color: @slate900; }")));
    parts.question = plainLabel(question, dialog->card());
    parts.question->setWordWrap(true);
    parts.warning = plainLabel(warning, dialog->card());
    parts.warning->setWordWrap(true);
    // Decided once, here: a caller that starts with an empty warning and sets its text later must
    // also make the label visible.
    parts.warning->setVisible(!warning.isEmpty());
    parts.warning->setStyleSheet(Palette::sheet(QStringLiteral("QLabel { color: @red; background: @red/0.08; border-radius: 8px;"
                                                               " padding: 8px; }")));
    auto *buttons = new QHBoxLayout;
    auto *cancel = new QPushButton(QStringLiteral("Cancel"), dialog->card());
    cancel->setObjectName(QStringLiteral("CancelButton"));
    // The program's own buttons, never the system's plain ones beside them.
    cancel->setStyleSheet(Palette::sheet(QStringLiteral("QPushButton { color: @slate700; background: white;"
                                                        " border: 1px solid @slate200; border-radius: 8px;"
                                                        " padding: 8px 16px; font-weight: 600; }"
                                                        "QPushButton:hover { background: @slate50; }")));
    auto *confirm = new QPushButton(confirmText, dialog->card());
    confirm->setObjectName(QStringLiteral("ConfirmButton"));
    confirm->setStyleSheet(Palette::sheet(QStringLiteral("QPushButton { color: @white; background: @red; border: none; border-radius: 8px;"
                                                         " padding: 8px 16px; font-weight: 600; }")));
    for (QPushButton *b : {cancel, confirm}) {
        b->setCursor(Qt::PointingHandCursor);
        // In a dialog, push buttons are auto-default unless told otherwise, and Return would press
        // one of them; here it confirms nothing by accident.
        b->setAutoDefault(false);
    }
    buttons->addStretch(1);
    buttons->addWidget(cancel);
    buttons->addWidget(confirm);
    dialog->body()->addWidget(titleLabel);
    dialog->body()->addWidget(parts.question);
    dialog->body()->addWidget(parts.warning);
    dialog->body()->addLayout(buttons);
    QObject::connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
    QObject::connect(confirm, &QPushButton::clicked, dialog, &QDialog::accept);
    return parts;
}

// Takes over the dialog, which can be run only once.
QCoro::Task<bool> runDestructiveConfirmation(BarrierDialog *dialog)
{
    // The dialog may be destroyed with its parent during the wait; the guard then reads null and
    // there is nothing left to delete.
    QPointer<BarrierDialog> guard(dialog);
    dialog->open();
    const int result = co_await awaitDialog(dialog);
    if (guard)
        guard->deleteLater();
    // Compares the local copy of the result, which is valid even when the dialog is gone. Whatever
    // is not Accepted counts as no.
    co_return result == QDialog::Accepted;
}
