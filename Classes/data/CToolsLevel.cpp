// Levels from total experience, for the player and for creatures: starting at level 1, each
// level's need is paid out of the total until the rest no longer covers it, a level needs 0, or
// the experience table has no further row.
#include "CConfig.h"
#include "CPbModel.h"
#include "CStatMath.h"
#include "CTools.h"
#include "ClientRecords.h"

namespace {

typedef int (*NeedColumn)(const _ExperienceDataCfg&);

int playerNeed(const _ExperienceDataCfg& row) { return static_cast<int>(row.playerExp); }
int petNeed(const _ExperienceDataCfg& row) { return static_cast<int>(row.petExp); }

struct LevelWalk {
  int level;
  int rest;
};

// The rest is kept wide: a table with negative needs makes it grow, and it must not overflow.
LevelWalk walkLevels(int totalExp, NeedColumn need) {
  const CConfig* config = CConfig::sharedConfig();
  int level = 1;
  int64_t rest = totalExp;
  for (;;) {
    const _ExperienceDataCfg* row = config->getExperienceDataCfg(static_cast<unsigned>(level));
    if (row == nullptr) {
      --level;
      break;
    }
    const int64_t needed = need(*row);
    if (needed > rest || needed == 0) break;
    rest -= needed;
    ++level;
  }
  return LevelWalk{level, statmath::clampToInt(rest)};
}

_PlayerInfo* heldPlayer() {
  return static_cast<_PlayerInfo*>(CPbModel::sharedPbModel()->getData(CPbModel::MODEL_PLAYER_INFO));
}

bool storeLevel(int* level, const LevelWalk& walk) {
  const bool rose = walk.level > *level;
  *level = walk.level;
  return rose;
}

}  // namespace

bool CTools::calcPlayerLevel() {
  _PlayerInfo* player = heldPlayer();
  if (player == nullptr) return false;
  return storeLevel(&player->level, walkLevels(player->exp, playerNeed));
}

int CTools::getPlayerDisplayExp() {
  const _PlayerInfo* player = heldPlayer();
  return player ? walkLevels(player->exp, playerNeed).rest : 0;
}

bool CTools::calcPetLevel(_SpriteInfo* sprite) {
  if (sprite == nullptr) return false;
  return storeLevel(&sprite->level, walkLevels(sprite->exp, petNeed));
}

int CTools::getPetDisplayExp(_SpriteInfo* sprite) { return sprite ? walkLevels(sprite->exp, petNeed).rest : 0; }
