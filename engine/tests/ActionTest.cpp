/*
 * Runs actions frame by frame in a Harness and checks both the values they leave and the frame in
 * which they end. A test puts a node into a running scene, gives it an action, steps the harness
 * and reads the node back. The expected counts follow from a frame of 16 667 us: an interval ends
 * in the first frame whose summed time reaches its length, so 0.1 s takes 6 frames and 1 s takes
 * 60. runningNode uses up the frame in which the scene starts, so the counts after it begin with
 * the action's own first frame.
 */
#include "eng/Action.h"

#include <gtest/gtest.h>

#include <functional>

#include "EngineTestUtil.h"
#include "Harness.h"
#include "eng/Animation.h"
#include "eng/FrameCache.h"
#include "eng/ProgressBar.h"
#include "eng/SpriteNode.h"

namespace {

using eng::Point;
using eng::test::Harness;

// gtest builds a new fixture for each test, so each one starts with its own Harness.
class ActionTest : public ::testing::Test {
protected:
  // A running node inside a running scene.
  eng::Node* runningNode() {
    eng::Node* n = eng::Node::create();
    eng::Director::get()->runWithScene(engtest::sceneWith(n));
    m_h.step();
    return n;
  }
  // Steps until pred holds; returns the number of frames stepped (or -1 after limit).
  int framesUntil(const std::function<bool()>& pred, int limit = 2000) {
    for (int i = 1; i <= limit; ++i) {
      // Steps before it asks, so the smallest result is 1, even for a condition that held from the
      // start.
      m_h.step();
      if (pred()) return i;
    }
    return -1;
  }
  Harness m_h;
};

// The call copies the frame counter, which is raised before each step, so calledAt is the number
// of the frame it ran in. After 17 frames 283 339 us have passed, still short of 300 000.
TEST_F(ActionTest, ASequencesCallRunsInTheFrameTheStepBeforeItEnds) {
  eng::Node* n = runningNode();
  int calledAt = 0, frame = 0;
  n->runAction(eng::Sequence::create(eng::MoveBy::create(0.3f, Point(30, 0)),
                                     eng::Call::create("done", [&] { calledAt = frame; }), nullptr));
  while (frame < 30) {
    ++frame;
    m_h.step();
    if (frame == 17) {
      EXPECT_LT(n->getPositionX(), 30);
    }
  }
  EXPECT_EQ(calledAt, 18);  // 18 x 16 667 us >= 0.3 s
  EXPECT_EQ(n->getPositionX(), 30);  // the end value is exact
  EXPECT_EQ(n->numberOfRunningActions(), 0u);
}

// Notes in which frame the action and the timer fire. The test's loop counts in m_iFrame itself,
// so both callbacks read the number of the frame being stepped.
class Timers : public engtest::Probe {
public:
  int m_iActionFrame = 0, m_iTimerFrame = 0, m_iFrame = 0;
  void cfTimer(float) { m_iTimerFrame = m_iFrame; }
  void onAction() { m_iActionFrame = m_iFrame; }
};

TEST_F(ActionTest, ADelayedCallAndAOneShotTimerOfTheSameDelayFireTogether) {
  auto* t = new Timers();
  t->init();
  // Leaves the object's first reference to the pool, so the scene has to take the node before the
  // next frame ends.
  t->autorelease();
  eng::Director::get()->runWithScene(engtest::sceneWith(t));
  m_h.step();
  t->runAction(eng::Sequence::create(eng::Delay::create(1.0f), eng::Call::create(t, ENG_SEL(Timers::onAction)),
                                     nullptr));
  t->scheduleOnce(ENG_SEL(Timers::cfTimer), 1.0f);
  for (t->m_iFrame = 1; t->m_iFrame <= 70; ++t->m_iFrame) m_h.step();
  // 60 frames make 1 000 020 us, the first sum that reaches one second.
  EXPECT_EQ(t->m_iActionFrame, 60);
  EXPECT_EQ(t->m_iTimerFrame, 60);
}

// Holds a function instead of an action, so each action is made when its turn comes and does not
// have to outlive the frames stepped for the cases before it.
struct TimingCase {
  const char* name;
  std::function<eng::Action*()> make;
  int frames;  // the frame in which the action is done
};

TEST_F(ActionTest, DurationsOfCompositeActions) {
  const TimingCase cases[] = {
      {"spawn is its longest child",
       [] { return eng::Spawn::create(eng::Delay::create(0.5f), eng::RotateBy::create(1.0f, 90), nullptr); }, 60},
      {"repeat runs n times", [] { return eng::Repeat::create(eng::MoveBy::create(0.1f, Point(1, 0)), 3); }, 18},
      {"sequence sums with left-over time",
       [] { return eng::Sequence::create(eng::Delay::create(0.25f), eng::Delay::create(0.25f), nullptr); }, 30},
      {"instants take no time", [] { return eng::Sequence::create(eng::Hide::create(), eng::Show::create(), nullptr); },
       1},
      {"zero-length interval", [] { return eng::ScaleTo::create(0, 0.8f); }, 1},
  };
  eng::Node* root = runningNode();
  for (const TimingCase& c : cases) {
    // A fresh node for each case makes the count of running actions speak for that case alone.
    eng::Node* n = eng::Node::create();
    root->addChild(n);
    n->runAction(c.make());
    EXPECT_EQ(framesUntil([n] { return n->numberOfRunningActions() == 0; }), c.frames) << c.name;
  }
}

// The moves tell a start value read at the first step from one read earlier: from 100 the node
// reaches 110, while a start taken in runAction would end at 10.
TEST_F(ActionTest, StartValuesAreReadAtTheFirstStepAndRepeatsReadThemAgain) {
  eng::Node* n = runningNode();
  n->runAction(eng::MoveBy::create(0.1f, Point(10, 0)));
  n->setPosition(100, 0);  // after runAction, before the first step
  m_h.step(6);
  EXPECT_EQ(n->getPositionX(), 110);
  n->setPosition(0, 0);
  // Each run starts where the one before ended, so x goes 10, 20, 30 over three runs of 6 frames.
  n->runAction(eng::Repeat::create(eng::MoveBy::create(0.1f, Point(10, 0)), 3));
  m_h.step(18);
  EXPECT_FLOAT_EQ(n->getPositionX(), 30);  // a repeated MoveBy goes on
  n->setPosition(0, 0);
  n->runAction(eng::RepeatForever::create(eng::MoveTo::create(0.1f, Point(10, 0))));
  m_h.step(6);
  EXPECT_EQ(n->getPositionX(), 10);
  // 15 frames in all, which is the middle of the third run. A MoveTo that started again from 0
  // would stand near 5 here; one that starts from 10 has no way to go.
  m_h.step(9);
  EXPECT_EQ(n->getPositionX(), 10);  // a repeated MoveTo starts again from where it is
  EXPECT_EQ(n->numberOfRunningActions(), 1u);
}

TEST_F(ActionTest, RepeatsOfZeroLengthActionsNeverHoldUpAFrame) {
  eng::Node* n = runningNode();
  int calls = 0;
  auto counted = [&calls] { return eng::Call::create("count", [&calls] { ++calls; }); };
  // Up to ten thousand runs a frame: a small count ends in its first frame, as before.
  n->runAction(eng::Repeat::create(counted(), 3));
  m_h.step();
  EXPECT_EQ(calls, 3);
  EXPECT_EQ(n->numberOfRunningActions(), 0u);
  // A million runs of a million runs take frames of bounded work instead of one endless frame.
  calls = 0;
  eng::Action* nested = eng::Repeat::create(eng::Repeat::create(counted(), 1000000), 1000000);
  EXPECT_EQ(nested->durationUs(), 0);
  n->runAction(nested);
  m_h.step(3);
  // Three frames at ten thousand runs each. The action is still running, so it is stopped by hand
  // below.
  EXPECT_EQ(calls, 30000);
  EXPECT_EQ(n->numberOfRunningActions(), 1u);
  n->stopAllActions();
  // The duration of a repeat is its count times the inner duration, without a walk over the count.
  EXPECT_EQ(eng::Repeat::create(eng::Delay::create(1), 4000000000u)->durationUs(), int64_t{4000000000} * 1000000);
  // Half a second is 500 000 us, and three runs make 1 500 000.
  EXPECT_EQ(eng::Repeat::create(eng::Delay::create(0.5f), 3)->durationUs(), 1500000);
}

TEST_F(ActionTest, StoppingFromInsideACallAppliesNothingMore) {
  eng::Node* n = runningNode();
  // The call stops the sequence that is just running it. The zero-length move behind it would
  // otherwise be applied in the same frame and put x at 50.
  n->runAction(eng::Sequence::create(eng::Call::create("stop", [n] { n->stopAllActions(); }),
                                     eng::MoveBy::create(0, Point(50, 0)), nullptr));
  m_h.step(3);
  EXPECT_EQ(n->getPositionX(), 0);
  eng::Action* move = eng::MoveBy::create(1.0f, Point(60, 0));
  move->setTag(7);
  n->runAction(move);
  // Half of the 60 frames, so the move is stopped well under way, and a jump to its end would show
  // as 60.
  m_h.step(30);
  n->stopActionByTag(7);
  float at = n->getPositionX();
  m_h.step(60);
  EXPECT_EQ(n->getPositionX(), at);  // no jump to the end
  EXPECT_GT(at, 0);
}

TEST_F(ActionTest, AnActionRunsOnOneNodeAtATimeAndAgainWhenFinished) {
  eng::Node* n = runningNode();
  eng::Node* other = eng::Node::create();
  n->addChild(other);
  eng::Action* a = eng::MoveBy::create(0.05f, Point(1, 0));
  // Keeps the action alive after the first node has finished with it, so that it can be run again
  // on the other.
  eng::RefGuard hold(a);
  n->runAction(a);
  other->runAction(a);
  EXPECT_TRUE(m_h.log().contains("is already running"));
  EXPECT_EQ(other->numberOfRunningActions(), 0u);
  // 5 frames make 83 335 us, more than the 50 000 of the move, so the action is finished and free
  // for another node.
  m_h.step(5);
  other->runAction(a);
  m_h.step(5);
  EXPECT_EQ(other->getPositionX(), 1);
}

TEST_F(ActionTest, ActionsOfANodeThatIsNotRunningWaitForItToEnter) {
  eng::Node* n = eng::Node::create();
  n->runAction(eng::MoveBy::create(0.1f, Point(10, 0)));
  // These frames pass while the node is in no scene, and they must not count towards the move.
  m_h.step(10);
  EXPECT_EQ(n->getPositionX(), 0);
  eng::Director::get()->runWithScene(engtest::sceneWith(n));
  EXPECT_EQ(framesUntil([n] { return n->getPositionX() == 10; }), 6);  // enters and steps from frame 1
}

TEST_F(ActionTest, JumpsAndSplinesEndExactly) {
  eng::Node* n = runningNode();
  n->runAction(eng::JumpBy::create(0.5f, Point(40, 0), 20, 2));
  // 8 frames are about 0.27 of the time. Each of the two jumps takes half of it, so the node is
  // near the top of the first arc.
  m_h.step(8);
  EXPECT_GT(n->getPositionY(), 0);
  m_h.step(30);
  EXPECT_EQ(n->getPosition(), Point(40, 0));
  eng::PointArray* pts = eng::PointArray::create(3);
  pts->add(Point(0, 0));
  pts->add(Point(10, 20));
  pts->add(Point(30, 0));
  n->runAction(eng::CardinalSplineBy::create(0.5f, pts, 0));
  // Half the time brings the spline to its middle point, the one that is 20 high.
  m_h.step(15);
  EXPECT_GT(n->getPositionY(), 0);
  m_h.step(30);
  // The spline is relative: it starts where the jump ended, at x 40, and its last point adds 30.
  EXPECT_NEAR(n->getPositionX(), 70, 1e-4);
  EXPECT_NEAR(n->getPositionY(), 0, 1e-4);
}

TEST_F(ActionTest, FramesOfAnAnimationLastFramesTimesDelay) {
  eng::FrameCache::get()->addSyntheticSheet("anim.plist", {{"f0.png", {10, 10}}, {"f1.png", {10, 10}}, {"f2.png", {10, 10}}});
  auto* fc = eng::FrameCache::get();
  // Starts on the last frame's picture, so seeing f0.png after one step proves that the action set
  // it.
  eng::SpriteNode* s = eng::SpriteNode::createWithFrameName("f2.png");
  eng::Director::get()->runWithScene(engtest::sceneWith(s));
  m_h.step();
  eng::Animation* anim = eng::Animation::create({fc->frame("f0.png"), fc->frame("f1.png"), fc->frame("f2.png")}, 0.1f);
  EXPECT_FLOAT_EQ(anim->duration(), 0.3f);
  s->runAction(eng::Animate::create(anim));
  m_h.step();
  EXPECT_EQ(s->displayFrameName(), "f0.png");
  m_h.step(6);  // 0.1167 s
  EXPECT_EQ(s->displayFrameName(), "f1.png");
  m_h.step(11);  // 0.3 s: done on the last frame
  EXPECT_EQ(s->displayFrameName(), "f2.png");
  EXPECT_EQ(s->numberOfRunningActions(), 0u);
}

TEST_F(ActionTest, FadesAndProgressReachTheirEndValues) {
  eng::Node* root = runningNode();
  eng::SpriteNode* s = eng::SpriteNode::create();
  eng::ProgressBar* bar = eng::ProgressBar::create(eng::SpriteNode::create());
  root->addChild(s);
  root->addChild(bar);
  s->runAction(eng::FadeOut::create(0.2f));
  bar->runAction(eng::ProgressTo::create(0.2f, 75));
  // Half of the 12 frames that 0.2 s takes, so both values must have left zero without the fade
  // being over.
  m_h.step(6);
  EXPECT_GT(s->getOpacity(), 0);
  EXPECT_GT(bar->percentage(), 0);
  m_h.step(6);
  EXPECT_EQ(s->getOpacity(), 0);
  EXPECT_FLOAT_EQ(bar->percentage(), 75);
  EXPECT_EQ(m_h.actions().actionsOf(s).size(), 0u);
}

TEST_F(ActionTest, ReverseExistsOnlyForRelativeActions) {
  eng::Action* r = eng::MoveBy::create(1, Point(3, 4))->reverse();
  ASSERT_NE(r, nullptr);
  // A MoveTo knows its target but not where it will start, so there is nothing to turn round: the
  // result is null and a line is logged.
  EXPECT_EQ(eng::MoveTo::create(1, Point())->reverse(), nullptr);
  EXPECT_TRUE(m_h.log().contains("has no reverse"));
}

}  // namespace
