#pragma once
// Keeps a notice that names creatures by their place in the player's list behind the answers
// dispatched before it. A screen applies an answer that moves the creature list (a release, a
// fusion, a capture...) in a continuation it schedules from its update() for the next frame; a
// notice applied at dispatch would read the server's new places into the client's old list. So
// after every answer a screen heard, a settle call is scheduled behind the continuations scheduled
// so far; until it has run, such a notice (and all that came after it) waits in the queue.
// Main thread only.
#include <functional>

namespace eng {
class Ref;
}

class CPlaceNoticeHold {
public:
  typedef std::function<void()> Callback;

  // settled runs once the continuations of the answers dispatched so far have run.
  explicit CPlaceNoticeHold(Callback settled);
  ~CPlaceNoticeHold();
  CPlaceNoticeHold(const CPlaceNoticeHold&) = delete;
  CPlaceNoticeHold& operator=(const CPlaceNoticeHold&) = delete;

  // Whether a packet of the type names creatures by place.
  static bool namesPlaces(int payloadType);
  // A screen heard an answer: the hold lasts until the continuations scheduled by now have run.
  // Without a running engine there are no continuations, and nothing is held.
  void answerHeard();
  // Whether a packet of the type has to wait now.
  bool holds(int payloadType) const;

private:
  bool unsettled() const;
  void cfSettled(float);

  eng::Ref* m_pTimer;  // the scheduler's target of the settle call
  Callback m_settled;
};
