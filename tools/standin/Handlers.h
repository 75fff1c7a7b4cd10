#pragma once
// The feature groups of the game server's answers, one file each; HandlerGroups.cpp calls them all.
#include <vector>

#include "CHandlerRegistry.h"

namespace standin {

void addEntryHandlers(CHandlerRegistry& registry);  // heartbeat, update, registration, login, server list
void addEnterHandlers(CHandlerRegistry& registry);  // enter-game, role creation, quit
void addHomeHandlers(CHandlerRegistry& registry);   // challenge records, guide start, profile change
void addMailHandlers(CHandlerRegistry& registry);   // the mailbox and sending mail
void addChatHandlers(CHandlerRegistry& registry);   // world, whisper and trumpet messages, channel switches
void addFriendHandlers(CHandlerRegistry& registry); // search, applications, the friend list
void addBattleHandlers(CHandlerRegistry& registry); // seeded battles and their rewards
void addItemHandlers(CHandlerRegistry& registry);   // the shop, the bag, item use and equipment
void addQuestHandlers(CHandlerRegistry& registry);  // quest rewards and creature hand-ins
void addTeamHandlers(CHandlerRegistry& registry);   // the battle slots and the rest pen
void addCaptureHandlers(CHandlerRegistry& registry); // a cage spent on the creature a capture battle left
void addRankingHandlers(CHandlerRegistry& registry);  // the five rankings over every account
void addPlayerSkillHandlers(CHandlerRegistry& registry);  // learning, upgrading and equipping player skills
void addAchievementHandlers(CHandlerRegistry& registry);  // achievement rewards
void addSkillHandlers(CHandlerRegistry& registry);    // a creature's skills learnt, upgraded and equipped
void addGiftHandlers(CHandlerRegistry& registry);   // the egg draw's prizes
void addTrainingHandlers(CHandlerRegistry& registry);  // training, the training columns, the own record
void addQuickBattleHandlers(CHandlerRegistry& registry);  // a battle ended at once: free count, scroll or price
void addArenaHandlers(CHandlerRegistry& registry);  // the arena's record, rivals and rewards

// Widenings the bag's EXPAND_REQUEST handler hands to other groups.
void expandBattleSlots(CRequest& r, const pb::PBExpandRequest& request);  // the team's next battle slot
void expandRestPen(CRequest& r, const pb::PBExpandRequest& request);      // one more place in the rest pen
void expandTrainingColumns(CRequest& r, const pb::PBExpandRequest& request);  // one more training column
void strengthenSprite(CRequest& r, const pb::PBSpriteManagementRequest& request);  // one attribute a level up

// Counts the remaining training times of the game's creatures down to the time given (milliseconds
// since the epoch), ending those whose time is over with their experience.
void countDownTraining(CRequest& r, PBGameRecord* game, int64_t nowMs);

// The riches achievements the player's coins reach and the game does not hold reached yet, made
// FINISHED; their ids.
std::vector<int> reachAchievements(pb::PBPlayerInfo* player);
// Gifts the bag's ITEM_MANAGEMENT_REQUEST handler hands to the gift group.
void receiveNewbieGiftBag(CRequest& r, const pb::PBItemManagementRequest& request);  // once per player
void receiveCouponGiftBag(CRequest& r, const pb::PBItemManagementRequest& request);  // a code once per account
// A new egg draw of the data file's prizes with three picks (all, when fewer) from the account's stream.
pb::PBEggLuckyDraw drawEggs(CRequest& r);
// The handbook entries of a creature species the player has just got, added and announced.
void collectCreatureEntry(CRequest& r, int species);

// Operations the equipment handler of the bag hands to other groups.
void forgeEquipment(CRequest& r, const pb::PBEquiptManagementRequest& request);  // the smithy's forge
void strengthenEquipment(CRequest& r, const pb::PBEquiptManagementRequest& request);  // a piece one level up

// The arena's side of an arena fight (HandlersArena.cpp). Generated rivals have ids above the base
// (the base + an NPC id); the props are the shop's challenge prop and quick-challenge prop.
constexpr int64_t kArenaGeneratedBase = 2000000000;
constexpr int kArenaChallengeProp = 35;
constexpr int kArenaQuickProp = 36;
// A rival offered and the fight's costs taken (within the cool-down one quick-challenge prop,
// past the day's free fights one challenge prop or its price): the rival's NPC (generated) or
// player record; else the refusal.
pb::PBResponseCode beginArenaFight(CRequest& r, int64_t rivalId, int* npcId, const pb::PBPlayerInfo** rival);
// The scores of a fought arena battle, for the player and the rival.
void settleArenaFight(CRequest& r, int64_t rivalId, bool won);

// The answer code of an account store result.
pb::PBResponseCode accountCode(CAccountStore::Result result);

// Operations the creature request of the team group hands to the fusion group.
void fuseCreatures(CRequest& r, const pb::PBSpriteManagementRequest& request);   // the assist into the major
void evolveCreature(CRequest& r, const pb::PBSpriteManagementRequest& request);  // the next species for its item

}  // namespace standin
