#pragma once
// Engine-wide reset: every engine singleton registers how to destroy itself, and
// resetEngine() runs those hooks (newest first), so each test starts from a clean engine.
#include <functional>

namespace eng {

// Registers a hook run by resetEngine(); call it once, when the singleton is first created.
void addResetHook(std::function<void()> hook);

// Destroys every engine singleton (through the hooks) and drains the autorelease pool.
void resetEngine();

}  // namespace eng
