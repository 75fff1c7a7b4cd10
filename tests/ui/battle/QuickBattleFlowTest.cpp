// The quick battle, as a player uses it on the battle screen: the button pays with a free quick
// battle, else a quick-battle scroll, else the scroll's price after the purchase dialog (a short
// purse leads to the shop), and only once the game server accepts; then the rest of the battle is
// applied at once, HP and MP kept within their maxima, and the result or the pending fury skill
// opens. A refusal takes nothing and the battle plays on.
#include "BattleScripts.h"
#include "CBattleLayer.h"
#include "CBattleStart.h"
#include "CConfig.h"
#include "CDialogLayer.h"
#include "CFurySkillLayer.h"
#include "CPbModel.h"
#include "CProtocolClient.h"
#include "CTools.h"
#include "HomeTestKit.h"

using namespace hometest;

namespace {

const int kScroll = 34;

class QuickBattle : public HomeFlowTest {
protected:
  CBattleLayer* battle() const { return uitest::firstOf<CBattleLayer>(scene()); }
  _PlayerInfo& me() const { return *CPbModel::sharedPbModel()->player(); }
  std::string text(const char* key) const { return CConfig::sharedConfig()->getString(key); }

  // From the home, a battle whose own creature hits, then the monster heals past its maximum and
  // refills its mana past its maximum, then more steps the replay would take long to show.
  static pb::PBBattleResponse healing(bool fury = false) {
    std::vector<battlescript::StepSpec> steps = {
        {0, {{pb::COMMON_ATTACK, -1, {{1, {{pb::HP, -30}}}}}}},
        {1, {{pb::SKILL, 11, {{1, {{pb::HP, 100}, {pb::MP, 100}}}}}}}};
    for (int i = 0; i < 6; ++i) steps.push_back({0, {{pb::COMMON_ATTACK, -1, {{1, {{pb::HP, -1}}}}}}});
    if (fury) steps.push_back({0, {{pb::SKILL, 736, {}, pb::SUSPENDED}}});
    pb::PBBattleResponse out = battlescript::script(battlescript::oneAgainstOne(), steps);
    out.set_battleresultgrade(pb::VICTORY);
    return out;
  }
  void openBattle(int freeCount, int scrolls, int gold, bool fury = false) {
    pb::PBPlayerInfo info = player(10, {{11, 12, 1}});
    info.set_remainfreequickbattlecount(freeCount);
    info.set_gold(gold);
    if (scrolls > 0) {
      pb::PBItemInfo* item = info.add_playercommodities();
      item->set_itemid(kScroll);
      item->set_itemcount(scrolls);
    }
    enterHome(info);
    std::string error;
    ASSERT_TRUE(CBattleStart::request(pb::EXPLOR, 2, 0, &error)) << error;
    const auto request = nextRequest(m_game, pb::BATTLE_REQUEST);
    ASSERT_TRUE(request);
    const pb::PBBattleResponse script = healing(fury);
    replyAndSettle(m_game, *request, pb::BATTLE_RESPONSE, &script, pb::OK);
    ASSERT_TRUE(pump([&] { return battle() != nullptr; }, 600));
  }
  std::optional<RecordedRequest> quickRequest() { return nextRequest(m_game, pb::QUICK_BATTLE_REQUEST); }
  void answerQuick(int code = pb::OK) {
    const auto request = quickRequest();
    ASSERT_TRUE(request);
    replyAndSettle(m_game, *request, pb::BAD_REQUEST_RESPONSE, nullptr, code);
    settle(2);
  }
  bool resultShown() const { return findCallback(scene(), "CBattleResultLayer::okCallback") != nullptr; }
  int rivalRole() const {
    for (int role = 2; role < CBattleLayer::ROLE_COUNT; ++role)
      if (battle()->roleCreature(role) == 1) return role;
    return -1;
  }
  std::string freeLabel() const { return label("m_pLbBmfPresentQuickBattleCount"); }
  std::string propLabel() const { return label("m_pTtfQuickPropCount"); }
  std::string label(const char* member) const {
    eng::Node* node = findMember(battle(), member);
    if (auto* bitmap = dynamic_cast<eng::BitmapLabel*>(node)) return bitmap->getString();
    if (auto* text = dynamic_cast<eng::Label*>(node)) return text->getString();
    return "(none)";
  }
  std::string scrollName() const { return CConfig::sharedConfig()->getGoodsShelvesCfg(kScroll)->name; }
  void dialogButton(const char* member) {
    tapNode(findMember(uitest::firstOf<CDialogLayer>(scene()), member));
    settle(1);
  }
};

TEST_F(QuickBattle, AFreeQuickBattleIsSpentWhenTheServerAccepts) {
  openBattle(1, 2, 900);
  EXPECT_EQ(freeLabel(), "x1");
  EXPECT_EQ(propLabel(), scrollName() + ":x2");
  tap("quickBattleCallback");
  settle(1);
  EXPECT_TRUE(battle()->quickBattleAsked());
  EXPECT_FALSE(menuEnabled("m_pMenu", battle()));
  // Nothing is taken before the answer.
  EXPECT_EQ(me().remainFreeQuickBattleCount, 1);
  answerQuick();
  EXPECT_EQ(me().remainFreeQuickBattleCount, 0);
  EXPECT_EQ(freeLabel(), "x0");
  EXPECT_EQ(CPbModel::sharedPbModel()->getItemQuantity(kScroll), 2);
  EXPECT_EQ(me().gold, 900);
  EXPECT_TRUE(resultShown());
  // The monster healed past its maximum and refilled its mana: both stop at their maxima.
  const int rival = rivalRole();
  ASSERT_GE(rival, 0);
  EXPECT_EQ(battle()->roleHp(rival), 74);
  EXPECT_EQ(battle()->roleMp(rival), 40);
}

TEST_F(QuickBattle, WithoutAFreeOneAScrollIsSpent) {
  openBattle(0, 1, 900);
  tap("quickBattleCallback");
  settle(1);
  EXPECT_EQ(dialogCount(), 0);
  answerQuick();
  EXPECT_EQ(CPbModel::sharedPbModel()->getItemQuantity(kScroll), 0);
  EXPECT_EQ(propLabel(), scrollName() + ":x0");
  EXPECT_EQ(me().remainFreeQuickBattleCount, 0);
  EXPECT_TRUE(resultShown());
}

TEST_F(QuickBattle, WithNeitherThePriceIsOfferedAndPaidOnceAccepted) {
  openBattle(0, 0, 900);
  tap("quickBattleCallback");
  settle(1);
  EXPECT_EQ(dialogText(), CTools::formatString("propisNull", scrollName(), 500, text("coin")));
  EXPECT_FALSE(menuEnabled("m_pMenu", battle()));
  EXPECT_FALSE(m_game.awaitRequest(pb::QUICK_BATTLE_REQUEST, 50).has_value());
  dialogButton("m_pMenuItemOk");
  EXPECT_EQ(me().gold, 900);
  answerQuick();
  EXPECT_EQ(me().gold, 400);
  EXPECT_EQ(me().remainFreeQuickBattleCount, 0);
  EXPECT_TRUE(resultShown());
}

TEST_F(QuickBattle, AShortPurseLeadsToTheShopAndTheBattleGoesOn) {
  openBattle(0, 0, 499);
  tap("quickBattleCallback");
  settle(1);
  dialogButton("m_pMenuItemOk");
  EXPECT_EQ(dialogText(), text("ccoinlack"));
  EXPECT_FALSE(m_game.awaitRequest(pb::QUICK_BATTLE_REQUEST, 50).has_value());
  dialogButton("m_pMenuItemOk");
  ASSERT_TRUE(pump([&] { return screen() == "CShopLayer"; }));
  EXPECT_EQ(me().gold, 499);
}

TEST_F(QuickBattle, ARefusalTakesNothingAndTheReplayPlaysOn) {
  openBattle(1, 1, 900);
  tap("quickBattleCallback");
  settle(1);
  answerQuick(pb::BAD_REQUEST_STATE);
  EXPECT_TRUE(toasts().size() > 0 && toasts().back() == text("quickBattleFail"));
  EXPECT_EQ(me().remainFreeQuickBattleCount, 1);
  EXPECT_EQ(CPbModel::sharedPbModel()->getItemQuantity(kScroll), 1);
  EXPECT_EQ(freeLabel(), "x1");
  EXPECT_FALSE(resultShown());
  EXPECT_FALSE(battle()->quickBattleAsked());
  EXPECT_TRUE(menuEnabled("m_pMenu", battle()));
  // The replay reaches its own result.
  EXPECT_TRUE(pump([&] { return resultShown(); }, 60 * 60));
}

TEST_F(QuickBattle, APendingFurySkillOpensInsteadOfTheResult) {
  openBattle(1, 0, 900, true);
  tap("quickBattleCallback");
  settle(1);
  answerQuick();
  EXPECT_NE(uitest::firstOf<CFurySkillLayer>(scene()), nullptr);
  EXPECT_FALSE(resultShown());
}

TEST_F(QuickBattle, AnAnswerThatComesAfterTheFuryPopUpOpenedIsStillTheBattles) {
  openBattle(1, 0, 900, true);
  tap("quickBattleCallback");
  settle(1);
  const auto request = quickRequest();
  ASSERT_TRUE(request);
  // The replay plays on to the suspended skill, whose pop-up takes the connection.
  ASSERT_TRUE(pump([&] { return uitest::firstOf<CFurySkillLayer>(scene()) != nullptr; }, 60 * 60));
  EXPECT_EQ(CProtocolClient::sharedProtocolClient()->getObserver(),
            static_cast<IObserver*>(uitest::firstOf<CFurySkillLayer>(scene())));
  replyAndSettle(m_game, *request, pb::BAD_REQUEST_RESPONSE, nullptr, pb::OK);
  settle(2);
  EXPECT_FALSE(battle()->quickBattleAsked());
  EXPECT_EQ(me().remainFreeQuickBattleCount, 0);
  EXPECT_EQ(freeLabel(), "x0");
  EXPECT_NE(uitest::firstOf<CFurySkillLayer>(scene()), nullptr);
  EXPECT_FALSE(resultShown());
}

TEST_F(QuickBattle, FromTheLastStepOnTheButtonIsNotOfferedAndALateAnswerOnlyPays) {
  {
    SCOPED_TRACE("the last step begun");
    openBattle(1, 0, 900);
    ASSERT_TRUE(pump([&] { return battle()->lastStepBegun(); }, 60 * 60));
    EXPECT_FALSE(menuEnabled("m_pMenu", battle()));
    battle()->quickBattleCallback(nullptr);
    settle(1);
    EXPECT_FALSE(battle()->quickBattleAsked());
    EXPECT_FALSE(quickRequest().has_value());
    EXPECT_EQ(me().remainFreeQuickBattleCount, 1);
  }
  restart();
  {
    SCOPED_TRACE("asked before, answered after the result");
    openBattle(1, 0, 900);
    tap("quickBattleCallback");
    settle(1);
    const auto request = quickRequest();
    ASSERT_TRUE(request);
    ASSERT_TRUE(pump([&] { return resultShown(); }, 60 * 60));
    const int rival = rivalRole();
    const int hp = rival >= 0 ? battle()->roleHp(rival) : -1;
    replyAndSettle(m_game, *request, pb::BAD_REQUEST_RESPONSE, nullptr, pb::OK);
    settle(2);
    // The server took the free quick battle: the count follows it, and nothing else changes.
    EXPECT_EQ(me().remainFreeQuickBattleCount, 0);
    EXPECT_FALSE(battle()->quickBattleAsked());
    EXPECT_TRUE(resultShown());
    EXPECT_EQ(rival >= 0 ? battle()->roleHp(rival) : -1, hp);
    EXPECT_EQ(uitest::allOf<CFurySkillLayer>(scene()).size(), 0u);
    EXPECT_FALSE(menuEnabled("m_pMenu", battle()));
  }
}

TEST_F(QuickBattle, ALostConnectionForgetsTheQuickBattleAndTakesNothing) {
  openBattle(1, 0, 900);
  tap("quickBattleCallback");
  settle(1);
  ASSERT_TRUE(quickRequest());
  m_game.closeConnection();
  EXPECT_TRUE(pump([&] { return battle() && !battle()->quickBattleAsked(); }, 600));
  EXPECT_EQ(me().remainFreeQuickBattleCount, 1);
  EXPECT_TRUE(menuEnabled("m_pMenu", battle()));
  EXPECT_FALSE(resultShown());
}

}  // namespace
