#pragma once

#include <QSemaphore>
#include <QThreadPool>

// Holds every thread of the pool the workers run on until it is opened:
// work handed to a worker meanwhile waits its turn, however fast or busy the
// machine is.
class WorkerGate
{
public:
    WorkerGate()
        : m_held(QThreadPool::globalInstance()->maxThreadCount())
    {
        for (int i = 0; i < m_held; ++i)
            QThreadPool::globalInstance()->start([this] {
                m_taken.release();
                m_open.acquire();
            });
        m_taken.acquire(m_held); // every thread is held now
    }
    ~WorkerGate() { open(); }
    void open()
    {
        m_open.release(m_held);
        m_held = 0;
    }

private:
    int m_held;
    QSemaphore m_taken;
    QSemaphore m_open;
};
