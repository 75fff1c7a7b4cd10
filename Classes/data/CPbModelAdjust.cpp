// Local adjustments of the held player record after a successful reply: items by their table's
// stack size, equipment with its bag slot and the suit skills, creatures and quests.
#include <algorithm>
#include <unordered_set>

#include "CConfig.h"
#include "CConstants.h"
#include "CPbModel.h"
#include "CStatMath.h"
#include "CTools.h"
#include "eng/Log.h"

using namespace com::brisvale::vesko::zav::protocol;

namespace {

// Slot sizes for the two maps whose stack size itemMapOf does not read from a table row.
constexpr int kMaterialsPerSlot = 20;
constexpr int kQuestItemsPerSlot = 20;
constexpr int kSuitSkillSpan = 5;  // a suit's skill and its four higher levels

// The bag slots that count units take, units per slot given; 64 bits, since the count is the
// sum of a held count and one from the server.
int64_t slotsOf(int64_t count, int unitsPerSlot) {
  if (count <= 0) return 0;
  // Rounds up, so a partly filled slot counts as a whole one: 40 units at 20 per slot take 2
  // slots, 41 take (41 + 19) / 20 = 3. The divisor must be at least 1.
  return (count + unitsPerSlot - 1) / unitsPerSlot;
}

// The bag-slot count after a change of slots.
void addBagSlots(_PlayerInfo* holder, int64_t slots) { holder->bagUsed = statmath::addSaturated(holder->bagUsed, slots); }

// For a suit skill of 100 the ids 100 to 104 match and 105 does not.
bool inSuitSkills(int skillId, int suitSkill) { return skillId >= suitSkill && skillId < suitSkill + kSuitSkillSpan; }

}  // namespace

// The map of the player record an item id belongs to, by the first table that knows it.
ItemMap* CPbModel::itemMapOf(int itemId, int* unitsPerSlot) const {
  _PlayerInfo* holder = player();
  if (!holder) return nullptr;
  CConfig* config = CConfig::sharedConfig();
  // A stack size below 1 in the row is raised to 1, because slotsOf divides by it.
  if (auto* goods = config->getGoodsShelvesCfg(itemId)) {
    *unitsPerSlot = std::max(1, static_cast<int>(goods->stackSize));
    return &holder->commodities;
  }
  if (config->getEquipmentMaterialCfg(itemId)) {
    *unitsPerSlot = kMaterialsPerSlot;
    return &holder->materials;
  }
  if (config->getQuestsCfg(itemId)) {
    *unitsPerSlot = kQuestItemsPerSlot;
    return &holder->questItems;
  }
  if (config->getNewPlayerGiftCfg(itemId)) {
    *unitsPerSlot = 1;
    return &holder->giftBags;
  }
  // Equipment that none of these tables lists ends here too. unitsPerSlot is then left as the
  // caller set it.
  return nullptr;
}

void CPbModel::addItem(int itemId, int count, bool bound) {
  int perSlot = 1;
  ItemMap* items = itemMapOf(itemId, &perSlot);
  if (!items) return;
  // This check has to come before the map access below, which creates an entry: returning after it
  // would leave a null stack that subItem and getItemQuantity would dereference.
  if (count <= 0) {
    eng::log("CPbModel::addItem  count %d of item %d ignored", count, itemId);
    return;
  }
  _ItemInfo*& stack = (*items)[itemId];
  if (!stack) {
    stack = new _ItemInfo();
    stack->itemId = itemId;
    // The bound flag is set for a new stack only; adding to an existing one keeps the flag it has.
    stack->bound = bound;
  }
  int held = stack->itemCount;
  stack->itemCount = statmath::addSaturated(held, count);
  // Books only the slots newly opened. At 20 per slot, 15 held plus 10 goes from 1 slot to 2 and
  // adds one, while 5 held plus 10 adds none.
  addBagSlots(player(), slotsOf(stack->itemCount, perSlot) - slotsOf(held, perSlot));
}

void CPbModel::subItem(int itemId, int count) {
  int perSlot = 1;
  ItemMap* items = itemMapOf(itemId, &perSlot);
  if (!items) return;
  auto it = items->find(itemId);
  if (it == items->end()) return;
  _ItemInfo* stack = it->second;
  int held = stack->itemCount;
  // The count is widened before the minus sign, since the smallest int has no positive counterpart
  // in 32 bits.
  stack->itemCount = statmath::addSaturated(held, -static_cast<int64_t>(count));
  // slotsOf gives 0 for a negative rest, so taking too many frees no more than the stack used: 25
  // held minus 30 frees the 2 slots of the 25.
  addBagSlots(player(), slotsOf(stack->itemCount, perSlot) - slotsOf(held, perSlot));
  if (stack->itemCount <= 0) {
    // The stack leaves the map before it is freed, so the map never holds a dead pointer. Pointers
    // to it kept elsewhere are invalid from here on.
    items->erase(it);
    delete stack;
  }
}

// Computes the difference addItem would book, without changing the record. An id without an item
// map needs 0 slots by this count, and a negative count gives zero or less.
int CPbModel::addBagSize(int itemId, int count) const {
  int perSlot = 1;
  ItemMap* items = itemMapOf(itemId, &perSlot);
  if (!items) return 0;
  auto it = items->find(itemId);
  int64_t held = it == items->end() ? 0 : it->second->itemCount;
  return statmath::clampToInt(slotsOf(held + count, perSlot) - slotsOf(held, perSlot));
}

bool CPbModel::isBagSizeEnough(int itemId, int count) const {
  _PlayerInfo* holder = player();
  if (!holder) return false;
  // Compares slots, not units, so a full bag still takes what fits into an open stack: with 15
  // held at 20 per slot, 5 more need 0 slots. Once bagUsed exceeds the capacity, even a need of 0
  // is refused.
  return int64_t{holder->bagCapacity} - holder->bagUsed >= addBagSize(itemId, count);
}

int CPbModel::getItemQuantity(int itemId) const {
  _PlayerInfo* holder = player();
  if (!holder) return 0;
  int perSlot = 1;
  if (ItemMap* items = itemMapOf(itemId, &perSlot)) {
    auto it = items->find(itemId);
    return it != items->end() && it->second->itemCount > 0 ? it->second->itemCount : 0;
  }
  // Equipment is answered with 1 or 0, however many pieces of the id are held, and worn pieces
  // count as well.
  if (CConfig::sharedConfig()->getEquipmentDataCfg(itemId)) {
    for (const _PlayerEquipment* piece : holder->equipments) {
      if (piece->itemId == itemId) return 1;
    }
  }
  return 0;
}

// ---- equipment ----

bool CPbModel::addEquipment(_PlayerEquipment* piece) {
  if (!piece) return false;
  _PlayerInfo* holder = player();
  if (!holder || holder->equipments.size() >= MAX_EQUIPMENT) {
    if (holder) eng::log("CPbModel::addEquipment  piece %d not taken: %zu pieces held", piece->itemId, holder->equipments.size());
    // The piece belongs to the model from the call on, so a refused one is freed here and the
    // caller must not use it after a false return.
    delete piece;
    return false;
  }
  holder->equipments.push_back(piece);
  // A worn piece takes no bag slot. The methods below that change the equipped flag keep to this
  // by moving bagUsed by one with it.
  if (!piece->equipped) addBagSlots(holder, 1);
  return true;
}

bool CPbModel::addEquipment(const PBPlayerEquipment* piece) {
  // The player is checked before the piece is built, so nothing is allocated when there is no
  // record to take it.
  if (!piece || !player()) return false;
  return addEquipment(makePlayerEquipment(*piece));
}

void CPbModel::subEquipment(int itemId, int64_t equipId) {
  _PlayerInfo* holder = player();
  if (!holder) return;
  auto& pieces = holder->equipments;
  auto it = std::find_if(pieces.begin(), pieces.end(),
                         [&](const _PlayerEquipment* p) { return p->itemId == itemId && p->equipId == equipId; });
  if (it == pieces.end()) return;
  _PlayerEquipment* piece = *it;
  pieces.erase(it);
  if (!piece->equipped) addBagSlots(holder, -1);
  // The model's data may still point at this piece under the forged-equipment key; the entry must
  // go before the delete, or getData would hand out freed memory.
  if (getData(MODEL_FORGED_EQUIPMENT) == piece) m_mapData.erase(MODEL_FORGED_EQUIPMENT);
  delete piece;
}

void CPbModel::putOnEquip(_PlayerEquipment* piece) {
  _PlayerInfo* holder = player();
  if (!piece || !holder) return;
  CConfig* config = CConfig::sharedConfig();
  auto* row = config->getEquipmentDataCfg(piece->itemId);
  if (!row) return;
  // Takes off whatever else is worn on the same body part before the new piece goes on. The loop
  // runs through the whole list, so several such pieces would all come off. In a plain swap the
  // old piece takes one slot and the new one frees one, leaving bagUsed as it was.
  for (_PlayerEquipment* worn : holder->equipments) {
    if (worn == piece || !worn->equipped) continue;
    auto* wornRow = config->getEquipmentDataCfg(worn->itemId);
    if (!wornRow || wornRow->equipPart != row->equipPart) continue;
    worn->equipped = false;
    addBagSlots(holder, 1);
    // The flag is cleared first because the suit check counts worn pieces.
    checkEquipSkill(CConstants::EQUIP_TAKE_OFF, worn);
  }
  // A piece already worn frees no second slot, but the suit check after it still runs.
  if (!piece->equipped) {
    piece->equipped = true;
    addBagSlots(holder, -1);
  }
  checkEquipSkill(CConstants::EQUIP_PUT_ON, piece);
}

void CPbModel::getOffEquip(_PlayerEquipment* piece) {
  _PlayerInfo* holder = player();
  // A piece that is not worn is left alone, so a repeated call cannot take a second bag slot.
  if (!piece || !holder || !piece->equipped) return;
  piece->equipped = false;
  addBagSlots(holder, 1);
  checkEquipSkill(CConstants::EQUIP_TAKE_OFF, piece);
}

// Call this after the piece's equipped flag has changed, since it compares the pieces worn now
// with the suit's size. A piece that belongs to no suit changes nothing.
void CPbModel::checkEquipSkill(int operation, _PlayerEquipment* piece) {
  _PlayerInfo* holder = player();
  if (!piece || !holder) return;
  if (operation != CConstants::EQUIP_PUT_ON && operation != CConstants::EQUIP_TAKE_OFF) return;
  const _EquipmentDataCfg* suit = CTools::getEquipSuitData(piece->itemId);
  if (!suit) return;
  int have = CTools::getEquipSuitHave(holder, suit);
  int need = CTools::getEquipSuitNeed(suit);
  int skill = CTools::getEquipSuitSkillId(suit);
  bool complete = have >= need;
  if (operation == CConstants::EQUIP_PUT_ON) {
    if (!complete) return;
    bool held = false;
    for (_PlayerSkill* owned : holder->skills) {
      if (!inSuitSkills(owned->skillId, skill)) continue;
      // A skill of the suit already held, at whatever level, is shown again and left inactive; the
      // base skill is added only when none is held.
      owned->hidden = false;
      owned->active = false;
      held = true;
    }
    if (!held) addPersonSkill(skill);
  } else {
    if (complete) return;
    for (_PlayerSkill* owned : holder->skills) {
      if (!inSuitSkills(owned->skillId, skill)) continue;
      // The skill is hidden rather than removed, so its level survives: with suit skill 100 raised
      // to 103, completing the suit again brings back 103.
      owned->hidden = true;
      owned->active = false;
    }
  }
}

void CPbModel::addPersonSkill(int skillId) {
  _PlayerInfo* holder = player();
  if (!holder) return;
  for (const _PlayerSkill* owned : holder->skills) {
    // Any of the five levels counts as having the skill: asking for 100 while 102 is held adds
    // nothing.
    if (inSuitSkills(owned->skillId, skillId)) return;
  }
  _PlayerSkill* skill = new _PlayerSkill();
  skill->skillId = skillId;
  holder->skills.push_back(skill);
}

// ---- creatures and quests ----

bool CPbModel::addSprite(const PBSpriteInfo* sprite) {
  _PlayerInfo* holder = player();
  if (!sprite || !holder) return false;
  if (holder->sprites.size() >= MAX_SPRITES) {
    eng::log("CPbModel::addSprite  creature %d not taken: %zu creatures held", sprite->creatureid(), holder->sprites.size());
    return false;
  }
  holder->sprites.push_back(makeSpriteInfo(*sprite, monotonicMillisecondNow()));
  return true;
}

size_t CPbModel::addIllustrations(const google::protobuf::RepeatedField<int32_t>& ids) {
  _PlayerInfo* holder = player();
  if (!holder) return 0;
  CConfig* config = CConfig::sharedConfig();
  // Taken ids join this set as well, so repeats within one reply are dropped: with 3 held, a known
  // 7 and ids 3, 7, 7, one id is taken.
  std::unordered_set<int> held(holder->illustrations.begin(), holder->illustrations.end());
  size_t taken = 0;
  int unknown = 0;
  for (int id : ids) {
    if (held.count(id)) continue;
    // Negative ids are refused before the cast, which would turn them into large unsigned ids.
    if (id < 0 || !config->getIllustrationCfg(static_cast<unsigned>(id))) {
      ++unknown;
      continue;
    }
    held.insert(id);
    holder->illustrations.push_back(id);
    ++taken;
  }
  if (unknown > 0) eng::log("CPbModel::addIllustrations  %d ids without a handbook entry not taken", unknown);
  return taken;
}

void CPbModel::subSprite(int index) {
  _PlayerInfo* holder = player();
  if (!holder || index < 0 || index >= static_cast<int>(holder->sprites.size())) return;
  auto it = holder->sprites.begin() + index;
  _SpriteInfo* sprite = *it;
  // Later creatures move down by one, so the old index 3 becomes 2 after index 2 is removed.
  // Several removals by index must therefore run from the highest down.
  holder->sprites.erase(it);
  delete sprite;
}

void CPbModel::subQuest(int questId) {
  _PlayerInfo* holder = player();
  if (!holder) return;
  auto& quests = holder->quests;
  auto it = std::find_if(quests.begin(), quests.end(), [&](const _PlayerQuest* q) { return q->questId == questId; });
  if (it == quests.end()) return;
  _PlayerQuest* quest = *it;
  quests.erase(it);
  delete quest;
}
