// A creature's attribute raised one strengthen level: the level's row of the strengthen table
// names its coins and the item it takes (and how many); at level 35 an attribute is complete.
#include <algorithm>

#include "Handlers.h"

namespace standin {
namespace {

constexpr int kLevelMax = 35;

// The record's strengthen level of each attribute, by the protocol's attribute kind.
struct LevelField {
  pb::PBAttributeType attribute;
  // Pointers to the record's getter and setter, so that strengthen() can serve all the attributes
  // with one piece of code. Both must belong to the same attribute, or one level would be read and
  // another written.
  int32_t (pb::PBSpriteInfo::*get)() const;
  void (pb::PBSpriteInfo::*set)(int32_t);
};
const LevelField kFields[] = {
    {pb::ATTRIBUTE_HP, &pb::PBSpriteInfo::enforcelevelhp, &pb::PBSpriteInfo::set_enforcelevelhp},
    {pb::ATTRIBUTE_MP, &pb::PBSpriteInfo::enforcelevelmp, &pb::PBSpriteInfo::set_enforcelevelmp},
    {pb::ATTRIBUTE_ATK, &pb::PBSpriteInfo::enforcelevelatk, &pb::PBSpriteInfo::set_enforcelevelatk},
    {pb::ATTRIBUTE_DEF, &pb::PBSpriteInfo::enforceleveldef, &pb::PBSpriteInfo::set_enforceleveldef},
    {pb::ATTRIBUTE_AG, &pb::PBSpriteInfo::enforcelevelag, &pb::PBSpriteInfo::set_enforcelevelag},
};

// Null for an attribute kind that is not in the table, which strengthen() answers with
// BAD_PARAMETER.
const LevelField* fieldOf(int attribute) {
  for (const LevelField& field : kFields)
    if (field.attribute == attribute) return &field;
  return nullptr;
}

pb::PBResponseCode strengthen(CRequest& r, const pb::PBSpriteManagementRequest& request) {
  pb::PBPlayerInfo* player = r.player();
  const int index = request.spriteindex();
  if (index < 0 || index >= player->sprites_size()) return pb::BAD_PARAMETER_ID_NOT_EXSIT;
  pb::PBSpriteInfo* creature = player->mutable_sprites(index);
  const LevelField* field = request.has_attributetype() ? fieldOf(request.attributetype()) : nullptr;
  if (!field) return pb::BAD_PARAMETER;
  const int current = (creature->*(field->get))();
  if (current >= kLevelMax) return pb::BAD_REQUEST_STATE;
  // The row is looked up by the level being reached: from 34 it is row 35, the last. A negative
  // stored level counts as 0, so -2 leads to level 1.
  const int next = std::max(0, current) + 1;
  const _PetAttributeStrengthenCfg* row = r.rules().tables().getPetAttributeStrengthenCfg(static_cast<unsigned>(next));
  if (!row) return pb::BAD_REQUEST_STATE;
  if (player->gold() < row->moneyCost) return pb::BAD_REQUEST_NOT_ENOUGH_MONEY;
  // The item to pay with is read from the row's col9, so it can differ from level to level. Coins
  // and items are both checked before either is spent.
  if (r.rules().heldCount(*player, row->col9) < row->runeCost) return pb::BAD_REQUEST_NOT_ENOUGH_ITEMS;
  pb::PBResponseCode code = CGameRules::spendGold(player, row->moneyCost);
  if (code == pb::OK && row->runeCost > 0) code = r.rules().takeItems(player, row->col9, row->runeCost);
  // The level is written last, only when every payment went through.
  if (code == pb::OK) (creature->*(field->set))(next);
  return code;
}

}  // namespace

// Every outcome, refusal or success, is sent as one answer without a body; only the code differs.
void strengthenSprite(CRequest& r, const pb::PBSpriteManagementRequest& request) {
  r.reply(pb::SPRITE_ENFORCE_RESPONSE, strengthen(r, request));
}

}  // namespace standin
