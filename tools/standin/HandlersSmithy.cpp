// The smithy: forging a piece of a suit from its materials. The suits the forge lists (the
// equipment table's suit rows 140 to 148) name their pieces; each piece names its materials (a
// shop item and up to four forging materials, each with a count).
#include <array>
#include <utility>

#include "Handlers.h"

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
  return {{{piece.col13, piece.col14},
           {piece.col15, piece.col16},
           {piece.col17, piece.col18},
           {piece.col19, piece.col20},
           {piece.col21, piece.col22}}};
}

}  // namespace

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
