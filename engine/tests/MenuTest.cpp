/*
 * Drives menus with simulated touches and checks which item is selected and which callback runs.
 * The fixture loads button frames and puts an owner node into a running scene, so a menu added to
 * the owner takes touches at once. Touches go through the harness to the engine, and the owner
 * collects the sender of each press. Selection follows the finger between Began and Moved, while
 * the callback waits for Ended.
 */
#include "eng/Menu.h"

#include <gtest/gtest.h>

#include "EngineTestUtil.h"
#include "Harness.h"
#include "eng/FrameCache.h"
#include "eng/SpriteNode.h"

namespace {

using eng::MenuItem;
using eng::Point;
using eng::test::Harness;

class Owner : public engtest::Probe {
public:
  // The senders are kept as bare pointers for comparison, without a retain.
  void pressCallback(eng::Ref* sender) { m_vecSenders.push_back(sender); }
  std::vector<eng::Ref*> m_vecSenders;
};

class MenuTest : public ::testing::Test {
protected:
  void SetUp() override {
    // The frames must exist before a test calls button(), which looks them up by name.
    eng::FrameCache::get()->addSyntheticSheet("ui.plist", {{"btn.png", {40, 20}}, {"btn_s.png", {40, 20}},
                                                           {"btn_d.png", {40, 20}}});
    m_pOwner = new Owner();
    m_pOwner->init();
    m_pOwner->autorelease();
    eng::Director::get()->runWithScene(engtest::sceneWith(m_pOwner));
    // The scene is entered during this step. Without it the owner would not be running, and a menu
    // added to it would not yet have its touch handler.
    m_h.step();
  }
  eng::MenuItemImage* button(const Point& at) {
    eng::MenuItemImage* b = eng::MenuItemImage::createWithFrames("btn.png", "btn_s.png", "btn_d.png");
    b->setPosition(at);
    b->setCallback(m_pOwner, ENG_SEL(Owner::pressCallback));
    return b;
  }
  void touch(eng::TouchPhase ph, const Point& p) { m_h.host().touch(ph, 0, p); }
  void tap(const Point& p) {
    touch(eng::TouchPhase::Began, p);
    touch(eng::TouchPhase::Ended, p);
  }

  Harness m_h;
  // Not owned by the fixture: the reference from new is given to the autorelease pool, and the
  // scene holds the node from then on.
  Owner* m_pOwner = nullptr;
};

TEST_F(MenuTest, AMenuSwallowsAtMinus128AndPressesTheHitItemWithItselfAsSender) {
  eng::MenuItemImage* b = button(Point(100, 100));
  eng::Menu* m = eng::Menu::create(b, nullptr);
  m_pOwner->addChild(m);
  // The handler is there directly after addChild, with no frame in between.
  auto handlers = eng::Director::get()->touchDispatcher()->handlers();
  ASSERT_EQ(handlers.size(), 1u);
  EXPECT_EQ(handlers[0].priority, -128);
  EXPECT_TRUE(handlers[0].swallows);
  EXPECT_EQ(b->getContentSize(), eng::Size(40, 20));
  tap(Point(81, 91));   // inside (80..120, 90..110)
  tap(Point(121, 91));  // outside
  ASSERT_EQ(m_pOwner->m_vecSenders.size(), 1u);
  EXPECT_EQ(m_pOwner->m_vecSenders[0], b);
  EXPECT_EQ(b->callbackName(), "Owner::pressCallback");
}

TEST_F(MenuTest, DisabledMenusItemsAndHiddenItemsAreNotPressed) {
  eng::MenuItemImage* b = button(Point(100, 100));
  eng::Menu* m = eng::Menu::create(b, nullptr);
  m_pOwner->addChild(m);
  // Three ways to block a press are tried in turn, each undone before the next, so an empty sender
  // list at the end covers all of them.
  m->setEnabled(false);
  tap(Point(100, 100));
  m->setEnabled(true);
  b->setEnabled(false);
  EXPECT_TRUE(b->disabledImage()->isVisible());
  EXPECT_FALSE(b->normalImage()->isVisible());
  tap(Point(100, 100));
  b->setEnabled(true);
  b->setVisible(false);
  tap(Point(100, 100));
  EXPECT_TRUE(m_pOwner->m_vecSenders.empty());
  // Disabling the menu while the finger is down cancels the press.
  b->setVisible(true);
  touch(eng::TouchPhase::Began, Point(100, 100));
  EXPECT_TRUE(b->isSelected());
  EXPECT_TRUE(b->selectedImage()->isVisible());
  m->setEnabled(false);
  // The finger is still on the item when it lifts, so only the disabling in between can have
  // stopped the callback.
  touch(eng::TouchPhase::Ended, Point(100, 100));
  EXPECT_FALSE(b->isSelected());
  EXPECT_TRUE(m_pOwner->m_vecSenders.empty());
}

TEST_F(MenuTest, MovingOffAnItemUnselectsItAndTheTopmostItemWins) {
  eng::MenuItemImage* low = button(Point(100, 100));
  eng::MenuItemImage* top = button(Point(110, 100));
  m_pOwner->addChild(eng::Menu::create(low, top, nullptr));
  // The items cover x from 80 to 120 and from 90 to 130. At 105 they overlap and the one added
  // later wins, while 85 lies only on the lower one.
  touch(eng::TouchPhase::Began, Point(105, 100));
  EXPECT_TRUE(top->isSelected());
  EXPECT_FALSE(low->isSelected());
  touch(eng::TouchPhase::Moved, Point(85, 100));
  EXPECT_FALSE(top->isSelected());
  EXPECT_TRUE(low->isSelected());
  // Lifting the finger away from both items ends the touch without a press.
  touch(eng::TouchPhase::Moved, Point(300, 300));
  touch(eng::TouchPhase::Ended, Point(300, 300));
  EXPECT_TRUE(m_pOwner->m_vecSenders.empty());
}

TEST_F(MenuTest, ATogglePressMovesToTheNextIndexBeforeTheCallback) {
  eng::MenuItemToggle* t = eng::MenuItemToggle::create(m_pOwner, ENG_SEL(Owner::pressCallback),
                                                       button(Point()), button(Point()), nullptr);
  t->setPosition(200, 200);
  // 99 is no index of this toggle, so it would remain if the callback never ran.
  unsigned indexSeen = 99;
  t->setCallback(eng::MenuHandler::lambda("seen", [&](eng::Ref* s) {
    indexSeen = static_cast<eng::MenuItemToggle*>(s)->selectedIndex();
  }));
  m_pOwner->addChild(eng::Menu::create(t, nullptr));
  // Only the sub-item being shown is a child; the other one waits in subItems().
  EXPECT_EQ(t->childrenCount(), 1u);
  tap(Point(200, 200));
  EXPECT_EQ(indexSeen, 1u);
  tap(Point(200, 200));
  // With two sub-items the index wraps from 1 back to 0.
  EXPECT_EQ(indexSeen, 0u);
  t->setSelectedIndex(1);
  EXPECT_EQ(t->selectedItem(), t->subItems()[1]);
  EXPECT_EQ(t->getChildren()[0], t->subItems()[1]);
}

TEST_F(MenuTest, ARadioMenuKeepsOneItemSelectedAndResetPicksTheFirst) {
  eng::MenuItemImage* a = button(Point(100, 100));
  eng::MenuItemImage* b = button(Point(200, 100));
  eng::RadioMenu* r = eng::RadioMenu::create(a, b, nullptr);
  m_pOwner->addChild(r);
  // A new radio menu starts with nothing selected; neither creation nor adding it to the scene
  // picks an item.
  EXPECT_EQ(r->selectedItem(), nullptr);
  tap(Point(200, 100));
  EXPECT_TRUE(b->isSelected());
  EXPECT_EQ(r->selectedItem(), b);
  tap(Point(100, 100));
  EXPECT_TRUE(a->isSelected());
  EXPECT_FALSE(b->isSelected());
  tap(Point(100, 100));  // again: its callback runs again, it stays selected
  EXPECT_TRUE(a->isSelected());
  // Three taps give three callbacks, the repeated tap on the selected item included.
  EXPECT_EQ(m_pOwner->m_vecSenders.size(), 3u);
  // Selecting b first makes sure that reset() really has to move the selection back to a.
  r->select(b);
  r->reset();
  EXPECT_EQ(r->selectedItem(), a);
  EXPECT_FALSE(b->isSelected());
  EXPECT_EQ(m_pOwner->m_vecSenders.size(), 3u);  // no callback from select or reset
}

TEST_F(MenuTest, ACallbackMayRemoveItsOwnMenu) {
  eng::MenuItemImage* b = button(Point(100, 100));
  eng::Menu* m = eng::Menu::create(b, nullptr);
  m_pOwner->addChild(m);
  // The callback detaches the menu while that menu is still handling the touch, and the step at
  // the end runs a further frame after the removal.
  b->setCallback(eng::MenuHandler::lambda("close", [m](eng::Ref*) { m->removeFromParent(); }));
  tap(Point(100, 100));
  EXPECT_EQ(m_pOwner->childrenCount(), 0u);
  m_h.step();
}

}  // namespace
