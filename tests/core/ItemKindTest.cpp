// Item and quest kinds, decided by the first table that holds the id.
#include "CTools.h"
#include "StatsTestTables.h"

TEST(ItemKindTest, FirstTableThatHoldsTheIdDecides) {
  statstest::loadTestTables();
  const struct {
    int id;
    CConstants::ITEM_TYPE type;
  } cases[] = {
      {501, CConstants::ITEM_TYPE_GOODS},     // also equipment: goods are asked first
      {502, CConstants::ITEM_TYPE_GOODS},
      {601, CConstants::ITEM_TYPE_QUEST},
      {602, CConstants::ITEM_TYPE_QUEST},     // also a material: quest items come first
      {701, CConstants::ITEM_TYPE_MATERIAL},
      {11, CConstants::ITEM_TYPE_EQUIP},
      {141, CConstants::ITEM_TYPE_EQUIP},
      {801, CConstants::ITEM_TYPE_GIFT},      // the gift table's id is its second column
      {999, CConstants::ITEM_TYPE_NONE},
      {-1, CConstants::ITEM_TYPE_NONE},
  };
  for (const auto& c : cases) EXPECT_EQ(CTools::getItemType(c.id), c.type) << "item " << c.id;
}

TEST(ItemKindTest, QuestKinds) {
  statstest::loadTestTables();
  const struct {
    int id;
    CConstants::QUEST_TYPE type;
  } cases[] = {
      {901, CConstants::QUEST_TYPE_NORMAL},
      {903, CConstants::QUEST_TYPE_NORMAL},  // in both tables: the main quests come first
      {902, CConstants::QUEST_TYPE_DAILY},
      {601, CConstants::QUEST_TYPE_OTHER},
      {0, CConstants::QUEST_TYPE_OTHER},
  };
  for (const auto& c : cases) EXPECT_EQ(CTools::getQuestType(c.id), c.type) << "quest " << c.id;
}

// Runs in a fresh process of its own, where no table has been read.
TEST(ItemKindBeforeLoading, EveryIdIsOfNoKind) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        bool ok = true;
        for (int id : {501, 601, 701, 11, 801, 0}) ok = ok && CTools::getItemType(id) == CConstants::ITEM_TYPE_NONE;
        for (int id : {901, 902, 0}) ok = ok && CTools::getQuestType(id) == CConstants::QUEST_TYPE_OTHER;
        std::exit(ok ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}
