// The smithy: forging a piece of a suit from its materials. The suits the forge lists (the
// equipment table's suit rows 140 to 148) name their pieces; each piece names its materials (a
// shop item and up to four forging materials, each with a count). Strengthening raises a piece by
// one level for the runes and coins of the next level's row; its chance is the one the row's text
// shows for the lucky runes spent, and the seeded source decides (unless the stand-in was told to
// fail the next ones that could fail).
#include <algorithm>
#include <array>
#include <cctype>
#include <string>
#include <utility>

#include "Handlers.h"
#include "eng/Log.h"

namespace standin {
namespace {

constexpr unsigned kFirstSuit = 140;
constexpr unsigned kLastSuit = 148;

// The suit row of the forge that holds the piece, or null.
const _EquipmentDataCfg* suitOf(const CConfig& tables, int pieceId) {
  for (unsigned id = kFirstSuit; id <= kLastSuit; ++id) {
    const _EquipmentDataCfg* suit = tables.getEquipmentDataCfg(id);
    if (!suit || pieceId <= 0) continue;
    for (int member : {suit->memberId1, suit->memberId2, suit->memberId3, suit->memberId4, suit->memberId5})
      if (member == pieceId) return suit;
  }
  return nullptr;
}

std::array<std::pair<int, int>, 5> materialsOf(const _EquipmentDataCfg& piece) {
  return {{{piece.forgeGoodsId, piece.forgeGoodsCount},
           {piece.material1Id, piece.material1Count},
           {piece.material2Id, piece.material2Count},
           {piece.material3Id, piece.material3Count},
           {piece.material4Id, piece.material4Count}}};
}

constexpr int kRune = 6;
constexpr int kLuckyRune = 8;
constexpr int kMaxLevel = 20;
constexpr int kMaxLucky = 3;

// The percentage a success text names (the last number before a "%"), or -1.
int percentIn(const std::string& text) {
  const size_t sign = text.rfind('%');
  if (sign == std::string::npos) return -1;
  size_t from = sign;
  while (from > 0 && std::isdigit(static_cast<unsigned char>(text[from - 1])) && sign - from < 3) --from;
  return from == sign ? -1 : std::min(100, std::stoi(text.substr(from, sign - from)));
}

// The chance of one attempt with that many lucky runes, by the row's success texts; a text
// without a percentage gives half.
int chanceOf(const _StrengthenDataCfg& row, int lucky) {
  const std::string* texts[kMaxLucky + 1] = {&row.text11, &row.text12, &row.text13, &row.text14};
  const int percent = percentIn(*texts[lucky]);
  return percent < 0 ? 50 : percent;
}

}  // namespace

void strengthenEquipment(CRequest& r, const pb::PBEquiptManagementRequest& request) {
  pb::PBPlayerInfo* player = r.player();
  pb::PBPlayerEquipment* piece = nullptr;
  for (pb::PBPlayerEquipment& each : *player->mutable_playerequipments())
    if (request.has_equiptid() && each.equiptid() == request.equiptid()) piece = &each;
  if (!piece) return r.reply(pb::EQUIPT_ENFORCE_RESPONSE, pb::BAD_PARAMETER_ID_NOT_EXSIT);
  const int lucky = request.has_luckycharmcount() ? request.luckycharmcount() : 0;
  if (lucky < 0 || lucky > kMaxLucky) return r.reply(pb::EQUIPT_ENFORCE_RESPONSE, pb::BAD_PARAMETER);
  const int level = piece->reinforementlevel();
  const _StrengthenDataCfg* row =
      level >= 0 && level < kMaxLevel ? r.rules().tables().getStrengthenDataCfg(static_cast<unsigned>(level + 1)) : nullptr;
  if (!row) return r.reply(pb::EQUIPT_ENFORCE_RESPONSE, pb::BAD_REQUEST_STATE);
  for (const auto& [itemId, count] : {std::pair{kRune, row->runeCost}, std::pair{kLuckyRune, lucky}}) {
    if (count <= 0) continue;
    const pb::PBResponseCode taken = r.rules().takeItems(player, itemId, count);
    if (taken != pb::OK) return r.reply(pb::EQUIPT_ENFORCE_RESPONSE, taken);
  }
  const pb::PBResponseCode paid = CGameRules::spendGold(player, row->coinCost);
  if (paid != pb::OK) return r.reply(pb::EQUIPT_ENFORCE_RESPONSE, paid);
  pb::PBEquiptEnforceResponse body;
  CSeededRandom random = r.random();
  const int chance = chanceOf(*row, lucky);
  body.set_success(random.chance(chance));  // drawn either way, so later draws stay the same
  int& failures = r.server().strengtheningFailures;
  if (chance < 100 && failures > 0) {
    body.set_success(false);
    eng::log("standin: a strengthening of piece %lld to +%d made to fail (%d more to fail)",
             static_cast<long long>(piece->equiptid()), level + 1, --failures);
  }
  if (body.success()) piece->set_reinforementlevel(level + 1);
  r.reply(pb::EQUIPT_ENFORCE_RESPONSE, pb::OK, &body);
}

void forgeEquipment(CRequest& r, const pb::PBEquiptManagementRequest& request) {
  const CConfig& tables = r.rules().tables();
  const int pieceId = request.has_itemid() ? request.itemid() : 0;
  const _EquipmentDataCfg* suit = suitOf(tables, pieceId);
  const _EquipmentDataCfg* piece = suit ? tables.getEquipmentDataCfg(static_cast<unsigned>(pieceId)) : nullptr;
  if (!piece) return r.reply(pb::EQUIPT_FORGE_RESPONSE, pb::BAD_PARAMETER);
  pb::PBPlayerInfo* player = r.player();
  if (player->level() < suit->requiredLevel) return r.reply(pb::EQUIPT_FORGE_RESPONSE, pb::BAD_REQUEST_STATE);
  for (const auto& [itemId, count] : materialsOf(*piece)) {
    if (itemId == 0 || count <= 0) continue;
    const pb::PBResponseCode taken = r.rules().takeItems(player, itemId, count);
    if (taken != pb::OK) return r.reply(pb::EQUIPT_FORGE_RESPONSE, taken);
  }
  const int64_t equiptId = CRequest::nextEquipmentId(r.game());
  const pb::PBResponseCode added = r.rules().addEquipment(player, pieceId, equiptId);
  if (added != pb::OK) return r.reply(pb::EQUIPT_FORGE_RESPONSE, added);
  // A forged piece is bound to the player who forged it.
  player->mutable_playerequipments()->rbegin()->set_binded(true);
  pb::PBEquiptForgeResponse body;
  body.set_equiptid(equiptId);
  body.set_itemid(pieceId);
  r.reply(pb::EQUIPT_FORGE_RESPONSE, pb::OK, &body);
}

}  // namespace standin
