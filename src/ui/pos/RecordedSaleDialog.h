#pragma once

#include "ui/widgets/BarrierDialog.h"

#include <QString>
#include <qcorotask.h>

class QLabel;
class QPushButton;

// Asked before a sale whose post got no clear answer is posted again (a held
// sale loaded back into the cart, a queued sale retried): it may be on the
// server already, and posting it again would record it twice. "Load it anyway"
// ("Retry it anyway") goes on; Escape or a tap outside leaves it as it is.
//
// Asked with the sale's details (askAboutHeld, askAboutQueued), the dialog
// names the sale and "Check the records" opens the sales records where it
// would stand; about a held sale a third answer, "It is on the server: remove
// from Held", takes it off the held sales without loading it.
class RecordedSaleDialog : public BarrierDialog
{
    Q_OBJECT
public:
    static constexpr const char *kQuestion =
        "This sale may already be on the server: its post got no clear answer from the server, so the server may "
        "have recorded it. Look for it in the sales records first; posting it again when it is there records it "
        "twice.";

    // What the cashier answered.
    enum class Answer {
        Keep,         // Escape or a tap outside: it stays where it is
        CheckRecords, // open the sales records where it would stand
        GoOn,         // "Load it anyway" / "Retry it anyway"
        OnServer,     // it is on the server: off the held sales, not loaded
    };

    struct Options
    {
        QString details;                 // shown under the question: what to look for
        QString action = QStringLiteral("Load"); // what goes on ("Load", "Retry")
        bool offerRemove = false;        // the third answer, for a held sale
    };

    // `sale` names it ("Transaction 2").
    RecordedSaleDialog(QWidget *context, const QString &sale, const Options &options);

    QLabel *questionLabel() const { return m_question; }
    QLabel *detailsLabel() const { return m_details; } // null without details
    QPushButton *checkButton() const { return m_check; }
    QPushButton *loadButton() const { return m_load; }
    QPushButton *removeButton() const { return m_remove; } // null without the third answer

    // Each opens the question, waits for the answer and deletes the dialog
    // afterwards. The question about a held sale, with its three answers.
    static QCoro::Task<Answer> askAboutHeld(QWidget *context, QString sale, QString details);
    // The question before a queued sale is retried: its records or a retry.
    static QCoro::Task<Answer> askAboutQueued(QWidget *context, QString sale, QString details);

private:
    static constexpr int kCheckRecords = 2;
    static constexpr int kOnServer = 3;
    static QCoro::Task<Answer> answerOf(RecordedSaleDialog *dialog);

    QLabel *m_question;
    QLabel *m_details = nullptr;
    QPushButton *m_check;
    QPushButton *m_load;
    QPushButton *m_remove = nullptr;
};
