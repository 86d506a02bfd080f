#include "core/expenses/ExpenseReceipt.h"

#include "core/documents/PrintInvoice.h"
#include "core/format/Cents.h"
#include "core/platform/Logging.h"

#include <QLocale>

using namespace Roll;

ExpenseReceiptData ExpenseReceiptData::afterPost(const QString &expenseNumber, const QString &fullName,
                                                 const QDateTime &receivedAt, const QList<ExpenseItem> &items,
                                                 double total, const QString &referenceNo)
{
    ExpenseReceiptData d;
    d.expenseNumber = expenseNumber.isEmpty() ? QStringLiteral("N/A") : expenseNumber;
    d.employeeName = fullName.isEmpty() ? QStringLiteral("Unknown") : fullName;
    d.date = receivedAt;
    d.totalAmount = total;
    d.referenceNo = referenceNo;
    for (const ExpenseItem &i : items)
        d.expenseItems.append({i.claimType, i.description, QJsonValue(i.amount)});
    return d;
}

std::optional<ExpenseReceiptData> ExpenseReceiptData::fromPosted(const PostedExpense &e, QString *error)
{
    ExpenseReceiptData d;
    d.expenseNumber = e.name;
    d.referenceNo = e.name;
    d.employeeName = e.employeeName;
    d.date = e.date;
    d.totalAmount = e.grandTotal;
    d.modeOfPayment = e.modeOfPayment;
    d.company = e.company;
    d.station = e.station;
    for (const QJsonValue &v : e.items) {
        const QJsonObject item = v.toObject();
        const QJsonValue claimType = item.value(QLatin1String("claim_type"));
        const QJsonValue description = item.value(QLatin1String("description"));
        const QJsonValue amount = item.value(QLatin1String("amount"));
        if (!amount.isUndefined() && !amount.isNull() && !amount.isDouble()) {
            if (error)
                *error = QStringLiteral("the amount of a line is not a number");
            return std::nullopt;
        }
        ExpenseReceiptLine line;
        line.name = claimType.isString() ? claimType.toString() : QStringLiteral("Unknown");
        line.description = description.isString() ? description.toString() : QString();
        line.amount = amount.isDouble() ? amount.toDouble() : 0.0;
        d.expenseItems.append(line);
    }
    return d;
}

namespace ExpenseReceipt {

namespace {

std::optional<QDateTime> parseIsoDate(const QString &text)
{
    const QString t = text.trimmed();
    const QDate day = QDate::fromString(t, Qt::ISODate);
    if (day.isValid() && t.size() == 10)
        return day.startOfDay();
    QString s = t;
    if (s.size() > 10 && s.at(10) == u' ')
        s[10] = u'T';
    const QDateTime at = QDateTime::fromString(s, Qt::ISODateWithMs);
    if (at.isValid())
        return at;
    return std::nullopt;
}

Cell cell(const QString &text, bool isHeader = false, bool alignLeft = false)
{
    return Cell::of(text, isHeader ? Style::strong(10) : Style::regular(9), alignLeft ? Align::Left : Align::Right);
}

} // namespace

QString formatAmount(const QJsonValue &amount)
{
    if (amount.isDouble())
        return Cents::format(amount.toDouble());
    if (amount.isString()) {
        bool ok = false;
        const double v = amount.toString().trimmed().toDouble(&ok);
        return Cents::format(ok ? v : 0.0);
    }
    return QStringLiteral("0");
}

std::optional<Roll::Document> buildDocument(const ExpenseReceiptData &data, const QDateTime &printedAt,
                                            const DocumentColours &colours, QString *error)
{
    QDateTime date = printedAt;
    if (const auto *at = std::get_if<QDateTime>(&data.date)) {
        date = *at;
    } else if (const auto *text = std::get_if<QString>(&data.date)) {
        const std::optional<QDateTime> parsed = parseIsoDate(*text);
        if (!parsed) {
            if (error)
                *error = QStringLiteral("Invalid date format: ") + *text;
            return std::nullopt;
        }
        date = *parsed;
    }
    const QLocale enUs(QLocale::English, QLocale::UnitedStates);
    const QString expenseNumber = data.expenseNumber.value_or(QStringLiteral("N/A"));

    Document doc;
    doc.colours = colours;
    doc.title = QString::fromLatin1(PrintInvoice::kJobName);

    Box header;
    header.children.push_back(Text{QStringLiteral("EXPENSE RECEIPT"), Style::strong(14), Align::Center});
    header.children.push_back(Space{4.0});
    const auto headerLine = [&header](const QString &s) {
        header.children.push_back(Text{s, Style::regular(10), Align::Center});
    };
    headerLine(QStringLiteral("Ref: ") + expenseNumber);
    headerLine(QStringLiteral("Date: ") + enUs.toString(date, QStringLiteral("yyyy-MM-dd HH:mm")));
    headerLine(QStringLiteral("Employee: ") + data.employeeName.value_or(QStringLiteral("Unknown")));
    if (data.company)
        headerLine(QStringLiteral("Company: ") + *data.company);
    if (data.station)
        headerLine(QStringLiteral("Station: ") + *data.station);
    doc.add(std::move(header));
    doc.space(8);

    Table table;
    table.ratios = {2.0, 1.5, 1.5};
    table.padding = 2.0;
    table.headerFill = colours.tableHeaderFill;
    table.header = {cell(QStringLiteral("Item"), true, true), cell(QStringLiteral("Desc"), true),
                    cell(QStringLiteral("Amount"), true)};
    for (const ExpenseReceiptLine &line : data.expenseItems)
        table.rows.append({cell(line.name.value_or(QStringLiteral("N/A")), false, true),
                           cell(line.description, false, true),
                           cell(QStringLiteral("UGX ") + formatAmount(line.amount))});
    doc.add(std::move(table));
    doc.space(5);

    Box totals;
    totals.children.push_back(Pair{QStringLiteral("Total Amount:"), QStringLiteral("UGX ") + formatAmount(data.totalAmount),
                                   Style::strong(12), Style::regular(12)});
    totals.children.push_back(Space{4.0});
    if (data.modeOfPayment)
        totals.children.push_back(
            Pair{QStringLiteral("Payment Mode:"), *data.modeOfPayment, Style::strong(12), Style::regular(12)});
    totals.children.push_back(Space{4.0});
    totals.children.push_back(Text{QStringLiteral("Reference: ") + data.referenceNo.value_or(expenseNumber),
                                   Style::strong(12), Align::Right});
    doc.add(std::move(totals));
    doc.space(5);
    doc.text(QStringLiteral("Thank you for your submission!"), Style::regular(10), Align::Center);
    return doc;
}

QCoro::Task<PrintOutcome> print(DocumentPrinter &printer, ExpenseReceiptData data, QDateTime printedAt)
{
    QString error;
    std::optional<Roll::Document> doc = buildDocument(data, printedAt, printer.colours(), &error);
    if (!doc) {
        qCWarning(lcExpenses).noquote() << LogSym::Error << "Expense receipt not built:" << error;
        PrintOutcome failed{PrintOutcome::Status::Failed, error};
        co_return failed;
    }
    RollLayout layout(*doc);
    PrintOutcome outcome = co_await printer.print(std::move(layout));
    if (outcome.failed())
        qCWarning(lcExpenses).noquote() << LogSym::Error << "Expense receipt not printed:" << outcome.error;
    co_return outcome;
}

} // namespace ExpenseReceipt
