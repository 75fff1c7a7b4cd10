/*
 * Applies one numbered change to the shared game state and reads that state back through its
 * stored pointers. screenAction maps a number to a small action function, which derives its target
 * from salt alone, so equal arguments on an equal state select the same record. Actions that need
 * a player, list or record do nothing when it is absent. The singletons are fetched anew on each
 * call and no record pointer is kept here, so the state may be purged between calls.
 */
#include "ReceiveActions.h"

#include <functional>
#include <vector>

#include "CLoginModel.h"
#include "CPbModel.h"
#include "CRunTimeData.h"
#include "server.pb.h"

namespace pb = com::brisvale::vesko::zav::protocol;

namespace receivefuzz {
namespace {

volatile long long g_sink = 0;  // what the reads add up to, so that none is left out

CPbModel* model() { return CPbModel::sharedPbModel(); }

// The cast is unchecked, so T has to be the type the model stores under that slot; a wrong pairing
// would read foreign memory as T.
template <class T>
T* slot(CPbModel::Model_Data_Type which) {
  return static_cast<T*>(model()->getData(which));
}

// The salt wraps around the list's length, and an empty list gives null before the modulo could
// divide by zero. The list keeps ownership of the result.
template <class T>
T* pick(std::vector<T*>& list, size_t salt) {
  return list.empty() ? nullptr : list[salt % list.size()];
}

// The low part of salt chooses the list and callers use salt / 4 for the card, so the two choices
// vary independently. Salt 9 gives list 1, the friend applications, and card 2 when that list
// holds at least three.
BriefPlayerList* cardList(size_t salt) {
  static const CPbModel::Model_Data_Type kCardSlots[] = {
      CPbModel::MODEL_FRIEND_LIST, CPbModel::MODEL_FRIEND_APPLICATION_LIST, CPbModel::MODEL_SEARCH_PLAYER_LIST,
      CPbModel::MODEL_ARENA_RIVAL_LIST};
  return slot<BriefPlayerList>(kCardSlots[salt % 4]);
}

// ---- the screens' actions ----

void pickRival(size_t salt) {
  BriefPlayerList* list = cardList(salt);
  if (_BriefPlayerInfo* card = list ? pick(*list, salt / 4) : nullptr)
    CRunTimeData::sharedRunTimeData()->setDataPoint(CRunTimeData::RT_BATTLE_RIVAL, card);
}

// The slot table has the same order as the one in cardList, so a salt that made pickRival choose a
// card finds the same card here while the lists are unchanged. That lets a chosen rival be removed
// from its list afterwards.
void deleteCard(size_t salt) {
  static const CPbModel::Model_Data_Type kCardSlots[] = {
      CPbModel::MODEL_FRIEND_LIST, CPbModel::MODEL_FRIEND_APPLICATION_LIST, CPbModel::MODEL_SEARCH_PLAYER_LIST,
      CPbModel::MODEL_ARENA_RIVAL_LIST};
  const CPbModel::Model_Data_Type which = kCardSlots[salt % 4];
  BriefPlayerList* list = slot<BriefPlayerList>(which);
  if (_BriefPlayerInfo* card = list ? pick(*list, salt / 4) : nullptr) model()->removeBriefPlayer(which, card);
}

// One salt yields the map, the entry and the amount. Salt 14 takes questItems (14 % 4 = 2), entry
// 3 modulo the map's size, and an amount of 3 (1 + 14 % 3). The amount is not compared with the
// stack's count, so it may ask for more than is held.
void useItem(size_t salt) {
  _PlayerInfo* player = model()->player();
  if (!player) return;
  ItemMap* maps[] = {&player->commodities, &player->materials, &player->questItems, &player->giftBags};
  ItemMap& items = *maps[salt % 4];
  if (items.empty()) return;
  auto it = items.begin();
  // The map has no index access, so the iterator is stepped; the modulo keeps it short of end().
  std::advance(it, static_cast<long>((salt / 4) % items.size()));
  model()->subItem(it->first, 1 + static_cast<int>(salt % 3));
}

void wearOrTakeOff(size_t salt) {
  _PlayerInfo* player = model()->player();
  _PlayerEquipment* piece = player ? pick(player->equipments, salt) : nullptr;
  if (!piece) return;
  // The record's own flag picks the direction, so both calls get a piece in the state they expect.
  if (piece->equipped) {
    model()->getOffEquip(piece);
  } else {
    model()->putOnEquip(piece);
  }
}

void sellPiece(size_t salt) {
  _PlayerInfo* player = model()->player();
  if (_PlayerEquipment* piece = player ? pick(player->equipments, salt) : nullptr)
    model()->subEquipment(piece->itemId, piece->equipId);
}

void releaseCreature(size_t salt) {
  _PlayerInfo* player = model()->player();
  // subSprite is given a position in the list, not a creature id, and the emptiness test also
  // guards the modulo.
  if (player && !player->sprites.empty()) model()->subSprite(static_cast<int>(salt % player->sprites.size()));
}

void takeReward(size_t salt) {
  _PlayerInfo* player = model()->player();
  if (_PlayerQuest* quest = player ? pick(player->quests, salt) : nullptr) model()->subQuest(quest->questId);
}

// The id falls between 1 and 300 and is passed on without looking for a player first.
void learnSkill(size_t salt) { model()->addPersonSkill(static_cast<int>(1 + salt % 300)); }

// Any slot number below MODEL_COUNT can be drawn, which is one reason the other functions check
// for a missing player or list.
void dropSlot(size_t salt) { model()->erase(static_cast<CPbModel::Model_Data_Type>(salt % CPbModel::MODEL_COUNT)); }

// Leaves the state untouched, so a dispatch can also be followed by another one with no change in
// between.
void nothing(size_t) {}

// ---- the reads ----

void readItems(const ItemMap& items) {
  // Starting the sum with g_sink makes each addition run in long long from left to right, so large
  // int fields are widened before they are added. The other reads keep this order for the same
  // reason.
  for (const auto& entry : items) g_sink = g_sink + entry.first + entry.second->itemCount + entry.second->bound;
}

void readSprite(const _SpriteInfo* sprite) {
  g_sink = g_sink + sprite->creatureId + sprite->level + sprite->exp + sprite->position;
  for (const _SpriteSkill* skill : sprite->skills) g_sink = g_sink + skill->skillId + skill->level;
}

void readPiece(const _PlayerEquipment* piece) {
  g_sink = g_sink + piece->itemId + piece->equipId + piece->equipped + piece->reinforceLevel;
}

void readPlayer(const _PlayerInfo* player) {
  g_sink = g_sink + player->gold + player->ingots + player->bagUsed + static_cast<long long>(player->nickName.size());
  // The four bags share one map type, so a single reader covers them.
  for (const ItemMap* items : {&player->commodities, &player->materials, &player->questItems, &player->giftBags})
    readItems(*items);
  for (const _PlayerEquipment* piece : player->equipments) readPiece(piece);
  for (const _PlayerQuest* quest : player->quests) g_sink = g_sink + quest->questId + quest->status;
  for (const _PlayerSkill* skill : player->skills) g_sink = g_sink + skill->skillId + skill->hidden;
  for (int id : player->illustrations) g_sink = g_sink + id;
  for (const _SpriteInfo* sprite : player->sprites) readSprite(sprite);
  for (const auto& achievement : player->achievements) g_sink = g_sink + achievement.achievementid();
}

void readCard(const _BriefPlayerInfo* card) {
  g_sink = g_sink + card->id + card->level + static_cast<long long>(card->nickName.size());
  for (int id : card->equippedEquipment) g_sink = g_sink + id;
  for (const _SpriteInfo* sprite : card->battleSprites) readSprite(sprite);
}

// Takes null for an empty slot, so callers can pass the result of slot directly.
void readChat(const ChatMessageList* list) {
  if (!list) return;
  for (const auto& message : *list) {
    // Entries may be null here, unlike in the other lists, whose elements are dereferenced without
    // a test.
    if (!message) continue;
    g_sink = g_sink + message->messageType + static_cast<long long>(message->message.size());
    for (const _PlayerEquipment* piece : message->equipments) readPiece(piece);
    for (const _ItemInfo* item : message->items) g_sink = g_sink + item->itemId;
  }
}

// Row can be any rank record with level, scores and nickname; the slot must hold a vector of
// pointers to that same type.
template <class Row>
void readRanks(CPbModel::Model_Data_Type which) {
  if (auto* rows = slot<std::vector<Row*>>(which)) {
    for (const Row* row : *rows) g_sink = g_sink + row->level + row->scores + static_cast<long long>(row->nickname.size());
  }
}

// ByteSizeLong has to visit the fields that are set, nested messages included, to compute the
// size, so one call reads through the whole message.
template <class Message>
void readMessage(CPbModel::Model_Data_Type which) {
  if (const Message* message = slot<Message>(which)) g_sink = g_sink + static_cast<long long>(message->ByteSizeLong());
}

}  // namespace

// The remainder of choice selects the action and the quotient shifts the salt, so choices ten
// apart run the same action on a different record. Choice 27 with salt 64 runs entry 7,
// learnSkill, with salt 66, which gives skill 67. Reordering or adding entries changes what an
// existing input does.
void screenAction(unsigned choice, size_t salt) {
  typedef void (*Action)(size_t);
  static const Action kActions[] = {pickRival, deleteCard,      useItem,    wearOrTakeOff, sellPiece, releaseCreature,
                                    takeReward, learnSkill, dropSlot, nothing};
  constexpr unsigned kCount = sizeof kActions / sizeof kActions[0];
  kActions[choice % kCount](salt + choice / kCount);
}

void readEverySlot() {
  CPbModel* state = model();
  if (const _PlayerInfo* player = state->player()) readPlayer(player);
  for (auto which : {CPbModel::MODEL_FRIEND_LIST, CPbModel::MODEL_FRIEND_APPLICATION_LIST,
                     CPbModel::MODEL_SEARCH_PLAYER_LIST, CPbModel::MODEL_ARENA_RIVAL_LIST}) {
    if (const BriefPlayerList* list = slot<BriefPlayerList>(which)) {
      for (const _BriefPlayerInfo* card : *list) readCard(card);
    }
  }
  if (const _BriefPlayerInfo* card = slot<_BriefPlayerInfo>(CPbModel::MODEL_BRIEF_PLAYER_INFO)) readCard(card);
  // The rival is reached through the run-time data instead of its list, so this read does not
  // depend on the list still holding the card.
  if (const auto* rival =
          static_cast<const _BriefPlayerInfo*>(CRunTimeData::sharedRunTimeData()->getDataPoint(CRunTimeData::RT_BATTLE_RIVAL)))
    readCard(rival);
  if (const _PlayerEquipment* forged = slot<_PlayerEquipment>(CPbModel::MODEL_FORGED_EQUIPMENT)) readPiece(forged);
  if (const EmailList* mails = slot<EmailList>(CPbModel::MODEL_MAIL_LIST)) {
    for (const _PlayerEmail* mail : *mails) {
      g_sink = g_sink + mail->id + mail->status + static_cast<long long>(mail->content.size());
      for (const _ItemInfo* item : mail->attachments) g_sink = g_sink + item->itemId + item->itemCount;
    }
  }
  for (auto which : {CPbModel::MODEL_CHAT_HISTORY, CPbModel::MODEL_CHAT_INCOMING, CPbModel::MODEL_TRUMPET_QUEUE})
    readChat(slot<ChatMessageList>(which));
  readRanks<_RankItemArena>(CPbModel::MODEL_RANK_ARENA);
  readRanks<_RankItemLevel>(CPbModel::MODEL_RANK_LEVEL);
  readRanks<_RankItemWealth>(CPbModel::MODEL_RANK_WEALTH);
  readRanks<_RankItemExperience>(CPbModel::MODEL_RANK_EXPERIENCE);
  readRanks<_RankItemIllustrated>(CPbModel::MODEL_RANK_ILLUSTRATED);
  if (const _FriendCount* count = slot<_FriendCount>(CPbModel::MODEL_FRIEND_COUNT))
    g_sink = g_sink + count->totalCount + count->onlineCount;
  if (const _ArenaInfo* arena = slot<_ArenaInfo>(CPbModel::MODEL_ARENA_INFO))
    g_sink = g_sink + arena->currentSeasonRank + arena->todayReward;
  // Each message type is paired by hand with its slot; slot cannot detect a mismatch, so both must
  // change together.
  readMessage<pb::PBEnterGameResponse>(CPbModel::MODEL_ENTER_GAME_RESPONSE);
  readMessage<pb::PBBattleResponse>(CPbModel::MODEL_BATTLE_RESPONSE);
  readMessage<pb::PBCaptureResponse>(CPbModel::MODEL_CAPTURE_RESPONSE);
  readMessage<pb::PBSpriteFuseResponse>(CPbModel::MODEL_SPRITE_FUSE_RESPONSE);
  readMessage<pb::PBEggLuckyDraw>(CPbModel::MODEL_EGG_LUCKY_DRAW);
  readMessage<pb::PBEquiptEnforceResponse>(CPbModel::MODEL_EQUIP_ENFORCE_RESPONSE);
  readMessage<pb::PBCommodityUsageResponse>(CPbModel::MODEL_COMMODITY_USAGE_RESPONSE);
  readMessage<pb::PBReceiveCouponGiftBagResponse>(CPbModel::MODEL_COUPON_GIFTBAG_RESPONSE);
  readMessage<pb::PBReceiveNewbieGiftBagResponse>(CPbModel::MODEL_NEWBIE_GIFTBAG_RESPONSE);
  CLoginModel* login = CLoginModel::sharedLoginModel();
  // The three answers have different types, so they are cast to their common base to share one
  // loop; an answer that has not arrived is null and is skipped.
  for (const google::protobuf::MessageLite* answer :
       {static_cast<const google::protobuf::MessageLite*>(login->m_pLoginResponse),
        static_cast<const google::protobuf::MessageLite*>(login->m_pServerListResponse),
        static_cast<const google::protobuf::MessageLite*>(login->m_pUpdateResponse)}) {
    if (answer) g_sink = g_sink + static_cast<long long>(answer->ByteSizeLong());
  }
}

}  // namespace receivefuzz
