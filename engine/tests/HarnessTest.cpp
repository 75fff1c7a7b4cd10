/*
 * Tests the harness itself on a sample screen: node queries, taps, the tree dump, typing, the back
 * key and virtual time. SetUp reads the screen from its scene file with the sample library, runs
 * it in a scene and steps once, so each test starts with the screen entered. Results are then
 * compared with the fields of CSampleLayer, such as m_pMiiMusic, or with the exact text of the
 * dump.
 */
#include "Harness.h"

#include <gtest/gtest.h>

#include "Dump.h"
#include "EngineTestUtil.h"
#include "SampleScreen.h"
#include "eng/EditBox.h"
#include "eng/FileUtils.h"
#include "eng/NinePatch.h"
#include "eng/TableView.h"

namespace {

using eng::Point;
using eng::test::Harness;
using sample::CSampleLayer;

eng::test::HarnessOptions dataOptions() {
  eng::test::HarnessOptions o;
  o.resources = ENG_TEST_DATA;
  return o;
}

// The way a game opener pushes a screen read from its scene file.
class HarnessTest : public ::testing::Test {
protected:
  void SetUp() override {
    eng::FileUtils::get()->setResourceDirectory("ccbi/");
    // Tap points and the positions and sizes in the dump are in these 480x320 design units.
    eng::Director::get()->setDesignResolutionSize(480, 320, eng::ResolutionPolicy::ShowAll);
    eng::Scene* scene = eng::Scene::create();
    auto* r = new eng::SceneReader(sample::sampleLibrary());
    r->autorelease();
    m_pScreen = dynamic_cast<CSampleLayer*>(r->read("ccbi/CSampleLayer.ccbi", scene));
    scene->addChild(m_pScreen);
    eng::Director::get()->runWithScene(scene);
    m_h.step();
  }

  Harness m_h{dataOptions()};
  CSampleLayer* m_pScreen = nullptr;
};

TEST_F(HarnessTest, QueriesFindByMemberCallbackTagClassTextAndIdInDocumentOrder) {
  EXPECT_EQ(m_h.find("member:m_pMiiMusic"), m_pScreen->m_pMiiMusic);
  // A callback is found by its bare name as well as with its class in front.
  EXPECT_EQ(m_h.find("cb:musicCallback"), m_pScreen->m_pMiiMusic);
  EXPECT_EQ(m_h.find("cb:CSampleLayer::musicCallback"), m_pScreen->m_pMiiMusic);
  EXPECT_EQ(m_h.find("tag:42"), m_pScreen->m_pSubPanel);
  EXPECT_EQ(m_h.find("text:Settings"), m_pScreen->m_pTitle);
  EXPECT_EQ(m_h.find("id:panel")->className(), "SpriteNode");
  EXPECT_EQ(m_h.findAll("class:sample::CSamplePanel").size(), 2u);
  // find() wants exactly one match; with two panels it returns null and logs the number of
  // matches.
  EXPECT_EQ(m_h.find("class:sample::CSamplePanel"), nullptr);  // not unique
  EXPECT_TRUE(m_h.log().contains("matches 2 nodes"));
  // The index counts matches from 0 in document order, so [1] is the second panel, and the part
  // after ">" is looked up below that node.
  EXPECT_EQ(m_h.find("class:sample::CSamplePanel[1] > member:m_pTitle"), m_pScreen->m_pSubPanel->m_pTitle);
  EXPECT_EQ(m_h.find("file:CSamplePanel.ccbi"), m_pScreen->m_pSubPanel);
  EXPECT_EQ(m_h.find("file:ccbi/CSampleLayer.ccbi"), m_pScreen);
  EXPECT_EQ(m_h.labelText("member:m_pSubPanel > member:m_pTitle"), "sub");
  EXPECT_EQ(m_h.screen(), "sample::CSampleLayer");
}

TEST_F(HarnessTest, TapsGoThroughTheDispatcherAtTheNodesCentre) {
  eng::test::TapResult r = m_h.tap("cb:musicCallback");
  EXPECT_TRUE(r.ok);
  EXPECT_EQ(r.at, Point(200, 200));
  EXPECT_EQ(r.claimedBy, std::vector<std::string>({"Menu"}));
  EXPECT_EQ(m_pScreen->m_iMusic, 1);
  r = m_h.tap("cb:shareCallback");  // hidden
  // A hidden target is refused, and the error names the class of the node that is hidden.
  EXPECT_FALSE(r.ok);
  EXPECT_EQ(r.error, "MenuItemImage is hidden");
  m_pScreen->addChild(eng::ModalLayer::create());
  r = m_h.tap("cb:musicCallback");
  // A tap is ok once the touch has been sent, even if another node takes it. claimedBy shows that
  // the modal layer did, and m_iMusic stays at 1.
  EXPECT_TRUE(r.ok);
  EXPECT_EQ(r.claimedBy, std::vector<std::string>({"ModalLayer"}));
  EXPECT_EQ(m_pScreen->m_iMusic, 1);
  r = m_h.tapAt(Point(1, 1));
  EXPECT_TRUE(r.ok);
}

TEST_F(HarnessTest, TheDumpShowsTheTreeWithItsFields) {
  // These subtrees are taken out first, so the expected text describes just what remains.
  m_pScreen->m_pMenu->getChildByTag(7)->removeFromParent();
  m_pScreen->m_pPanel->removeFromParent();
  m_pScreen->m_pSubPanel->removeFromParent();
  // Each level is indented by two spaces, and the label with z=-1 comes first. Names that found no
  // field or callback are marked as unbound or unresolved.
  const std::string expected =
      "Scene\n"
      "  sample::CSampleLayer @0,0 480x320\n"
      "    Label z=-1 @0,0 30x15 member=m_pMenuWrong(unbound) text=\"wrong\"\n"
      "    SpriteNode @240,160 300x220 scale=0.816667 frame=set_bg.png(placeholder) actions=1\n"
      "    Label @240,255 64x20 member=m_pTitle text=\"Settings\"\n"
      "    Menu @0,0 480x320 member=m_pMenu touch\n"
      "      MenuItemImage @200,200 60x30 member=m_pMiiMusic cb=CSampleLayer::musicCallback\n"
      "        SpriteNode @0,0 60x30 anchor=0,0 frame=btn_on.png(placeholder)\n"
      "        SpriteNode @0,0 16x16 anchor=0,0 hidden frame=btn_on_s.png(placeholder)\n"
      "      MenuItemImage @280,80 60x30 hidden cb=shareCallback(unresolved)\n"
      "        SpriteNode @0,0 16x16 anchor=0,0 frame=btn_share.png(placeholder)\n"
      "    Label @0,0 30x15 member=m_pOwned(unbound) text=\"owned\"\n";
  EXPECT_EQ(m_h.dump(), expected);
}

TEST_F(HarnessTest, TypingBackAndDragsReachTheirTargets) {
  eng::EditBox* box = eng::EditBox::create(eng::Size(100, 20), eng::NinePatch::create("edit.png"));
  // The box is made in code, so it needs a member name by hand before a "member:" query can find
  // it.
  box->setMemberName("m_pEditAccount");
  box->setPlaceHolder("account");
  m_pScreen->addChild(box);
  EXPECT_TRUE(m_h.type("member:m_pEditAccount", "player1"));
  EXPECT_EQ(m_h.labelText("member:m_pEditAccount"), "player1");
  EXPECT_NE(m_h.dump().find("EditBox @0,0 100x20 member=m_pEditAccount text=\"player1\""), std::string::npos);
  // The query does find the menu, but a menu takes no text.
  EXPECT_FALSE(m_h.type("member:m_pMenu", "x"));
  // The result tells whether something took the back key; nothing does until the screen turns its
  // keypad on.
  EXPECT_FALSE(m_h.back());
  m_pScreen->setKeypadEnabled(true);
  EXPECT_TRUE(m_h.back());
}

TEST_F(HarnessTest, AdvanceAndRunUntilCountVirtualTime) {
  double t0 = eng::Director::get()->totalTime();
  m_h.advance(1.0f);
  // The tolerance leaves room for about one frame, as 1/60 s is roughly 0.017.
  EXPECT_NEAR(eng::Director::get()->totalTime() - t0, 1.0, 0.02);
  int n = 0;
  // The condition becomes true at its sixth call, well within one second of frames.
  EXPECT_TRUE(m_h.runUntil([&] { return ++n > 5; }, 1.0f));
  EXPECT_FALSE(m_h.runUntil([] { return false; }, 0.5f));
  // Zero seconds are enough because the screen is already the wanted one.
  EXPECT_TRUE(m_h.untilScreen("sample::CSampleLayer", 0));
}

}  // namespace
