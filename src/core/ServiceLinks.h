#pragma once

struct AppContext;
class AuthProvider;
class ClosableNotices;
class PreferenceStore;

// How the process-wide services follow one another, linked once by whoever
// builds them: the composition root, and a test that runs the program as it
// runs. A sale this till books, posted at once or from the queue, reaches the
// stock shown, the customer's balance and the sales records; signing out
// removes that user's catalogue from memory and from the store; the writes
// that may have been recorded are kept per user and shown to their maker.
namespace ServiceLinks {

void connect(AppContext &app);
// The notices that stand until closed are kept in `store` under the user who
// made them and shown while that user is signed in.
void keepUntilClosed(ClosableNotices &notices, PreferenceStore &store, AuthProvider &auth);

} // namespace ServiceLinks
