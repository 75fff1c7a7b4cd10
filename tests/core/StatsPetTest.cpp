// Creature attributes from the creature tables of StatsTestTables.h.
#include <climits>
#include <initializer_list>

#include "CTools.h"
#include "ClientRecords.h"
#include "StatsTestTables.h"

namespace {

struct Enforce {
  int hp = 0, mp = 0, atk = 0, def = 0, ag = 0;
};

struct PetCase {
  const char* what;
  int species;
  int level;
  std::vector<int> skills;
  Enforce enforce;
  int fuseLevel;
  int blood, mana, attack, defense, agile;
};

void fillSprite(_SpriteInfo* sprite, const PetCase& c) {
  sprite->creatureId = c.species;
  sprite->level = c.level;
  sprite->enforceLevelHp = c.enforce.hp;
  sprite->enforceLevelMp = c.enforce.mp;
  sprite->enforceLevelAtk = c.enforce.atk;
  sprite->enforceLevelDef = c.enforce.def;
  sprite->enforceLevelAg = c.enforce.ag;
  sprite->fuseLevel = c.fuseLevel;
  for (int id : c.skills) {
    _SpriteSkill* skill = new _SpriteSkill();
    skill->skillId = id;
    skill->active = (id % 2) == 0;  // whether a skill is active does not matter
    sprite->skills.push_back(skill);
  }
}

const PetCase kPetCases[] = {
    // base 100; skills trunc(0 + 15.0) = 15 then trunc(15 + 20.0) = 35; strengthen 5; fusion 7;
    // change 10; growth 20.
    {"worked example", 1, 10, {101, 102}, {1, 0, 0, 0, 0}, 1, 177, 0, 0, 0, 0},
    // Every attribute reads its own columns, its own enforce level and its own growth; agility's
    // change is the amount 7.
    {"columns apart", 2, 20, {201}, {2, 3, 4, 5, 6}, 2, 1142, 2481, 4073, 5784, 7587},
    // Two bonuses of 0.5 on base 100: each step truncates, so nothing is added.
    {"fractions lost per step", 3, 30, {301, 302}, {}, 0, 100, 0, 0, 0, 0},
    {"amount whatever the base", 3, 30, {}, {7, 0, 0, 0, 0}, 0, 112, 0, 0, 0, 0},
    // No base row: fractions add 0, amounts (20 of skill 102, 12 of strengthen level 7) still add.
    {"level without base row", 3, 99, {301, 102}, {7, 0, 0, 0, 0}, 0, 32, 0, 0, 0, 0},
    {"negative ratio is a fraction", 3, 30, {303}, {}, 0, 95, 0, 0, 0, 0},
    // attrChangeId 3 of a special species reads row 8: blood 50 % of 100, agility amount 7.
    {"special species", 4, 30, {}, {}, 0, 150, 0, 0, 0, 7},
    {"unknown skill adds nothing", 3, 30, {4242}, {}, 0, 100, 0, 0, 0, 0},
    {"missing species", 77, 20, {201}, {2, 3, 4, 5, 6}, 2, 0, 0, 0, 0, 0},
};

class StatsPetTest : public ::testing::TestWithParam<PetCase> {
protected:
  void SetUp() override { statstest::loadTestTables(); }
};

}  // namespace

TEST_P(StatsPetTest, AttributesFollowTheTables) {
  const PetCase& c = GetParam();
  _SpriteInfo sprite;
  fillSprite(&sprite, c);
  EXPECT_EQ(CTools::getPetBlood(&sprite), c.blood);
  EXPECT_EQ(CTools::getPetMana(&sprite), c.mana);
  EXPECT_EQ(CTools::getPetAttack(&sprite), c.attack);
  EXPECT_EQ(CTools::getPetDefense(&sprite), c.defense);
  EXPECT_EQ(CTools::getPetAgile(&sprite), c.agile);
}

INSTANTIATE_TEST_SUITE_P(Cases, StatsPetTest, ::testing::ValuesIn(kPetCases),
                         [](const ::testing::TestParamInfo<PetCase>& info) {
                           std::string name = info.param.what;
                           for (char& ch : name)
                             if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
                           return name;
                         });

TEST(StatsPetFormula, NullCreatureIsZero) {
  statstest::loadTestTables();
  EXPECT_EQ(CTools::getPetBlood(nullptr), 0);
  EXPECT_EQ(CTools::getPetAgile(nullptr), 0);
}
