// The creature skills screen, as a player uses it: opened from a skill slot of the creature team,
// it lists the creature's ordinary skills (the ones not learnt first), shows the one selected with
// its costs, learns it, upgrades it and equips it against the coins and runes of the skill table
// (the requests checked field by field, the game state changed only by their answers), sends the
// player to the shop for missing runes, and leads the newbie guide of creature skills home.
#include "CDialogLayer.h"
#include "CHomeLayer.h"
#include "CMySkillButtonLayer.h"
#include "CProtocolClient.h"
#include "CRunTimeData.h"
#include "CSkillLayer.h"
#include "CTools.h"
#include "TeamTestKit.h"

using namespace teamtest;

namespace {

const int kRunes = 6;

// The water bubble in slot 2 (level 8): its ice rain learnt and equipped, its water strike not
// learnt, and its rage skill; the gold-horn beast in slot 1.
pb::PBPlayerInfo skillPlayer(int gold = 5000, int runes = 10, int bubbleLevel = 8) {
  pb::PBPlayerInfo info = teamPlayer(12, {{11, 12, 1}, {31, bubbleLevel, 2}});
  info.set_gold(gold);
  addSkills(info, 0, {{302, true, 2}, {306, false, 1}});
  addSkills(info, 1, {{321, true, 1}, {326, false, 0}, {737, true, 1}});
  if (runes > 0) {
    pb::PBItemInfo* stack = info.add_playercommodities();
    stack->set_itemid(kRunes);
    stack->set_itemcount(runes);
  }
  return info;
}

class Skills : public TeamFlowTest {
 protected:
  // The team, a slot's creature picked, then one of its skill buttons.
  void openSkills(const pb::PBPlayerInfo& info, int slot = 1, const char* skillButton = "m_mSecondSkill") {
    openTeam(info);
    tapSlot(slot);
    press(skillButton);
    ASSERT_TRUE(pump([&] { return screen() == "CSkillLayer"; }));
    settle(1);
    ASSERT_NE(skills(), nullptr);
  }
  CSkillLayer* skills() const { return firstOf<CSkillLayer>(scene()); }
  std::string text(const char* member) const {
    auto* label = dynamic_cast<eng::Label*>(findMember(skills(), member));
    return label ? label->getString() : "(none)";
  }
  eng::Color3B colour(const char* member) const { return findMember(skills(), member)->getColor(); }
  bool visible(const char* member) const { return findMember(skills(), member)->isVisible(); }
  // The skill ids of the rows, top to bottom.
  std::vector<int> listed() const {
    std::vector<int> out;
    for (CMySkillButtonLayer* row : skills()->rows()) out.push_back(row->getSkillData()->skillId);
    return out;
  }
  void pickRow(size_t row) {
    CMySkillButtonLayer* r = skills()->rows().at(row);
    tapNode(r->getSkillData()->level > 0 ? r->learnedButton() : r->unlearnedButton());
    settle(1);
  }
  void pressSkills(const char* callback) {
    tapNode(findCallback(skills(), callback));
    settle(1);
  }
  std::optional<RecordedRequest> skillRequest(int maxFrames = 600) {
    return nextRequest(m_game, pb::SPRITE_SKILL_MANAGEMENT_REQUEST, maxFrames);
  }
  void expectRequest(const RecordedRequest& request, int sprite, int skillId, pb::PBSkillOperation operation,
                     int oldSkillId) {
    const auto& body = request.as<pb::PBSpriteSkillManagementRequest>();
    EXPECT_EQ(body.spriteindex(), sprite);
    EXPECT_EQ(body.skillid(), skillId);
    EXPECT_EQ(body.operation(), operation);
    EXPECT_EQ(body.has_oldskillid(), oldSkillId >= 0);
    if (oldSkillId >= 0) {
      EXPECT_EQ(body.oldskillid(), oldSkillId);
    }
  }
  bool toastShown(const std::string& shown) const {
    const std::vector<std::string> all = toasts();
    return std::find(all.begin(), all.end(), shown) != all.end();
  }
  _SpriteSkill& skillOf(int sprite, size_t index) const {
    return *me().sprites[static_cast<size_t>(sprite)]->skills[index];
  }
  int runes() const { return CPbModel::sharedPbModel()->getItemQuantity(kRunes); }
  void expectIdle() {
    EXPECT_FALSE(skills()->isWaiting());
    EXPECT_TRUE(menuEnabled("m_mMenu", skills()));
  }
};

TEST_F(Skills, TheListPutsTheSkillsNotLearntFirstAndShowsTheSelectedOnesCosts) {
  openSkills(skillPlayer(600, 1));
  EXPECT_EQ(CProtocolClient::sharedProtocolClient()->getObserver(), static_cast<IObserver*>(skills()));
  // The rage skill is not listed; the water strike, not learnt, stands above the ice rain.
  EXPECT_EQ(listed(), (std::vector<int>{326, 321}));
  EXPECT_EQ(skills()->rows()[0]->getPosition(), eng::Point(14, 141));
  EXPECT_EQ(skills()->rows()[1]->getPosition(), eng::Point(14, 107));
  EXPECT_EQ(skills()->listView()->getContentSize(), eng::Size(148, 175));
  EXPECT_TRUE(skills()->rows()[0]->unlearnedButton()->isVisible());
  EXPECT_FALSE(skills()->rows()[0]->learnedButton()->isVisible());
  EXPECT_EQ(skills()->rows()[0]->manaLabel()->getString(), CConfig::sharedConfig()->getString("mana") + ":10");
  // Opened from an empty slot: no current skill.
  EXPECT_FALSE(visible("m_lCurrentSkillName"));
  // Row 0 is selected: its name, level 0, its own costs against what the player has.
  EXPECT_EQ(skills()->selectedSkillIndex(), 1);
  EXPECT_EQ(text("m_lName"), "水流冲击I");
  EXPECT_EQ(text("m_lLevel"), "Lv.0");
  EXPECT_EQ(text("m_lType"), teamtest::text("skilltype") + ": " + teamtest::text("magic"));
  EXPECT_EQ(text("m_lTarget"), CTools::formatString("enemytarget", 2));
  EXPECT_EQ(text("m_lLearnRequireLabel"), teamtest::text("learnSkillNeed"));
  EXPECT_EQ(text("m_lCoinRequire"), teamtest::text("coin") + " 800/");
  EXPECT_EQ(text("m_lUserCoin"), "600");
  EXPECT_EQ(colour("m_lUserCoin"), eng::Color3B(255, 0, 0));
  EXPECT_EQ(text("m_lRuneRequire"), teamtest::text("runes") + " x2/");
  EXPECT_EQ(text("m_lUserRune"), "1");
  EXPECT_EQ(colour("m_lUserRune"), eng::Color3B(255, 0, 0));
  auto* coinNeed = findMember(skills(), "m_lCoinRequire");
  EXPECT_EQ(findMember(skills(), "m_lUserCoin")->getPositionX(),
            coinNeed->getPositionX() + coinNeed->getContentSize().width);
  EXPECT_TRUE(visible("m_mLearnSkill"));
  EXPECT_FALSE(visible("m_mStrengthenSkill"));
  EXPECT_FALSE(visible("m_mEquipSkill"));
  EXPECT_FALSE(visible("m_sLearned"));
  // The ice rain, learnt and equipped: its upgrade's costs, no equip button.
  pickRow(1);
  EXPECT_EQ(text("m_lLearnRequireLabel"), teamtest::text("strengthenSkillNeed"));
  EXPECT_EQ(text("m_lLevelRequire"), "Lv. 5");
  EXPECT_EQ(colour("m_lLevelRequire"), eng::Color3B(0, 0, 0));
  EXPECT_EQ(text("m_lCoinRequire"), teamtest::text("coin") + " 1000/");
  EXPECT_TRUE(visible("m_sLearned"));
  EXPECT_FALSE(visible("m_mLearnSkill"));
  EXPECT_TRUE(visible("m_mStrengthenSkill"));
  EXPECT_FALSE(visible("m_mEquipSkill"));
}

TEST_F(Skills, SevenSkillsMakeAListThatFillsFromTheBottom) {
  pb::PBPlayerInfo info = skillPlayer();
  addSkills(info, 1, {{311, false, 0}, {316, false, 0}, {331, false, 0}, {336, false, 0}, {301, false, 0}});
  openSkills(info);
  ASSERT_EQ(skills()->rows().size(), 7u);
  EXPECT_EQ(skills()->listView()->getContentSize(), eng::Size(148, 238));
  std::vector<float> heights;
  for (CMySkillButtonLayer* row : skills()->rows()) heights.push_back(row->getPositionY());
  EXPECT_EQ(heights, (std::vector<float>{204, 170, 136, 102, 68, 34, 0}));
}

TEST_F(Skills, ASkillIsLearntThenEquippedIntoTheEmptySlotAndTheTeamShowsIt) {
  openSkills(skillPlayer(5000, 10));
  pressSkills("learnSkillCallback");
  auto learn = skillRequest();
  ASSERT_TRUE(learn.has_value());
  expectRequest(*learn, 1, 326, pb::LEARN, -1);
  EXPECT_TRUE(skills()->isWaiting());
  EXPECT_FALSE(menuEnabled("m_mMenu", skills()));
  pressSkills("learnSkillCallback");
  EXPECT_FALSE(skillRequest(20).has_value());  // one request at a time
  answer(*learn, pb::SPRITE_SKILL_LEARN_RESPONSE);
  expectIdle();
  EXPECT_EQ(me().gold, 4200);
  EXPECT_EQ(runes(), 8);
  EXPECT_EQ(skillOf(1, 1).level, 1);
  EXPECT_TRUE(toastShown(CTools::formatString("spriteSkillLearnSuccess", "水流冲击I")));
  // Both learnt now, in the creature's order; row 0 stays selected and holds the ice rain.
  EXPECT_EQ(listed(), (std::vector<int>{321, 326}));
  EXPECT_EQ(skills()->selectedSkillIndex(), 0);
  pickRow(1);
  EXPECT_TRUE(visible("m_mEquipSkill"));
  pressSkills("equipSkillCallback");
  auto equip = skillRequest();
  ASSERT_TRUE(equip.has_value());
  expectRequest(*equip, 1, 326, pb::EQUIP, -1);
  answer(*equip, pb::SPRITE_SKILL_EQUIP_RESPONSE);
  ASSERT_TRUE(pump([&] { return screen() == "CSpriteLayer"; }));
  settle(1);
  EXPECT_TRUE(skillOf(1, 1).active);
  EXPECT_TRUE(skillOf(1, 0).active);
  EXPECT_TRUE(toastShown(CTools::formatString("spriteSkillEquipSuccess", "水流冲击I")));
  // The battle slots observe again and show both equipped skills.
  EXPECT_EQ(CProtocolClient::sharedProtocolClient()->getObserver(), static_cast<IObserver*>(slots()));
  EXPECT_EQ(slots()->skillArea().shownCount(), 2);
}

TEST_F(Skills, EquippingFromAFilledSlotReplacesItsSkill) {
  // The gold-horn beast, opened from its first slot (the gold blade II): its gold light equipped in its place.
  openSkills(skillPlayer(), 0, "m_mFirstSkill");
  EXPECT_TRUE(visible("m_lCurrentSkillName"));
  EXPECT_EQ(text("m_lCurrentSkillName"), "金刃斩II");
  EXPECT_EQ(listed(), (std::vector<int>{302, 306}));
  pickRow(1);
  pressSkills("equipSkillCallback");
  auto equip = skillRequest();
  ASSERT_TRUE(equip.has_value());
  expectRequest(*equip, 0, 306, pb::EQUIP, 302);
  answer(*equip, pb::SPRITE_SKILL_EQUIP_RESPONSE);
  ASSERT_TRUE(pump([&] { return screen() == "CSpriteLayer"; }));
  EXPECT_TRUE(skillOf(0, 1).active);
  EXPECT_FALSE(skillOf(0, 0).active);
}

TEST_F(Skills, AnUpgradeTakesTheNextLevelsCostsAndKeepsTheRow) {
  openSkills(skillPlayer(5000, 10));
  pickRow(1);
  pressSkills("strengthenSkillCallback");
  auto upgrade = skillRequest();
  ASSERT_TRUE(upgrade.has_value());
  expectRequest(*upgrade, 1, 321, pb::UPGRADE, -1);
  answer(*upgrade, pb::SPRITE_SKILL_UPGRADE_RESPONSE);
  expectIdle();
  EXPECT_EQ(skillOf(1, 0).skillId, 322);
  EXPECT_EQ(skillOf(1, 0).level, 2);
  EXPECT_EQ(me().gold, 4000);
  EXPECT_EQ(runes(), 8);
  EXPECT_EQ(skills()->selectedRow(), skills()->rows()[1]);
  EXPECT_EQ(skills()->rows()[1]->nameLabel()->getString(), "冰雨II");
  EXPECT_EQ(text("m_lName"), "冰雨II");
  EXPECT_EQ(text("m_lCoinRequire"), teamtest::text("coin") + " 1500/");
  EXPECT_TRUE(toastShown(CTools::formatString("spriteSkillStrenSuccess", "冰雨II")));
}

struct LackCase {
  const char* what;
  int gold, runes, level;
  bool upgrade;
  const char* toastKey;   // a toast, or
  const char* dialogKey;  // the buy-runes dialog
};

TEST_F(Skills, WhatIsLackingIsSaidAndNothingIsSent) {
  const LackCase cases[] = {
      {"learning without the coins", 700, 10, 8, false, "spriteSkillLearnLackCoin", nullptr},
      {"learning without the runes", 5000, 1, 8, false, nullptr, "spriteSkillLearnLackRunes"},
      {"an upgrade below its level", 5000, 10, 9, true, "spriteSKillStrenLackLevel", nullptr},
      {"an upgrade without the coins", 900, 10, 8, true, "spriteSKillStrenLackCoin", nullptr},
      {"an upgrade without the runes", 5000, 1, 8, true, nullptr, "spriteSkillStrenLackRunes"},
  };
  for (const LackCase& c : cases) {
    SCOPED_TRACE(c.what);
    restart();
    pb::PBPlayerInfo info = skillPlayer(c.gold, c.runes, c.level);
    // Below level 10 the ice rain III is out of reach: the case upgrades an ice rain II.
    if (c.level == 9) info.mutable_sprites(1)->mutable_skills(0)->set_skillid(322);
    if (c.level == 9) info.mutable_sprites(1)->mutable_skills(0)->set_level(2);
    openSkills(info);
    if (c.upgrade) pickRow(1);
    pressSkills(c.upgrade ? "strengthenSkillCallback" : "learnSkillCallback");
    if (c.toastKey) {
      EXPECT_TRUE(toastShown(teamtest::text(c.toastKey)));
    }
    if (c.dialogKey) {
      EXPECT_EQ(dialogText(), teamtest::text(c.dialogKey));
      EXPECT_FALSE(menuEnabled("m_mMenu", skills()));
      tapNode(findMember(firstOf<CDialogLayer>(scene()), "m_pMenuItemClose"));
      settle(1);
      EXPECT_EQ(dialogCount(), 0);
    }
    EXPECT_FALSE(skillRequest(20).has_value());
    expectIdle();
  }
}

TEST_F(Skills, MissingRunesLeadToTheShopAndBackTheDetailsShowWhatWasBought) {
  openSkills(skillPlayer(5000, 1));
  pressSkills("learnSkillCallback");
  tapNode(findMember(firstOf<CDialogLayer>(scene()), "m_pMenuItemOk"));
  ASSERT_TRUE(pump([&] { return screen() == "CShopLayer"; }));
  CPbModel::sharedPbModel()->addItem(kRunes, 4, false);
  harness().director().popScene();
  ASSERT_TRUE(pump([&] { return screen() == "CSkillLayer"; }));
  settle(1);
  EXPECT_EQ(text("m_lUserRune"), "5");
  EXPECT_EQ(colour("m_lUserRune"), eng::Color3B(0, 0, 0));
  expectIdle();
}

struct RefusalCase {
  const char* what;
  pb::PBPayloadType answer;
  int code;
  const char* toastKey;
};

TEST_F(Skills, ARefusalChangesNothingAndSaysWhy) {
  const RefusalCase cases[] = {
      {"a refused learn", pb::SPRITE_SKILL_LEARN_RESPONSE, pb::BAD_REQUEST_NOT_ENOUGH_MONEY, "spriteSkillLearnFail"},
      {"a bad request", pb::BAD_REQUEST_RESPONSE, pb::BAD_REQUEST, "badRequest"},
  };
  for (const RefusalCase& c : cases) {
    SCOPED_TRACE(c.what);
    restart();
    openSkills(skillPlayer());
    pressSkills("learnSkillCallback");
    auto request = skillRequest();
    ASSERT_TRUE(request.has_value());
    answer(*request, c.answer, c.code);
    EXPECT_TRUE(toastShown(teamtest::text(c.toastKey)));
    EXPECT_EQ(skillOf(1, 1).level, 0);
    EXPECT_EQ(me().gold, 5000);
    EXPECT_EQ(runes(), 10);
    expectIdle();
    EXPECT_EQ(skills()->pendingCount(), 0u);
  }
}

TEST_F(Skills, AnswersToNothingAskedAndAnswersAfterANewPlayerRecordChangeNothing) {
  openSkills(skillPlayer());
  ASSERT_TRUE(m_game.sendPacket(pb::SPRITE_SKILL_LEARN_RESPONSE, nullptr, 0));
  EXPECT_TRUE(pump([&] { return logged("CSkillLayer::cfUpdate  reply 14 (code 0) answers no request"); }));
  EXPECT_EQ(skillOf(1, 1).level, 0);
  pressSkills("learnSkillCallback");
  auto request = skillRequest();
  ASSERT_TRUE(request.has_value());
  // A reconnect's enter-game brings a new record before the answer.
  pb::PBPlayerInfo fresh = skillPlayer(3000, 4);
  deliverEnterGame(&fresh, false, false);
  settle(1);
  expectIdle();
  EXPECT_EQ(listed(), (std::vector<int>{326, 321}));
  EXPECT_EQ(text("m_lUserCoin"), "3000");
  answer(*request, pb::SPRITE_SKILL_LEARN_RESPONSE);
  EXPECT_EQ(skillOf(1, 1).level, 0);
  EXPECT_EQ(me().gold, 3000);
  EXPECT_EQ(runes(), 4);
}

TEST_F(Skills, TheSkillGuideLearnsEquipsUpgradesAndGoesHome) {
  // The guide leads to the gold-horn beast's first skill slot; its gold light is not learnt yet.
  pb::PBPlayerInfo info = teamPlayer(12, {{11, 12, 1}, {31, 8, 2}});
  info.set_gold(5000);
  addSkills(info, 0, {{306, false, 0}, {302, true, 2}});
  pb::PBItemInfo* stack = info.add_playercommodities();
  stack->set_itemid(kRunes);
  stack->set_itemcount(10);
  loadAllTables();
  enterHome(info);
  CRunTimeData* rt = CRunTimeData::sharedRunTimeData();
  rt->setDataInt(CRunTimeData::RT_GUIDE_ID, 5);
  rt->setDataInt(CRunTimeData::RT_GUIDE_STEP, 0);
  home()->restoreState();
  tap("spriteTreeCallback");
  ASSERT_TRUE(pump([&] { return screen() == "CSpriteLayer"; }));
  settle(2);
  tapSlot(0);
  press("m_mFirstSkill");
  ASSERT_TRUE(pump([&] { return screen() == "CSkillLayer"; }));
  settle(1);
  EXPECT_EQ(rt->getDataInt(CRunTimeData::RT_GUIDE_STEP), 3);
  EXPECT_EQ(enabledItems("m_mMenu", skills()), std::vector<std::string>{"m_mLearnSkill"});
  pressSkills("learnSkillCallback");
  answer(*skillRequest(), pb::SPRITE_SKILL_LEARN_RESPONSE);
  EXPECT_EQ(rt->getDataInt(CRunTimeData::RT_GUIDE_STEP), 4);
  EXPECT_EQ(enabledItems("m_mMenu", skills()), std::vector<std::string>{"m_mEquipSkill"});
  // Picking another row keeps the guide's one button.
  pickRow(1);
  EXPECT_EQ(enabledItems("m_mMenu", skills()), std::vector<std::string>{"m_mEquipSkill"});
  pickRow(0);
  pressSkills("equipSkillCallback");
  auto equip = skillRequest();
  ASSERT_TRUE(equip.has_value());
  expectRequest(*equip, 0, 306, pb::EQUIP, 302);
  answer(*equip, pb::SPRITE_SKILL_EQUIP_RESPONSE);
  // The screen stays for the upgrade.
  EXPECT_EQ(screen(), "CSkillLayer");
  EXPECT_EQ(rt->getDataInt(CRunTimeData::RT_GUIDE_STEP), 5);
  EXPECT_EQ(enabledItems("m_mMenu", skills()), std::vector<std::string>{"m_mStrengthenSkill"});
  pressSkills("strengthenSkillCallback");
  auto upgrade = skillRequest();
  ASSERT_TRUE(upgrade.has_value());
  expectRequest(*upgrade, 0, 306, pb::UPGRADE, -1);
  answer(*upgrade, pb::SPRITE_SKILL_UPGRADE_RESPONSE);
  EXPECT_EQ(rt->getDataInt(CRunTimeData::RT_GUIDE_ID), 0);
  EXPECT_FALSE(menuEnabled("m_mMenu", skills()));
  const std::vector<std::string> shown = prompts();
  EXPECT_NE(std::find(shown.begin(), shown.end(), teamtest::text("guidePetSkillEnd")), shown.end());
  advance(4.2f);
  ASSERT_TRUE(pump([&] { return screen() == "CHomeLayer"; }));
  EXPECT_EQ(harness().stackDepth(), 1u);
}

}  // namespace
