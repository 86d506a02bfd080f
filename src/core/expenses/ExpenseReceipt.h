#pragma once

#include "core/documents/DocumentPrinter.h"
#include "core/documents/RollDocument.h"
#include "core/expenses/ExpenseClaims.h"
#include "core/expenses/PostedExpense.h"

#include <QDateTime>
#include <QJsonValue>
#include <QList>
#include <QString>
#include <optional>
#include <variant>

// One line of an expense receipt.
struct ExpenseReceiptLine
{
    std::optional<QString> name; // the claim type; "N/A" when missing
    QString description;
    QJsonValue amount; // a number or a numeric text; anything else prints 0
};

// Everything an expense receipt prints. Optional lines are left out only when
// their value is missing; an empty text still prints the label.
struct ExpenseReceiptData
{
    std::optional<QString> expenseNumber;
    std::optional<QString> employeeName;
    // A moment, or a text holding an ISO-8601 date or date-time; missing: the moment of printing.
    std::variant<std::monostate, QDateTime, QString> date;
    QJsonValue totalAmount; // undefined or null: missing
    std::optional<QString> referenceNo;
    QList<ExpenseReceiptLine> expenseItems;
    std::optional<QString> modeOfPayment;
    std::optional<QString> company;
    std::optional<QString> station;

    // Right after a post: the server's document name ("N/A" when none), the
    // user's full name ("Unknown" when none), the moment of the reply, and the
    // posted lines, total and reference.
    static ExpenseReceiptData afterPost(const QString &expenseNumber, const QString &fullName,
                                        const QDateTime &receivedAt, const QList<ExpenseItem> &items,
                                        double total, const QString &referenceNo);
    // From a posted claim; fails when a line amount is there but not a number.
    static std::optional<ExpenseReceiptData> fromPosted(const PostedExpense &expense, QString *error = nullptr);
};

namespace ExpenseReceipt {

// "1,234.50" for 1234.5, "1,000" for 1000: to the cent when the amount has a
// fraction; numbers as they are, numeric texts read, other texts 0.
QString formatAmount(const QJsonValue &amount);
// The receipt on the 70 mm roll; fails when the date text is not ISO-8601.
std::optional<Roll::Document> buildDocument(const ExpenseReceiptData &data, const QDateTime &printedAt,
                                            const DocumentColours &colours, QString *error = nullptr);
// Builds the receipt and hands it to the printer; a build failure is a failed outcome
// whose error is the cause alone.
QCoro::Task<PrintOutcome> print(DocumentPrinter &printer, ExpenseReceiptData data, QDateTime printedAt);

} // namespace ExpenseReceipt
