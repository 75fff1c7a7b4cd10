// Attribute texts of equipment and the equipment-suit helpers.
#include <cstdio>

#include "CConfig.h"
#include "CStatMath.h"
#include "CTools.h"
#include "ClientRecords.h"

namespace {

using statmath::truncToInt;

// The five attributes of a piece, in the order the texts list them, with their string-table keys.
struct EquipAttr {
  const char* key;
  int (*value)(const _EquipmentDataCfg&);
};

// Both text builders walk this one table, so the long and the short text agree on order and keys.
// A new attribute needs just a row here; a lambda without captures converts to the plain function
// pointer in EquipAttr.
const EquipAttr kEquipAttrs[] = {
    {"blood", [](const _EquipmentDataCfg& r) { return static_cast<int>(r.blood); }},
    {"mana", [](const _EquipmentDataCfg& r) { return static_cast<int>(r.mana); }},
    {"attack", [](const _EquipmentDataCfg& r) { return static_cast<int>(r.attack); }},
    {"defense", [](const _EquipmentDataCfg& r) { return static_cast<int>(r.defence); }},
    {"agile", [](const _EquipmentDataCfg& r) { return static_cast<int>(r.agile); }},
};

// Suit rows of the equipment table, in the order a piece's suit is looked for.
const unsigned kSuitIds[] = {140, 141, 142, 143, 144, 145, 146, 147, 148, 206, 207};

// Suit skills are looked for among every fifth player skill from 1.
const int kSuitSkillFirst = 1;
// The ids tried are 1, 6, 11 and so on up to 106. The next one, 111, lies past kSuitSkillLast and
// ends the search.
const int kSuitSkillStep = 5;
const int kSuitSkillLast = 109;

std::string formatNumber(const char* format, long long value) {
  // The longest result is "( + %lld)" with a 20-character number, 25 characters plus the
  // terminator, so 32 bytes hold it. The format must contain exactly one %lld to match the long
  // long argument.
  char buffer[32];
  snprintf(buffer, sizeof buffer, format, value);
  return buffer;
}

// An equipId of 0 would match an unused column, so getEquipSuitData turns 0 away before it gets
// here.
bool suitListsPiece(const _EquipmentDataCfg& suit, int equipId) {
  const int members[] = {suit.memberId1, suit.memberId2, suit.memberId3, suit.memberId4, suit.memberId5};
  for (int member : members)
    if (member == equipId) return true;
  return false;
}

// The first suit skill of the suit, or null.
const _CharacterSkillDataCfg* nextSuitSkill(const _EquipmentDataCfg& suit, int* skillId) {
  const CConfig* config = CConfig::sharedConfig();
  // The search resumes at *skillId and leaves it on the matching id. A caller that wants the
  // following match must add the step first, or it gets the same skill again.
  for (; *skillId <= kSuitSkillLast; *skillId += kSuitSkillStep) {
    const _CharacterSkillDataCfg* skill = config->getCharacterSkillDataCfg(static_cast<unsigned>(*skillId));
    // Both ids are widened to 64 bits, so the comparison is by value even where one column is
    // signed and the other unsigned.
    if (skill && static_cast<int64_t>(skill->suitId) == static_cast<int64_t>(suit.id)) return skill;
  }
  return nullptr;
}

}  // namespace

std::string CTools::getEquipAttr(_PlayerEquipment* piece) {
  if (piece == nullptr) return "";
  return getEquipAttr(piece->itemId, piece->reinforceLevel);
}

std::string CTools::getEquipAttr(int equipId, int strengthenLevel) {
  const CConfig* config = CConfig::sharedConfig();
  const _EquipmentDataCfg* row = config->getEquipmentDataCfg(static_cast<unsigned>(equipId));
  if (row == nullptr) return "";
  const _StrengthenDataCfg* level = config->getStrengthenDataCfg(static_cast<unsigned>(strengthenLevel));
  std::string text;
  for (const EquipAttr& attr : kEquipAttrs) {
    const int base = attr.value(*row);
    if (base == 0) continue;
    // The rate is a fraction of the base and the product loses its decimals: base 50 at rate 0.25
    // gives 12.5, so the bonus is 12 and the line reads " + 62( + 12)" after the attribute's name.
    const int bonus = level ? truncToInt(static_cast<float>(base) * static_cast<float>(level->attrRate)) : 0;
    text += CConfig::sharedConfig()->getString(attr.key);
    // The first number already includes the bonus. Widening the base before adding keeps the sum
    // from overflowing an int.
    text += formatNumber(" + %lld", static_cast<long long>(base) + bonus);
    // A level without a strengthen row leaves the brackets out, while a row whose rate yields
    // nothing still prints "( + 0)".
    if (level) text += formatNumber("( + %lld)", bonus);
    text += "\n";
  }
  return text;
}

std::string CTools::getEquipAttr(const _EquipmentDataCfg* row, bool oneLine) {
  if (row == nullptr) return "";
  std::string text;
  for (const EquipAttr& attr : kEquipAttrs) {
    const int value = attr.value(*row);
    if (value == 0) continue;
    text += CConfig::sharedConfig()->getString(attr.key);
    text += formatNumber(" + %lld", value);
    // The separator follows the last attribute too, so a non-empty text ends in a space or a line
    // break.
    text += oneLine ? " " : "\n";
  }
  return text;
}

const _EquipmentDataCfg* CTools::getEquipSuitData(int equipId) {
  if (equipId == 0) return nullptr;  // 0 marks an unused member column, never a piece
  const CConfig* config = CConfig::sharedConfig();
  // If several suits list the piece, the one earliest in kSuitIds wins, so reordering that table
  // can change the result.
  for (unsigned suitId : kSuitIds) {
    const _EquipmentDataCfg* suit = config->getEquipmentDataCfg(suitId);
    if (suit && suitListsPiece(*suit, equipId)) return suit;
  }
  return nullptr;
}

std::string CTools::getEquipSuitAttr(const _EquipmentDataCfg* suit) {
  if (suit == nullptr) return "";
  std::string text;
  // The loop has no condition of its own: nextSuitSkill moves skillId to the match, the step then
  // goes past it, and a null result ends the loop.
  for (int skillId = kSuitSkillFirst;; skillId += kSuitSkillStep) {
    const _CharacterSkillDataCfg* skill = nextSuitSkill(*suit, &skillId);
    if (skill == nullptr) break;
    text += CConfig::sharedConfig()->getString("attachskill");
    text += ": [" + skill->name + "]\n";
  }
  return text;
}

int CTools::getEquipSuitSkillId(const _EquipmentDataCfg* suit) {
  if (suit == nullptr) return 0;
  int skillId = kSuitSkillFirst;
  // The condition runs before skillId is read, so the value returned is the id the search stopped
  // on. 0 means that no skill belongs to the suit.
  return nextSuitSkill(*suit, &skillId) ? skillId : 0;
}

// Unused member columns hold 0, so members 31, 32, 33, 0, 0 give a need of 3.
int CTools::getEquipSuitNeed(const _EquipmentDataCfg* suit) {
  if (suit == nullptr) return 0;
  const int members[] = {suit->memberId1, suit->memberId2, suit->memberId3, suit->memberId4, suit->memberId5};
  int count = 0;
  for (int member : members)
    if (member != 0) ++count;
  return count;
}

int CTools::getEquipSuitHave(_PlayerInfo* player, const _EquipmentDataCfg* suit) {
  if (player == nullptr || suit == nullptr) return 0;
  int count = 0;
  for (const _PlayerEquipment* piece : player->equipments) {
    if (piece == nullptr || !piece->equipped) continue;
    // A piece counts towards the first suit that lists it, so one shared by two suits counts just
    // for the earlier in kSuitIds.
    const _EquipmentDataCfg* pieceSuit = getEquipSuitData(piece->itemId);
    if (pieceSuit && pieceSuit->id == suit->id) ++count;
  }
  return count;
}

_PlayerEquipment* CTools::getPlayerEquipByType(_PlayerInfo* player, int slotIndex) {
  if (player == nullptr) return nullptr;
  const CConfig* config = CConfig::sharedConfig();
  for (_PlayerEquipment* piece : player->equipments) {
    if (piece == nullptr || !piece->equipped) continue;
    const _EquipmentDataCfg* row = config->getEquipmentDataCfg(static_cast<unsigned>(piece->itemId));
    // Slots count from 0 and equipPart from 1, so slot 0 finds part 1. The sum is taken in 64 bits
    // so that adding 1 cannot overflow.
    if (row && static_cast<int64_t>(row->equipPart) == static_cast<int64_t>(slotIndex) + 1) return piece;
  }
  return nullptr;
}
