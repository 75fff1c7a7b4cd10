// The creature team: moving a creature between the battle slots and the rest pen, opening the
// next battle slot for ingots, releasing a resting creature and enlarging the rest pen. The slots
// open by themselves at player levels 10 and 20, as the client opens them; a bought slot opens the
// lowest closed one.
#include <algorithm>

#include "Handlers.h"

namespace standin {
namespace {

constexpr int kRestPen = 0;
constexpr int kSlots = 4;
constexpr int kSlotPrice = 500;
constexpr int kPenPlacesMax = 10;
constexpr int kPenPlacePrice = 100;

// The battle slots open to the player: the ones bought, and the second and third from their level.
int openSlots(const pb::PBPlayerInfo& player) {
  const int byLevel = 1 + (player.level() >= 10 ? 1 : 0) + (player.level() >= 20 ? 1 : 0);
  return std::clamp(std::max(player.battlespritecapacity(), byLevel), 1, kSlots);
}

int countAt(const pb::PBPlayerInfo& player, bool inBattle) {
  return static_cast<int>(std::count_if(player.sprites().begin(), player.sprites().end(), [inBattle](const auto& s) {
    return (s.position() > kRestPen) == inBattle;
  }));
}

pb::PBSpriteInfo* inSlot(pb::PBPlayerInfo* player, int position) {
  for (pb::PBSpriteInfo& creature : *player->mutable_sprites())
    if (creature.position() == position) return &creature;
  return nullptr;
}

// Whether a move leaves the team as the client keeps it: a creature in the first slot, which
// only ever changes places with another one.
pb::PBResponseCode checkMove(const pb::PBPlayerInfo& player, const pb::PBSpriteInfo& creature, int target,
                             bool targetTaken) {
  const int from = creature.position();
  if (target == from) return pb::BAD_REQUEST_STATE;
  if (target > openSlots(player)) return pb::BAD_REQUEST_STATE;
  if (target == kRestPen) {
    if (countAt(player, true) <= 1 || from == 1) return pb::BAD_REQUEST_STATE;
    if (countAt(player, false) + 1 > player.restspritecapacity()) return pb::BAD_REQUEST_PETHOUSE_FULL;
    return pb::OK;
  }
  if (from == 1 && !targetTaken) return pb::BAD_REQUEST_STATE;
  return pb::OK;
}

void battlePosition(CRequest& r, const pb::PBSpriteManagementRequest& request) {
  pb::PBPlayerInfo* player = r.player();
  const int index = request.spriteindex();
  if (index < 0 || index >= player->sprites_size())
    return r.reply(pb::SPRITE_BATTLE_POSITION_RESPONSE, pb::BAD_PARAMETER_ID_NOT_EXSIT);
  const int target = request.has_targetbattleindex() ? request.targetbattleindex() : -1;
  if (target < kRestPen || target > kSlots) return r.reply(pb::SPRITE_BATTLE_POSITION_RESPONSE, pb::BAD_PARAMETER);
  pb::PBSpriteInfo* creature = player->mutable_sprites(index);
  pb::PBSpriteInfo* occupant = target == kRestPen ? nullptr : inSlot(player, target);
  const pb::PBResponseCode code = checkMove(*player, *creature, target, occupant != nullptr);
  if (code == pb::OK) {
    // Onto a taken slot the two change places.
    if (occupant) occupant->set_position(creature->position());
    creature->set_position(target);
  }
  r.reply(pb::SPRITE_BATTLE_POSITION_RESPONSE, code);
}

// A resting creature of the player is released for good; every later creature's index drops by one.
void abandon(CRequest& r, const pb::PBSpriteManagementRequest& request) {
  pb::PBPlayerInfo* player = r.player();
  const int index = request.spriteindex();
  if (index < 0 || index >= player->sprites_size())
    return r.reply(pb::SPRITE_ABANDON_RESPONSE, pb::BAD_PARAMETER_ID_NOT_EXSIT);
  const pb::PBSpriteInfo& creature = player->sprites(index);
  if (creature.position() != kRestPen || creature.intraining())
    return r.reply(pb::SPRITE_ABANDON_RESPONSE, pb::BAD_REQUEST_STATE);
  player->mutable_sprites()->erase(player->mutable_sprites()->begin() + index);
  r.reply(pb::SPRITE_ABANDON_RESPONSE, pb::OK);
}

void sprites(CRequest& r, const pb::PBSpriteManagementRequest& request) {
  static const std::map<int, OperationHandler<pb::PBSpriteManagementRequest>> kOperations = {
      {pb::BATTLE_POSITION, &battlePosition},
      {pb::ABANDON, &abandon},
      {pb::FUSE, &fuseCreatures},
      {pb::EVOLVE, &evolveCreature},
      {pb::ENFORCE, &strengthenSprite},
  };
  answerOperation(r, request, request.operation(), kOperations);
}

}  // namespace

void expandBattleSlots(CRequest& r, const pb::PBExpandRequest&) {
  pb::PBPlayerInfo* player = r.player();
  const int open = openSlots(*player);
  if (open >= kSlots) return r.reply(pb::EXPAND_SPRITE_BATTLE_RESPONSE, pb::BAD_REQUEST_STATE);
  const pb::PBResponseCode code = CGameRules::spendIngots(player, kSlotPrice);
  if (code == pb::OK) player->set_battlespritecapacity(open + 1);
  r.reply(pb::EXPAND_SPRITE_BATTLE_RESPONSE, code);
}

void expandRestPen(CRequest& r, const pb::PBExpandRequest&) {
  pb::PBPlayerInfo* player = r.player();
  if (player->restspritecapacity() >= kPenPlacesMax)
    return r.reply(pb::EXPAND_SPRITE_REST_RESPONSE, pb::BAD_REQUEST_STATE);
  const pb::PBResponseCode code = CGameRules::spendIngots(player, kPenPlacePrice);
  if (code == pb::OK) player->set_restspritecapacity(std::max(0, player->restspritecapacity()) + 1);
  r.reply(pb::EXPAND_SPRITE_REST_RESPONSE, code);
}

void addTeamHandlers(CHandlerRegistry& registry) {
  registry.add<pb::PBSpriteManagementRequest>(pb::SPRITE_MANAGEMENT_REQUEST, pb::BAD_REQUEST_RESPONSE,
                                              CHandlerRegistry::GAME, &sprites);
}

}  // namespace standin
