/*
 * Works out whether a tap at a node's centre would land on that node, and translates between
 * queries and nodes. touchRefusal is the core: it goes from the state of the screen to the node
 * itself, then to the handlers served before the node's own. pickNode consults it when a query
 * matches several nodes, and touchableLines filters the menu items with it. shortestTap closes the
 * circle by handing each proposed query back to pickNode. Answers are read from the live Director
 * and its touch dispatcher and nothing is kept between calls, so an answer holds only until the
 * scene changes.
 */
#include "Touchable.h"

#include <algorithm>
#include <cstdio>
#include <map>

#include "Query.h"
#include "eng/Director.h"
#include "eng/EditBox.h"
#include "eng/Layer.h"
#include "eng/Menu.h"
#include "eng/Scene.h"
#include "eng/ScrollView.h"
#include "eng/Selector.h"
#include "eng/Touch.h"
#include "eng/Transition.h"

namespace eng {
namespace test {
namespace {

using Order = std::map<const Node*, size_t>;

// Pre-order positions in the running scene: a node later in this order is drawn above.
void number(const Node* n, Order& order) {
  // The size is read before the insertion, so the root gets 0. With children A and B, where A has
  // a child C, the order is root 0, A 1, C 2, B 3.
  order.emplace(n, order.size());
  for (const Node* c : n->getChildren()) number(c, order);
}

// Starts at the parent, so a node does not count as its own ancestor.
bool isAncestor(const Node* a, const Node* n) {
  for (const Node* p = n->getParent(); p; p = p->getParent()) {
    if (p == a) return true;
  }
  return false;
}

// The touch handler of n itself: its menu for a menu item, n for a touch layer, else none.
const Layer* ownHandler(const Node* n) {
  // A menu item is settled here in either case: when its parent is not a Menu the result is null,
  // which enabledRefusal reports as being in no menu.
  if (dynamic_cast<const MenuItem*>(n)) return dynamic_cast<const Menu*>(n->getParent());
  auto* layer = dynamic_cast<const Layer*>(n);
  return layer && layer->isTouchEnabled() ? layer : nullptr;
}

Rect worldBox(const Node* n) {
  // A negative scale can swap the two corners, so the smaller coordinate becomes the origin.
  // Corners at x 120 and 80 give origin 80 and width 40.
  const Size& s = n->getContentSize();
  Point a = n->convertToWorldSpace(Point()), b = n->convertToWorldSpace(Point(s.width, s.height));
  return Rect(Point(std::min(a.x, b.x), std::min(a.y, b.y)), Size(std::abs(b.x - a.x), std::abs(b.y - a.y)));
}

std::string describe(const Node* n) {
  std::string out = n->className();
  if (!n->memberName().empty()) return out + " " + n->memberName();
  auto* item = dynamic_cast<const MenuItem*>(n);
  return item && !item->callbackName().empty() ? out + " " + item->callbackName() : out;
}

// The node that a handler served before n's own takes a tap at p from, or null.
const Node* claimer(const TouchHandlerInfo& r, const Node* n, const Point& p, const Order& order) {
  auto* layer = dynamic_cast<const Layer*>(r.handler);
  // A handler that does not swallow lets the touch go on to the next one, so it cannot take the
  // tap away from n.
  if (!layer || !r.swallows || !layer->isRunning() || !layer->isVisibleInTree()) return nullptr;
  if (auto* menu = dynamic_cast<const Menu*>(layer)) {
    // A menu claims the point only where one of its items lies. A disabled menu, or a gap between
    // items, lets the tap through.
    const MenuItem* item = menu->isEnabled() ? menu->itemAt(p) : nullptr;
    return item != n ? item : nullptr;
  }
  // A modal layer claims the tap wherever it lands, so neither its box nor the drawing order is
  // looked at.
  if (dynamic_cast<const ModalLayer*>(layer)) return layer;
  // Any other layer is taken to claim what lies in its box when it is drawn above n.
  auto at = order.find(layer), mine = order.find(n);
  // A layer that contains n does not cover it. A layer without a position in the running scene, or
  // one drawn before n, cannot lie above it.
  if (isAncestor(layer, n) || at == order.end() || mine == order.end() || at->second < mine->second) return nullptr;
  return worldBox(layer).containsPoint(p) ? layer : nullptr;
}

std::string enabledRefusal(const Node* n, const Layer* own) {
  auto* item = dynamic_cast<const MenuItem*>(n);
  auto* box = dynamic_cast<const EditBox*>(n);
  if ((item && !item->isEnabled()) || (box && !box->isEnabled())) return n->className() + " is disabled";
  // What follows concerns the menu, which only a menu item needs.
  if (!item) return "";
  auto* menu = dynamic_cast<const Menu*>(own);
  if (!menu) return n->className() + " is in no menu";
  return menu->isEnabled() ? "" : "its menu is disabled";
}

// The position of n's own handler in serving order; handlers().size() when it has none.
size_t servingRank(const Node* n, const std::vector<TouchHandlerInfo>& handlers) {
  const Layer* own = ownHandler(n);
  // The test of own in the loop condition lets a node without a handler fall through to the rank
  // after the last one.
  for (size_t i = 0; own && i < handlers.size(); ++i) {
    if (handlers[i].handler == static_cast<const TouchHandler*>(own)) return i;
  }
  return handlers.size();
}

std::string joined(const std::vector<std::string>& parts) {
  std::string out;
  for (const std::string& p : parts) out += (out.empty() ? "" : "; ") + p;
  return out;
}

Node* pickAmong(Node* root, const std::string& query, const std::vector<Node*>& all, std::string* error) {
  // A single match is returned without asking whether it can be touched, so a caller who needs
  // that must ask touchRefusal itself.
  if (all.size() == 1) return all[0];
  std::vector<Node*> touchable;
  std::vector<std::string> refused;
  for (Node* n : all) {
    std::string why = touchRefusal(n);
    if (why.empty()) {
      touchable.push_back(n);
    } else {
      refused.push_back(nodePath(root, n) + " (" + why + ")");
    }
  }
  std::string count = std::to_string(all.size());
  if (touchable.empty()) {
    *error = "'" + query + "' matches " + count + " nodes and none can be tapped now: " + joined(refused);
    return nullptr;
  }
  // Only the matches on the topmost touch layer, the one a finger reaches first.
  std::vector<TouchHandlerInfo> handlers = Director::get()->touchDispatcher()->handlers();
  // A lower rank is served earlier. Ranks 2, 0 and 0 give top 0, and the two nodes left make the
  // query ambiguous. If no match has a listed handler, top stays at the size and all of the
  // touchable ones remain.
  size_t top = handlers.size();
  for (Node* n : touchable) top = std::min(top, servingRank(n, handlers));
  std::vector<std::string> paths;
  Node* picked = nullptr;
  for (Node* n : touchable) {
    if (servingRank(n, handlers) != top) continue;
    picked = n;
    paths.push_back(nodePath(root, n));
  }
  if (paths.size() == 1) return picked;
  *error = "'" + query + "' matches " + std::to_string(paths.size()) + " tappable nodes: " + joined(paths);
  return nullptr;
}

// The step that names n itself: its member, else its callback, else its class.
std::string ownStep(const Node* n) {
  if (!n->memberName().empty()) return "member:" + n->memberName();
  auto* item = dynamic_cast<const MenuItem*>(n);
  if (item && !item->callbackName().empty()) return "cb:" + item->callbackName();
  return "class:" + n->className();
}

bool isBareWord(const std::string& q) { return q.find(':') == std::string::npos && q.find(' ') == std::string::npos; }

std::string num(float v) {
  char buf[32];
  // %g drops trailing zeros and keeps six significant digits: 150.0 becomes "150" and 187.5 stays
  // "187.5".
  snprintf(buf, sizeof buf, "%g", static_cast<double>(v));
  return buf;
}

// The shortest query that the runner's tap takes to n.
std::string shortestTap(Scene* scene, Node* n) {
  // Candidates go from the shortest form to the full path. Each must lead pickNode back to n,
  // since a method or member name may be shared with another node.
  std::vector<std::string> tries;
  auto* item = dynamic_cast<MenuItem*>(n);
  if (item && !item->callbackName().empty()) tries.push_back(methodName(item->callbackName()));
  if (!n->memberName().empty()) tries.push_back(n->memberName());
  tries.push_back(nodePath(scene, n));
  for (const std::string& q : tries) {
    std::string error;
    // The key order matters: a bare word is tried as cb before member, so a member name that is
    // also another node's callback leads to that other node and is passed over here.
    if (pickNode(scene, q, {"cb", "member"}, &error) == n) return q;
  }
  // When no query singles out n, the coordinates of its centre still do as a tap.
  Point p = tapPoint(n);
  return "at:" + num(p.x) + "," + num(p.y);
}

// The buttons: menu items. A touch layer is none: it takes the touches in its box (a screen that
// keeps them from the screen below, a modal cover, a drag surface) and a tap at its centre is no
// button a player sees.
void collectCandidates(Node* n, std::vector<Node*>* out) {
  // The walk goes on below an item too, and takes items whatever their state; touchableLines drops
  // the ones that cannot be touched.
  if (dynamic_cast<MenuItem*>(n)) out->push_back(n);
  for (Node* c : n->getChildren()) collectCandidates(c, out);
}

}  // namespace

Point tapPoint(const Node* n) {
  const Size& s = n->getContentSize();
  return n->convertToWorldSpace(Point(s.width / 2, s.height / 2));
}

std::string tapRefusal(const Node* n, const Point& centre) {
  Director* d = Director::get();
  if (d->isInTransition()) return "a transition is running";
  if (!n->isRunning()) return n->className() + " is not running";
  if (!n->isVisibleInTree()) return n->className() + " is hidden";
  Size win = d->winSize();
  if (!Rect(Point(), win).containsPoint(centre)) return "its centre lies outside the window";
  // Scroll views may be nested, and the point has to be inside each of them, so the walk goes on
  // up to the root.
  for (const Node* p = n->getParent(); p; p = p->getParent()) {
    auto* scroll = dynamic_cast<const ScrollView*>(p);
    if (scroll && !scroll->viewContains(centre)) return "its centre lies outside its scroll view";
  }
  return "";
}

bool sceneSwitchPending() {
  Director* d = Director::existing();
  // Without a Director there is no scene stack, hence nothing to wait for.
  if (!d) return false;
  size_t depth = d->stackDepth();
  Scene* top = depth ? d->sceneAt(depth - 1) : nullptr;
  // A fade on top of the stack stands for the scene it brings in. Once that scene is the running
  // one, nothing is pending, although the top of the stack is still the fade.
  if (auto* fade = dynamic_cast<FadeTransition*>(top)) {
    if (fade->inScene()) top = fade->inScene();
  }
  return top != d->runningScene();
}

std::string touchRefusal(const Node* n) {
  // Comes first because the running scene, on which the other checks rest, is about to be
  // replaced.
  if (sceneSwitchPending()) return "the screen is changing";
  Point centre = tapPoint(n);
  std::string why = tapRefusal(n, centre);
  const Layer* own = ownHandler(n);
  if (why.empty()) why = enabledRefusal(n, own);
  if (!why.empty()) return why;
  TouchDispatcher* touches = Director::get()->touchDispatcher();
  if (own && !touches->isRegistered(const_cast<Layer*>(own))) return describe(own) + " takes no touches";
  Order order;
  // number follows its root without a null check. A node that is not running has been turned away
  // by tapRefusal before this point.
  number(Director::get()->runningScene(), order);
  for (const TouchHandlerInfo& r : touches->handlers()) {
    // Handlers after n's own see the touch later and cannot cover it. A node without a handler has
    // no such stop, so each handler in the list may claim the point.
    if (r.handler == static_cast<const TouchHandler*>(own)) break;
    if (const Node* by = claimer(r, n, centre, order)) return "covered by " + describe(by);
  }
  auto* menu = dynamic_cast<const Menu*>(own);
  // Items of one menu may overlap, so the menu itself is asked which of them it finds at the
  // centre.
  const MenuItem* under = menu ? menu->itemAt(centre) : nullptr;
  if (menu && under != n) return under ? "covered by " + describe(under) : "its menu finds no item at its centre";
  return "";
}

// error must point to an empty string on entry: after each query, text in it is taken as a failed
// query and ends the search.
Node* pickNode(Node* root, const std::string& query, std::initializer_list<const char*> bareKeys, std::string* error) {
  if (!root) {
    *error = "no running scene";
    return nullptr;
  }
  std::vector<std::string> tries;
  if (isBareWord(query)) {
    for (const char* key : bareKeys) tries.push_back(std::string(key) + ":" + query);
  } else {
    tries.push_back(query);
  }
  for (const std::string& q : tries) {
    std::vector<Node*> all = queryEvery(root, q, error);
    if (!error->empty()) return nullptr;
    // The first key with a match is final. If pickAmong then finds the matches ambiguous, the
    // remaining keys are not tried.
    if (!all.empty()) return pickAmong(root, query, all, error);
  }
  *error = "nothing matches " + query;
  return nullptr;
}

std::string nodePath(Node* root, Node* n) {
  // The steps: each ancestor below root that has a member name, then n itself.
  std::vector<std::pair<Node*, std::string>> chain;
  for (Node* p = n; p && p != root; p = p->getParent()) {
    if (p != n && p->memberName().empty()) continue;
    // The walk goes upwards, so inserting at the front leaves the outermost named ancestor first
    // and n last.
    chain.insert(chain.begin(), {p, ownStep(p)});
  }
  // Reached when n is root itself, for which the loop above collects nothing.
  if (chain.empty()) chain.push_back({n, ownStep(n)});
  std::string path;
  for (auto& [node, step] : chain) {
    std::string q = path.empty() ? step : path + " > " + step;
    // Each prefix is queried as it grows. If "member:row" finds three nodes and the wanted one is
    // second, the step becomes "member:row[1]" and the next step searches below that node alone.
    std::vector<Node*> found = queryEvery(root, q);
    if (found.size() != 1) {
      auto it = std::find(found.begin(), found.end(), node);
      q += "[" + std::to_string(it - found.begin()) + "]";
    }
    path = q;
  }
  return path;
}

std::vector<std::string> touchableLines(Scene* scene) {
  std::vector<Node*> nodes;
  if (scene) collectCandidates(scene, &nodes);
  nodes.erase(std::remove_if(nodes.begin(), nodes.end(), [](Node* n) { return !touchRefusal(n).empty(); }),
              nodes.end());
  // y grows upwards, so the larger y comes first: centres (50,100), (10,200), (20,100) are listed
  // as (10,200), (20,100), (50,100). Nodes with equal centres keep their tree order.
  std::stable_sort(nodes.begin(), nodes.end(), [](Node* a, Node* b) {
    Point pa = tapPoint(a), pb = tapPoint(b);
    return pa.y != pb.y ? pa.y > pb.y : pa.x < pb.x;
  });
  std::vector<std::string> lines;
  for (Node* n : nodes) {
    Point p = tapPoint(n);
    std::string line = "@" + num(p.x) + "," + num(p.y) + " " + n->className();
    if (!n->memberName().empty()) line += " member=" + n->memberName();
    auto* item = dynamic_cast<MenuItem*>(n);
    if (item && !item->callbackName().empty()) line += " cb=" + item->callbackName();
    lines.push_back(line + " tap=" + shortestTap(scene, n));
  }
  return lines;
}

}  // namespace test
}  // namespace eng
