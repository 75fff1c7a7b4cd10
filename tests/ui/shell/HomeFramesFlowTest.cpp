// The frames laid over the home: the function bar's slide and buttons, the user frame's head
// button with its wait for the guide's equipment, and the social panel's slide, corporation
// dialog and friends button.
#include "CConfig.h"
#include "CDialogLayer.h"
#include "CFunctionFrameLayer.h"
#include "CGuideSign.h"
#include "CHomeLayer.h"
#include "CPbModel.h"
#include "CRankLayer.h"
#include "CRotateLoadingLayer.h"
#include "CRunTimeData.h"
#include "CSocialFrameLayer.h"
#include "CUiKit.h"
#include "CUserFrameLayer.h"
#include "ConfigRows.h"
#include "HomeTestKit.h"

using namespace hometest;

namespace {

// Fixture for the frames that lie over the home. Its tests tap a button by callback name, move the
// harness clock by hand and then read menus, positions and timers, so the outcome of a slide or a
// wait depends on the clock steps chosen here.
class HomeFrames : public HomeFlowTest {
protected:
  // The search starts at root, so the caller decides which frame's button is meant. The tap goes
  // through the node itself, not through a direct call of the callback.
  void press(eng::Node* root, const std::string& callback) { tapNode(findCallback(root, callback)); }
  // Names are compared with callbackNameMatches instead of ==, and the tests pass the bare method
  // name, such as cfCheckEquip. A target without timers gives false.
  bool scheduled(eng::Node* target, const std::string& name) {
    for (const eng::TimerInfo& entry : harness().scheduler().entries(target))
      if (eng::callbackNameMatches(entry.name, name)) return true;
    return false;
  }
};

TEST_F(HomeFrames, FunctionBarSlidesOpenWithItsButtonsOffUntilTheEnd) {
  enterHome(player(10));
  CFunctionFrameLayer* bar = functionFrame();
  EXPECT_FALSE(bar->isOpen());
  EXPECT_TRUE(menuEnabled("m_mMainMenu", bar));
  press(bar, "menuCallback");
  EXPECT_TRUE(bar->isOpen());
  EXPECT_TRUE(dynamic_cast<eng::MenuItem*>(findMember(bar, "m_mMenu"))->isSelected());
  // At 0.5 the slide is still running and both menus must be off. The next step brings the clock
  // to 0.5 + 0.3 = 0.8, past the end, where both come back.
  harness().advance(0.5f);
  EXPECT_FALSE(menuEnabled("m_mMainMenu", bar));
  EXPECT_FALSE(menuEnabled("m_mSubMenu", bar));
  harness().advance(0.3f);
  EXPECT_TRUE(menuEnabled("m_mMainMenu", bar));
  EXPECT_TRUE(menuEnabled("m_mSubMenu", bar));
  // The button layer rests at x 0 when open and at x -380 when closed, as the end of this test
  // checks.
  EXPECT_EQ(findMember(bar, "m_lButtonLayer")->getPositionX(), 0.0f);

  // The card does nothing; the rankings need no player; a missing screen leaves the bar usable.
  press(bar, "cardCallback");
  EXPECT_TRUE(menuEnabled("m_mSubMenu", bar));
  // The null maker makes the rank screen fail to load. The registration is static and outlives
  // this bar, so the real loader is put back straight after the tap, before any check.
  CUiKit::registerLoaderMaker("CRankLayer", nullptr);
  press(bar, "rankCallback");
  CUiKit::registerLoaderMaker("CRankLayer", &CRankLayerLoader::loader);
  EXPECT_TRUE(logged("CFunctionFrameLayer::rankCallback  screen missing: ccbi/CRankLayer.ccbi"));
  EXPECT_TRUE(menuEnabled("m_mSubMenu", bar));
  // A depth of 1 shows that the failed open pushed no scene on top of the home.
  EXPECT_EQ(harness().stackDepth(), 1u);

  press(bar, "menuCallback");
  harness().advance(0.8f);
  EXPECT_FALSE(bar->isOpen());
  EXPECT_FALSE(menuEnabled("m_mSubMenu", bar));
  EXPECT_EQ(findMember(bar, "m_lButtonLayer")->getPositionX(), -380.0f);
}

TEST_F(HomeFrames, HeadButtonOpensTheSheetAtOnceWithOrWithoutEquipment) {
  for (bool equipped : {false, true}) {
    SCOPED_TRACE(equipped);
    // Each pass starts again before it enters the home, so the pass with equipment does not build
    // on the record of the pass without.
    restart();
    pb::PBPlayerInfo info = player(10);
    if (equipped) addEquipment(info, 131, 77001, true);
    enterHome(info);
    press(userFrame(), "playerCallback");
    settle(1);
    ASSERT_TRUE(pump([&] { return screen() == "CPersonalInfoLayer"; }));
    // No spinner may appear, even in the pass with no equipment: outside the guide the head button
    // has nothing to wait for.
    EXPECT_EQ(firstOf<CRotateLoadingLayer>(scene()), nullptr);
    tapNode(findCallback(scene(), "returnCallback"));
    ASSERT_TRUE(pump([&] { return screen() == "CHomeLayer"; }));
    settle(1);
    // Opening the sheet must not leave the frame's menu switched off after the player comes back.
    EXPECT_TRUE(menuEnabled("m_pMenu", userFrame()));
  }
}

TEST_F(HomeFrames, EquipmentGuideWaitsForItsPieceAndOpensTheSheet) {
  // The third argument puts the player into guide 3, which the next line makes sure of. The rest
  // of the test means nothing outside that guide.
  enterHome(player(10, {}, "3"));
  ASSERT_EQ(guideId(), 3);
  // During this guide the head is the one item of the menu that can be tapped, and the guide's
  // hand stands at the same position.
  EXPECT_EQ(enabledItems("m_pMenu", userFrame()), std::vector<std::string>{"m_pMiiHead"});
  EXPECT_EQ(signPosition(), findMember(userFrame(), "m_pMiiHead")->getPosition());
  press(userFrame(), "playerCallback");
  EXPECT_EQ(guideStep(), 1);
  // The record holds no equipment yet, so the tap writes step 1, puts up the spinner and switches
  // the menu off instead of opening the sheet.
  EXPECT_NE(firstOf<CRotateLoadingLayer>(userFrame()), nullptr);
  EXPECT_FALSE(menuEnabled("m_pMenu", userFrame()));
  harness().advance(1.0f);
  EXPECT_FALSE(logged("screen missing: CPersonalInfoLayer.ccbi"));

  // The guide's start reply brings the piece.
  pb::PBGuideStartResponse start;
  pb::PBPlayerEquipment* piece = start.add_playerequipment();
  piece->set_itemid(131);
  piece->set_equiptid(88001);
  piece->set_equipt(false);
  piece->set_binded(true);
  ASSERT_TRUE(m_game.sendPacket(pb::GUIDE_START_RESPONSE, &start, 0));
  // The reply has to reach the model before the clock moves, since the frame's timer can only find
  // a piece that is already in the player's equipment.
  ASSERT_TRUE(pump([] { return !CPbModel::sharedPbModel()->player()->equipments.empty(); }));
  // A step of 0.3 is enough for the waiting timer to notice the piece, take the spinner down and
  // open the sheet.
  harness().advance(0.3f);
  EXPECT_EQ(firstOf<CRotateLoadingLayer>(userFrame()), nullptr);
  ASSERT_TRUE(pump([&] { return screen() == "CPersonalInfoLayer"; }));
  // Both timers must be gone once the sheet opens. One left behind would go on acting on a wait
  // that is already over.
  EXPECT_FALSE(scheduled(userFrame(), "cfCheckEquip"));
  EXPECT_FALSE(scheduled(userFrame(), "cfRemoveWaitingLayer"));
}

TEST_F(HomeFrames, TheWaitForTheGuidesPieceEndsAtTheSpinnersTimeOut) {
  enterHome(player(10, {}, "3"));
  press(userFrame(), "playerCallback");
  EXPECT_TRUE(scheduled(userFrame(), "cfCheckEquip"));
  // No piece is sent here. At 45.1 the spinner has timed out, and the check must stop with it
  // while the menu returns, so that the player can tap again.
  harness().advance(45.1f);
  EXPECT_EQ(firstOf<CRotateLoadingLayer>(userFrame()), nullptr);
  EXPECT_TRUE(menuEnabled("m_pMenu", userFrame()));
  EXPECT_FALSE(scheduled(userFrame(), "cfCheckEquip"));
}

TEST_F(HomeFrames, HeadPictureComesFromTheWornHeadPiece) {
  int headId = 0;
  const _EquipmentDataCfg* row = nullptr;
  // The loop takes the first row whose equipPart is 1, so the test does not depend on a fixed item
  // id. If no id below 1000 has such a row, the assertion after the loop stops the test before row
  // is used.
  for (int id = 1; id < 1000 && !row; ++id) {
    const _EquipmentDataCfg* each = CConfig::sharedConfig()->getEquipmentDataCfg(id);
    if (each && each->equipPart == 1) {
      row = each;
      headId = id;
    }
  }
  ASSERT_NE(row, nullptr);
  pb::PBPlayerInfo info = player(10);
  addEquipment(info, headId, 77001, true);
  enterHome(info);
  // The log serves as witness of the picture that was chosen: the path is built from the row's
  // icon, and the default picture must not have been named up to this point.
  EXPECT_TRUE(logged("equip/" + row->icon + ".png"));
  EXPECT_FALSE(logged(CUserFrameLayer::DEFAULT_HEAD));

  // The second half has no worn piece, so the default head is expected. It has to come second,
  // because the check above requires that this name is not yet in the log.
  restart();
  enterHome(player(10));
  EXPECT_TRUE(logged(CUserFrameLayer::DEFAULT_HEAD));
}

// The game server drops the connection; the automatic reconnect's enter-game answer brings the
// record the server holds, and the user frame shows its name, level, coins and ingots.
TEST_F(HomeFrames, TheUserFrameShowsTheRecordOfAReconnect) {
  CRunTimeData::sharedRunTimeData()->setDataInt64(CRunTimeData::RT_USER_ID, 501);
  enterHome(player(10));
  // The label is looked up again on every call, so each check reads the user frame that is on
  // screen at that moment, also after the reconnect.
  auto label = [&](const char* member) { return dynamic_cast<eng::Label*>(findMember(userFrame(), member))->getString(); };
  CConfig* config = CConfig::sharedConfig();
  EXPECT_EQ(label("m_lCoin"), config->getString("coin") + ": 1200");

  m_game.closeConnection();
  // The test sends nothing to cause this request: the client has to ask again by itself after the
  // drop, and mark the request as a re-entry.
  auto enter = nextRequest(m_game, pb::ENTER_GAME_REQUEST);
  ASSERT_TRUE(enter);
  ASSERT_TRUE(enter->as<pb::PBEnterGameRequest>().reenter());
  // The new values differ from those of the first record, level 12 against 10 and 25500 coins
  // against 1200, so a label that kept its old text cannot pass.
  pb::PBPlayerInfo info = player(12);
  info.set_nickname("Bea");
  info.set_gold(25500);
  info.set_ingots(41);
  deliverEnterGame(&info, false, false);
  settle(1);
  EXPECT_EQ(label("m_lUserName"), "Bea");
  EXPECT_EQ(label("m_lLevel"), "Lv.12");
  EXPECT_EQ(label("m_lCoin"), config->getString("coin") + ": 25500");
  EXPECT_EQ(label("m_lVcoin"), config->getString("ingot") + ": 41");
}

TEST_F(HomeFrames, SocialPanelShowsItsButtonsOnlyBelowTheToggle) {
  enterHome(player(10));
  CSocialFrameLayer* social = socialFrame();
  for (const char* member : {"m_mEmail", "m_mCorporation", "m_mFriend", "m_sEmailExclamation",
                             "m_sCorporationExclamation", "m_sFriendExclamation"})
    EXPECT_FALSE(findMember(social, member)->isVisible()) << member;
  press(social, "socialCallback");
  EXPECT_TRUE(social->isOpen());
  // The toggle is off as soon as the panel starts to move and is on again by 0.6, so a second tap
  // cannot reverse a slide under way.
  EXPECT_FALSE(menuEnabled("m_mMainMenu", social));
  harness().advance(0.6f);
  EXPECT_TRUE(menuEnabled("m_mMainMenu", social));
  EXPECT_TRUE(menuEnabled("m_mSubMenu", social));
  for (const char* member : {"m_mEmail", "m_mCorporation", "m_mFriend"})
    EXPECT_TRUE(findMember(social, member)->isVisible()) << member;
  // Opening the panel shows the three buttons but not this mark, so the mark's visibility does not
  // simply follow that of its button.
  EXPECT_FALSE(findMember(social, "m_sFriendExclamation")->isVisible());

  // Closing: the buttons work during the slide and stop at its end.
  press(social, "socialCallback");
  // 0.25 lies within the closing slide, and 0.25 + 0.35 = 0.6 is past its end.
  harness().advance(0.25f);
  EXPECT_TRUE(menuEnabled("m_mSubMenu", social));
  harness().advance(0.35f);
  EXPECT_FALSE(menuEnabled("m_mSubMenu", social));
  EXPECT_FALSE(findMember(social, "m_mFriend")->isVisible());
}

TEST_F(HomeFrames, CorporationSaysComingSoonOnceAndMailOpensTheMailbox) {
  enterHome(player(10));
  CSocialFrameLayer* social = socialFrame();
  press(social, "socialCallback");
  harness().advance(0.6f);
  // The callback is called directly, so the second call arrives even though the first dialog has
  // switched menus off. It must not stack another dialog.
  social->corporationCallback(nullptr);
  social->corporationCallback(nullptr);
  settle(1);
  EXPECT_EQ(dialogCount(), 1);
  EXPECT_EQ(dialogText(), CConfig::sharedConfig()->getString("comingSoon"));
  EXPECT_FALSE(menuEnabled("m_pMenu"));
  tapNode(findMember(firstOf<CDialogLayer>(scene()), "m_pMenuItemClose"));
  settle(1);
  EXPECT_EQ(dialogCount(), 0);
  EXPECT_TRUE(menuEnabled("m_pMenu"));

  press(social, "emailCallback");
  EXPECT_TRUE(pump([&] { return screen() == "CEmailLayer"; }));
  // The mailbox is a scene pushed over the home, which makes the depth 2. The dialog before it was
  // only a layer inside the home's own scene.
  EXPECT_EQ(harness().stackDepth(), 2u);
}

TEST_F(HomeFrames, GuideSignIsAnAnimatedHandParkedOutsideTheScreen) {
  enterHome(player(10));
  CGuideSign* sign = home()->getGuideSign();
  ASSERT_NE(sign, nullptr);
  // A second call must hand back the same sign and not build another hand.
  EXPECT_EQ(sign, home()->getGuideSign());
  EXPECT_EQ(sign->getAnchorPoint(), eng::Point(0, 0.8f));
  EXPECT_EQ(sign->getPosition(), eng::Point(CGuideSign::PARK_X, CGuideSign::PARK_Y));
  // Exactly one action runs while the sign is parked: the hand's animation. A second one would
  // mean that it was started twice or that a move is under way.
  EXPECT_EQ(sign->numberOfRunningActions(), 1u);
}

}  // namespace
