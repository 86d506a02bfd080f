#pragma once

#include <QObject>

// Tells whoever shows the sales records (the sales workspace) that this
// program has changed them on the server, or may have (no answer came): a sale
// of the till, also one sent from the queue, a return, a void or a payment.
// `origin` is the workspace whose own action it was and which reloads by
// itself; null when none. One per program, owned by the composition root.
class SalesEvents : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

    void notifyChanged(const QObject *origin = nullptr) { Q_EMIT recordsChanged(origin); }

Q_SIGNALS:
    void recordsChanged(const QObject *origin);
};
