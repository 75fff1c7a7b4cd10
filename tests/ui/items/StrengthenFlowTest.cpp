// The smithy's strengthening tab: the strip of pieces, a piece chosen with its costs and chance,
// lucky runes placed and taken back, an attempt that succeeds or fails, the refusals, the way to
// the shop and back, a new player record while an attempt waits, and the equipment guide.
#include <algorithm>

#include "CDialogLayer.h"
#include "CFSDialogLayers.h"
#include "CForgeLayer.h"
#include "CMyEquipButtonLayer.h"
#include "CProtocolClient.h"
#include "CRunTimeData.h"
#include "CShopLayer.h"
#include "CSmithyLayer.h"
#include "CStrengthenLayer.h"
#include "BagTestKit.h"

using namespace bagtest;

namespace {

const int kRune = 6;
const int kLucky = 8;

class Strengthen : public BagFlowTest {
protected:
  // The home with a player of these pieces (table id, level), runes, lucky runes and coins, then
  // the smithy and its strengthening tab.
  void openTab(const std::vector<std::pair<int, int>>& pieces, int runes, int lucky, int gold) {
    Entries entries;
    if (runes) entries.goods.push_back({kRune, runes});
    if (lucky) entries.goods.push_back({kLucky, lucky});
    entries.pieces = pieces;
    pb::PBPlayerInfo info = bagPlayer(12, entries);
    info.set_gold(gold);
    enterHome(info);
    tap("smithyCallback");
    ASSERT_TRUE(pump([&] { return screen() == "CSmithyLayer"; }));
    settle(2);
    tapNode(findCallback(smithy(), "strengthenCallback"));
    settle(1);
    ASSERT_NE(tab(), nullptr);
  }
  CSmithyLayer* smithy() const { return firstOf<CSmithyLayer>(scene()); }
  CStrengthenLayer* tab() const { return firstOf<CStrengthenLayer>(scene()); }
  CFSSuccessDialogLayer* success() const { return firstOf<CFSSuccessDialogLayer>(scene()); }
  CFSFailDialogLayer* failure() const { return firstOf<CFSFailDialogLayer>(scene()); }
  void choose(int index) {
    tapNode(tab()->getCells().at(static_cast<size_t>(index))->getButton());
    settle(1);
  }
  void press(const char* callback) {
    tapNode(findCallback(tab(), callback));
    settle(1);
  }
  std::string shown(const char* member) const {
    auto* label = dynamic_cast<eng::Label*>(findMember(tab(), member));
    return label && label->isVisible() ? label->getString() : "(hidden)";
  }
  // The rune line as it reads: runes held, then the slash and the runes one attempt needs.
  std::string runeLine() const { return tab()->getRuneHaveLabel()->getString() + tab()->getRuneNeedLabel()->getString(); }
  // The places: 'L' a lucky rune placed, '_' the empty place.
  std::string places() const {
    std::string out;
    for (int i = 0; i < CStrengthenLayer::MAX_LUCKY; ++i) {
      const bool placed = tab()->getLuckyButton(i)->isVisible();
      EXPECT_NE(placed, findMember(tab(), "m_sLuckRunes" + std::to_string(i + 1))->isVisible());
      out += placed ? 'L' : '_';
    }
    return out;
  }
  std::string rate(int level, int lucky) const {
    const _StrengthenDataCfg* row = CConfig::sharedConfig()->getStrengthenDataCfg(static_cast<unsigned>(level));
    return (std::vector<std::string>{row->text11, row->text12, row->text13, row->text14}).at(static_cast<size_t>(lucky));
  }
  std::optional<RecordedRequest> attempt(int waitMs = 2000) {
    tapNode(findCallback(tab(), "strengthenCallback"));
    return nextRequest(m_game, pb::EQUIPT_MANAGEMENT_REQUEST, waitMs);
  }
  void answer(const RecordedRequest& request, bool succeeded) {
    pb::PBEquiptEnforceResponse body;
    body.set_success(succeeded);
    replyAndSettle(m_game, request, pb::EQUIPT_ENFORCE_RESPONSE, &body, 0);
  }
  IObserver* observer() const { return CProtocolClient::sharedProtocolClient()->getObserver(); }
  void setGuide(int id, int step) {
    CRunTimeData::sharedRunTimeData()->setDataInt(CRunTimeData::RT_GUIDE_ID, id);
    CRunTimeData::sharedRunTimeData()->setDataInt(CRunTimeData::RT_GUIDE_STEP, step);
  }
};

TEST_F(Strengthen, APieceIsRaisedWithALuckyRuneAndThePanelShowsTheNextLevel) {
  openTab({{101, 5}, {134, 0}, {131, 2}}, 5, 2, 20000);
  // The tab shows and observes; three pieces fill two columns of the strip, nothing is chosen.
  EXPECT_FALSE(firstOf<CForgeLayer>(scene())->isVisible());
  EXPECT_EQ(observer(), tab());
  ASSERT_EQ(tab()->getCells().size(), 3u);
  EXPECT_EQ(tab()->getContainer()->getContentSize().width, 210);
  EXPECT_GT(tab()->getCells()[0]->getPositionY(), tab()->getCells()[1]->getPositionY());
  EXPECT_EQ(tab()->getCells()[0]->getPositionX(), tab()->getCells()[1]->getPositionX());
  EXPECT_EQ(shown("m_lEquipName"), "(hidden)");
  EXPECT_EQ(shown("m_lRequire"), "(hidden)");
  EXPECT_FALSE(dynamic_cast<eng::MenuItem*>(findMember(tab(), "m_pMiiStrengthen"))->isEnabled());
  EXPECT_EQ(tab()->getRunesHeldLabel()->getString(), "x5");
  EXPECT_EQ(tab()->getLuckyHeldLabel()->getString(), "x2");

  choose(0);
  EXPECT_EQ(shown("m_lEquipName"), "+5铁卫头盔");
  EXPECT_EQ(runeLine(), "x 5/2");
  EXPECT_EQ(shown("m_lRequire"), text("coinneed") + "6000/20000");
  EXPECT_EQ(shown("m_lSuccessrate"), rate(6, 0));
  EXPECT_TRUE(tab()->getPieceIcon()->isVisible());
  press("addRunesCallback");
  EXPECT_EQ(places(), "L__");
  EXPECT_EQ(shown("m_lSuccessrate"), rate(6, 1));

  auto request = attempt();
  ASSERT_TRUE(request);
  const auto& body = request->as<pb::PBEquiptManagementRequest>();
  EXPECT_EQ(body.operation(), pb::ENFORCE_EQUIPMENT);
  EXPECT_EQ(body.equiptid(), 9001);
  EXPECT_EQ(body.luckycharmcount(), 1);
  EXPECT_FALSE(body.has_itemid());
  EXPECT_TRUE(tab()->waiting());
  EXPECT_FALSE(menuEnabled("m_mMenu", smithy()));
  answer(*request, true);

  // The costs are taken, the piece is +6, the dialog says so and the panel shows level 7's costs.
  ASSERT_NE(success(), nullptr);
  EXPECT_EQ(success()->getLevelLabel()->getString(), "+6");
  EXPECT_EQ(success()->getEquipInfo(), tab()->getChosenEquip());
  EXPECT_EQ(tab()->getChosenEquip()->reinforceLevel, 6);
  EXPECT_EQ(tab()->getCells()[0]->getLevelLabel()->getString(), "+ 6");
  EXPECT_EQ((std::vector<int>{held(kRune), held(kLucky), me().gold}), (std::vector<int>{3, 1, 14000}));
  EXPECT_EQ(shown("m_lEquipName"), "+6铁卫头盔");
  EXPECT_EQ(shown("m_lRequire"), text("coinneed") + "7000/14000");
  EXPECT_EQ(shown("m_lSuccessrate"), rate(7, 0));
  EXPECT_EQ(places(), "___");
  EXPECT_EQ(tab()->getLuckyHeldLabel()->getString(), "x1");
  EXPECT_EQ(observer(), success());
  EXPECT_FALSE(menuEnabled("m_mMenu", tab()));
  tapNode(findCallback(success(), "okCallback"));
  settle(1);
  EXPECT_EQ(success(), nullptr);
  EXPECT_EQ(observer(), tab());
  EXPECT_TRUE(menuEnabled("m_mMenu", tab()));
  EXPECT_TRUE(menuEnabled("m_mMenu", smithy()));
}

TEST_F(Strengthen, AFailedAttemptTakesTheCostsKeepsTheLevelAndThePlacedLuckyRunesStillHeld) {
  openTab({{134, 3}}, 4, 3, 10000);
  choose(0);
  press("addRunesCallback");
  press("addRunesCallback");
  EXPECT_EQ(places(), "LL_");
  auto request = attempt();
  ASSERT_TRUE(request);
  answer(*request, false);
  ASSERT_NE(failure(), nullptr);
  EXPECT_EQ(dynamic_cast<eng::Label*>(findMember(failure(), "m_lInfo"))->getString(), text("equipStrenFail"));
  EXPECT_EQ(tab()->getChosenEquip()->reinforceLevel, 3);
  EXPECT_EQ((std::vector<int>{held(kRune), held(kLucky), me().gold}), (std::vector<int>{2, 1, 6000}));
  // The coin line shows the coins left; of the two lucky runes placed one is still held.
  EXPECT_EQ(shown("m_lRequire"), text("coinneed") + "4000/6000");
  EXPECT_EQ(places(), "L__");
  EXPECT_EQ(shown("m_lSuccessrate"), rate(4, 1));
  EXPECT_EQ(runeLine(), "x 2/2");
  EXPECT_FALSE(menuEnabled("m_mMenu", tab()));
  tapNode(findCallback(failure(), "okCallback"));
  settle(1);
  EXPECT_EQ(failure(), nullptr);
  EXPECT_TRUE(menuEnabled("m_mMenu", tab()));
  EXPECT_EQ(observer(), tab());
}

TEST_F(Strengthen, LuckyRunesArePlacedWhileHeldAndTakenBackByPlace) {
  openTab({{134, 0}}, 1, 2, 5000);
  choose(0);
  press("addRunesCallback");
  press("addRunesCallback");
  EXPECT_EQ(places(), "LL_");
  // A third is not held: the buy-more dialog, whose close button leaves things as they were.
  press("addRunesCallback");
  EXPECT_EQ(dialogText(), text("lackLuckyRunes"));
  EXPECT_FALSE(menuEnabled("m_mMenu", tab()));
  tapNode(findMember(tab()->getBuyDialog(), "m_pMenuItemClose"));
  settle(1);
  EXPECT_EQ(dialogCount(), 0);
  EXPECT_EQ(places(), "LL_");
  EXPECT_TRUE(menuEnabled("m_mMenu", tab()));
  // The second taken back: its place shows, the chance drops, the next one goes there again.
  tapNode(tab()->getLuckyButton(1));
  settle(1);
  EXPECT_EQ(places(), "L__");
  EXPECT_EQ(tab()->getLuckyPlaced(), 1);
  EXPECT_EQ(shown("m_lSuccessrate"), rate(1, 1));
  tapNode(tab()->getLuckyButton(0));
  settle(1);
  press("addRunesCallback");
  EXPECT_EQ(places(), "L__");
  // The choice cleared: no piece, no costs, no lucky runes, and nothing to send.
  press("clickEquipCallback");
  EXPECT_EQ(tab()->getChosenEquip(), nullptr);
  EXPECT_EQ(places(), "___");
  EXPECT_EQ(shown("m_lRequire"), "(hidden)");
  EXPECT_EQ(shown("m_lEquipName"), "");
  EXPECT_EQ(tab()->getRuneNeedLabel()->getString(), "/0");
  EXPECT_FALSE(attempt(30).has_value());
}

TEST_F(Strengthen, WhatIsShortOrRefusedSendsNothingOrTakesNothing) {
  struct Case {
    const char* name;
    int level, runes, lucky, gold;
    int placed;   // lucky runes placed before the attempt
    int payload;  // what the server answers; -1 nothing is sent
    int code;
    const char* toast;   // or null
    const char* dialog;  // or null
  };
  const Case cases[] = {
      {"the top level", 20, 9, 0, 90000, 0, -1, 0, "equipStrengthenLimit", nullptr},
      {"runes short", 5, 1, 0, 90000, 0, -1, 0, nullptr, "lackStrenRunes"},
      {"coins short", 5, 2, 0, 5999, 0, -1, 0, "coinlack", nullptr},
      {"a refusal", 5, 2, 1, 90000, 1, pb::EQUIPT_ENFORCE_RESPONSE, pb::BAD_REQUEST_NOT_ENOUGH_ITEMS, "equipStrenFail", nullptr},
      {"a bad request", 5, 2, 0, 90000, 0, pb::BAD_REQUEST_RESPONSE, pb::BAD_REQUEST, "badRequest", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    restart();
    openTab({{101, c.level}}, c.runes, c.lucky, c.gold);
    choose(0);
    for (int i = 0; i < c.placed; ++i) press("addRunesCallback");
    if (c.payload == -1) {
      press("strengthenCallback");  // the toast shows at once, and nothing goes out
    } else {
      auto request = attempt();
      ASSERT_TRUE(request);
      replyAndSettle(m_game, *request, static_cast<pb::PBPayloadType>(c.payload), nullptr, c.code);
    }
    if (c.toast) {
      EXPECT_EQ(toasts(), std::vector<std::string>{text(c.toast)});
    }
    if (c.dialog) {
      EXPECT_EQ(dialogText(), text(c.dialog));
    }
    EXPECT_EQ(success(), nullptr);
    EXPECT_EQ(failure(), nullptr);
    EXPECT_EQ((std::vector<int>{held(kRune), held(kLucky), me().gold}), (std::vector<int>{c.runes, c.lucky, c.gold}));
    if (c.payload == -1) {
      EXPECT_FALSE(nextRequest(m_game, pb::EQUIPT_MANAGEMENT_REQUEST, 30).has_value());
    }
    EXPECT_EQ(tab()->getChosenEquip()->reinforceLevel, c.level);
    EXPECT_FALSE(tab()->waiting());
    EXPECT_EQ(menuEnabled("m_mMenu", tab()), c.dialog == nullptr);
  }
  // A piece at the top shows no costs and no chance, also after a piece below it was shown.
  restart();
  openTab({{101, 5}, {134, 20}}, 9, 0, 90000);
  choose(0);
  choose(1);
  EXPECT_EQ(shown("m_lEquipName"), "+20皮甲");
  EXPECT_EQ(shown("m_lRequire"), "(hidden)");
  EXPECT_EQ(shown("m_lSuccessrate"), "(hidden)");
  EXPECT_EQ(runeLine(), "x 9/0");
}

// Back from the shop the tab shows what the player holds now, the coin line included.
TEST_F(Strengthen, TheShopAndBackRefreshTheCountsTheCoinLineAndThePlacedLuckyRunes) {
  openTab({{134, 0}}, 1, 2, 5000);
  choose(0);
  press("addRunesCallback");
  press("addRunesCallback");
  press("buyLuckyRunesCallback");
  ASSERT_TRUE(pump([&] { return screen() == "CShopLayer"; }));
  // Meanwhile the player spent coins and lucky runes, and bought runes.
  me().gold = 3000;
  CPbModel::sharedPbModel()->subItem(kLucky, 1);
  CPbModel::sharedPbModel()->addItem(kRune, 4, false);
  harness().director().popScene();
  ASSERT_TRUE(pump([&] { return screen() == "CSmithyLayer"; }));
  settle(1);
  EXPECT_EQ(observer(), tab());
  EXPECT_EQ(tab()->getRunesHeldLabel()->getString(), "x5");
  EXPECT_EQ(tab()->getLuckyHeldLabel()->getString(), "x1");
  EXPECT_EQ(shown("m_lRequire"), text("coinneed") + "1000/3000");
  EXPECT_EQ(places(), "L__");
  EXPECT_EQ(shown("m_lSuccessrate"), rate(1, 1));
  ASSERT_NE(tab()->getChosenEquip(), nullptr);
  // The buy-more dialog's OK leads to the shop too.
  press("clickEquipCallback");
  CPbModel::sharedPbModel()->subItem(kRune, 5);
  choose(0);
  EXPECT_FALSE(attempt(30).has_value());
  ASSERT_EQ(dialogText(), text("lackStrenRunes"));
  tapNode(findMember(tab()->getBuyDialog(), "m_pMenuItemOk"));
  ASSERT_TRUE(pump([&] { return screen() == "CShopLayer"; }));
}

// A new player record while an attempt waits: the attempt is forgotten, its late answer takes
// nothing, and the tab reads the pieces and the choice from the new record.
TEST_F(Strengthen, ANewPlayerRecordForgetsTheAttemptAndKeepsTheChoiceByInstance) {
  openTab({{134, 0}, {101, 4}}, 5, 0, 9000);
  choose(1);
  auto request = attempt();
  ASSERT_TRUE(request);
  Entries entries;
  entries.goods = {{kRune, 5}};
  entries.pieces = {{134, 0}, {101, 5}};  // the same instances: the server's answer was kept
  pb::PBPlayerInfo next = bagPlayer(12, entries);
  next.set_gold(4000);
  deliverEnterGame(&next, false, false);
  settle(2);
  EXPECT_FALSE(tab()->waiting());
  ASSERT_NE(tab()->getChosenEquip(), nullptr);
  EXPECT_EQ(tab()->getChosenEquip()->equipId, 9002);
  EXPECT_EQ(shown("m_lEquipName"), "+5铁卫头盔");
  EXPECT_EQ(shown("m_lRequire"), text("coinneed") + "6000/4000");
  answer(*request, true);
  EXPECT_EQ(success(), nullptr);
  EXPECT_EQ(tab()->getChosenEquip()->reinforceLevel, 5);
  EXPECT_EQ((std::vector<int>{held(kRune), me().gold}), (std::vector<int>{5, 4000}));
  EXPECT_TRUE(menuEnabled("m_mMenu", tab()));
}

// An attempt on a connection that ended is forgotten; the record the reconnection brings is shown.
TEST_F(Strengthen, AnAttemptOnAConnectionThatEndedIsForgottenAndTheNewRecordIsShown) {
  CRunTimeData::sharedRunTimeData()->setDataInt64(CRunTimeData::RT_USER_ID, 501);
  openTab({{134, 0}}, 2, 0, 5000);
  choose(0);
  auto request = attempt();
  ASSERT_TRUE(request);
  m_game.closeConnection();
  ASSERT_TRUE(nextRequest(m_game, pb::ENTER_GAME_REQUEST).has_value());
  ASSERT_TRUE(pump([&] { return !tab()->waiting(); }));
  Entries entries;
  entries.goods = {{kRune, 1}};
  entries.pieces = {{134, 1}};  // the attempt went through before the connection ended
  pb::PBPlayerInfo fresh = bagPlayer(12, entries);
  fresh.set_gold(4000);
  deliverEnterGame(&fresh, false, false);
  settle(1);
  EXPECT_TRUE(menuEnabled("m_mMenu", tab()));
  EXPECT_EQ(shown("m_lEquipName"), "+1皮甲");
  EXPECT_EQ(shown("m_lRequire"), text("coinneed") + "2000/4000");
  EXPECT_EQ(runeLine(), "x 1/1");
  request = attempt();
  ASSERT_TRUE(request);
  EXPECT_EQ(request->as<pb::PBEquiptManagementRequest>().equiptid(), 9001);
}

// A piece the forge made while the forging tab was shown is on the strip when strengthening is
// shown again, and the piece chosen stays chosen.
TEST_F(Strengthen, BackFromTheForgingTabTheStripHoldsTheForgedPiece) {
  openTab({{134, 0}}, 1, 0, 5000);
  choose(0);
  tapNode(findCallback(smithy(), "forgeCallback"));
  settle(1);
  EXPECT_FALSE(tab()->isVisible());
  EXPECT_EQ(observer(), firstOf<CForgeLayer>(scene()));
  auto* forged = new _PlayerEquipment();
  forged->itemId = 101;
  forged->equipId = 777;
  CPbModel::sharedPbModel()->addEquipment(forged);
  tapNode(findCallback(smithy(), "strengthenCallback"));
  settle(1);
  EXPECT_TRUE(tab()->isVisible());
  EXPECT_EQ(observer(), tab());
  ASSERT_EQ(tab()->getCells().size(), 2u);
  EXPECT_EQ(tab()->getCells()[1]->getEquipInfo()->equipId, 777);
  ASSERT_NE(tab()->getChosenEquip(), nullptr);
  EXPECT_EQ(tab()->getChosenEquip()->equipId, 9001);
}

TEST_F(Strengthen, SevenPiecesFillFourColumnsOfTheStrip) {
  openTab({{134, 0}, {134, 0}, {134, 0}, {134, 0}, {134, 0}, {134, 0}, {101, 0}}, 0, 0, 0);
  ASSERT_EQ(tab()->getCells().size(), 7u);
  EXPECT_EQ(tab()->getContainer()->getContentSize().width, 227);
  EXPECT_EQ(tab()->getCells()[6]->getPositionX(), tab()->getCells()[0]->getPositionX() + 3 * 55.75f);
}

// A full strip: the cells near the view are built on entry, the others once the strip comes near
// them or their piece is chosen from elsewhere (the bag hands a piece to the smithy by its id).
TEST_F(Strengthen, AFullStripBuildsTheCellsNearTheViewAndThoseOfPiecesChosenElsewhere) {
  openTab(std::vector<std::pair<int, int>>(300, {101, 0}), 0, 0, 0);
  const auto& cells = tab()->getCells();
  ASSERT_EQ(cells.size(), 300u);
  const auto built = [&] { return std::count_if(cells.begin(), cells.end(), [](auto* c) { return c != nullptr; }); };
  const long near = built();
  EXPECT_LT(near, 60);
  EXPECT_NE(cells[0], nullptr);
  EXPECT_EQ(cells[299], nullptr);
  tab()->onEquipSelectedById(9001 + 250);
  ASSERT_NE(cells[250], nullptr);
  EXPECT_EQ(built(), near + 1);
  ASSERT_NE(tab()->getChosenEquip(), nullptr);
  EXPECT_EQ(tab()->getChosenEquip()->equipId, 9251);
  EXPECT_EQ(cells[250]->fileId(), "piece9251");
  // Dragged to the end while the tab's menus are locked: the cells come locked too.
  tab()->setMenuEnable(false);
  tab()->getScrollView()->setContentOffset(tab()->getScrollView()->minContainerOffset());
  ASSERT_NE(cells[299], nullptr);
  EXPECT_EQ(cells[299]->getPositionX(), cells[1]->getPositionX() + 149 * 55.75f);
  auto* menu = dynamic_cast<eng::Menu*>(cells[299]->getButton()->getParent());
  ASSERT_NE(menu, nullptr);
  EXPECT_FALSE(menu->isEnabled());
  tab()->setMenuEnable(true);
  choose(299);
  EXPECT_EQ(tab()->getChosenEquip()->equipId, 9300);
}

// The equipment guide: the first piece chosen, a lucky rune placed, the attempt, the success.
TEST_F(Strengthen, TheEquipmentGuideLeadsFromTheLuckyRuneToTheSuccess) {
  openTab({{134, 0}, {101, 0}}, 5, 2, 9000);
  setGuide(3, 3);
  tab()->updateGuideState();
  ASSERT_NE(tab()->getChosenEquip(), nullptr);
  EXPECT_EQ(tab()->getChosenEquip()->equipId, 9001);
  EXPECT_EQ(enabledItems("m_mMenu", tab()), std::vector<std::string>{"m_pMiiAddRunes"});
  press("addRunesCallback");
  EXPECT_EQ(guideStep(), 4);
  EXPECT_EQ(enabledItems("m_mMenu", tab()), std::vector<std::string>{"m_pMiiStrengthen"});
  auto request = attempt();
  ASSERT_TRUE(request);
  EXPECT_EQ(guideStep(), 5);
  answer(*request, true);
  EXPECT_EQ(guideStep(), 6);
  ASSERT_NE(success(), nullptr);
}

}  // namespace
