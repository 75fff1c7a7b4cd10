#pragma once
// The time the connection's timers read: the heartbeat's interval, the silence check of the receive
// thread and the pacing of the automatic reconnect. The steady clock by default; a test hands the
// network another one through CNetwork::TestSeam and moves time on instead of waiting for it.
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>

class CNetClock {
public:
  virtual ~CNetClock() = default;

  // Milliseconds of a clock that never goes back.
  virtual int64_t nowMs() = 0;
  // Waits on cv, with lock held on entry and on return, until done() holds or the clock reaches
  // deadlineMs; returns done(). Whoever makes done() true notifies cv.
  virtual bool waitUntil(std::condition_variable& cv, std::unique_lock<std::mutex>& lock, int64_t deadlineMs,
                         const std::function<bool()>& done) = 0;

  // The process's steady clock (never freed).
  static CNetClock* steady();
};
