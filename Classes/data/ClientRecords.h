#pragma once
// Plain client records built from protocol messages and kept in the game-state slots (CPbModel).
// A record starts with every number 0, every bool false and every text and list empty unless a
// default is named; it owns the records in its lists and frees them when it is destroyed, so the
// owning records cannot be copied.
//
// Every 64-bit id of the wire is kept whole (int64_t) and sent back unchanged.
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "commons.pb.h"

#define CLIENT_RECORD_NO_COPY(Type) \
  Type(const Type&) = delete;       \
  Type& operator=(const Type&) = delete

struct _ItemInfo {
  int itemId = 0;
  int itemCount = 0;
  bool bound = false;
  int reinforceLevel = 0;
};

struct _SpriteSkill {
  int skillId = 0;
  bool active = false;
  int level = 0;
};

struct _PlayerSkill {
  int skillId = 0;
  bool active = false;
  int level = 0;
  bool hidden = false;
};

struct _PlayerQuest {
  int questId = 0;
  int progress = 0;
  int status = 0;  // PBTaskStatus
};

struct _PlayerEquipment {
  int itemId = 0;       // equipment table id
  int64_t equipId = 0;  // instance id
  bool equipped = false;
  bool bound = false;
  int reinforceLevel = 0;
};

struct _SpriteInfo {
  _SpriteInfo() = default;
  ~_SpriteInfo();
  CLIENT_RECORD_NO_COPY(_SpriteInfo);

  int creatureId = 0;
  int position = 0;  // 0 the rest pen, 1 to 4 a battle slot
  int level = 0;
  int exp = 0;
  int enforceLevelHp = 0;
  int enforceLevelMp = 0;
  int enforceLevelDef = 0;
  int enforceLevelAtk = 0;
  int enforceLevelAg = 0;
  int fuseLevel = 0;
  bool inTraining = false;
  int remainTrainingTime = 0;  // milliseconds left at receiveTime
  int receiveTime = 0;         // CPbModel::monotonicMillisecondNow() when the record was built
  int dailyTrainingCount = 0;
  std::vector<_SpriteSkill*> skills;
};

typedef std::map<int, _ItemInfo*> ItemMap;  // item id -> stack, ascending id

struct _PlayerInfo {
  _PlayerInfo() = default;
  ~_PlayerInfo();
  CLIENT_RECORD_NO_COPY(_PlayerInfo);

  int level = 0;
  int gold = 0;
  int ingots = 0;
  int exp = 0;
  std::string nickName;
  int restSpriteCapacity = 0;
  int battleSpriteCapacity = 0;
  int trainingSpriteCapacity = 0;
  int bagCapacity = 0;
  int bagUsed = 0;  // stack slots of every item plus one per equipment piece not worn
  ItemMap commodities;
  ItemMap materials;
  ItemMap questItems;
  ItemMap giftBags;
  std::vector<_PlayerEquipment*> equipments;
  std::vector<_PlayerQuest*> quests;
  std::vector<_PlayerSkill*> skills;
  std::vector<int> illustrations;
  std::vector<_SpriteInfo*> sprites;  // the index is the sprite index of requests
  std::vector<com::brisvale::vesko::zav::protocol::PBPlayerAchievement> achievements;
  int hpPlus = 0;
  int mpPlus = 0;
  int agPlus = 0;
  int defPlus = 0;
  int atkPlus = 0;
  std::string undoGuides;
  bool privateChatSwitch = false;
  bool worldChatSwitch = false;
  bool friendAddSwitch = false;
  bool friendFightSwitch = false;
  int lastWorldChatTime = 0;  // CPbModel::millisecondNow() of the last world message
  int knowledge = 0;
  int remainFriendFightCount = 0;
  int remainFreeQuickBattleCount = 0;
  int64_t playerId = 0;
  bool newbieGiftBagReceived = false;
};

struct _BriefPlayerInfo {
  _BriefPlayerInfo() = default;
  ~_BriefPlayerInfo();
  CLIENT_RECORD_NO_COPY(_BriefPlayerInfo);

  int64_t id = 0;
  int level = 0;
  int hp = 0;
  int mp = 0;
  int atk = 0;
  int def = 0;
  int ag = 0;
  std::string nickName;
  bool online = false;
  bool friendAddSwitch = false;
  bool friendFightSwitch = false;
  std::vector<int> equippedEquipment;
  std::vector<int> skills;
  std::vector<_SpriteInfo*> battleSprites;  // creatureId and level only
  int seasonWinFight = 0;
  int seasonLoseFight = 0;
  int seasonRank = -1;
  int seasonScore = 0;
};

// The most attachments one mail keeps from the wire.
constexpr size_t MAX_MAIL_ATTACHMENTS = 16;

struct _PlayerEmail {
  _PlayerEmail() = default;
  ~_PlayerEmail();
  CLIENT_RECORD_NO_COPY(_PlayerEmail);

  int64_t id = 0;
  int type = 0;  // PBMailType: 0 system, 1 trade, 2 message
  std::string senderNickName;
  std::string title;
  std::string content;
  std::vector<_ItemInfo*> attachments;
  int offer = 0;
  int sendCoin = 0;
  int status = 0;  // PBMailStatus: 0 not picked, 1 picked, 2 invalid
  bool opened = false;
};

struct _ChatMessage {
  _ChatMessage() = default;
  ~_ChatMessage();
  CLIENT_RECORD_NO_COPY(_ChatMessage);

  int messageType = 0;  // PBChatMessageType: 0 trumpet, 1 world, 2 whisper
  std::string message;
  std::string receiver;  // the addressee of a whisper the player sent
  std::string sender;
  int64_t senderId = 0;
  std::vector<_PlayerEquipment*> equipments;
  std::vector<_ItemInfo*> items;
};

struct _RankItemArena {
  std::string nickname;
  int level = 0;
  int scores = 0;
  int currentArenaSeasonWins = 0;
  int currentArenaSeasonLoses = 0;
};

struct _RankItemLevel {
  std::string nickname;
  int level = 0;
  int scores = 0;
  int currentArenaSeasonWins = 0;
  int currentArenaSeasonLoses = 0;
};

struct _RankItemWealth {
  std::string nickname;
  int level = 0;
  int scores = 0;
  int ingots = 0;
};

struct _RankItemExperience {
  std::string nickname;
  int level = 0;
  int scores = 0;
  int knowledges = 0;
};

struct _RankItemIllustrated {
  std::string nickname;
  int level = 0;
  int scores = 0;
  int illustrations = 0;
};

struct _FriendCount {
  int totalCount = 0;
  int onlineCount = 0;
};

struct _ArenaInfo {
  int lastSeasonRank = 0;
  int currentSeasonScore = 0;
  int currentSeasonRank = 0;
  int lastSeasonReward = 0;
  int currentSeasonRemainingDays = 0;
  int todayMaxStreaking = 0;
  int currentStreaking = 0;
  int yesterdayReward = 0;
  int todayArenaFightCount = 0;
  bool yesterdayRewardReceived = false;
  bool lastSeasonRewardReceived = false;
  int currentSeasonReward = 0;
  int todayReward = 0;
};

// The lists that the game-state slots hold. Chat records are shared by the chat history, the
// incoming list and the trumpet queue, and live while one of them holds them.
typedef std::vector<_BriefPlayerInfo*> BriefPlayerList;
typedef std::vector<_PlayerEmail*> EmailList;
typedef std::deque<std::shared_ptr<_ChatMessage>> ChatMessageList;
typedef std::vector<_RankItemArena*> RankArenaList;
typedef std::vector<_RankItemLevel*> RankLevelList;
typedef std::vector<_RankItemWealth*> RankWealthList;
typedef std::vector<_RankItemExperience*> RankExperienceList;
typedef std::vector<_RankItemIllustrated*> RankIllustratedList;

// Frees every record of a list of owned records, then empties it.
template <class T>
void freeRecords(std::vector<T*>& list) {
  for (T* record : list) delete record;
  list.clear();
}

// ---- conversions from the protocol records ----
namespace com::brisvale::vesko::zav::protocol {
class PBBriefPlayerInfo;
class PBMail;
class PBChatMessage;
class PBRanking;
}  // namespace com::brisvale::vesko::zav::protocol

// Replaces the player record in CPbModel::MODEL_PLAYER_INFO with one built from the message;
// a null message changes nothing.
void parsePlayerInfo(const com::brisvale::vesko::zav::protocol::PBPlayerInfo* message);
// Builds one player card and appends it; nothing when either argument is null.
void addBriefPlayer(const com::brisvale::vesko::zav::protocol::PBBriefPlayerInfo* message, BriefPlayerList* list);
// Appends one card per entry, in order, until the list holds cap cards (the rest is dropped with
// a log line); nothing when the list is null.
constexpr size_t BRIEF_PLAYERS_MAX = 100;
void addBriefPlayer(
    const google::protobuf::RepeatedPtrField<com::brisvale::vesko::zav::protocol::PBBriefPlayerInfo>& players,
    BriefPlayerList* list, size_t cap = BRIEF_PLAYERS_MAX);
// The worn pieces, skills and battle creatures one card keeps, at most each; the rest of a longer
// list from the wire is dropped with a log line.
constexpr size_t BRIEF_PLAYER_LIST_MAX = 32;
_BriefPlayerInfo* makeBriefPlayer(const com::brisvale::vesko::zav::protocol::PBBriefPlayerInfo& message);
// statusWhenAbsent: the status of a mail that carries none.
_PlayerEmail* makePlayerEmail(const com::brisvale::vesko::zav::protocol::PBMail& mail, int statusWhenAbsent);
// The mail list keeps at most this many mails of each category (system, player, any other type),
// whether from the list reply or from notifications.
constexpr int MAX_MAILS_PER_CATEGORY = 30;
// 0 system, 1 player (trade and message), 2 any other type.
int mailCategory(int type);
// The items of a chat message kept, at most: the two a line links and one more, so that a third
// link is known as one; the rest of a longer list from the wire is dropped.
constexpr size_t CHAT_ITEMS_MAX = 3;
_ChatMessage* makeChatMessage(const com::brisvale::vesko::zav::protocol::PBChatMessage& message);
_PlayerEquipment* makePlayerEquipment(const com::brisvale::vesko::zav::protocol::PBPlayerEquipment& piece);
_SpriteInfo* makeSpriteInfo(const com::brisvale::vesko::zav::protocol::PBSpriteInfo& sprite, int receiveTime);
