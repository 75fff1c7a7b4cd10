#pragma once
// Services that deliver work on the main thread (finished async texture loads, HTTP completions)
// register a system tick here; the scheduler runs the registered ticks, in ascending order, at the
// start of every frame's scheduler step while the director is not paused, before running actions.
#include <functional>

namespace eng {

enum class SystemTickOrder { Textures = 0, Http = 1 };

// Registers (or replaces) the tick of one service.
void setSystemTick(SystemTickOrder order, std::function<void()> tick);

// Runs every registered tick in order; called by the scheduler.
void runSystemTicks();

}  // namespace eng
