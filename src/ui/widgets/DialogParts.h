#pragma once

#include <QString>

class QHBoxLayout;
class QLabel;
class QPushButton;
class QWidget;

// The parts small form dialogs share.
namespace Kit {

// A dialog's bold title in plain text.
QLabel *dialogTitle(const QString &text, QWidget *parent);
// "Cancel" and the action at the right end of a row; Return in a field runs
// the action, never the cancel.
QHBoxLayout *dialogButtons(QPushButton *cancel, QPushButton *action);

} // namespace Kit
