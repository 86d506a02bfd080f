#pragma once

#include <QObject>

// Tells whoever counts pending material requests (the title bar, the inventory
// overview) that a request was created, approved or stopped, so that each
// counts again at once rather than showing a stale number. One per program,
// owned by the composition root.
class MaterialRequestEvents : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

    void notifyChanged() { Q_EMIT requestsChanged(); }

Q_SIGNALS:
    void requestsChanged();
};
