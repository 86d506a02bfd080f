#pragma once

#include <QString>
#include <qcorotask.h>

class QWidget;

// The plain dialog shown by an opener whose screen is not part of this build
// yet: the module's name and "This module is not available yet.". Completes
// when the dialog is closed. A `panelWidth` above 0 gives the card the width
// of the sheet the module will open in.
QCoro::Task<> showModuleUnavailable(QWidget *context, QString moduleName, int panelWidth = 0);

inline constexpr const char *kModuleUnavailableText = "This module is not available yet.";
