#pragma once
// The client's game state: what the server last told the client, in typed slots, with the last
// reply's code and payload type, the connected flag, the local adjustments of the player record
// after a successful reply, and the millisecond clock. Main thread only.
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "ClientRecords.h"

namespace com::brisvale::vesko::zav::protocol {
class PBPlayerEquipment;
class PBSpriteInfo;
}  // namespace com::brisvale::vesko::zav::protocol

// Told when the player record is replaced (a new enter-game or role-creation reply) or dropped:
// whoever keeps pointers into the record (creatures, equipment, items) reads them again from
// CPbModel::player(), which may be null then. Main thread.
class IPlayerRecordListener {
public:
  virtual ~IPlayerRecordListener() = default;
  virtual void onPlayerRecordReplaced() = 0;
  // Every listener has been told of the new record (and redrawn what it shows).
  virtual void afterPlayerRecordReplaced() {}
  // The coins or ingots of the held record changed (a credit, a purchase, the server's record).
  virtual void onBalancesChanged() {}
};

class CPbModel {
public:
  enum Model_Data_Type {
    MODEL_ENTER_GAME_RESPONSE = 0,        // PBEnterGameResponse
    MODEL_PLAYER_INFO = 1,                // _PlayerInfo
    MODEL_BATTLE_RESPONSE = 2,            // PBBattleResponse
    MODEL_CAPTURE_RESPONSE = 3,           // PBCaptureResponse
    MODEL_SPRITE_FUSE_RESPONSE = 4,       // PBSpriteFuseResponse
    MODEL_EGG_LUCKY_DRAW = 5,             // PBEggLuckyDraw
    MODEL_FRIEND_COUNT = 6,               // _FriendCount
    MODEL_FRIEND_LIST = 7,                // BriefPlayerList
    MODEL_FRIEND_APPLICATION_LIST = 8,    // BriefPlayerList
    MODEL_SEARCH_PLAYER_LIST = 9,         // BriefPlayerList
    MODEL_ARENA_RIVAL_LIST = 10,          // BriefPlayerList
    MODEL_ARENA_INFO = 11,                // _ArenaInfo
    MODEL_MAIL_LIST = 12,                 // EmailList
    MODEL_CHAT_HISTORY = 13,              // ChatMessageList
    MODEL_CHAT_INCOMING = 14,             // ChatMessageList
    MODEL_TRUMPET_QUEUE = 15,             // ChatMessageList
    MODEL_RANK_ARENA = 16,                // RankArenaList
    MODEL_RANK_EXPERIENCE = 17,           // RankExperienceList
    MODEL_RANK_ILLUSTRATED = 18,          // RankIllustratedList
    MODEL_RANK_LEVEL = 19,                // RankLevelList
    MODEL_RANK_WEALTH = 20,               // RankWealthList
    MODEL_EQUIP_ENFORCE_RESPONSE = 21,    // PBEquiptEnforceResponse
    MODEL_FORGED_EQUIPMENT = 22,          // _PlayerEquipment of the player record, not owned
    MODEL_COMMODITY_USAGE_RESPONSE = 23,  // PBCommodityUsageResponse
    MODEL_COUPON_GIFTBAG_RESPONSE = 24,   // PBReceiveCouponGiftBagResponse
    MODEL_NEWBIE_GIFTBAG_RESPONSE = 25,   // PBReceiveNewbieGiftBagResponse
    MODEL_BRIEF_PLAYER_INFO = 26          // _BriefPlayerInfo
  };
  static constexpr int MODEL_COUNT = 27;

  static CPbModel* sharedPbModel();
  // The model when it exists, else null (destructors that must not make a new one).
  static CPbModel* existing() { return s_pPbModel; }
  // Frees every slot and the model (process end, tests).
  static void purgeSharedPbModel();

  virtual ~CPbModel();

  // The payload type and code of the last packet that reached IObserver::update (every reply and
  // every refused packet; notifications and the heartbeat's answer leave them).
  int32_t m_lastPayloadType;
  int32_t m_lastCode;
  // The text the server gave with the last refused packet (at most MAX_DESC_BYTES, from outside:
  // cut it at a character before showing it), empty when it gave none.
  static constexpr size_t MAX_DESC_BYTES = 200;
  std::string m_lastDesc;
  bool m_connected;

  // ---- slots ----
  // A null pointer is ignored; otherwise the slot's old object is freed and the slot owns the new
  // one (all but MODEL_FORGED_EQUIPMENT).
  void setData(Model_Data_Type slot, void* data);
  void* getData(Model_Data_Type slot) const;
  // Frees the slot's object by the slot's rule and empties the slot. Run-time keys that point into
  // it (the battle rival, the forged piece) are cleared with it.
  void erase(Model_Data_Type slot);
  // The held player record, or null.
  _PlayerInfo* player() const;
  // Listeners of the player record; one that is told may remove itself or another.
  void addPlayerRecordListener(IPlayerRecordListener* listener);
  void removePlayerRecordListener(IPlayerRecordListener* listener);
  // Around the building of a new record: the listeners hear of it once, when it is complete.
  void beginPlayerReplacement();
  void endPlayerReplacement();
  // Tells the listeners that the record's coins or ingots changed.
  void tellBalancesChanged();

  // Removes one card from a held card list, frees it and clears the battle rival that pointed at it.
  void removeBriefPlayer(Model_Data_Type slot, _BriefPlayerInfo* card);

  // ---- pushed lists: what the server may push without end is capped ----
  static constexpr size_t MAX_FRIENDS = 200;
  static constexpr size_t MAX_FRIEND_APPLICATIONS = 100;
  static constexpr size_t MAX_TRUMPETS = 100;  // trumpet messages waiting for the marquee
  static constexpr size_t MAX_QUESTS = 200;    // the player's quests, from the player record and notifications
  static constexpr size_t MAX_SKILLS = 200;    // the player's skills, from the player record
  static constexpr size_t MAX_ACHIEVEMENTS = 200;  // the player's achievements, from the record and notifications
  static constexpr size_t MAX_EQUIPMENT = 500;  // the player's pieces, from the record, forging and guides
  static constexpr size_t MAX_SPRITES = 200;    // the player's creatures, from the record and captures
  static constexpr size_t MAX_ITEM_STACKS = 500;  // the stacks of one item map of the player record
  static constexpr size_t MAX_RANK_ROWS = 200;  // the rows of one ranking, as many as its tab shows
  static constexpr int MAX_BATTLE_STEPS = 2000;  // the steps of a battle reply that are kept and played
  // Adds a card (owned from then on) to a card list, created when absent: a card of a player the
  // list holds already takes the held card's place; beyond cap cards the oldest goes. True when
  // the player was not on the list before.
  bool mergeCard(Model_Data_Type slot, _BriefPlayerInfo* card, size_t cap);
  // One card per entry, in order.
  void mergeCards(Model_Data_Type slot,
                  const google::protobuf::RepeatedPtrField<com::brisvale::vesko::zav::protocol::PBBriefPlayerInfo>& players,
                  size_t cap);

  // ---- connection ----
  void connect();
  void disconnect();
  bool isConnect() const;

  // The millisecond clock of countdowns: a wrapping 32-bit value; only the difference of two
  // readings, taken with wrapping arithmetic, is meaningful.
  static int millisecondNow();
  // The same wrapping millisecond clock on the monotonic clock (eng::monotonicMicros): training
  // times, which a clock of day set forward must not shorten.
  static int monotonicMillisecondNow();
  // Elapsed milliseconds from one reading to a later one, with wrapping arithmetic.
  static int millisecondsBetween(int earlier, int later);

  // ---- local adjustments of the player record (nothing without a player record) ----
  void addItem(int itemId, int count, bool bound);
  void subItem(int itemId, int count);
  int addBagSize(int itemId, int count) const;
  bool isBagSizeEnough(int itemId, int count) const;
  int getItemQuantity(int itemId) const;

  // The player's list owns the piece from then on (a null piece changes nothing); true when it
  // joined the list. Beyond MAX_EQUIPMENT pieces, or without a player record, it is freed instead.
  bool addEquipment(_PlayerEquipment* piece);
  bool addEquipment(const com::brisvale::vesko::zav::protocol::PBPlayerEquipment* piece);
  void subEquipment(int itemId, int64_t equipId);
  void putOnEquip(_PlayerEquipment* piece);
  void getOffEquip(_PlayerEquipment* piece);
  // operation: CConstants::EQUIP_PUT_ON or CConstants::EQUIP_TAKE_OFF.
  void checkEquipSkill(int operation, _PlayerEquipment* piece);
  void addPersonSkill(int skillId);

  // Appends a creature while fewer than MAX_SPRITES are held; false (logged) when it is not taken.
  bool addSprite(const com::brisvale::vesko::zav::protocol::PBSpriteInfo* sprite);
  // Handbook entries: an id joins the player's list once and only when the handbook table holds it,
  // so the list never outgrows the table; the held ids are looked up in a set. The count taken.
  size_t addIllustrations(const google::protobuf::RepeatedField<int32_t>& ids);
  void subSprite(int index);
  void subQuest(int questId);

private:
  CPbModel();
  ItemMap* itemMapOf(int itemId, int* unitsPerSlot) const;
  void clearPointersInto(Model_Data_Type slot, void* data);
  void tellPlayerRecordListeners();
  // Frees a card taken off a list, clearing the battle rival that pointed at it.
  static void freeCard(_BriefPlayerInfo* card);

  static CPbModel* s_pPbModel;
  std::map<Model_Data_Type, void*> m_mapData;
  std::vector<IPlayerRecordListener*> m_vecRecordListeners;
  bool m_bReplacingPlayer = false;
};
