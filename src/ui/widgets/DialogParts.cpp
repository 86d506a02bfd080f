/*
 * Makes the title and the button row of a form dialog, leaving the caller to place both.
 */
#include "ui/widgets/DialogParts.h"

#include "ui/style/ShellStyle.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

namespace Kit {

QLabel *dialogTitle(const QString &text, QWidget *parent)
{
    auto *title = new QLabel(text, parent);
    title->setTextFormat(Qt::PlainText);
    title->setFont(ShellStyle::font(17, QFont::Bold));
    title->setProperty("tone", QStringLiteral("title"));
    return title;
}

QHBoxLayout *dialogButtons(QPushButton *cancel, QPushButton *action)
{
    cancel->setProperty("variant", QStringLiteral("outlined"));
    action->setProperty("variant", QStringLiteral("primary"));
    for (QPushButton *b : {cancel, action}) {
        b->setCursor(Qt::PointingHandCursor);
        b->setMinimumHeight(36);
    }
    // Push buttons in a QDialog are auto-default, so a focused Cancel would otherwise become the
    // default and take Return from the action.
    cancel->setAutoDefault(false);
    action->setDefault(true);
    auto *row = new QHBoxLayout;
    row->addStretch(1);
    row->addWidget(cancel);
    row->addWidget(action);
    return row;
}

} // namespace Kit
