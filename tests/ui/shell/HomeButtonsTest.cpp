// What a player can tap on the home, as the runner's buttons command lists it, and taps on the
// callback name that the home and its user frame share.
#include "CHomeLayer.h"
#include "CUserFrameLayer.h"
#include "HomeTestKit.h"
#include "Touchable.h"

using namespace hometest;

namespace {

class HomeButtons : public HomeFlowTest {};

TEST_F(HomeButtons, TheListHoldsTheHomesButtonsTopToBottomAndLeftToRight) {
  enterHome(player(10));
  // The hidden help button and the function bar's closed sub-menu, outside the window, are not there.
  const std::vector<std::string> expected = {
      "@456,296 MenuItemImage member=m_mSocial cb=CSocialFrameLayer::socialCallback tap=socialCallback",
      "@28,292 MenuItemImage member=m_pMiiHead cb=CUserFrameLayer::playerCallback tap=playerCallback",
      "@196,280 MenuItemImage cb=CUserFrameLayer::shopCallback tap=shopCallback",
      "@240,210 MenuItemImage member=m_pMiiSpriteTree cb=CHomeLayer::spriteTreeCallback tap=spriteTreeCallback",
      "@150,200 MenuItemImage member=m_pMiiShop cb=CHomeLayer::shopCallback tap=m_pMiiShop",
      "@330,200 MenuItemImage member=m_pMiiResearch cb=CHomeLayer::researchCallback tap=researchCallback",
      "@410,200 MenuItemImage member=m_pMiiArena cb=CHomeLayer::arenaCallback tap=arenaCallback",
      "@60,150 MenuItemImage member=m_pMiiStorage cb=CHomeLayer::storageCallback tap=storageCallback",
      "@12,126 MenuItemImage member=m_mChat cb=CChatFrameLayer::chatCallback tap=chatCallback",
      "@410,120 MenuItemImage member=m_pMiiGo cb=CHomeLayer::goCallback tap=goCallback",
      "@150,110 MenuItemImage member=m_pMiiSmithy cb=CHomeLayer::smithyCallback tap=smithyCallback",
      "@240,110 MenuItemImage member=m_pMiiGiftcenter cb=CHomeLayer::giftCenterCallback tap=giftCenterCallback",
      "@420,24 MenuItemImage member=m_mMenu cb=CFunctionFrameLayer::menuCallback tap=menuCallback",
  };
  EXPECT_EQ(eng::test::touchableLines(scene()), expected);
  // Under a dialog the home's menus are off: nothing is left to tap.
  home()->setMenuEnable(false);
  EXPECT_EQ(eng::test::touchableLines(scene()), std::vector<std::string>());
}

TEST_F(HomeButtons, ATapOnTheSharedShopCallbackTakesTheButtonAPlayerCouldTouch) {
  // Both shop buttons open the shop; the one tapped turns its own menu off while the shop opens.
  enum Tapped { USER_FRAME, HOME, NONE };
  struct {
    const char* name;
    bool userFrameOn, homeOn;
    Tapped tapped;
  } cases[] = {
      {"both on: the user frame's menu is the topmost", true, true, USER_FRAME},
      {"the user frame off", false, true, HOME},
      {"every menu off, as under a dialog", false, false, NONE},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    restart();
    enterHome(player(10));
    home()->setMenuEnable(c.homeOn);
    userFrame()->setMenuEnable(c.userFrameOn);
    auto* userFrameShop = static_cast<eng::Menu*>(harness().find("cb:CUserFrameLayer::shopCallback")->getParent());
    auto* homeShop = static_cast<eng::Menu*>(harness().find("member:m_pMiiShop")->getParent());
    eng::test::TapResult r = harness().tap("cb:shopCallback");
    EXPECT_EQ(r.ok, c.tapped != NONE) << r.error;
    if (c.tapped == USER_FRAME) {
      EXPECT_FALSE(userFrameShop->isEnabled());
      EXPECT_TRUE(homeShop->isEnabled());
    } else if (c.tapped == HOME) {
      EXPECT_FALSE(homeShop->isEnabled());
    } else {
      EXPECT_NE(r.error.find("'cb:shopCallback' matches 2 nodes and none can be tapped now"), std::string::npos)
          << r.error;
    }
  }
}

}  // namespace
