#pragma once
// Player records as the game server sends them in its enter-game reply, for the tests of every
// folder: a level, some creatures and guides, then equipment pieces and materials added to taste.
//
//   pb::PBPlayerInfo ann = playerrecord::player(12, {{101, 5, 1}});
//   playerrecord::addEquipment(ann, 3001, 900, true);
//   playerrecord::addMaterial(ann, 70, 25);
#include <cstdint>
#include <string>
#include <vector>

#include "server.pb.h"

namespace playerrecord {

namespace pb = com::brisvale::vesko::zav::protocol;

// One of the player's creatures.
struct SpriteSpec {
  int creatureId;
  int level;
  int position;  // 0 rest pen, 1..4 battle slot
};

// The record of "Ann" (player 77): 1200 gold, 35 ingots, room for 10 resting and 4 fighting
// creatures, 2 in training and 40 bag cells, with the given level, creatures and open guides.
pb::PBPlayerInfo player(int level, const std::vector<SpriteSpec>& sprites = {}, const std::string& undoGuides = "",
                        bool giftReceived = true);
// An equipment piece of the item, unbound, worn or in the bag.
void addEquipment(pb::PBPlayerInfo& info, int itemId, int64_t equipId, bool equipped);
// A stack of a material.
void addMaterial(pb::PBPlayerInfo& info, int itemId, int count);

}  // namespace playerrecord
