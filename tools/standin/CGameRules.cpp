/*
 * Applies the game's rules to a player record that the caller owns, changing it in memory and
 * writing no file. load comes first, because the item, level and card methods look their rows up
 * in the tables it fills. Item calls go through listOf to pick a list and a slot size, through
 * itemsOf to reach that list in the record, and through stackOf to find the entry for the id.
 * Methods that answer with a response code make their checks before the first write, so a refusal
 * leaves the record as it was.
 */
#include "CGameRules.h"

#include <algorithm>
#include <climits>

#include "CGameStore.h"

namespace standin {
namespace {

constexpr int kMaterialsPerSlot = 20;
constexpr int kQuestItemsPerSlot = 20;
// The highest level levelFor can return; it also bounds the walk in creatureExpAt.
constexpr int kLevelCap = 1000;
constexpr unsigned kLargestCreatureId = 10000;  // the creature table's ids lie below
constexpr int kRestPen = 0;

// Rounds up, so a partly filled slot counts as a whole one: 21 units at 20 per slot give (21 + 19)
// / 20 = 2, and 20 units give 1. unitsPerSlot must be at least 1. The count is 64 bits wide so
// that the addition cannot overflow for counts near INT_MAX.
int64_t slotsOf(int64_t count, int unitsPerSlot) { return count <= 0 ? 0 : (count + unitsPerSlot - 1) / unitsPerSlot; }

// Returns the first entry with the id, or null. The pointer leads into the list itself, so a count
// set through it changes the player's record.
pb::PBItemInfo* stackOf(google::protobuf::RepeatedPtrField<pb::PBItemInfo>* items, int itemId) {
  for (pb::PBItemInfo& item : *items) {
    if (item.itemid() == itemId) return &item;
  }
  return nullptr;
}

}  // namespace

int CGameRules::restingCount(const pb::PBPlayerInfo& player) {
  return static_cast<int>(std::count_if(player.sprites().begin(), player.sprites().end(),
                                        [](const pb::PBSpriteInfo& s) { return s.position() == kRestPen; }));
}

pb::PBResponseCode CGameRules::addResting(pb::PBPlayerInfo* player, int species, int level, pb::PBSpriteInfo** added) {
  // Two limits apply: the pen's capacity counts resting creatures, while MAX_CREATURES counts all
  // the player has, because CGameStore refuses to save a longer list. A player with 200 creatures
  // is refused even when the pen has room.
  if (restingCount(*player) >= player->restspritecapacity() || player->sprites_size() >= CGameStore::MAX_CREATURES)
    return pb::BAD_REQUEST_PETHOUSE_FULL;
  pb::PBSpriteInfo* creature = player->add_sprites();
  creature->set_creatureid(species);
  creature->set_position(kRestPen);
  creature->set_level(std::max(1, level));
  // Runs through pointers to setters, so that each of these numbers is written as 0 and not left
  // unset. A field added to the list needs a setter that takes an int32_t.
  for (void (pb::PBSpriteInfo::*set)(int32_t) :
       {&pb::PBSpriteInfo::set_exp, &pb::PBSpriteInfo::set_enforcelevelhp, &pb::PBSpriteInfo::set_enforcelevelmp,
        &pb::PBSpriteInfo::set_enforceleveldef, &pb::PBSpriteInfo::set_enforcelevelatk,
        &pb::PBSpriteInfo::set_enforcelevelag, &pb::PBSpriteInfo::set_fuselevel,
        &pb::PBSpriteInfo::set_dailytrainingcount})
    (creature->*set)(0);
  creature->set_intraining(false);
  // The pointer leads to the entry inside the player's list, so the caller can go on to fill in
  // other values there.
  if (added) *added = creature;
  return pb::OK;
}

// Clamps before the cast, since plain narrowing would wrap: 2147483648 becomes 2147483647 and not
// a negative number.
int CGameRules::saturated(int64_t value) {
  return static_cast<int>(std::max<int64_t>(INT_MIN, std::min<int64_t>(INT_MAX, value)));
}

bool CGameRules::load(const std::string& configFolder, std::string* error) {
  for (const CConfig::TableFile& table : CConfig::tableFiles()) {
    (m_tables.*table.load)((configFolder + "/" + table.file).c_str());
  }
  // Turns the creature table round once, so that wildCreaturesOf needs no scan. Ids are tried in
  // rising order, which leaves the list of each place sorted by id. The lists are appended to, so
  // load is meant to run once per object.
  for (unsigned id = 1; id < kLargestCreatureId; ++id) {
    const _PetDataCfg* row = m_tables.getPetDataCfg(id);
    if (row && row->sceneId > 0) m_mapWildCreatures[row->sceneId].push_back(static_cast<int>(id));
  }
  // No result is taken from the loaders above, so one row from each of three tables serves as the
  // test for a wrong or empty folder.
  if (!m_tables.getGoodsShelvesCfg(1) || !m_tables.getExperienceDataCfg(1) || !m_tables.getPetDataCfg(11)) {
    *error = "the game tables under " + configFolder + " are missing or empty";
    return false;
  }
  return true;
}

CGameRules::ItemList CGameRules::listOf(int itemId, int* unitsPerSlot) const {
  // Also keeps a negative id from becoming a huge unsigned one in the cast below. With NONE,
  // unitsPerSlot stays as the caller set it, which is why the callers start it at 1.
  if (itemId <= 0) return ItemList::NONE;
  unsigned id = static_cast<unsigned>(itemId);
  // The order of the lookups settles an id that stands in several tables: one found among both
  // goods and quests is a commodity. Adding, taking and counting share this answer, so another
  // order would make them miss stacks already stored. A stackSize below 1 is raised to 1 because
  // slotsOf divides by it.
  if (const _GoodsShelvesCfg* goods = m_tables.getGoodsShelvesCfg(id)) {
    *unitsPerSlot = std::max(1, goods->stackSize);
    return ItemList::COMMODITIES;
  }
  if (m_tables.getEquipmentMaterialCfg(id)) {
    *unitsPerSlot = kMaterialsPerSlot;
    return ItemList::MATERIALS;
  }
  if (m_tables.getQuestsCfg(id)) {
    *unitsPerSlot = kQuestItemsPerSlot;
    return ItemList::QUEST_ITEMS;
  }
  if (m_tables.getNewPlayerGiftCfg(id)) {
    *unitsPerSlot = 1;
    return ItemList::GIFT_BAGS;
  }
  return ItemList::NONE;
}

// NONE gives null, which addItems and takeItems turn into BAD_PARAMETER and heldCount into 0.
google::protobuf::RepeatedPtrField<pb::PBItemInfo>* CGameRules::itemsOf(pb::PBPlayerInfo* player, ItemList list) {
  switch (list) {
    case ItemList::COMMODITIES: return player->mutable_playercommodities();
    case ItemList::MATERIALS: return player->mutable_playermaterials();
    case ItemList::QUEST_ITEMS: return player->mutable_playerquestitems();
    case ItemList::GIFT_BAGS: return player->mutable_playergiftbags();
    case ItemList::NONE: break;
  }
  return nullptr;
}

// Each stack is rounded up by itself: 5 units of one material and 5 of another take two slots,
// although together they would fit into one.
int64_t CGameRules::bagSlotsUsed(const pb::PBPlayerInfo& player) const {
  int64_t slots = 0;
  for (const auto* items : {&player.playercommodities(), &player.playermaterials(), &player.playerquestitems(),
                            &player.playergiftbags()}) {
    for (const pb::PBItemInfo& item : *items) {
      // Stays 1 for an id that listOf does not know, so such a stack takes one slot per unit.
      int perSlot = 1;
      listOf(item.itemid(), &perSlot);
      slots += slotsOf(item.itemcount(), perSlot);
    }
  }
  for (const pb::PBPlayerEquipment& piece : player.playerequipments()) slots += piece.equipt() ? 0 : 1;
  return slots;
}

int CGameRules::heldCount(const pb::PBPlayerInfo& player, int itemId) const {
  int perSlot = 1;
  // The const_cast lets itemsOf serve a read-only record; nothing is written through the pointer
  // here.
  auto* items = itemsOf(const_cast<pb::PBPlayerInfo*>(&player), listOf(itemId, &perSlot));
  const pb::PBItemInfo* stack = items ? stackOf(items, itemId) : nullptr;
  return stack ? stack->itemcount() : 0;
}

pb::PBResponseCode CGameRules::addItems(pb::PBPlayerInfo* player, int itemId, int count) const {
  int perSlot = 1;
  auto* items = itemsOf(player, listOf(itemId, &perSlot));
  if (!items || count <= 0) return pb::BAD_PARAMETER;
  pb::PBItemInfo* stack = stackOf(items, itemId);
  int64_t held = stack ? stack->itemcount() : 0;
  // The sum is formed in 64 bits and capped, so a stack near INT_MAX stops there, the excess is
  // dropped and the answer is still OK.
  int64_t after = std::min<int64_t>(INT_MAX, held + count);
  // Just the growth in slots has to fit. At 20 per slot, going from 15 to 20 units grows by 0 and
  // succeeds in a full bag, while 15 to 21 grows by 1 and needs a free slot.
  int64_t grows = slotsOf(after, perSlot) - slotsOf(held, perSlot);
  if (bagSlotsUsed(*player) + grows > player->bagcapacity()) return pb::BAD_REQUEST_NO_BAG_SPACE;
  // Created after the space check, so that a refusal leaves no empty stack behind.
  if (!stack) {
    stack = items->Add();
    stack->set_itemid(itemId);
  }
  stack->set_itemcount(static_cast<int>(after));
  return pb::OK;
}

pb::PBResponseCode CGameRules::takeItems(pb::PBPlayerInfo* player, int itemId, int count) const {
  int perSlot = 1;
  auto* items = itemsOf(player, listOf(itemId, &perSlot));
  if (!items || count <= 0) return pb::BAD_PARAMETER;
  pb::PBItemInfo* stack = stackOf(items, itemId);
  if (!stack || stack->itemcount() < count) return pb::BAD_REQUEST_NOT_ENOUGH_ITEMS;
  stack->set_itemcount(stack->itemcount() - count);
  // An emptied stack would take no bag slot but would still count toward the stack limit that
  // CGameStore checks on saving. The stack pointer is dead after the erase.
  if (stack->itemcount() == 0) {
    items->erase(std::find_if(items->begin(), items->end(),
                              [itemId](const pb::PBItemInfo& item) { return item.itemid() == itemId; }));
  }
  return pb::OK;
}

// Each piece is an entry of its own and never a stack, and it takes one slot because it starts
// unworn. equiptId is stored as the caller gives it.
pb::PBResponseCode CGameRules::addEquipment(pb::PBPlayerInfo* player, int itemId, int64_t equiptId) const {
  if (itemId <= 0 || !m_tables.getEquipmentDataCfg(static_cast<unsigned>(itemId))) return pb::BAD_PARAMETER;
  if (bagSlotsUsed(*player) + 1 > player->bagcapacity()) return pb::BAD_REQUEST_NO_BAG_SPACE;
  pb::PBPlayerEquipment* piece = player->add_playerequipments();
  piece->set_itemid(itemId);
  piece->set_equiptid(equiptId);
  piece->set_equipt(false);
  piece->set_binded(false);
  piece->set_reinforementlevel(0);
  return pb::OK;
}

pb::PBResponseCode CGameRules::spendGold(pb::PBPlayerInfo* player, int64_t amount) {
  // Subtracting a negative amount would add coins, so it is refused.
  if (amount < 0) return pb::BAD_PARAMETER;
  if (player->gold() < amount) return pb::BAD_REQUEST_NOT_ENOUGH_MONEY;
  player->set_gold(saturated(player->gold() - amount));
  return pb::OK;
}

pb::PBResponseCode CGameRules::spendIngots(pb::PBPlayerInfo* player, int64_t amount) {
  if (amount < 0) return pb::BAD_PARAMETER;
  // Compared before the subtraction, so the balance can reach 0 but not fall below it.
  if (player->ingots() < amount) return pb::BAD_REQUEST_NOT_ENOUGH_INGOTS;
  player->set_ingots(saturated(player->ingots() - amount));
  return pb::OK;
}

// Widened to 64 bits before the addition, so that saturated sees the true sum. The balance is not
// compared with the amount here; spendGold is the call that does so.
void CGameRules::addGold(pb::PBPlayerInfo* player, int64_t amount) {
  player->set_gold(saturated(static_cast<int64_t>(player->gold()) + amount));
}

void CGameRules::addIngots(pb::PBPlayerInfo* player, int64_t amount) {
  player->set_ingots(saturated(static_cast<int64_t>(player->ingots()) + amount));
}

// As the client walks it: from level 1 each level's need is paid out of the total until the rest
// no longer covers it, a level needs 0, or the table has no further row.
int CGameRules::levelFor(int64_t totalExp, bool player) const {
  // The row of a level holds the cost of leaving it. With needs of 100 and 200, a total of 250
  // pays the 100, cannot pay 200 from the remaining 150 and stays at level 2. A total of 300 pays
  // both and reaches level 3 if the table has that row.
  int level = 1;
  int64_t rest = totalExp;
  for (; level < kLevelCap; ++level) {
    const _ExperienceDataCfg* row = m_tables.getExperienceDataCfg(static_cast<unsigned>(level));
    // Steps back to the last level with a row: with rows 1 to 50 all paid, level is 51 here and
    // the answer is 50.
    if (!row) return std::max(1, level - 1);
    int64_t need = player ? row->playerExp : row->petExp;
    // Without the test for 0, rows that cost nothing would be climbed for free.
    if (need > rest || need == 0) break;
    rest -= need;
  }
  return level;
}

int CGameRules::playerLevelFor(int64_t totalExp) const { return levelFor(totalExp, true); }
int CGameRules::creatureLevelFor(int64_t totalExp) const { return levelFor(totalExp, false); }

// The reverse of levelFor: it adds up the needs of the levels below, so with needs of 100 and 200
// level 3 starts at 300 and level 1 at 0. The sum ends at the first missing row or need of 0, so a
// level past that point gets the total reached there.
int CGameRules::creatureExpAt(int level) const {
  int64_t total = 0;
  for (int below = 1; below < std::min(level, kLevelCap); ++below) {
    const _ExperienceDataCfg* row = m_tables.getExperienceDataCfg(static_cast<unsigned>(below));
    if (!row || row->petExp == 0) break;
    total += row->petExp;
  }
  return saturated(total);
}

// Experience stays between 0 and INT_MAX, so a negative exp lowers it to 0 at most. The level is
// worked out from the new total but taken only when higher, so it never drops here.
void CGameRules::addPlayerExp(pb::PBPlayerInfo* player, int64_t exp) const {
  player->set_exp(saturated(std::max<int64_t>(0, static_cast<int64_t>(player->exp()) + exp)));
  player->set_level(std::max(player->level(), playerLevelFor(player->exp())));
}

// Keeping the higher level matters for a creature from addResting, which starts at its given level
// with 0 experience: one added at level 10 would otherwise fall back to level 1 on a small gain.
void CGameRules::addCreatureExp(pb::PBSpriteInfo* creature, int64_t exp) const {
  creature->set_exp(saturated(std::max<int64_t>(0, static_cast<int64_t>(creature->exp()) + exp)));
  creature->set_level(std::max(creature->level(), creatureLevelFor(creature->exp())));
}

const std::vector<int>& CGameRules::wildCreaturesOf(int sceneId) const {
  // Static, so that the reference returned for a place without creatures stays valid after the
  // call.
  static const std::vector<int> kNone;
  auto it = m_mapWildCreatures.find(sceneId);
  return it == m_mapWildCreatures.end() ? kNone : it->second;
}

pb::PBBriefPlayerInfo CGameRules::briefOf(const pb::PBPlayerInfo& player, bool online) const {
  pb::PBBriefPlayerInfo card;
  card.set_id(player.playerid());
  card.set_nickname(player.nickname());
  card.set_level(player.level());
  // A level below 1 is looked up as level 1. Without a row the base values count as 0 and the card
  // shows the player's bonuses alone.
  const _CharacterAttributeListCfg* row =
      m_tables.getCharacterAttributeListCfg(static_cast<unsigned>(std::max(1, player.level())));
  card.set_hp(saturated(static_cast<int64_t>(row ? row->blood : 0) + player.hpplus()));
  card.set_mp(saturated(static_cast<int64_t>(row ? row->mana : 0) + player.mpplus()));
  card.set_ag(saturated(static_cast<int64_t>(row ? row->agile : 0) + player.agplus()));
  card.set_def(saturated(static_cast<int64_t>(row ? row->defence : 0) + player.defplus()));
  card.set_atk(saturated(static_cast<int64_t>(row ? row->attack : 0) + player.atkplus()));
  card.set_online(online);
  card.set_friendaddswitch(player.friendaddswitch());
  card.set_friendfightswitch(player.friendfightswitch());
  for (const pb::PBPlayerEquipment& piece : player.playerequipments()) {
    if (piece.equipt()) card.add_equiptedequipment(piece.itemid());
  }
  for (const pb::PBSpriteInfo& creature : player.sprites()) {
    // Creatures in the rest pen are left out. The ids and levels go into two parallel lists, so
    // both must be added for the same creatures in the same order, which is the record's order and
    // not that of the positions.
    if (creature.position() <= 0) continue;
    card.add_battlesprite(creature.creatureid());
    card.add_battlespritelevel(creature.level());
  }
  return card;
}

}  // namespace standin
