#include "core/platform/LateOutcome.h"

#include "core/platform/Notifier.h"

namespace {

QString recordedText(const QString &what, const QString &document)
{
    const QString doc = document.trimmed();
    return doc.isEmpty() ? QStringLiteral("%1 was recorded.").arg(what)
                         : QStringLiteral("%1 was recorded as %2.").arg(what, doc);
}

QString notRecordedText(const QString &what, const QString &reason)
{
    return QStringLiteral("%1: %2").arg(what, reason);
}

} // namespace

namespace LateOutcome {

void recorded(Notifier &notifier, const QString &what, const QString &document)
{
    Notifier::Options o;
    o.durationMs = kRecordedMs;
    o.isError = false;
    // The document's name is what it is for: never cut off.
    o.whole = true;
    notifier.show(recordedText(what, document), o);
}

void notRecorded(Notifier &notifier, const QString &what, const QString &reason)
{
    Notifier::Options o;
    o.isError = true;
    o.durationMs = kRecordedMs;
    o.whole = true;
    notifier.show(notRecordedText(what, reason), o);
}

Maker makerNow(Notifier *notifier)
{
    return {notifier ? notifier->untilClosed().user() : QString()};
}

void mayBeRecorded(Notifier &notifier, const Maker &maker, const QString &what, const QString &reason)
{
    // Not a message that passes: it stands until its maker has checked.
    notifier.untilClosed().addFor(maker.user, notRecordedText(what, reason));
}

void told(Notifier *notifier, const QString &what, bool recorded, const QString &document, const QString &reason)
{
    if (!notifier)
        return;
    if (recorded)
        LateOutcome::recorded(*notifier, what, document);
    else
        notRecorded(*notifier, what, reason);
}

} // namespace LateOutcome
