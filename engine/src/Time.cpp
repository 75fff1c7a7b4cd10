/*
 * Supplies random numbers, wall-clock time and monotonic time. In virtual mode, the default, both
 * clocks are a stored base plus the time the Director has counted, so they move only when it does;
 * in real mode they read the system. One shared ClockState holds the mode, bases and failure
 * switch, and a reset restores its defaults.
 */
#include "eng/Time.h"

#include <sys/time.h>

#include <chrono>
#include <cmath>
#include <cstdlib>

#include "eng/Director.h"
#include "eng/MonotonicClock.h"
#include "eng/Reset.h"

namespace eng {
namespace {

struct ClockState {
  ClockMode mode = ClockMode::Virtual;
  int64_t baseUs = 1700000000LL * 1000000LL;
  int64_t monotonicBaseUs = 0;
  bool fails = false;
};

ClockState& state() {
  static ClockState s;
  static bool hooked = false;
  if (!hooked) {
    hooked = true;
    addResetHook([] { s = ClockState(); });
  }
  return s;
}

int64_t virtualElapsedUs() {
  // With no Director, elapsed time counts as zero.
  Director* d = Director::existing();
  return d ? d->totalMicros() : 0;
}

}  // namespace

// lrand48() gives 0 to 2^31 - 1, so the result stays below 1.
double random01() { return static_cast<double>(lrand48()) / 2147483648.0; }

void setRandomSeed(long n) { srand48(n); }

int timeOfDay(TimeVal* tv) {
  ClockState& s = state();
  if (s.fails || !tv) return -1;
  if (s.mode == ClockMode::Real) {
    struct timeval now;
    if (gettimeofday(&now, nullptr) != 0) return -1;
    tv->sec = static_cast<int32_t>(now.tv_sec);
    tv->usec = static_cast<int32_t>(now.tv_usec);
    return 0;
  }
  int64_t us = s.baseUs + virtualElapsedUs();
  tv->sec = static_cast<int32_t>(us / 1000000);
  tv->usec = static_cast<int32_t>(us % 1000000);
  return 0;
}

void setClockMode(ClockMode mode) { state().mode = mode; }

ClockMode clockMode() { return state().mode; }

void setTimeOfDayBase(int64_t seconds) { state().baseUs = seconds * 1000000; }

void setTimeOfDay(int64_t sec, int32_t usec) {
  // Elapsed time is taken off because timeOfDay() adds it back: setting 100 s after 3 s stores 97
  // s.
  state().baseUs = sec * 1000000 + usec - virtualElapsedUs();
}

void setTimeOfDayFails(bool fails) { state().fails = fails; }

int64_t monotonicMicros() {
  ClockState& s = state();
  if (s.mode == ClockMode::Real) {
    using namespace std::chrono;
    return duration_cast<microseconds>(steady_clock::now().time_since_epoch()).count();
  }
  return s.monotonicBaseUs + virtualElapsedUs();
}

void setMonotonicMicros(int64_t micros) { state().monotonicBaseUs = micros - virtualElapsedUs(); }

int64_t toMicros(double seconds) {
  if (!(seconds == seconds)) return 0;  // NaN
  double us = seconds * 1e6;
  // The limits sit just inside the int64_t range, beyond which llround() has no defined result.
  if (us >= 9.2e18) return INT64_MAX;
  if (us <= -9.2e18) return INT64_MIN;
  return std::llround(us);
}

}  // namespace eng
