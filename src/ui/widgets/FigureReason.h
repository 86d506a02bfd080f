#pragma once

#include <QString>

class QLabel;
class QWidget;

// The small red line beside a field that takes a figure, saying why the text
// it shows is no figure ("Whole numbers only"). The field keeps what was
// typed; the line is hidden while the text is the figure in force, and keeps
// its room so that nothing moves when it comes or goes.
namespace FigureReason {

QLabel *make(QWidget *parent, const QString &objectName);
void show(QLabel *reason, const QString &problem);

} // namespace FigureReason
