#pragma once

#include <QString>

// Turns a server error text (often HTML from the server's validation) into one
// plain line for the cashier. The insufficient-stock message is rewritten into
// one readable sentence. Never fails: an empty result becomes a generic text.
QString extractPlainErrorMessage(const QString &text);
