#pragma once
// What the quest screens make of one of the player's quests: its table row, whether it is done
// and can be claimed now, the progress to show, and which creatures fit a hand-in. The status the
// server sent is never changed here: "done" and "claimable" are read from it, the bag and the
// creatures each time they are asked for.
#include <string>

#include "CConstants.h"

struct _PlayerInfo;
struct _PlayerQuest;
struct _SpriteInfo;

class CQuestRules {
public:
  CQuestRules() = delete;

  // What a main quest asks for (_NomalTaskCfg::targetType).
  enum TARGET_TYPE {
    TARGET_ITEMS = 3,
    TARGET_ITEMS_TOO = 5,
    TARGET_SPECIES = 4,
    TARGET_SCENE = 6,
  };
  // Target types 1 to 7 can be claimed; any other cannot.
  static constexpr int TARGET_FIRST = 1;
  static constexpr int TARGET_LAST = 7;

  static bool isItemTarget(int targetType) { return targetType == TARGET_ITEMS || targetType == TARGET_ITEMS_TOO; }
  static bool isCreatureTarget(int targetType) { return targetType == TARGET_SPECIES || targetType == TARGET_SCENE; }

  // Whether the creature is of the species (TARGET_SPECIES) or of a species of the scene
  // (TARGET_SCENE) the quest names; false for other targets and for a species without a row.
  static bool creatureFits(const _SpriteInfo& creature, int targetType, int targetId);
  // Whether the player holds a fitting creature.
  static bool holdsFittingCreature(const _PlayerInfo& player, int targetType, int targetId);

  // A rewarded quest is not shown again.
  static bool isListed(const _PlayerQuest& quest);
  // Done: finished by the server's word, for item quests with the items still held, and for
  // creature quests not yet rewarded while a fitting creature is held.
  static bool isDone(const _PlayerInfo& player, const _PlayerQuest& quest);
  // Done, and of a kind and target the server takes a claim for.
  static bool isClaimable(const _PlayerInfo& player, const _PlayerQuest& quest);
  // The progress shown against the target count, from 0 to it: the items held for item quests,
  // the whole count or nothing for creature quests, else the server's progress.
  static int shownProgress(const _PlayerInfo& player, const _PlayerQuest& quest);
  // The target count of a main or daily quest (0 for any other).
  static int targetCount(int questId);
};
