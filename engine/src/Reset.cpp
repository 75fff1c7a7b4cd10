#include "eng/Reset.h"

#include <vector>

#include "eng/Log.h"
#include "eng/Ref.h"

namespace eng {
namespace {
using Hooks = std::vector<std::function<void()>>;
Hooks& hooks() {
  static Hooks h;
  return h;
}
Hooks& appHooks() {
  static Hooks h;
  return h;
}
// Runs the hooks registered so far, newest first; hooks added meanwhile run next time.
void runNewestFirst(const Hooks& h) {
  for (size_t i = h.size(); i-- > 0;) {
    std::function<void()> hook = h[i];
    hook();
  }
}
bool s_bResetting = false;
}  // namespace

void addResetHook(std::function<void()> hook) { hooks().push_back(std::move(hook)); }

void addAppResetHook(std::function<void()> hook) { appHooks().push_back(std::move(hook)); }

void resetEngine() {
  if (s_bResetting) {
    log("resetEngine  called during a reset");
    return;
  }
  s_bResetting = true;
  // Hooks stay registered: each one destroys its singleton, which is created again on next use
  // (and must then not register a second hook).
  runNewestFirst(appHooks());
  runNewestFirst(hooks());
  drainAutoreleasePool();
  s_bResetting = false;
}

}  // namespace eng
