#pragma once
// The rules of the game that the shipped tables make plain, applied to one player record: which
// list an item belongs to and how many go into one bag slot, the bag's free slots, spending and
// earning coins, ingots and items, and levels from total experience. Amounts saturate at the
// int range; every refusal is the response code the client knows.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "CConfig.h"
#include "commons.pb.h"
#include "server.pb.h"

namespace standin {

namespace pb = com::brisvale::vesko::zav::protocol;

class CGameRules {
public:
  // Reads every game table from the folder (Resources/config); false when a table the rules
  // need is missing.
  bool load(const std::string& configFolder, std::string* error);
  const CConfig& tables() const { return m_tables; }

  enum class ItemList { NONE, COMMODITIES, MATERIALS, QUEST_ITEMS, GIFT_BAGS };
  // The list of the player record an item id belongs to (the first table that knows it) and the
  // units one bag slot holds.
  ItemList listOf(int itemId, int* unitsPerSlot) const;
  static google::protobuf::RepeatedPtrField<pb::PBItemInfo>* itemsOf(pb::PBPlayerInfo* player, ItemList list);
  // The bag slots in use: the slots of every stack, and one per piece of equipment not worn.
  int64_t bagSlotsUsed(const pb::PBPlayerInfo& player) const;
  int heldCount(const pb::PBPlayerInfo& player, int itemId) const;

  // Items into the bag: BAD_PARAMETER for an unknown item or a count below 1, BAD_REQUEST_NO_BAG_SPACE
  // when the bag has not room for them all (nothing is added then).
  pb::PBResponseCode addItems(pb::PBPlayerInfo* player, int itemId, int count) const;
  // BAD_REQUEST_NOT_ENOUGH_ITEMS when the bag holds fewer (nothing is taken then).
  pb::PBResponseCode takeItems(pb::PBPlayerInfo* player, int itemId, int count) const;
  // A new piece of equipment, not worn: its id comes from the game's counter.
  pb::PBResponseCode addEquipment(pb::PBPlayerInfo* player, int itemId, int64_t equiptId) const;

  static pb::PBResponseCode spendGold(pb::PBPlayerInfo* player, int64_t amount);
  static pb::PBResponseCode spendIngots(pb::PBPlayerInfo* player, int64_t amount);
  static void addGold(pb::PBPlayerInfo* player, int64_t amount);
  static void addIngots(pb::PBPlayerInfo* player, int64_t amount);

  // Levels from total experience by the experience table (player or creature column).
  int playerLevelFor(int64_t totalExp) const;
  int creatureLevelFor(int64_t totalExp) const;
  // The total experience a creature of that level has at the level's start (what the client walks
  // back to the same level).
  int creatureExpAt(int level) const;
  void addPlayerExp(pb::PBPlayerInfo* player, int64_t exp) const;
  void addCreatureExp(pb::PBSpriteInfo* creature, int64_t exp) const;

  // The player's card as other players see it: attributes of the level (the character table)
  // with the player's bonuses, worn equipment, the creatures in battle slots.
  pb::PBBriefPlayerInfo briefOf(const pb::PBPlayerInfo& player, bool online) const;
  // The species that live wild in a place (the creature table's place column).
  const std::vector<int>& wildCreaturesOf(int sceneId) const;

  // The creatures in the rest pen, and a new one of a species added there at a level (its
  // other values 0): BAD_REQUEST_PETHOUSE_FULL when the pen has no free place (nothing is added).
  static int restingCount(const pb::PBPlayerInfo& player);
  static pb::PBResponseCode addResting(pb::PBPlayerInfo* player, int species, int level,
                                       pb::PBSpriteInfo** added = nullptr);

  static int saturated(int64_t value);

private:
  int levelFor(int64_t totalExp, bool player) const;

  CConfig m_tables;
  std::map<int, std::vector<int>> m_mapWildCreatures;  // by place
};

}  // namespace standin
