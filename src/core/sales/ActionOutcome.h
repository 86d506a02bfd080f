#pragma once

#include <QString>
#include <optional>

// What an invoice action handed to a dialog (posting a return, a payment)
// answers when it has finished: nothing when it completed, otherwise the
// failure's message, which the dialog shows.
using ActionError = std::optional<QString>;
