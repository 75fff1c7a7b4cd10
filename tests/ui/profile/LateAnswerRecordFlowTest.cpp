// The profile screens' requests answered late, when no screen waits for them: a quest claimed, a
// quest's creature handed in, an achievement's reward, a player skill and a rage skill learnt.
// After each, the record asked again is the server's and the client holds it; the late answer
// shows nothing, a refused retry shows its refusal once.
#include <optional>
#include <string>
#include <vector>

#include "CAchievementLayer.h"
#include "CMyAchieveItemButtonLayer.h"
#include "CMyPersonalSkillButtonLayer.h"
#include "CMyQuestButtonLayer.h"
#include "CMySpriteButtonLayer.h"
#include "CPersonalInfoLayer.h"
#include "CPersonalSkillLayer.h"
#include "CQuestSpriteChooseLayer.h"
#include "CQuestsLayer.h"
#include "CRageSkillLayer.h"
#include "CUserFrameLayer.h"
#include "ConfigRows.h"
#include "LateAnswerTestKit.h"
#include "ProfileTestKit.h"
#include "TeamTestKit.h"

using namespace lateanswer;

namespace {

using teamtest::teamPlayer;

const int kLetter = 60;  // quest 2's item

// The openers and closeRage are the steps that the case list hands to runAll. openFromBar and
// openSkills wait for the new screen's name; the rage pair has no name to wait for, since that
// panel lies over the sheet. A failed ASSERT in a helper returns from that helper only.
class ProfileLateAnswer : public LateAnswerFlow<profiletest::ProfileFlowTest> {
protected:
  // The test body calls loadAllTables itself as well, because it reads reward and cost rows while
  // it builds the case list.
  void prepare() override { loadAllTables(); }

  // A screen of the function frame's bar.
  void openFromBar(const char* callback, const char* name) {
    tap("menuCallback");
    advance(0.8f);
    tap(callback);
    ASSERT_TRUE(pump([&] { return screen() == name; }));
    settle(2);
  }
  // Goes in through the second major slot, which is empty here: skillRecord makes only skill 1
  // active. The list therefore opens on no skill, and the request has to pick skill 6 itself.
  void openSkills() {
    openSheet();
    tapNode(findMember(sheet(), "m_mMajorSkillSecond"));
    ASSERT_TRUE(pump([&] { return screen() == "CPersonalSkillLayer"; }));
    settle(2);
  }
  // The screen stays CPersonalInfoLayer, so the check is that the panel exists after settling.
  void openRage() {
    openSheet();
    tapNode(findMember(sheet(), "m_mRageSkill"));
    settle(2);
    ASSERT_NE(rage(), nullptr);
  }
  void closeRage() {
    tapNode(findCallback(rage(), "returnCallback"));
    settle(2);
  }
};

void addQuest(pb::PBPlayerInfo& info, int id, int progress, pb::PBTaskStatus status) {
  pb::PBPlayerQuest* quest = info.add_playerquests();
  quest->set_questid(id);
  quest->set_processcount(progress);
  quest->set_status(status);
}

// Level 0 with active false is a skill listed but not learnt yet, such as skill 6 in
// skillRecord(0, 5000, 4).
void addSkill(pb::PBPlayerInfo& info, int id, int level, bool active) {
  pb::PBPlayerSkill* skill = info.add_playerskills();
  skill->set_skillid(id);
  skill->set_level(level);
  skill->set_active(active);
}

// Takes the list itself so that quest items and commodities share it. It appends without merging,
// so a second call with the same id gives a second stack.
void addStack(google::protobuf::RepeatedPtrField<pb::PBItemInfo>* list, int id, int count) {
  pb::PBItemInfo* stack = list->Add();
  stack->set_itemid(id);
  stack->set_itemcount(count);
}

// An item quest done (2, its letter held) and a creature quest (3), two creatures.
pb::PBPlayerInfo questRecord(const std::vector<SpriteSpec>& sprites, pb::PBTaskStatus second, pb::PBTaskStatus third,
                             int letters, int gold) {
  // Builds both the record before and the one expected after. The progress counts stay 1 and 0
  // whatever the statuses, and no letters means no stack at all, not a stack of 0.
  pb::PBPlayerInfo info = player(1, sprites);
  info.set_gold(gold);
  addQuest(info, 2, 1, second);
  addQuest(info, 3, 0, third);
  if (letters > 0) addStack(info.mutable_playerquestitems(), kLetter, letters);
  return info;
}

// Achievement 2 stays FINISHED in both records, so only achievement 1's status and the knowledge
// may differ after the claim.
pb::PBPlayerInfo achievementRecord(pb::PBTaskStatus first, int knowledge) {
  pb::PBPlayerInfo info = player(10);
  info.set_knowledge(knowledge);
  for (int id : {1, 2}) {
    pb::PBPlayerAchievement* achievement = info.add_playerachievements();
    achievement->set_achievementid(id);
    achievement->set_status(id == 1 ? first : pb::FINISHED);
  }
  return info;
}

// Skill 6 stays inactive at level 1 too: learning is expected to raise the level without equipping
// the skill.
pb::PBPlayerInfo skillRecord(int level6, int gold, int runes) {
  pb::PBPlayerInfo info = player(10);
  addSkill(info, 1, 1, true);
  addSkill(info, 6, level6, false);
  addSkill(info, 21, 0, false);
  info.set_gold(gold);
  addStack(info.mutable_playercommodities(), CPersonalSkillLayer::RUNE_ITEM, runes);
  return info;
}

// Only 740's level varies; 741 to 743 stay at 0, so a learn that touched a neighbour would show
// up.
pb::PBPlayerInfo rageRecord(int level740, int ingots) {
  pb::PBPlayerInfo info = teamPlayer(20, {{11, 12, 1}}, 4, 10, ingots);
  addSkill(info, 1, 1, true);
  for (int id : {740, 741, 742, 743}) addSkill(info, id, id == 740 ? level740 : 0, false);
  return info;
}

// Each row gives the name, the record before, how to open the screen, the request, how to leave,
// the response, the refusal code with its check, and the record expected at the end.
TEST_F(ProfileLateAnswer, TheRecordAskedAgainAfterALateAnswerIsTheOneTheClientHolds) {
  loadAllTables();
  CConfig* config = CConfig::sharedConfig();
  const _NomalTaskCfg* quest2 = config->getNomalTaskCfg(2);
  const _NomalTaskCfg* quest3 = config->getNomalTaskCfg(3);
  const _AchievementDataCfg* achievement1 = config->getAchievementDataCfg(1);
  const _CharacterSkillDataCfg* skill6 = config->getCharacterSkillDataCfg(6);
  // The case list dereferences these rows, so a lacking one must stop the test here.
  ASSERT_TRUE(quest2 && quest3 && achievement1 && skill6);
  // After handIn(3, 1) only {21, 2, 0} is expected to remain.
  const std::vector<SpriteSpec> two = {{21, 2, 0}, {11, 5, 1}};
  const int gold = 1200;
  // The achievement case uses this too, as its screen is also opened from the home's bar.
  const auto questsHome = [this] { back("CHomeLayer"); };
  const auto openQuests = [this] { openFromBar("missionCallback", "CQuestsLayer"); };
  // Four cases share this check, even the one refused for lack of money; the rage skill's lack of
  // ingots expects "vcoinlack" instead.
  const auto refusedPlainly = [] { return said("badRequest"); };
  // Claiming quest 2 takes the letter (1 to 0) and leaves quest 3 STARTED, while handing in for
  // quest 3 keeps the letter and leaves quest 2 FINISHED. Rewards and costs come from the tables,
  // except the rage skill's, written out as 300 ingots falling to 100.
  runAll({
      {"a quest claimed", questRecord(two, pb::FINISHED, pb::STARTED, 1, gold), openQuests,
       [this] { return claimQuest(2); }, questsHome, pb::RECEIVE_QUEST_REWARD_RESPONSE, nullptr,
       pb::BAD_REQUEST_STATE, refusedPlainly,
       questRecord(two, pb::REWARDED, pb::STARTED, 0, gold + quest2->rewardMoney)},
      {"a creature handed in", questRecord(two, pb::FINISHED, pb::STARTED, 1, gold), openQuests,
       [this] { return handIn(3, 1); }, questsHome, pb::RECEIVE_QUEST_REWARD_RESPONSE, nullptr,
       pb::BAD_REQUEST_STATE, refusedPlainly,
       questRecord({{21, 2, 0}}, pb::FINISHED, pb::REWARDED, 1, gold + quest3->rewardMoney)},
      {"an achievement's reward", achievementRecord(pb::FINISHED, 5),
       [this] { openFromBar("achievementCallback", "CAchievementLayer"); }, [this] { return claimAchievement(1); },
       questsHome, pb::RECEIVE_ACHIEVEMENT_REWARD_MAIL_RESPONSE, nullptr, pb::BAD_REQUEST_STATE, refusedPlainly,
       achievementRecord(pb::REWARDED, 5 + achievement1->rewardKnowledge)},
      {"a player skill learnt", skillRecord(0, 5000, 4), [this] { openSkills(); }, [this] { return learnSkill(6); },
       [this] { back("CPersonalInfoLayer"); }, pb::PLAYER_SKILL_LEARN_RESPONSE, nullptr,
       pb::BAD_REQUEST_NOT_ENOUGH_MONEY, refusedPlainly,
       skillRecord(1, 5000 - skill6->moneyCost, 4 - skill6->runeCost)},
      {"a rage skill learnt", rageRecord(0, 300), [this] { openRage(); },
       [this] { return learnRage("m_mFirstLearn"); }, [this] { closeRage(); }, pb::PLAYER_SKILL_LEARN_RESPONSE,
       nullptr, pb::BAD_REQUEST_NOT_ENOUGH_INGOTS, [] { return said("vcoinlack"); }, rageRecord(1, 100)},
  });
}

}  // namespace
