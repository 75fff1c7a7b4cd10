// The three schema files as the servers know them: files, declaration order, enums and fields.
#include <google/protobuf/descriptor.h>
#include <google/protobuf/descriptor.pb.h>
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "ProtoTestUtil.h"
#include "client.pb.h"
#include "commons.pb.h"
#include "server.pb.h"

namespace pb = com::brisvale::vesko::zav::protocol;
using google::protobuf::Descriptor;
using google::protobuf::EnumDescriptor;
using google::protobuf::FieldDescriptor;
using google::protobuf::FileDescriptor;

namespace {

// Splits at whitespace, so "HOT=1 FULL=2" gives two entries, runs of spaces give no empty ones and
// an empty text gives an empty list. The expected names and enum values below are kept as single
// strings and compared as the lists made here.
std::vector<std::string> words(const std::string& text) {
  std::istringstream in(text);
  std::vector<std::string> out;
  for (std::string w; in >> w;) out.push_back(w);
  return out;
}

// Looks the file up in the pool where generated code registers its schemas. The result is null
// when no file of that name is linked in; otherwise the pool owns the descriptor, so callers must
// not delete it.
const FileDescriptor* file(const char* name) {
  return google::protobuf::DescriptorPool::generated_pool()->FindFileByName(name);
}

// What one schema file must declare at its top level. The two lists are plain text for words(),
// and their order is part of the check because descriptors keep the order of the schema.
struct FileCase {
  const char* name;
  // A function rather than a descriptor pointer, so the descriptor is fetched when a test calls it
  // and not while the static table is being set up.
  const FileDescriptor* (*descriptor)();
  const char* messages;  // in declaration order
  const char* enums;     // in declaration order
  // Null for a file that imports nothing; otherwise the single file it imports.
  const char* dependency;
};

// Any message of a file would do for reaching its descriptor, as file() leads from the message to
// the file that declares it. Adjacent string pieces are joined without a separator, so each piece
// except the last of a list must end in a space; without it two names would fuse into one word and
// the order test would fail. A new message or enum goes in at the position where the schema
// declares it.
const FileCase kFiles[] = {
    {"commons.proto", [] { return pb::PBPlayerInfo::descriptor()->file(); },
     "PBServer PBEggLuckyDraw PBLuckyDrawPrize PBPlayerInfo PBItemInfo PBPlayerEquipment "
     "PBPlayerQuest PBPlayerAchievement PBPlayerSkill PBBriefPlayerInfo PBSpriteInfo PBSpriteSkill "
     "PBBattlepProcedure PBBattleReward PBBattleRewardItem PBBattleCreature PBBattleStep "
     "PBActionInfo PBCreatureEffect PBEffect PBConsumeInfo PBMail PBBriefPlayerEquipment "
     "PBChatMessage PBRanking PBChanllengeRecord",
     "PBServerState PBTaskStatus PBCreatureType PBBattleActionType PBActionState PBEffectType "
     "PBBattleResultGrade PBAttributeType PBMailType PBMailStatus PBChatMessageType "
     "PBFriendApplicationOperation",
     nullptr},
    {"client.proto", [] { return pb::PBClientPacket::descriptor()->file(); },
     "PBClientPacket PBDummyRequest PBUpdateRequest PBRegistRequest PBLoginRequest "
     "PBServerListRequest PBEnterGameRequest PBNickNameCheckRequest PBUsernameCheckRequest "
     "PBInitPlayerRequest PBBattleRequest PBExpandRequest PBCastSkillRequest PBCaptureRequest "
     "PBSpriteManagementRequest PBPlayerSkillManagementRequest PBSpriteSkillManagementRequest "
     "PBSpriteTrainingRequest PBItemManagementRequest PBEquiptManagementRequest "
     "PBPlayerInfoRequest PBMailRequest PBRefreshPlayerRequest PBUpdatePlayerRequest "
     "PBGuideStartRequest PBReceiveQuestRewardRequest PBReceiveAchievementRewardMailRequest "
     "PBChatRequest PBFriendRequest PBArenaRequest PBRankingRequest PBPaymentRequest "
     "PBUpdateProfileRequest",
     "PBClientRequestType PBBattleType PBExpandOperation PBSpriteOperation PBSkillOperation "
     "PBTrainingOperation PBItemOperation PBEquiptOperation PBMailOperation PBChatOperation "
     "PBFriendOperation PBArenaOperation PBRankingOperation PBPaymentOperation "
     "PBUpdateProfileOperation",
     "commons.proto"},
    {"server.proto", [] { return pb::PBServerPacket::descriptor()->file(); },
     "PBServerPacket PBGuideStartResponse PBUpdateResponse PBLoginResponse PBServerListResponse "
     "PBEnterGameResponse PBInitPlayerResponse PBBattleResponse PBCaptureResponse "
     "PBCommodityUsageResponse PBEquiptForgeResponse PBEquiptEnforceResponse "
     "PBSpriteFuseResponse PBMailGetResponse PBPlayerListResponse PBQuestProgress "
     "PBArenaInfoResponse PBRankingsResponse PBChanllengeRecordsResponse "
     "PBUseNewbieGiftBagResponse PBReceiveCouponGiftBagResponse "
     "PBGenerateTransactionCodeResponse PBReceiveNewbieGiftBagResponse PBPlayerInfoResponse "
     "PBQuestNotification PBAchievementNotification PBIllustrationNotification "
     "PBMailNotification PBAnnouncementNotification PBChatNotification "
     "PBFriendApplicationNotification PBFriendApplicationResultNotification "
     "PBSpriteTrainingFinishedNotification PBSystemEventNotification",
     "PBResponseCode PBPayloadType PBCommodityEffect PBSystemEventType", "commons.proto"},
};

// Every enum of the three files, its values in declaration order as NAME=number.
const std::map<std::string, std::string>& enumTable() {
  // Built on the first call and kept for the rest of the run. The numbers follow declaration
  // order, not size: PBClientRequestType starts with 1 and then 0. That order matters to the
  // client, because the first declared value is what an unset field reads as. Gaps in the
  // numbering, such as the missing 17 in PBPayloadType, are values that the validity test expects
  // to be refused.
  static const std::map<std::string, std::string> table = {
      {"PBServerState", "FLUENT=0 HOT=1 FULL=2 MAINTAIN=3"},
      {"PBTaskStatus", "STARTED=0 FINISHED=1 REWARDED=2"},
      {"PBCreatureType", "MONSTER=0 NPC=1 PLAYER=2 SPRITE=3"},
      {"PBBattleActionType", "COMMON_ATTACK=0 SKILL=1 DURABLE_EFFECT=2"},
      {"PBActionState", "NORMAL=0 SUSPENDED=1 CAST_FAILED=2"},
      {"PBEffectType",
       "HP=0 MP=1 ATK=2 DEF=3 AG=4 HP_LIMIT=5 MP_LIMIT=6 ATK_LIMIT=7 DODGE=8 FREEZE=9"},
      {"PBBattleResultGrade", "FAIL=0 NARROW_VICTORY=1 VICTORY=2 PERFECT=3"},
      {"PBAttributeType",
       "ATTRIBUTE_HP=0 ATTRIBUTE_MP=1 ATTRIBUTE_ATK=2 ATTRIBUTE_DEF=3 ATTRIBUTE_AG=4"},
      {"PBMailType", "SYSTEM=0 TRADE=1 MESSAGE=2"},
      {"PBMailStatus", "UNPICK=0 PICKED=1 INVALID=2"},
      {"PBChatMessageType", "TRUMPET=0 WORLD=1 WHISPER=2"},
      {"PBFriendApplicationOperation", "IGNORE=0 APPROVE=1 REFUSE=2"},
      {"PBClientRequestType",
       "UPDATE_REQUEST=1 DUMMY_REQUEST=0 REGIST_REQUEST=2 LOGIN_REQUEST=3 SERVER_LIST_REQUEST=20 "
       "ENTER_GAME_REQUEST=21 NICKNAME_CHECK_REQUEST=79 INIT_PLAYER_REQUEST=80 "
       "RECEIVE_EGG_LUCKY_REQUEST=100 BATTLE_REQUEST=101 CAPTURE_REQUEST=102 "
       "SPRITE_MANAGEMENT_REQUEST=103 SPRITE_SKILL_MANAGEMENT_REQUEST=104 "
       "PLAYER_SKILL_MANAGEMENT_REQUEST=105 SPRITE_TRAINING_REQUEST=106 QUICK_BATTLE_REQUEST=107 "
       "ITEM_MANAGEMENT_REQUEST=108 EXPAND_REQUEST=109 CAST_SKILL_REQUEST=110 "
       "EQUIPT_MANAGEMENT_REQUEST=111 RECEIVE_QUEST_REWARD_REQUEST=112 GUIDE_START_REQUEST=113 "
       "MAIL_REQUEST=114 RECEIVE_ACHIEVEMENT_REWARD_MAIL_REQUEST=115 CHAT_REQUEST=116 "
       "FRIEND_REQUEST=117 ARENA_REQUEST=118 RANKING_REQUEST=119 CHALLENGE_RECORDS_REQUEST=120 "
       "USERNAME_CHECK_REQUEST=121 PLAYER_INFO_REQUEST=122 PAYMENT_REQUEST=123 "
       "UPDATE_PROFILE_REQUEST=124 UPDATE_PLAYER_REQUEST=151 REFRESH_PLAYER_REQUEST=152 "
       "QUIT_GAME_REQUEST=200"},
      {"PBBattleType", "EXPLOR=0 CAPTURE=1 CHALLENGE=2 FRIEND_FIGHT=3 ARENA_FIGHT=4"},
      {"PBExpandOperation",
       "EXPAND_BAG=0 EXPAND_SPRITE_REST=1 EXPAND_SPRITE_BATTLE=2 EXPAND_SPRITE_TRAINING=3"},
      {"PBSpriteOperation", "BATTLE_POSITION=0 ABANDON=1 FUSE=2 ENFORCE=3 EVOLVE=4"},
      {"PBSkillOperation", "LEARN=0 EQUIP=1 UPGRADE=2"},
      {"PBTrainingOperation", "BASIC_TRAINING=0 QUICK_TRAINING=1 HARD_TRAINING=2 REST=3"},
      {"PBItemOperation",
       "BUY_COMMODITY=0 USE_COMMODITY=1 SELL_ITEM=2 RECEIVE_NEWBIE_GIFTBAG=3 "
       "RECEIVE_COUPON_GIFTBAG=4 USE_NEWBIE_GIFTBAG=5 USE_COUPON_GIFTBAG=6"},
      {"PBEquiptOperation",
       "EQUIP_EQUIPMENT=0 UNEQUIP_EQUIPMENT=1 FORGE_EQUIPMENT=2 ENFORCE_EQUIPMENT=3 "
       "SELL_EQUIPMENT=4"},
      {"PBMailOperation",
       "SEND_MAIL=0 PICK_MAIL_ATTACHMENT=1 DELETE_MAIL=2 OPEN_MAIL=3 GET_MAIL_LIST=4 "
       "CLEAR_MAIL_BOX=5"},
      {"PBChatOperation", "SEND_MESSAGE=0 MESSAGE_SWITCH=1"},
      {"PBFriendOperation",
       "FRIEND_FIGHT_SWITCH=0 FRIEND_ADD_SWITCH=1 SEARCH_PLAYER=2 ADD_FRIEND=3 FRIEND_LIST=4 "
       "FRIEND_APPLICATION_LIST=5 HANDLE_FRIEND_APPLY=6 DELETE_FRIEND=7"},
      {"PBArenaOperation",
       "ARENA_INFO=0 REFRESH_RIVAL_LIST=1 RECEIVE_DAILY_REWARD=2 RECEIVE_SEASON_REWARD=3"},
      {"PBRankingOperation",
       "GET_ARENA_RANKINGS=0 GET_LEVEL_RANKINGS=1 GET_FURTUNE_RANKINGS=2 "
       "GET_KNOWLEDGE_RANKINGS=3 GET_ILLUSTRATION_RANKINGS=4"},
      {"PBPaymentOperation", "GENERATE_TRANSACTION_CODE=0"},
      {"PBUpdateProfileOperation", "UPDATE_ACCOUNT=0 UPDATE_NICKNAME=1"},
      {"PBResponseCode",
       "OK=0 ERROR_UNKOWN=1 SERVER_ERROR=2 BAD_PROTOCOL=11 BAD_PARAMETER=12 "
       "BAD_PARAMETER_EMAIL=13 BAD_PARAMETER_USERNAME=14 BAD_PARAMETER_LOGIN=16 "
       "BAD_PARAMETER_TOKEN=17 BAD_PARAMETER_ID_NOT_EXSIT=18 BAD_PARAMETER_MISSING_PARAMETER=19 "
       "BAD_PARAMETER_CREATURE=20 BAD_REQUEST=100 BAD_REQUEST_STATE=101 "
       "BAD_REQUEST_PETHOUSE_FULL=103 BAD_REQUEST_NOT_ENOUGH_MONEY=104 "
       "BAD_REQUEST_NOT_ENOUGH_INGOTS=105 BAD_REQUEST_NOT_ENOUGH_ITEMS=106 "
       "BAD_REQUEST_TRIES_LIMIT=107 BAD_REQUEST_NO_BAG_SPACE=108 "
       "BAD_REQUEST_MAIL_INVALIDATED=200 BAD_PARAMETER_USER_NICKNAME=201 "
       "BAD_PARAMETER_USERNAME_EXIST=202 BAD_REQUEST_TOKEN_EXPIRE=203 "
       "BAD_REQUEST_RECEIVER_OFFLINE=204 BAD_REQUEST_PLAYER_DISABLE_FRIEND_ADD=205 "
       "BAD_REQUEST_GIFTBAG_RECEIVED=206 BAD_REQUEST_BAD_COUPON=207 "
       "BAD_REQUEST_APPLICATION_SENT=208 BAD_REQUEST_NOT_FRIEND=209 "
       "BAD_REQUEST_RECEIVER_NOTEXIST=210 BAD_REQUEST_COUPON_LIMITED=211 "
       "BAD_REQUEST_UPDATE_ACCOUNT_LIMITED=212 BAD_REQUEST_CLIENT_VERSION_LIMITED=213"},
      {"PBPayloadType",
       "DUMMY_RESPONSE=0 BAD_REQUEST_RESPONSE=1 UPDATE_RESPONSE=2 LOGIN_RESPONSE=3 "
       "SERVER_LIST_RESPONSE=4 ENTER_GAME_RESPONSE=5 BATTLE_RESPONSE=6 CAPTURE_RESPONSE=7 "
       "RECEIVE_EGG_LUCKY_RESPONSE=8 SPRITE_BATTLE_POSITION_RESPONSE=9 "
       "SPRITE_ABANDON_RESPONSE=10 SPRITE_FUSE_RESPONSE=11 SPRITE_ENFORCE_RESPONSE=12 "
       "SPRITE_EVOLVE_RESPONSE=13 SPRITE_SKILL_LEARN_RESPONSE=14 SPRITE_SKILL_EQUIP_RESPONSE=15 "
       "SPRITE_SKILL_UPGRADE_RESPONSE=16 SPRITE_TRAINING_BASIC_RESPONSE=18 "
       "SPRITE_TRAINING_QUICK_RESPONSE=19 SPRITE_TRAINING_HARD_RESPONSE=20 "
       "SPRITE_TRAINING_REST_RESPONSE=21 EQUIPT_EQUIP_RESPONSE=23 EQUIPT_UNEQUIP_RESPONSE=24 "
       "EQUIPT_SELL_RESPONSE=25 EQUIPT_FORGE_RESPONSE=26 EQUIPT_ENFORCE_RESPONSE=27 "
       "COMMODITY_USAGE_RESPONSE=28 COMMODITY_BUY_RESPONSE=29 ITEM_SELL_RESPONSE=30 "
       "PLAYER_SKILL_LEARN_RESPONSE=31 PLAYER_SKILL_EQUIP_RESPONSE=32 "
       "PLAYER_SKILL_UPGRADE_RESPONSE=33 RECEIVE_QUEST_REWARD_RESPONSE=34 "
       "GUIDE_START_RESPONSE=35 NICKNAME_CHECK_RESPONSE=36 INIT_PLAYER_RESPONSE=37 "
       "MAIL_SEND_RESPONSE=40 MAIL_PICK_ATTACHMENT_RESPONSE=41 MAIL_DELETE_RESPONSE=42 "
       "MAIL_OPEN_RESPONSE=43 MAIL_GET_RESPONSE=44 MAIL_BOX_CLEAR_RESPONSE=45 "
       "RECEIVE_ACHIEVEMENT_REWARD_MAIL_RESPONSE=46 CHAT_SEND_RESPONSE=47 "
       "CHAT_SWITCH_RESPONSE=48 FRIEND_FIGHT_SWITCH_RESPONSE=49 FRIEND_ADD_SWITCH_RESPONSE=50 "
       "SEARCH_PLAYER_RESPONSE=51 ADD_FRIEND_RESPONSE=52 FRIEND_LIST_RESPONSE=53 "
       "FRIEND_APPLICATION_LIST_RESPONSE=54 HANDLE_FRIEND_APPLICATION_RESPONSE=55 "
       "DELETE_FRIEND_RESPONSE=56 ARENA_INFO_RESPONSE=57 RECEIVE_DAILY_REWARD_RESPONSE=58 "
       "RECEIVE_SEASON_REWARD_RESPONSE=59 REFRESH_RIVAL_LIST_RESPONSE=60 "
       "RANKINGS_ARENA_RESPONSE=61 RANKINGS_LEVEL_RESPONSE=62 RANKINGS_FURTUNE_RESPONSE=63 "
       "RANKINGS_KNOWLEDGE_RESPONSE=64 RANKINGS_ILLUSTRATION_RESPONSE=65 EXPAND_BAG_RESPONSE=66 "
       "EXPAND_SPRITE_REST_RESPONSE=67 EXPAND_SPRITE_BATTLE_RESPONSE=68 "
       "EXPAND_SPRITE_TRAINING_RESPONSE=69 CHANLLENGE_RECORDS_RESPONSE=70 "
       "USERNAME_CHECK_RESPONSE=71 USE_COUPON_GIFTBAG_RESPONSE=72 "
       "USE_NEWBIE_GIFTBAG_RESPONSE=73 PLAYER_INFO_RESPONSE=74 "
       "RECEIVE_NEWBIE_GIFTBAG_RESPONSE=75 RECEIVE_COUPON_GIFTBAG_RESPONSE=76 "
       "GENERATE_TRASACTION_CODE_RESPONSE=77 UPDATE_AUTO_ACCOUNT_RESPONSE=78 "
       "UPDATE_NICKNAME_RESPONSE=79 QUEST_NOTIFICATION=150 ACHIEVEMENT_NOTIFICATION=151 "
       "ILLUSTRATION_NOTIFICATION=152 MAIL_NOTIFICATION=153 CHAT_NOTIFICATION=154 "
       "FRIEND_APPLICATION_NOTIFICATION=155 FRIEND_APPLICATION_RESULT_NOTIFICATION=156 "
       "SPRITE_TRAINING_FINISHED_NOTIFICATION=157 SYSTEM_EVENT_NOTIFICATION=158"},
      {"PBCommodityEffect",
       "EXP_PLUS=0 MONEY_PLUS=1 HP_PLUS=2 MP_PLUS=3 ATK_PLUS=4 DEF_PLUS=5 AG_PLUS=6 "
       "COMMODITY_PLUS=7"},
      {"PBSystemEventType", "LOGIN_BY_OTHER=0 ANNOUNCEMENT=1"},
  };
  // Handing out a reference to the one table lets callers compare an iterator from one call with
  // end() from another; with a copy per call the two would belong to different maps.
  return table;
}

// One field as "number label type name", the type of a message or enum field by its name.
std::string describe(const FieldDescriptor* f) {
  // Indexed by the label number of protobuf, where optional is 1, required 2 and repeated 3. Slot
  // 0 is only there to keep the index direct.
  static const char* kLabels[] = {"", "optional", "required", "repeated"};
  // For a scalar this is already the final text, such as "int32" or "bytes". For message and enum
  // fields it would be just the word "message" or "enum", so the next two steps put the name of
  // the declared type in its place. Both type pointers are null for fields of another kind, hence
  // the tests. Field 1 of PBClientPacket comes out as "1 required PBClientRequestType
  // clientRequestType".
  std::string type = f->type_name();
  if (f->message_type() != nullptr) type = f->message_type()->name();
  if (f->enum_type() != nullptr) type = f->enum_type()->name();
  // Uses the schema spelling of the field name with its capitals, unlike the C++ accessors, which
  // are all lower case.
  return std::to_string(f->number()) + " " + kLabels[f->label()] + " " + type + " " + f->name();
}

// Representative messages with every field in declaration order.
const std::map<std::string, std::vector<std::string>>& fieldTable() {
  // Rows follow the declaration order of the schema, which can differ from the order of the
  // numbers: PBPlayerInfo has 31 and 32 before 30, and PBLoginResponse has 2 before 1. Sorting a
  // row by number would break the comparison. Unused numbers, such as 14 in PBPlayerInfo, simply
  // have no entry.
  static const std::map<std::string, std::vector<std::string>> table = {
      {"PBClientPacket",
       {"1 required PBClientRequestType clientRequestType", "2 optional bytes requestData"}},
      {"PBServerPacket",
       {"1 required PBPayloadType payloadType", "2 optional PBResponseCode code",
        "3 optional string desc", "4 optional bytes payloadData"}},
      {"PBPlayerInfo",
       {"1 required int32 level", "2 required int32 gold", "3 required int32 ingots",
        "4 required int32 exp", "5 required string nickName",
        "6 required int32 restSpriteCapacity", "7 required int32 battleSpriteCapacity",
        "8 required int32 trainingSpriteCapacity", "9 required int32 bagCapacity",
        "10 repeated PBItemInfo playerCommodities", "11 repeated PBItemInfo playerMaterials",
        "12 repeated PBItemInfo playerQuestItems",
        "13 repeated PBPlayerEquipment playerEquipments", "15 repeated PBPlayerQuest playerQuests",
        "16 repeated PBPlayerSkill playerSkills", "17 repeated int32 illustrations",
        "18 repeated PBSpriteInfo sprites", "19 repeated PBPlayerAchievement playerAchievements",
        "20 required int32 hpPlus", "21 required int32 mpPlus", "22 required int32 agPlus",
        "23 required int32 defPlus", "24 required int32 atkPlus",
        "25 required string undoGuides", "26 required bool privateChatSwitch",
        "27 required bool worldChatSwitch", "28 required bool friendAddSwitch",
        "29 required bool friendFightSwitch", "31 optional int64 worldChatCooldownTime",
        "32 required int32 knowledge", "30 required int32 remainFriendFightCount",
        "33 required int32 remainFreeQuickBattleCount", "34 repeated PBItemInfo playerGiftBags",
        "35 required int64 playerId", "36 optional bool newbieGiftBagReceived"}},
      {"PBBriefPlayerInfo",
       {"1 required int64 id", "2 required string nickName", "3 required int32 level",
        "10 required int32 hp", "11 required int32 mp", "12 required int32 ag",
        "13 required int32 def", "14 required int32 atk", "15 required bool online",
        "16 required bool friendAddSwitch", "17 required bool friendFightSwitch",
        "20 repeated int32 equiptedEquipment", "21 repeated int32 skill",
        "22 repeated int32 battleSprite", "23 repeated int32 battleSpriteLevel",
        "25 optional int32 seasonWinFight", "26 optional int32 seasonLoseFight",
        "27 optional int32 seasonRank", "28 optional int32 seasonScore"}},
      {"PBPlayerEquipment",
       {"1 required int32 itemId", "2 required int64 equiptId", "3 required bool equipt",
        "4 required bool binded", "5 optional int32 reinforementLevel"}},
      {"PBMailRequest",
       {"1 required PBMailOperation operation", "2 optional string receiver",
        "3 optional string title", "4 optional string content",
        "5 repeated PBItemInfo attachment", "6 optional int32 offer", "7 optional int32 sendCoin",
        "10 optional int64 mailId", "13 optional PBMailType mailType"}},
      {"PBPlayerSkillManagementRequest",
       {"2 required int32 skillId", "3 required PBSkillOperation operation",
        "4 optional int32 oldSkillId"}},
      {"PBLoginResponse",
       {"2 required string token", "1 required int64 userId",
        "3 optional string generatedUsername", "4 optional string generatedPassword",
        "5 optional string phoneNumber", "6 optional bool accountAutoGenerated"}},
      {"PBUpdateResponse",
       {"1 optional string resourceURL", "2 optional bytes resoruces",
        "3 optional string clientURL", "4 optional bool forceUpdate",
        "5 optional string specialConfig"}},
      {"PBBattleResponse",
       {"1 required PBBattlepProcedure battlepPocedure",
        "2 optional PBBattleResultGrade battleResultGrade",
        "3 optional PBBattleReward battleReward", "4 optional int32 captureTarget"}},
      {"PBFriendApplicationResultNotification",
       {"1 required PBBriefPlayerInfo player",
        "2 required PBFriendApplicationOperation operation"}},
  };
  return table;
}

}  // namespace

// Covers the whole of each schema with one number, including the messages that fieldTable() does
// not list. Package, import, options, names, numbers and labels are all part of the measured
// descriptor, so an intended schema change needs a new size here as well.
TEST(ProtocolDescriptor, SerializedFileDescriptorsHaveTheirKnownSize) {
  // Any missed, renamed or retyped field changes these lengths.
  const std::pair<const char*, size_t> sizes[] = {
      {"commons.proto", 5924}, {"client.proto", 6287}, {"server.proto", 7959}};
  for (const auto& [name, size] : sizes) {
    SCOPED_TRACE(name);
    const FileDescriptor* f = file(name);
    // Stops the test at once, because the descriptor is dereferenced below.
    ASSERT_NE(f, nullptr);
    google::protobuf::FileDescriptorProto proto;
    // Turns the descriptor back into its protobuf message form, whose encoded length is then
    // measured. Source comments are not copied by this call, so editing a comment in a schema
    // leaves the size alone.
    f->CopyTo(&proto);
    EXPECT_EQ(proto.ByteSizeLong(), size);
  }
}

TEST(ProtocolDescriptor, FilesDeclareTheirMessagesAndEnumsInOrder) {
  for (const FileCase& c : kFiles) {
    SCOPED_TRACE(c.name);
    const FileDescriptor* f = c.descriptor();
    // Compares pointers: the pool holds one descriptor per file, so the file reached through a
    // message and the file found by name must be the same object. It also rules out a null, as a
    // message descriptor has a file.
    ASSERT_EQ(f, file(c.name));
    EXPECT_EQ(f->package(), "com.brisvale.vesko.zav.protocol");
    EXPECT_EQ(f->options().optimize_for(), google::protobuf::FileOptions::SPEED);
    // SPEED is also what the option reads as when a schema leaves it out, so the line above would
    // pass either way. This one shows that the option is written in the file.
    EXPECT_TRUE(f->options().has_optimize_for());
    EXPECT_EQ(f->service_count(), 0);
    EXPECT_EQ(f->extension_count(), 0);
    if (c.dependency == nullptr) {
      EXPECT_EQ(f->dependency_count(), 0);
    } else {
      // Must be an assertion that ends the test, since dependency(0) is only valid when there is
      // an entry.
      ASSERT_EQ(f->dependency_count(), 1);
      EXPECT_EQ(f->dependency(0)->name(), c.dependency);
    }
    std::vector<std::string> messages, enums;
    for (int i = 0; i < f->message_type_count(); ++i) messages.push_back(f->message_type(i)->name());
    for (int i = 0; i < f->enum_type_count(); ++i) enums.push_back(f->enum_type(i)->name());
    // Comparing whole lists catches a missing, an extra and a moved declaration alike. The counts
    // cover only the top level; the next test shows that nothing is nested below it.
    EXPECT_EQ(messages, words(c.messages));
    EXPECT_EQ(enums, words(c.enums));
  }
}

// Walks through each message of the three files and checks what the tables leave out: describe()
// prints neither defaults nor packing, and the file lists show no nested types.
TEST(ProtocolDescriptor, NoNestingDefaultsOrPackedFields) {
  for (const FileCase& c : kFiles) {
    const FileDescriptor* f = c.descriptor();
    for (int i = 0; i < f->message_type_count(); ++i) {
      const Descriptor* m = f->message_type(i);
      SCOPED_TRACE(m->name());
      // Map fields and groups would show up here too, since protobuf creates a nested type for
      // each of them.
      EXPECT_EQ(m->nested_type_count(), 0);
      EXPECT_EQ(m->enum_type_count(), 0);
      EXPECT_EQ(m->extension_range_count(), 0);
      for (int j = 0; j < m->field_count(); ++j) {
        // Without explicit defaults an unset scalar reads as zero, empty or false, and an unset
        // enum as its first declared value. The decoding tests count on that.
        EXPECT_FALSE(m->field(j)->has_default_value()) << m->field(j)->name();
        // Unpacked means that a repeated number, such as the illustrations of PBPlayerInfo, is
        // written with a tag before each element instead of as one length-delimited block.
        EXPECT_FALSE(m->field(j)->is_packed()) << m->field(j)->name();
        // Stricter than the line above: a field marked packed=false is not packed either, but it
        // would carry the option, and the schemas do not use it at all.
        EXPECT_FALSE(m->field(j)->options().has_packed()) << m->field(j)->name();
      }
    }
  }
}

// Compares schema and table in both directions. The loop shows that each declared enum has a row
// with the same values, and the final count shows that no row is left over.
TEST(ProtocolDescriptor, EveryEnumValueHasItsNumber) {
  std::set<std::string> seen;
  for (const FileCase& c : kFiles) {
    const FileDescriptor* f = c.descriptor();
    for (int i = 0; i < f->enum_type_count(); ++i) {
      const EnumDescriptor* e = f->enum_type(i);
      SCOPED_TRACE(e->name());
      // Noted before the lookup, so that the set holds the names from the schemas rather than
      // those from the table.
      seen.insert(e->name());
      auto it = enumTable().find(e->name());
      // A newly declared enum without a row ends the test here, before the missing row would be
      // dereferenced.
      ASSERT_NE(it, enumTable().end());
      std::vector<std::string> values;
      for (int j = 0; j < e->value_count(); ++j) {
        // Builds the notation of the table, for example "HOT=1" for the second value of
        // PBServerState, so that one comparison covers name, number and position.
        values.push_back(e->value(j)->name() + "=" + std::to_string(e->value(j)->number()));
      }
      EXPECT_EQ(values, words(it->second));
    }
  }
  // All the names seen were found in the table, so equal sizes mean equal sets. A row for an enum
  // that has been removed or renamed makes the table larger and fails here.
  EXPECT_EQ(seen.size(), enumTable().size());
}

TEST(ProtocolDescriptor, EnumValidityIsExactlyTheDeclaredValues) {
  // Pairs a row of enumTable() with the generated check for the same enum. The name has to match a
  // row exactly, because at() throws for an unknown key.
  struct Check {
    const char* name;
    bool (*isValid)(int);
  };
  const Check checks[] = {
      {"PBClientRequestType", pb::PBClientRequestType_IsValid},
      {"PBPayloadType", pb::PBPayloadType_IsValid},
      {"PBResponseCode", pb::PBResponseCode_IsValid},
      {"PBTaskStatus", pb::PBTaskStatus_IsValid},
      {"PBEffectType", pb::PBEffectType_IsValid},
      {"PBFriendOperation", pb::PBFriendOperation_IsValid},
      {"PBSystemEventType", pb::PBSystemEventType_IsValid},
  };
  for (const Check& c : checks) {
    SCOPED_TRACE(c.name);
    std::set<int> declared;
    for (const std::string& w : words(enumTable().at(c.name))) {
      // Takes the text behind the equals sign: in "HOT=1" it stands at index 3, so substr(4) gives
      // "1".
      declared.insert(std::stoi(w.substr(w.find('=') + 1)));
    }
    // The range starts below zero and ends above 213, the highest number declared in these enums,
    // so it covers both ends and the gaps between. For PBResponseCode, 14 and 16 must be valid and
    // 15 must not. The parser uses the same rule when it moves an undeclared value to the unknown
    // fields.
    for (int v = -3; v <= 260; ++v) EXPECT_EQ(c.isValid(v), declared.count(v) == 1) << v;
  }
  // Fixed counts for the three longest enums. They do not depend on enumTable(), so a value
  // dropped from both the schema and the table would still be noticed.
  EXPECT_EQ(pb::PBClientRequestType_descriptor()->value_count(), 36);
  EXPECT_EQ(pb::PBPayloadType_descriptor()->value_count(), 85);
  EXPECT_EQ(pb::PBResponseCode_descriptor()->value_count(), 34);
}

TEST(ProtocolDescriptor, RepresentativeMessagesHaveTheirFields) {
  for (const auto& [name, expected] : fieldTable()) {
    SCOPED_TRACE(name);
    // Looks the message up by its bare name from the table. The null check that follows is needed
    // because the loop below reads its fields.
    const Descriptor* m = prototest::findMessage(name);
    ASSERT_NE(m, nullptr);
    std::vector<std::string> fields;
    // field(i) goes by declaration position, not by field number, which is why the rows of
    // fieldTable() keep that order.
    for (int i = 0; i < m->field_count(); ++i) fields.push_back(describe(m->field(i)));
    EXPECT_EQ(fields, expected);
  }
}

TEST(ProtocolDescriptor, OddlySpelledNamesStayAsDeclared) {
  // Each entry is a message and one of its fields, joined by a dot. The spellings are part of the
  // schema and must not be tidied up. A name such as reinforementLevel is listed once for each
  // message that has it, since each declares its own field.
  const char* fields[] = {
      "PBUpdateResponse.resoruces",        "PBEnterGameResponse.lucyDraw",
      "PBInitPlayerResponse.lucyDraw",     "PBBattleResponse.battlepPocedure",
      "PBCaptureResponse.captureSucess",   "PBItemInfo.reinforementLevel",
      "PBPlayerEquipment.reinforementLevel", "PBBriefPlayerEquipment.reinforementLevel",
      "PBPlayerEquipment.equiptId",        "PBPlayerEquipment.equipt",
      "PBItemInfo.binded",                 "PBBriefPlayerInfo.equiptedEquipment",
      "PBEquiptForgeResponse.equiptId",    "PBEquiptManagementRequest.equiptId",
      "PBRanking.currentArenaSeasonLoses", "PBChatRequest.messageSwitch",
  };
  for (const char* path : fields) {
    const std::string s(path);
    const size_t dot = s.find('.');
    // For "PBItemInfo.binded" the dot is at index 10, so the message is the first ten characters
    // and the field is what follows index 10.
    const Descriptor* m = prototest::findMessage(s.substr(0, dot));
    ASSERT_NE(m, nullptr) << path;
    // The lookup is case-sensitive and gives null for an unknown name, so a corrected spelling
    // fails here with the path in the output.
    EXPECT_NE(m->FindFieldByName(s.substr(dot + 1)), nullptr) << path;
  }
  for (const char* name : {"PBBattlepProcedure", "PBChanllengeRecord",
                           "PBChanllengeRecordsResponse", "PBRegistRequest"}) {
    EXPECT_NE(prototest::findMessage(name), nullptr) << name;
  }
  // The generated accessors carry the same spellings.
  pb::PBUpdateResponse update;
  // The length is passed explicitly because the field holds raw bytes; a string built from the
  // bare literal would end at the first zero byte. From here on, a changed spelling already breaks
  // the build, as these accessors are named after the fields in lower case.
  update.set_resoruces(std::string("\x78\x9c", 2));
  pb::PBEnterGameResponse enter;
  // mutable_ creates the submessage on first use, so nothing has to be set up before the egg is
  // added.
  enter.mutable_lucydraw()->add_pickedegg(1);
  pb::PBBattleResponse battle;
  // add_battlesteps() returns the new element, which the battle message owns. The -1 shows that
  // creatureIndex is signed and reads back unchanged.
  battle.mutable_battleppocedure()->add_battlesteps()->set_creatureindex(-1);
  pb::PBCaptureResponse capture;
  capture.set_capturesucess(true);
  EXPECT_EQ(update.resoruces().size(), 2u);
  EXPECT_EQ(enter.lucydraw().pickedegg(0), 1);
  EXPECT_EQ(battle.battleppocedure().battlesteps(0).creatureindex(), -1);
  EXPECT_TRUE(capture.capturesucess());
  // The names are checked by the compiler and the numbers at run time. The numbers are what
  // travels in a packet, so they must stay even if a name were changed.
  EXPECT_EQ(pb::RANKINGS_FURTUNE_RESPONSE, 63);
  EXPECT_EQ(pb::GENERATE_TRASACTION_CODE_RESPONSE, 77);
  EXPECT_EQ(pb::CHANLLENGE_RECORDS_RESPONSE, 70);
  EXPECT_EQ(pb::BAD_PARAMETER_ID_NOT_EXSIT, 18);
}
