// Training: a creature's basic training of three hours started (at most five a day, in a free
// column), finished at once for a time crystal, hard training for runes, rest, and one more
// training column bought for ingots. The remaining times run on the wall clock: each training
// request and each entry into the game counts them down, and a training whose time is over ends
// with its experience.
#include <algorithm>

#include "Handlers.h"

namespace standin {
namespace {

// 3 * 60 * 60 * 1000: three hours in the unit of wallClockMs, so that countDownTraining can
// subtract elapsed time directly.
constexpr int kTrainingMs = 10800000;
constexpr int kDailyTrainings = 5;
constexpr int kLevelMax = 69;  // above it a creature takes no training
constexpr int kColumnsMax = 4;
constexpr int kQuickItem = 11;  // the time crystal
constexpr int kRuneItem = 6;
constexpr int64_t kDayMs = 86400000;

// The ingots one more column costs at a capacity, as the client offers it: below or from player
// level 30 (-1: any level).
struct ColumnPrice {
  // The row applies to a player who has this many columns now, before the purchase.
  int capacity;
  // 1 matches players below level 30, 0 those from level 30 on, and a negative value both.
  int belowLevel30;
  int price;
};
const ColumnPrice kColumnPrices[] = {{1, -1, 50}, {2, 0, 50}, {2, 1, 100}, {3, 0, 100}};

// Takes the first row that fits the player's columns and level. With two columns, level 29 skips
// {2, 0, 50} and pays 100 by {2, 1, 100}, while level 30 pays 50. With three columns and level 29
// no row fits, and the 0 returned means that nothing is for sale, not that the column is free.
int columnPrice(const pb::PBPlayerInfo& player) {
  for (const ColumnPrice& row : kColumnPrices)
    if (row.capacity == player.trainingspritecapacity() &&
        (row.belowLevel30 < 0 || (player.level() < 30) == (row.belowLevel30 == 1)))
      return row.price;
  return 0;
}

const _PetTrainingExperienceCfg* rowOf(CRequest& r, const pb::PBSpriteInfo& creature) {
  // A negative level is raised to 0 first, as the cast to unsigned would turn it into a huge row
  // number.
  return r.rules().tables().getPetTrainingExperienceCfg(static_cast<unsigned>(std::max(0, creature.level())));
}

// Flag and time are cleared together, and no experience is given here: callers that owe some must
// add it before.
void endTraining(pb::PBSpriteInfo* creature) {
  creature->set_intraining(false);
  creature->set_remaintrainingtime(0);
}

// The index comes from the client, so both ends are checked before the protobuf list is touched;
// nullptr stands for a creature that does not exist.
pb::PBSpriteInfo* creatureOf(CRequest& r, int index) {
  pb::PBPlayerInfo* player = r.player();
  return index >= 0 && index < player->sprites_size() ? player->mutable_sprites(index) : nullptr;
}

// Checks everything before it changes anything, so a refusal leaves the creature as it was. The
// daily count goes up at the start and neither rest nor quick lowers it, so a training broken off
// still uses one of the five.
pb::PBResponseCode basic(CRequest& r, pb::PBSpriteInfo* creature) {
  const pb::PBPlayerInfo& player = *r.player();
  if (creature->intraining() || creature->level() > kLevelMax) return pb::BAD_REQUEST_STATE;
  if (creature->dailytrainingcount() >= kDailyTrainings) return pb::BAD_REQUEST_TRIES_LIMIT;
  const auto training = std::count_if(player.sprites().begin(), player.sprites().end(),
                                      [](const pb::PBSpriteInfo& each) { return each.intraining(); });
  // The creature itself is not in this count, since one already training was refused above. With
  // two columns and two creatures training, 2 >= 2 refuses the third.
  if (training >= player.trainingspritecapacity()) return pb::BAD_REQUEST_STATE;
  creature->set_intraining(true);
  creature->set_remaintrainingtime(kTrainingMs);
  creature->set_dailytrainingcount(creature->dailytrainingcount() + 1);
  return pb::OK;
}

pb::PBResponseCode quick(CRequest& r, pb::PBSpriteInfo* creature) {
  // training has counted the time down just before, so a creature whose three hours ran out
  // meanwhile is refused here and no crystal is taken for it.
  if (!creature->intraining()) return pb::BAD_REQUEST_STATE;
  const pb::PBResponseCode code = r.rules().takeItems(r.player(), kQuickItem, 1);
  if (code != pb::OK) return code;
  if (const _PetTrainingExperienceCfg* row = rowOf(r, *creature)) r.rules().addCreatureExp(creature, row->trainExp);
  endTraining(creature);
  return pb::OK;
}

// Adds experience on top of the running basic training: neither the flag nor the remaining time
// changes, so it can be repeated as long as the runes last. The row is checked before the runes
// are taken because it holds their price.
pb::PBResponseCode hard(CRequest& r, pb::PBSpriteInfo* creature) {
  const _PetTrainingExperienceCfg* row = rowOf(r, *creature);
  if (!creature->intraining() || creature->level() > kLevelMax || !row) return pb::BAD_REQUEST_STATE;
  const pb::PBResponseCode code = r.rules().takeItems(r.player(), kRuneItem, row->runeCost);
  if (code == pb::OK) r.rules().addCreatureExp(creature, row->strengthenExp);
  return code;
}

// Gives up the training without any experience for the time already spent.
pb::PBResponseCode rest(CRequest&, pb::PBSpriteInfo* creature) {
  if (!creature->intraining()) return pb::BAD_REQUEST_STATE;
  endTraining(creature);
  return pb::OK;
}

void training(CRequest& r, const pb::PBSpriteTrainingRequest& request) {
  struct Operation {
    int operation;
    pb::PBPayloadType answer;
    pb::PBResponseCode (*run)(CRequest&, pb::PBSpriteInfo*);
  };
  // Each operation carries its own answer type, so a refusal reaches the client under the same
  // type as a success. A new operation needs only a row here and a function of the same signature.
  static const Operation kOperations[] = {
      {pb::BASIC_TRAINING, pb::SPRITE_TRAINING_BASIC_RESPONSE, &basic},
      {pb::QUICK_TRAINING, pb::SPRITE_TRAINING_QUICK_RESPONSE, &quick},
      {pb::HARD_TRAINING, pb::SPRITE_TRAINING_HARD_RESPONSE, &hard},
      {pb::REST, pb::SPRITE_TRAINING_REST_RESPONSE, &rest},
  };
  // Must come before the operation: it frees the columns of finished trainings and resets the
  // daily counts on a new day, and the checks of basic, quick, hard and rest rely on both.
  countDownTraining(r, r.game(), wallClockMs());
  for (const Operation& each : kOperations) {
    if (each.operation != request.operation()) continue;
    pb::PBSpriteInfo* creature = creatureOf(r, request.spriteindex());
    return r.reply(each.answer, creature ? each.run(r, creature) : pb::BAD_PARAMETER_ID_NOT_EXSIT);
  }
  // No row matched, so there is no answer type to use and the general refusal is sent.
  r.refuse(pb::BAD_REQUEST);
}

// The player's own record, or another player's card.
void playerInfo(CRequest& r, const pb::PBPlayerInfoRequest& request) {
  pb::PBPlayerInfoResponse answer;
  const int64_t own = r.player()->playerid();
  const int64_t asked = request.has_playerid() ? request.playerid() : own;
  if (!request.isbriefinfo() && asked == own) {
    // Counted down first, so that the record sent shows the time left as of now and any experience
    // just earned.
    countDownTraining(r, r.game(), wallClockMs());
    *answer.mutable_playerinfo() = *r.player();
    return r.reply(pb::PLAYER_INFO_RESPONSE, pb::OK, &answer);
  }
  // Another player's record is given in brief form only: a full request for a foreign id leaves
  // other null and gets the same answer as an unknown id.
  const PBGameRecord* other = request.isbriefinfo() ? r.gameOf(asked) : nullptr;
  if (!other) return r.reply(pb::PLAYER_INFO_RESPONSE, pb::BAD_PARAMETER_ID_NOT_EXSIT);
  *answer.mutable_briefplayerinfo() = r.rules().briefOf(other->player(), r.server().hub.isOnline(other->userid()));
  r.reply(pb::PLAYER_INFO_RESPONSE, pb::OK, &answer);
}

}  // namespace

// Charges the time since the last call to all running trainings, then moves the mark to now, so no
// stretch is counted twice. With 10800000 ms left and a mark 3600000 ms old, 7200000 remain. Time
// beyond the end is dropped, and the training pays its experience once.
void countDownTraining(CRequest& r, PBGameRecord* game, int64_t nowMs) {
  if (!game) return;
  pb::PBPlayerInfo* player = game->mutable_player();
  // A record without a mark counts as no time passed, and so does a clock that was set back, which
  // would otherwise lengthen the trainings.
  const int64_t elapsed = game->has_trainingcountedat() ? std::max<int64_t>(0, nowMs - game->trainingcountedat()) : 0;
  game->set_trainingcountedat(nowMs);
  for (pb::PBSpriteInfo& creature : *player->mutable_sprites()) {
    if (!creature.intraining()) continue;
    const int64_t left = creature.remaintrainingtime() - elapsed;
    if (left > 0) {
      creature.set_remaintrainingtime(left);
      continue;
    }
    if (const _PetTrainingExperienceCfg* row = rowOf(r, creature)) r.rules().addCreatureExp(&creature, row->trainExp);
    endTraining(&creature);
  }
  // A new day gives every creature its basic trainings again.
  const int64_t day = nowMs / kDayMs;
  // Days are whole multiples of 86400000 ms since the epoch, so they change at midnight UTC, not
  // local time. The comparison is for inequality, so a clock set back to an earlier day resets the
  // counts too.
  if (game->trainingday() == day) return;
  game->set_trainingday(day);
  for (pb::PBSpriteInfo& creature : *player->mutable_sprites()) creature.set_dailytrainingcount(0);
}

void expandTrainingColumns(CRequest& r, const pb::PBExpandRequest&) {
  pb::PBPlayerInfo* player = r.player();
  const int price = columnPrice(*player);
  if (player->trainingspritecapacity() >= kColumnsMax || price <= 0)
    return r.reply(pb::EXPAND_SPRITE_TRAINING_RESPONSE, pb::BAD_REQUEST_STATE);
  // The column is added only after the ingots are spent; if spending fails, its code goes to the
  // client and the capacity stays.
  const pb::PBResponseCode code = CGameRules::spendIngots(player, price);
  if (code == pb::OK) player->set_trainingspritecapacity(player->trainingspritecapacity() + 1);
  r.reply(pb::EXPAND_SPRITE_TRAINING_RESPONSE, code);
}

void addTrainingHandlers(CHandlerRegistry& registry) {
  using R = CHandlerRegistry;
  registry.add<pb::PBSpriteTrainingRequest>(pb::SPRITE_TRAINING_REQUEST, pb::BAD_REQUEST_RESPONSE, R::GAME, &training);
  registry.add<pb::PBPlayerInfoRequest>(pb::PLAYER_INFO_REQUEST, pb::PLAYER_INFO_RESPONSE, R::GAME, &playerInfo);
}

}  // namespace standin
