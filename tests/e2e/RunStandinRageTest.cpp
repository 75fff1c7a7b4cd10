// The stand-in's answers to rage skills, over real sockets: the player's and a creature's rage
// skill learnt for the ingots of its table row (nothing else), one equipped at a time in place of
// the one before, beside the ordinary skills; each rule's refusal, which changes nothing; all kept
// in the player's game.
#include <gtest/gtest.h>

#include "StandinPlayer.h"

namespace {

using namespace runtest;

_Asked playerRage(const char* what, int skillId, pb::PBSkillOperation operation, pb::PBResponseCode code,
                  int oldSkillId = -1) {
  pb::PBPlayerSkillManagementRequest request;
  request.set_skillid(skillId);
  request.set_operation(operation);
  if (oldSkillId >= 0) request.set_oldskillid(oldSkillId);
  const pb::PBPayloadType answer = operation == pb::LEARN ? pb::PLAYER_SKILL_LEARN_RESPONSE : pb::PLAYER_SKILL_EQUIP_RESPONSE;
  return ask(what, pb::PLAYER_SKILL_MANAGEMENT_REQUEST, request, answer, code);
}

using Held = HeldSkill;

template <class Skills>
std::vector<Held> heldOf(const Skills& skills) {
  std::vector<Held> out;
  for (const auto& s : skills) out.push_back({s.skillid(), s.active(), s.level()});
  return out;
}

// The starting player: 300 ingots, 25,000 coins, its four rage skills not learnt (740 to 743: 100,
// 200, 300 and 500 ingots; 740 from level 10, 742 from level 30, the player is 12); the water
// bubble (creature 1) gets the rage skills 736 and 737 (100 and 200 ingots) not learnt.
TEST(RunStandinRage, RageSkillsAreLearntForIngotsAndOneIsEquippedAtATime) {
  TempDir dir;
  Standin server;
  const std::string data = dataVariant(dir.path(), [](Json::Value& d) {
    d["player"]["ingots"] = 300;
    for (int id : {736, 737}) {
      Json::Value skill;
      skill["skillId"] = id;
      skill["active"] = false;
      skill["level"] = 0;
      d["player"]["sprites"][1]["skills"].append(skill);
    }
  });
  ASSERT_TRUE(server.start(dir / "state", dir.path(), data)) << server.log();
  StandinPlayer ann(server);
  ASSERT_TRUE(ann.join());
  ASSERT_EQ(ann.player.ingots(), 300);
  const int gold = static_cast<int>(ann.player.gold());
  expectAnswers(ann, {
      playerRage("equipping one not learnt", 740, pb::EQUIP, pb::BAD_REQUEST_STATE),
      playerRage("742 asks for level 30", 742, pb::LEARN, pb::BAD_REQUEST_STATE),
      playerRage("740 learnt: 100 ingots", 740, pb::LEARN, pb::OK),
      playerRage("learnt twice", 740, pb::LEARN, pb::BAD_REQUEST_STATE),
      playerRage("740 equipped", 740, pb::EQUIP, pb::OK),
      creatureSkill("the creature's 736 learnt: 100 ingots", 1, 736, pb::LEARN, pb::OK),
      creatureSkill("737: 200 ingots, 100 left", 1, 737, pb::LEARN, pb::BAD_REQUEST_NOT_ENOUGH_INGOTS),
      creatureSkill("a rage skill has no next level", 1, 736, pb::UPGRADE, pb::BAD_REQUEST_STATE),
      creatureSkill("736 equipped beside the ice rain", 1, 736, pb::EQUIP, pb::OK),
  });
  ASSERT_TRUE(ann.enter());
  EXPECT_EQ(ann.player.ingots(), 100);
  EXPECT_EQ(ann.player.gold(), gold);
  EXPECT_EQ(heldOf(ann.player.sprites(1).skills()),
            (std::vector<Held>{{321, true, 1}, {326, false, 0}, {736, true, 1}, {737, false, 0}}));
  std::vector<Held> rage;
  for (const Held& held : heldOf(ann.player.playerskills()))
    if (held.skillId >= 740) rage.push_back(held);
  EXPECT_EQ(rage, (std::vector<Held>{{740, true, 1}, {741, false, 0}, {742, false, 0}, {743, false, 0}}));
  EXPECT_EQ(server.stop(), 0) << server.log();
}

// With ingots enough (and level 20 for 741), a second rage skill is equipped only in place of the
// first.
TEST(RunStandinRage, ASecondRageSkillTakesTheFirstOnesPlace) {
  TempDir dir;
  Standin server;
  const std::string data = dataVariant(dir.path(), [](Json::Value& d) {
    d["player"]["ingots"] = 1000;
    d["player"]["level"] = 20;
    d["player"]["exp"] = 0;
    for (int id : {736, 737}) {
      Json::Value skill;
      skill["skillId"] = id;
      skill["active"] = false;
      skill["level"] = 0;
      d["player"]["sprites"][0]["skills"].append(skill);
    }
  });
  ASSERT_TRUE(server.start(dir / "state", dir.path(), data)) << server.log();
  StandinPlayer ann(server);
  ASSERT_TRUE(ann.join());
  expectAnswers(ann, {
      playerRage("740", 740, pb::LEARN, pb::OK),
      playerRage("741", 741, pb::LEARN, pb::OK),
      playerRage("740 on", 740, pb::EQUIP, pb::OK),
      playerRage("a second one needs the first named", 741, pb::EQUIP, pb::BAD_REQUEST_STATE),
      playerRage("741 in 740's place", 741, pb::EQUIP, pb::OK, 740),
      creatureSkill("736", 0, 736, pb::LEARN, pb::OK),
      creatureSkill("737", 0, 737, pb::LEARN, pb::OK),
      creatureSkill("736 on", 0, 736, pb::EQUIP, pb::OK),
      creatureSkill("a second one needs the first named", 0, 737, pb::EQUIP, pb::BAD_REQUEST_STATE),
      creatureSkill("an ordinary skill named as the old one", 0, 737, pb::EQUIP, pb::BAD_PARAMETER, 302),
      creatureSkill("737 in 736's place", 0, 737, pb::EQUIP, pb::OK, 736),
  });
  ASSERT_TRUE(ann.enter());
  EXPECT_EQ(ann.player.ingots(), 1000 - 100 - 200 - 100 - 200);
  const std::vector<Held> creature = heldOf(ann.player.sprites(0).skills());
  EXPECT_EQ(creature, (std::vector<Held>{{302, true, 2}, {306, false, 1}, {736, false, 1}, {737, true, 1}}));
  bool on740 = true, on741 = false;
  for (const Held& held : heldOf(ann.player.playerskills())) {
    if (held.skillId == 740) on740 = held.active;
    if (held.skillId == 741) on741 = held.active;
  }
  EXPECT_FALSE(on740);
  EXPECT_TRUE(on741);
  EXPECT_EQ(server.stop(), 0) << server.log();
}

}  // namespace
