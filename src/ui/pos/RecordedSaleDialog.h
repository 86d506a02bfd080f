#pragma once

#include "ui/widgets/BarrierDialog.h"

#include <QString>
#include <qcorotask.h>

class QLabel;
class QPushButton;

// Asked before a held sale whose post got no answer is loaded back into the
// cart, or such a queued sale is retried: it may be on the server already, and
// posting it again would record it twice. "Check the records" (also Escape or
// a tap outside) leaves it where it is; "Load it anyway" ("Retry it anyway")
// goes on.
class RecordedSaleDialog : public BarrierDialog
{
    Q_OBJECT
public:
    static constexpr const char *kQuestion =
        "This sale may already be on the server: its post got no answer, so the server may have recorded it. "
        "Look for it in the sales records first; posting it again when it is there records it twice.";

    // `sale` names the sale ("Transaction 2"); `action` is what goes on
    // ("Load", "Retry").
    RecordedSaleDialog(QWidget *context, const QString &sale, const QString &action = QStringLiteral("Load"));

    QLabel *questionLabel() const { return m_question; }
    QPushButton *checkButton() const { return m_check; }
    QPushButton *loadButton() const { return m_load; }

    // Opens the question, waits for the answer and deletes the dialog
    // afterwards: true only for "Load it anyway" ("Retry it anyway").
    static QCoro::Task<bool> ask(QWidget *context, QString sale, QString action = QStringLiteral("Load"));

private:
    QLabel *m_question;
    QPushButton *m_check;
    QPushButton *m_load;
};
