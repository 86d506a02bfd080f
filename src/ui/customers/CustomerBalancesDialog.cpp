#include "customers/CustomerBalancesDialog.h"

#include "shell/ModuleUnavailable.h"

#include <QLabel>
#include <QVBoxLayout>

CustomerBalancesDialog::CustomerBalancesDialog(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("CustomerBalancesDialog"));
    auto *layout = new QVBoxLayout(this);
    auto *text = new QLabel(QString::fromLatin1(kModuleUnavailableText), this);
    text->setTextFormat(Qt::PlainText);
    layout->addWidget(text);
}

QCoro::Task<> openCustomerBalancesDialog(QWidget *context)
{
    co_await showModuleUnavailable(context, QStringLiteral("Customer Balances"));
}

void showCustomerBalancesDialog(QWidget *context)
{
    // Returns at once: the dialog lives on by itself until closed.
    openCustomerBalancesDialog(context);
}
