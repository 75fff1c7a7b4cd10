// The player's skill list, opened from a skill slot of the character sheet: which skills are
// listed and in what order, the chosen skill's details and requirements, learning, upgrading and
// equipping (the requests checked field by field, what each answer pays and changes), the rune
// dialog that leads to the shop, refusals, and the way back to the sheet.
#include "CDialogLayer.h"
#include "CMyPersonalSkillButtonLayer.h"
#include "CPersonalInfoLayer.h"
#include "CPersonalSkillLayer.h"
#include "CProtocolClient.h"
#include "CTools.h"
#include "CUserFrameLayer.h"
#include "BagTestKit.h"

using namespace bagtest;

namespace {

// One skill of the player record, filled by position: {1, 1, true, false} is skill 1 at level 1,
// equipped and not hidden. Level 0 stands for a skill the player has but has not learned, so
// reordering the fields would silently change the records below.
struct SkillSpec {
  int skillId;
  int level;
  bool active;
  bool hidden;
};

// A player of the level with the skills, coins and runes (item 6).
pb::PBPlayerInfo skillPlayer(int level, const std::vector<SkillSpec>& skills, int gold = 5000, int runes = 4) {
  pb::PBPlayerInfo info = bagPlayer(level, {});
  info.set_gold(gold);
  // With zero runes no stack is added at all, so the record has no entry for item 6 instead of an
  // entry with quantity 0.
  if (runes > 0) addStacks(info.mutable_playercommodities(), {{6, runes}});
  // The skills go in exactly as given. The tests rely on that order, since the list keeps it
  // within the unlearned and within the learned skills.
  for (const SkillSpec& spec : skills) {
    pb::PBPlayerSkill* skill = info.add_playerskills();
    skill->set_skillid(spec.skillId);
    skill->set_level(spec.level);
    skill->set_active(spec.active);
    skill->set_hidden(spec.hidden);
  }
  return info;
}

// Drives the real screens by taps, and reads results from two sides: the labels and rows of the
// list, and the player record behind them. A test calls openList first, then usually choose, press
// and answer. The accessors search the current scene on each call, so they stay right when a
// screen is replaced.
class PersonalSkills : public BagFlowTest {
protected:
  // The sheet from the head picture, then the list from one of its skill slots.
  void openList(const pb::PBPlayerInfo& info, const char* slot) {
    enterHome(info);
    // A fatal assertion inside a helper only leaves that helper. Without this check the taps below
    // would go on with no home screen.
    if (HasFatalFailure()) return;
    tapNode(findMember(userFrame(), "m_pMiiHead"));
    // The change of screen takes some frames, so each step waits for the new screen's name before
    // it looks for that screen's nodes.
    ASSERT_TRUE(pump([&] { return screen() == "CPersonalInfoLayer"; }));
    settle(2);
    tapNode(findMember(sheet(), slot));
    ASSERT_TRUE(pump([&] { return screen() == "CPersonalSkillLayer"; }));
    settle(2);
  }
  CPersonalInfoLayer* sheet() const { return firstOf<CPersonalInfoLayer>(scene()); }
  CPersonalSkillLayer* list() const { return firstOf<CPersonalSkillLayer>(scene()); }
  // The ids in the order of getRows, which is top to bottom: the position checks below place row 0
  // highest.
  std::vector<int> listed() const {
    std::vector<int> ids;
    for (CMyPersonalSkillButtonLayer* row : list()->getRows()) ids.push_back(row->getSkillInfo()->skillId);
    return ids;
  }
  // Taps the row's button as a player would, and returns at once after the tap so that the loop
  // does not go on over rows the choice may have touched. An id that is not listed fails the test,
  // but the caller still runs on, because FAIL leaves only this helper.
  void choose(int skillId) {
    for (CMyPersonalSkillButtonLayer* row : list()->getRows())
      if (row->getSkillInfo()->skillId == skillId) {
        tapNode(row->getButton());
        settle(1);
        return;
      }
    FAIL() << "no row for skill " << skillId;
  }
  // Gives 0 when nothing is selected, a value no skill in these records uses.
  int selected() const { return list()->getSelectedSkill() ? list()->getSelectedSkill()->skillId : 0; }
  // Reads the text whether or not the label is visible. "(none)" means there is no such label,
  // which keeps a missing node apart from one whose text was emptied.
  std::string label(const char* member) const {
    auto* node = dynamic_cast<eng::Label*>(findMember(list(), member));
    return node ? node->getString() : "(none)";
  }
  // Looks at the node's own visible flag only. A node under a hidden parent would still count as
  // shown.
  bool shown(const char* member) const {
    eng::Node* node = findMember(list(), member);
    return node && node->isVisible();
  }
  // Taps the button, then waits for a skill request to reach the fake server. An empty result
  // means none came within maxFrames, so tests that expect silence pass a small count such as 3 or
  // 30 instead of sitting out the full 600.
  std::optional<RecordedRequest> press(const char* callback, int maxFrames = 600) {
    tapNode(findCallback(list(), callback));
    return nextRequest(m_game, pb::PLAYER_SKILL_MANAGEMENT_REQUEST, maxFrames);
  }
  // Passes no message with the answer, only its type and code. The new gold, runes and levels the
  // tests then see are therefore worked out by the client itself from the request it sent.
  void answer(const RecordedRequest& request, pb::PBPayloadType type, int code = 0) {
    replyAndSettle(m_game, request, type, nullptr, code);
  }
  _PlayerInfo& me() const { return *CPbModel::sharedPbModel()->player(); }
  std::string lastToast() const {
    const std::vector<std::string> shown = toasts();
    return shown.empty() ? "(no toast)" : shown.back();
  }
  // Searches by id and gives null when there is none. An upgrade changes the id, so a pointer or
  // id taken before it should not be relied on afterwards.
  _PlayerSkill* skill(int skillId) const {
    for (_PlayerSkill* each : me().skills)
      if (each->skillId == skillId) return each;
    return nullptr;
  }
  // The expected names, costs and texts come from the same table the screen reads, so most edits
  // to the table do not break these tests. The prices and level requirements are written out as
  // numbers.
  static const _CharacterSkillDataCfg* row(int skillId) {
    return CConfig::sharedConfig()->getCharacterSkillDataCfg(static_cast<unsigned>(skillId));
  }
};

TEST_F(PersonalSkills, AnEmptySlotListsTheSkillsOfItsKindNotLearnedFirst) {
  // Eight skills, of which three may appear. 11 and 740 are of other kinds, 9 needs level 15 while
  // the player has 10, 21 is hidden and 999 has no table row. That leaves 6 and 23, not learned,
  // and then 1, learned.
  openList(skillPlayer(10, {{1, 1, true, false},
                            {6, 0, false, false},
                            {11, 0, false, false},    // assist
                            {740, 1, false, false},   // rage
                            {9, 0, false, false},     // needs level 15
                            {21, 0, false, true},     // hidden
                            {999, 1, false, false},   // no table row
                            {23, 0, false, false}}),
           "m_mMajorSkillSecond");
  ASSERT_NE(list(), nullptr);
  EXPECT_EQ(list()->getKind(), CPersonalSkillLayer::KIND_MAJOR);
  // Skill 1 is the only equipped major skill and fills the first slot, so the second slot has no
  // current skill and its name label is hidden.
  EXPECT_EQ(list()->getCurrentSkill(), nullptr);
  EXPECT_FALSE(shown("m_lCurrentSkillName"));
  // The cast matters: with several base classes the address of the observer part can differ from
  // that of the layer. The list has to be the observer while it is open, since it handles the
  // answers to its own requests.
  EXPECT_EQ(CProtocolClient::sharedProtocolClient()->getObserver(), static_cast<IObserver*>(list()));
  EXPECT_EQ(listed(), (std::vector<int>{6, 23, 1}));
  // Three rows in a view of 175 stand from its top.
  EXPECT_EQ(list()->getScrollView()->getContentSize().height, 175.0f);
  // Rows are 34 high and hang from the top of the 175 view: 175 - 34 = 141 for the first, then 107
  // and 73.
  for (int i = 0; i < 3; ++i)
    EXPECT_EQ(list()->getRows()[static_cast<size_t>(i)]->getPosition(), eng::Point(14, 141 - 34.0f * i)) << i;
  // The first row is chosen: a skill not learned, with what learning it costs.
  EXPECT_EQ(selected(), 6);
  const _CharacterSkillDataCfg* ice = row(6);
  EXPECT_EQ(label("m_lName"), ice->name);
  // This is the level the player has, 0 for a skill not learned. The "Lv. 1" expected further down
  // is the player level that learning asks for.
  EXPECT_EQ(label("m_lLevel"), "Lv.0");
  EXPECT_EQ(label("m_lAttack"), text("attack") + ": " + std::to_string(ice->power));
  EXPECT_EQ(label("m_lType"), text("skilltype") + ": " + text("majorskill"));
  EXPECT_EQ(label("m_lTarget"), CTools::formatString("enemytarget", ice->targetCount));
  EXPECT_EQ(label("m_lCostMana"), text("cost") + ": " + std::to_string(ice->manaCost) + text("mana"));
  EXPECT_EQ(label("m_lDescr"), ice->text34);
  EXPECT_EQ(label("m_lLearnRequireLabel"), text("learnSkillNeed"));
  EXPECT_EQ(label("m_lLevelRequire"), "Lv. 1");
  // The price and what the player holds are two labels side by side, read together as 600/5000.
  // The slash belongs to the price label.
  EXPECT_EQ(label("m_lCoinRequire"), text("coin") + " 600/");
  EXPECT_EQ(label("m_lUserCoin"), "5000");
  EXPECT_EQ(label("m_lRuneRequire"), text("runes") + " x1/");
  EXPECT_EQ(label("m_lUserRune"), "4");
  // An unlearned skill offers learning alone. It can be neither strengthened nor equipped before
  // that, even though the slot it was opened from is empty.
  EXPECT_TRUE(shown("m_mLearnSkill"));
  EXPECT_FALSE(shown("m_mStrengthenSkill"));
  EXPECT_FALSE(shown("m_mEquipSkill"));
  EXPECT_FALSE(shown("m_sLearned"));
  EXPECT_FALSE(shown("m_sNature"));
  // The equipped skill: its next level's price, no equip button.
  choose(1);
  // For a learned skill the same labels change their meaning, from the price of learning to the
  // price of the next level: 1200 coins and 2 runes from player level 5.
  EXPECT_EQ(label("m_lLearnRequireLabel"), text("strengthenSkillNeed"));
  EXPECT_EQ(label("m_lLevelRequire"), "Lv. 5");
  EXPECT_EQ(label("m_lCoinRequire"), text("coin") + " 1200/");
  EXPECT_EQ(label("m_lRuneRequire"), text("runes") + " x2/");
  EXPECT_TRUE(shown("m_sLearned"));
  EXPECT_FALSE(shown("m_mLearnSkill"));
  EXPECT_TRUE(shown("m_mStrengthenSkill"));
  EXPECT_FALSE(shown("m_mEquipSkill"));
  // Back to the sheet, whose menus work again.
  tap("returnCallback");
  ASSERT_TRUE(pump([&] { return screen() == "CPersonalInfoLayer"; }));
  EXPECT_TRUE(menuEnabled("m_mMenu", sheet()));
}

TEST_F(PersonalSkills, LearningSendsTheSkillPaysItsPriceOnceAndMovesItAmongTheLearned) {
  // The list opens as 6, 21, 1, so skill 6 is the one selected without a tap.
  openList(skillPlayer(10, {{1, 1, true, false}, {6, 0, false, false}, {21, 0, false, false}}), "m_mMajorSkillSecond");
  auto request = press("learnSkillCallback");
  ASSERT_TRUE(request.has_value());
  const auto& sent = request->as<pb::PBPlayerSkillManagementRequest>();
  EXPECT_EQ(sent.skillid(), 6);
  EXPECT_EQ(sent.operation(), pb::LEARN);
  // The old skill is named only when equipping, as nothing is replaced by learning.
  EXPECT_FALSE(sent.has_oldskillid());
  EXPECT_TRUE(list()->isWaiting());
  EXPECT_FALSE(menuEnabled("m_mMenu", list()));
  // Pressed again before the answer: nothing more goes out.
  list()->learnSkillCallback(nullptr);
  // The callback is called directly above because the menu is already off and would swallow a tap.
  // This proves that the handler itself refuses a second request while one is out.
  settle(2);
  EXPECT_EQ(m_game.countRequests(pb::PLAYER_SKILL_MANAGEMENT_REQUEST), 1);
  answer(*request, pb::PLAYER_SKILL_LEARN_RESPONSE);
  // One price is taken: 600 coins leave 4400, and one rune of four leaves 3.
  EXPECT_EQ(me().gold, 5000 - 600);
  EXPECT_EQ(held(6), 3);
  EXPECT_EQ(skill(6)->level, 1);
  // The record's order is 1, 6, 21. Once 6 is learned only 21 is left in the unlearned group,
  // followed by 1 and 6 in record order. Skill 6 stood in row 0, and row 0 now holds 21, which is
  // why the selection changes to that skill.
  EXPECT_EQ(listed(), (std::vector<int>{21, 1, 6}));
  EXPECT_EQ(selected(), 21);  // the row at the same place
  EXPECT_TRUE(menuEnabled("m_mMenu", list()));
  EXPECT_EQ(lastToast(), CTools::formatString("playerSkillLearnSuccess", row(6)->name.c_str()));
  // A second answer changes nothing.
  answer(*request, pb::PLAYER_SKILL_LEARN_RESPONSE);
  // Had the repeated answer been applied, the gold would be 3800 and the runes 2. The list matches
  // an answer to an outstanding request and logs one that has none.
  EXPECT_EQ(me().gold, 4400);
  EXPECT_EQ(held(6), 3);
  EXPECT_TRUE(logged("answers no request"));
}

TEST_F(PersonalSkills, AnUpgradeTakesTheNextLevelAndAnEquipReplacesTheSlotsSkill) {
  // The first slot is taken by skill 1, so this list opens with a current skill, unlike one opened
  // from an empty slot.
  openList(skillPlayer(10, {{1, 1, true, false}, {6, 1, false, false}}), "m_mMajorSkillFirst");
  ASSERT_NE(list()->getCurrentSkill(), nullptr);
  EXPECT_EQ(list()->getCurrentSkill()->skillId, 1);
  EXPECT_TRUE(shown("m_lCurrentSkillName"));
  EXPECT_EQ(label("m_lCurrentSkillName"), row(1)->name);
  choose(6);
  // Skill 6 is learned but not equipped, the state in which both upgrading and equipping are
  // offered.
  EXPECT_TRUE(shown("m_mEquipSkill"));
  auto request = press("strengthenSkillCallback");
  ASSERT_TRUE(request.has_value());
  // The request names the skill as it is now, 6. The id of the next level, 7, appears only after
  // the answer.
  EXPECT_EQ(request->as<pb::PBPlayerSkillManagementRequest>().skillid(), 6);
  EXPECT_EQ(request->as<pb::PBPlayerSkillManagementRequest>().operation(), pb::UPGRADE);
  answer(*request, pb::PLAYER_SKILL_UPGRADE_RESPONSE);
  // Each level of a skill has its own id, so the upgrade turns skill 6 into skill 7 at level 2.
  // The assertion has to be fatal because the pointer is used on the next line.
  ASSERT_NE(skill(7), nullptr);
  EXPECT_EQ(skill(7)->level, 2);
  EXPECT_EQ(me().gold, 5000 - 1200);
  EXPECT_EQ(held(6), 2);
  // The selection stays with the upgraded skill under its new id, and both the detail panel and
  // the row must show the new name. The requirement also moves on, to player level 10.
  EXPECT_EQ(selected(), 7);
  EXPECT_EQ(label("m_lName"), row(7)->name);
  EXPECT_EQ(list()->getSelectedRow()->getNameLabel()->getString(), row(7)->name);
  EXPECT_EQ(label("m_lLevelRequire"), "Lv. 10");
  EXPECT_EQ(lastToast(), CTools::formatString("playerSkillStrenSuccess", row(7)->name.c_str()));
  // Equipped into the slot of skill 1, which goes out; the sheet shows it.
  request = press("equipSkillCallback");
  ASSERT_TRUE(request.has_value());
  EXPECT_EQ(request->as<pb::PBPlayerSkillManagementRequest>().skillid(), 7);
  EXPECT_EQ(request->as<pb::PBPlayerSkillManagementRequest>().operation(), pb::EQUIP);
  // Naming the skill that leaves tells the server which slot is meant. Here it is skill 1, the
  // current skill of the slot the list was opened from.
  EXPECT_EQ(request->as<pb::PBPlayerSkillManagementRequest>().oldskillid(), 1);
  answer(*request, pb::PLAYER_SKILL_EQUIP_RESPONSE);
  // A successful equip closes the list without a tap, unlike learning and upgrading, which keep it
  // open.
  ASSERT_TRUE(pump([&] { return screen() == "CPersonalInfoLayer"; }));
  EXPECT_TRUE(skill(7)->active);
  EXPECT_FALSE(skill(1)->active);
  // Pointers are compared, so the slot must refer to the very skill object in the player record
  // and not to a copy. The second slot stays empty, as one skill replaced the other.
  EXPECT_EQ(sheet()->getMajorSkill(0), skill(7));
  EXPECT_EQ(sheet()->getMajorSkill(1), nullptr);
  EXPECT_TRUE(menuEnabled("m_mMenu", sheet()));
  // The toast may come some frames after the sheet is back, so it is waited for, up to 10 frames,
  // before its text is read.
  ASSERT_TRUE(pump([&] { return !toasts().empty(); }, 10));
  EXPECT_EQ(lastToast(), CTools::formatString("playerSkillEquipSuccess", row(7)->name.c_str()));
}

TEST_F(PersonalSkills, ASkillAtItsTopLevelOffersNoUpgrade) {
  // Both skills are at level 5, one equipped and one not, so the missing upgrade button can be
  // told apart from the rule that hides the equip button.
  openList(skillPlayer(20, {{5, 5, true, false}, {10, 5, false, false}}), "m_mMajorSkillSecond");
  choose(5);
  EXPECT_FALSE(shown("m_mStrengthenSkill"));
  EXPECT_FALSE(shown("m_mEquipSkill"));
  EXPECT_EQ(label("m_lLearnRequireLabel"), text("strengthenSkillMax"));
  // The requirement labels must be emptied, not just left alone, or they would keep the prices of
  // the skill shown before.
  for (const char* member : {"m_lLevelRequire", "m_lCoinRequire", "m_lUserCoin", "m_lRuneRequire", "m_lUserRune"})
    EXPECT_EQ(label(member), "") << member;
  choose(10);
  EXPECT_TRUE(shown("m_mEquipSkill"));
  EXPECT_FALSE(shown("m_mStrengthenSkill"));
  // With the button hidden there is nothing to tap. The direct call checks that the handler also
  // refuses when a skill has no next level.
  list()->strengthenSkillCallback(nullptr);
  settle(2);
  EXPECT_EQ(m_game.countRequests(pb::PLAYER_SKILL_MANAGEMENT_REQUEST), 0);
}

TEST_F(PersonalSkills, WhatIsMissingIsSaidAndMissingRunesLeadToTheShop) {
  // Too few coins to learn, then too low a level to upgrade.
  openList(skillPlayer(4, {{1, 1, false, false}, {6, 0, false, false}}, 500, 4), "m_mMajorSkillSecond");
  EXPECT_EQ(label("m_lUserCoin"), "500");
  // Coins that do not reach the price are shown in red: 500 held against 600.
  EXPECT_EQ(dynamic_cast<eng::Label*>(findMember(list(), "m_lUserCoin"))->getColor(), eng::Color3B(255, 0, 0));
  EXPECT_FALSE(press("learnSkillCallback", 3).has_value());
  EXPECT_EQ(lastToast(), text("playerSkillLearnLackCoin"));
  choose(1);
  EXPECT_FALSE(press("strengthenSkillCallback", 3).has_value());
  // Both the level (4 of 5) and the coins (500 of 1200) are short for this upgrade. The toast
  // names the level, so the level is checked before the coins.
  EXPECT_EQ(lastToast(), text("playerSkillStrenLackLevel"));
  EXPECT_EQ(m_game.countRequests(pb::PLAYER_SKILL_MANAGEMENT_REQUEST), 0);
  // No runes: one dialog, whose OK pushes the shop; back from it the list works again.
  restart();
  // Level and coins suffice here, which leaves the runes as the single thing missing.
  openList(skillPlayer(10, {{6, 0, false, false}}, 5000, 0), "m_mMajorSkillSecond");
  EXPECT_FALSE(press("learnSkillCallback", 30).has_value());
  // A second press while the dialog is up must not stack another one, hence the count of 1 below.
  list()->learnSkillCallback(nullptr);
  settle(1);
  EXPECT_EQ(dialogCount(), 1);
  EXPECT_EQ(dialogText(), text("playerSkillLearnLackRunes"));
  EXPECT_FALSE(menuEnabled("m_mMenu", list()));
  tapNode(findMember(list()->dialog(), "m_pMenuItemOk"));
  ASSERT_TRUE(pump([&] { return screen() == "CShopLayer"; }));
  // The runes arrive while the shop covers the list, and the scene is popped directly. The list
  // has to read the record again on its return, or its label would still say 0.
  CPbModel::sharedPbModel()->addItem(6, 2, false);
  eng::Director::get()->popScene();
  ASSERT_TRUE(pump([&] { return screen() == "CPersonalSkillLayer"; }));
  settle(1);
  EXPECT_TRUE(menuEnabled("m_mMenu", list()));
  // The shop may have taken over as observer, so the list has to register again when it comes
  // back, or the answer to the next request would miss it.
  EXPECT_EQ(CProtocolClient::sharedProtocolClient()->getObserver(), static_cast<IObserver*>(list()));
  EXPECT_EQ(label("m_lUserRune"), "2");
  // A request going out shows that the closed dialog no longer blocks the handler and that the
  // runes are counted afresh.
  EXPECT_TRUE(press("learnSkillCallback").has_value());
}

TEST_F(PersonalSkills, ARefusalChangesNothing) {
  // One refusal: the button pressed, the answer's type and code, and the key of the text expected.
  // The first three rows come as the operation's own response with an error code, the last as the
  // general bad request response.
  const struct {
    const char* button;
    pb::PBPayloadType type;
    int code;
    const char* toast;
  } cases[] = {{"learnSkillCallback", pb::PLAYER_SKILL_LEARN_RESPONSE, pb::BAD_REQUEST_NOT_ENOUGH_MONEY, "playerSkillLearnFail"},
               {"strengthenSkillCallback", pb::PLAYER_SKILL_UPGRADE_RESPONSE, pb::BAD_REQUEST_STATE, "playerSkillStrenFail"},
               {"equipSkillCallback", pb::PLAYER_SKILL_EQUIP_RESPONSE, pb::BAD_REQUEST_STATE, "playerSkillEquipFail"},
               {"learnSkillCallback", pb::BAD_REQUEST_RESPONSE, pb::BAD_REQUEST, "badRequest"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.toast);
    // Each case starts from a new game, so toasts and records of the case before cannot satisfy
    // its checks.
    restart();
    openList(skillPlayer(10, {{6, 0, false, false}, {1, 1, false, false}}), "m_mMajorSkillSecond");
    // Skill 6 is not learned and is selected from the start, which suits learning. Upgrading and
    // equipping need the learned skill 1.
    if (std::string(c.button) != "learnSkillCallback") choose(1);
    auto request = press(c.button);
    ASSERT_TRUE(request.has_value());
    answer(*request, c.type, c.code);
    EXPECT_EQ(lastToast(), text(c.toast));
    EXPECT_EQ(screen(), "CPersonalSkillLayer");
    // The price must not be taken when the request is sent, only on success, so there is nothing
    // to give back here.
    EXPECT_EQ(me().gold, 5000);
    EXPECT_EQ(held(6), 4);
    EXPECT_EQ(skill(6)->level, 0);
    EXPECT_EQ(skill(1)->level, 1);
    EXPECT_FALSE(skill(1)->active);
    // A refusal has to end the waiting state too, or the player would be stuck on a dead menu.
    EXPECT_TRUE(menuEnabled("m_mMenu", list()));
  }
}

TEST_F(PersonalSkills, SixRowsMakeTheListTallerAndTheAssistSlotListsAssistSkills) {
  openList(skillPlayer(20, {{11, 0, false, false}, {16, 0, false, false}, {12, 1, false, false}, {1, 1, true, false}}),
           "m_mAssistSkillFirst");
  EXPECT_EQ(list()->getKind(), CPersonalSkillLayer::KIND_ASSIST);
  // 11 and 16 are not learned and come first, 12 is learned and comes last. Skill 1 is left out
  // because it is a major skill.
  EXPECT_EQ(listed(), (std::vector<int>{11, 16, 12}));
  EXPECT_EQ(label("m_lType"), text("skilltype") + ": " + text("assistskill"));
  restart();
  std::vector<SkillSpec> six;
  for (int id : {1, 6, 21, 2, 7, 22}) six.push_back({id, 0, false, false});
  openList(skillPlayer(10, six), "m_mMajorSkillSecond");
  // Six rows of 34 need 204, more than the view's 175, so the content grows. The first row then
  // stands at 204 - 34 = 170 and the last at 170 - 5 * 34 = 0.
  EXPECT_EQ(list()->getScrollView()->getContentSize().height, 204.0f);
  EXPECT_EQ(list()->getRows().front()->getPosition().y, 170.0f);
  EXPECT_EQ(list()->getRows().back()->getPosition().y, 0.0f);
}

}  // namespace
