/*
 * Keeps one tick callback per order value in a sorted map and runs them in ascending order;
 * setting an order again replaces its callback.
 */
#include "eng/SystemTick.h"

#include <map>

namespace eng {
namespace {
std::map<int, std::function<void()>>& ticks() {
  static std::map<int, std::function<void()>> t;
  return t;
}
}  // namespace

void setSystemTick(SystemTickOrder order, std::function<void()> tick) {
  ticks()[static_cast<int>(order)] = std::move(tick);
}

void runSystemTicks() {
  for (auto& [order, tick] : ticks()) {
    if (tick) tick();
  }
}

}  // namespace eng
