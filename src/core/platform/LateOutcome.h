#pragma once

#include <QString>

class Notifier;

// What became of a write to the server (a payment, a return, a claim, a
// transfer) whose screen closed before the answer came. The write belongs to
// the program, not to its screen: its outcome is still told, naming what was
// written, so that nobody takes the money again or books the same thing twice.
namespace LateOutcome {

// Long enough to read a document's name and an amount.
inline constexpr int kRecordedMs = 8000;

// Told as a success: "<what> was recorded as <document>.", or "<what> was
// recorded." when the server named no document. Both are shown whole.
void recorded(Notifier &notifier, const QString &what, const QString &document = {});
// Refused: "<what>: <reason>", a failure told whole, long enough to read.
void notRecorded(Notifier &notifier, const QString &what, const QString &reason);
// Who made a write: the user signed in as it starts. What may have come of it
// is theirs, whoever is signed in (or nobody) when its answer comes.
struct Maker
{
    QString user;
};
// Taken before the write is sent; without a notifier, nobody's.
Maker makerNow(Notifier *notifier);

// Perhaps recorded: no answer came, a gateway answered in the server's place,
// or the answer could not be read. "<what>: <reason>", standing among the
// writes that may have been recorded (Notifier::untilClosed()) until the
// cashier has checked and closes it, whether or not its screen is still open.
// It stands for its maker alone.
void mayBeRecorded(Notifier &notifier, const Maker &maker, const QString &what, const QString &reason);
// One or the other as `recorded` says; nothing without a notifier.
void told(Notifier *notifier, const QString &what, bool recorded, const QString &document, const QString &reason);

} // namespace LateOutcome
