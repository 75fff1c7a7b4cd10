// The runner's input commands: taps, typing, drags, the back key, dumps, the list of what can be
// tapped, waiting for a node to become tappable and for one to show a text. Those that read the
// screen first let a pending scene switch take effect.
#include "Dump.h"
#include "Query.h"
#include "RunnerSession.h"
#include "Touchable.h"
#include "eng/Director.h"
#include "eng/EditBox.h"
#include "eng/Scene.h"
#include "eng/Touch.h"

#include <sstream>

namespace eng {
namespace runner {
namespace {

using Args = Session::Args;

// The node a query names on the running scene; a bare word is tried with each key of `keys`.
Node* findNode(const std::string& query, std::initializer_list<const char*> keys, std::string* error) {
  return test::pickNode(Director::get()->runningScene(), query, keys, error);
}

// The text of type: the rest of the line with the escapes \t, \n and \\ (others stay as written).
std::string unescape(const std::string& s) {
  std::string out;
  for (size_t i = 0; i < s.size(); ++i) {
    char next = i + 1 < s.size() ? s[i + 1] : '\0';
    if (s[i] == '\\' && (next == 't' || next == 'n' || next == '\\')) {
      out += next == 't' ? '\t' : next == 'n' ? '\n' : '\\';
      ++i;
    } else {
      out += s[i];
    }
  }
  return out;
}

Outcome tapAt(Session& s, const std::string& where, int n) {
  Point p;
  if (!parsePoint(where, &p)) return s.fail(n, "tap at: needs X,Y");
  s.harness().tapAt(p);
  return Outcome::Continue;
}

Outcome tap(Session& s, const std::string& rest, const Args&, int n) {
  if (rest.empty()) return s.fail(n, "tap needs a query or at:X,Y");
  if (rest.compare(0, 3, "at:") == 0) return tapAt(s, rest.substr(3), n);
  Outcome settled = s.settle();
  if (settled != Outcome::Continue) return settled;
  std::string error;
  Node* node = findNode(rest, {"cb", "member"}, &error);
  if (!node) return s.fail(n, error);
  test::TapResult r = s.harness().tapNode(node);
  if (!r.ok) return s.fail(n, "tap " + rest + " refused: " + r.error);
  return Outcome::Continue;
}

Outcome type(Session& s, const std::string& rest, const Args& a, int n) {
  if (a.empty()) return s.fail(n, "type needs a query and a text");
  size_t sp = rest.find_first_of(" \t");
  std::string text = sp == std::string::npos ? "" : unescape(rest.substr(rest.find_first_not_of(" \t", sp)));
  Outcome settled = s.settle();
  if (settled != Outcome::Continue) return settled;
  std::string error;
  Node* node = findNode(a[0], {"member"}, &error);
  if (!node) return s.fail(n, error);
  auto* box = dynamic_cast<EditBox*>(node);
  if (!box) return s.fail(n, a[0] + " is not an edit box");
  if (!box->typeText(text)) return s.fail(n, "type " + a[0] + " refused");
  return Outcome::Continue;
}

Outcome drag(Session& s, const std::string&, const Args& a, int n) {
  std::vector<Point> pts;
  for (const std::string& word : a) {
    Point p;
    if (!parsePoint(word, &p)) return s.fail(n, "drag needs points X,Y: " + word);
    pts.push_back(p);
  }
  if (pts.size() < 2) return s.fail(n, "drag needs at least two points");
  // One frame between events, stepped by the runner so that real time and screens are kept.
  test::Harness& h = s.harness();
  h.touchBegin(pts.front());
  for (size_t i = 1; i < pts.size(); ++i) {
    if (!s.frame()) return Outcome::Ended;
    h.touchMove(pts[i]);
  }
  if (!s.frame()) return Outcome::Ended;
  h.touchEnd(pts.back());
  return Outcome::Continue;
}

Outcome back(Session& s, const std::string&, const Args&, int) {
  s.harness().back();
  return Outcome::Continue;
}

Outcome dump(Session& s, const std::string& rest, const Args&, int n) {
  Outcome settled = s.settle();
  if (settled != Outcome::Continue) return settled;
  const Node* root = Director::get()->runningScene();
  if (!rest.empty()) {
    std::string error;
    root = findNode(rest, {"cb", "member"}, &error);
    if (!root) return s.fail(n, error);
  }
  // One print, so that no log record of another thread lands inside the block.
  s.print("dump begin\n" + (root ? test::dump(root) : std::string()) + "dump end");
  return Outcome::Continue;
}

Outcome buttons(Session& s, const std::string&, const Args&, int) {
  Outcome settled = s.settle();
  if (settled != Outcome::Continue) return settled;
  std::vector<std::string> lines = test::touchableLines(Director::get()->runningScene());
  std::string block = "buttons " + std::to_string(lines.size());
  for (const std::string& line : lines) block += "\nbutton " + line;
  s.print(block);
  return Outcome::Continue;
}

// Frames until the query names a node a player could tap (default 10 s). until ends the script
// when the time is up; await says so and goes on (for what may or may not come, such as another
// player's message).
Outcome waitForNode(Session& s, const char* name, const std::string& rest, const Args& a, int n) {
  double seconds = 10;
  std::string query = rest;
  if (a.size() >= 2 && parseNumber(a.back(), &seconds)) query = rest.substr(0, rest.find_last_of(" \t"));
  while (!query.empty() && (query.back() == ' ' || query.back() == '\t')) query.pop_back();
  if (query.empty()) return s.fail(n, std::string(name) + " needs a query and an optional number of seconds");
  std::string why;
  auto tappable = [&] {
    Node* node = findNode(query, {"cb", "member"}, &why);
    if (node) why = test::touchRefusal(node);
    return node && why.empty();
  };
  Outcome o = s.until(tappable, seconds);
  if (o != Outcome::Timeout) return o;
  const bool goesOn = std::string(name) == "await";
  s.print(std::string(goesOn ? "not there: await " : "timeout until ") + query + " (running: " + runningScreenName() +
          "; " + why + ")");
  return goesOn ? Outcome::Continue : o;
}

// until QUERY [S]
Outcome until(Session& s, const std::string& rest, const Args& a, int n) { return waitForNode(s, "until", rest, a, n); }

// await QUERY [S]
Outcome await(Session& s, const std::string& rest, const Args& a, int n) { return waitForNode(s, "await", rest, a, n); }

// keep NAME QUERY: the dump of the node the query names, kept under the name for "expect ... as".
Outcome keep(Session& s, const std::string& rest, const Args& a, int n) {
  if (a.size() < 2) return s.fail(n, "keep needs a name and a query");
  Outcome settled = s.settle();
  if (settled != Outcome::Continue) return settled;
  std::string error;
  const Node* node = findNode(trim(rest.substr(a[0].size())), {"member", "cb"}, &error);
  if (!node) return s.fail(n, error);
  s.kept()[a[0]] = test::dump(node);
  return Outcome::Continue;
}

// The first line where two dumps differ, both ways round, for a time-out's reason.
std::string firstDifference(const std::string& now, const std::string& then) {
  std::istringstream a(now), b(then);
  std::string x, y;
  for (int line = 1;; ++line) {
    const bool moreA = static_cast<bool>(std::getline(a, x)), moreB = static_cast<bool>(std::getline(b, y));
    if (!moreA && !moreB) return "the same";
    if (!moreA || !moreB || x != y)
      return "line " + std::to_string(line) + " is \"" + (moreA ? x : "") + "\", was \"" + (moreB ? y : "") + "\"";
  }
}

// expect QUERY [= TEXT | as NAME]: frames (at most kExpectSeconds) until the query names a node;
// with "= TEXT" until that node shows the text (a label's, a bitmap label's or an edit box's, all
// of it), with "as NAME" until its dump is the one "keep NAME" took. When the time is up it says
// what it found, and the script ends as after an until.
constexpr double kExpectSeconds = 10;

Outcome expect(Session& s, const std::string& rest, const Args&, int n) {
  std::string query = rest, want, keptName;
  enum class Kind { There, Text, Kept } kind = Kind::There;
  const size_t eq = (rest + " ").find(" = "), as = rest.find(" as ");
  if (eq != std::string::npos) {
    kind = Kind::Text;
    query = rest.substr(0, eq);
    want = eq + 3 <= rest.size() ? rest.substr(eq + 3) : "";
  } else if (as != std::string::npos) {
    kind = Kind::Kept;
    query = rest.substr(0, as);
    keptName = trim(rest.substr(as + 4));
  }
  query = trim(query);
  if (query.empty() || query[0] == '=') return s.fail(n, "expect needs a query, then = TEXT or as NAME if any");
  const auto kept = s.kept().find(keptName);
  if (kind == Kind::Kept && kept == s.kept().end()) return s.fail(n, "expect: nothing kept as '" + keptName + "'");
  Outcome settled = s.settle();
  if (settled != Outcome::Continue) return settled;
  std::string why;
  auto holds = [&] {
    Node* node = findNode(query, {"member", "cb"}, &why);
    if (!node || kind == Kind::There) return node != nullptr;
    if (kind == Kind::Kept) {
      const std::string now = test::dump(node);
      why = firstDifference(now, kept->second);
      return now == kept->second;
    }
    std::string shown;
    if (!test::nodeText(node, &shown)) {
      why = node->className() + " shows no text";
      return false;
    }
    why = "shows \"" + shown + "\"";
    return shown == want;
  };
  Outcome o = s.until(holds, kExpectSeconds);
  if (o != Outcome::Timeout) return o;
  s.print("timeout expect " + rest + " (running: " + runningScreenName() + "; " + why + ")");
  return o;
}

}  // namespace

void registerInputCommands(std::map<std::string, Session::Command>& table) {
  table["tap"] = &tap;
  table["type"] = &type;
  table["drag"] = &drag;
  table["back"] = &back;
  table["dump"] = &dump;
  table["buttons"] = &buttons;
  table["until"] = &until;
  table["await"] = &await;
  table["keep"] = &keep;
  table["expect"] = &expect;
}

}  // namespace runner
}  // namespace eng
