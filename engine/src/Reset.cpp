#include "eng/Reset.h"

#include <vector>

#include "eng/Log.h"
#include "eng/Ref.h"

namespace eng {
namespace {
std::vector<std::function<void()>>& hooks() {
  static std::vector<std::function<void()>> h;
  return h;
}
bool s_bResetting = false;
}  // namespace

void addResetHook(std::function<void()> hook) { hooks().push_back(std::move(hook)); }

void resetEngine() {
  if (s_bResetting) {
    log("resetEngine  called during a reset");
    return;
  }
  s_bResetting = true;
  // Hooks stay registered: each one destroys its singleton, which is created again on next use
  // (and must then not register a second hook). Hooks added while resetting run next time.
  auto& h = hooks();
  for (size_t i = h.size(); i-- > 0;) {
    std::function<void()> hook = h[i];
    hook();
  }
  drainAutoreleasePool();
  s_bResetting = false;
}

}  // namespace eng
