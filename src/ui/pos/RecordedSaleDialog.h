#pragma once

#include "ui/widgets/BarrierDialog.h"

#include <QString>
#include <qcorotask.h>

class QLabel;
class QPushButton;

// Asked before a sale whose post got no answer is posted again: it may be on
// the server already, and posting it again would record it twice. "Load it
// anyway" loads it; Escape or a tap outside leaves it as it is.
//
// Asked about a held sale (askAboutHeld), the dialog names the sale and
// "Check the records" opens the sales records where it would stand; a third
// answer, "It is on the server: remove from Held", takes it off the held
// sales without loading it. Asked otherwise (ask), "Check the records" leaves it.
class RecordedSaleDialog : public BarrierDialog
{
    Q_OBJECT
public:
    static constexpr const char *kQuestion =
        "This sale may already be on the server: its post got no answer, so the server may have recorded it. "
        "Look for it in the sales records first; posting it again when it is there records it twice.";

    // What the cashier answered about a held sale.
    enum class Answer {
        Keep,         // Escape or a tap outside: it stays held
        CheckRecords, // open the sales records where it would stand
        LoadAnyway,
        OnServer,     // it is on the server: off the held sales, not loaded
    };

    // `sale` names it ("Transaction 2"); `details` (customer, total, when) is
    // shown under the question and `offerRemove` adds the third answer.
    RecordedSaleDialog(QWidget *context, const QString &sale, const QString &details = {}, bool offerRemove = false);

    QLabel *questionLabel() const { return m_question; }
    QLabel *detailsLabel() const { return m_details; } // null without details
    QPushButton *checkButton() const { return m_check; }
    QPushButton *loadButton() const { return m_load; }
    QPushButton *removeButton() const { return m_remove; } // null without the third answer

    // Opens the question, waits for the answer and deletes the dialog
    // afterwards: true only for "Load it anyway".
    static QCoro::Task<bool> ask(QWidget *context, QString sale);
    // The question about a held sale, with its three answers.
    static QCoro::Task<Answer> askAboutHeld(QWidget *context, QString sale, QString details);

private:
    static constexpr int kCheckRecords = 2;
    static constexpr int kOnServer = 3;

    QLabel *m_question;
    QLabel *m_details = nullptr;
    QPushButton *m_check;
    QPushButton *m_load;
    QPushButton *m_remove = nullptr;
};
