#pragma once

#include <QObject>

// The network connectivity monitor: current state and change events.
class Connectivity : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;
    // False only when the system reports no connection at all.
    virtual bool hasConnection() const = 0;

Q_SIGNALS:
    // Emitted on every change event of the system's monitor.
    void connectionChanged(bool connected);
};
