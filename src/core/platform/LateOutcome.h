#pragma once

#include "core/platform/StandingBoard.h"

#include <QString>

class Notifier;

// What became of a write to the server (a payment, a return, a claim, a
// transfer). The write belongs to the program, not to its screen, and what
// came of it belongs to its maker, the user signed in as it was sent: it is
// told, naming what was written, so that nobody takes the money again or
// books the same thing twice, and it is told to nobody else.
namespace LateOutcome {

// Long enough to read a document's name and an amount.
inline constexpr int kRecordedMs = 8000;

// One write, from the moment it is sent until what came of it is told. Made
// just before the write goes out: its maker is whoever is signed in then, and
// while it lives, signing out asks first (ClosableNotices::underWay).
//
// Whatever comes of it goes to its maker: at once, where they look (a
// toast), while they are signed in; otherwise kept for them, as safely as a
// queued sale, and shown when they next sign in, also after a restart; never
// to another user nor on the sign-in page. A write whose open screen tells
// its maker itself needs nothing more: it is settled when it goes.
class Write
{
public:
    // `what` names it in the cashier's words ("Payment of UGX 7,000 from
    // Ssempala Agnes"). Without a notifier nothing is told.
    Write(Notifier *notifier, QString what);
    Write(Notifier &notifier, QString what)
        : Write(&notifier, std::move(what))
    {
    }
    ~Write();
    Write(const Write &) = delete;
    Write &operator=(const Write &) = delete;

    const QString &what() const { return m_what; }
    // The user signed in as it was sent (empty: nobody was; it is the till's).
    const QString &maker() const { return m_maker; }
    // Whether its maker is the one signed in now.
    bool makerIsHere() const;

    // Recorded: "<what> was recorded as <document>.", or "<what> was
    // recorded." when the server named no document.
    void recorded(const QString &document = {});
    // Refused: "<what>: <reason>", a failure.
    void refused(const QString &reason);
    // Perhaps recorded (no answer came, a gateway answered in the server's
    // place, or the answer could not be read): "<what>: <reason>", which
    // stands for its maker until they have checked and close it; told at once
    // too when they are here.
    void mayBeRecorded(const QString &reason);
    // Recorded or refused, as `wasRecorded` says.
    void told(bool wasRecorded, const QString &document, const QString &reason);

private:
    void tell(const QString &text, StandingItem::Tone tone);

    Notifier *m_notifier = nullptr;
    QString m_what;
    QString m_maker;
    QString m_id; // its note among the writes under way, until told
};

} // namespace LateOutcome
