#pragma once

#include "core/documents/TaxDetail.h"
#include "core/format/Tone.h"

#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>
#include <optional>

// Figures derived from one sales invoice record (as the sales workspace holds
// it) and the return invoices raised against it. Pure functions: nothing here
// changes a record or talks to the server, so a screen can recompute them on
// every paint.
namespace InvoiceFigures {

// Money text without currency: whole number, commas between thousands, a
// leading "-" when negative. Nothing gives "0"; a text is read as a number
// (0 when it is none); any other value counts as 0.
QString formatCurrency(const QJsonValue &value);

// `is_return` is the number 1, `grand_total` is a number (not a text) below
// 0, or the status reads "returned" or "return" in any letter case.
bool isReturnInvoice(const QJsonObject &invoice);

// Whether the signed-in user (`email`) is one the sale offers its actions to:
// the user who made it (`owner`) or the user it is credited to
// (`custom_user`), in any letter case. A sale credited to someone else is
// listed under that user, so both may serve the customer who brings it back.
// Empty texts never match: a session without an e-mail gains nothing.
bool offersActionsTo(const QJsonObject &invoice, const QString &email);

// Posting day and creation day differ (time of day ignored, either direction).
// Missing or unreadable dates give false.
bool isBackdatedInvoice(const QJsonObject &invoice);

// Sum of the magnitudes of the returns' `grand_total`.
double totalReturnedAmount(const QList<QJsonObject> &returns);

struct Amounts
{
    double total = 0.0;     // grand_total
    double paid = 0.0;      // paid_amount less change_amount
    double returned = 0.0;  // 0 or more
    double adjusted = 0.0;  // total less returned
    double refundDue = 0.0; // paid beyond adjusted, else 0
    double outstanding = 0.0; // adjusted beyond paid, else 0; 0 whenever a refund is due
};
// A cancelled invoice owes nothing and is owed nothing.
Amounts amounts(const QJsonObject &invoice, const QList<QJsonObject> &returns);

// The tone of an invoice status (detail popup, report cards).
Tone statusTone(const QString &status);

// The invoice's EFRIS fiscal data, read once when the detail opens.
struct EfrisData
{
    std::optional<QJsonObject> content; // the main_content object, or a placeholder
    bool hasEfrisData = false;          // the invoice counts as fiscal
};

// Uses main_content (JSON text or object) when it holds a non-empty object;
// otherwise, when the invoice carries a QR text, fiscal document number or
// verification code, a placeholder without tax rows. Unreadable content is
// logged and falls back the same way.
EfrisData parseEfrisData(const QJsonObject &invoice);

// buyerDetails, or an object whose four buyer texts are empty.
QJsonObject buyerDetails(const EfrisData &efris);

// The tax rows: taxDetails when it is a list; else one row per distinct rate
// text of goodsDetails (in order of first occurrence); else one row at 18%
// from summary when its tax or gross is above 0; else none.
QList<TaxDetail> taxDetails(const EfrisData &efris);

// The headline figures, from the first tax row only.
struct FiscalHeadline
{
    // The tax strip: shown when the invoice is fiscal and has a tax row.
    bool showTaxStrip = false;
    double stripGross = 0.0;
    double stripTax = 0.0;
    double stripNet = 0.0;
    QString vatLabel; // "VAT (18%)"; empty without a row
    // The sidebar (shown when fiscal): the row's gross, else grand_total;
    // the row's tax, else 0; net is gross less VAT.
    double gross = 0.0;
    double vat = 0.0;
    double net = 0.0;
};
FiscalHeadline fiscalHeadline(const QJsonObject &invoice, const EfrisData &efris);

} // namespace InvoiceFigures
