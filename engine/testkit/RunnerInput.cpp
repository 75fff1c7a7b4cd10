// The runner's input commands: taps, typing, drags, the back key and dumps.
#include "Dump.h"
#include "Query.h"
#include "RunnerSession.h"
#include "eng/Director.h"
#include "eng/EditBox.h"
#include "eng/Scene.h"
#include "eng/Touch.h"

namespace eng {
namespace runner {
namespace {

using Args = Session::Args;

bool isBareWord(const std::string& q) { return q.find(':') == std::string::npos && q.find(' ') == std::string::npos; }

// The one node a query names; bare words are tried with each key of `keys` in turn.
Node* findNode(const std::string& query, std::initializer_list<const char*> keys, std::string* error) {
  Scene* scene = Director::get()->runningScene();
  if (!scene) {
    *error = "no running scene";
    return nullptr;
  }
  if (!isBareWord(query)) return test::queryOne(scene, query, error);
  for (const char* key : keys) {
    std::string q = std::string(key) + ":" + query;
    std::vector<Node*> all = test::queryAll(scene, q);
    if (all.size() == 1) return all[0];
    if (all.size() > 1) return test::queryOne(scene, q, error);  // not unique: its own message
  }
  *error = "nothing matches " + query;
  return nullptr;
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
  const Node* root = Director::get()->runningScene();
  if (!rest.empty()) {
    std::string error;
    root = findNode(rest, {"cb", "member"}, &error);
    if (!root) return s.fail(n, error);
  }
  s.print("dump begin");
  std::string text = root ? test::dump(root) : "";
  if (!text.empty() && text.back() == '\n') text.pop_back();
  if (!text.empty()) s.print(text);
  s.print("dump end");
  return Outcome::Continue;
}

}  // namespace

void registerInputCommands(std::map<std::string, Session::Command>& table) {
  table["tap"] = &tap;
  table["type"] = &type;
  table["drag"] = &drag;
  table["back"] = &back;
  table["dump"] = &dump;
}

}  // namespace runner
}  // namespace eng
