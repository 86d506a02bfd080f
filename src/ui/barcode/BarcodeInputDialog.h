#pragma once

#include "ui/widgets/BarrierDialog.h"

#include <QString>
#include <optional>
#include <qcorotask.h>

class QLineEdit;
class QPushButton;

// "Enter Barcode": types a code by hand. "Add" (or Enter in the field) closes
// it with the text as typed when there is any; "Cancel", Escape or a tap
// outside close it without one.
class BarcodeInputDialog : public BarrierDialog
{
    Q_OBJECT
public:
    explicit BarcodeInputDialog(QWidget *anchor);

    QLineEdit *field() const { return m_field; }
    QPushButton *addButton() const { return m_add; }
    QPushButton *cancelButton() const { return m_cancel; }
    // The text the dialog closed with.
    QString code() const { return m_code; }

    // Opens the dialog over `context`'s window and waits for it.
    static QCoro::Task<std::optional<QString>> showBarcodeInputDialog(QWidget *context);

private:
    void submit();

    QLineEdit *m_field;
    QPushButton *m_add;
    QPushButton *m_cancel;
    QString m_code;
};
