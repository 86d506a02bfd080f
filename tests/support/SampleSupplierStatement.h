#pragma once

#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QString>

class SampleBackend;

// The sample server's supplier payments: every payment entry recorded through
// the two payment calls, shown in the supplier statement; an invoice payment
// also raises the paid amount of the purchasing sample's invoice. What the
// sample invoices had paid when first seen becomes payment entries, and a
// balance the invoices do not explain an advance or an opening amount, so that
// every supplier's statement ends at the balance the dashboard shows; each
// payment lowers that balance. Tests can script the shape of the next payment
// answer.
struct SampleSupplierStatement
{
    enum class Answer {
        Recorded,          // 200 {"message": {"name": ..., "status": "success"}}
        StatusSuccessCaps, // 200 {"message": {"status": "Success"}} (recorded)
        DocumentName,      // 200 {"message": "ACC-PAY-..."} (recorded)
        ErrorText,         // 200 {"message": "Error: ..."}
        RefusedText,       // 200 {"message": "Insufficient permission ..."}
        FailedObject,      // 200 {"message": {"status": "failed", "message": ...}}
        Missing,           // 200 {}
        ServerObject,      // 500 {"message": {"message": ...}}
        ServerText,        // 417 {"message": "..."}
        ServerNothing,     // 500 {}
        NotJson,           // 200 text/html
    };

    QJsonArray payments; // {supplier, payment_entry_name, posting_date, paid_amount, mode_of_payment, particulars, against}
    QHash<QString, double> paidByEntries; // invoice name -> paid through payment entries
    QHash<QString, double> openingOwed;   // supplier -> owed from before the first invoice
    int nextNumber = 1;
    Answer nextAnswer = Answer::Recorded; // back to Recorded after each answer
    int answerDelayMs = 0;
    bool seeded = false;

    static SampleSupplierStatement &of(SampleBackend &backend);
};
