#pragma once

#include "core/platform/StandingBoard.h"

#include <QHash>
#include <QList>
#include <QString>

class PreferenceStore;

// What stands until the cashier closes it, because nothing the program can
// read tells when it stops being true: above all the writes to the server (a
// payment, a claim, a transfer) whose answer was lost or could not be read,
// each of which may have been recorded and stands, naming what was written,
// until the cashier has checked. However many screens closed meanwhile,
// nothing else takes one away.
//
// Such a write belongs to the person who made it, like the sale it may have
// booked: once kept in a store (keepIn) it is stored under that user, shown
// while that user is signed in (setUser), again after a restart and after a
// sign-out and sign-in, and never to another user nor while nobody is signed
// in. What concerns the till itself (addForTill: its store was found damaged)
// is shown to whoever is there.
class ClosableNotices final : public StandingSource
{
    Q_OBJECT
public:
    using StandingSource::StandingSource;

    // Where each user's notices are kept; without a store they live in memory.
    void keepIn(PreferenceStore *store);
    // Who is signed in now (empty: nobody): whose notices are shown.
    void setUser(const QString &userKey);
    QString user() const { return m_user; }

    // Adds one for `maker`, the user signed in when the write started (empty:
    // nobody was, and it concerns the till), whoever is signed in when its
    // answer comes. The same words again are another one (another write).
    void addFor(const QString &maker, const QString &text, StandingItem::Tone tone = StandingItem::Tone::Warning);
    // Adds one for the user signed in now.
    void add(const QString &text, StandingItem::Tone tone = StandingItem::Tone::Warning) { addFor(m_user, text, tone); }
    // Adds one that concerns the till, whoever is signed in.
    void addForTill(const QString &text, StandingItem::Tone tone = StandingItem::Tone::Warning);
    // The texts shown now.
    QStringList texts() const;

    QList<StandingItem> standingItems() const override;
    void close(const QString &key) override;

    // The store's key of a user's notices.
    static QString storeKeyOf(const QString &userKey);

private:
    struct Entry
    {
        quint64 id;
        QString text;
        StandingItem::Tone tone;
    };
    QList<Entry> stored(const QString &userKey);
    void store(const QString &userKey);

    PreferenceStore *m_store = nullptr;
    QString m_user;
    // Each user's, as far as read; a user's are read from the store when that
    // user signs in.
    QHash<QString, QList<Entry>> m_byUser;
    // The till's, and those of writes made before anybody signed in.
    QList<Entry> m_till;
    quint64 m_next = 1;
};
