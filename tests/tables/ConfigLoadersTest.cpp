// The loaders of the game tables over real files: skipped lines, row length, load once, missing
// files, repeated keys, CR-LF files, and the conversions each table applies.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "CConfig.h"
#include "TablesTestUtil.h"
#include "eng/Log.h"

namespace {

using tablestest::line;
using tablestest::TablesFixture;

// One table keyed by an unsigned id: its loader, the lines it skips, the cells a row needs, the
// column of its key and whether that cell must be filled, and a probe of its getter.
struct KeyedTable {
  // Serves as the test name suffix and, in two of the tests, as the file name, so it must be
  // unique in the table and hold only letters, digits and underscores, as gtest requires.
  const char* name;
  // Pointer to the loader, called as (m_config.*t.load)(path). Each loader in the table takes just
  // the path, which is what lets one test body drive them all.
  void (CConfig::*load)(const char*);
  // Counts physical lines from the top of the file, whatever they hold: some tests fill them with
  // full rows, others leave them blank.
  int skip;
  // A minimum, not an exact width: a line with one cell fewer is dropped, one with three more is
  // accepted.
  int cells;
  // Counted from 0. In the entries below it is 0 or 1 and stays below cells - 1, so a line one
  // cell short still carries its key and can only be refused for its length.
  int keyColumn;
  // True where a line with an empty key cell is refused. False where the empty cell is read as the
  // number 0 and makes a row that is found under 0.
  bool keyRequired;
  // The getters return pointers to different row types, so each entry wraps its own as a yes or no
  // answer: true when the getter finds a row for the id.
  std::function<bool(const CConfig&, unsigned)> has;
};

// Every KeyedTablesTest case runs once for each entry, so a new table keyed by an unsigned id gets
// the common checks by adding one entry. A wrong skip or cells value shows up in
// SkippedLinesAndRowLength, which tests both sides of the limit.
const KeyedTable kKeyedTables[] = {
    {"GoodsShelvesCfg", &CConfig::loadGoodsShelvesCfg, 1, 14, 0, false,
     [](const CConfig& c, unsigned k) { return c.getGoodsShelvesCfg(k) != nullptr; }},
    {"NewPlayerGift", &CConfig::loadNewPlayerGiftCfg, 0, 23, 1, false,
     [](const CConfig& c, unsigned k) { return c.getNewPlayerGiftCfg(k) != nullptr; }},
    {"PetLiberateMoney", &CConfig::loadPetLiberateMoneyCfg, 0, 2, 0, false,
     [](const CConfig& c, unsigned k) { return c.getPetLiberateMoneyCfg(k) != nullptr; }},
    {"SceneInformation", &CConfig::loadSceneInformationCfg, 0, 5, 0, false,
     [](const CConfig& c, unsigned k) { return c.getSceneInformationCfg(k) != nullptr; }},
    {"NpcData", &CConfig::loadNpcDataCfg, 0, 12, 1, false,
     [](const CConfig& c, unsigned k) { return c.getNpcDataCfg(k) != nullptr; }},
    {"Illustration", &CConfig::loadIllustrationCfg, 0, 8, 0, false,
     [](const CConfig& c, unsigned k) { return c.getIllustrationCfg(k) != nullptr; }},
    {"Quests", &CConfig::loadQuestsCfg, 0, 8, 0, false,
     [](const CConfig& c, unsigned k) { return c.getQuestsCfg(k) != nullptr; }},
    {"NomalTask", &CConfig::loadNomalTaskCfg, 0, 19, 0, false,
     [](const CConfig& c, unsigned k) { return c.getNomalTaskCfg(k) != nullptr; }},
    {"EveryDayTask", &CConfig::loadEveryDayTaskCfg, 0, 14, 0, false,
     [](const CConfig& c, unsigned k) { return c.getEveryDayTaskCfg(k) != nullptr; }},
    {"FestTask", &CConfig::loadFestTaskCfg, 0, 16, 0, false,
     [](const CConfig& c, unsigned k) { return c.getFestTaskCfg(k) != nullptr; }},
    {"AchievementData", &CConfig::loadAchievementDataCfg, 0, 5, 0, false,
     [](const CConfig& c, unsigned k) { return c.getAchievementDataCfg(k) != nullptr; }},
    {"PetData", &CConfig::loadPetDataCfg, 1, 27, 0, false,
     [](const CConfig& c, unsigned k) { return c.getPetDataCfg(k) != nullptr; }},
    {"PetAttributeList", &CConfig::loadPetAttributeListCfg, 0, 8, 0, false,
     [](const CConfig& c, unsigned k) { return c.getPetAttributeListCfg(k) != nullptr; }},
    {"PetAttributeChange", &CConfig::loadPetAttributeChangeCfg, 0, 6, 0, false,
     [](const CConfig& c, unsigned k) { return c.getPetAttributeChangeCfg(k) != nullptr; }},
    {"PetAttributeStrengthen", &CConfig::loadPetAttributeStrengthenCfg, 0, 10, 0, false,
     [](const CConfig& c, unsigned k) { return c.getPetAttributeStrengthenCfg(k) != nullptr; }},
    {"PetMixFunction", &CConfig::loadPetMixFunctionCfg, 0, 12, 0, false,
     [](const CConfig& c, unsigned k) { return c.getPetMixFunctionCfg(k) != nullptr; }},
    {"PetSkills", &CConfig::loadPetSkillsCfg, 1, 37, 0, true,
     [](const CConfig& c, unsigned k) { return c.getPetSkillsCfg(k) != nullptr; }},
    {"PetTrainingExperience", &CConfig::loadPetTrainingExperienceCfg, 0, 10, 0, false,
     [](const CConfig& c, unsigned k) { return c.getPetTrainingExperienceCfg(k) != nullptr; }},
    {"CharacterAttributeList", &CConfig::loadCharacterAttributeListCfg, 0, 7, 0, false,
     [](const CConfig& c, unsigned k) { return c.getCharacterAttributeListCfg(k) != nullptr; }},
    {"CharacterSkillData", &CConfig::loadCharacterSkillDataCfg, 2, 38, 0, true,
     [](const CConfig& c, unsigned k) { return c.getCharacterSkillDataCfg(k) != nullptr; }},
    {"ExperienceData", &CConfig::loadExperienceDataCfg, 0, 4, 0, false,
     [](const CConfig& c, unsigned k) { return c.getExperienceDataCfg(k) != nullptr; }},
    {"OperatedSkill", &CConfig::loadOperatedSkillCfg, 0, 11, 1, false,
     [](const CConfig& c, unsigned k) { return c.getOperatedSkillCfg(k) != nullptr; }},
    {"EquipmentData", &CConfig::loadEquipmentDataCfg, 0, 31, 0, false,
     [](const CConfig& c, unsigned k) { return c.getEquipmentDataCfg(k) != nullptr; }},
    {"EquipmentMaterial", &CConfig::loadEquipmentMaterialCfg, 0, 9, 0, false,
     [](const CConfig& c, unsigned k) { return c.getEquipmentMaterialCfg(k) != nullptr; }},
    {"StrengthenData", &CConfig::loadStrengthenDataCfg, 0, 16, 0, false,
     [](const CConfig& c, unsigned k) { return c.getStrengthenDataCfg(k) != nullptr; }},
};

// Runs the rules shared by all keyed tables. gtest builds a new fixture object for each case,
// which matters because a loader that has already filled its table ignores later files.
class KeyedTablesTest : public TablesFixture, public ::testing::WithParamInterface<KeyedTable> {
protected:
  // Builds one row of the given width in which only the key cell is filled, so the remaining
  // numeric cells are read from empty text. The width must exceed keyColumn, or the key would have
  // no cell to go into.
  std::string keyed(const KeyedTable& t, int cells, const std::string& key, const char* end = "\n") {
    return line(cells, {{t.keyColumn, key}}, end);
  }
};

// Header lines keyed 7 and 8 never become rows; a row of exactly the cells needed does; a line one
// cell short does not; a header-like line in a table that skips nothing becomes a row keyed 0.
TEST_P(KeyedTablesTest, SkippedLinesAndRowLength) {
  const KeyedTable& t = GetParam();
  std::string text;
  // The skipped lines are complete rows with valid keys, so the only thing that can keep 7 and 8
  // out of the table is the line count. With skip at 2 the keys are 7 and 8, with 1 only 7, and
  // with 0 neither is written.
  for (int i = 0; i < t.skip; ++i) text += keyed(t, t.cells, std::to_string(7 + i));
  // Three widths around the limit. For a table needing 14 cells, key 5 has 14, key 6 has 13 and
  // key 9 has 17 with no line end.
  text += keyed(t, t.cells, "5") + keyed(t, t.cells - 1, "6") + keyed(t, t.cells + 3, "9", "");
  (m_config.*t.load)(file(std::string(t.name) + ".csv", text).c_str());
  EXPECT_TRUE(t.has(m_config, 5));
  EXPECT_FALSE(t.has(m_config, 6));
  EXPECT_FALSE(t.has(m_config, 7));
  EXPECT_FALSE(t.has(m_config, 8));
  EXPECT_TRUE(t.has(m_config, 9));  // extra cells are ignored; no final newline needed
}

TEST_P(KeyedTablesTest, HeaderWordBecomesRowZeroOnlyWithoutSkippedLines) {
  const KeyedTable& t = GetParam();
  // The word row stands for the first header line and blank lines make up the rest: skip 2 gives
  // the word row and one blank line, skip 1 the word row alone. With skip 0 it is the first data
  // line. The test on skip > 1 keeps skip - 1 from going negative and turning into a huge size_t.
  const std::string text = keyed(t, t.cells, "id") + std::string(static_cast<size_t>(t.skip > 1 ? t.skip - 1 : 0), '\n') +
                           keyed(t, t.cells, "5");
  (m_config.*t.load)(file(std::string(t.name) + ".csv", text).c_str());
  EXPECT_TRUE(t.has(m_config, 5));
  // A word in the key cell converts to 0, so a table that skips nothing stores the line under 0.
  // In a table with skipped lines the same line is never parsed.
  EXPECT_EQ(t.has(m_config, 0), t.skip == 0);
}

// Three loads on one config: a missing file, then a file with key 5, then one with key 6. The
// failed read must not mark the table as loaded, or key 5 would be absent. The successful one
// must, or key 6 would appear.
TEST_P(KeyedTablesTest, LoadsOnceAndRetriesAfterAFailedRead) {
  const KeyedTable& t = GetParam();
  std::string header;
  for (int i = 0; i < t.skip; ++i) header += keyed(t, t.cells, "head");
  (m_config.*t.load)(m_folder.path("missing.csv").c_str());
  EXPECT_FALSE(t.has(m_config, 5));
  (m_config.*t.load)(file("first.csv", header + keyed(t, t.cells, "5")).c_str());
  (m_config.*t.load)(file("second.csv", header + keyed(t, t.cells, "6")).c_str());
  EXPECT_TRUE(t.has(m_config, 5));
  EXPECT_FALSE(t.has(m_config, 6));
}

// Having loaded is judged by whether the table holds rows, not by whether a file was opened. An
// empty file, a lone newline and a null path all leave it empty and open to a later load.
TEST_P(KeyedTablesTest, EmptyFilesGiveEmptyTables) {
  const KeyedTable& t = GetParam();
  (m_config.*t.load)(file("empty.csv", "").c_str());
  (m_config.*t.load)(file("newline.csv", "\n").c_str());
  (m_config.*t.load)(nullptr);
  // Guards against the blank line turning into a row keyed 0. It has a single cell, and the
  // narrowest table here needs two.
  EXPECT_FALSE(t.has(m_config, 0));
  (m_config.*t.load)(file("later.csv", std::string(static_cast<size_t>(t.skip), '\n') + keyed(t, t.cells, "3")).c_str());
  EXPECT_TRUE(t.has(m_config, 3));  // still empty, so the next call reads
}

// The key is never in the last cell, so the carriage return does not touch it here. This case
// covers line splitting and row length; TextAtTheEndOfACrLfLineIsClean covers the last cell
// itself.
TEST_P(KeyedTablesTest, CrLfFilesReadLikeLfFiles) {
  const KeyedTable& t = GetParam();
  std::string text;
  for (int i = 0; i < t.skip; ++i) text += keyed(t, t.cells, "head", "\r\n");
  text += keyed(t, t.cells, "5", "\r\n") + keyed(t, t.cells, "6", "\r\n");
  (m_config.*t.load)(file("crlf.csv", text).c_str());
  EXPECT_TRUE(t.has(m_config, 5));
  EXPECT_TRUE(t.has(m_config, 6));
}

// Blank lines stand in for the skipped headers, so the first parsed line is the one with the empty
// key. The two skill tables marked keyRequired must then hold no row 0, while the others must.
TEST_P(KeyedTablesTest, EmptyKeyCellRule) {
  const KeyedTable& t = GetParam();
  std::string text(static_cast<size_t>(t.skip), '\n');
  text += keyed(t, t.cells, "");
  (m_config.*t.load)(file("nokey.csv", text).c_str());
  // An empty key reads as 0, except where the reader refuses lines without a key.
  EXPECT_EQ(t.has(m_config, 0), !t.keyRequired);
}

// The generator turns each entry's name into the test suffix, so a failure reads as the table's
// name rather than as an index.
INSTANTIATE_TEST_SUITE_P(Tables, KeyedTablesTest, ::testing::ValuesIn(kKeyedTables),
                         [](const ::testing::TestParamInfo<KeyedTable>& info) { return std::string(info.param.name); });

// ---- repeated keys ----

class RepeatedKeysTest : public TablesFixture {};

// Both rows are valid and differ only in the name, so the name tells which one was kept. A loader
// that overwrote on a repeated key would answer "second".
TEST_F(RepeatedKeysTest, MapsKeepTheFirstRow) {
  m_config.loadPetDataCfg(file("PetData.csv", "header\n" + line(27, {{0, "3"}, {1, "first"}}) +
                                                   line(27, {{0, "3"}, {1, "second"}}))
                              .c_str());
  ASSERT_NE(m_config.getPetDataCfg(3), nullptr);
  EXPECT_EQ(m_config.getPetDataCfg(3)->name, "first");
}

// The same outcome as for PetData, checked on a different table through a numeric column: 100
// comes from the first line, 200 would mean the later line won.
TEST_F(RepeatedKeysTest, ListsAnswerWithTheFirstRow) {
  m_config.loadPetAttributeListCfg(file("PetAttributeList.csv", line(8, {{0, "4"}, {1, "100"}}) +
                                                                    line(8, {{0, "4"}, {1, "200"}}))
                                       .c_str());
  ASSERT_NE(m_config.getPetAttributeListCfg(4), nullptr);
  EXPECT_EQ(m_config.getPetAttributeListCfg(4)->blood, 100);
}

// The lookup by id and the lookup by type treat a repeated id differently. Id 8 answers with row
// "a" alone, yet the list for type 2 holds "a" and "b" in file order, so a repeated row is kept in
// this table and not dropped.
TEST_F(RepeatedKeysTest, GoodsShelfListsBothRows) {
  m_config.loadGoodsShelvesCfg(file("GoodsShelvesCfg.csv", "header\n" + line(14, {{0, "8"}, {1, "a"}, {5, "2"}}) +
                                                               line(14, {{0, "8"}, {1, "b"}, {5, "2"}}) +
                                                               line(14, {{0, "9"}, {1, "c"}, {5, "1"}}))
                                   .c_str());
  EXPECT_EQ(m_config.getGoodsShelvesCfg(8)->name, "a");
  // The getter hands back a heap vector that the caller must delete, hence the unique_ptr. Only
  // the vector is freed: its elements are plain pointers to const rows.
  std::unique_ptr<std::vector<const _GoodsShelvesCfg*>> shelf(m_config.getGoodsShelvesCfgByType(2));
  ASSERT_EQ(shelf->size(), 2u);
  EXPECT_EQ((*shelf)[0]->name, "a");
  EXPECT_EQ((*shelf)[1]->name, "b");
  // A type without goods gives an empty vector, not a null pointer, so callers can iterate without
  // a check.
  std::unique_ptr<std::vector<const _GoodsShelvesCfg*>> none(m_config.getGoodsShelvesCfgByType(4));
  EXPECT_TRUE(none->empty());
}

// The file order is 30, 10, 20, 10. Scene 2 must give 10 then 30: id 20 belongs to scene 3, and
// the second id 10 is left out in favour of the first, which is why the name is "early" and not
// "again".
TEST_F(RepeatedKeysTest, NpcsOfASceneAreSortedByIdAndListedOnce) {
  m_config.loadNpcDataCfg(file("NpcData.csv", line(12, {{0, "late"}, {1, "30"}, {5, "2"}}) +
                                                  line(12, {{0, "early"}, {1, "10"}, {5, "2"}}) +
                                                  line(12, {{0, "other"}, {1, "20"}, {5, "3"}}) +
                                                  line(12, {{0, "again"}, {1, "10"}, {5, "2"}}))
                              .c_str());
  std::unique_ptr<std::vector<const _NpcDataCfg*>> scene(m_config.getNpcDataCfgByScene(2));
  ASSERT_EQ(scene->size(), 2u);
  EXPECT_EQ((*scene)[0]->name, "early");
  EXPECT_EQ((*scene)[1]->name, "late");
  // As with the goods list, a scene without characters gives an empty vector that the caller still
  // owns.
  std::unique_ptr<std::vector<const _NpcDataCfg*>> empty(m_config.getNpcDataCfgByScene(9));
  EXPECT_TRUE(empty->empty());
}

// One load reports all its odd lines in a single log line, and a load without any reports nothing,
// which keeps the log quiet for well-formed tables.
TEST_F(RepeatedKeysTest, OddLinesGiveOneSummaryLineNamingTheLoader) {
  eng::LogCapture log;
  m_config.loadPetDataCfg(
      file("PetData.csv", "header\nshort,line\n" + line(27, {{0, "1"}, {4, "x"}}) + line(27, {{0, "1"}}) + "\n")
          .c_str());
  ASSERT_EQ(log.count("CConfig::loadPetDataCfg"), 1) << (log.lines().empty() ? "" : log.lines()[0]);
  // Traced through the file: "short,line" has 2 of 27 cells, the first row with key 1 is kept
  // although its column 4 holds "x", and the second key 1 is repeated. The skipped header and the
  // blank last line add to none of the counts.
  EXPECT_TRUE(log.contains("1 rows, 1 short lines skipped, 1 repeated keys left out, 1 cells not numbers"));
  log.clear();
  // A second config is needed because m_config already holds rows and would ignore the file. The
  // row here has 26 empty cells, so the silence also shows that an empty numeric cell is not
  // counted as "not a number".
  CConfig quiet;
  quiet.loadPetDataCfg(file("clean.csv", "header\n" + line(27, {{0, "1"}})).c_str());
  EXPECT_EQ(log.count("CConfig::"), 0);
}

// ---- what each table makes of its cells ----

class TableCellsTest : public TablesFixture {};

// Price type is 1 only for the cell "1"; 0, an empty cell and a word all become 2, as "2" itself
// does. Stack size has a floor of 1: "5" stays 5, while "0", "-3" and an empty cell become 1.
TEST_F(TableCellsTest, GoodsPriceTypeAndStackSize) {
  const struct {
    const char* priceType;
    int expectedPrice;
    const char* stack;
    int expectedStack;
  } cases[] = {{"1", 1, "5", 5}, {"2", 2, "0", 1}, {"0", 2, "-3", 1}, {"", 2, "", 1}, {"x", 2, "1", 1}};
  std::string text = "header\n";
  unsigned id = 1;
  for (const auto& c : cases) {
    text += line(14, {{0, std::to_string(id++)}, {11, c.priceType}, {12, c.stack}});
  }
  m_config.loadGoodsShelvesCfg(file("GoodsShelvesCfg.csv", text).c_str());
  // Ids were handed out from 1 in case order while the file was built, so restarting the counter
  // pairs each row with its case again.
  id = 1;
  for (const auto& c : cases) {
    const _GoodsShelvesCfg* row = m_config.getGoodsShelvesCfg(id++);
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->priceType, c.expectedPrice) << "'" << c.priceType << "'";
    EXPECT_EQ(row->stackSize, c.expectedStack) << "'" << c.stack << "'";
  }
}

// Gives the 14 columns distinct text or recognisable numbers, so a shifted column shows up as a
// wrong field. The CR-LF ending also puts a carriage return after the last number, 4.
TEST_F(TableCellsTest, GoodsColumns) {
  m_config.loadGoodsShelvesCfg(file("GoodsShelvesCfg.csv",
                                    "header\r\n7,Horn,Loud,horn,5,1,3,sczt2,40,60,xTRUEx,1,99,4\r\n")
                                   .c_str());
  const _GoodsShelvesCfg* row = m_config.getGoodsShelvesCfg(7);
  ASSERT_NE(row, nullptr);
  EXPECT_EQ(row->name, "Horn");
  EXPECT_EQ(row->description, "Loud");
  EXPECT_EQ(row->icon, "horn");
  EXPECT_EQ(row->ingotPrice, 5);
  EXPECT_EQ(row->goodsType, 1);
  EXPECT_EQ(row->packCount, 3);
  EXPECT_EQ(row->goodsState, "sczt2");
  EXPECT_EQ(row->moneyPrice, 40);
  EXPECT_EQ(row->originalCost, 60);
  // The cell is "xTRUEx": this flag is set when TRUE occurs anywhere in the cell, unlike flag6 of
  // the equipment materials, which needs the whole cell to match.
  EXPECT_TRUE(row->consumable);
  EXPECT_EQ(row->priceType, 1);
  EXPECT_EQ(row->stackSize, 99);
  EXPECT_EQ(row->sellPrice, 4);
}

// Columns 5 to 16 and 18 to 22 hold ten times their own column number, so an expected value names
// its source: 70 means column 7. The item fields do not follow the column order, since column 5
// feeds item6Count and column 7 feeds item2Count, so keep this mapping when touching the loader.
TEST_F(TableCellsTest, GiftColumnThreeIsTheExtraItem) {
  std::string cells = "Pack,194,10,131,icon";
  for (int c = 5; c <= 16; ++c) cells += "," + std::to_string(c * 10);
  cells += ",About";
  for (int c = 18; c <= 22; ++c) cells += "," + std::to_string(c * 10);
  m_config.loadNewPlayerGiftCfg(file("NewPlayerGift.csv", cells + "\n").c_str());
  const _NewPlayerGiftCfg* row = m_config.getNewPlayerGiftCfg(194);
  ASSERT_NE(row, nullptr);
  EXPECT_EQ(row->name, "Pack");
  EXPECT_EQ(row->requiredLevel, 10);
  EXPECT_EQ(row->extraItemId, 131);
  EXPECT_EQ(row->icon, "icon");
  EXPECT_EQ(row->item6Count, 50);
  EXPECT_EQ(row->item7Count, 60);
  EXPECT_EQ(row->item2Count, 70);
  EXPECT_EQ(row->item3Count, 80);
  EXPECT_EQ(row->item28Count, 90);
  EXPECT_EQ(row->item4Count, 100);
  EXPECT_EQ(row->item5Count, 110);
  EXPECT_EQ(row->item27Count, 120);
  EXPECT_EQ(row->item1Count, 130);
  EXPECT_EQ(row->item9Count, 140);
  EXPECT_EQ(row->item11Count, 150);
  EXPECT_EQ(row->item12Count, 160);
  EXPECT_EQ(row->description, "About");
  EXPECT_EQ(row->item14Count, 180);
  EXPECT_EQ(row->item15Count, 190);
  EXPECT_EQ(row->item16Count, 200);
  EXPECT_EQ(row->item29Count, 210);
  EXPECT_EQ(row->item8Count, 220);
}

// This table has no id column. Rows are reached by their position after the header, counted from
// 0, and both ends of the range are checked: with two rows, index 2 and index -1 give null.
// Currency sits in the last cell, so it also has to survive the carriage return.
TEST_F(TableCellsTest, RechargeByPositionWithCrLf) {
  m_config.loadRechargeCfg(file("recharge.csv", "name,price,amount,badge,currency\r\n"
                                                "Pile,0.99,60,1,0\r\n"
                                                "Bag,4.5,330,2,1\r\n")
                               .c_str());
  ASSERT_EQ(m_config.getRechargeCfgCount(), 2);
  const _RechargeCfg* first = m_config.getRechargeCfg(0);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->goodsName, "Pile");
  EXPECT_FLOAT_EQ(first->price, 0.99f);
  EXPECT_EQ(first->amount, 60);
  EXPECT_EQ(first->badge, 1);
  EXPECT_EQ(first->currency, 0);
  EXPECT_EQ(m_config.getRechargeCfg(1)->currency, 1);
  EXPECT_EQ(m_config.getRechargeCfg(2), nullptr);
  EXPECT_EQ(m_config.getRechargeCfg(-1), nullptr);
}

// Here the last cell is text or a flag, where a carriage return left behind would do harm: the
// scene name would be "Castle" plus an invisible character and would fail to compare equal.
TEST_F(TableCellsTest, TextAtTheEndOfACrLfLineIsClean) {
  m_config.loadSceneInformationCfg(file("SceneInformation.csv", "1,castle,1,10,Castle\r\n").c_str());
  ASSERT_NE(m_config.getSceneInformationCfg(1), nullptr);
  EXPECT_EQ(m_config.getSceneInformationCfg(1)->name, "Castle");
  m_config.loadQuestsCfg(file("Quests.csv", "60,Letter,Old,letter,0,TRUE,FALSE,TRUE\r\n").c_str());
  const _QuestsCfg* quest = m_config.getQuestsCfg(60);
  ASSERT_NE(quest, nullptr);
  EXPECT_TRUE(quest->flag5);
  EXPECT_FALSE(quest->flag6);
  EXPECT_TRUE(quest->sellable);
}

// The three pet ids keep their columns. The 0 in the middle is stored as petId2 and 42 stays in
// petId3, so readers of these fields have to expect gaps. The name is in column 0 and the id in
// column 1.
TEST_F(TableCellsTest, NpcColumns) {
  m_config.loadNpcDataCfg(file("NpcData.csv", "Tom,11,5,tom_p,tom,1,31,0,42,Hello there,tom_b,2\n").c_str());
  const _NpcDataCfg* npc = m_config.getNpcDataCfg(11);
  ASSERT_NE(npc, nullptr);
  EXPECT_EQ(npc->name, "Tom");
  EXPECT_EQ(npc->level, 5);
  EXPECT_EQ(npc->portrait, "tom_p");
  EXPECT_EQ(npc->image, "tom");
  EXPECT_EQ(npc->sceneId, 1);
  EXPECT_EQ(npc->petId1, 31);
  EXPECT_EQ(npc->petId2, 0);
  EXPECT_EQ(npc->petId3, 42);
  EXPECT_EQ(npc->intro, "Hello there");
  EXPECT_EQ(npc->battleImage, "tom_b");
  EXPECT_EQ(npc->petSlotCount, 2);
}

// Rows are keyed by name, and the first of two rows named "a" is kept. An empty formatted or loop
// cell means true, and only the "0" cells here give false, so leaving a cell blank is not the same
// as writing 0.
TEST_F(TableCellsTest, AnimationSheetsFlagsAndCrLf) {
  m_config.loadAnimateCfg(file("animate.csv", "name,plist,frame,formatted,suffix,first,last,delay,loop\r\n"
                                              "a,/ui/x,a%d,1,,1,4,0.1,0\r\n"
                                              "b,fx,b.png,0,.jpg,2,3,0.25,1\r\n"
                                              "c,,c%d,,,1,1,0,\r\n"
                                              "a,other,z,1,,1,1,1,1\r\n")
                              .c_str());
  const _AnimateCfg* a = m_config.getAnimateCfg("a");
  ASSERT_NE(a, nullptr);
  // A leading slash marks a path used as it stands, with the slash removed: "/ui/x" becomes
  // "ui/x". Without it the animates folder is put in front, so "fx" becomes "animates/fx" and an
  // empty cell becomes "animates/".
  EXPECT_EQ(a->plistPath, "ui/x");
  EXPECT_EQ(a->frameName, "a%d");
  EXPECT_TRUE(a->formatted);
  EXPECT_EQ(a->frameSuffix, "");
  EXPECT_EQ(a->firstFrame, 1);
  EXPECT_EQ(a->lastFrame, 4);
  EXPECT_FLOAT_EQ(a->delay, 0.1f);
  EXPECT_FALSE(a->loop);
  const _AnimateCfg* b = m_config.getAnimateCfg("b");
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(b->plistPath, "animates/fx");
  EXPECT_FALSE(b->formatted);
  EXPECT_EQ(b->frameSuffix, ".jpg");
  EXPECT_TRUE(b->loop);
  const _AnimateCfg* c = m_config.getAnimateCfg("c");
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c->plistPath, "animates/");
  EXPECT_TRUE(c->formatted);
  EXPECT_TRUE(c->loop);
  EXPECT_EQ(m_config.getAnimateCfg("name"), nullptr);
  EXPECT_EQ(m_config.getAnimateCfg("missing"), nullptr);
}

// Growth cells are read as whole numbers and divided by 100 only when they end in a percent sign.
// Thus "7%" and "7.5%" both give 0.07, "150" stays 150, and "0.5" loses its fraction and becomes
// 0.
TEST_F(TableCellsTest, SpeciesRatiosAndFlags) {
  m_config.loadPetDataCfg(file("PetData.csv", "header\n" + line(27, {{0, "5"},
                                                                    {2, "TRUE"},
                                                                    {4, "-1"},
                                                                    {5, "4"},
                                                                    {10, "6"},
                                                                    {12, "2"},
                                                                    {19, "7%"},
                                                                    {20, "7.5%"},
                                                                    {21, "150"},
                                                                    {22, "0.5"},
                                                                    {24, "Shy"},
                                                                    {25, "12"},
                                                                    {26, "3"}}))
                              .c_str());
  const _PetDataCfg* pet = m_config.getPetDataCfg(5);
  ASSERT_NE(pet, nullptr);
  EXPECT_TRUE(pet->isSpecial);
  EXPECT_EQ(pet->col4, -1);
  EXPECT_EQ(pet->element, 4);
  EXPECT_EQ(pet->evolveToId, 6);
  EXPECT_EQ(pet->attrChangeId, 2);
  EXPECT_FLOAT_EQ(pet->bloodGrowth, 0.07f);
  EXPECT_FLOAT_EQ(pet->manaGrowth, 0.07f);
  EXPECT_FLOAT_EQ(pet->attackGrowth, 150.0f);
  EXPECT_FLOAT_EQ(pet->defenseGrowth, 0.0f);
  EXPECT_FLOAT_EQ(pet->agileGrowth, 0.0f);
  EXPECT_EQ(pet->text24, "Shy");
  EXPECT_EQ(pet->level, 12);
  EXPECT_EQ(pet->sceneId, 3);
}

// The first four ratios follow the percent rule of the growth cells, but agility is an integer, so
// the result is cut to a whole number: "50%" gives 0, "3" gives 3 and "300%" gives 3. Defense
// comes before attack in the columns here.
TEST_F(TableCellsTest, AttributeChangeAgilityIsAnAmount) {
  m_config.loadPetAttributeChangeCfg(file("PetAttributeChange.csv", "1,10%,5%,0.5,150,50%\n"
                                                                    "2,,,,,3\n"
                                                                    "3,,,,,300%\n")
                                         .c_str());
  const _PetAttributeChangeCfg* one = m_config.getPetAttributeChangeCfg(1);
  ASSERT_NE(one, nullptr);
  EXPECT_FLOAT_EQ(one->blood, 0.1f);
  EXPECT_FLOAT_EQ(one->mana, 0.05f);
  EXPECT_FLOAT_EQ(one->defense, 0.0f);
  EXPECT_FLOAT_EQ(one->attack, 150.0f);
  EXPECT_EQ(one->agile, 0);
  EXPECT_EQ(m_config.getPetAttributeChangeCfg(2)->agile, 3);
  EXPECT_EQ(m_config.getPetAttributeChangeCfg(3)->agile, 3);
}

// The column order differs from PetAttributeChange: attack, defense, mana, blood, agility from
// column 2 on, then money in column 7 and runes in column 8. The five percentages are all
// different, so swapping two of them fails the test.
TEST_F(TableCellsTest, AttributeStrengthenStoresRunesAfterTheItem) {
  m_config.loadPetAttributeStrengthenCfg(file("PetAttributeStrengthen.csv", "2,0,4%,5%,6%,7%,2%,1000,3,6\n").c_str());
  const _PetAttributeStrengthenCfg* row = m_config.getPetAttributeStrengthenCfg(2);
  ASSERT_NE(row, nullptr);
  EXPECT_FLOAT_EQ(row->attack, 0.04f);
  EXPECT_FLOAT_EQ(row->defense, 0.05f);
  EXPECT_FLOAT_EQ(row->mana, 0.06f);
  EXPECT_FLOAT_EQ(row->blood, 0.07f);
  EXPECT_FLOAT_EQ(row->agile, 0.02f);
  EXPECT_EQ(row->moneyCost, 1000);
  EXPECT_EQ(row->runeCost, 3);
  EXPECT_EQ(row->col9, 6);
}

// Two number rules meet in one row. The bonuses drop a fraction, so "0.5" becomes 0, while value32
// keeps it as 0.5. showRelease is true for "1" and false for "2", so it is not a test for
// non-zero.
TEST_F(TableCellsTest, CreatureSkillCellsWithCrLf) {
  const std::string header = "header\r\n";
  const std::string fire = line(37, {{0, "301"}, {2, "1"}, {9, "15%"}, {11, "15"}, {13, "0.5"}, {14, ""},
                                     {23, "jian"}, {32, "0.5"}, {33, "50%"}, {34, "1"}, {35, "301"}, {36, "fire"}},
                                "\r\n");
  const std::string quiet = line(37, {{0, "302"}, {34, "2"}}, "\r\n");
  m_config.loadPetSkillsCfg(file("PetSkills.csv", header + fire + quiet).c_str());
  const _PetSkillsCfg* skill = m_config.getPetSkillsCfg(301);
  ASSERT_NE(skill, nullptr);
  EXPECT_FLOAT_EQ(skill->bloodBonus, 0.15f);
  EXPECT_FLOAT_EQ(skill->manaBonus, 15.0f);
  EXPECT_FLOAT_EQ(skill->attackBonus, 0.0f);
  EXPECT_FLOAT_EQ(skill->defenseBonus, 0.0f);
  EXPECT_EQ(skill->effectName, "jian");
  EXPECT_FLOAT_EQ(skill->value32, 0.5f);
  EXPECT_FLOAT_EQ(skill->value33, 0.5f);
  EXPECT_TRUE(skill->showRelease);
  EXPECT_EQ(skill->seriesId, 301);
  // The extension is added by the loader. The name is in the last cell, so the carriage return
  // must go first, or it would end up between "fire" and ".mp3".
  EXPECT_EQ(skill->sound, "fire.mp3");
  const _PetSkillsCfg* other = m_config.getPetSkillsCfg(302);
  ASSERT_NE(other, nullptr);
  EXPECT_FALSE(other->showRelease);
  // An empty cell stays empty instead of becoming a bare ".mp3", so callers can still tell that
  // the skill has no sound.
  EXPECT_EQ(other->sound, "");
}

TEST_F(TableCellsTest, CharacterSkillColumnOrder) {
  std::map<int, std::string> cells;
  // Each cell starts out holding its own column number, so an expected 22 means column 22. The
  // lines below replace only the cells that need text, a flag or a special number.
  for (int c = 0; c < 38; ++c) cells[c] = std::to_string(c);
  cells[1] = "Slash";
  cells[5] = "t5";
  cells[14] = "10%";
  cells[21] = "1";
  cells[24] = "liequan";
  // Has the integer value 1 but is not the text "1", which separates a comparison of text from a
  // conversion to a number.
  cells[26] = "01";
  cells[29] = "Cuts";
  cells[31] = "65";
  cells[32] = "";
  cells[33] = "6600%";
  cells[34] = "Long text";
  cells[36] = "1";
  cells[37] = "slash";
  m_config.loadCharacterSkillDataCfg(
      file("CharacterSkillData.csv", "h1\nh2\n" + line(38, cells) + line(38, {{1, "no id"}})).c_str());
  const _CharacterSkillDataCfg* row = m_config.getCharacterSkillDataCfg(0);
  // The key here is a written "0", which is accepted although this table refuses an empty key. The
  // later line without an id does not take its place.
  ASSERT_NE(row, nullptr);
  EXPECT_EQ(row->name, "Slash");
  EXPECT_EQ(row->col2, 2);
  EXPECT_EQ(row->level, 3);
  EXPECT_EQ(row->skillKind, 4);
  EXPECT_EQ(row->text5, "t5");
  EXPECT_EQ(row->skillType, 6);
  EXPECT_EQ(row->targetType, 7);
  EXPECT_EQ(row->moneyCost, 8);
  EXPECT_EQ(row->runeCost, 9);
  EXPECT_EQ(row->col10, 10);
  EXPECT_EQ(row->seriesId, 11);
  EXPECT_EQ(row->manaCost, 12);
  EXPECT_EQ(row->power, 13);
  EXPECT_FLOAT_EQ(row->value14, 0.1f);
  EXPECT_FLOAT_EQ(row->value20, 20.0f);
  EXPECT_TRUE(row->flag21);
  EXPECT_EQ(row->targetCount, 22);
  EXPECT_EQ(row->effectName, "liequan");
  EXPECT_EQ(row->col25, 25);
  EXPECT_FALSE(row->flag26);  // exactly "1", not its integer value
  EXPECT_EQ(row->description, "Cuts");
  EXPECT_EQ(row->ingotCost, 30);
  // Columns 31 to 33 hold character codes that are turned into one-character strings: 65 is "A".
  EXPECT_EQ(row->text31, "A");
  // An empty cell reads as code 0 and still gives a string of length one, holding a NUL. The
  // expected value is built with an explicit length because comparing with "" would fail.
  EXPECT_EQ(row->text32, std::string(1, '\0'));
  // The percent sign is applied before the conversion: 6600% is 66, the code of "B".
  EXPECT_EQ(row->text33, "B");
  EXPECT_EQ(row->text34, "Long text");
  EXPECT_EQ(row->suitId, 35);
  EXPECT_TRUE(row->showRelease);
  EXPECT_EQ(row->sound, "slash.mp3");
}

// Rows of 36 and 37 cells have valid keys and are dropped for their length alone; 38 is the first
// width accepted. The two header lines are needed, or the first data rows would be the ones
// skipped.
TEST_F(TableCellsTest, CharacterSkillLinesOfThirtySevenCellsAreSkipped) {
  m_config.loadCharacterSkillDataCfg(file("CharacterSkillData.csv", "h1\nh2\n" + line(36, {{0, "1"}}) +
                                                                        line(37, {{0, "2"}}) + line(38, {{0, "3"}}))
                                         .c_str());
  EXPECT_EQ(m_config.getCharacterSkillDataCfg(1), nullptr);
  EXPECT_EQ(m_config.getCharacterSkillDataCfg(2), nullptr);
  EXPECT_NE(m_config.getCharacterSkillDataCfg(3), nullptr);
}

// The three flags do not share one rule. flag6 needs the cell to be exactly TRUE, whereas flag8 is
// also set by "xTRUE". In the second row a carriage return in mid-line stays part of its cell and
// does not end the line, so that row still has its nine cells.
TEST_F(TableCellsTest, EquipmentMaterialFlags) {
  m_config.loadEquipmentMaterialCfg(
      file("EquipmentMaterial.csv", "70,Ore,Raw,ore,0,10,TRUE,x,TRUE\r\n71,Hide,Raw,hide,0,5,TRUE\r,,xTRUE\n").c_str());
  const _EquipmentMaterialCfg* ore = m_config.getEquipmentMaterialCfg(70);
  ASSERT_NE(ore, nullptr);
  EXPECT_TRUE(ore->flag6);
  EXPECT_FALSE(ore->flag7);
  EXPECT_TRUE(ore->flag8);
  EXPECT_EQ(ore->sellPrice, 10);
  const _EquipmentMaterialCfg* hide = m_config.getEquipmentMaterialCfg(71);
  ASSERT_NE(hide, nullptr);
  EXPECT_FALSE(hide->flag6);  // "TRUE" followed by a carriage return inside the line
  EXPECT_TRUE(hide->flag8);
}

// Each cell holds its column number plus 100, apart from the text and flag cells, so memberId5 at
// 108 comes from column 8. The row's own key is therefore 100.
TEST_F(TableCellsTest, EquipmentColumns) {
  std::map<int, std::string> cells;
  for (int c = 0; c < 31; ++c) cells[c] = std::to_string(c + 100);
  cells[1] = "Helm";
  cells[11] = "TRUE";
  cells[12] = "FALSE";
  cells[28] = "Hard";
  m_config.loadEquipmentDataCfg(file("EquipmentData.csv", line(31, cells)).c_str());
  const _EquipmentDataCfg* row = m_config.getEquipmentDataCfg(100);
  ASSERT_NE(row, nullptr);
  EXPECT_EQ(row->name, "Helm");
  EXPECT_EQ(row->poseImage, "102");
  EXPECT_EQ(row->icon, "103");
  EXPECT_EQ(row->memberId1, 104);
  EXPECT_EQ(row->memberId5, 108);
  EXPECT_EQ(row->requiredLevel, 109);
  EXPECT_EQ(row->sellPrice, 110);
  EXPECT_TRUE(row->flag11);
  EXPECT_FALSE(row->flag12);
  EXPECT_EQ(row->forgeGoodsId, 113);
  EXPECT_EQ(row->material4Count, 122);
  EXPECT_EQ(row->blood, 123);
  EXPECT_EQ(row->agile, 127);
  EXPECT_EQ(row->description, "Hard");
  EXPECT_EQ(row->equipPart, 129);
  EXPECT_EQ(row->col30, 130);
}

// attrRate is divided by 100 only with a percent sign, so "10%" is 0.1 but "10" is 10, a
// hundredfold difference that depends on how the cell is written. Columns 11 and 14 are kept as
// text, sign included.
TEST_F(TableCellsTest, StrengthenRates) {
  m_config.loadStrengthenDataCfg(file("StrengthenData.csv", line(16, {{0, "3"}, {2, "10%"}, {4, "2"}, {9, "3000"},
                                                                      {11, "90%"}, {14, "99%"}, {15, "300"}}) +
                                                                line(16, {{0, "4"}, {2, "10"}}))
                                     .c_str());
  const _StrengthenDataCfg* row = m_config.getStrengthenDataCfg(3);
  ASSERT_NE(row, nullptr);
  EXPECT_FLOAT_EQ(row->attrRate, 0.1f);
  EXPECT_EQ(row->runeCost, 2);
  EXPECT_EQ(row->coinCost, 3000);
  EXPECT_EQ(row->text11, "90%");
  EXPECT_EQ(row->text14, "99%");
  EXPECT_EQ(row->sellPrice, 300);
  EXPECT_FLOAT_EQ(m_config.getStrengthenDataCfg(4)->attrRate, 10.0f);
}

// Column 0 is the name and column 1 the id, so the lookup uses 7. value2 keeps its fraction, and
// value6 and value8 accept percentages: "10%" gives 0.1 and "5%" gives 0.05.
TEST_F(TableCellsTest, OperatedSkillIsFoundByColumnOne) {
  m_config.loadOperatedSkillCfg(file("OperatedSkill.csv", "Burst,7,0.5,1,a,b,10%,1,5%,2,c\n").c_str());
  const _OperatedSkillCfg* row = m_config.getOperatedSkillCfg(7);
  ASSERT_NE(row, nullptr);
  EXPECT_EQ(row->name, "Burst");
  EXPECT_FLOAT_EQ(row->value2, 0.5f);
  EXPECT_FLOAT_EQ(row->value6, 0.1f);
  EXPECT_TRUE(row->flag7);
  EXPECT_FLOAT_EQ(row->value8, 0.05f);
  EXPECT_EQ(row->text10, "c");
}

// A NUL ends the whole text of the file, not just the cell it follows. Row 2 is complete before it
// and is kept, while row 3 comes after it and is never seen.
TEST_F(TableCellsTest, TextEndsAtANulByte) {
  const char raw[] = "1,a,1,2,One\n2,b,1,2,Two\0\n3,c,1,2,Three\n";
  // The length is passed explicitly because a string built from the bare pointer would itself stop
  // at the embedded NUL, and the loader would never meet it. Subtracting 1 leaves out the
  // literal's own terminator.
  m_config.loadSceneInformationCfg(file("SceneInformation.csv", std::string(raw, sizeof(raw) - 1)).c_str());
  EXPECT_NE(m_config.getSceneInformationCfg(2), nullptr);
  EXPECT_EQ(m_config.getSceneInformationCfg(3), nullptr);
}

}  // namespace
