// Capture: a won capture battle puts its wild creature up for capture (the battle's answer names
// it); a cage from the bag is spent on it, and the seeded source decides, by the cage, whether the
// creature is caught. A caught creature joins the rest pen at once; the client lets it go again
// (a release by its index) when its player does not finish the catch in time.
#include <algorithm>
#include <utility>

#include "Handlers.h"

namespace standin {
namespace {

// The cages and their chance of a catch, in percent.
const std::pair<int, int> kCages[] = {{30, 70}, {31, 85}, {32, 100}, {33, 100}};

int chanceOf(int itemId) {
  for (const auto& [cage, chance] : kCages)
    if (cage == itemId) return chance;
  return -1;
}

void capture(CRequest& r, const pb::PBCaptureRequest& request) {
  PBGameRecord* game = r.game();
  const int wild = game->capturetarget();
  const int chance = chanceOf(request.itemid());
  if (wild <= 0) return r.reply(pb::CAPTURE_RESPONSE, pb::BAD_REQUEST_STATE);  // nothing up for capture
  if (chance < 0) return r.reply(pb::CAPTURE_RESPONSE, pb::BAD_PARAMETER);      // not a cage
  pb::PBPlayerInfo* player = r.player();
  if (CGameRules::restingCount(*player) >= player->restspritecapacity())
    return r.reply(pb::CAPTURE_RESPONSE, pb::BAD_REQUEST_PETHOUSE_FULL);
  pb::PBResponseCode code = r.rules().takeItems(player, request.itemid(), 1);
  if (code != pb::OK) return r.reply(pb::CAPTURE_RESPONSE, code);
  game->clear_capturetarget();
  pb::PBCaptureResponse answer;
  CSeededRandom random = r.random();
  answer.set_capturesucess(random.chance(chance));
  if (answer.capturesucess()) {
    const _PetDataCfg* row = r.rules().tables().getPetDataCfg(static_cast<unsigned>(wild));
    pb::PBSpriteInfo* caught = nullptr;
    const int level = row ? std::max(1, row->level) : 1;
    code = CGameRules::addResting(player, wild, level, &caught);
    if (code != pb::OK) return r.reply(pb::CAPTURE_RESPONSE, code);
    // Caught at its kind's level with the experience that level holds, so the client, which works
    // the level out of the experience after a battle, keeps the same one.
    caught->set_exp(r.rules().creatureExpAt(level));
    *answer.mutable_capturedsprite() = *caught;
    collectCreatureEntry(r, wild);
  }
  r.reply(pb::CAPTURE_RESPONSE, pb::OK, &answer);
}

}  // namespace

void addCaptureHandlers(CHandlerRegistry& registry) {
  registry.add<pb::PBCaptureRequest>(pb::CAPTURE_REQUEST, pb::CAPTURE_RESPONSE, CHandlerRegistry::GAME, &capture);
}

}  // namespace standin
