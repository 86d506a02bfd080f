#pragma once

// Hands memory that was freed back to the system. After a large catalogue is
// replaced, the allocator keeps the freed pages of every thread that built
// it; without this the till's resident size stays at its peak.
namespace FreedMemory {

// Runs on a worker so the event loop never waits for it; safe to call often.
void releaseSoon();

} // namespace FreedMemory
