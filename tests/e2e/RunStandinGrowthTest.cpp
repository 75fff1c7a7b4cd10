// The stand-in's answers to player skills and achievements over real sockets: a skill learned,
// upgraded and equipped for the table's coins and runes, an achievement's reward claimed once,
// the riches achievements following the coins held, all kept in the player's game; and each
// rule's refusal, which changes nothing.
#include <gtest/gtest.h>

#include "StandinPlayer.h"

namespace {

using namespace runtest;

// With oldSkillId left at -1 the field stays unset, and an equip request asks for a free place. A
// value of 0 or more names the equipped skill to be replaced.
pb::PBPlayerSkillManagementRequest skillRequest(int skillId, pb::PBSkillOperation operation, int oldSkillId = -1) {
  pb::PBPlayerSkillManagementRequest request;
  request.set_skillid(skillId);
  request.set_operation(operation);
  if (oldSkillId >= 0) request.set_oldskillid(oldSkillId);
  return request;
}

pb::PBReceiveAchievementRewardMailRequest rewardRequest(int achievementId) {
  pb::PBReceiveAchievementRewardMailRequest request;
  request.set_achievementid(achievementId);
  return request;
}

// The pointer leads into the given message, so it is good only while that message lives unchanged.
// Null means the player has no record of the skill, which differs from a record at level 0, a
// skill not yet learned.
const pb::PBPlayerSkill* skillOf(const pb::PBPlayerInfo& player, int skillId) {
  for (const pb::PBPlayerSkill& skill : player.playerskills())
    if (skill.skillid() == skillId) return &skill;
  return nullptr;
}

// The -1 stands for "no record", so a test can tell an achievement without a record from one that
// has been started, finished or rewarded.
int statusOf(const pb::PBPlayerInfo& player, int achievementId) {
  for (const pb::PBPlayerAchievement& achievement : player.playerachievements())
    if (achievement.achievementid() == achievementId) return achievement.status();
  return -1;
}

class RunStandinGrowth : public ::testing::Test {
protected:
  // Called by each test itself instead of from SetUp, since each needs its own starting data. The
  // level and experience are set before the test's change runs, so a test can override them, as
  // the one with a level 4 player does.
  void start(const std::function<void(Json::Value&)>& change) {
    ASSERT_FALSE(m_dir.path().empty());
    const std::string data = dataVariant(m_dir.path(), [&](Json::Value& d) {
      // Written for the starting player of level 12.
      d["player"]["level"] = 12;
      d["player"]["exp"] = 11960;
      change(d);
    });
    ASSERT_TRUE(m_server.start(m_dir / "state", m_dir.path(), data)) << m_server.log();
  }
  void TearDown() override { EXPECT_EQ(m_server.stop(), 0) << m_server.log(); }
  // The player's game as the next enter-game gives it.
  pb::PBPlayerInfo kept(StandinPlayer& player) {
    // Entering again refreshes player.player. Without it the record would still be the one from
    // before the requests. The caller gets a copy, which later enterings do not alter.
    EXPECT_TRUE(player.enter());
    return player.player;
  }

  TempDir m_dir;
  Standin m_server;
};

// The three operations share one request type but are answered with different payload types, so
// each row of the tables names the one it expects.
const auto kLearn = pb::PLAYER_SKILL_LEARN_RESPONSE;
const auto kEquip = pb::PLAYER_SKILL_EQUIP_RESPONSE;
const auto kUpgrade = pb::PLAYER_SKILL_UPGRADE_RESPONSE;

TEST_F(RunStandinGrowth, SkillsAreLearnedUpgradedAndEquippedForTheirPrice) {
  start([](Json::Value& d) {
    Json::Value runes;
    // Five runes are chosen to run out at the right moment: learning takes one and the first
    // upgrade two, which leaves two, one short of the next upgrade.
    runes["itemId"] = 6;
    runes["itemCount"] = 5;
    d["player"]["playerCommodities"].append(runes);
  });
  StandinPlayer ann(m_server);
  ASSERT_TRUE(ann.join());
  const int gold = static_cast<int>(ann.player.gold());
  ASSERT_EQ(ann.player.level(), 12);
  // The table below relies on this start: skill 1 is equipped, and skill 6 is on record but not
  // learned.
  ASSERT_TRUE(skillOf(ann.player, 1)->active());
  ASSERT_EQ(skillOf(ann.player, 6)->level(), 0);
  const auto T = pb::PLAYER_SKILL_MANAGEMENT_REQUEST;
  // The rows form a sequence, each building on the state the accepted ones before it left.
  // Upgrading 6 turns it into 7, so 6 is unknown from then on. Equipping 7 in place of 1 frees
  // skill 1, which the last row then puts into an empty place. Moving a row changes the codes
  // expected after it.
  expectAnswers(ann, {
      ask("a skill the player lacks", T, skillRequest(2, pb::LEARN), kLearn, pb::BAD_PARAMETER_ID_NOT_EXSIT),
      ask("learned already", T, skillRequest(1, pb::LEARN), kLearn, pb::BAD_REQUEST_STATE),
      ask("equip one not learned", T, skillRequest(6, pb::EQUIP), kEquip, pb::BAD_REQUEST_STATE),
      ask("upgrade one not learned", T, skillRequest(6, pb::UPGRADE), kUpgrade, pb::BAD_REQUEST_STATE),
      ask("learned", T, skillRequest(6, pb::LEARN), kLearn, pb::OK),
      ask("upgraded to 7", T, skillRequest(6, pb::UPGRADE), kUpgrade, pb::OK),
      ask("6 is 7 now", T, skillRequest(6, pb::UPGRADE), kUpgrade, pb::BAD_PARAMETER_ID_NOT_EXSIT),
      ask("8 needs three runes, two are left", T, skillRequest(7, pb::UPGRADE), kUpgrade,
          pb::BAD_REQUEST_NOT_ENOUGH_ITEMS),
      ask("an old skill not equipped", T, skillRequest(7, pb::EQUIP, 6), kEquip, pb::BAD_REQUEST_STATE),
      ask("equipped in the place of 1", T, skillRequest(7, pb::EQUIP, 1), kEquip, pb::OK),
      ask("equipped already", T, skillRequest(7, pb::EQUIP), kEquip, pb::BAD_REQUEST_STATE),
      ask("a free place", T, skillRequest(1, pb::EQUIP), kEquip, pb::OK),
  });
  const pb::PBPlayerInfo after = kept(ann);
  // Learning costs 600 coins and the upgrade 1200. The refused requests between them cost nothing.
  EXPECT_EQ(after.gold(), gold - 600 - 1200);
  EXPECT_EQ(itemCountOf(after, 6), 5 - 1 - 2);
  ASSERT_NE(skillOf(after, 7), nullptr);
  // The upgraded skill has a new id as well as a higher level, and the record of 6 is replaced,
  // not kept beside it.
  EXPECT_EQ(skillOf(after, 7)->level(), 2);
  EXPECT_TRUE(skillOf(after, 7)->active());
  EXPECT_TRUE(skillOf(after, 1)->active());
  EXPECT_EQ(skillOf(after, 6), nullptr);
}

TEST_F(RunStandinGrowth, ASkillNeedsItsLevelAndCoins) {
  start([](Json::Value& d) {
    // The values sit just under the limits: 500 coins against a price of 600, and level 4 against
    // a required 5.
    d["player"]["gold"] = 500;
    d["player"]["level"] = 4;
    d["player"]["exp"] = 0;
    // The starting player has no record of skill 2, and asking to learn it would then be refused
    // for an unknown id. This unlearned record lets the request get as far as the level rule.
    Json::Value skill;
    skill["skillId"] = 2;
    skill["level"] = 0;
    skill["active"] = false;
    skill["hidden"] = false;
    d["player"]["playerSkills"].append(skill);
  });
  StandinPlayer ann(m_server);
  ASSERT_TRUE(ann.join());
  // Confirms that the test's own level won over the 12 that start() sets first.
  ASSERT_EQ(ann.player.level(), 4);
  const auto T = pb::PLAYER_SKILL_MANAGEMENT_REQUEST;
  expectAnswers(ann, {
      ask("600 coins", T, skillRequest(6, pb::LEARN), kLearn, pb::BAD_REQUEST_NOT_ENOUGH_MONEY),
      ask("level 5", T, skillRequest(2, pb::LEARN), kLearn, pb::BAD_REQUEST_STATE),
  });
  EXPECT_EQ(kept(ann).gold(), 500);
}

TEST_F(RunStandinGrowth, AnAchievementsRewardIsPaidOnceAndRichesFollowTheCoins) {
  // With 1800 coins the second riches achievement is 200 short of its 2,000, and the quest's 300
  // take the player to 2,100, past it.
  start([](Json::Value& d) { d["player"]["gold"] = 1800; });
  StandinPlayer ann(m_server);
  ASSERT_TRUE(ann.join());
  const int knowledge = ann.player.knowledge();
  EXPECT_EQ(statusOf(ann.player, 1), pb::FINISHED);
  EXPECT_EQ(statusOf(ann.player, 2), pb::STARTED);  // 2,000 coins
  const auto T = pb::RECEIVE_ACHIEVEMENT_REWARD_MAIL_REQUEST;
  const auto A = pb::RECEIVE_ACHIEVEMENT_REWARD_MAIL_RESPONSE;
  // An achievement on record but not reached is refused for its state, while a missing record and
  // an id that does not exist share one code. The second claim of 1 shows that a reward is paid
  // once.
  expectAnswers(ann, {
      ask("not reached", T, rewardRequest(2), A, pb::BAD_REQUEST_STATE),
      ask("no record", T, rewardRequest(40), A, pb::BAD_PARAMETER_ID_NOT_EXSIT),
      ask("no such achievement", T, rewardRequest(999), A, pb::BAD_PARAMETER_ID_NOT_EXSIT),
      ask("claimed", T, rewardRequest(1), A, pb::OK),
      ask("claimed once", T, rewardRequest(1), A, pb::BAD_REQUEST_STATE),
  });
  // The letter quest pays 300 coins: the next claim finds the second riches achievement reached.
  pb::PBReceiveQuestRewardRequest quest;
  quest.set_questid(2);
  auto paid = ann.call(pb::RECEIVE_QUEST_REWARD_REQUEST, quest);
  ASSERT_TRUE(paid);
  ASSERT_EQ(paid->code(), pb::OK);
  const pb::PBReceiveAchievementRewardMailRequest second = rewardRequest(2);
  // Sent without waiting for the answer, because the server first tells the player that the
  // achievement is reached and only then answers the claim. The two are awaited in that order.
  ASSERT_TRUE(ann.game.send(T, &second));
  auto told = ann.awaitPacket(pb::ACHIEVEMENT_NOTIFICATION);
  ASSERT_TRUE(told);
  const auto reached = bodyOf<pb::PBAchievementNotification>(*told);
  // Exactly one id is announced: achievement 1, already rewarded, is not announced again.
  ASSERT_EQ(reached.achievementid_size(), 1);
  EXPECT_EQ(reached.achievementid(0), 2);
  auto answer = ann.awaitPacket(A);
  ASSERT_TRUE(answer);
  EXPECT_EQ(answer->code(), pb::OK);
  const pb::PBPlayerInfo after = kept(ann);
  // The first reward gives 10 knowledge and the second 20. The repeated claim of the first and the
  // early claim of the second add nothing.
  EXPECT_EQ(after.knowledge(), knowledge + 10 + 20);
  EXPECT_EQ(statusOf(after, 1), pb::REWARDED);
  EXPECT_EQ(statusOf(after, 2), pb::REWARDED);
  // The coins reached only the second step, so the third still has no record.
  EXPECT_EQ(statusOf(after, 3), -1);
}

}  // namespace
