// The result that closes a battle asked for from the adventure chooser: the grade shown, the
// experience shared by the creatures in battle slots, the coins, the reward items in the bag,
// the NPC's best grade kept in the local save, all applied once; OK leaves the battle.
#include <algorithm>

#include "AdventureTestKit.h"
#include "CBattleStart.h"
#include "CCaptureLayer.h"
#include "CUiKit.h"
#include "CGameData.h"
#include "CTools.h"
#include "ConfigRows.h"
#include "eng/AudioEngine.h"

using namespace adventuretest;

namespace {

std::string text(const char* key) { return CConfig::sharedConfig()->getString(key); }

class BattleResult : public Adventure {
protected:
  // From the chooser over the home of the player, a battle answered with the script, to its result.
  void fight(const pb::PBPlayerInfo& info, const pb::PBBattleResponse& script) {
    openChooser(info);
    const auto request = ask("adventureCallback");
    ASSERT_TRUE(request.has_value());
    ASSERT_TRUE(answer(*request, script));
    ASSERT_TRUE(untilResult());
    settle(2);
  }
  bool shown(const char* member) const {
    eng::Node* node = findMember(result(), member);
    return node && node->isVisible();
  }
  std::string frameOf(const char* member) const {
    auto* picture = dynamic_cast<eng::SpriteNode*>(findMember(result(), member));
    return picture ? picture->displayFrameName() : "(none)";
  }
  static bool played(const std::string& effect) {
    for (const std::string& call : eng::AudioEngine::get()->calls())
      if (call.rfind("playEffect", 0) == 0 && call.find(effect) != std::string::npos) return true;
    return false;
  }
  int creatureExp(size_t index) const { return me().sprites[index]->exp; }
  bool toastShown(const std::string& wanted) {
    return pump([&] {
      for (const std::string& t : toasts())
        if (t == wanted) return true;
      return false;
    }, 90);
  }
};

// A player at level 1 without experience, so that the levels reached are the table's.
pb::PBPlayerInfo beginner(const std::vector<SpriteSpec>& sprites) {
  pb::PBPlayerInfo info = player(1, sprites);
  info.set_gold(100);
  return info;
}

TEST_F(BattleResult, AWonBattleShowsItsRewardsAndAppliesThemOnce) {
  fight(beginner({{11, 1, 1}}), battleOf(pb::PERFECT, 120, 35));
  EXPECT_EQ(resultText("m_pTtfRewardExp"), text("exp") + ": 120");
  EXPECT_EQ(resultText("m_pTtfRewardCoin"), text("coin") + ": 35");
  EXPECT_EQ(frameOf("m_pGrade"), "battle_perfect.png");  // as the scene file gives it
  EXPECT_FALSE(shown("m_pLosgImg"));
  EXPECT_EQ(me().gold, 135);
  EXPECT_EQ(me().exp, 120);
  EXPECT_EQ(me().level, 2);  // 110 to pass level 1
  EXPECT_TRUE(toastShown(CTools::formatString("playerUpgradedto", "Ann", 2)));
  EXPECT_EQ(creatureExp(0), 120);
  EXPECT_EQ(me().sprites[0]->level, 2);  // 88 for a creature
  EXPECT_TRUE(played("se_win.mp3"));
  EXPECT_TRUE(result()->applied());

  // The result entering again (a pop-up over it and gone) applies nothing more.
  result()->onExit();
  result()->onEnter();
  EXPECT_EQ(me().gold, 135);
  EXPECT_EQ(me().exp, 120);
  leaveResult();
  EXPECT_EQ(screen(), "CHomeLayer");
  EXPECT_EQ(CPbModel::sharedPbModel()->getData(CPbModel::MODEL_BATTLE_RESPONSE), nullptr);
  EXPECT_EQ(me().gold, 135);
}

TEST_F(BattleResult, TheGradePicture) {
  const struct {
    pb::PBBattleResultGrade grade;
    const char* frame;
    bool shown;
  } cases[] = {{pb::NARROW_VICTORY, "battle_narrow_victory.png", true},
               {pb::VICTORY, "battle_perfect.png", false},
               {pb::PERFECT, "battle_perfect.png", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.frame);
    restart();
    fight(beginner({{11, 1, 1}}), battleOf(c.grade, 10, 10));
    EXPECT_EQ(frameOf("m_pGrade"), c.frame);
    EXPECT_EQ(shown("m_pGrade"), c.shown);
  }
}

TEST_F(BattleResult, ALostBattleShowsTheLossAndGivesNothing) {
  fight(beginner({{11, 1, 1}}), battleOf(pb::FAIL, 120, 35, {{2, 1, -1}}));
  EXPECT_EQ(frameOf("m_pTitleBg"), "result_fail.png");
  EXPECT_EQ(frameOf("m_pTitleText"), "battle_lost.png");
  for (const char* member : {"m_pGrade", "m_pReward", "m_pTtfRewardExp", "m_pTtfRewardCoin", "m_pRewardProp1",
                             "m_pTtfRewardPropText1"})
    EXPECT_FALSE(shown(member)) << member;
  EXPECT_TRUE(shown("m_pLosgImg"));
  EXPECT_TRUE(played("se_lost.mp3"));
  EXPECT_EQ(me().gold, 100);
  EXPECT_EQ(me().exp, 0);
  EXPECT_EQ(CPbModel::sharedPbModel()->getItemQuantity(2), 0);
  leaveResult();
  EXPECT_EQ(screen(), "CHomeLayer");
}

TEST_F(BattleResult, TheCreaturesInBattleSlotsShareTheExperience) {
  const struct {
    const char* name;
    std::vector<SpriteSpec> team;
    std::vector<int> exps;  // each creature's experience afterwards
    bool capTold;
  } cases[] = {
      {"three in slots share 100, the remainder is lost", {{11, 1, 1}, {12, 1, 2}, {13, 1, 3}, {21, 1, 0}},
       {33, 33, 33, 0}, false},
      {"a capped creature in a slot takes nothing and its share is lost", {{11, 70, 1}, {12, 1, 2}}, {0, 50}, true},
      {"a capped creature in the rest pen is told as well and gains nothing", {{11, 1, 1}, {12, 70, 0}}, {100, 0}, true},
      {"nobody in a slot: only the player gains", {{11, 1, 0}}, {0}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    restart();
    fight(beginner(c.team), battleOf(pb::VICTORY, 100, 0));
    ASSERT_EQ(me().sprites.size(), c.exps.size());
    for (size_t i = 0; i < c.exps.size(); ++i) EXPECT_EQ(creatureExp(i), c.exps[i]) << i;
    EXPECT_EQ(me().exp, 100);
    // A fixed toast shows from the next frame on.
    const auto shownNow = toasts();
    EXPECT_EQ(std::find(shownNow.begin(), shownNow.end(), text("spriteFullLevel")) != shownNow.end(), c.capTold);
  }
}

TEST_F(BattleResult, RewardItemsGoIntoTheBagAndTheFirstTwoShow) {
  const _EquipmentMaterialCfg* material = CConfig::sharedConfig()->getEquipmentMaterialCfg(70);
  const _QuestsCfg* questItem = CConfig::sharedConfig()->getQuestsCfg(60);
  const _GoodsShelvesCfg* potion = CConfig::sharedConfig()->getGoodsShelvesCfg(2);
  ASSERT_TRUE(material && questItem && potion);
  // Five potions of which the full bag had no room for two, iron ore, a letter, an item no table
  // knows; then a count below what was discarded and a discard below nothing.
  fight(beginner({{11, 1, 1}}),
        battleOf(pb::VICTORY, 0, 0, {{2, 5, 2}, {70, 1, -1}, {60, 1, -1}, {99999, 4, -1}, {2, 1, 3}, {2, 2, -5}}));
  EXPECT_EQ(CPbModel::sharedPbModel()->getItemQuantity(2), 3 + 0 + 2);
  EXPECT_EQ(CPbModel::sharedPbModel()->getItemQuantity(70), 1);
  EXPECT_EQ(CPbModel::sharedPbModel()->getItemQuantity(60), 1);
  EXPECT_EQ(CPbModel::sharedPbModel()->getItemQuantity(99999), 0);
  EXPECT_EQ(resultText("m_pTtfRewardPropText1"), potion->name + " x5");
  EXPECT_EQ(resultText("m_pTtfRewardPropText2"), material->name + " x1");
  EXPECT_TRUE(shown("m_pRewardProp1"));
  EXPECT_TRUE(shown("m_pRewardProp2"));
  EXPECT_TRUE(toastShown(text("storageFullCannotAcceptReward")));
  EXPECT_TRUE(logged("CBattleResultLayer::giveItems  no item row for item 99999"));
}

TEST_F(BattleResult, RewardsFromTheWireNeverTakeAwayAndTheirListIsCapped) {
  std::vector<RewardItem> many(CBattleResultLayer::MAX_REWARD_ITEMS + 4, RewardItem{2, 1, -1});
  // A creature whose slot is out of range fights in no slot: it neither shares nor is told.
  fight(beginner({{11, 1, 7}, {12, 70, -1}}), battleOf(pb::VICTORY, -50, -20, many));
  EXPECT_EQ(resultText("m_pTtfRewardExp"), text("exp") + ": 0");
  EXPECT_EQ(resultText("m_pTtfRewardCoin"), text("coin") + ": 0");
  EXPECT_EQ(me().gold, 100);
  EXPECT_EQ(me().exp, 0);
  EXPECT_EQ(me().level, 1);
  EXPECT_EQ(creatureExp(0), 0);
  const auto shownNow = toasts();
  EXPECT_EQ(std::find(shownNow.begin(), shownNow.end(), text("spriteFullLevel")), shownNow.end());
  EXPECT_TRUE(logged("CBattleResultLayer::onEnter  an experience reward of -50 taken as 0"));
  EXPECT_EQ(CPbModel::sharedPbModel()->getItemQuantity(2), CBattleResultLayer::MAX_REWARD_ITEMS);
  EXPECT_TRUE(logged("CBattleResultLayer::giveItems  20 reward items, only 16 taken"));
}

TEST_F(BattleResult, AChallengeRaisesTheNpcsBestGradeInTheLocalSave) {
  const struct {
    int stored;
    pb::PBBattleResultGrade grade;
    int kept;
  } cases[] = {{1, pb::VICTORY, 2}, {3, pb::VICTORY, 3}, {0, pb::FAIL, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.stored);
    restart();
    enterHome(beginner({{11, 1, 1}}));
    CGameData* save = CGameData::sharedGameData();
    save->setNpcBattleRecord(11, c.stored);
    ASSERT_TRUE(save->save());
    std::string error;
    ASSERT_TRUE(CBattleStart::request(pb::CHALLENGE, 0, 11, &error)) << error;
    const auto request = nextRequest(m_game, pb::BATTLE_REQUEST);
    ASSERT_TRUE(request.has_value());
    ASSERT_TRUE(answer(*request, battleOf(c.grade, 0, 0)));
    ASSERT_TRUE(untilResult());
    EXPECT_EQ(save->getNpcBattleRecord(11), c.kept);
    EXPECT_FALSE(save->isDirty());  // written at once when raised
  }
}

TEST_F(BattleResult, OkAfterAWonCaptureWithoutTheCaptureScreenLeavesTheBattle) {
  CUiKit::registerLoaderMaker("CCaptureLayer", nullptr);
  CRunTimeData::sharedRunTimeData()->setDataInt(CRunTimeData::RT_BATTLE_SCENE_ID, 1);
  openChooser(player(12, {{11, 12, 1}}));
  const auto request = ask("captureCallback");
  ASSERT_TRUE(request.has_value());
  ASSERT_TRUE(answer(*request, battleOf(pb::VICTORY, 0, 0)));
  ASSERT_TRUE(untilResult());
  leaveResult();
  EXPECT_EQ(screen(), "CHomeLayer");
  EXPECT_TRUE(logged("CBattleResultLayer::okCallback  screen missing: ccbi/CCaptureLayer.ccbi"));
  CUiKit::registerLoaderMaker("CCaptureLayer", &CCaptureLayerLoader::loader);
}

}  // namespace
