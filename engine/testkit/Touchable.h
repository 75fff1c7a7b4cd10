#pragma once
// What a player's finger could reach now: the tap point of a node, why a tap would not reach it,
// the node a query taps when it names several, and the list of what can be tapped on the screen.
#include <initializer_list>
#include <string>
#include <vector>

#include "eng/Geometry.h"

namespace eng {
class Node;
class Scene;

namespace test {

// The node's centre in world space, where a tap on it lands.
Point tapPoint(const Node* n);

// Why a tap at centre would not reach n as a finger would (a transition runs, n is not running or
// hidden, the point lies outside the window or an enclosing scroll view); "" when it may.
std::string tapRefusal(const Node* n, const Point& centre);

// True while the scene stack holds a change that the next frame's switch carries out, so that
// the running scene is about to leave.
bool sceneSwitchPending();

// Why a player could not touch n now; "" when a tap at its centre reaches it: no scene switch
// pending, tapRefusal is empty, n (and for a menu item its menu) is enabled, and no touch handler
// served before n's own claims that point (a menu item there, a modal layer, a swallowing touch
// layer drawn above n).
std::string touchRefusal(const Node* n);

// The node a tap on query reaches. A bare word is tried with each key of bareKeys in turn (the
// first key with a match decides); a step that matches several nodes goes on below each of them
// (queryEvery). One match is taken as it is; among several, the ones a player
// could touch on the topmost touch layer (the first in the dispatcher's serving order) remain, and
// only one may remain. error says why none was picked, listing the matches with their paths.
Node* pickNode(Node* root, const std::string& query, std::initializer_list<const char*> bareKeys,
               std::string* error);

// A query from root down to n: a member: step for each ancestor with a member name, then n's own
// (member:, else cb:, else class:), each step indexed where it alone does not single out the node.
std::string nodePath(Node* root, Node* n);

// What can be tapped on the running scene: each menu item a player could touch now (no touch
// layer: one that swallows the touches in its box is no button), top to bottom and left to
// right, one line each:
//   "@150,200 MenuItemImage member=m_pMiiShop cb=CHomeLayer::shopCallback tap=m_pMiiShop"
// where tap= is the shortest query the runner's tap resolves to that node.
std::vector<std::string> touchableLines(Scene* scene);

}  // namespace test
}  // namespace eng
