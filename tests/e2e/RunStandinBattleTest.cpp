// Battles of the stand-in come from its seeded source: the same seed and the same requests give
// the same battle, byte for byte, on a fresh server; another seed another one. A won battle's
// reward is kept in the player's game, and a challenge keeps the NPC's best grade.
#include <gtest/gtest.h>

#include "StandinPlayer.h"

namespace {

using namespace runtest;

pb::PBBattleRequest explore(int sceneId) {
  pb::PBBattleRequest request;
  request.set_battletype(pb::EXPLOR);
  request.set_sceneid(sceneId);
  return request;
}

struct Fought {
  std::string answer;  // the BATTLE_RESPONSE packet's bytes
  pb::PBPlayerInfo before, after;
};

// A fresh stand-in with the seed, a new player, one battle in the castle.
Fought fightOnce(const std::string& seed) {
  Fought out;
  TempDir dir;
  Standin server;
  EXPECT_TRUE(server.start(dir / "state", dir.path(), standinDataFile(), {"--seed", seed})) << server.log();
  StandinPlayer ann(server);
  EXPECT_TRUE(ann.join());
  out.before = ann.player;
  auto reply = ann.call(pb::BATTLE_REQUEST, explore(1));
  EXPECT_TRUE(reply);
  if (reply) {
    EXPECT_EQ(reply->payloadtype(), pb::BATTLE_RESPONSE);
    EXPECT_EQ(reply->code(), pb::OK);
    out.answer = reply->SerializeAsString();
  }
  EXPECT_TRUE(ann.enter());
  out.after = ann.player;
  EXPECT_EQ(server.stop(), 0) << server.log();
  return out;
}

TEST(RunStandinBattle, TheSameSeedGivesTheSameBattle) {
  Fought first = fightOnce("7");
  Fought again = fightOnce("7");
  Fought other = fightOnce("8");
  ASSERT_FALSE(first.answer.empty());
  EXPECT_EQ(first.answer, again.answer);
  EXPECT_NE(first.answer, other.answer);

  pb::PBServerPacket packet;
  ASSERT_TRUE(packet.ParseFromString(first.answer));
  pb::PBBattleResponse battle;
  ASSERT_TRUE(battle.ParseFromString(packet.payloaddata()));  // every required field present
  const auto& procedure = battle.battleppocedure();
  ASSERT_GE(procedure.battlecreatures_size(), 3);  // two creatures in battle slots, 1 to 3 wild ones
  for (const auto& step : procedure.battlesteps()) {
    ASSERT_LT(step.creatureindex(), procedure.battlecreatures_size());
    for (const auto& action : step.actioninfolist())
      for (const auto& effect : action.creatureeffects()) ASSERT_LT(effect.creatureindex(), procedure.battlecreatures_size());
  }
  // The demo team beats the castle's wild creatures; the reward is in the kept game.
  ASSERT_NE(battle.battleresultgrade(), pb::FAIL);
  EXPECT_EQ(first.after.exp(), first.before.exp() + battle.battlereward().exp());
  EXPECT_EQ(first.after.gold(), first.before.gold() + battle.battlereward().money());
  EXPECT_GT(battle.battlereward().exp(), 0);
  // The two creatures in battle slots share the experience as the client shares it.
  int fighting = 0;
  for (const auto& creature : first.before.sprites()) fighting += creature.position() >= 1 && creature.position() <= 4;
  ASSERT_EQ(fighting, 2);
  ASSERT_EQ(first.after.sprites_size(), first.before.sprites_size());
  for (int i = 0; i < first.before.sprites_size(); ++i) {
    const auto& was = first.before.sprites(i);
    const bool fought = was.position() >= 1 && was.position() <= 4;
    EXPECT_EQ(first.after.sprites(i).exp(), was.exp() + (fought ? battle.battlereward().exp() / 2 : 0)) << i;
  }
}

TEST(RunStandinBattle, AChallengeKeepsTheNpcsBestGrade) {
  TempDir dir;
  Standin server;
  ASSERT_TRUE(server.start(dir / "state", dir.path())) << server.log();
  StandinPlayer ann(server);
  ASSERT_TRUE(ann.join());
  pb::PBBattleRequest challenge;
  challenge.set_battletype(pb::CHALLENGE);
  challenge.set_npcid(21);  // no record yet
  auto reply = ann.call(pb::BATTLE_REQUEST, challenge);
  ASSERT_TRUE(reply);
  ASSERT_EQ(reply->code(), pb::OK);
  auto grade = bodyOf<pb::PBBattleResponse>(*reply).battleresultgrade();
  auto records = bodyOf<pb::PBChanllengeRecordsResponse>(*ann.call(pb::CHALLENGE_RECORDS_REQUEST));
  bool kept = false;
  for (const auto& record : records.records()) {
    if (record.npcid() == 21) kept = record.resultgrade() == grade;
  }
  EXPECT_TRUE(kept) << records.DebugString();
  EXPECT_EQ(server.stop(), 0) << server.log();
}

}  // namespace
