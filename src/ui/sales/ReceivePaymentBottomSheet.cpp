#include "sales/ReceivePaymentBottomSheet.h"

#include "shell/ModuleUnavailable.h"

#include <QLabel>
#include <QVBoxLayout>

ReceivePaymentBottomSheet::ReceivePaymentBottomSheet(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("ReceivePaymentBottomSheet"));
    auto *layout = new QVBoxLayout(this);
    auto *text = new QLabel(QString::fromLatin1(kModuleUnavailableText), this);
    text->setTextFormat(Qt::PlainText);
    layout->addWidget(text);
}

QCoro::Task<> showReceivePaymentBottomSheet(QWidget *context)
{
    // A bottom sheet spans the screen's width.
    const int width = context ? context->window()->width() : 0;
    co_await showModuleUnavailable(context, QStringLiteral("Receive Payment"), width);
}
