#pragma once

#include "core/platform/StandingBoard.h"

#include <QList>
#include <QString>

// What stands until the cashier closes it, because nothing the program can
// read tells when it stops being true: above all the writes to the server (a
// payment, a claim, a transfer) whose answer was lost or could not be read,
// each of which may have been recorded and stands, naming what was written,
// until the cashier has checked. However many screens closed meanwhile,
// nothing else takes one away.
class ClosableNotices final : public StandingSource
{
    Q_OBJECT
public:
    using StandingSource::StandingSource;

    // Adds one; the same words again are another one (another write).
    void add(const QString &text, StandingItem::Tone tone = StandingItem::Tone::Warning);
    QStringList texts() const;

    QList<StandingItem> standingItems() const override;
    void close(const QString &key) override;

private:
    struct Entry
    {
        quint64 id;
        QString text;
        StandingItem::Tone tone;
    };
    QList<Entry> m_entries;
    quint64 m_next = 1;
};
