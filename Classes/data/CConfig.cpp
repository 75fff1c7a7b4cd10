/*
 * Owns the one store of static game tables and holds the parts its loaders share: reading a file
 * as text, reporting odd rows, and the list pairing each table file with its loader. The server
 * addresses and the string table are loaded here too, each by giving the common load routine one
 * function that fills a row from cells and another that stores it. A loader returns at once while
 * its container holds rows, so a table must be emptied before it can be read again.
 */
#include "CConfig.h"

#include <cstring>

#include "CLifetime.h"
#include "ConfigLoad.h"
#include "eng/FileUtils.h"
#include "eng/Log.h"

CConfig* CConfig::s_pSharedConfig = nullptr;

CConfig* CConfig::sharedConfig() {
  if (s_pSharedConfig == nullptr) {
    // Registered each time a store is created, so that one made after a purge is purged in its
    // turn.
    CLifetime::registerPurge(CLifetime::TABLES, &CConfig::purgeSharedConfig);
    s_pSharedConfig = new CConfig();
  }
  return s_pSharedConfig;
}

void CConfig::purgeSharedConfig() {
  CConfig* config = s_pSharedConfig;
  // Cleared before the delete, so the shared pointer never refers to a store that is being
  // destroyed.
  s_pSharedConfig = nullptr;
  delete config;
}

// Built once, on first use. Each entry holds a member function pointer, so a caller needs a store
// object to run the loader on.
const std::vector<CConfig::TableFile>& CConfig::tableFiles() {
  static const std::vector<TableFile> s_vecTables = {
      {"GoodsShelvesCfg.csv", &CConfig::loadGoodsShelvesCfg},
      {"NewPlayerGift.csv", &CConfig::loadNewPlayerGiftCfg},
      {"recharge.csv", &CConfig::loadRechargeCfg},
      {"PetLiberateMoney.csv", &CConfig::loadPetLiberateMoneyCfg},
      {"SceneInformation.csv", &CConfig::loadSceneInformationCfg},
      {"NpcData.csv", &CConfig::loadNpcDataCfg},
      {"Illustration.csv", &CConfig::loadIllustrationCfg},
      {"animate.csv", &CConfig::loadAnimateCfg},
      {"Quests.csv", &CConfig::loadQuestsCfg},
      {"NomalTask.csv", &CConfig::loadNomalTaskCfg},
      {"EveryDayTask.csv", &CConfig::loadEveryDayTaskCfg},
      {"FestTask.csv", &CConfig::loadFestTaskCfg},
      {"AchievementData.csv", &CConfig::loadAchievementDataCfg},
      {"PetData.csv", &CConfig::loadPetDataCfg},
      {"PetAttributeList.csv", &CConfig::loadPetAttributeListCfg},
      {"PetAttributeChange.csv", &CConfig::loadPetAttributeChangeCfg},
      {"PetAttributeStrengthen.csv", &CConfig::loadPetAttributeStrengthenCfg},
      {"PetMixFunction.csv", &CConfig::loadPetMixFunctionCfg},
      {"PetSkills.csv", &CConfig::loadPetSkillsCfg},
      {"PetTrainingExperience.csv", &CConfig::loadPetTrainingExperienceCfg},
      {"CharacterAttributeList.csv", &CConfig::loadCharacterAttributeListCfg},
      {"CharacterSkillData.csv", &CConfig::loadCharacterSkillDataCfg},
      {"ExperienceData.csv", &CConfig::loadExperienceDataCfg},
      {"OperatedSkill.csv", &CConfig::loadOperatedSkillCfg},
      {"EquipmentData.csv", &CConfig::loadEquipmentDataCfg},
      {"EquipmentMaterial.csv", &CConfig::loadEquipmentMaterialCfg},
      {"StrengthenData.csv", &CConfig::loadStrengthenDataCfg},
};
  return s_vecTables;
}

CConfig::CConfig() = default;

CConfig::~CConfig() = default;

namespace configload {

bool readText(const char* path, std::string* text) {
  if (path == nullptr || path[0] == '\0') return false;
  const eng::Data data = eng::FileUtils::get()->getFileData(path, "rb");
  if (!data.ok || data.size() == 0) return false;
  const char* bytes = reinterpret_cast<const char*>(data.data());
  // The text ends at the first zero byte: a file of "ab", a zero and "cd" is read as "ab". Without
  // a zero byte the whole file is taken.
  const void* nul = memchr(bytes, '\0', data.size());
  const size_t length = nul == nullptr ? data.size() : static_cast<size_t>(static_cast<const char*>(nul) - bytes);
  text->assign(bytes, length);
  return true;
}

void report(const char* function, const char* path, const configcsv::LoadReport& summary) {
  // Tables without oddities leave no line in the log.
  if (summary.clean()) return;
  eng::log("%s  %s: %d rows, %d short lines skipped, %d repeated keys left out, %d cells not numbers",
           function, path, summary.rows, summary.shortLines, summary.repeatedKeys, summary.badNumbers);
}

}  // namespace configload

// ---- Server addresses ----

void CConfig::loadServAddr(const char* path) {
  if (!m_vecServAddr.empty()) return;
  configload::load<_ServAddr>(
      "CConfig::loadServAddr", path, {0, 2, false},
      [](_ServAddr& row, configcsv::Cells& cells) {
        row.host = cells.text(0);
        // Cell 0 is the host and cell 1 the port, so a line "host,80" gives port 80.
        row.port = cells.toInt(1);
      },
      [this](std::unique_ptr<_ServAddr> row) { return configload::append(&m_vecServAddr, std::move(row)); });
}

const _ServAddr* CConfig::getServAddr(int index) const { return configload::at(m_vecServAddr, index); }

// ---- String table ----

namespace {

// Turns each two-character sequence backslash and "r" into a line break.
void expandLineBreaks(std::string* text) {
  size_t at = 0;
  // The search is for two characters, a backslash and an r, not for a carriage return. The four
  // characters a\rb become three, with a line break in the middle.
  while ((at = text->find("\\r", at)) != std::string::npos) {
    text->replace(at, 2, "\n");
    // Goes on behind the inserted break, so the text is covered in one pass.
    at += 1;
  }
}

}  // namespace

void CConfig::loadStringCfg(const char* path, int language) {
  // Changing the language therefore takes removeStringCfg first; otherwise the texts of the old
  // language stay.
  if (!m_mapString.empty()) return;
  configload::load<std::pair<std::string, std::string>>(
      "CConfig::loadStringCfg", path, {0, 2, false},
      [language](std::pair<std::string, std::string>& entry, configcsv::Cells& cells) {
        entry.first = cells.text(0);
        // Language 0 takes cell 1 and language 1 takes cell 2. Any other value stores the key with
        // an empty text, which getString then returns instead of the "#key#" mark.
        if (language == 0 || language == 1) entry.second = cells.text(static_cast<size_t>(language) + 1);
        expandLineBreaks(&entry.second);
      },
      [this](std::unique_ptr<std::pair<std::string, std::string>> entry) {
        // The first row of a key wins; false tells the loader that this one was not stored.
        return m_mapString.try_emplace(std::move(entry->first), std::move(entry->second)).second;
      });
}

std::string CConfig::getString(std::string key) const {
  const auto it = m_mapString.find(key);
  if (it == m_mapString.end()) return "#" + key + "#";
  return it->second;
}

void CConfig::removeStringCfg() { m_mapString.clear(); }
