// The runner's input commands: taps, typing, drags, the back key and dumps.
#include "RunnerSession.h"
#include "eng/Director.h"
#include "eng/Touch.h"

namespace eng {
namespace runner {
namespace {

using Args = Session::Args;

Outcome tapAt(Session& s, const std::string& where, int n) {
  Point p;
  if (!parsePoint(where, &p)) return s.fail(n, "tap at: needs X,Y");
  s.harness().host().touch(TouchPhase::Began, 0, p);
  s.harness().host().touch(TouchPhase::Ended, 0, p);
  return Outcome::Continue;
}

Outcome tap(Session& s, const std::string& rest, const Args&, int n) {
  if (rest.compare(0, 3, "at:") == 0) return tapAt(s, rest.substr(3), n);
  return s.fail(n, "tap by query is not available in this build");
}

Outcome drag(Session& s, const std::string&, const Args& a, int n) {
  std::vector<Point> pts;
  for (const std::string& word : a) {
    Point p;
    if (!parsePoint(word, &p)) return s.fail(n, "drag needs points X,Y: " + word);
    pts.push_back(p);
  }
  if (pts.size() < 2) return s.fail(n, "drag needs at least two points");
  Host& host = s.harness().host();
  host.touch(TouchPhase::Began, 0, pts.front());
  for (size_t i = 1; i < pts.size(); ++i) {
    if (!s.frame()) return Outcome::Ended;
    host.touch(TouchPhase::Moved, 0, pts[i]);
  }
  if (!s.frame()) return Outcome::Ended;
  host.touch(TouchPhase::Ended, 0, pts.back());
  return Outcome::Continue;
}

Outcome back(Session& s, const std::string&, const Args&, int) {
  s.harness().host().pressBack();
  return Outcome::Continue;
}

}  // namespace

void registerInputCommands(std::map<std::string, Session::Command>& table) {
  table["tap"] = &tap;
  table["drag"] = &drag;
  table["back"] = &back;
}

}  // namespace runner
}  // namespace eng
