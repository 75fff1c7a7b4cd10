#pragma once
// Seeded random numbers, the time of day and the engine's clock modes.
#include <cstdint>

#include "eng/Geometry.h"

namespace eng {

enum class ClockMode { Virtual, Real };

// lrand48() / 2^31: uniform in [0, 1).
double random01();
// srand48(n).
void setRandomSeed(long n);

// Fills tv and returns 0, or -1 on failure. Real mode: gettimeofday. Virtual mode: the base
// plus the director's virtual time, advancing with every frame, paused or not.
int timeOfDay(TimeVal* tv);

void setClockMode(ClockMode mode);
ClockMode clockMode();
// The virtual time of day at frame 0 (seconds).
void setTimeOfDayBase(int64_t seconds);
// Moves the base so that the time of day reads (sec, usec) now; it advances from there.
void setTimeOfDay(int64_t sec, int32_t usec);
// Makes timeOfDay return -1 (for tests of failure paths).
void setTimeOfDayFails(bool fails);

// Engine-internal time: integer microseconds; every dt, delay, interval and duration is rounded
// to the nearest microsecond when it enters the engine.
int64_t toMicros(double seconds);
inline float toSeconds(int64_t us) { return static_cast<float>(static_cast<double>(us) / 1e6); }

}  // namespace eng
