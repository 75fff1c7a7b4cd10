// The profile screens that wait for the server, each asked, its spinner's time-out passed, the
// screen closed and opened again and asked again: the late answer to the first request completes
// nothing of the second (the record, the screen and the toasts stay as they were, the second's
// spinner stays), the second's own answer completes it, and the player sees its outcome once.
// One row per screen.
#include <algorithm>
#include <functional>
#include <string>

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
#include "CTools.h"
#include "CUiTools.h"
#include "CUserFrameLayer.h"
#include "ConfigRows.h"
#include "ProfileTestKit.h"
#include "TeamTestKit.h"

using namespace teamtest;

namespace {

struct ReopenCase {
  const char* name;
  pb::PBPlayerInfo record;
  std::function<void()> enter;  // from the home to where the screen opens
  std::function<void()> open;
  std::function<void()> close;  // back to where it opens
  std::function<std::optional<RecordedRequest>()> askFirst, askSecond;
  std::function<bool()> waiting;
  pb::PBPayloadType answer;
  std::function<std::string()> state;  // what the screen and the record show
  std::string asked, answered;         // the state while the second waits, and once it is answered
  std::string toast;                   // what the second's answer says, once ("" for nothing)
};

class ProfileReopen : public profiletest::ProfileFlowTest {
protected:
  // The function frame's bar slid out; it stays out while its screens open and close.
  void openBar() {
    tap("menuCallback");
    advance(0.8f);
  }
  // A screen of the bar, opened from the home.
  void openFromBar(const char* callback, const char* name) {
    tap(callback);
    ASSERT_TRUE(pump([&] { return screen() == name; }));
    settle(2);
  }

  // ---- the quests: quest 2 (an item quest), then quest 3 with a creature handed in ----
  std::string questState() const {
    std::string rows;
    for (CMyQuestButtonLayer* row : quests()->getRows()) rows += std::to_string(row->getQuestInfo()->questId) + ",";
    return "gold " + std::to_string(me().gold) + ", creatures " + std::to_string(me().sprites.size()) + ", letters " +
           std::to_string(CPbModel::sharedPbModel()->getItemQuantity(60)) + ", rows " + rows;
  }

  // ---- the achievements ----
  int statusOf(int id) const {
    for (const pb::PBPlayerAchievement& record : me().achievements)
      if (record.achievementid() == id) return record.status();
    return -1;
  }
  std::string achievementState() const {
    return "knowledge " + std::to_string(me().knowledge) + ", 1: " + std::to_string(statusOf(1)) + ", 2: " +
           std::to_string(statusOf(2));
  }

  // ---- the player's skills: learning 6, then 21 ----
  int skillLevel(int id) const {
    for (const _PlayerSkill* skill : me().skills)
      if (skill->skillId == id) return skill->level;
    return -1;
  }
  std::string skillState() const {
    return "gold " + std::to_string(me().gold) + ", runes " +
           std::to_string(CPbModel::sharedPbModel()->getItemQuantity(CPersonalSkillLayer::RUNE_ITEM)) + ", 6: " +
           std::to_string(skillLevel(6)) + ", 21: " + std::to_string(skillLevel(21));
  }

  // ---- the rage panel: learning 740 (the first slot), then 741 ----
  std::string rageState() const {
    return "ingots " + std::to_string(me().ingots) + ", 740: " + std::to_string(skillLevel(740)) + "/" +
           std::to_string(rage()->learned(0)) + ", 741: " + std::to_string(skillLevel(741)) + "/" +
           std::to_string(rage()->learned(1)) + ", dialogs " + std::to_string(dialogCount());
  }
};

pb::PBPlayerInfo withSkills(pb::PBPlayerInfo info, const std::vector<std::pair<int, int>>& levels, int active) {
  for (const auto& level : levels) {
    pb::PBPlayerSkill* skill = info.add_playerskills();
    skill->set_skillid(level.first);
    skill->set_level(level.second);
    skill->set_active(level.first == active);
  }
  return info;
}

pb::PBPlayerInfo questRecord() {
  pb::PBPlayerInfo info = player(1, {{21, 2, 0}, {11, 5, 1}});
  const struct {
    int id, progress;
    pb::PBTaskStatus status;
  } quests[] = {{2, 1, pb::FINISHED}, {3, 0, pb::STARTED}};
  for (const auto& each : quests) {
    pb::PBPlayerQuest* quest = info.add_playerquests();
    quest->set_questid(each.id);
    quest->set_processcount(each.progress);
    quest->set_status(each.status);
  }
  pb::PBItemInfo* letter = info.add_playerquestitems();
  letter->set_itemid(60);
  letter->set_itemcount(1);
  return info;
}

pb::PBPlayerInfo achievementRecord() {
  pb::PBPlayerInfo info = player(10);
  info.set_knowledge(5);
  for (int id : {1, 2}) {
    pb::PBPlayerAchievement* achievement = info.add_playerachievements();
    achievement->set_achievementid(id);
    achievement->set_status(pb::FINISHED);
  }
  return info;
}

pb::PBPlayerInfo skillRecord() {
  pb::PBPlayerInfo info = withSkills(player(10), {{1, 1}, {6, 0}, {21, 0}}, 1);
  info.set_gold(5000);
  pb::PBItemInfo* runes = info.add_playercommodities();
  runes->set_itemid(CPersonalSkillLayer::RUNE_ITEM);
  runes->set_itemcount(4);
  return info;
}

pb::PBPlayerInfo rageRecord() {
  return withSkills(teamPlayer(20, {{11, 12, 1}}, 4, 10, 300), {{1, 1}, {740, 0}, {741, 0}, {742, 0}, {743, 0}}, 1);
}

TEST_F(ProfileReopen, ALateAnswerToARequestOfAScreenClosedSinceCompletesNothingOfTheNewOne) {
  loadAllTables();
  const _NomalTaskCfg* quest3 = CConfig::sharedConfig()->getNomalTaskCfg(3);
  const _AchievementDataCfg* achievement2 = CConfig::sharedConfig()->getAchievementDataCfg(2);
  const _CharacterSkillDataCfg* skill21 = CConfig::sharedConfig()->getCharacterSkillDataCfg(21);
  ASSERT_TRUE(quest3 && achievement2 && skill21);
  const ReopenCase cases[] = {
      {"quests: quest 2 given up, quest 3 claimed with a creature", questRecord(), [this] { openBar(); },
       [this] { openFromBar("missionCallback", "CQuestsLayer"); }, [this] { back("CHomeLayer"); },
       [this] { return claimQuest(2); }, [this] { return handIn(3, 1); },
       [this] { return quests()->isWaiting(); }, pb::RECEIVE_QUEST_REWARD_RESPONSE, [this] { return questState(); },
       "gold 1200, creatures 2, letters 1, rows 2,3,",
       "gold " + std::to_string(1200 + quest3->rewardMoney) + ", creatures 1, letters 1, rows 2,",
       text("getRewardSuccess")},
      {"achievements: 1 given up, 2 claimed", achievementRecord(), [this] { openBar(); },
       [this] { openFromBar("achievementCallback", "CAchievementLayer"); }, [this] { back("CHomeLayer"); },
       [this] { return claimAchievement(1); }, [this] { return claimAchievement(2); },
       [this] { return achievements()->isWaiting(); }, pb::RECEIVE_ACHIEVEMENT_REWARD_MAIL_RESPONSE,
       [this] { return achievementState(); },
       "knowledge 5, 1: " + std::to_string(pb::FINISHED) + ", 2: " + std::to_string(pb::FINISHED),
       "knowledge " + std::to_string(5 + achievement2->rewardKnowledge) + ", 1: " + std::to_string(pb::FINISHED) +
           ", 2: " + std::to_string(pb::REWARDED),
       text("achieveGetRewardSuccess")},
      {"player skills: learning 6 given up, 21 learnt", skillRecord(), [this] { openSheet(); },
       [this] {
         tapNode(findMember(sheet(), "m_mMajorSkillSecond"));
         ASSERT_TRUE(pump([&] { return screen() == "CPersonalSkillLayer"; }));
         settle(2);
       },
       [this] { back("CPersonalInfoLayer"); }, [this] { return learnSkill(6); }, [this] { return learnSkill(21); },
       [this] { return skills()->isWaiting(); }, pb::PLAYER_SKILL_LEARN_RESPONSE, [this] { return skillState(); },
       "gold 5000, runes 4, 6: 0, 21: 0",
       "gold " + std::to_string(5000 - skill21->moneyCost) + ", runes " + std::to_string(4 - skill21->runeCost) +
           ", 6: 0, 21: 1",
       CTools::formatString("playerSkillLearnSuccess", skill21->name.c_str())},
      {"rage panel: 740 given up, 741 learnt", rageRecord(), [this] { openSheet(); },
       [this] {
         tapNode(findMember(sheet(), "m_mRageSkill"));
         settle(2);
       },
       [this] {
         tapNode(findCallback(rage(), "returnCallback"));
         settle(2);
       },
       [this] { return learnRage("m_mFirstLearn"); }, [this] { return learnRage("m_mSecondLearn"); },
       [this] { return rage()->spinnerShown(); }, pb::PLAYER_SKILL_LEARN_RESPONSE, [this] { return rageState(); },
       "ingots 300, 740: 0/0, 741: 0/0, dialogs 0", "ingots 100, 740: 0/0, 741: 1/1, dialogs 0", ""},
  };
  for (const ReopenCase& c : cases) {
    SCOPED_TRACE(c.name);
    restart();
    loadAllTables();
    enterHome(c.record);
    ASSERT_NO_FATAL_FAILURE(c.enter());
    ASSERT_NO_FATAL_FAILURE(c.open());
    auto first = c.askFirst();
    ASSERT_TRUE(first.has_value());
    EXPECT_TRUE(c.waiting());
    // The spinner gives up: the buttons work again.
    advance(CUiTools::SPINNER_TIMEOUT + 0.1f);
    settle(1);
    EXPECT_FALSE(c.waiting());
    ASSERT_NO_FATAL_FAILURE(c.close());
    ASSERT_NO_FATAL_FAILURE(c.open());
    auto second = c.askSecond();
    ASSERT_TRUE(second.has_value());
    EXPECT_TRUE(c.waiting());
    EXPECT_EQ(c.state(), c.asked);
    const std::vector<std::string> toldBefore = toasts();

    // The first's late answer: taken by no screen.
    replyAndSettle(m_game, *first, c.answer, nullptr, 0);
    settle(2);
    EXPECT_EQ(c.state(), c.asked);
    EXPECT_EQ(toasts(), toldBefore);
    EXPECT_TRUE(c.waiting());

    // The second's own answer completes it, once.
    replyAndSettle(m_game, *second, c.answer, nullptr, 0);
    settle(2);
    EXPECT_FALSE(c.waiting());
    EXPECT_EQ(c.state(), c.answered);
    if (!c.toast.empty()) {
      const std::vector<std::string> told = toasts();
      EXPECT_EQ(std::count(told.begin(), told.end(), c.toast), 1) << c.toast;
    }
  }
}

}  // namespace
