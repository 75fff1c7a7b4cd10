#pragma once
// The requests a screen has sent and not yet seen answered, oldest first, each with what its
// answer changes. Answers come in order on one connection, so the oldest is the one the next
// answer completes; a connection that ends takes them all with it (their answers never come).
#include <cstddef>
#include <deque>

#include "IObserver.h"
#include "eng/Log.h"

template <typename Pending>
class CPendingRequests {
public:
  static constexpr size_t MAX = 8;

  // Keeps one more; refused, with a log line under the owner's name, while MAX are unanswered.
  bool push(const Pending& pending, const char* owner) {
    if (m_deque.size() >= MAX) {
      eng::log("%s::beginRequest  %zu requests unanswered, not sending another", owner, m_deque.size());
      return false;
    }
    m_deque.push_back(pending);
    return true;
  }
  const Pending* front() const { return m_deque.empty() ? nullptr : &m_deque.front(); }
  // The oldest, taken out; only after front() said there is one.
  Pending take() {
    Pending oldest = m_deque.front();
    m_deque.pop_front();
    return oldest;
  }
  // The row of `answers` (rows with payloadType and ask) that a reply of `payloadType` completes for
  // the oldest request, or null; *refusal says whether it is the plain refusal (`refusalType`) that
  // completes the oldest request whatever it asked.
  template <typename Row, size_t N>
  const Row* answeredBy(const Row (&answers)[N], int payloadType, int refusalType, bool* refusal) const {
    const Pending* oldest = front();
    *refusal = oldest && payloadType == refusalType;
    if (!oldest) return nullptr;
    for (const Row& row : answers)
      if (row.payloadType == payloadType && row.ask == oldest->ask) return &row;
    return nullptr;
  }
  void clear() { m_deque.clear(); }
  size_t size() const { return m_deque.size(); }
  // Whether a request still unanswered meets the test.
  template <typename Test>
  bool any(Test test) const {
    for (const Pending& pending : m_deque)
      if (test(pending)) return true;
    return false;
  }
  // Forgets every request when a connection event says the connection they went on is gone.
  void onConnectionEvent(int code) {
    if (code == NOTIFY_CONNECTED || code == NOTIFY_CONNECT_TIMEOUT || code == NOTIFY_DISCONNECTED) m_deque.clear();
  }

private:
  std::deque<Pending> m_deque;
};
