// Levels and experience within the level, for the player and for creatures. The experience table
// of StatsTestTables.h: player needs 100, 200, 300 for levels 1..3; creature needs 100, 0, 50.
#include <climits>

#include "CPbModel.h"
#include "CTools.h"
#include "ClientRecords.h"
#include "StatsTestTables.h"

namespace {

class LevelExpTest : public ::testing::Test {
protected:
  void SetUp() override {
    CPbModel::purgeSharedPbModel();
    statstest::loadTestTables();
  }
  void TearDown() override { CPbModel::purgeSharedPbModel(); }

  _PlayerInfo* holdPlayer(int level, int exp) {
    _PlayerInfo* player = new _PlayerInfo();
    player->level = level;
    player->exp = exp;
    CPbModel::sharedPbModel()->setData(CPbModel::MODEL_PLAYER_INFO, player);
    return player;
  }
};

struct WalkCase {
  int exp;
  int levelBefore;
  int level;
  int rest;
  bool rose;
};

}  // namespace

TEST_F(LevelExpTest, PlayerWalk) {
  const WalkCase cases[] = {
      {350, 1, 3, 50, true},   // 100 and 200 paid, 50 left < 300
      {600, 1, 3, 0, true},    // levels 1..3 paid, no row 4: back to level 3
      {99, 1, 1, 99, false},   // not enough for level 1's need
      {0, 2, 1, 0, false},     // a lower level is stored, but it did not rise
      {300, 2, 3, 0, true},    // a rest of exactly the need passes the level
      {150, 2, 2, 50, false},  // the same level again is no rise
      {-5, 1, 1, -5, false},   // a negative total stays at level 1
      {INT_MAX, 1, 3, INT_MAX - 600, true},
  };
  for (const WalkCase& c : cases) {
    _PlayerInfo* player = holdPlayer(c.levelBefore, c.exp);
    EXPECT_EQ(CTools::calcPlayerLevel(), c.rose) << "exp " << c.exp;
    EXPECT_EQ(player->level, c.level) << "exp " << c.exp;
    EXPECT_EQ(CTools::getPlayerDisplayExp(), c.rest) << "exp " << c.exp;
    EXPECT_EQ(player->level, c.level) << "the display walk changes nothing";
  }
}

TEST_F(LevelExpTest, CreatureWalkUsesItsOwnColumn) {
  // Level 2's creature need is 0: the creature walk stops there whatever the player column says
  // (the player walk above passes level 2 with its need of 200).
  const WalkCase cases[] = {
      {500, 1, 2, 400, true},
      {100, 1, 2, 0, true},
      {50, 1, 1, 50, false},
      {50, 3, 1, 50, false},
  };
  for (const WalkCase& c : cases) {
    _SpriteInfo sprite;
    sprite.level = c.levelBefore;
    sprite.exp = c.exp;
    EXPECT_EQ(CTools::getPetDisplayExp(&sprite), c.rest) << "exp " << c.exp;
    EXPECT_EQ(sprite.level, c.levelBefore);
    EXPECT_EQ(CTools::calcPetLevel(&sprite), c.rose) << "exp " << c.exp;
    EXPECT_EQ(sprite.level, c.level) << "exp " << c.exp;
  }
}

TEST_F(LevelExpTest, WithoutRecords) {
  EXPECT_FALSE(CTools::calcPlayerLevel());
  EXPECT_EQ(CTools::getPlayerDisplayExp(), 0);
  EXPECT_FALSE(CTools::calcPetLevel(nullptr));
  EXPECT_EQ(CTools::getPetDisplayExp(nullptr), 0);
}

// Runs in a fresh process of its own, where no table has been read.
TEST(LevelExpEmptyTable, WalkEndsAtOnceWithLevelZero) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        _SpriteInfo sprite;
        sprite.level = 4;
        sprite.exp = 1000;
        const bool rose = CTools::calcPetLevel(&sprite);
        std::exit(!rose && sprite.level == 0 && CTools::getPetDisplayExp(&sprite) == 1000 ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}
