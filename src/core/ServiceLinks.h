#pragma once

struct AppContext;

// How the process-wide services follow one another, linked once by whoever
// builds them: the composition root, and a test that runs the program as it
// runs. A sale this till books, posted at once or from the queue, reaches the
// stock shown, the customer's balance and the sales records; signing out
// removes that user's catalogue from memory and from the store.
namespace ServiceLinks {

void connect(AppContext &app);

} // namespace ServiceLinks
