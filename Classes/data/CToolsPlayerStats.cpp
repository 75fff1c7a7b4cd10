// The player's five attributes: the base value of the player's level, the worn equipment at its
// strengthen level, and the bonuses the server sends.
#include "CConfig.h"
#include "CStatMath.h"
#include "CTools.h"
#include "ClientRecords.h"

namespace {

using statmath::truncToInt;

// One table of readers per attribute lets all five share playerAttribute and piecesBonus, so a
// change to the formula is made once.
struct PlayerColumns {
  int (*base)(const _CharacterAttributeListCfg&);
  int (*piece)(const _EquipmentDataCfg&);
  // Read from the player record and added as it is, with no scaling by level or equipment.
  int (*bonus)(const _PlayerInfo&);
};

// As the three fields take different record types, misplaced entries do not compile, but a wrong
// column within a record does.
const PlayerColumns kBlood = {[](const _CharacterAttributeListCfg& r) { return static_cast<int>(r.blood); },
                              [](const _EquipmentDataCfg& r) { return static_cast<int>(r.blood); },
                              [](const _PlayerInfo& p) { return p.hpPlus; }};
const PlayerColumns kMana = {[](const _CharacterAttributeListCfg& r) { return static_cast<int>(r.mana); },
                             [](const _EquipmentDataCfg& r) { return static_cast<int>(r.mana); },
                             [](const _PlayerInfo& p) { return p.mpPlus; }};
const PlayerColumns kAttack = {[](const _CharacterAttributeListCfg& r) { return static_cast<int>(r.attack); },
                               [](const _EquipmentDataCfg& r) { return static_cast<int>(r.attack); },
                               [](const _PlayerInfo& p) { return p.atkPlus; }};
const PlayerColumns kDefence = {[](const _CharacterAttributeListCfg& r) { return static_cast<int>(r.defence); },
                                [](const _EquipmentDataCfg& r) { return static_cast<int>(r.defence); },
                                [](const _PlayerInfo& p) { return p.defPlus; }};
const PlayerColumns kAgile = {[](const _CharacterAttributeListCfg& r) { return static_cast<int>(r.agile); },
                              [](const _EquipmentDataCfg& r) { return static_cast<int>(r.agile); },
                              [](const _PlayerInfo& p) { return p.agPlus; }};

// What the worn pieces add: each piece's value scaled by its strengthen rate, truncated into the
// running sum after every piece. A piece whose strengthen level has no row adds nothing.
int piecesBonus(const CConfig* config, const _PlayerInfo& player, const PlayerColumns& c) {
  int pieces = 0;
  for (const _PlayerEquipment* piece : player.equipments) {
    if (piece == nullptr || !piece->equipped) continue;
    const _EquipmentDataCfg* row = config->getEquipmentDataCfg(static_cast<unsigned>(piece->itemId));
    const _StrengthenDataCfg* level = config->getStrengthenDataCfg(static_cast<unsigned>(piece->reinforceLevel));
    // Both rows are needed. This is stricter than the text of getEquipAttr, which still lists a
    // piece's base values when its strengthen level has no row.
    if (row == nullptr || level == nullptr) continue;
    // The table holds just the extra share, so 1 is added to keep the piece's own value: attrRate
    // 0.25 becomes 1.25.
    const float rate = static_cast<float>(level->attrRate) + 1.0f;
    // Two pieces of 50 at rate 1.25 give 62.5 cut to 62, then 124.5 cut to 124; adding first and
    // cutting once would give 125.
    pieces = truncToInt(static_cast<float>(pieces) + static_cast<float>(c.piece(*row)) * rate);
  }
  return pieces;
}

int playerAttribute(_PlayerInfo* player, const PlayerColumns& c) {
  if (player == nullptr) return 0;
  const CConfig* config = CConfig::sharedConfig();
  const _CharacterAttributeListCfg* row = config->getCharacterAttributeListCfg(static_cast<unsigned>(player->level));
  // Without a row for the level the whole attribute is 0, equipment and server bonus included.
  // petAttribute differs here: it carries on with a base of 0.
  if (row == nullptr) return 0;
  // Base 300, pieces 124 and bonus 10 give 434. The widened first term keeps both additions in 64
  // bits, and the clamp comes after them.
  const int64_t sum = static_cast<int64_t>(c.base(*row)) + piecesBonus(config, *player, c) + c.bonus(*player);
  return statmath::clampToInt(sum);
}

}  // namespace

// Nothing is cached, so these reflect the equipment worn and the level held at the moment of the
// call.
int CTools::getPlayerBlood(_PlayerInfo* player) { return playerAttribute(player, kBlood); }
int CTools::getPlayerMana(_PlayerInfo* player) { return playerAttribute(player, kMana); }
int CTools::getPlayerAttack(_PlayerInfo* player) { return playerAttribute(player, kAttack); }
int CTools::getPlayerDefence(_PlayerInfo* player) { return playerAttribute(player, kDefence); }
int CTools::getPlayerAgile(_PlayerInfo* player) { return playerAttribute(player, kAgile); }
