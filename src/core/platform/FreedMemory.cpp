#include "core/platform/FreedMemory.h"

#include <QtConcurrent/QtConcurrentRun>
#include <atomic>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace FreedMemory {

void releaseSoon()
{
#if defined(__GLIBC__)
    // One release at a time; a request while one runs makes it run once more.
    static std::atomic<bool> asked{false};
    static std::atomic<bool> running{false};
    asked = true;
    if (running.exchange(true))
        return;
    (void)QtConcurrent::run([] {
        for (;;) {
            while (asked.exchange(false))
                malloc_trim(0);
            running = false;
            if (!asked || running.exchange(true))
                return;
        }
    });
#endif
}

} // namespace FreedMemory
