// Player attributes, equipment texts and the suit helpers, from the tables of StatsTestTables.h.
#include <climits>

#include "CStatMath.h"
#include "CTools.h"
#include "ClientRecords.h"
#include "StatsTestTables.h"

namespace {

struct Piece {
  int itemId;
  bool equipped;
  int reinforceLevel;
};

void addPieces(_PlayerInfo* player, const std::vector<Piece>& pieces) {
  for (const Piece& p : pieces) {
    _PlayerEquipment* piece = new _PlayerEquipment();
    piece->itemId = p.itemId;
    piece->equipped = p.equipped;
    piece->reinforceLevel = p.reinforceLevel;
    player->equipments.push_back(piece);
  }
}

struct PlayerCase {
  const char* what;
  int level;
  std::vector<Piece> pieces;
  int blood, mana, attack, defence, agile;
};

// Level 1 base: blood 500, mana 300, attack 50, defence 40, agility 30. Every case adds the
// server's bonuses hp 1, mp 2, atk 3, def 4, ag 5.
const PlayerCase kPlayerCases[] = {
    {"base and bonuses", 1, {}, 501, 302, 53, 44, 35},
    // Helm: blood 100 and attack 20 at strengthen rate 10 %: 110 and 22.
    {"worn piece scaled by its rate", 1, {{11, true, 1}}, 611, 302, 75, 44, 35},
    {"owned piece adds nothing", 1, {{11, false, 1}}, 501, 302, 53, 44, 35},
    {"strengthen level without row adds nothing", 1, {{11, true, 3}}, 501, 302, 53, 44, 35},
    {"unknown piece adds nothing", 1, {{4242, true, 1}}, 501, 302, 53, 44, 35},
    // Two pieces, truncated into the running sum: 110 + 5 x 2.0.
    {"pieces add up", 1, {{11, true, 1}, {17, true, 2}}, 621, 302, 75, 44, 35},
    // A negative column stays negative: trunc(-50 x 1.1) = -55.
    {"negative piece value", 1, {{15, true, 1}}, 446, 302, 53, 44, 35},
    // 2e9 x 2.0 cannot be an int: it saturates, and so does the sum.
    {"oversized piece saturates", 1, {{16, true, 2}}, INT_MAX, 302, 53, 44, 35},
    {"level without row is zero", 50, {{11, true, 1}}, 0, 0, 0, 0, 0},
};

class StatsPlayerTest : public ::testing::TestWithParam<PlayerCase> {
protected:
  void SetUp() override { statstest::loadTestTables(); }
};

std::string text(const char* key) { return CConfig::sharedConfig()->getString(key); }

class StatsEquipTest : public ::testing::Test {
protected:
  void SetUp() override { statstest::loadTestTables(); }
};

}  // namespace

TEST_P(StatsPlayerTest, AttributesFollowTheTables) {
  const PlayerCase& c = GetParam();
  _PlayerInfo player;
  player.level = c.level;
  player.hpPlus = 1;
  player.mpPlus = 2;
  player.atkPlus = 3;
  player.defPlus = 4;
  player.agPlus = 5;
  addPieces(&player, c.pieces);
  EXPECT_EQ(CTools::getPlayerBlood(&player), c.blood);
  EXPECT_EQ(CTools::getPlayerMana(&player), c.mana);
  EXPECT_EQ(CTools::getPlayerAttack(&player), c.attack);
  EXPECT_EQ(CTools::getPlayerDefence(&player), c.defence);
  EXPECT_EQ(CTools::getPlayerAgile(&player), c.agile);
}

INSTANTIATE_TEST_SUITE_P(Cases, StatsPlayerTest, ::testing::ValuesIn(kPlayerCases),
                         [](const ::testing::TestParamInfo<PlayerCase>& info) {
                           std::string name = info.param.what;
                           for (char& ch : name)
                             if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
                           return name;
                         });

TEST_F(StatsEquipTest, AttributeTextsOfAPiece) {
  // At strengthen level 1 (10 %): the total, then the bonus in brackets.
  const std::string strengthened = text("blood") + " + 110( + 10)\n" + text("attack") + " + 22( + 2)\n";
  EXPECT_EQ(CTools::getEquipAttr(11, 1), strengthened);
  _PlayerEquipment piece;
  piece.itemId = 11;
  piece.reinforceLevel = 1;
  EXPECT_EQ(CTools::getEquipAttr(&piece), strengthened);
  // Without a strengthen row: the base values only, no brackets.
  EXPECT_EQ(CTools::getEquipAttr(11, 3), text("blood") + " + 100\n" + text("attack") + " + 20\n");
  EXPECT_EQ(CTools::getEquipAttr(12, 0), text("defense") + " + 30\n");
  EXPECT_EQ(CTools::getEquipAttr(15, 1), text("blood") + " + -55( + -5)\n");
  EXPECT_EQ(CTools::getEquipAttr(4242, 1), "");
  EXPECT_EQ(CTools::getEquipAttr(static_cast<_PlayerEquipment*>(nullptr)), "");

  const _EquipmentDataCfg* row = CConfig::sharedConfig()->getEquipmentDataCfg(11);
  ASSERT_NE(row, nullptr);
  EXPECT_EQ(CTools::getEquipAttr(row, true), text("blood") + " + 100 " + text("attack") + " + 20 ");
  EXPECT_EQ(CTools::getEquipAttr(row, false), text("blood") + " + 100\n" + text("attack") + " + 20\n");
  EXPECT_EQ(CTools::getEquipAttr(static_cast<const _EquipmentDataCfg*>(nullptr), false), "");
}

TEST_F(StatsEquipTest, SuitOfAPiece) {
  const struct {
    int piece;
    int suit;  // 0: none
  } cases[] = {{12, 141}, {13, 141}, {14, 141}, {17, 206},
               {11, 0},   {4242, 0}, {0, 0}};  // 0 fills the unused member columns: it names no piece
  for (const auto& c : cases) {
    const _EquipmentDataCfg* suit = CTools::getEquipSuitData(c.piece);
    EXPECT_EQ(suit ? static_cast<int>(suit->id) : 0, c.suit) << "piece " << c.piece;
  }
}

TEST_F(StatsEquipTest, SuitSizeSkillsAndText) {
  const CConfig* config = CConfig::sharedConfig();
  const _EquipmentDataCfg* guard = config->getEquipmentDataCfg(141);
  const _EquipmentDataCfg* storm = config->getEquipmentDataCfg(206);
  const _EquipmentDataCfg* bare = config->getEquipmentDataCfg(207);
  ASSERT_TRUE(guard && storm && bare);

  EXPECT_EQ(CTools::getEquipSuitNeed(guard), 3);  // members 12, 13, 0, 0, 14
  EXPECT_EQ(CTools::getEquipSuitNeed(storm), 2);
  EXPECT_EQ(CTools::getEquipSuitNeed(nullptr), 0);

  // Only every fifth skill id from 1 up to 109 is looked at: 7 and 111 are not.
  EXPECT_EQ(CTools::getEquipSuitSkillId(guard), 6);
  EXPECT_EQ(CTools::getEquipSuitSkillId(storm), 16);
  EXPECT_EQ(CTools::getEquipSuitSkillId(bare), 0);
  EXPECT_EQ(CTools::getEquipSuitSkillId(nullptr), 0);
  EXPECT_EQ(CTools::getEquipSuitAttr(guard), text("attachskill") + ": [Guard]\n" + text("attachskill") + ": [Wall]\n");
  EXPECT_EQ(CTools::getEquipSuitAttr(bare), "");
  EXPECT_EQ(CTools::getEquipSuitAttr(nullptr), "");
}

TEST_F(StatsEquipTest, WornSuitPiecesAndSlots) {
  _PlayerInfo player;
  // 13 is owned, not worn; 12 and 14 are worn pieces of suit 141; 17 of suit 206.
  addPieces(&player, {{11, false, 0}, {13, false, 0}, {12, true, 0}, {14, true, 1}, {17, true, 0}});
  const CConfig* config = CConfig::sharedConfig();
  EXPECT_EQ(CTools::getEquipSuitHave(&player, config->getEquipmentDataCfg(141)), 2);
  EXPECT_EQ(CTools::getEquipSuitHave(&player, config->getEquipmentDataCfg(206)), 1);
  EXPECT_EQ(CTools::getEquipSuitHave(&player, nullptr), 0);

  // Slot 0 (head): the owned helm is skipped, the worn crown answers.
  EXPECT_EQ(CTools::getPlayerEquipByType(&player, 0), player.equipments[4]);
  EXPECT_EQ(CTools::getPlayerEquipByType(&player, 1), player.equipments[2]);
  EXPECT_EQ(CTools::getPlayerEquipByType(&player, 2), nullptr);  // greaves not worn
  EXPECT_EQ(CTools::getPlayerEquipByType(&player, 3), player.equipments[3]);
  EXPECT_EQ(CTools::getPlayerEquipByType(&player, 6), nullptr);
  EXPECT_EQ(CTools::getPlayerEquipByType(nullptr, 0), nullptr);
}

TEST_F(StatsEquipTest, NullPlayerIsZero) {
  EXPECT_EQ(CTools::getPlayerBlood(nullptr), 0);
  EXPECT_EQ(CTools::getPlayerAgile(nullptr), 0);
}

TEST(StatMath, SumsOfHeldAndReceivedValuesSaturate) {
  struct Case {
    int held;
    int64_t delta;
    int sum;
  };
  const Case cases[] = {
      {1, INT_MAX, INT_MAX},           {INT_MAX, 1, INT_MAX},       {INT_MIN, -1, INT_MIN},
      {-5, INT_MIN, INT_MIN},          {INT_MAX, INT_MIN, -1},      {0, INT64_MAX, INT_MAX},
      {0, INT64_MIN, INT_MIN},         {INT_MAX, -INT_MAX, 0},      {40, 2, 42},
  };
  for (const Case& c : cases) EXPECT_EQ(statmath::addSaturated(c.held, c.delta), c.sum) << c.held << " + " << c.delta;
}
