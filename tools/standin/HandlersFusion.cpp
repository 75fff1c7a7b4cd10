// Fusion and evolution of a creature, operations of the creature request that the team group
// hands over. A fusion takes the assist creature, the coins of the fusion table's next row and,
// from fusion level 10 on, that row's item, and raises the major's fusion level when the seeded
// draw succeeds; an evolution takes one evolve item and gives the creature its next species.
#include "Handlers.h"

namespace standin {
namespace {

constexpr int kMajorLevel = 20;      // the level from which a creature is fused
constexpr int kItemFuseLevel = 10;   // from this fusion level on the next fusion takes its row's item
constexpr int kFuseChance = 80;      // percent
constexpr int kNeverEvolves = -1;

pb::PBSpriteInfo* creatureAt(pb::PBPlayerInfo* player, int index) {
  return index >= 0 && index < player->sprites_size() ? player->mutable_sprites(index) : nullptr;
}

// What a fusion of the two creatures costs, or the refusal.
pb::PBResponseCode checkFusion(CRequest& r, const pb::PBSpriteInfo& major, const pb::PBSpriteInfo& assist,
                               const _PetMixFunctionCfg** row) {
  if (major.level() < kMajorLevel) return pb::BAD_REQUEST_STATE;
  // The assist leaves the team: one in training or holding the first battle slot cannot.
  if (assist.intraining() || assist.position() == 1) return pb::BAD_REQUEST_STATE;
  *row = r.rules().tables().getPetMixFunctionCfg(static_cast<unsigned>(std::max(0, major.fuselevel()) + 1));
  if (!*row) return pb::BAD_REQUEST_STATE;
  if (r.player()->gold() < (*row)->moneyCost) return pb::BAD_REQUEST_NOT_ENOUGH_MONEY;
  const bool needsItem = major.fuselevel() >= kItemFuseLevel && (*row)->itemId > 0 && (*row)->itemCount > 0;
  if (needsItem && r.rules().heldCount(*r.player(), (*row)->itemId) < (*row)->itemCount)
    return pb::BAD_REQUEST_NOT_ENOUGH_ITEMS;
  return pb::OK;
}

}  // namespace

void fuseCreatures(CRequest& r, const pb::PBSpriteManagementRequest& request) {
  pb::PBPlayerInfo* player = r.player();
  const int majorIndex = request.spriteindex();
  const int assistIndex = request.has_secondspriteindex() ? request.secondspriteindex() : -1;
  pb::PBSpriteInfo* major = creatureAt(player, majorIndex);
  const pb::PBSpriteInfo* assist = creatureAt(player, assistIndex);
  if (!major || !assist || majorIndex == assistIndex)
    return r.reply(pb::SPRITE_FUSE_RESPONSE, pb::BAD_PARAMETER_ID_NOT_EXSIT);
  const _PetMixFunctionCfg* row = nullptr;
  const pb::PBResponseCode code = checkFusion(r, *major, *assist, &row);
  if (code != pb::OK) return r.reply(pb::SPRITE_FUSE_RESPONSE, code);
  CGameRules::spendGold(player, row->moneyCost);
  if (major->fuselevel() >= kItemFuseLevel && row->itemId > 0 && row->itemCount > 0)
    r.rules().takeItems(player, row->itemId, row->itemCount);
  pb::PBSpriteFuseResponse answer;
  answer.set_success(r.random().chance(kFuseChance));
  if (answer.success()) major->set_fuselevel(major->fuselevel() + 1);
  // Every later creature's index drops by one.
  player->mutable_sprites()->erase(player->mutable_sprites()->begin() + assistIndex);
  r.reply(pb::SPRITE_FUSE_RESPONSE, pb::OK, &answer);
}

void evolveCreature(CRequest& r, const pb::PBSpriteManagementRequest& request) {
  pb::PBSpriteInfo* creature = creatureAt(r.player(), request.spriteindex());
  if (!creature) return r.reply(pb::SPRITE_EVOLVE_RESPONSE, pb::BAD_PARAMETER_ID_NOT_EXSIT);
  const _PetDataCfg* row = r.rules().tables().getPetDataCfg(static_cast<unsigned>(std::max(0, creature->creatureid())));
  const bool evolves = row && row->col4 != kNeverEvolves &&
                       r.rules().tables().getPetDataCfg(static_cast<unsigned>(std::max(0, row->evolveToId)));
  if (!evolves || creature->level() < row->col4) return r.reply(pb::SPRITE_EVOLVE_RESPONSE, pb::BAD_REQUEST_STATE);
  const pb::PBResponseCode code = r.rules().takeItems(r.player(), row->evolveItemId, 1);
  if (code == pb::OK) creature->set_creatureid(row->evolveToId);
  r.reply(pb::SPRITE_EVOLVE_RESPONSE, code);
}

}  // namespace standin
