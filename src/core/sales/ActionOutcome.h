#pragma once

#include <QString>
#include <optional>

// What an invoice action handed to a dialog (posting a return, a payment)
// answers when it has finished: nothing when it completed, otherwise the
// failure's message, which the dialog shows.
struct ActionError : std::optional<QString>
{
    using std::optional<QString>::optional;
    using std::optional<QString>::operator=;

    // No answer came: the server may have booked it. The action has told so
    // itself, naming the change, so the dialog adds no word of its own and
    // closes rather than invite the same change again.
    bool mayBeRecorded = false;
};
