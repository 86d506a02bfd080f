#include "ui/pos/LoadOverCartDialog.h"

LoadOverCartDialog::LoadOverCartDialog(QWidget *context, int lines, double total, const QString &sale)
    : CartChoiceDialog(context, QStringLiteral("LoadOverCartDialog"),
                       QStringLiteral("The cart holds %1. What happens to it when %2 is loaded?")
                           .arg(cartText(lines, total), sale),
                       QStringLiteral("LoadOverCartQuestion"), QString(), QStringLiteral("LoadOverCartNote"),
                       {QStringLiteral("Keep my cart"), QStringLiteral("KeepCartButton")},
                       {QStringLiteral("Hold it, then load"), QStringLiteral("HoldCartButton")},
                       {QStringLiteral("Replace it"), QStringLiteral("ReplaceCartButton")})
{
}

QCoro::Task<LoadOverCartDialog::Choice> LoadOverCartDialog::ask(QWidget *context, int lines, double total, QString sale)
{
    const Result answer = co_await answerOf(new LoadOverCartDialog(context, lines, total, sale));
    co_return Choice(answer);
}
