#include "eng/Reset.h"

#include <mutex>
#include <vector>

namespace eng {
namespace {
std::vector<std::function<void()>>& hooks() {
  static std::vector<std::function<void()>> h;
  return h;
}
}  // namespace

void addResetHook(std::function<void()> hook) { hooks().push_back(std::move(hook)); }

void resetEngine() {
  // Hooks stay registered: each one destroys its singleton, which is created again on next use
  // (and must then not register a second hook).
  auto& h = hooks();
  for (auto it = h.rbegin(); it != h.rend(); ++it) (*it)();
}

}  // namespace eng
