#pragma once
// A clock for the connection's timers that moves only when a test says so: advance() moves it and
// wakes every wait on it, waiters() counts the threads waiting on it, so a test can tell that a
// heartbeat thread or a delayed connect sits in its wait before it moves time on.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <utility>
#include <vector>

#include "CNetClock.h"

namespace testnet {

class ManualClock : public CNetClock {
public:
  int64_t nowMs() override { return m_llNow.load(); }

  bool waitUntil(std::condition_variable& cv, std::unique_lock<std::mutex>& lock, int64_t deadlineMs,
                 const std::function<bool()>& done) override {
    const Waiter me{&cv, lock.mutex(), deadlineMs};
    add(me);
    while (!done() && nowMs() < deadlineMs) cv.wait(lock);
    remove(me);
    return done();
  }

  // Moves the clock on and wakes every wait, which then sees the new time.
  void advance(int64_t milliseconds) {
    m_llNow += milliseconds;
    std::vector<Waiter> waiting;
    {
      std::lock_guard<std::mutex> guard(m_mutex);
      waiting = m_vecWaiters;
    }
    // Taking each waiter's own lock first means no wait can miss the notification.
    for (const Waiter& w : waiting) {
      { std::lock_guard<std::mutex> hold(*w.mutex); }
      w.cv->notify_all();
    }
  }

  size_t waiters() {
    std::lock_guard<std::mutex> guard(m_mutex);
    return m_vecWaiters.size();
  }
  // The waits that end within the next milliseconds (a paced reconnect, not a heartbeat).
  size_t waitersDueWithin(int64_t milliseconds) {
    std::lock_guard<std::mutex> guard(m_mutex);
    size_t due = 0;
    for (const Waiter& w : m_vecWaiters) due += w.deadlineMs - m_llNow.load() <= milliseconds ? 1 : 0;
    return due;
  }
  // Until exactly count threads wait on the clock; false after timeoutMs of real time.
  bool awaitWaiters(size_t count, int timeoutMs = 5000) {
    std::unique_lock<std::mutex> guard(m_mutex);
    return m_cvChanged.wait_for(guard, std::chrono::milliseconds(timeoutMs),
                                [&] { return m_vecWaiters.size() == count; });
  }

private:
  struct Waiter {
    std::condition_variable* cv;
    std::mutex* mutex;
    int64_t deadlineMs;
    bool operator==(const Waiter& o) const { return cv == o.cv && mutex == o.mutex && deadlineMs == o.deadlineMs; }
  };
  void add(const Waiter& w) {
    std::lock_guard<std::mutex> guard(m_mutex);
    m_vecWaiters.push_back(w);
    m_cvChanged.notify_all();
  }
  void remove(const Waiter& w) {
    std::lock_guard<std::mutex> guard(m_mutex);
    auto it = std::find(m_vecWaiters.begin(), m_vecWaiters.end(), w);
    if (it != m_vecWaiters.end()) m_vecWaiters.erase(it);
    m_cvChanged.notify_all();
  }

  std::atomic<int64_t> m_llNow{1000000};
  std::mutex m_mutex;
  std::condition_variable m_cvChanged;
  std::vector<Waiter> m_vecWaiters;
};

}  // namespace testnet
