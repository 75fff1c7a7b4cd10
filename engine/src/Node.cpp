/*
 * Keeps the scene tree: who owns whom, the z-order of children, and whether a node is running. A
 * parent retains its children, and they point back without a reference. Adding to a running parent
 * calls onEnter, while removal goes through onExit, optional cleanup and release, in that order.
 * Timers and actions live in the Director's scheduler and action manager under the node as target,
 * and onEnter and onExit resume and pause them. Loops that call out to node code mostly work on a
 * retained snapshot, because that code may change the tree.
 */
#include "eng/Node.h"

#include <algorithm>
#include <cassert>

#include "eng/Action.h"
#include "eng/Director.h"
#include "eng/Log.h"
#include "eng/Shader.h"
#include "eng/Timeline.h"

namespace eng {
namespace {
// Counts insertions across all parents, so a later insertion has the higher number.
uint64_t s_uArrival = 0;

// Holds every node of a snapshot for the length of an iteration that calls out. A few children
// (a list cell's) are held without an allocation.
class Snapshot {
public:
  explicit Snapshot(const std::vector<Node*>& v) : m_uSize(v.size()) {
    // Eight nodes still fit the inline array; with nine the whole set goes to the heap. begin()
    // makes the same test to find the storage.
    if (m_uSize > kInline) m_vecHeap.assign(v.begin(), v.end());
    else std::copy(v.begin(), v.end(), m_arrInline);
    for (Node* n : *this) n->retain();
  }
  ~Snapshot() {
    for (Node* n : *this) n->release();
  }
  Snapshot(const Snapshot&) = delete;
  Snapshot& operator=(const Snapshot&) = delete;
  Node* const* begin() const { return m_uSize > kInline ? m_vecHeap.data() : m_arrInline; }
  Node* const* end() const { return begin() + m_uSize; }

private:
  static constexpr size_t kInline = 8;
  size_t m_uSize;
  Node* m_arrInline[kInline] = {};
  std::vector<Node*> m_vecHeap;
};

// The first child makes room for a few: most nodes that have children have one to four.
constexpr size_t kFirstChildren = 4;
}  // namespace

Node::Node() = default;

Node* Node::create() {
  Node* n = new Node();
  return finishCreate(n, n->init());
}

bool Node::init() { return true; }

Node::~Node() {
  for (Node* c : m_vecChildren) {
    // A child that someone else still retains outlives this node and must not point back to it.
    c->m_pParent = nullptr;
    c->release();
  }
  if (m_pShader) m_pShader->release();
  if (m_pUserObject) {
    // The manager may have other owners, such as a scene reader, so it is told that its root is
    // gone before this reference is dropped.
    if (auto* tm = dynamic_cast<TimelineManager*>(m_pUserObject)) tm->rootGone();
    m_pUserObject->release();
  }
}

Scheduler* Node::scheduler() const { return Director::get()->scheduler(); }

ActionManager* Node::actionManager() const { return Director::get()->actionManager(); }

void Node::setPosition(const Point& p) { m_ptPosition = p; }

bool Node::isVisibleInTree() const {
  for (const Node* n = this; n; n = n->m_pParent) {
    if (!n->m_bVisible) return false;
  }
  return true;
}

// ---- children ----

void Node::insertChild(Node* child, int z) {
  // With children at z 0, 0 and 5, a new child at z 0 lands at index 2, after its equals and
  // before the 5.
  child->m_iZOrder = z;
  child->m_uArrival = ++s_uArrival;
  // The newest arrival goes after every child with a z-order not above its own.
  auto pos = std::upper_bound(m_vecChildren.begin(), m_vecChildren.end(), z,
                              [](int zz, const Node* n) { return zz < n->m_iZOrder; });
  if (m_vecChildren.capacity() == 0) {
    m_vecChildren.reserve(kFirstChildren);
    // reserve may move the storage, which makes pos invalid. The list is empty here, so the end is
    // the right place.
    pos = m_vecChildren.end();
  }
  m_vecChildren.insert(pos, child);
}

void Node::addChild(Node* child) { addChild(child, 0); }

// Passes on the tag the child already has, since the full form overwrites it. The null test only
// protects this read; the full form does the refusing.
void Node::addChild(Node* child, int z) { addChild(child, z, child ? child->m_iTag : kNoTag); }

void Node::addChild(Node* child, int z, int tag) {
  if (!child || child->m_pParent || child == this) {
    log("Node::addChild  refused: %s", !child ? "null child" : "the child already has a parent");
    return;
  }
  child->retain();
  child->m_iTag = tag;
  child->m_pParent = this;
  insertChild(child, z);
  // Comes last, so code run by onEnter finds the parent link and the child list already in place.
  if (m_bRunning) child->onEnter();
}

void Node::reorderChild(Node* child, int z) {
  auto it = std::find(m_vecChildren.begin(), m_vecChildren.end(), child);
  if (it == m_vecChildren.end()) {
    log("Node::reorderChild  not a child of %s", className().c_str());
    return;
  }
  // The parent's reference carries over from erase to insert, so there is no retain or release,
  // and neither onExit nor onEnter runs.
  m_vecChildren.erase(it);
  insertChild(child, z);
}

Node* Node::getChildByTag(int tag) const {
  // kNoTag marks an untagged node; searching for it would return the first untagged child.
  if (tag == kNoTag) return nullptr;
  for (Node* c : m_vecChildren) {
    if (c->m_iTag == tag) return c;
  }
  return nullptr;
}

void Node::detachChild(Node* child, bool cleanup) {
  // The release at the end may drop the last reference, and so may code run by onExit.
  RefGuard hold(child);
  // Runs while the parent link is still set, so the child can reach its parent from onExit.
  if (child->m_bRunning) child->onExit();
  if (cleanup) child->cleanup();
  // onExit may have moved the child already.
  auto it = std::find(m_vecChildren.begin(), m_vecChildren.end(), child);
  if (it == m_vecChildren.end()) return;
  m_vecChildren.erase(it);
  child->m_pParent = nullptr;
  child->release();
}

void Node::removeChild(Node* child, bool cleanup) {
  if (!child || child->m_pParent != this) {
    log("Node::removeChild  not a child of %s", className().c_str());
    return;
  }
  detachChild(child, cleanup);
}

void Node::removeChildByTag(int tag, bool cleanup) {
  Node* c = getChildByTag(tag);
  if (!c) {
    log("Node::removeChildByTag  no child with tag %d", tag);
    return;
  }
  detachChild(c, cleanup);
}

void Node::removeFromParentAndCleanup(bool cleanup) {
  if (m_pParent) m_pParent->removeChild(this, cleanup);
}

void Node::removeAllChildrenWithCleanup(bool cleanup) {
  Snapshot snap(m_vecChildren);
  for (Node* c : snap) {
    // Removing an earlier child may have moved this one elsewhere, so its parent is checked again.
    if (c->m_pParent == this) detachChild(c, cleanup);
  }
}

void Node::cleanup() {
  // There may be no Director, for instance during teardown; then just the children are walked.
  Director* d = Director::existing();
  if (d) {
    d->actionManager()->removeAllFromTarget(this);
    d->scheduler()->unscheduleAllForTarget(this);
  }
  // The size is read again on each turn, so a list that changes during a child's cleanup leaves no
  // stale iterator.
  for (size_t i = 0; i < m_vecChildren.size(); ++i) m_vecChildren[i]->cleanup();
}

// ---- lifecycle ----

void Node::onEnter() {
  // Set before the children enter. A child added by their code is not in the snapshot and enters
  // through addChild, which tests this flag.
  m_bRunning = true;
  if (Director* d = Director::existing()) {
    d->scheduler()->resumeTarget(this);
    d->actionManager()->resumeTarget(this);
  }
  if (m_vecChildren.empty()) return;
  Snapshot snap(m_vecChildren);
  for (Node* c : snap) {
    // Skips a child that has been moved away or has already entered since the snapshot was taken.
    if (c->m_pParent == this && !c->m_bRunning) c->onEnter();
  }
}

void Node::onExit() {
  if (Director* d = Director::existing()) {
    d->scheduler()->pauseTarget(this);
    d->actionManager()->pauseTarget(this);
  }
  // Cleared before the children exit, so a child added meanwhile is not entered.
  m_bRunning = false;
  if (m_vecChildren.empty()) return;
  Snapshot snap(m_vecChildren);
  for (Node* c : snap) {
    if (c->m_bRunning) c->onExit();
  }
}

// ---- timers ----

void Node::failedReceiverCast(const char* name) const {
  log("Node::schedule  %s is not a receiver of %s", className().c_str(), name ? name : "?");
  // Stops a build with asserts on; with NDEBUG defined, the log line is all that happens.
  assert(false);
}

void Node::scheduleHandler(const TimerHandler& h, float interval, unsigned repeat, float delay) {
  // The last argument is true for a node that is not running; onEnter resumes the target later.
  scheduler()->schedule(h, this, interval, repeat, delay, !m_bRunning);
}

void Node::unscheduleByName(const std::string& name) { scheduler()->unschedule(name, this); }

bool Node::isScheduledByName(const std::string& name) const {
  return Director::get()->scheduler()->isScheduled(name, const_cast<Node*>(this));
}

void Node::unscheduleAllSelectors() { scheduler()->unscheduleAllForTarget(this); }

// ---- actions ----

Action* Node::runAction(Action* a) {
  actionManager()->addAction(a, this, !m_bRunning);
  return a;
}

void Node::stopAllActions() { actionManager()->removeAllFromTarget(this); }

void Node::stopAction(Action* a) {
  // An action that runs on another node is left alone.
  if (a && a->target() == this) actionManager()->removeAction(a);
}

void Node::stopActionByTag(int tag) { actionManager()->removeActionByTag(tag, this); }

Action* Node::getActionByTag(int tag) const {
  return Director::get()->actionManager()->getActionByTag(tag, const_cast<Node*>(this));
}

size_t Node::numberOfRunningActions() const {
  Director* d = Director::existing();
  return d ? d->actionManager()->numberOfRunningActions(const_cast<Node*>(this)) : 0;
}

void Node::pauseSchedulerAndActions() {
  scheduler()->pauseTarget(this);
  actionManager()->pauseTarget(this);
}

void Node::resumeSchedulerAndActions() {
  scheduler()->resumeTarget(this);
  actionManager()->resumeTarget(this);
}

void Node::setShaderProgram(ShaderProgram* p) { assignRetained(m_pShader, p); }

}  // namespace eng
