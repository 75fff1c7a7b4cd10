#pragma once
// The requests a screen has sent and not yet seen answered, oldest first, each with what its
// answer changes. Answers come in order on one connection, so the oldest is the one the next
// answer completes; a connection that ends takes them all with it (their answers never come).
// A request the screen stopped waiting for (its spinner timed out) is given up, not forgotten: it
// stays owed until its answer, so that the late answer is known as its own and changes nothing,
// and the next request gets the answer meant for it.
#include <cstddef>
#include <deque>
#include <string>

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
    m_owner = owner ? owner : "";
    return true;
  }
  const Pending* front() const { return m_deque.empty() ? nullptr : &m_deque.front(); }
  // The request sent last, or null.
  const Pending* newest() const { return m_deque.empty() ? nullptr : &m_deque.back(); }
  // The oldest, taken out; only after front() said there is one.
  Pending take() {
    Pending oldest = m_deque.front();
    m_deque.pop_front();
    if (m_givenUp > 0) --m_givenUp;
    return oldest;
  }
  // The row of `answers` (rows with payloadType and ask) that a reply of `payloadType` completes for
  // the oldest request, or null; *refusal says whether it is the plain refusal (`refusalType`) that
  // completes the oldest request whatever it asked. A reply that completes the oldest request when
  // that one was given up is taken here, logged once under the owner's name, and completes none.
  template <typename Row, size_t N>
  const Row* answeredBy(const Row (&answers)[N], int payloadType, int refusalType, bool* refusal) {
    const Pending* oldest = front();
    *refusal = false;
    if (!oldest) return nullptr;
    const Row* answered = nullptr;
    for (const Row& row : answers)
      if (row.payloadType == payloadType && row.ask == oldest->ask) answered = &row;
    if (!answered && payloadType != refusalType) return nullptr;
    if (takeGivenUp(m_owner.c_str(), "answer")) return nullptr;
    *refusal = payloadType == refusalType;
    return answered;
  }
  void clear() {
    m_deque.clear();
    m_givenUp = 0;
  }
  size_t size() const { return m_deque.size(); }
  // Each request still unanswered, to be changed where what its answer does has changed.
  template <typename Change>
  void each(Change change) {
    for (Pending& pending : m_deque) change(pending);
  }
  // Whether a request still unanswered meets the test.
  template <typename Test>
  bool any(Test test) const {
    for (const Pending& pending : m_deque)
      if (test(pending)) return true;
    return false;
  }
  // Forgets every request when a connection event says the connection they went on is gone.
  void onConnectionEvent(int code) {
    if (code == NOTIFY_CONNECTED || code == NOTIFY_CONNECT_TIMEOUT || code == NOTIFY_DISCONNECTED) clear();
  }

  // The time-out: every request unanswered now is given up (the oldest ones, as later requests
  // queue behind them).
  void giveUp() { m_givenUp = m_deque.size(); }
  // The time-out of one of several spinners that share the list: the newest request meeting the
  // test is given up, and with it every older one (answers come in order, so none of them is
  // answered before it).
  template <typename Test>
  void giveUpThrough(Test test) {
    for (size_t count = m_deque.size(); count > m_givenUp; --count)
      if (test(m_deque[count - 1])) {
        m_givenUp = count;
        return;
      }
  }
  size_t givenUp() const { return m_givenUp; }
  // Requests unanswered and still waited for.
  size_t awaited() const { return m_deque.size() - m_givenUp; }
  // When the oldest request is one given up: takes it and logs, once, that its late answer does
  // nothing (what: the answer's name); false when the oldest is awaited or there is none.
  bool takeGivenUp(const char* owner, const char* what) {
    if (m_givenUp == 0 || m_deque.empty()) return false;
    take();
    eng::log("%s  a late %s to a request given up at its time-out, nothing done", owner, what);
    return true;
  }

private:
  std::deque<Pending> m_deque;
  size_t m_givenUp = 0;  // the oldest this many of m_deque are given up
  std::string m_owner;   // the name the last request was kept under, for the late answer's line
};
