#pragma once

#include <QString>

// Turns a server error text (often HTML from the server's validation) into one
// plain line for the cashier. The insufficient-stock message is rewritten into
// one readable sentence. Never fails: an empty result becomes a generic text.
QString extractPlainErrorMessage(const QString &text);

// Why a post of a sale failed, in the cashier's words, from the text kept of
// that failure: a parked sale's `error` in Held sales and a queued sale's
// `error` alike, as this version keeps them and as older ones did. The name of
// the exception the failure was raised as goes ("Exception: ",
// "frappe.exceptions.ValidationError: "), a status the server gave nothing
// more with ("Server error: 500") reads "The server could not take the sale
// (error 500).", and a status before the server's own words leaves them
// alone. Those words and the transport's stay as they are. Empty only for an
// empty text.
QString saleFailureReason(const QString &kept);
