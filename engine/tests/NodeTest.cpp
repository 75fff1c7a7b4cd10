/*
 * Covers the node tree: child order, parent rules, entering and leaving a running scene, node
 * lifetime and transforms. Probe nodes write their enter events to a shared journal and count
 * timer ticks, which lets the tests see order and pausing. Nodes are reference counted: create()
 * leaves a reference to the autorelease pool, and a parent, a timer or an explicit retain can keep
 * a node alive beyond that. Lifetime tests therefore drain the pool before they check who still
 * holds a node.
 */
#include "eng/Node.h"

#include <gtest/gtest.h>

#include "EngineTestUtil.h"
#include "Harness.h"
#include "eng/Action.h"
#include "eng/Director.h"
#include "eng/Layer.h"
#include "eng/Scene.h"

namespace {

using engtest::Probe;
using eng::Node;
using eng::Point;
using eng::test::Harness;

// Lists the tags in the order the parent keeps its children, which is the order the tests compare.
std::vector<int> tagsOf(const Node* n) {
  std::vector<int> tags;
  for (Node* c : n->getChildren()) tags.push_back(c->getTag());
  return tags;
}

Node* tagged(int tag) {
  Node* n = Node::create();
  n->setTag(tag);
  return n;
}

TEST(NodeTest, ChildrenSortByZThenArrivalAndReorderGoesLast) {
  Harness h;
  Node* parent = Node::create();
  parent->addChild(tagged(1));
  parent->addChild(tagged(2), 5);
  parent->addChild(tagged(3), -1);
  parent->addChild(tagged(4));
  // The third argument replaces the tag set by tagged(), so this child appears as 50, not 5.
  parent->addChild(tagged(5), 0, 50);
  EXPECT_EQ(tagsOf(parent), std::vector<int>({3, 1, 4, 50, 2}));
  // The z value stays 0, yet the child still moves behind the others with that z.
  parent->reorderChild(parent->getChildByTag(1), 0);
  EXPECT_EQ(tagsOf(parent), std::vector<int>({3, 4, 50, 1, 2}));
  parent->addChild(tagged(6), 0, 4);  // duplicate tag: the first in children order is found
  EXPECT_EQ(parent->getChildByTag(4), parent->getChildren()[1]);
  EXPECT_EQ(parent->getChildByTag(Node::kNoTag), nullptr);
}

TEST(NodeTest, AddingANodeThatHasAParentOrNullIsRefused) {
  Harness h;
  Node* a = Node::create();
  Node* b = Node::create();
  Node* c = Node::create();
  a->addChild(c);
  b->addChild(c);
  b->addChild(nullptr);
  EXPECT_EQ(c->getParent(), a);
  EXPECT_EQ(b->childrenCount(), 0u);
  // One refusal is for the second parent and one for the null child; c stays where it was.
  EXPECT_EQ(h.log().count("Node::addChild  refused"), 2);
}

TEST(NodeTest, EnterReachesHiddenChildrenAndAddingToARunningParentEnters) {
  Harness h;
  std::vector<std::string> j;
  Probe* root = Probe::make(&j, "root");
  Probe* hidden = Probe::make(&j, "hidden");
  hidden->setVisible(false);
  root->addChild(hidden);
  hidden->addChild(Probe::make(&j, "deep"));
  eng::Director::get()->runWithScene(engtest::sceneWith(root));
  h.step();
  // Children enter before their parent, so the deepest node comes first, and being hidden does not
  // keep a node or its subtree out.
  EXPECT_EQ(j, std::vector<std::string>({"deep:enter", "hidden:enter", "root:enter"}));
  j.clear();
  root->addChild(Probe::make(&j, "late"));
  // No step is needed here: adding to a running parent enters the child inside addChild.
  EXPECT_EQ(j, std::vector<std::string>({"late:enter"}));
}

TEST(NodeTest, RemovalWithCleanupStopsActionsAndTimersWithoutCleanupPausesThem) {
  Harness h;
  std::vector<std::string> j;
  Probe* root = Probe::make(&j, "root");
  eng::Director::get()->runWithScene(engtest::sceneWith(root));
  h.step();
  Probe* kept = Probe::make(&j, "kept");
  Probe* gone = Probe::make(&j, "gone");
  for (Probe* p : {kept, gone}) {
    root->addChild(p);
    // An interval of 0 ticks on each frame, so ticks can be compared directly with steps.
    p->schedule(ENG_SEL(Probe::cfTick), 0);
    p->runAction(eng::MoveBy::create(1.0f, Point(60, 0)));
  }
  // Keeps the node alive for the test while it has no parent; the matching release comes once the
  // parent holds it again.
  kept->retain();
  root->removeChild(kept, false);
  root->removeChild(gone, true);
  // Without cleanup, the timer and the action stay registered but stand still during the three
  // steps below.
  EXPECT_EQ(h.scheduler().entries(kept).size(), 1u);
  EXPECT_EQ(kept->numberOfRunningActions(), 1u);
  EXPECT_TRUE(h.scheduler().entries(gone).empty());
  h.step(3);
  EXPECT_EQ(kept->m_iTicks, 0);
  EXPECT_EQ(kept->getPositionX(), 0);
  root->addChild(kept);  // back in a running parent: both resume
  kept->release();
  h.step(2);
  // Two steps give two ticks, so the frames spent detached are not made up for.
  EXPECT_EQ(kept->m_iTicks, 2);
  EXPECT_GT(kept->getPositionX(), 0);
}

TEST(NodeTest, ADetachedNodeNobodyHoldsDiesAtOnceAndOneWithTimersLivesOn) {
  Harness h;
  Node* parent = Node::create();
  // The parent needs a reference of its own, as the pool is drained twice below.
  parent->retain();
  long before = eng::Ref::liveCount();
  {
    Node* plain = Node::create();
    parent->addChild(plain);
    // Draining drops the reference left by create(), so the parent is the only holder and the
    // removal destroys the node at once.
    eng::drainAutoreleasePool();
    parent->removeChild(plain, false);
  }
  EXPECT_EQ(eng::Ref::liveCount(), before);
  std::vector<std::string> j;
  Probe* timed = Probe::make(&j, "t");
  parent->addChild(timed);
  timed->schedule(ENG_SEL(Probe::cfTick), 0);
  eng::drainAutoreleasePool();
  parent->removeChild(timed, false);
  EXPECT_EQ(timed->refCount(), 2u);  // the timer holds it as target and as receiver
  parent->release();
}

TEST(NodeTest, TransformsFollowPositionAnchorScaleAndClockwiseRotation) {
  Harness h;
  Node* root = Node::create();
  Node* a = Node::create();
  a->setContentSize(eng::Size(100, 50));
  a->setAnchorPoint(Point(0.5f, 0.5f));
  a->setPosition(200, 100);
  a->setScale(2.0f);
  root->addChild(a);
  // The anchor, local (50, 25), sits at (200, 100). The corner is (50, 25) away from it, doubled
  // to (100, 50), which gives (300, 150).
  Point w = a->convertToWorldSpace(Point(100, 50));  // the top-right corner
  EXPECT_FLOAT_EQ(w.x, 300);
  EXPECT_FLOAT_EQ(w.y, 150);
  a->setRotation(90);  // clockwise: local +x points down
  // This point is (50, 0) from the anchor, doubled to (100, 0). A clockwise quarter turn makes
  // that (0, -100), so it lands at (200, 0).
  w = a->convertToWorldSpace(Point(100, 25));
  EXPECT_NEAR(w.x, 200, 1e-3);
  EXPECT_NEAR(w.y, 0, 1e-3);
  Point back = a->convertToNodeSpace(w);
  EXPECT_NEAR(back.x, 100, 1e-3);
  EXPECT_NEAR(back.y, 25, 1e-3);
  // The scaled box of 200 x 100 becomes 100 x 200 when turned, so its left edge is at 200 - 50 =
  // 150.
  eng::Rect box = a->boundingBox();
  EXPECT_NEAR(box.origin.x, 150, 1e-3);
  EXPECT_NEAR(box.size.width, 100, 1e-3);
  EXPECT_NEAR(box.size.height, 200, 1e-3);
}

TEST(NodeTest, ClassNamesDropTheEngineNamespace) {
  Harness h;
  std::vector<std::string> j;
  EXPECT_EQ(Node::create()->className(), "Node");
  EXPECT_EQ(eng::Layer::create()->className(), "Layer");
  // Only the whole namespace eng is dropped; engtest starts with the same letters but stays.
  EXPECT_EQ(Probe::make(&j, "x")->className(), "engtest::Probe");
  EXPECT_EQ(eng::Layer::create()->getContentSize(), eng::Size(960, 640));  // no design size yet
}

}  // namespace
