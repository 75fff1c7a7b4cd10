// The stand-in's fury skill: a challenge of the castle guard stops at the lead creature's rage
// skill and keeps the battle in the game; the cast fights it on with the rage blow when the
// gesture was traced and without it when not, pays the reward once, and a cast with no battle
// waiting is refused.
#include <gtest/gtest.h>

#include <optional>

#include "StandinPlayer.h"

namespace {

using namespace runtest;

pb::PBBattleRequest challenge(int npcId) {
  pb::PBBattleRequest request;
  request.set_battletype(pb::CHALLENGE);
  request.set_npcid(npcId);
  return request;
}

pb::PBCastSkillRequest cast(bool castOK) {
  pb::PBCastSkillRequest request;
  request.set_castok(castOK);
  return request;
}

bool suspends(const pb::PBBattleResponse& battle) {
  for (const auto& step : battle.battleppocedure().battlesteps())
    for (const auto& action : step.actioninfolist())
      if (action.state() == pb::SUSPENDED) return true;
  return false;
}

class RunStandinFury : public ::testing::Test {
protected:
  void SetUp() override {
    ASSERT_TRUE(m_server.start(m_dir / "state", m_dir.path())) << m_server.log();
    m_player.emplace(m_server);
    ASSERT_TRUE(ann().join());
  }
  void TearDown() override { EXPECT_EQ(m_server.stop(), 0) << m_server.log(); }

  StandinPlayer& ann() { return *m_player; }
  // The challenge's answer, which must stop at the fury skill.
  pb::PBBattleResponse stopped() {
    auto reply = ann().call(pb::BATTLE_REQUEST, challenge(11));
    EXPECT_TRUE(reply);
    if (!reply) return pb::PBBattleResponse();
    EXPECT_EQ(reply->payloadtype(), pb::BATTLE_RESPONSE);
    EXPECT_EQ(reply->code(), pb::OK);
    return bodyOf<pb::PBBattleResponse>(*reply);
  }
  // The cast's answer with its code.
  std::optional<pb::PBServerPacket> answerOf(bool castOK) {
    auto reply = ann().call(pb::CAST_SKILL_REQUEST, cast(castOK));
    EXPECT_TRUE(reply);
    if (reply) {
      EXPECT_EQ(reply->payloadtype(), pb::BATTLE_RESPONSE);
    }
    return reply;
  }

  TempDir m_dir;
  Standin m_server;
  std::optional<StandinPlayer> m_player;  // joins once the server runs
};

TEST_F(RunStandinFury, TheCastleGuardsBattleStopsAtTheLeadCreaturesFurySkill) {
  const pb::PBPlayerInfo before = ann().player;
  const pb::PBBattleResponse battle = stopped();
  const auto& procedure = battle.battleppocedure();
  ASSERT_EQ(procedure.battlesteps_size(), 1) << battle.DebugString();
  const auto& step = procedure.battlesteps(0);
  EXPECT_EQ(step.creatureindex(), 0);
  ASSERT_EQ(step.actioninfolist_size(), 1);
  EXPECT_EQ(step.actioninfolist(0).actiontype(), pb::SKILL);
  EXPECT_EQ(step.actioninfolist(0).actionid(), 736);  // the golden-horned creature's rage skill
  EXPECT_EQ(step.actioninfolist(0).state(), pb::SUSPENDED);
  EXPECT_FALSE(battle.has_battleresultgrade());
  EXPECT_FALSE(battle.has_battlereward());
  ASSERT_GE(procedure.battlecreatures_size(), 3);  // two creatures in battle slots and the guard's
  EXPECT_EQ(procedure.battlecreatures(0).creatureid(), 11);
  // Nothing is paid before the cast.
  ASSERT_TRUE(ann().enter());
  EXPECT_EQ(ann().player.gold(), before.gold());
  EXPECT_EQ(ann().player.exp(), before.exp());
}

TEST_F(RunStandinFury, ATracedGestureOpensWithTheRageBlowAndTheRewardIsPaidOnce) {
  const pb::PBBattleResponse first = stopped();
  const pb::PBPlayerInfo before = ann().player;
  auto reply = answerOf(true);
  ASSERT_TRUE(reply);
  ASSERT_EQ(reply->code(), pb::OK);
  const auto rest = bodyOf<pb::PBBattleResponse>(*reply);
  EXPECT_EQ(rest.battleppocedure().battlecreatures_size(), first.battleppocedure().battlecreatures_size());
  ASSERT_GE(rest.battleppocedure().battlesteps_size(), 1);
  const auto& blow = rest.battleppocedure().battlesteps(0);
  EXPECT_EQ(blow.creatureindex(), 0);
  ASSERT_EQ(blow.actioninfolist_size(), 1);
  EXPECT_EQ(blow.actioninfolist(0).actionid(), 736);
  EXPECT_EQ(blow.actioninfolist(0).state(), pb::NORMAL);
  ASSERT_EQ(blow.actioninfolist(0).creatureeffects_size(), 1);
  const auto& struck = blow.actioninfolist(0).creatureeffects(0);
  EXPECT_TRUE(first.battleppocedure().battlecreatures(struck.creatureindex()).isenemy());
  // The guard's level-1 creature has 125 health: the blow of 300 and more fells it.
  EXPECT_EQ(struck.effects(0).variation(), -125);
  EXPECT_FALSE(suspends(rest));
  ASSERT_TRUE(rest.has_battleresultgrade());
  EXPECT_EQ(rest.battleresultgrade(), pb::PERFECT);
  ASSERT_TRUE(ann().enter());
  EXPECT_EQ(ann().player.gold(), before.gold() + rest.battlereward().money());
  EXPECT_EQ(ann().player.exp(), before.exp() + rest.battlereward().exp());

  // The battle was fought on once: another cast is refused and pays nothing.
  reply = answerOf(true);
  ASSERT_TRUE(reply);
  EXPECT_EQ(reply->code(), pb::BAD_REQUEST_STATE);
  const pb::PBPlayerInfo paid = ann().player;
  ASSERT_TRUE(ann().enter());
  EXPECT_EQ(ann().player.gold(), paid.gold());
}

TEST_F(RunStandinFury, AnUntracedGestureFailsTheCastAndTheBattleGoesOnWithoutTheBlow) {
  stopped();
  auto reply = answerOf(false);
  ASSERT_TRUE(reply);
  ASSERT_EQ(reply->code(), pb::OK);
  const auto rest = bodyOf<pb::PBBattleResponse>(*reply);
  ASSERT_GE(rest.battleppocedure().battlesteps_size(), 2);
  const auto& failed = rest.battleppocedure().battlesteps(0).actioninfolist(0);
  EXPECT_EQ(failed.actionid(), 736);
  EXPECT_EQ(failed.state(), pb::CAST_FAILED);
  EXPECT_EQ(failed.creatureeffects_size(), 0);
  EXPECT_TRUE(rest.has_battleresultgrade());
}

TEST_F(RunStandinFury, ACastWithoutABattleWaitingIsRefusedAndOtherBattlesNeverStop) {
  auto reply = answerOf(true);
  ASSERT_TRUE(reply);
  EXPECT_EQ(reply->code(), pb::BAD_REQUEST_STATE);
  // A battle stopped at its fury skill is forgotten by the next battle.
  stopped();
  pb::PBBattleRequest explore;
  explore.set_battletype(pb::EXPLOR);
  explore.set_sceneid(1);
  auto other = ann().call(pb::BATTLE_REQUEST, explore);
  ASSERT_TRUE(other);
  ASSERT_EQ(other->code(), pb::OK);
  EXPECT_FALSE(suspends(bodyOf<pb::PBBattleResponse>(*other)));
  EXPECT_TRUE(bodyOf<pb::PBBattleResponse>(*other).has_battleresultgrade());
  reply = answerOf(true);
  ASSERT_TRUE(reply);
  EXPECT_EQ(reply->code(), pb::BAD_REQUEST_STATE);
  // Another NPC's challenge is fought whole.
  auto twelve = ann().call(pb::BATTLE_REQUEST, challenge(12));
  ASSERT_TRUE(twelve);
  ASSERT_EQ(twelve->code(), pb::OK);
  EXPECT_FALSE(suspends(bodyOf<pb::PBBattleResponse>(*twelve)));
}

}  // namespace
