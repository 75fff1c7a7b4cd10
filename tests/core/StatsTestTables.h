#pragma once
// The game tables of the formula, level, item-kind and skill-effect tests: real CSV files written
// to a temporary folder and read by the shared CConfig, once per process (the store keeps a table
// once it holds rows). Every case owns its ids, so the cases share one data set.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "CConfig.h"
#include "CoreTestUtil.h"

namespace statstest {

// One CSV line of `cells` cells; the given columns hold their texts, the others stay empty.
inline std::string line(int cells, const std::map<int, std::string>& values) {
  std::string text;
  for (int i = 0; i < cells; ++i) {
    if (i > 0) text += ",";
    auto it = values.find(i);
    if (it != values.end()) text += it->second;
  }
  return text + "\n";
}

inline std::string lines(int cells, const std::vector<std::map<int, std::string>>& rows) {
  std::string text;
  for (const auto& row : rows) text += line(cells, row);
  return text;
}

// Species: 1 the worked example, 2 every column apart, 3 plain, 4 special, 9999 the probe.
inline std::string petData() {
  return "header\n" +
         lines(27, {{{0, "1"}, {1, "Ember"}, {12, "1"}, {19, "20%"}},
                    {{0, "2"}, {1, "Tide"}, {12, "2"}, {19, "10%"}, {20, "20%"}, {21, "30%"}, {22, "40%"}, {23, "50%"}},
                    {{0, "3"}, {1, "Pebble"}, {12, "3"}},
                    {{0, "4"}, {1, "Wraith"}, {2, "TRUE"}, {12, "3"}},
                    {{0, "9999"}, {1, "formula-probe"}}});
}

// Base attributes: level 10 and 30 for blood only, level 20 apart per column; no level 99.
inline std::string petAttributeList() {
  return lines(8, {{{0, "10"}, {1, "100"}},
                   {{0, "20"}, {1, "1000"}, {2, "2000"}, {3, "3000"}, {4, "4000"}, {5, "5000"}},
                   {{0, "30"}, {1, "100"}}});
}

// Group 1 of the worked example, group 2 apart per column, row 8 of the special species 4.
inline std::string petAttributeChange() {
  return lines(6, {{{0, "1"}, {1, "10%"}},
                   {{0, "2"}, {1, "1%"}, {2, "2%"}, {3, "3%"}, {4, "4%"}, {5, "7"}},
                   {{0, "8"}, {1, "50%"}, {5, "7"}}});
}

// Level 1 of the worked example; levels 2..6 hold 10 x level + the column's place (attack 1,
// defense 2, mana 3, blood 4, agility 5), so any mix-up of level or column shows; level 7 an
// amount of 12 blood.
inline std::string petAttributeStrengthen() {
  std::vector<std::map<int, std::string>> rows = {{{0, "1"}, {5, "5%"}}};
  for (int level = 2; level <= 6; ++level) {
    std::map<int, std::string> row = {{0, std::to_string(level)}};
    for (int place = 1; place <= 5; ++place) row[place + 1] = std::to_string(level * 10 + place);
    rows.push_back(row);
  }
  rows.push_back({{0, "7"}, {5, "12"}});
  return lines(10, rows);
}

inline std::string petMixFunction() {
  return lines(12, {{{0, "1"}, {2, "7"}}, {{0, "2"}, {1, "6"}, {2, "7"}, {3, "8"}, {4, "9"}, {5, "10"}}});
}

// Creature skills: 101/102 the worked example, 201 amounts per column, 301/302 tiny fractions,
// 303 a negative fraction; 1001.. the battle effects; 2001 also a player skill.
inline std::string petSkills() {
  const int kEffect = 23, kSound = 36;
  return "header\n" +
         lines(37, {{{0, "101"}, {9, "15%"}},
                    {{0, "102"}, {9, "20"}},
                    {{0, "201"}, {9, "1"}, {11, "2"}, {13, "3"}, {14, "4"}, {15, "5"}},
                    {{0, "301"}, {9, "0.5%"}},
                    {{0, "302"}, {9, "0.5%"}},
                    {{0, "303"}, {9, "-5%"}},
                    {{0, "1001"}, {kEffect, "jian"}, {kSound, "se_jian"}},
                    {{0, "1002"}, {kEffect, "longyan"}, {kSound, "se_fire"}},
                    {{0, "1003"}, {kEffect, "boom"}},
                    {{0, "1004"}, {kSound, "../evil"}},
                    {{0, "1005"}, {kSound, "sub/evil"}},
                    {{0, "2001"}, {kEffect, "petfx"}, {kSound, "se_pet"}}});
}

// Levels: player needs 100, 200, 300; creature needs 100, 0, 50.
inline std::string experienceData() {
  return lines(4, {{{0, "1"}, {2, "100"}, {3, "100"}}, {{0, "2"}, {2, "200"}, {3, "0"}}, {{0, "3"}, {2, "300"}, {3, "50"}}});
}

inline std::string characterAttributeList() {
  return lines(7, {{{0, "1"}, {1, "500"}, {2, "300"}, {3, "50"}, {4, "40"}, {5, "30"}}});
}

// Player skills: suit skills of suit 141 at ids 6 and 11 (on the walk), 7 and 111 (off it); 16 of
// suit 206; 2001 and 3001 battle effects.
inline std::string characterSkillData() {
  const int kName = 1, kEffect = 24, kSuit = 35, kSound = 37;
  return "header\nheader\n" +
         lines(38, {{{0, "1"}, {kName, "Slash"}},
                    {{0, "6"}, {kName, "Guard"}, {kSuit, "141"}},
                    {{0, "7"}, {kName, "Stray"}, {kSuit, "141"}},
                    {{0, "11"}, {kName, "Wall"}, {kSuit, "141"}},
                    {{0, "16"}, {kName, "Tempest"}, {kSuit, "206"}},
                    {{0, "111"}, {kName, "Beyond"}, {kSuit, "141"}},
                    {{0, "2001"}, {kEffect, "playerfx"}, {kSound, "se_player"}},
                    {{0, "3001"}, {kEffect, "sishen"}, {kSound, "se_dark"}}});
}

// Pieces 11..18 (blood 23, mana 24, attack 25, defence 26, agility 27, body slot 29), suits 141,
// 206 and 207, and 501, which is also a goods id.
inline std::string equipmentData() {
  const int kBlood = 23, kAttack = 25, kDefence = 26, kPart = 29;
  return lines(31, {{{0, "11"}, {1, "Helm"}, {kBlood, "100"}, {kAttack, "20"}, {kPart, "1"}},
                    {{0, "12"}, {1, "Mail"}, {kDefence, "30"}, {kPart, "2"}},
                    {{0, "13"}, {1, "Greaves"}, {kDefence, "10"}, {kPart, "3"}},
                    {{0, "14"}, {1, "Blade"}, {kAttack, "40"}, {kPart, "4"}},
                    {{0, "15"}, {1, "Cursed charm"}, {kBlood, "-50"}, {kPart, "5"}},
                    {{0, "16"}, {1, "Titan card"}, {kBlood, "2000000000"}, {kPart, "6"}},
                    {{0, "17"}, {1, "Crown"}, {kBlood, "5"}, {kPart, "1"}},
                    {{0, "141"}, {1, "Guard suit"}, {4, "12"}, {5, "13"}, {8, "14"}},
                    {{0, "206"}, {1, "Storm suit"}, {4, "12"}, {5, "17"}},
                    {{0, "207"}, {1, "Bare suit"}, {4, "18"}},
                    {{0, "501"}, {1, "Goods twin"}}});
}

// Strengthen levels 1 (10 %) and 2 (100 %); no level 3.
inline std::string strengthenData() { return lines(16, {{{0, "1"}, {2, "10%"}}, {{0, "2"}, {2, "100%"}}}); }

inline std::string stringTable() {
  return "blood,HP,HP\nmana,MP,MP\nattack,ATK,ATK\ndefense,DEF,DEF\nagile,AGI,AGI\nattachskill,Suit skill,Suit skill\n";
}

// Item kinds: goods 501 (also equipment) and 502, quest items 601 and 602 (also a material),
// material 701, gift 801 (column 1 is its id); quests 901 main, 902 daily, 903 both.
inline std::string goodsShelves() { return "header\n" + lines(14, {{{0, "501"}}, {{0, "502"}}}); }
inline std::string quests() { return lines(8, {{{0, "601"}}, {{0, "602"}}}); }
inline std::string equipmentMaterial() { return lines(9, {{{0, "701"}}, {{0, "602"}}}); }
inline std::string newPlayerGift() { return lines(23, {{{1, "801"}}}); }
inline std::string nomalTask() { return lines(19, {{{0, "901"}}, {{0, "903"}}}); }
inline std::string everyDayTask() { return lines(14, {{{0, "902"}}, {{0, "903"}}}); }

// Animations: the sheet "animates/fx" holds every battle frame, "ccbi/home" the shared one.
inline std::string animateTable() {
  return "name,plist,frame,formatted,suffix,first,last,delay,loop\n"
         "digits,fx,num%02d,1,,1,4,0.1,0\n"
         "twice,fx,pair%d_%d,1,.png,1,2,0.1,0\n"
         "looped,fx,num%02d,1,,1,2,0.05,1\n"
         "single,fx,fengren,0,.png,1,1,0.1,0\n"
         "gap,fx,num%02d,1,,1,6,0.1,0\n"
         "homefx,/ccbi/home,homeglow,0,,1,1,0.1,0\n"
         "badformat,fx,num%s,1,,1,1,0.1,0\n"
         "badsheet,/../outside/fx,num%02d,1,,1,1,0.1,0\n"
         "huge,fx,num01,0,,1,100000,0.1,0\n"
         "fengren,fx,fengren,0,,1,1,0.1,0\n"
         "ci,fx,ci,0,,1,1,0.1,0\n"
         "shifang,fx,shifang,0,,1,1,0.1,0\n"
         "jian,fx,jian,0,,1,1,0.1,0\n"
         "boom,fx,boom,0,,1,1,0.1,0\n"
         "petfx,fx,petfx,0,,1,1,0.1,0\n"
         "playerfx,fx,playerfx,0,,1,1,0.1,0\n"
         "longfadein,fx,longfadein,0,,1,1,0.1,0\n"
         "fire,fx,fire,0,,1,1,0.1,0\n"
         "huanguang,fx,huanguang,0,,1,1,0.1,0\n"
         "longfadeout,fx,longfadeout,0,,1,1,0.1,0\n"
         "sishen,fx,sishen,0,,1,1,0.1,0\n"
         "qiu,fx,qiu,0,,1,1,0.1,0\n"
         "kuloutou,fx,kuloutou,0,,1,1,0.1,0\n"
         "weixian,fx,weixian,0,,1,1,0.1,0\n";
}

struct TableFile {
  const char* name;
  std::string (*text)();
  void (CConfig::*load)(const char*);
};

inline const std::vector<TableFile>& tableFiles() {
  static const std::vector<TableFile> files = {
      {"PetData.csv", petData, &CConfig::loadPetDataCfg},
      {"PetAttributeList.csv", petAttributeList, &CConfig::loadPetAttributeListCfg},
      {"PetAttributeChange.csv", petAttributeChange, &CConfig::loadPetAttributeChangeCfg},
      {"PetAttributeStrengthen.csv", petAttributeStrengthen, &CConfig::loadPetAttributeStrengthenCfg},
      {"PetMixFunction.csv", petMixFunction, &CConfig::loadPetMixFunctionCfg},
      {"PetSkills.csv", petSkills, &CConfig::loadPetSkillsCfg},
      {"ExperienceData.csv", experienceData, &CConfig::loadExperienceDataCfg},
      {"CharacterAttributeList.csv", characterAttributeList, &CConfig::loadCharacterAttributeListCfg},
      {"CharacterSkillData.csv", characterSkillData, &CConfig::loadCharacterSkillDataCfg},
      {"EquipmentData.csv", equipmentData, &CConfig::loadEquipmentDataCfg},
      {"StrengthenData.csv", strengthenData, &CConfig::loadStrengthenDataCfg},
      {"GoodsShelvesCfg.csv", goodsShelves, &CConfig::loadGoodsShelvesCfg},
      {"Quests.csv", quests, &CConfig::loadQuestsCfg},
      {"EquipmentMaterial.csv", equipmentMaterial, &CConfig::loadEquipmentMaterialCfg},
      {"NewPlayerGift.csv", newPlayerGift, &CConfig::loadNewPlayerGiftCfg},
      {"NomalTask.csv", nomalTask, &CConfig::loadNomalTaskCfg},
      {"EveryDayTask.csv", everyDayTask, &CConfig::loadEveryDayTaskCfg},
      {"animate.csv", animateTable, &CConfig::loadAnimateCfg},
  };
  return files;
}

// Writes the tables (once per process) and loads them into the shared store; fails the test when
// the store already held other tables, which would make every expected value meaningless.
inline void loadTestTables() {
  static coretest::TempDir s_folder;
  static bool s_bWritten = false;
  const std::string folder = s_folder.path() + "config/";
  if (!s_bWritten) {
    for (const TableFile& file : tableFiles()) ASSERT_TRUE(coretest::writeFile(folder + file.name, file.text()));
    ASSERT_TRUE(coretest::writeFile(folder + "string.csv", stringTable()));
    s_bWritten = true;
  }
  CConfig* config = CConfig::sharedConfig();
  for (const TableFile& file : tableFiles()) (config->*file.load)((folder + file.name).c_str());
  config->loadStringCfg((folder + "string.csv").c_str(), 0);
  const _PetDataCfg* probe = config->getPetDataCfg(9999);
  ASSERT_TRUE(probe != nullptr && probe->name == "formula-probe") << "the shared store holds other tables";
}

}  // namespace statstest
