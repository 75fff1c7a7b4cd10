// The rage-skill panel, opened as a player does from the character sheet's rage-skill button (the
// player's four rage skills) and from a creature's detail panel on the team screen (that
// creature's): what it shows learned and equipped, a skill learned for ingots after the price
// dialog, the shop offered when ingots are short, a learned one equipped in place of the one
// before, the owner told, the requests checked field by field, and the way back.
#include <algorithm>

#include "CDialogLayer.h"
#include "CPersonalInfoLayer.h"
#include "CProtocolClient.h"
#include "CRageSkillLayer.h"
#include "CTools.h"
#include "CUserFrameLayer.h"
#include "TeamTestKit.h"
#include "Touchable.h"

using namespace teamtest;

namespace {

// A player skill of the record: id, active, level.
void addPlayerSkill(pb::PBPlayerInfo& info, int skillId, bool active, int level) {
  pb::PBPlayerSkill* skill = info.add_playerskills();
  skill->set_skillid(skillId);
  skill->set_active(active);
  skill->set_level(level);
}

// The player of the sheet's cases: level 20, 300 ingots, the four rage skills with the levels given
// (-1: not in the record) and the one at `equipped` (or none) active.
pb::PBPlayerInfo ragePlayer(const std::vector<int>& levels, int equipped, int ingots = 300) {
  pb::PBPlayerInfo info = teamPlayer(20, {{11, 12, 1}}, 4, 10, ingots);
  addPlayerSkill(info, 1, true, 1);
  for (size_t slot = 0; slot < levels.size(); ++slot)
    if (levels[slot] >= 0)
      addPlayerSkill(info, CRageSkillLayer::PLAYER_SKILL_IDS[slot], static_cast<int>(slot) == equipped, levels[slot]);
  return info;
}

class RageSkills : public TeamFlowTest {
protected:
  CRageSkillLayer* panel() const { return firstOf<CRageSkillLayer>(scene()); }
  CPersonalInfoLayer* sheet() const { return firstOf<CPersonalInfoLayer>(scene()); }
  void openFromSheet(const pb::PBPlayerInfo& info) {
    loadAllTables();
    enterHome(info);
    tapNode(findMember(userFrame(), "m_pMiiHead"));
    ASSERT_TRUE(pump([&] { return screen() == "CPersonalInfoLayer"; }));
    settle(2);
    tapNode(findMember(sheet(), "m_mRageSkill"));
    settle(2);
    ASSERT_NE(panel(), nullptr);
  }
  eng::MenuItem* item(const char* member) const { return dynamic_cast<eng::MenuItem*>(findMember(panel(), member)); }
  void tapItem(const char* member) {
    tapNode(item(member));
    settle(1);
  }
  bool enabled(const char* member) const { return item(member)->isEnabled(); }
  std::string frameOf(const char* member) const {
    return dynamic_cast<eng::SpriteNode*>(findMember(panel(), member))->displayFrameName();
  }
  std::string text(const char* member) const { return dynamic_cast<eng::Label*>(findMember(panel(), member))->getString(); }
  _PlayerSkill* playerSkill(int id) const {
    for (_PlayerSkill* skill : me().skills)
      if (skill->skillId == id) return skill;
    return nullptr;
  }
  // The dialog's OK button.
  void confirm() {
    ASSERT_NE(panel()->dialog(), nullptr);
    tapNode(findCallback(panel()->dialog(), "CRageSkillLayer::learnDialogOkCallback"));
    settle(1);
  }
};

const char* const kSkillButtons[] = {"m_mFirstRageSkill", "m_mSecondRageSkill", "m_mThirdRageSkill", "m_mFourthRageSkill"};
const char* const kLearnButtons[] = {"m_mFirstLearn", "m_mSecondLearn", "m_mThirdLearn", "m_mFourthLearn"};

TEST_F(RageSkills, TheSheetsPanelShowsWhatIsLearnedAndTheEquippedSkillChosen) {
  openFromSheet(ragePlayer({1, 0, 1, -1}, 2));
  EXPECT_FALSE(panel()->forSprite());
  EXPECT_EQ(CProtocolClient::sharedProtocolClient()->getObserver(), static_cast<IObserver*>(panel()));
  EXPECT_FALSE(menuEnabled("m_mMenu", sheet()));
  // What a finger can tap is the panel's buttons: the sheet under it, a layer that swallows the
  // touches in its box, is no button.
  const std::vector<std::string> buttons = eng::test::touchableLines(scene());
  EXPECT_EQ(std::count_if(buttons.begin(), buttons.end(),
                          [](const std::string& b) { return b.find("CPersonalInfoLayer") != std::string::npos; }),
            0);
  EXPECT_NE(std::count_if(buttons.begin(), buttons.end(),
                          [](const std::string& b) { return b.find("cb=CRageSkillLayer::") != std::string::npos; }),
            0);
  EXPECT_EQ(panel()->equippedSlot(), 2);
  EXPECT_EQ(panel()->selectedSlot(), 2);
  eng::Node* mark = findMember(panel(), "m_sEquipedIcon");
  EXPECT_TRUE(mark->isVisible());
  EXPECT_EQ(mark->getPosition(), findMember(panel(), "m_sIceCut")->getPosition());
  EXPECT_FALSE(enabled("m_mEquip"));
  EXPECT_EQ(text("m_lName"), "雷神之锤");
  EXPECT_EQ(frameOf("m_sWindCut"), "rageskill_icon_740.png");
  EXPECT_EQ(frameOf("m_sFireDragon"), "rageskill_icon_743.png");
  // Learned slots show the learned caption and cannot be learned again; a skill missing from the
  // record shows as not learned.
  const bool learnable[] = {false, true, false, true};
  for (int slot = 0; slot < 4; ++slot) EXPECT_EQ(enabled(kLearnButtons[slot]), learnable[slot]) << slot;
  EXPECT_EQ(frameOf("m_sFirstLearnLabel"), CRageSkillLayer::LEARNED_LABEL);
  EXPECT_NE(frameOf("m_sSecondLearnLabel"), CRageSkillLayer::LEARNED_LABEL);
  // Choosing a slot: a learned, unequipped one can be equipped, an unlearned one not.
  const struct {
    int slot;
    bool equip;
  } picks[] = {{0, true}, {1, false}, {3, false}, {2, false}};
  for (const auto& pick : picks) {
    tapItem(kSkillButtons[pick.slot]);
    EXPECT_EQ(panel()->selectedSlot(), pick.slot);
    EXPECT_EQ(enabled("m_mEquip"), pick.equip) << pick.slot;
    for (int slot = 0; slot < 4; ++slot) EXPECT_EQ(item(kSkillButtons[slot])->isSelected(), slot == pick.slot);
  }
  // Without an equipped skill the first slot is chosen and the mark stays hidden.
  restart();
  openFromSheet(ragePlayer({0, 0, 0, 0}, -1));
  EXPECT_EQ(panel()->selectedSlot(), 0);
  EXPECT_EQ(panel()->equippedSlot(), -1);
  EXPECT_FALSE(findMember(panel(), "m_sEquipedIcon")->isVisible());
}

TEST_F(RageSkills, ASkillIsLearnedForItsIngotsAfterThePriceDialogThenEquippedAndTheSheetTold) {
  openFromSheet(ragePlayer({0, 0, 0, 0}, -1));
  tapItem("m_mFirstLearn");
  EXPECT_EQ(dialogText(), CTools::formatString("learnrageskill", "狂暴冰封", 100));
  EXPECT_FALSE(menuEnabled("m_mMenu", panel()));
  confirm();
  auto learn = nextRequest(m_game, pb::PLAYER_SKILL_MANAGEMENT_REQUEST);
  ASSERT_TRUE(learn.has_value());
  const auto& asked = learn->as<pb::PBPlayerSkillManagementRequest>();
  EXPECT_EQ(asked.skillid(), 740);
  EXPECT_EQ(asked.operation(), pb::LEARN);
  EXPECT_FALSE(asked.has_oldskillid());
  EXPECT_TRUE(panel()->spinnerShown());
  // The spinner is up: no second request.
  tapItem("m_mSecondLearn");
  EXPECT_EQ(dialogCount(), 0);
  answer(*learn, pb::PLAYER_SKILL_LEARN_RESPONSE);
  EXPECT_FALSE(panel()->spinnerShown());
  EXPECT_EQ(me().ingots, 200);
  EXPECT_EQ(playerSkill(740)->level, 1);
  EXPECT_EQ(playerSkill(741)->level, 0);  // no other skill's record changes
  EXPECT_TRUE(panel()->learned(0));
  EXPECT_FALSE(enabled("m_mFirstLearn"));
  EXPECT_TRUE(enabled("m_mEquip"));
  EXPECT_EQ(frameOf("m_sFirstLearnLabel"), CRageSkillLayer::LEARNED_LABEL);

  tapItem("m_mEquip");
  auto equip = nextRequest(m_game, pb::PLAYER_SKILL_MANAGEMENT_REQUEST);
  ASSERT_TRUE(equip.has_value());
  EXPECT_EQ(equip->as<pb::PBPlayerSkillManagementRequest>().skillid(), 740);
  EXPECT_EQ(equip->as<pb::PBPlayerSkillManagementRequest>().operation(), pb::EQUIP);
  EXPECT_FALSE(equip->as<pb::PBPlayerSkillManagementRequest>().has_oldskillid());  // none equipped before
  answer(*equip, pb::PLAYER_SKILL_EQUIP_RESPONSE);
  EXPECT_TRUE(playerSkill(740)->active);
  EXPECT_EQ(panel()->equippedSlot(), 0);
  EXPECT_FALSE(enabled("m_mEquip"));
  EXPECT_EQ(findMember(panel(), "m_sEquipedIcon")->getPosition(), findMember(panel(), "m_sWindCut")->getPosition());
  EXPECT_EQ(dynamic_cast<eng::Label*>(findMember(sheet(), "m_lRageSkillLabel"))->getString(), "狂暴冰封");
  EXPECT_TRUE(findMember(sheet(), "m_lRageSkillLabel")->isVisible());

  // The way back: the sheet's menus, and the panel no longer hears the connection.
  tapNode(findCallback(panel(), "returnCallback"));
  settle(2);
  EXPECT_EQ(panel(), nullptr);
  EXPECT_TRUE(menuEnabled("m_mMenu", sheet()));
  EXPECT_EQ(CProtocolClient::sharedProtocolClient()->getObserver(), nullptr);
}

TEST_F(RageSkills, AnEquipNamesTheSkillItReplacesAndARefusalChangesNothing) {
  openFromSheet(ragePlayer({1, 1, 0, 0}, 0));
  tapItem("m_mSecondRageSkill");
  const struct {
    pb::PBPayloadType reply;
    int code;
  } refusals[] = {{pb::PLAYER_SKILL_EQUIP_RESPONSE, pb::BAD_REQUEST_STATE}, {pb::BAD_REQUEST_RESPONSE, pb::BAD_REQUEST}};
  for (const auto& refusal : refusals) {
    tapItem("m_mEquip");
    auto equip = nextRequest(m_game, pb::PLAYER_SKILL_MANAGEMENT_REQUEST);
    ASSERT_TRUE(equip.has_value());
    EXPECT_EQ(equip->as<pb::PBPlayerSkillManagementRequest>().skillid(), 741);
    EXPECT_EQ(equip->as<pb::PBPlayerSkillManagementRequest>().oldskillid(), 740);
    answer(*equip, refusal.reply, refusal.code);
    EXPECT_FALSE(panel()->spinnerShown());
    EXPECT_EQ(panel()->equippedSlot(), 0);
    EXPECT_TRUE(playerSkill(740)->active);
    EXPECT_FALSE(playerSkill(741)->active);
    // The refusal is told; closing it frees the panel.
    EXPECT_EQ(dialogText(), teamtest::text("badRequest"));
    tapNode(findCallback(panel()->dialog(), "CRageSkillLayer::cfRemoveDialog"));
    settle(1);
    EXPECT_EQ(dialogCount(), 0);
    EXPECT_TRUE(menuEnabled("m_mMenu", panel()));
  }
  tapItem("m_mEquip");
  auto equip = nextRequest(m_game, pb::PLAYER_SKILL_MANAGEMENT_REQUEST);
  ASSERT_TRUE(equip.has_value());
  // An answer of another kind is not this request's.
  answer(*equip, pb::PLAYER_SKILL_LEARN_RESPONSE);
  EXPECT_TRUE(panel()->spinnerShown());
  m_game.sendPacket(pb::PLAYER_SKILL_EQUIP_RESPONSE, pb::PBPlayerSkillManagementRequest(), pb::OK);
  ASSERT_TRUE(pump([&] { return !panel()->spinnerShown(); }));
  EXPECT_FALSE(playerSkill(740)->active);
  EXPECT_TRUE(playerSkill(741)->active);
  EXPECT_EQ(panel()->equippedSlot(), 1);
}

TEST_F(RageSkills, ASkillAboveThePlayersLevelNamesTheLevelItNeedsAndSendsNothing) {
  openFromSheet(ragePlayer({0, 0, 0, 0}, -1, 5000));  // level 20
  const struct {
    const char* button;
    int level;
  } cases[] = {{"m_mThirdLearn", 30}, {"m_mFourthLearn", 40}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.button);
    tapItem(c.button);
    EXPECT_EQ(dialogText(), teamtest::text("requirelevel") + ": " + std::to_string(c.level));
    EXPECT_EQ(findCallback(panel()->dialog(), "CRageSkillLayer::learnDialogOkCallback"), nullptr);
    tapNode(findCallback(panel()->dialog(), "CRageSkillLayer::cfRemoveDialog"));
    settle(1);
    EXPECT_TRUE(noRequest(pb::PLAYER_SKILL_MANAGEMENT_REQUEST));
    EXPECT_TRUE(menuEnabled("m_mMenu", panel()));
  }
  // The level reached: the price dialog.
  me().level = 30;
  tapItem("m_mThirdLearn");
  EXPECT_EQ(dialogText(), CTools::formatString("learnrageskill", "雷神之锤", 300));
}

// A learn whose spinner gave up stays owed below the panel: the panel asks for another skill, the
// late answer to the first changes nothing here (its skill is not shown learnt, its ingots not
// taken, the second's spinner stays). The server learnt the first, so the 100 ingots left refuse
// the second, which is told; the record asked again brings the first skill and its price.
TEST_F(RageSkills, ALearnGivenUpAfterTheSpinnersWaitLeavesThePanelToTheNextLearnsOwnAnswer) {
  openFromSheet(ragePlayer({0, 0, 0, 0}, -1));
  tapItem("m_mFirstLearn");
  confirm();
  auto first = nextRequest(m_game, pb::PLAYER_SKILL_MANAGEMENT_REQUEST);
  ASSERT_TRUE(first.has_value());
  advance(46);
  EXPECT_FALSE(panel()->spinnerShown());
  EXPECT_TRUE(menuEnabled("m_mMenu", panel()));
  EXPECT_EQ(panel()->requestsUnanswered(), 0u);
  tapItem("m_mSecondLearn");
  confirm();
  auto second = nextRequest(m_game, pb::PLAYER_SKILL_MANAGEMENT_REQUEST);
  ASSERT_TRUE(second.has_value());
  EXPECT_EQ(second->as<pb::PBPlayerSkillManagementRequest>().skillid(), 741);
  EXPECT_EQ(panel()->requestsUnanswered(), 1u);
  answer(*first, pb::PLAYER_SKILL_LEARN_RESPONSE);
  EXPECT_TRUE(logged("which no screen waits for"));
  EXPECT_EQ(me().ingots, 300);
  EXPECT_FALSE(panel()->learned(0));
  EXPECT_TRUE(panel()->spinnerShown());  // the second still waits
  EXPECT_EQ(dialogCount(), 0);
  answer(*second, pb::BAD_REQUEST_RESPONSE, pb::BAD_REQUEST_NOT_ENOUGH_INGOTS);
  EXPECT_FALSE(panel()->spinnerShown());
  EXPECT_EQ(dialogText(), teamtest::text("vcoinlack"));
  EXPECT_EQ(me().ingots, 300);
  EXPECT_FALSE(panel()->learned(1));
  EXPECT_EQ(panel()->requestsUnanswered(), 0u);
  const pb::PBPlayerInfo server = ragePlayer({1, 0, 0, 0}, -1, 100);
  answerRecordAskedAgain(m_game, &server);
  EXPECT_EQ(me().ingots, 100);
  ASSERT_NE(playerSkill(740), nullptr);
  EXPECT_EQ(playerSkill(740)->level, 1);
  EXPECT_EQ(playerSkill(741)->level, 0);
  EXPECT_TRUE(panel()->learned(0));
  EXPECT_FALSE(panel()->learned(1));
  EXPECT_EQ(dialogCount(), 1);
}

TEST_F(RageSkills, ShortIngotsOfferTheShopAndSendNothing) {
  openFromSheet(ragePlayer({0, 0, 0, 0}, -1, 150));
  tapItem("m_mSecondLearn");  // 200 ingots
  confirm();
  EXPECT_EQ(dialogText(), teamtest::text("vcoinlack"));
  EXPECT_TRUE(noRequest(pb::PLAYER_SKILL_MANAGEMENT_REQUEST));
  tapNode(findCallback(panel()->dialog(), "CRageSkillLayer::cfOpenShop"));
  ASSERT_TRUE(pump([&] { return screen() == "CShopLayer"; }));
}

TEST_F(RageSkills, ACreaturesPanelLearnsAndEquipsItsOwnSkillsAndTellsItsColumn) {
  pb::PBPlayerInfo record = teamPlayer(12, {{11, 12, 1}, {31, 8, 2}}, 4, 10, 300);
  addSkills(record, 1, {{302, true, 1}, {737, false, 1}, {736, false, 0}});
  openTeam(record);
  tapSlot(1);
  press("m_mRageSkill");
  settle(2);
  ASSERT_NE(panel(), nullptr);
  EXPECT_TRUE(panel()->forSprite());
  EXPECT_EQ(panel()->spriteIndex(), 1);
  EXPECT_EQ(panel()->getParent(), slots());
  EXPECT_FALSE(menuEnabled("m_mMenu", slots()));
  EXPECT_EQ(frameOf("m_sWindCut"), "rageskill_icon_736.png");
  EXPECT_TRUE(panel()->learned(1));
  EXPECT_FALSE(panel()->learned(0));
  tapItem("m_mFirstLearn");
  confirm();
  auto learn = nextRequest(m_game, pb::SPRITE_SKILL_MANAGEMENT_REQUEST);
  ASSERT_TRUE(learn.has_value());
  const auto& asked = learn->as<pb::PBSpriteSkillManagementRequest>();
  EXPECT_EQ(asked.spriteindex(), 1);
  EXPECT_EQ(asked.skillid(), 736);
  EXPECT_EQ(asked.operation(), pb::LEARN);
  answer(*learn, pb::SPRITE_SKILL_LEARN_RESPONSE);
  EXPECT_EQ(me().ingots, 200);
  EXPECT_EQ(me().sprites[1]->skills[2]->level, 1);
  tapItem("m_mEquip");
  auto equip = nextRequest(m_game, pb::SPRITE_SKILL_MANAGEMENT_REQUEST);
  ASSERT_TRUE(equip.has_value());
  EXPECT_EQ(equip->as<pb::PBSpriteSkillManagementRequest>().skillid(), 736);
  EXPECT_FALSE(equip->as<pb::PBSpriteSkillManagementRequest>().has_oldskillid());
  answer(*equip, pb::SPRITE_SKILL_EQUIP_RESPONSE);
  EXPECT_TRUE(me().sprites[1]->skills[2]->active);
  EXPECT_TRUE(me().sprites[1]->skills[0]->active);  // the ordinary skill stays equipped
  EXPECT_EQ(label("m_lRageskill"), "龙炎怒");
  EXPECT_TRUE(shown("m_lRageskill", info()));
  tapNode(findCallback(panel(), "returnCallback"));
  settle(2);
  EXPECT_EQ(panel(), nullptr);
  EXPECT_TRUE(menuEnabled("m_mMenu", slots()));
  EXPECT_TRUE(menuEnabled("m_mMenu", info()));
  EXPECT_EQ(CProtocolClient::sharedProtocolClient()->getObserver(), static_cast<IObserver*>(slots()));
}

}  // namespace
