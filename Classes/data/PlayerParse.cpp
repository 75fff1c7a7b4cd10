// Builds the player record of the game state from the server's player message.

#include <algorithm>

#include "CGameData.h"
#include "CPbModel.h"
#include "CStatMath.h"
#include "CTools.h"
#include "ClientRecords.h"
#include "eng/Log.h"

using namespace com::brisvale::vesko::zav::protocol;

namespace {

// Items of one message list: the bag slots are counted against what the record holds already.
void addItems(CPbModel* model, _PlayerInfo* player, ItemMap& items,
              const google::protobuf::RepeatedPtrField<PBItemInfo>& entries) {
  for (const PBItemInfo& entry : entries) {
    // Entries without a positive count neither create a stack nor take bag slots.
    if (entry.itemcount() <= 0) continue;
    // At the cap, entries for ids already present still merge, but the first new id ends this
    // list. The test uses count() because operator[] would insert the id.
    if (items.size() >= CPbModel::MAX_ITEM_STACKS && !items.count(entry.itemid())) {
      eng::log("parsePlayerInfo  %d item stacks, keeping %zu", entries.size(), CPbModel::MAX_ITEM_STACKS);
      return;
    }
    // Runs before the stack below grows; afterwards the new units would already be part of what
    // the slots are counted against.
    int slots = model->addBagSize(entry.itemid(), entry.itemcount());
    // A new id gets a null pointer here, and the reference lets the branch below fill that map
    // entry directly.
    _ItemInfo*& stack = items[entry.itemid()];
    if (stack) {
      // A repeated id adds its count to the first entry's stack, whose bound flag stays as it was.
      stack->itemCount = statmath::addSaturated(stack->itemCount, entry.itemcount());
    } else {
      stack = new _ItemInfo();
      stack->itemId = entry.itemid();
      stack->itemCount = entry.itemcount();
      stack->bound = entry.binded();
    }
    player->bagUsed = statmath::addSaturated(player->bagUsed, slots);
  }
}

}  // namespace

void parsePlayerInfo(const PBPlayerInfo* message) {
  // Without a message the old record stays in place.
  if (!message) return;
  CPbModel* model = CPbModel::sharedPbModel();
  // Screens that point into the old record hear of the new one once it is complete.
  model->beginPlayerReplacement();
  model->erase(CPbModel::MODEL_PLAYER_INFO);
  // The record is registered while still empty: addBagSize, addEquipment and addSprite are called
  // on the model without being handed the player, so it has to be there first.
  _PlayerInfo* player = new _PlayerInfo();
  model->setData(CPbModel::MODEL_PLAYER_INFO, player);

  player->level = message->level();
  player->gold = message->gold();
  player->ingots = message->ingots();
  player->exp = message->exp();
  player->nickName = message->nickname();
  player->restSpriteCapacity = message->restspritecapacity();
  player->battleSpriteCapacity = message->battlespritecapacity();
  player->trainingSpriteCapacity = message->trainingspritecapacity();
  player->bagCapacity = message->bagcapacity();
  player->hpPlus = message->hpplus();
  player->mpPlus = message->mpplus();
  player->agPlus = message->agplus();
  player->defPlus = message->defplus();
  player->atkPlus = message->atkplus();
  player->undoGuides = message->undoguides();
  CTools::setUndoGuides(player->undoGuides.c_str());

  // The stack cap applies to each map on its own, while all four lists add to the same bagUsed.
  addItems(model, player, player->commodities, message->playercommodities());
  addItems(model, player, player->materials, message->playermaterials());
  addItems(model, player, player->questItems, message->playerquestitems());
  addItems(model, player, player->giftBags, message->playergiftbags());

  for (const PBPlayerEquipment& piece : message->playerequipments()) {
    if (!model->addEquipment(&piece)) break;  // logged
  }
  for (const PBPlayerQuest& entry : message->playerquests()) {
    // Checked before the allocation, so a quest past the cap is not created.
    if (player->quests.size() >= CPbModel::MAX_QUESTS) {
      eng::log("parsePlayerInfo  %d quests, keeping the first %zu", message->playerquests_size(), CPbModel::MAX_QUESTS);
      break;
    }
    _PlayerQuest* quest = new _PlayerQuest();
    quest->questId = entry.questid();
    quest->progress = entry.processcount();
    quest->status = entry.status();
    player->quests.push_back(quest);
  }
  for (const PBPlayerSkill& entry : message->playerskills()) {
    if (player->skills.size() >= CPbModel::MAX_SKILLS) {
      eng::log("parsePlayerInfo  %d skills, keeping the first %zu", message->playerskills_size(), CPbModel::MAX_SKILLS);
      break;
    }
    _PlayerSkill* skill = new _PlayerSkill();
    skill->skillId = entry.skillid();
    skill->active = entry.active();
    skill->level = entry.level();
    skill->hidden = entry.hidden();
    player->skills.push_back(skill);
  }
  model->addIllustrations(message->illustrations());
  for (const PBSpriteInfo& sprite : message->sprites()) {
    if (!model->addSprite(&sprite)) break;  // logged
  }
  // Limited up front because the copy below takes one range; a list shorter than the cap is copied
  // whole.
  const int achievements = std::min(message->playerachievements_size(), static_cast<int>(CPbModel::MAX_ACHIEVEMENTS));
  if (achievements < message->playerachievements_size())
    eng::log("parsePlayerInfo  %d achievements, keeping the first %d", message->playerachievements_size(), achievements);
  player->achievements.assign(message->playerachievements().begin(), message->playerachievements().begin() + achievements);

  // A switch absent from the message keeps the value _PlayerInfo was built with, instead of taking
  // protobuf's default.
  if (message->has_privatechatswitch()) player->privateChatSwitch = message->privatechatswitch();
  if (message->has_worldchatswitch()) player->worldChatSwitch = message->worldchatswitch();
  if (message->has_friendaddswitch()) player->friendAddSwitch = message->friendaddswitch();
  if (message->has_friendfightswitch()) player->friendFightSwitch = message->friendfightswitch();
  if (message->has_remainfriendfightcount()) player->remainFriendFightCount = message->remainfriendfightcount();
  if (message->has_worldchatcooldowntime()) {
    uint32_t cooldown = static_cast<uint32_t>(message->worldchatcooldowntime());
    // Unsigned subtraction may wrap without undefined behaviour. At 50000 ms with a cooldown of
    // 3000 the time is 47000; at 1000 ms it wraps and is stored as -2000.
    player->lastWorldChatTime = static_cast<int>(static_cast<uint32_t>(CPbModel::millisecondNow()) - cooldown);
  }
  player->knowledge = message->knowledge();
  player->remainFreeQuickBattleCount = message->remainfreequickbattlecount();
  player->playerId = message->playerid();
  // A message without the field counts as received.
  player->newbieGiftBagReceived = message->has_newbiegiftbagreceived() ? message->newbiegiftbagreceived() : true;

  CGameData* save = CGameData::sharedGameData();
  // The saved battle record goes with the saved player id: a different id clears it before the new
  // id is stored, while the same player keeps it.
  if (player->playerId != save->getPlayerId()) {
    save->clearNpcBattleRecord();
    save->setPlayerId(player->playerId);
  }
  // Closes the replacement begun above; a return added in between would skip it.
  model->endPlayerReplacement();
}
