#pragma once
// The store of the game's static data: every game table under "config/", the string table of
// interface texts and the entry-server address list.
//
// A table is read by its loader, given the full path of its file (the file utilities' full path
// of FOLDER_CONFIG + file name, so that a downloaded copy wins). A loader does nothing while its
// table holds rows, so screens call the loaders of what they read whenever they are built. Getters
// answer by key with a row owned by the store, or null. Main thread only.
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "ConfigRows.h"

class CConfig {
public:
  static constexpr const char* DELIMIT_LF = "\n";
  static constexpr const char* DELIMIT_CR = "\r";
  static constexpr const char* DELIMIT_COMMA = ",";
  static constexpr const char* FOLDER_CONFIG = "config/";
  static constexpr const char* FOLDER_ANIMATE = "animates/";
  static constexpr const char* FOLDER_PET = "sprite/";
  static constexpr const char* FOLDER_NPC = "npc/";
  static constexpr const char* FOLDER_EQUIP = "equip/";
  static constexpr const char* FOLDER_CCBI = "ccbi/";
  static constexpr const char* FOLDER_PROPS = "props/";
  static constexpr const char* FOLDER_SHOP = "shop/";
  static constexpr const char* FOLDER_FURYSKILL = "furyskill/";
  static constexpr const char* FOLDER_HELP = "help/";

  // The one store of the process, created empty on first use.
  static CConfig* sharedConfig();
  // Frees every table (process end, tests); the next sharedConfig() starts empty.
  static void purgeSharedConfig();

  // A store of its own, empty (tests and tools); the game uses sharedConfig().
  CConfig();
  virtual ~CConfig();
  CConfig(const CConfig&) = delete;
  CConfig& operator=(const CConfig&) = delete;

  // Every game table under FOLDER_CONFIG with its loader (not the string table or serv_addr).
  struct TableFile {
    const char* file;
    void (CConfig::*load)(const char*);
  };
  static const std::vector<TableFile>& tableFiles();

  // Server addresses ("serv_addr": host,port per line); entry 0 is the entry server.
  void loadServAddr(const char* path);
  const _ServAddr* getServAddr(int index) const;

  // String table ("config/string.csv": key, Chinese text, English text); language 0 or 1.
  void loadStringCfg(const char* path, int language);
  std::string getString(std::string key) const;  // "#key#" for a missing key
  void removeStringCfg();

  // Shop, gift and recharge tables.
  void loadGoodsShelvesCfg(const char* path);
  const _GoodsShelvesCfg* getGoodsShelvesCfg(unsigned id) const;
  // A new list of the goods of one shelf in file order; the caller deletes the list, not the rows.
  std::vector<const _GoodsShelvesCfg*>* getGoodsShelvesCfgByType(unsigned goodsType) const;
  void loadNewPlayerGiftCfg(const char* path);
  const _NewPlayerGiftCfg* getNewPlayerGiftCfg(unsigned id) const;
  void loadRechargeCfg(const char* path);
  const _RechargeCfg* getRechargeCfg(int index) const;
  int getRechargeCfgCount() const;
  void loadPetLiberateMoneyCfg(const char* path);
  const _PetLiberateMoneyCfg* getPetLiberateMoneyCfg(unsigned id) const;

  // Scene, NPC, handbook and animation tables.
  void loadSceneInformationCfg(const char* path);
  const _SceneInformationCfg* getSceneInformationCfg(unsigned id) const;
  void loadNpcDataCfg(const char* path);
  const _NpcDataCfg* getNpcDataCfg(unsigned id) const;
  // A new list of the NPCs of one scene by ascending id; the caller deletes the list, not the rows.
  std::vector<const _NpcDataCfg*>* getNpcDataCfgByScene(unsigned sceneId) const;
  void loadIllustrationCfg(const char* path);
  const _IllustrationCfg* getIllustrationCfg(unsigned id) const;
  void loadAnimateCfg(const char* path);
  const _AnimateCfg* getAnimateCfg(const std::string& name) const;

  // Quest and achievement tables.
  void loadQuestsCfg(const char* path);
  const _QuestsCfg* getQuestsCfg(unsigned id) const;
  void loadNomalTaskCfg(const char* path);
  const _NomalTaskCfg* getNomalTaskCfg(unsigned id) const;
  void loadEveryDayTaskCfg(const char* path);
  const _EveryDayTaskCfg* getEveryDayTaskCfg(unsigned id) const;
  void loadFestTaskCfg(const char* path);
  const _FestTaskCfg* getFestTaskCfg(unsigned id) const;
  void loadAchievementDataCfg(const char* path);
  const _AchievementDataCfg* getAchievementDataCfg(unsigned id) const;

  // Creature tables.
  void loadPetDataCfg(const char* path);
  const _PetDataCfg* getPetDataCfg(unsigned id) const;
  void loadPetAttributeListCfg(const char* path);
  const _PetAttributeListCfg* getPetAttributeListCfg(unsigned level) const;
  void loadPetAttributeChangeCfg(const char* path);
  const _PetAttributeChangeCfg* getPetAttributeChangeCfg(unsigned id) const;
  void loadPetAttributeStrengthenCfg(const char* path);
  const _PetAttributeStrengthenCfg* getPetAttributeStrengthenCfg(unsigned level) const;
  void loadPetMixFunctionCfg(const char* path);
  const _PetMixFunctionCfg* getPetMixFunctionCfg(unsigned level) const;
  void loadPetSkillsCfg(const char* path);
  const _PetSkillsCfg* getPetSkillsCfg(unsigned id) const;
  void loadPetTrainingExperienceCfg(const char* path);
  const _PetTrainingExperienceCfg* getPetTrainingExperienceCfg(unsigned level) const;

  // Character and skill tables.
  void loadCharacterAttributeListCfg(const char* path);
  const _CharacterAttributeListCfg* getCharacterAttributeListCfg(unsigned level) const;
  void loadCharacterSkillDataCfg(const char* path);
  const _CharacterSkillDataCfg* getCharacterSkillDataCfg(unsigned id) const;
  void loadExperienceDataCfg(const char* path);
  const _ExperienceDataCfg* getExperienceDataCfg(unsigned level) const;
  void loadOperatedSkillCfg(const char* path);
  const _OperatedSkillCfg* getOperatedSkillCfg(unsigned id) const;

  // Equipment tables.
  void loadEquipmentDataCfg(const char* path);
  const _EquipmentDataCfg* getEquipmentDataCfg(unsigned id) const;
  void loadEquipmentMaterialCfg(const char* path);
  const _EquipmentMaterialCfg* getEquipmentMaterialCfg(unsigned id) const;
  void loadStrengthenDataCfg(const char* path);
  const _StrengthenDataCfg* getStrengthenDataCfg(unsigned level) const;

private:
  template <class Row>
  using List = std::vector<std::unique_ptr<Row>>;
  template <class Row>
  using Map = std::map<unsigned, std::unique_ptr<Row>>;

  static CConfig* s_pSharedConfig;

  // One container per table. The goods map points into the goods list.
  List<_ServAddr> m_vecServAddr;
  List<_GoodsShelvesCfg> m_vecGoodsShelves;
  std::map<unsigned, const _GoodsShelvesCfg*> m_mapGoodsShelves;
  List<_SceneInformationCfg> m_vecSceneInformation;
  Map<_PetTrainingExperienceCfg> m_mapPetTrainingExperience;
  List<_CharacterAttributeListCfg> m_vecCharacterAttributeList;
  List<_QuestsCfg> m_vecQuests;
  Map<_NpcDataCfg> m_mapNpcData;
  List<_AchievementDataCfg> m_vecAchievementData;
  Map<_PetLiberateMoneyCfg> m_mapPetLiberateMoney;
  List<_PetMixFunctionCfg> m_vecPetMixFunction;
  List<_PetAttributeChangeCfg> m_vecPetAttributeChange;
  Map<_EquipmentMaterialCfg> m_mapEquipmentMaterial;
  List<_OperatedSkillCfg> m_vecOperatedSkill;
  List<_PetAttributeStrengthenCfg> m_vecPetAttributeStrengthen;
  List<_StrengthenDataCfg> m_vecStrengthenData;
  List<_PetAttributeListCfg> m_vecPetAttributeList;
  List<_NewPlayerGiftCfg> m_vecNewPlayerGift;
  List<_EveryDayTaskCfg> m_vecEveryDayTask;
  Map<_EquipmentDataCfg> m_mapEquipmentData;
  Map<_ExperienceDataCfg> m_mapExperienceData;
  Map<_PetSkillsCfg> m_mapPetSkills;
  Map<_PetDataCfg> m_mapPetData;
  Map<_NomalTaskCfg> m_mapNomalTask;
  Map<_FestTaskCfg> m_mapFestTask;
  Map<_IllustrationCfg> m_mapIllustration;
  Map<_CharacterSkillDataCfg> m_mapCharacterSkillData;
  std::map<std::string, std::string> m_mapString;
  std::map<std::string, std::unique_ptr<_AnimateCfg>> m_mapAnimate;
  List<_RechargeCfg> m_vecRecharge;
};
