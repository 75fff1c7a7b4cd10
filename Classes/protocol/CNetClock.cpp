/*
 * Backs the connection's timers with std::chrono::steady_clock: nowMs counts milliseconds from
 * that clock's epoch, and waitUntil turns such a count back into a time point.
 */
#include "CNetClock.h"

#include <chrono>

namespace {

class CSteadyClock : public CNetClock {
public:
  int64_t nowMs() override {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
  }
  bool waitUntil(std::condition_variable& cv, std::unique_lock<std::mutex>& lock, int64_t deadlineMs,
                 const std::function<bool()>& done) override {
    const std::chrono::steady_clock::time_point deadline{std::chrono::milliseconds(deadlineMs)};
    return cv.wait_until(lock, deadline, done);
  }
};

}  // namespace

CNetClock* CNetClock::steady() {
  // Initialised once even under concurrent first calls; never deleting it keeps it usable during
  // static destruction.
  static CSteadyClock* s_pClock = new CSteadyClock();
  return s_pClock;
}
