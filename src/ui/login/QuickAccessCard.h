#pragma once

#include "core/login/RememberedIdentifiers.h"

#include <QFrame>

class QVBoxLayout;
class QLabel;
class QScrollArea;

// The quick-access card: the identifiers that signed in recently, each to be
// chosen with one click or removed. It lies over the sign-in card rather than
// in its column, so its rows scroll when it is given less than its whole height.
class QuickAccessCard : public QFrame
{
    Q_OBJECT
public:
    explicit QuickAccessCard(QWidget *parent = nullptr);

    void setEntries(const QList<RememberedIdentifiers::Entry> &entries);
    QList<RememberedIdentifiers::Entry> entries() const { return m_entries; }
    // The row widget of an entry (for tests and accessibility).
    QWidget *rowAt(int index) const;
    // The height that shows every row.
    int naturalHeight() const;
    // The least height worth showing: the header and one row.
    int smallestHeight() const;

    static QString labelFor(const QString &type);

Q_SIGNALS:
    void entryChosen(const QString &identifier, const QString &type);
    void removeRequested(const QString &identifier);
    void closeRequested();

private:
    int heightAround(int rows) const;

    QWidget *m_header;
    QScrollArea *m_scroll;
    QWidget *m_rowsHost;
    QVBoxLayout *m_rows;
    QLabel *m_count;
    QList<QWidget *> m_rowWidgets;
    QList<RememberedIdentifiers::Entry> m_entries;
};
