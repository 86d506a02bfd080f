#pragma once

#include <QObject>
#include <qcorotask.h>

class QDialog;

// Turns "finished" or "destroyed" of a dialog or an overlay into one signal of
// an object that outlives both, so that the coroutine awaiting it is resumed
// even when the dialog is deleted right after it closes.
class DialogRelay : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;
Q_SIGNALS:
    void closed(int result);
};

// Waits until a dialog has finished and answers its result code. A dialog
// destroyed without finishing (its window went away) ends the wait too, with
// QDialog::Rejected, from the event loop, so that the awaiting code resumes only
// once the destruction is complete. The dialog is not deleted here.
QCoro::Task<int> awaitDialog(QDialog *dialog);
