#pragma once
// Row records of the game tables. Every row starts zeroed (empty texts, 0, 0.0, false); the
// loaders of CConfig fill the fields from the cells of one CSV line, in the field order below.
// Rows belong to CConfig and never change after loading.
#include <string>

// ---- Server addresses ("serv_addr") ----

struct _ServAddr {
  std::string host;  // dotted IPv4 address
  int port = 0;
};

// ---- Shop, gift and recharge tables ----

struct _GoodsShelvesCfg {
  unsigned id = 0;
  std::string name;
  std::string description;
  std::string icon;         // picture name without folder and extension
  int ingotPrice = 0;       // charged when priceType is 1
  int goodsType = 0;        // shop shelf: 1 common, 2 advanced, 3 creature, 4 gift bag, 5 VIP
  int packCount = 0;        // units that opening one pack gives
  std::string goodsState;   // badge tag, see CConstants::SHOP_ITEM_STATE
  int moneyPrice = 0;       // charged when priceType is 2
  int originalCost = 0;     // price before the reduction
  bool consumable = false;
  int priceType = 0;        // 1 ingots, 2 coins (a loaded row is never 0)
  int stackSize = 0;        // units per bag slot (a loaded row holds at least 1)
  int sellPrice = 0;        // coins for selling one unit
};

struct _NewPlayerGiftCfg {
  std::string name;
  unsigned id = 0;          // item id of the pack
  int requiredLevel = 0;
  std::string icon;
  int item6Count = 0;
  int item7Count = 0;
  int item2Count = 0;
  int item3Count = 0;
  int item28Count = 0;
  int item4Count = 0;
  int item5Count = 0;
  int item27Count = 0;
  int item1Count = 0;
  int item9Count = 0;
  int item11Count = 0;
  int item12Count = 0;
  int extraItemId = 0;      // one unit of this item too, when not 0
  std::string description;
  int item14Count = 0;
  int item15Count = 0;
  int item16Count = 0;
  int item29Count = 0;
  int item8Count = 0;
};

struct _RechargeCfg {
  std::string goodsName;
  float price = 0.0f;
  int amount = 0;           // ingots or coins one purchase credits
  int badge = 0;            // 1 new, 2 hot, 3 promotion
  int currency = 0;         // 0 ingots, 1 coins
};

struct _PetLiberateMoneyCfg {
  unsigned id = 0;
  int money = 0;
};

// ---- Scene, NPC, handbook and animation tables ----

struct _SceneInformationCfg {
  unsigned id = 0;
  std::string battleBg;     // "battle_bg_" + value + ".jpg"
  int minLevel = 0;
  int maxLevel = 0;
  std::string name;
};

struct _NpcDataCfg {
  std::string name;
  unsigned id = 0;
  int level = 0;
  std::string portrait;     // speaking picture under "npc/"
  std::string image;        // figure under "npc/"
  int sceneId = 0;
  int petId1 = 0;           // team species, 0 for none
  int petId2 = 0;
  int petId3 = 0;
  std::string intro;
  std::string battleImage;
  int petSlotCount = 0;     // empty team slots the chooser keeps visible
};

struct _IllustrationCfg {
  unsigned id = 0;
  std::string name;
  std::string image;
  int illustrationType = 0; // 1 equipment, 2 and 4 creatures, 3 equipment suit
  int col4 = 0;
  int col5 = 0;
  std::string description;
  int targetId = 0;         // equipment id or creature species id
};

// One named frame animation; the name is the key of the table, not a field.
struct _AnimateCfg {
  std::string plistPath;    // sheet path without extension
  std::string frameName;    // frame name, or a format given the frame number twice
  bool formatted = false;
  std::string frameSuffix;  // ".png" is used when empty
  int firstFrame = 0;
  int lastFrame = 0;
  float delay = 0.0f;       // seconds per frame
  bool loop = false;
};

// ---- Quest and achievement tables ----

struct _QuestsCfg {
  unsigned id = 0;
  std::string name;
  std::string description;
  std::string icon;
  int col4 = 0;
  bool flag5 = false;
  bool flag6 = false;
  bool sellable = false;
};

struct _NomalTaskCfg {
  unsigned id = 0;
  std::string name;
  int col2 = 0;
  int col3 = 0;
  int npcId = 0;
  std::string description;
  std::string text6;
  std::string text7;
  std::string targetText;
  int targetCount = 0;
  std::string text10;
  int rewardItemId = 0;
  int rewardItemCount = 0;
  int rewardMoney = 0;
  int rewardExp = 0;
  int targetSceneId = 0;
  int targetType = 0;       // 3, 5 items; 4 a species; 6 a scene's creature; 1, 2, 7 server progress
  int targetId = 0;
  std::string fightTarget;
};

struct _EveryDayTaskCfg {
  unsigned id = 0;
  std::string name;
  int col2 = 0;
  int npcId = 0;
  std::string description;
  std::string text5;
  std::string text6;
  std::string targetText;
  int targetCount = 0;
  std::string text9;
  int col10 = 0;
  int col11 = 0;
  int col12 = 0;
  int rewardIngots = 0;
};

struct _FestTaskCfg {
  unsigned id = 0;
  std::string name;
  int col2 = 0;
  int col3 = 0;
  int col4 = 0;
  std::string text5;
  std::string text6;
  std::string text7;
  std::string text8;
  std::string text9;
  int col10 = 0;
  int col11 = 0;
  std::string text12;
  int col13 = 0;
  int col14 = 0;
  int col15 = 0;
};

struct _AchievementDataCfg {
  unsigned id = 0;
  std::string name;
  std::string description;
  int col3 = 0;
  int rewardKnowledge = 0;
};

// ---- Creature tables ----

struct _PetDataCfg {
  unsigned id = 0;
  std::string name;
  bool isSpecial = false;   // the stat formulas use attribute-change row attrChangeId + 5
  std::string text3;
  int col4 = 0;             // creature level needed to evolve, -1 when the species never evolves
  int element = 0;          // 1..7
  std::string iconImage;
  std::string bodyImage;
  int col8 = 0;
  int col9 = 0;
  int evolveToId = 0;
  int evolveItemId = 0;
  int attrChangeId = 0;
  int col13 = 0;
  int col14 = 0;
  int col15 = 0;
  int col16 = 0;
  int col17 = 0;
  int col18 = 0;
  float bloodGrowth = 0.0f;
  float manaGrowth = 0.0f;
  float attackGrowth = 0.0f;
  float defenseGrowth = 0.0f;
  float agileGrowth = 0.0f;
  std::string text24;
  int level = 0;            // level of the wild creature
  int sceneId = 0;
};

struct _PetAttributeListCfg {
  unsigned level = 0;
  int blood = 0;
  int mana = 0;
  int attack = 0;
  int defense = 0;
  int agile = 0;
  int col6 = 0;
  float value7 = 0.0f;
};

struct _PetAttributeChangeCfg {
  unsigned id = 0;
  float blood = 0.0f;       // multipliers of the base attribute
  float mana = 0.0f;
  float defense = 0.0f;
  float attack = 0.0f;
  int agile = 0;            // amount added to agility
};

struct _PetAttributeStrengthenCfg {
  unsigned level = 0;
  int col1 = 0;
  float attack = 0.0f;      // below 1.0 a share of the base attribute, otherwise an amount
  float defense = 0.0f;
  float mana = 0.0f;
  float blood = 0.0f;
  float agile = 0.0f;
  int moneyCost = 0;
  int col9 = 0;             // item consumed by one strengthening
  int runeCost = 0;
};

struct _PetMixFunctionCfg {
  unsigned level = 0;
  int mana = 0;
  int blood = 0;
  int defense = 0;
  int attack = 0;
  int agile = 0;
  int col6 = 0;
  int col7 = 0;
  int itemId = 0;
  int itemCount = 0;
  int moneyCost = 0;
  std::string text11;
};

struct _PetSkillsCfg {
  unsigned id = 0;          // the next level is id + 1 with the same seriesId
  std::string name;
  int skillType = 0;        // 1 physical, 2 magic, 3 rage
  int level = 0;
  int col4 = 0;
  int col5 = 0;
  int targetType = 0;       // 1 own side, 2 enemy side
  int manaCost = 0;
  int attack = 0;
  float bloodBonus = 0.0f;
  std::string text10;
  float manaBonus = 0.0f;
  std::string text12;
  float attackBonus = 0.0f;
  float defenseBonus = 0.0f;
  float agileBonus = 0.0f;
  int col16 = 0;
  int targetCount = 0;
  std::string text18;
  int col19 = 0;
  int col20 = 0;
  int col21 = 0;
  std::string text22;
  std::string effectName;
  int col24 = 0;
  std::string text25;
  int moneyCost = 0;
  int runeCost = 0;
  std::string text28;
  std::string description;
  int ingotCost = 0;
  std::string text31;
  float value32 = 0.0f;
  float value33 = 0.0f;
  bool showRelease = false;
  int seriesId = 0;
  std::string sound;        // file name with ".mp3", empty when the skill has no sound
};

struct _PetTrainingExperienceCfg {
  unsigned level = 0;
  int col1 = 0;
  int runeCost = 0;
  int col3 = 0;
  int col4 = 0;
  int strengthenExp = 0;
  int trainExp = 0;
  int col7 = 0;
  int col8 = 0;
  int col9 = 0;
};

// ---- Character and skill tables ----

struct _CharacterAttributeListCfg {
  unsigned level = 0;
  int blood = 0;
  int mana = 0;
  int attack = 0;
  int defence = 0;
  int agile = 0;
  float value6 = 0.0f;
};

struct _CharacterSkillDataCfg {
  unsigned id = 0;          // the next level is id + 1 with the same seriesId
  std::string name;
  int col2 = 0;
  int level = 0;
  int skillKind = 0;        // 4 marks a rage skill
  std::string text5;
  int skillType = 0;        // 1 assist, 2 major, 4 rage
  int targetType = 0;       // 1 own creatures, 2 the player, 3 enemies
  int moneyCost = 0;
  int col10 = 0;
  int runeCost = 0;
  int seriesId = 0;
  int manaCost = 0;
  int power = 0;
  float value14 = 0.0f;
  float value15 = 0.0f;
  float value16 = 0.0f;
  float value17 = 0.0f;
  float value18 = 0.0f;
  float value19 = 0.0f;
  float value20 = 0.0f;
  bool flag21 = false;
  int targetCount = 0;      // 0 means all targets
  float value23 = 0.0f;
  int col25 = 0;
  std::string effectName;
  bool flag26 = false;
  std::string text27;
  std::string text28;
  std::string description;
  int ingotCost = 0;
  std::string text31;       // one character each
  std::string text32;
  std::string text33;
  std::string text34;
  int suitId = 0;           // equipment suit granting the skill, 0 for ordinary skills
  bool showRelease = false;
  std::string sound;        // file name with ".mp3", empty when the skill has no sound
};

struct _ExperienceDataCfg {
  unsigned level = 0;
  int col1 = 0;
  int playerExp = 0;        // needed to pass from this level to the next, 0 at the cap
  int petExp = 0;
};

struct _OperatedSkillCfg {
  int id = 0;
  std::string name;
  float value2 = 0.0f;
  int col3 = 0;
  std::string text4;
  std::string text5;
  float value6 = 0.0f;
  bool flag7 = false;
  float value8 = 0.0f;
  int col9 = 0;
  std::string text10;
};

// ---- Equipment tables ----

struct _EquipmentDataCfg {
  unsigned id = 0;
  std::string name;
  std::string poseImage;    // worn on the player figure
  std::string icon;
  int memberId1 = 0;        // suit rows: the pieces of the suit, 0 where unused
  int memberId2 = 0;
  int memberId3 = 0;
  int memberId4 = 0;
  int memberId5 = 0;
  int requiredLevel = 0;
  int sellPrice = 0;
  bool flag11 = false;
  bool flag12 = false;
  int forgeGoodsId = 0;     // forging: a goods item and its count (0: none)
  int forgeGoodsCount = 0;
  int material1Id = 0;      // forging: up to four materials, each with its count (0: none)
  int material1Count = 0;
  int material2Id = 0;
  int material2Count = 0;
  int material3Id = 0;
  int material3Count = 0;
  int material4Id = 0;
  int material4Count = 0;
  int blood = 0;
  int mana = 0;
  int attack = 0;
  int defence = 0;
  int agile = 0;
  std::string description;
  int equipPart = 0;        // 1 head, 2 coat, 3 trousers, 4 weapon, 5 necklace, 6 card
  int col30 = 0;
};

struct _EquipmentMaterialCfg {
  unsigned id = 0;
  std::string name;
  std::string description;
  std::string icon;
  int col4 = 0;
  int sellPrice = 0;
  bool flag6 = false;
  bool flag7 = false;
  bool flag8 = false;
};

struct _StrengthenDataCfg {
  unsigned level = 0;
  float attrRate = 0.0f;    // bonus as a share of the piece's base values
  std::string text3;
  int runeCost = 0;         // runes one attempt to this level consumes
  std::string text5;
  int coinCost = 0;         // coins needed to reach this level
  int col10 = 0;
  float value1 = 0.0f;
  float value6 = 0.0f;
  float value7 = 0.0f;
  float value8 = 0.0f;
  std::string text11;       // success-rate texts with 0, 1, 2 and 3 lucky runes
  std::string text12;
  std::string text13;
  std::string text14;
  int sellPrice = 0;        // added to a piece's sell price at this level
};
