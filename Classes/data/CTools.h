#pragma once
// Static helpers shared by every screen: the leaf helpers of CBaseTools and the game rules that
// read the tables and the game state (stat formulas, levels, equipment suits, effect preloading,
// id kinds, guide progress, string-table texts). Main thread only, except what CBaseTools allows.
#include <map>
#include <string>
#include <vector>

#include "CBaseTools.h"
#include "CConstants.h"

namespace eng {
class Action;
}  // namespace eng

struct _SpriteInfo;
struct _PlayerInfo;
struct _PlayerEquipment;
struct _EquipmentDataCfg;

class CTools : public CBaseTools {
public:
  CTools() = delete;

  // ---- start-up ----
  // Fills s_mapSpecialSkill once (special skill-effect name -> effect index).
  static void init();
  static std::map<std::string, int> s_mapSpecialSkill;

  // ---- string-table texts ----
  // CBaseTools::formatText with the string-table text of the key.
  template <class... Args>
  static std::string formatString(const std::string& key, Args... args) {
    return textformat::format(key, tableText(key), args...);
  }
  static std::string tableText(const std::string& key);

  // ---- newbie-guide progress (main thread), kept under CRunTimeData::RT_UNDONE_GUIDES ----
  // Replaces the list with the ids of a comma-separated text; an empty text gives an empty list.
  static void setUndoGuides(const char* text);
  static bool checkGuideUnFinish(int guideId);
  // Marks the first entry of that id finished (-1); nothing else changes.
  static void finishGuide(int guideId);

  // ---- stat formulas, levels, effect preloading and id kinds (main thread) ----
  // Creature attributes shown for one of the player's creatures (not null).
  static int getPetBlood(_SpriteInfo* sprite);
  static int getPetMana(_SpriteInfo* sprite);
  static int getPetAttack(_SpriteInfo* sprite);
  static int getPetDefense(_SpriteInfo* sprite);
  static int getPetAgile(_SpriteInfo* sprite);

  // Player attributes from level, worn equipment and the server's bonuses; 0 for a null player.
  static int getPlayerBlood(_PlayerInfo* player);
  static int getPlayerMana(_PlayerInfo* player);
  static int getPlayerAttack(_PlayerInfo* player);
  static int getPlayerDefence(_PlayerInfo* player);
  static int getPlayerAgile(_PlayerInfo* player);

  // Attribute texts of equipment: of a piece at its strengthen level (empty for null), of an id at
  // a strengthen level, and the base values of a row, one per line or on one line.
  static std::string getEquipAttr(_PlayerEquipment* piece);
  static std::string getEquipAttr(int equipId, int strengthenLevel);
  static std::string getEquipAttr(const _EquipmentDataCfg* row, bool oneLine);
  // Equipment suits: the suit row that lists a piece (or null), its skill texts, its first skill
  // id (or 0), its size, and how many of its pieces the player wears.
  static const _EquipmentDataCfg* getEquipSuitData(int equipId);
  static std::string getEquipSuitAttr(const _EquipmentDataCfg* suit);
  static int getEquipSuitSkillId(const _EquipmentDataCfg* suit);
  static int getEquipSuitNeed(const _EquipmentDataCfg* suit);
  static int getEquipSuitHave(_PlayerInfo* player, const _EquipmentDataCfg* suit);
  // The first worn piece in a body slot (0-based: 0 head ... 5 card), or null.
  static _PlayerEquipment* getPlayerEquipByType(_PlayerInfo* player, int slotIndex);

  // Levels from total experience. calc* store the level and report whether it rose; get*DisplayExp
  // give the experience within the current level.
  static bool calcPlayerLevel();
  static int getPlayerDisplayExp();
  static bool calcPetLevel(_SpriteInfo* sprite);
  static int getPetDisplayExp(_SpriteInfo* sprite);

  // Battle effects: loads every animation and sound the held battle's skills play, and releases
  // them again; the two further functions drop whole interface sheets.
  static void preLoadSkillEffect();
  static void preLoadSpecialSkillEffect(int index, const std::string& name);
  static void releaseSkillEffect();
  // An animation of the animation table played on the battle scene outside the battle's skills
  // (the fury-skill pictures), listed so that releaseSkillEffect frees it with them; null when the
  // table has no such row.
  static eng::Action* battleAnimation(const std::string& name);
  static void releaseUnusedImg(const char* sheetName);
  // The sheet names to keep, ended by a null pointer.
  static void releaseUnusedImgExcept(const char* keep, ...);
  static void releaseUnusedImgExcept(const std::vector<std::string>& keep);

  // Which table an item id or a quest id belongs to.
  static CConstants::ITEM_TYPE getItemType(int itemId);
  static CConstants::QUEST_TYPE getQuestType(int questId);
};
