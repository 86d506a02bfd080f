#pragma once

#include <QWidget>
#include <qcorotask.h>

// The customer balances and statements screen. Until that area is part of
// the build it only says so.
class CustomerBalancesDialog : public QWidget
{
    Q_OBJECT
public:
    explicit CustomerBalancesDialog(QWidget *parent = nullptr);
};

// Opens a dismissible dialog showing CustomerBalancesDialog over the screen of
// `context` and returns at once.
void showCustomerBalancesDialog(QWidget *context);
// The same dialog, completing when it is closed (the narrow actions row, tests).
QCoro::Task<> openCustomerBalancesDialog(QWidget *context);
