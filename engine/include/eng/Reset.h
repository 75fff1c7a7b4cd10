#pragma once
// Engine-wide reset: every engine singleton registers how to destroy itself, and resetEngine()
// runs those hooks (newest first), so each test starts from a clean engine. The application's
// own teardown runs first, while the engine it uses is still whole.
#include <functional>

namespace eng {

// Registers a hook run by resetEngine(); call it once, when the singleton is first created.
void addResetHook(std::function<void()> hook);
// Registers a hook of the application, run by resetEngine() before every engine hook (newest
// first among themselves); call it once.
void addAppResetHook(std::function<void()> hook);

// Runs the application's hooks, destroys every engine singleton (through the hooks) and drains
// the autorelease pool. Main thread.
void resetEngine();

}  // namespace eng
