/*
 * Checks the order in which touches and the back key reach their receivers, and who still hears
 * about a touch after it began. Most tests put Pad layers into a scene with run(), send touches
 * through the harness and compare one shared journal, so the order across pads is tested along
 * with the calls themselves. One test works on a dispatcher of its own and compares it with a
 * simple sorted model.
 */
#include "eng/Touch.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "EngineTestUtil.h"
#include "Harness.h"
#include "eng/Layer.h"
#include "eng/Menu.h"
#include "eng/SpriteNode.h"
#include "eng/Transition.h"

namespace {

using eng::Point;
using eng::Touch;
using eng::test::Harness;

// A layer that claims as told and records what it receives.
class Pad : public eng::Layer {
public:
  // The journal belongs to the caller and has to outlive the pad. The pad is returned
  // autoreleased, so a test hands it to a parent to keep it.
  static Pad* make(std::vector<std::string>* j, const std::string& name, int priority, bool swallows, bool claims) {
    auto* p = new Pad();
    p->init();
    p->m_pJournal = j;
    p->m_strName = name;
    p->m_bClaims = claims;
    p->setTouchPriority(priority);
    p->setSwallowsTouches(swallows);
    p->setTouchEnabled(true);
    p->autorelease();
    return p;
  }
  // Notes the touch even when it declines it, so the journal shows who was offered a touch as well
  // as who claimed it.
  bool ccTouchBegan(Touch*) override {
    note("began");
    return m_bClaims;
  }
  void ccTouchMoved(Touch*) override { note("moved"); }
  void ccTouchEnded(Touch*) override { note("ended"); }
  void ccTouchCancelled(Touch*) override { note("cancelled"); }
  void keyBackClicked() override { note("back"); }
  void note(const std::string& what) { m_pJournal->push_back(m_strName + ":" + what); }

  std::vector<std::string>* m_pJournal = nullptr;
  std::string m_strName;
  bool m_bClaims = false;
};

class TouchTest : public ::testing::Test {
protected:
  // Adds the nodes in list order, which makes a later pad the newer registration. The frame at the
  // end lets the scene enter, and that is when its layers register.
  eng::Scene* run(std::initializer_list<eng::Node*> nodes) {
    eng::Scene* s = eng::Scene::create();
    for (eng::Node* n : nodes) s->addChild(n);
    eng::Director::get()->runWithScene(s);
    m_h.step();
    return s;
  }
  void tap(const Point& p) {
    m_h.host().touch(eng::TouchPhase::Began, 0, p);
    m_h.host().touch(eng::TouchPhase::Ended, 0, p);
  }
  Harness m_h;
  std::vector<std::string> m_j;
};

TEST_F(TouchTest, LowerPriorityFirstAndASwallowingClaimStopsTheWalk) {
  // "first" claims without swallowing, so the walk goes on to priority 0. There "swallow" is newer
  // than "late0", claims and ends the walk, so "late0" and "high" are not even asked.
  run({Pad::make(&m_j, "late0", 0, true, false), Pad::make(&m_j, "high", 5, true, true),
       Pad::make(&m_j, "first", -10, false, true), Pad::make(&m_j, "swallow", 0, true, true)});
  tap(Point(1, 1));
  // Among equal priorities the more recent registration is served first.
  EXPECT_EQ(m_j, std::vector<std::string>({"first:began", "swallow:began", "first:ended", "swallow:ended"}));
}

// The serving order over many registrations, removals, registrations again and priority changes
// is that of a model that sorts every registration by priority, the newest first among equals.
TEST_F(TouchTest, TheServingOrderHoldsOverManyRegistrationsAndChanges) {
  constexpr int kHandlers = 300;
  // Sized once and not grown afterwards, because the dispatcher and the model both hold pointers
  // to its elements.
  std::vector<eng::TouchHandler> handlers(kHandlers);
  struct Entry {
    eng::TouchHandler* handler;
    int priority;
    int order;
  };
  std::vector<Entry> model;
  int order = 0;
  eng::TouchDispatcher dispatcher;
  auto add = [&](int i, int priority) {
    eng::TouchHandler* h = &handlers[static_cast<size_t>(i)];
    // Has to be read before the call below, after which the handler is registered either way.
    const bool known = dispatcher.isRegistered(h);
    dispatcher.addTargetedHandler(h, priority, i % 2 == 0);
    if (!known) model.push_back({h, priority, ++order});  // registering again changes nothing
  };
  auto remove = [&](int i) {
    eng::TouchHandler* h = &handlers[static_cast<size_t>(i)];
    dispatcher.removeHandler(h);
    model.erase(std::remove_if(model.begin(), model.end(), [h](const Entry& e) { return e.handler == h; }), model.end());
  };
  auto expectModelOrder = [&](const char* when) {
    std::vector<Entry> sorted = model;
    // The order numbers are unique, so no two entries compare equal and the expected sequence is
    // fully determined.
    std::stable_sort(sorted.begin(), sorted.end(), [](const Entry& a, const Entry& b) {
      return a.priority != b.priority ? a.priority < b.priority : a.order > b.order;
    });
    std::vector<eng::TouchHandler*> want, got;
    for (const Entry& e : sorted) want.push_back(e.handler);
    for (const eng::TouchHandlerInfo& info : dispatcher.handlers()) got.push_back(info.handler);
    EXPECT_EQ(got, want) << when;
  };
  // Repeated values create ties: 0 stands here four times, -128 and 1 twice each.
  const int priorities[] = {0, -128, 1, 0, -1024, -256, 1, 0, 5, -128, 0};
  for (int i = 0; i < kHandlers; ++i) add(i, priorities[i % 11]);
  expectModelOrder("registered");
  for (int i = 0; i < kHandlers; i += 3) remove(i);
  // Handler 21 was removed above and comes back as the newest of its priority. Handler 28 is still
  // registered, so it keeps priority 1 although 0 is passed for it now.
  for (int i = 0; i < kHandlers; i += 7) add(i, priorities[(i + 4) % 11]);  // some again, some already there
  expectModelOrder("removed and registered again");
  // Below the lowest priority in the table, -1024, so this handler must come to the front. It is
  // still registered, since 1 is not a multiple of 3.
  dispatcher.setPriority(&handlers[1], -2000);
  for (Entry& e : model) {
    if (e.handler == &handlers[1]) e.priority = -2000;
  }
  // Handler 4 is registered at -1024 and must stay there, whatever priority the repeated call
  // gives.
  add(4, 0);
  expectModelOrder("a priority changed");
  EXPECT_EQ(dispatcher.handlers().front().handler, &handlers[1]);
  for (const Entry& e : model) EXPECT_TRUE(dispatcher.isRegistered(e.handler));
  dispatcher.removeAll();
  EXPECT_FALSE(dispatcher.isRegistered(&handlers[1]));
}

TEST_F(TouchTest, ANonClaimingSwallowerDoesNotStopTheWalkAndOnlyClaimantsGetTheRest) {
  run({Pad::make(&m_j, "b", 1, true, true), Pad::make(&m_j, "a", 0, true, false)});
  m_h.host().touch(eng::TouchPhase::Began, 0, Point());
  m_h.host().touch(eng::TouchPhase::Moved, 0, Point(3, 3));
  m_h.host().touch(eng::TouchPhase::Cancelled, 0, Point(3, 3));
  m_h.host().touch(eng::TouchPhase::Moved, 0, Point(4, 4));  // the touch is over
  EXPECT_EQ(m_j, std::vector<std::string>({"a:began", "b:began", "b:moved", "b:cancelled"}));
}

TEST_F(TouchTest, LayersRegisterOnEnterAndLeaveOnExitAndDisablingRemoves) {
  Pad* p = Pad::make(&m_j, "p", 0, true, true);
  run({p});
  EXPECT_TRUE(eng::Director::get()->touchDispatcher()->isRegistered(p));
  // The covered scene stays on the stack, so p remains valid while it is unregistered. Scene
  // changes need a frame to take effect; setTouchEnabled(false) below works at once.
  eng::Director::get()->pushScene(eng::Scene::create());
  m_h.step();
  EXPECT_FALSE(eng::Director::get()->touchDispatcher()->isRegistered(p));
  eng::Director::get()->popScene();
  m_h.step();
  EXPECT_TRUE(eng::Director::get()->touchDispatcher()->isRegistered(p));
  p->setTouchEnabled(false);
  EXPECT_FALSE(eng::Director::get()->touchDispatcher()->isRegistered(p));
}

TEST_F(TouchTest, AModalLayerBlocksMenusAndLayersBelowIt) {
  eng::MenuItemImage* item = eng::MenuItemImage::create();
  item->setContentSize(eng::Size(100, 100));
  item->setPosition(50, 50);
  int presses = 0;
  item->setCallback(eng::MenuHandler::lambda("press", [&](eng::Ref*) { ++presses; }));
  eng::ModalLayer* modal = eng::ModalLayer::create();
  // The pad declines every touch, so it cannot be what stops the tap; it would only leave a
  // journal entry if the modal layer let the touch through.
  run({eng::Menu::create(item, nullptr), Pad::make(&m_j, "pad", -500, true, false), modal});
  tap(Point(50, 50));
  EXPECT_EQ(presses, 0);
  EXPECT_TRUE(m_j.empty());  // -1024 is served before -500, and it swallows
}

TEST_F(TouchTest, ARemovedClaimantGetsNothingMore) {
  Pad* a = Pad::make(&m_j, "a", 0, false, true);
  Pad* b = Pad::make(&m_j, "b", 0, false, true);
  run({a, b});
  m_h.host().touch(eng::TouchPhase::Began, 0, Point());
  // Both pads claimed the touch, as neither swallows. Leaving the scene in the middle of it drops
  // a from the claimants, and a is not used again here.
  a->removeFromParent();
  m_h.host().touch(eng::TouchPhase::Ended, 0, Point());
  EXPECT_EQ(m_j, std::vector<std::string>({"b:began", "a:began", "b:ended"}));
}

TEST_F(TouchTest, NoNewTouchesDuringATransition) {
  run({Pad::make(&m_j, "a", 0, true, true)});
  eng::Scene* next = eng::Scene::create();
  next->addChild(Pad::make(&m_j, "b", 0, true, true));
  eng::Director::get()->replaceScene(eng::FadeTransition::create(0.5f, next));
  // One frame starts the half-second fade, so the next tap falls inside it. The 40 frames after
  // that last about 0.67 s, enough to finish it.
  m_h.step();
  tap(Point());
  EXPECT_TRUE(m_j.empty());
  m_h.step(40);
  tap(Point());
  EXPECT_EQ(m_j, std::vector<std::string>({"b:began", "b:ended"}));
}

TEST_F(TouchTest, TheBackKeyGoesToTheRunningLayerThatRegisteredLast) {
  Pad* a = Pad::make(&m_j, "a", 0, true, false);
  Pad* b = Pad::make(&m_j, "b", 0, true, false);
  a->setKeypadEnabled(true);
  run({a, b});
  EXPECT_TRUE(m_h.host().pressBack());
  // Enabled while the scene runs, so b registers after a and takes the key. Once b is removed the
  // key falls back to a, and with no layer left pressBack() returns false.
  b->setKeypadEnabled(true);
  EXPECT_TRUE(m_h.host().pressBack());
  b->removeFromParent();
  EXPECT_TRUE(m_h.host().pressBack());
  a->setKeypadEnabled(false);
  EXPECT_FALSE(m_h.host().pressBack());
  EXPECT_EQ(m_j, std::vector<std::string>({"a:back", "b:back", "a:back"}));
}

}  // namespace
