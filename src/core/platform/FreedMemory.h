#pragma once

#include <QtConcurrent/QtConcurrentRun>
#include <utility>

// Hands memory that was freed back to the system. After a large catalogue is
// replaced, the allocator keeps the freed pages of every thread that built
// it; without this the till's resident size stays at its peak.
namespace FreedMemory {

// Runs on a worker so the event loop never waits for it; safe to call often.
void releaseSoon();

// Destroys a large value (a replaced catalogue) on a worker, then releases:
// freeing 200,000 records takes longer than a frame of the event loop.
template <typename T>
void disposeInWorker(T value)
{
    (void)QtConcurrent::run([value = std::move(value)]() mutable {
        value = T();
        releaseSoon();
    });
}

} // namespace FreedMemory
