/*
 * Drives the director through whole frames and checks which scene runs, what lies on the stack and
 * which enter and exit calls happen. Scenes come from scene(), which puts one Probe into a new
 * Scene, and the probe writes lines such as "a:enter" into the journal the fixture holds. Stack
 * calls change the stack at once, while running scene, enter and exit follow in the next
 * m_h.step(), so the order of call, step and expectation matters. The last tests cover posted work
 * and the design size and scale settings in the same way.
 */
#include "eng/Director.h"

#include <gtest/gtest.h>

#include "EngineTestUtil.h"
#include "Harness.h"
#include "eng/Scene.h"
#include "eng/Transition.h"

namespace {

using engtest::Probe;
using eng::Director;
using eng::Scene;
using eng::test::Harness;

class DirectorTest : public ::testing::Test {
protected:
  // The journal entries come from the probe, not from the scene: "a:enter" means that the child of
  // scene a was entered. The probe is the scene's first child, so getChildren()[0] gets it back.
  Scene* scene(const std::string& name) { return engtest::sceneWith(Probe::make(&m_journal, name)); }
  Director* d() { return Director::get(); }

  Harness m_h;
  std::vector<std::string> m_journal;
};

TEST_F(DirectorTest, TheRunningSceneChangesAtTheNextFrame) {
  Scene* a = scene("a");
  d()->runWithScene(a);
  EXPECT_EQ(d()->runningScene(), nullptr);
  m_h.step();
  EXPECT_EQ(d()->runningScene(), a);
  Scene* b = scene("b");
  d()->pushScene(b);
  EXPECT_EQ(d()->runningScene(), a);
  // The stack already holds both scenes although a is still the running one.
  EXPECT_EQ(d()->stackDepth(), 2u);
  m_h.step();
  EXPECT_EQ(d()->runningScene(), b);
  EXPECT_EQ(m_journal, std::vector<std::string>({"a:enter", "a:exit", "b:enter"}));
}

TEST_F(DirectorTest, PopReturnsTheNewTopAndTwoPopsEnterOnlyTheFinalTop) {
  Scene* a = scene("a");
  d()->runWithScene(a);
  m_h.step();
  Scene* b = scene("b");
  d()->pushScene(b);
  m_h.step();
  d()->pushScene(scene("c"));
  m_h.step();
  m_journal.clear();
  // The stack is a, b, c here, so the pops return b and then a. Both fall before the same step,
  // which is why b has no entry in the journal.
  EXPECT_EQ(d()->popScene(), b);
  EXPECT_EQ(d()->popScene(), a);
  m_h.step();
  EXPECT_EQ(m_journal, std::vector<std::string>({"c:exit", "a:enter"}));
  EXPECT_EQ(d()->runningScene(), a);
}

TEST_F(DirectorTest, APopEntersEveryNodeOfTheSceneBelowAgainHiddenOnesIncluded) {
  Scene* a = scene("a");
  Probe* hidden = Probe::make(&m_journal, "hidden");
  hidden->setVisible(false);
  // The hidden probe hangs below a's own probe. Probe::onEnter enters its children before it
  // writes its note, so "hidden:enter" comes ahead of "a:enter".
  a->getChildren()[0]->addChild(hidden);
  d()->runWithScene(a);
  m_h.step();
  d()->pushScene(scene("b"));
  m_h.step();
  m_journal.clear();
  d()->popScene();
  m_h.step();
  EXPECT_EQ(m_journal, std::vector<std::string>({"b:exit", "hidden:enter", "a:enter"}));
}

TEST_F(DirectorTest, PushThenPopInOneCallbackLeavesTheRunningSceneAlone) {
  Scene* a = scene("a");
  d()->runWithScene(a);
  m_h.step();
  m_journal.clear();
  d()->pushScene(scene("b"));
  d()->popScene();
  // By the time of the step the top is a again, so there is nothing to switch.
  m_h.step();
  EXPECT_TRUE(m_journal.empty());
}

TEST_F(DirectorTest, ALeftSceneIsCleanedUpAndReleasedAtTheEndOfTheSwitchFrame) {
  Scene* a = scene("a");
  d()->runWithScene(a);
  m_h.step();
  Scene* b = scene("b");
  Probe* pb = static_cast<Probe*>(b->getChildren()[0]);
  d()->pushScene(b);
  m_h.step();
  pb->schedule(ENG_SEL(Probe::cfTick), 0);
  // Counted while b is still on the stack, so the drop of two is exactly what the pop frees, even
  // with a timer scheduled.
  long live = eng::Ref::liveCount();
  d()->popScene();
  m_h.step();
  EXPECT_EQ(eng::Ref::liveCount(), live - 2);  // the scene and its probe
}

TEST_F(DirectorTest, PopToRootAndReplaceVariants) {
  Scene* a = scene("a");
  d()->runWithScene(a);
  d()->pushScene(scene("b"));
  d()->pushScene(scene("c"));
  EXPECT_EQ(d()->popToRootScene(), a);
  EXPECT_EQ(d()->stackDepth(), 1u);
  Scene* e = scene("e");
  d()->replaceScene(e);
  EXPECT_EQ(d()->sceneAt(0), e);
  d()->pushScene(scene("f"));
  Scene* g = scene("g");
  // The stack is e, f at this point; g takes the place of both.
  d()->popToRootAndReplace(g);
  EXPECT_EQ(d()->stackDepth(), 1u);
  EXPECT_EQ(d()->sceneAt(0), g);
  d()->pushScene(g);  // already in the stack
  EXPECT_EQ(d()->stackDepth(), 1u);
  EXPECT_TRUE(m_h.log().contains("already in the stack"));
}

TEST_F(DirectorTest, PoppingTheLastSceneEndsTheDirector) {
  d()->runWithScene(scene("a"));
  m_h.step();
  // No scene is left to return. The end is just requested here; the next frame carries it out,
  // exits a and reports false from stepFrame.
  EXPECT_EQ(d()->popScene(), nullptr);
  EXPECT_TRUE(d()->endRequested());
  EXPECT_FALSE(d()->isEnded());
  EXPECT_FALSE(m_h.host().stepFrame(1.0f / 60));
  EXPECT_TRUE(d()->isEnded());
  EXPECT_EQ(m_journal.back(), "a:exit");
}

TEST_F(DirectorTest, FadeRunsTheNewSceneAtOnceAndHandsItOverAfterItsDuration) {
  d()->runWithScene(scene("a"));
  m_h.step();
  Scene* b = scene("b");
  Probe* pb = static_cast<Probe*>(b->getChildren()[0]);
  pb->schedule(ENG_SEL(Probe::cfTick), 0);
  d()->replaceScene(eng::FadeTransition::create(1.0f, b));
  // The transition is recorded by the replaceScene call itself, before any frame has run.
  ASSERT_EQ(d()->transitions().size(), 1u);
  EXPECT_EQ(d()->transitions()[0].kind, "fade");
  EXPECT_EQ(d()->transitions()[0].sceneClass, "Scene");
  m_h.step();  // the fade enters: a exits, b enters
  EXPECT_EQ(d()->runningScene(), b);
  EXPECT_TRUE(d()->isInTransition());
  EXPECT_EQ(pb->m_iTicks, 1);  // b's timers run from the first frame of the fade
  m_h.step(60);                // 1.0 s counted from the frame after entering
  EXPECT_TRUE(d()->isInTransition());
  m_h.step();
  EXPECT_FALSE(d()->isInTransition());
  EXPECT_EQ(d()->sceneAt(0), b);
  // The handover at the end of the fade must not enter b a second time.
  int enters = 0;
  for (auto& j : m_journal) enters += j == "b:enter";
  EXPECT_EQ(enters, 1);
}

TEST_F(DirectorTest, PostedWorkRunsInTheNextFrameInOrder) {
  std::vector<int> order;
  d()->runOnMainThread([&] { order.push_back(1); });
  d()->runOnMainThread([&] {
    order.push_back(2);
    // Work posted from inside posted work waits for the following frame, so 3 is missing after the
    // first step.
    d()->runOnMainThread([&] { order.push_back(3); });
  });
  EXPECT_TRUE(order.empty());
  m_h.step();
  EXPECT_EQ(order, std::vector<int>({1, 2}));
  m_h.step();
  EXPECT_EQ(order, std::vector<int>({1, 2, 3}));
}

TEST_F(DirectorTest, DesignSizeAndScaleFactors) {
  EXPECT_EQ(d()->winSize(), eng::Size(960, 640));
  d()->setDesignResolutionSize(480, 320, eng::ResolutionPolicy::ShowAll);
  EXPECT_EQ(d()->winSize(), eng::Size(480, 320));
  // The 960x640 window divided by the 480x320 design size gives 2 on both axes.
  EXPECT_FLOAT_EQ(eng::View::get()->scale(), 2.0f);
  d()->setContentScaleFactor(2.0f);
  EXPECT_FLOAT_EQ(d()->contentScaleFactor(), 2.0f);
  EXPECT_FLOAT_EQ(d()->relativeScaleFactor(), 1.0f);
  d()->setRelativeScaleFactor(0.5f);
  EXPECT_FLOAT_EQ(d()->relativeScaleFactor(), 0.5f);
}

}  // namespace
