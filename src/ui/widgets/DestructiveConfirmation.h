#pragma once

#include <QString>
#include <qcorotask.h>

class BarrierDialog;
class QLabel;
class QWidget;

// The confirmation asked before a step that cannot be undone, in the
// program's own dialog and buttons: a bold title, the question, a red warning
// box (only with a warning), then "Cancel" (object name CancelButton) and the
// red confirm button (ConfirmButton). A tap outside dismisses it.
struct DestructiveConfirmation
{
    BarrierDialog *dialog = nullptr;
    QLabel *question = nullptr;
    QLabel *warning = nullptr;
};

// Builds the confirmation over `context`'s window without opening it, so that
// the caller can name its parts first.
DestructiveConfirmation buildDestructiveConfirmation(QWidget *context, const QString &objectName, const QString &title,
                                                     const QString &question, const QString &warning,
                                                     const QString &confirmText);

// Opens the confirmation, waits for the answer and deletes it afterwards;
// true when the confirm button was pressed.
QCoro::Task<bool> runDestructiveConfirmation(BarrierDialog *dialog);
