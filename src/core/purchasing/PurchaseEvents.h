#pragma once

#include <QObject>

// Tells whoever shows the supplier books (the procurement dashboard) that this
// program has booked a purchase or a supplier payment on the server, or may
// have (no answer came), so that an open one reloads rather than keeping the
// balances it showed before. One per program, owned by the composition root.
class PurchaseEvents : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

    void notifyChanged() { Q_EMIT booksChanged(); }

Q_SIGNALS:
    void booksChanged();
};
