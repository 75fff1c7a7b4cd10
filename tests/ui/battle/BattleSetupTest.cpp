// The battle screen's set-up: roles, bars, texts and the single-creature frames, the initial step's
// raised maxima, the scene's refusals, and the copy of the battle the screen replays.
#include <filesystem>
#include <fstream>

#include "BattleTestKit.h"
#include "CConfig.h"
#include "CPbModel.h"
#include "CRunTimeData.h"
#include "ClientRecords.h"
#include "eng/ProgressBar.h"

using namespace battletest;

namespace {

// The tests put data in place, open the battle screen and read what it built: texts, bars,
// pictures and figures, mostly before a step has played. Up to three sources feed a role: the held
// script, the player's record in CPbModel, and the rival's card reached through CRunTimeData, all
// set before opening. The screen keeps its own copy of the script and of the rival, but looks the
// player's record up again when it redraws. Two tests place a broken scene file in a download
// folder to see what a failed build costs.
class BattleSetup : public BattleFlowTest {};

// Roles 0 and 1 are the own side, 2 and 3 the rival's. With two creatures a side, listed own side
// first, a creature's index equals its role.
TEST_F(BattleSetup, TwoAgainstTwoFillsTheFourRolesWithTheirTextsAndFullBars) {
  hold(script(twoAgainstTwo(), {}));
  ASSERT_TRUE(openBattle());
  CBattleLayer* layer = battle();
  for (int role = 0; role < CBattleLayer::ROLE_COUNT; ++role) {
    EXPECT_EQ(layer->roleCreature(role), role);
    EXPECT_EQ(layer->hpBar(role)->percentage(), 100);
    EXPECT_EQ(layer->hpBar(role)->getZOrder(), CBattleLayer::Z_BAR);
    EXPECT_TRUE(layer->rolePicture(role)->isVisible());
  }
  EXPECT_EQ(roleText(0, "name"), "金角兽");
  EXPECT_EQ(roleText(1, "level"), "Lv.25");
  EXPECT_EQ(roleText(2, "name"), "城堡守卫·汤姆");
  EXPECT_EQ(roleText(2, "hp"), "80 / 80");
  EXPECT_EQ(roleText(3, "mp"), "40 / 40");
  EXPECT_EQ(layer->rolePicture(2)->fileName(), "npc/npc_11_b.png");
  // Mirroring goes by side: the own picture is flipped, the rival's is not.
  EXPECT_TRUE(layer->rolePicture(0)->isFlipX());
  EXPECT_FALSE(layer->rolePicture(2)->isFlipX());
  EXPECT_EQ(layer->selfCount(), 2);
  EXPECT_EQ(layer->rivalCount(), 2);
}

TEST_F(BattleSetup, OneCreatureASideHidesTheSecondRowAndShowsTheSingleFrames) {
  hold(script(oneAgainstOne(), {}));
  ASSERT_TRUE(openBattle());
  CBattleLayer* layer = battle();
  EXPECT_EQ(dynamic_cast<eng::SpriteNode*>(findMember(layer, "m_pMyBar"))->displayFrameName(), "battle_bar_self_one.png");
  EXPECT_EQ(dynamic_cast<eng::SpriteNode*>(findMember(layer, "m_pRivalBar"))->displayFrameName(),
            "battle_bar_rival_one.png");
  // The member numbers run opposite ways on the two sides. The empty own role is 1, whose members
  // end in 2; the empty rival role is 3, whose members end in 1.
  for (const char* member : {"m_pLbMyName2", "m_pLbMyHpVal2", "m_pMyHpBg2", "m_pMyPos2", "m_pLbRivalName1",
                             "m_pRivalMpBg1", "m_pRivalPos1"})
    EXPECT_FALSE(findMember(layer, member)->isVisible()) << member;
  EXPECT_FALSE(layer->hpBar(1)->isVisible());
  EXPECT_FALSE(layer->mpBar(3)->isVisible());
  EXPECT_TRUE(layer->hpBar(2)->isVisible());
  // Role and creature index part here: the only rival is creature 1 in the script but stands in
  // role 2, because the rival side starts there.
  EXPECT_EQ(layer->roleCreature(2), 1);
}

TEST_F(BattleSetup, TheInitialStepRaisesTheMaximaBeforeAnyRoleIsDrawn) {
  // This fixture does not set up the pop-ups by itself, and the test plays on until the result
  // shows.
  withPopups();
  // Maxima become 100 + 50 = 150 and 50 + 10 = 60 on the own side, and 40 - 20 = 20 magic for the
  // rival. The -30 in the same step is ignored, or role 0 would open at 120.
  hold(script(oneAgainstOne(), {{-1, {{pb::SKILL, 11, {{0, {{pb::HP_LIMIT, 50}, {pb::MP_LIMIT, 10}, {pb::HP, -30}}},
                                                        {1, {{pb::MP_LIMIT, -20}}}}}}}}));
  ASSERT_TRUE(openBattle());
  EXPECT_EQ(roleText(0, "hp"), "150 / 150");
  EXPECT_EQ(roleText(0, "mp"), "60 / 60");
  EXPECT_EQ(roleText(2, "mp"), "20 / 20");
  // The held battle is the server's: only the screen's copy changed.
  const auto* held = static_cast<const pb::PBBattleResponse*>(
      CPbModel::sharedPbModel()->getData(CPbModel::MODEL_BATTLE_RESPONSE));
  EXPECT_EQ(held->battleppocedure().battlecreatures(0).inithp(), 100);
  // The initial step itself only costs 0.6 s; its other effects are not applied.
  const float start = untilStep(0);
  EXPECT_NEAR(until([&] { return battle()->getChildByTag(CBattleLayer::RESULT_TAG) != nullptr; }), 0.6f, 0.02f);
  EXPECT_GT(start, 0.0f);
  // Playing the step does not apply it a second time: the points are still 150, neither 200 nor
  // 120.
  EXPECT_EQ(battle()->roleHp(0), 150);
}

TEST_F(BattleSetup, TheOwnCreatureShowsTheLevelOfTheBattleNotOfAHeldCreatureOfItsSpecies) {
  auto* player = new _PlayerInfo();
  player->nickName = "Ann";
  player->sprites.push_back(new _SpriteInfo());
  player->sprites.back()->creatureId = 11;
  // Deliberately far from the script's level 5, so a lookup by species would show up as Lv.40.
  player->sprites.back()->level = 40;
  player->sprites.back()->position = 1;
  // The model owns the record from here on, so the test does not delete it.
  CPbModel::sharedPbModel()->setData(CPbModel::MODEL_PLAYER_INFO, player);
  hold(script(oneAgainstOne(), {}));
  ASSERT_TRUE(openBattle());
  EXPECT_EQ(roleText(0, "level"), "Lv.5");
  EXPECT_EQ(roleText(2, "level"), "Lv.7");
}

TEST_F(BattleSetup, APlayerRivalWithoutARecordGetsTheDefaultName) {
  std::vector<CreatureSpec> creatures = {{pb::PLAYER, 0, false, 100, 50, 12}, {pb::PLAYER, 0, true, 100, 50, 14}};
  auto* player = new _PlayerInfo();
  player->nickName = "Ann";
  player->level = 12;
  CPbModel::sharedPbModel()->setData(CPbModel::MODEL_PLAYER_INFO, player);
  // No rival card is set in CRunTimeData, which leaves the screen nothing to name the rival by.
  hold(script(creatures, {}));
  ASSERT_TRUE(openBattle());
  EXPECT_EQ(roleText(0, "name"), "Ann");
  EXPECT_EQ(roleText(2, "name"), CConfig::sharedConfig()->getString("battleRival"));
  // A key without a text comes back between # signs. Without this check the line above would also
  // pass if both sides held that placeholder.
  EXPECT_NE(roleText(2, "name"), "#battleRival#");
  // Players stand as their figures; the role pictures only mark the places.
  ASSERT_NE(battle()->selfPose(), nullptr);
  ASSERT_NE(battle()->rivalPose(), nullptr);
  EXPECT_EQ(battle()->selfPose()->getZOrder(), CBattleLayer::Z_FIGURE);
  EXPECT_TRUE(battle()->selfPose()->body()->isFlipX());
  EXPECT_FALSE(battle()->rivalPose()->body()->isFlipX());
  EXPECT_FALSE(battle()->rolePicture(0)->isVisible());
  EXPECT_FALSE(battle()->rolePicture(2)->isVisible());
}

TEST_F(BattleSetup, ARivalPlayerIsCopiedWhenTheBattleStartsSoItsRecordMayGo) {
  auto* rivals = new BriefPlayerList();
  rivals->push_back(new _BriefPlayerInfo());
  rivals->back()->nickName = "Bo";
  rivals->back()->level = 14;
  rivals->back()->equippedEquipment = {101};
  CPbModel::sharedPbModel()->setData(CPbModel::MODEL_ARENA_RIVAL_LIST, rivals);
  // This is the address of an entry inside the list, so it is good only as long as the list is.
  CRunTimeData::sharedRunTimeData()->setDataPoint(CRunTimeData::RT_BATTLE_RIVAL, rivals->back());
  hold(script({{pb::SPRITE, 11, false, 100, 50, 5}, {pb::PLAYER, 0, true, 100, 50, 14}},
              {{1, {{pb::COMMON_ATTACK, -1, {{0, {{pb::HP, -10}}}}}}}}));
  ASSERT_TRUE(openBattle());
  EXPECT_EQ(roleText(2, "name"), "Bo");
  EXPECT_EQ(battle()->rivalPose()->partId(CPlayerPose::PART_HEAD), 101);
  // Erasing the list frees the rival's entry. The replay goes on for a step and half a second
  // afterwards, and a screen still reading through the old pointer would touch freed memory.
  CPbModel::sharedPbModel()->erase(CPbModel::MODEL_ARENA_RIVAL_LIST);
  untilStep(0);
  harness().advance(0.5f);
  EXPECT_EQ(roleText(2, "name"), "Bo");
}

// A player's level on either side is the player's own (the record, the rival's card), whatever
// the battle's script says; a rival player without a card keeps the script's.
TEST_F(BattleSetup, APlayersLevelComesFromThePlayersOwnRecord) {
  auto* player = new _PlayerInfo();
  player->nickName = "Ann";
  player->level = 31;
  CPbModel::sharedPbModel()->setData(CPbModel::MODEL_PLAYER_INFO, player);
  auto* rivals = new BriefPlayerList();
  rivals->push_back(new _BriefPlayerInfo());
  rivals->back()->nickName = "Bo";
  rivals->back()->level = 27;
  CPbModel::sharedPbModel()->setData(CPbModel::MODEL_ARENA_RIVAL_LIST, rivals);
  CRunTimeData::sharedRunTimeData()->setDataPoint(CRunTimeData::RT_BATTLE_RIVAL, rivals->back());
  // The script's levels, 12 and 14, differ from the record's 31 and the card's 27, so the texts
  // show which source was used.
  hold(script({{pb::PLAYER, 0, false, 100, 50, 12}, {pb::PLAYER, 0, true, 100, 50, 14}}, {}));
  ASSERT_TRUE(openBattle());
  EXPECT_EQ(roleText(0, "level"), "Lv.31");
  EXPECT_EQ(roleText(2, "level"), "Lv.27");
}

TEST_F(BattleSetup, ACreatureWithoutItsTableRowIsNamedAsMissingAndStillTakesPart) {
  hold(script({{pb::SPRITE, 11, false, 100, 50, 5}, {pb::MONSTER, 999, true, 80, 40, 7}},
              {{1, {{pb::COMMON_ATTACK, -1, {{0, {{pb::HP, -10}}}}}}}}));
  ASSERT_TRUE(openBattle());
  EXPECT_EQ(roleText(2, "name"), "#errorAtkerName#");
  ASSERT_NE(battle()->rolePicture(2), nullptr);
  // The picture node exists but has no file. Other code can go on using the role's picture without
  // testing for null.
  EXPECT_EQ(battle()->rolePicture(2)->fileName(), "");
  EXPECT_TRUE(logged("CBattleLayer::updateRole  no picture for role 2 creature 999"));
  untilStep(0);
  // The nameless creature's attack still counts: 100 - 10 = 90.
  EXPECT_EQ(battle()->roleHp(0), 90);
}

TEST_F(BattleSetup, APlayerRecordReplacedByAReconnectIsReadAfreshAtTheNextRedraw) {
  // Builds a new record on each call and hands it to the caller, which passes it on to the model.
  // The helmet must be marked as equipped to appear on the figure.
  auto record = [](const char* nickName) {
    auto* player = new _PlayerInfo();
    player->nickName = nickName;
    auto* helmet = new _PlayerEquipment();
    helmet->itemId = 101;
    helmet->equipped = true;
    player->equipments.push_back(helmet);
    return player;
  };
  CPbModel::sharedPbModel()->setData(CPbModel::MODEL_PLAYER_INFO, record("Ann"));
  hold(script({{pb::PLAYER, 0, false, 100, 50, 12}, {pb::MONSTER, 21, true, 80, 40, 7}},
              {{1, {}}, {0, {{pb::COMMON_ATTACK, -1, {{1, {{pb::HP, -10}}}}}}}}));
  ASSERT_TRUE(openBattle());
  EXPECT_EQ(roleText(0, "name"), "Ann");
  EXPECT_EQ(battle()->selfPose()->partId(CPlayerPose::PART_HEAD), 101);
  // The enter-game reply of a reconnect replaces the record; the old one is freed.
  CPbModel::sharedPbModel()->setData(CPbModel::MODEL_PLAYER_INFO, record("Bea"));
  // By the start of this step a redraw has fetched the new record. The screen must not keep a
  // pointer to the record between redraws, since a reconnect can free it at any time.
  untilStep(1);
  EXPECT_EQ(roleText(0, "name"), "Bea");
}

TEST_F(BattleSetup, WithoutAHeldBattleNothingIsBuilt) {
  // The refusal comes as a null scene, so callers must test the result before they push it.
  EXPECT_EQ(CBattleLayer::createScene(), nullptr);
  EXPECT_TRUE(logged("CBattleLayer::createScene  no battle held"));
}

TEST_F(BattleSetup, AMemberOfTheWrongKindFailsTheScreen) {
  const std::string folder = harness().writablePath() + "bad/";
  std::filesystem::create_directories(folder + "ccbi");
  std::ofstream(folder + "ccbi/CBattleLayer.ccbi")
      << R"({ "format": 1, "root": { "kind": "Layer", "class": "CBattleLayer", "children": [
           { "kind": "Label", "member": "m_pBg", "text": "not a picture" } ] } })";
  // Files in the download folder are found ahead of the game's own, which is how the broken scene
  // file takes the place of the real one.
  eng::FileUtils::get()->setDownloadPath(folder);
  // A battle is held so that the null scene below can come only from the wrong member, not from
  // the lack of a battle.
  hold(script(oneAgainstOne(), {}));
  EXPECT_EQ(CBattleLayer::createScene(), nullptr);
  EXPECT_TRUE(logged("CBattleLayer::onAssignCCBMemberVariable  m_pBg is not of its kind"));
  // The failure goes to the log alone; the player sees no message box.
  EXPECT_TRUE(harness().messageBoxes().empty());
}

TEST_F(BattleSetup, AFigureWhoseBodyIsNoPictureIsNotMadeAndTheBattleGoesOnWithout) {
  const std::string folder = harness().writablePath() + "bad/";
  std::filesystem::create_directories(folder + "ccbi");
  // Only the body is of the wrong kind; the head's place holder is a proper sprite, so the one bad
  // member is enough to refuse the figure.
  std::ofstream(folder + "ccbi/CPlayerPose.ccbi")
      << R"({ "format": 1, "root": { "kind": "Layer", "class": "CPlayerPose", "children": [
           { "kind": "Label", "member": "m_pNude", "text": "not a picture" },
           { "kind": "Sprite", "member": "m_pHeadPlaceHolder", "pos": [0, 30] } ] } })";
  eng::FileUtils::get()->setDownloadPath(folder);
  hold(script({{pb::PLAYER, 0, false, 100, 50, 12}, {pb::PLAYER, 0, true, 100, 50, 14}}, {}));
  ASSERT_TRUE(openBattle());
  // A broken figure does not stop the battle as a broken battle screen does. Both poses can
  // therefore be null even when players are fighting, and code that uses them has to check.
  EXPECT_EQ(battle()->selfPose(), nullptr);
  EXPECT_EQ(battle()->rivalPose(), nullptr);
  EXPECT_TRUE(logged("CPlayerPose::onAssignCCBMemberVariable  m_pNude is not of its kind"));
  EXPECT_TRUE(logged("CBattleLayer::createPlayerPose  screen missing: ccbi/CPlayerPose.ccbi"));
  EXPECT_TRUE(harness().messageBoxes().empty());
}

}  // namespace
