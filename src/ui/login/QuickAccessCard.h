#pragma once

#include "core/login/RememberedIdentifiers.h"

#include <QFrame>

class QVBoxLayout;
class QLabel;

// The quick-access card: the identifiers that signed in recently, each to be
// chosen with one click or removed.
class QuickAccessCard : public QFrame
{
    Q_OBJECT
public:
    explicit QuickAccessCard(QWidget *parent = nullptr);

    void setEntries(const QList<RememberedIdentifiers::Entry> &entries);
    QList<RememberedIdentifiers::Entry> entries() const { return m_entries; }
    // The row widget of an entry (for tests and accessibility).
    QWidget *rowAt(int index) const;

    static QString labelFor(const QString &type);

Q_SIGNALS:
    void entryChosen(const QString &identifier, const QString &type);
    void removeRequested(const QString &identifier);
    void closeRequested();

private:
    QVBoxLayout *m_rows;
    QLabel *m_count;
    QList<QWidget *> m_rowWidgets;
    QList<RememberedIdentifiers::Entry> m_entries;
};
