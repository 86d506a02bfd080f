#include "core/platform/LateOutcome.h"

#include "core/platform/Notifier.h"

#include <utility>

namespace {

QString recordedText(const QString &what, const QString &document)
{
    const QString doc = document.trimmed();
    return doc.isEmpty() ? QStringLiteral("%1 was recorded.").arg(what)
                         : QStringLiteral("%1 was recorded as %2.").arg(what, doc);
}

QString refusedText(const QString &what, const QString &reason)
{
    return QStringLiteral("%1: %2").arg(what, reason);
}

} // namespace

namespace LateOutcome {

Write::Write(Notifier *notifier, QString what)
    : m_notifier(notifier)
    , m_what(std::move(what))
{
    if (!m_notifier)
        return;
    ClosableNotices &notices = m_notifier->untilClosed();
    m_maker = notices.user();
    m_id = notices.beginWrite(m_maker, m_what);
}

Write::~Write()
{
    // Told on its screen, or not at all: no longer under way.
    if (m_notifier && !m_id.isEmpty())
        m_notifier->untilClosed().settleWrite(m_id);
}

bool Write::makerIsHere() const
{
    return m_notifier && m_notifier->untilClosed().user() == m_maker;
}

void Write::tell(const QString &text, StandingItem::Tone tone)
{
    if (!m_notifier)
        return;
    ClosableNotices &notices = m_notifier->untilClosed();
    const QString id = std::exchange(m_id, QString());
    const bool unsure = tone == StandingItem::Tone::Warning;
    // A write made while nobody was signed in is the till's: told to whoever
    // is there, never on the sign-in page.
    const bool here = m_maker.isEmpty() ? !notices.user().isEmpty() : makerIsHere();
    bool kept = true;
    if (unsure || !here) {
        // It stands for its maker (a doubt until they have checked; anything
        // else until they have seen it), in its note's place.
        kept = id.isEmpty() ? notices.addFor(m_maker, text, tone) : notices.settleWrite(id, text, tone);
    } else if (!id.isEmpty()) {
        notices.settleWrite(id);
    }
    if (!here)
        return;
    Notifier::Options o;
    o.durationMs = kRecordedMs;
    o.isError = tone == StandingItem::Tone::Failure;
    o.warning = unsure;
    // The document's name, the reason, and where it could not be kept, are
    // what it is for: never cut off.
    o.whole = true;
    m_notifier->show(kept ? text : text + u' ' + ClosableNotices::notKeptText(), o);
}

void Write::recorded(const QString &document)
{
    tell(recordedText(m_what, document), StandingItem::Tone::Calm);
}

void Write::refused(const QString &reason)
{
    tell(refusedText(m_what, reason), StandingItem::Tone::Failure);
}

void Write::mayBeRecorded(const QString &reason)
{
    tell(refusedText(m_what, reason), StandingItem::Tone::Warning);
}

void Write::told(bool wasRecorded, const QString &document, const QString &reason)
{
    if (wasRecorded)
        recorded(document);
    else
        refused(reason);
}

} // namespace LateOutcome
