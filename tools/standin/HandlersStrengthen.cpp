// A creature's attribute raised one strengthen level: the level's row of the strengthen table
// names its coins and the item it takes (and how many); at level 35 an attribute is complete.
#include <algorithm>

#include "Handlers.h"

namespace standin {
namespace {

constexpr int kLevelMax = 35;

// The strengthen level of one attribute of the record, by the protocol's attribute kind.
int* levelOf(pb::PBSpriteInfo* creature, int attribute, int* storage) {
  switch (attribute) {
    case pb::ATTRIBUTE_HP: *storage = creature->enforcelevelhp(); break;
    case pb::ATTRIBUTE_MP: *storage = creature->enforcelevelmp(); break;
    case pb::ATTRIBUTE_ATK: *storage = creature->enforcelevelatk(); break;
    case pb::ATTRIBUTE_DEF: *storage = creature->enforceleveldef(); break;
    case pb::ATTRIBUTE_AG: *storage = creature->enforcelevelag(); break;
    default: return nullptr;
  }
  return storage;
}

void setLevel(pb::PBSpriteInfo* creature, int attribute, int level) {
  switch (attribute) {
    case pb::ATTRIBUTE_HP: creature->set_enforcelevelhp(level); break;
    case pb::ATTRIBUTE_MP: creature->set_enforcelevelmp(level); break;
    case pb::ATTRIBUTE_ATK: creature->set_enforcelevelatk(level); break;
    case pb::ATTRIBUTE_DEF: creature->set_enforceleveldef(level); break;
    default: creature->set_enforcelevelag(level); break;
  }
}

pb::PBResponseCode strengthen(CRequest& r, const pb::PBSpriteManagementRequest& request) {
  pb::PBPlayerInfo* player = r.player();
  const int index = request.spriteindex();
  if (index < 0 || index >= player->sprites_size()) return pb::BAD_PARAMETER_ID_NOT_EXSIT;
  pb::PBSpriteInfo* creature = player->mutable_sprites(index);
  int current = 0;
  if (!request.has_attributetype() || !levelOf(creature, request.attributetype(), &current)) return pb::BAD_PARAMETER;
  if (current >= kLevelMax) return pb::BAD_REQUEST_STATE;
  const int next = std::max(0, current) + 1;
  const _PetAttributeStrengthenCfg* row = r.rules().tables().getPetAttributeStrengthenCfg(static_cast<unsigned>(next));
  if (!row) return pb::BAD_REQUEST_STATE;
  if (player->gold() < row->moneyCost) return pb::BAD_REQUEST_NOT_ENOUGH_MONEY;
  if (r.rules().heldCount(*player, row->col9) < row->runeCost) return pb::BAD_REQUEST_NOT_ENOUGH_ITEMS;
  pb::PBResponseCode code = CGameRules::spendGold(player, row->moneyCost);
  if (code == pb::OK && row->runeCost > 0) code = r.rules().takeItems(player, row->col9, row->runeCost);
  if (code == pb::OK) setLevel(creature, request.attributetype(), next);
  return code;
}

}  // namespace

void strengthenSprite(CRequest& r, const pb::PBSpriteManagementRequest& request) {
  r.reply(pb::SPRITE_ENFORCE_RESPONSE, strengthen(r, request));
}

}  // namespace standin
