// The stand-in's answers to a creature's skills, over real sockets: learnt, upgraded and equipped
// against the coins and runes of the skill table, kept in the player's game; each rule's refusal,
// which changes nothing.
#include <gtest/gtest.h>

#include "StandinPlayer.h"

namespace {

using namespace runtest;

using Held = HeldSkill;

std::vector<Held> skillsOf(const pb::PBPlayerInfo& player, int sprite) {
  std::vector<Held> out;
  for (const pb::PBSpriteSkill& s : player.sprites(sprite).skills())
    out.push_back({s.skillid(), s.active(), s.level()});
  return out;
}

int runes(const pb::PBPlayerInfo& player) {
  for (const pb::PBItemInfo& item : player.playercommodities())
    if (item.itemid() == 6) return item.itemcount();
  return 0;
}

// The starting player (25,000 coins) with ten runes: the gold-horn beast (level 12) has its gold
// blade II equipped and its gold light I learnt; the water bubble (level 8) its ice rain I
// equipped and its water strike not learnt.
TEST(RunStandinSkills, SkillsAreLearntUpgradedAndEquippedForCoinsAndRunes) {
  TempDir dir;
  Standin server;
  const std::string data = dataVariant(dir.path(), [](Json::Value& d) {
    Json::Value runeStack;
    runeStack["itemId"] = 6;
    runeStack["itemCount"] = 10;
    d["player"]["playerCommodities"].append(runeStack);
  });
  ASSERT_TRUE(server.start(dir / "state", dir.path(), data)) << server.log();
  StandinPlayer ann(server);
  ASSERT_TRUE(ann.join());
  expectAnswers(ann,
                {
                    creatureSkill("a skill the creature lacks", 1, 999, pb::LEARN, pb::BAD_PARAMETER_ID_NOT_EXSIT),
                    creatureSkill("a creature the player lacks", 9, 326, pb::LEARN, pb::BAD_PARAMETER_ID_NOT_EXSIT),
                    creatureSkill("equipping a skill not learnt", 1, 326, pb::EQUIP, pb::BAD_REQUEST_STATE),
                    creatureSkill("upgrading a skill not learnt", 1, 326, pb::UPGRADE, pb::BAD_REQUEST_STATE),
                    creatureSkill("the water strike learnt: 800 coins, 2 runes", 1, 326, pb::LEARN, pb::OK),
                    creatureSkill("learnt twice", 1, 326, pb::LEARN, pb::BAD_REQUEST_STATE),
                    creatureSkill("in place of a skill not there", 1, 326, pb::EQUIP, pb::BAD_PARAMETER_ID_NOT_EXSIT, 999),
                    creatureSkill("into a free slot", 1, 326, pb::EQUIP, pb::OK),
                    creatureSkill("equipped twice", 1, 326, pb::EQUIP, pb::BAD_REQUEST_STATE),
                    creatureSkill("the ice rain II: 1,000 coins, 2 runes", 1, 321, pb::UPGRADE, pb::OK),
                    creatureSkill("the ice rain III asks for level 10", 1, 322, pb::UPGRADE, pb::BAD_REQUEST_STATE),
                    creatureSkill("the gold light II: 1,600 coins, 4 runes", 0, 306, pb::UPGRADE, pb::OK),
                    creatureSkill("the gold blade III: 3 runes, 2 held", 0, 302, pb::UPGRADE, pb::BAD_REQUEST_NOT_ENOUGH_ITEMS),
                    creatureSkill("the gold light II in the gold blade's place", 0, 307, pb::EQUIP, pb::OK, 302),
                });
  ASSERT_TRUE(ann.enter());
  EXPECT_EQ(skillsOf(ann.player, 1), (std::vector<Held>{{322, true, 2}, {326, true, 1}}));
  EXPECT_EQ(skillsOf(ann.player, 0), (std::vector<Held>{{302, false, 2}, {307, true, 2}}));
  EXPECT_EQ(ann.player.gold(), 25000 - 800 - 1000 - 1600);
  EXPECT_EQ(runes(ann.player), 2);
  EXPECT_EQ(server.stop(), 0) << server.log();
}

}  // namespace
