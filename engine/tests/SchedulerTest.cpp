/*
 * Timers are checked by stepping whole frames and noting in which of them a probe ticks. A frame
 * lasts 0.016667 s, so an expected frame number is the first at which the summed frame times reach
 * the delay or interval. Most tests start with runningProbe, which puts the probe into a running
 * scene, and then count with tickFrames. Others schedule on nodes outside the running scene, to
 * check when an entry is paused.
 */
#include "eng/Scheduler.h"

#include <gtest/gtest.h>

#include "EngineTestUtil.h"
#include "Harness.h"
#include "eng/Director.h"

namespace {

using engtest::Probe;
using eng::test::Harness;

class SchedulerTest : public ::testing::Test {
protected:
  // A running probe inside a running scene (one frame stepped).
  Probe* runningProbe() {
    // The step lets the scene enter before the test schedules anything. Without it, the first
    // frame counted later would also include the entering.
    Probe* p = Probe::make(&m_journal, "p");
    eng::Director::get()->runWithScene(engtest::sceneWith(p));
    m_h.step();
    return p;
  }
  // The frame numbers (counted from now) in which p ticks during the next n frames.
  std::vector<int> tickFrames(Probe* p, int n) {
    // Compares the tick count before and after each step, so a frame is listed once even if the
    // probe ticked more than once in it.
    std::vector<int> frames;
    for (int i = 1; i <= n; ++i) {
      int before = p->m_iTicks;
      m_h.step();
      if (p->m_iTicks != before) frames.push_back(i);
    }
    return frames;
  }

  Harness m_h;
  std::vector<std::string> m_journal;
};

TEST_F(SchedulerTest, OnceWithDelayZeroRunsOnceInTheNextFrameNeverInsideTheCall) {
  Probe* p = runningProbe();
  p->scheduleOnce(ENG_SEL(Probe::cfTick), 0);
  p->scheduleOnce(ENG_SEL(Probe::cfTick), 0);
  EXPECT_EQ(p->m_iTicks, 0);
  EXPECT_EQ(tickFrames(p, 5), std::vector<int>({1}));
  EXPECT_FALSE(p->isScheduled(ENG_SEL(Probe::cfTick)));
}

TEST_F(SchedulerTest, IntervalCallsCarryTheCountedTime) {
  Probe* p = runningProbe();
  p->schedule(ENG_SEL(Probe::cfTick), 0.05f);
  // Three frames give 3 x 0.016667 = 0.050001 s, the first sum to reach 0.05. The handler receives
  // that counted time and not the nominal interval.
  EXPECT_EQ(tickFrames(p, 9), std::vector<int>({3, 6, 9}));
  for (float e : p->m_vecElapsed) EXPECT_FLOAT_EQ(e, 0.050001f);
}

TEST_F(SchedulerTest, FirstCallOfALongIntervalAndOfADelay) {
  Probe* p = runningProbe();
  p->schedule(ENG_SEL(Probe::cfTick), 10.0f);
  p->schedule(ENG_SEL(Probe::cfOther), 1.0f, 1, 0.1f);  // after 0.1 s, then once more 1 s later
  std::vector<int> frames = tickFrames(p, 600);
  // 599 frames add up to about 9.984 s and 600 to 10.0002 s, so the first call comes after a full
  // interval and not at once.
  EXPECT_EQ(frames, std::vector<int>({600}));
  int others = 0;
  for (auto& j : m_journal) others += j == "p:other";
  EXPECT_EQ(others, 2);  // frames 6 and 66
}

TEST_F(SchedulerTest, ReArmingAPendingTimerKeepsItsFirstDelay) {
  Probe* p = runningProbe();
  p->scheduleOnce(ENG_SEL(Probe::cfTick), 45.0f);
  m_h.step(600);  // 10 s
  p->scheduleOnce(ENG_SEL(Probe::cfTick), 45.0f);
  EXPECT_EQ(m_h.scheduler().entries(p).size(), 1u);
  std::vector<int> frames = tickFrames(p, 2200);
  ASSERT_EQ(frames.size(), 1u);
  // Had the second arming restarted the delay, the tick would come at frame 600 + 2700 = 3300.
  // Only 2800 frames are stepped in total, so the size check above would fail.
  EXPECT_EQ(frames[0] + 600, 2700);  // 45 s after the first arming
}

class Rescheduler : public Probe {
public:
  // Arms itself from inside its own call. This works only if the finished one-shot no longer
  // counts as pending, because a pending one would keep its old timing.
  void cfAgain(float) {
    ++m_iTicks;
    if (m_iTicks < 3) scheduleOnce(ENG_SEL(Rescheduler::cfAgain), 0);
  }
  void cfStopSelf(float) {
    ++m_iTicks;
    unschedule(ENG_SEL(Rescheduler::cfStopSelf));
  }
};

TEST_F(SchedulerTest, AOneShotMayArmItselfAgainAndARepeatingOneMayStopItself) {
  auto* r = new Rescheduler();
  r->init();
  r->autorelease();
  eng::Director::get()->runWithScene(engtest::sceneWith(r));
  m_h.step();
  r->scheduleOnce(ENG_SEL(Rescheduler::cfAgain), 0);
  EXPECT_EQ(tickFrames(r, 5), std::vector<int>({1, 2, 3}));
  r->m_iTicks = 0;
  r->schedule(ENG_SEL(Rescheduler::cfStopSelf), 0);
  EXPECT_EQ(tickFrames(r, 5), std::vector<int>({1}));
}

TEST_F(SchedulerTest, RepeatCountMeansOneMoreCall) {
  Probe* p = runningProbe();
  // The third argument counts the calls after the first: 2 gives three calls, one in each frame
  // because the interval is 0.
  p->schedule(ENG_SEL(Probe::cfTick), 0, 2, 0);
  EXPECT_EQ(tickFrames(p, 6), std::vector<int>({1, 2, 3}));
}

TEST_F(SchedulerTest, EntriesPauseWithTheirNodesSceneAndAnExplicitTargetMayBeElsewhere) {
  Probe* p = runningProbe();
  p->schedule(ENG_SEL(Probe::cfTick), 0);
  m_h.step(2);
  EXPECT_EQ(p->m_iTicks, 2);
  eng::Director::get()->pushScene(eng::Scene::create());
  m_h.step(3);  // the covered scene exits in the first of these frames
  EXPECT_EQ(p->m_iTicks, 2);
  eng::Director::get()->popScene();
  m_h.step(2);
  // Both frames after the pop tick, 2 + 2, and the three covered frames are not made up for.
  EXPECT_EQ(p->m_iTicks, 4);

  // A node not yet running, named as target with paused = false, still runs.
  Probe* idle = Probe::make(&m_journal, "idle");
  Probe* receiver = Probe::make(&m_journal, "recv");
  eng::RefGuard holdIdle(idle), holdReceiver(receiver);
  // The handler runs on receiver, but the entry belongs to idle. The last argument starts it
  // unpaused, although idle is in no scene.
  m_h.scheduler().schedule(eng::TimerHandler::bind(receiver, ENG_SEL(Probe::cfTick)), idle, 0, 0, 0, false);
  m_h.step();
  EXPECT_EQ(receiver->m_iTicks, 1);
  EXPECT_EQ(idle->m_iTicks, 0);
}

TEST_F(SchedulerTest, ScheduledBeforeRunningStartsCountingAfterEnter) {
  Probe* p = Probe::make(&m_journal, "p");
  p->scheduleOnce(ENG_SEL(Probe::cfTick), 0.05f);
  // Ten frames are far longer than the 0.05 s delay, yet nothing ticks, because the entry is
  // paused until its node enters. After that the full three frames are counted.
  m_h.step(10);
  EXPECT_EQ(p->m_iTicks, 0);
  eng::Director::get()->runWithScene(engtest::sceneWith(p));
  EXPECT_EQ(tickFrames(p, 5), std::vector<int>({3}));
}

TEST_F(SchedulerTest, CleanupRemovesOnlyTheNodesOwnEntriesAndUnscheduleIsImmediate) {
  Probe* p = runningProbe();
  Probe* other = Probe::make(&m_journal, "other");
  p->addChild(other);
  other->schedule(ENG_SEL(Probe::cfTick), 0);
  // Here the receiver is the child but the target is its parent. Removing the child cleans up by
  // target, so this entry stays.
  m_h.scheduler().schedule(eng::TimerHandler::bind(other, ENG_SEL(Probe::cfOther)), p->getParent(), 0,
                           eng::kRepeatForever, 0, false);
  p->removeChild(other, true);
  EXPECT_EQ(m_h.scheduler().entries(other).size(), 0u);
  EXPECT_EQ(m_h.scheduler().entries(p->getParent()).size(), 1u);  // the receiver stays alive
  m_h.step();
  EXPECT_EQ(m_journal.back(), "other:other");
  // Removal goes by handler name and target, and the list is empty without another step.
  m_h.scheduler().unschedule("Probe::cfOther", p->getParent());
  EXPECT_TRUE(m_h.scheduler().entries().empty());
}

TEST_F(SchedulerTest, RefusesANullTargetAndAnUnnamedHandler) {
  Probe* p = runningProbe();
  m_h.scheduler().schedule(eng::TimerHandler::lambda("", [](float) {}), p, 0, 0, 0, false);
  m_h.scheduler().schedule(eng::TimerHandler::lambda("x", [](float) {}), nullptr, 0, 0, 0, false);
  EXPECT_TRUE(m_h.scheduler().entries().empty());
  // One refusal for the empty name and one for the null target; neither leaves an entry behind.
  EXPECT_EQ(m_h.log().count("Scheduler::schedule  refused"), 2);
}

TEST_F(SchedulerTest, NoTickWhileTheDirectorIsPaused) {
  Probe* p = runningProbe();
  p->schedule(ENG_SEL(Probe::cfTick), 0);
  eng::Director::get()->pause();
  m_h.step(5);
  EXPECT_EQ(p->m_iTicks, 0);
  eng::Director::get()->resume();
  m_h.step();
  EXPECT_EQ(p->m_iTicks, 1);
  // The first tick carries one frame's time, not the six frames stepped since scheduling.
  EXPECT_FLOAT_EQ(p->m_vecElapsed[0], 0.016667f);  // paused frames count no time
}

}  // namespace
