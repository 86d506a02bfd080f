#pragma once

#include <QWidget>
#include <qcorotask.h>

// The receive-payment sheet of the sales workspace. Until that workspace is
// part of the build it only says so.
class ReceivePaymentBottomSheet : public QWidget
{
    Q_OBJECT
public:
    explicit ReceivePaymentBottomSheet(QWidget *parent = nullptr);
};

// Shows the sheet in a modal panel rising from the bottom of the screen of
// `context`; completes when it is closed.
QCoro::Task<> showReceivePaymentBottomSheet(QWidget *context);
