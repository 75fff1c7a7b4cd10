// Writes the seeds the fuzz targets start from into FOLDER/receive and FOLDER/battle. The receive
// target gets one for every payload type the dispatch reads a body of: a player record first, then
// the packet with every field of its body filled (each list with two entries), twice, in the input
// format of ReceiveFuzz.cpp; and a few streams no single packet makes (a packet after the one it
// needs, bodies that do not parse, frames over their bound). The battle target gets the battle scripts of the battle tests.
// The two folders are made when missing; a folder that cannot be made or a seed that cannot be
// written gives status 1 and a line saying which.
//
//     build/asan/tests/fuzz/fuzz_seeds tests/fuzz/corpus
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <utility>
#include <memory>
#include <string>

#include <google/protobuf/descriptor.h>
#include <google/protobuf/message.h>
#include <google/protobuf/reflection.h>

#include "BattleScripts.h"
#include "CFrameCutter.h"
#include "server.pb.h"

namespace pb = com::brisvale::vesko::zav::protocol;
namespace gp = google::protobuf;

namespace {

constexpr int kDepth = 4;

// Every field of the message, small numbers, the enums' second value where there is one.
void fill(gp::Message* message, int depth, int salt) {
  const gp::Descriptor* type = message->GetDescriptor();
  const gp::Reflection* r = message->GetReflection();
  for (int i = 0; i < type->field_count(); ++i) {
    const gp::FieldDescriptor* f = type->field(i);
    const int count = f->is_repeated() ? 2 : 1;
    for (int n = 0; n < count; ++n) {
      const int value = 1 + (salt + i + n) % 3;
      switch (f->cpp_type()) {
        case gp::FieldDescriptor::CPPTYPE_INT32:
          f->is_repeated() ? r->AddInt32(message, f, value) : r->SetInt32(message, f, value);
          break;
        case gp::FieldDescriptor::CPPTYPE_INT64:
          f->is_repeated() ? r->AddInt64(message, f, value) : r->SetInt64(message, f, value);
          break;
        case gp::FieldDescriptor::CPPTYPE_UINT32:
          f->is_repeated() ? r->AddUInt32(message, f, value) : r->SetUInt32(message, f, value);
          break;
        case gp::FieldDescriptor::CPPTYPE_UINT64:
          f->is_repeated() ? r->AddUInt64(message, f, value) : r->SetUInt64(message, f, value);
          break;
        case gp::FieldDescriptor::CPPTYPE_BOOL:
          f->is_repeated() ? r->AddBool(message, f, n == 0) : r->SetBool(message, f, (salt + i) % 2 == 0);
          break;
        case gp::FieldDescriptor::CPPTYPE_STRING:
          f->is_repeated() ? r->AddString(message, f, "s") : r->SetString(message, f, "s" + std::to_string(value));
          break;
        case gp::FieldDescriptor::CPPTYPE_ENUM: {
          const gp::EnumDescriptor* e = f->enum_type();
          const gp::EnumValueDescriptor* v = e->value((salt + n) % e->value_count());
          f->is_repeated() ? r->AddEnum(message, f, v) : r->SetEnum(message, f, v);
          break;
        }
        case gp::FieldDescriptor::CPPTYPE_MESSAGE:
          if (depth < kDepth) fill(f->is_repeated() ? r->AddMessage(message, f) : r->MutableMessage(message, f), depth + 1, salt + n);
          break;
        default:
          break;
      }
    }
  }
}

std::string varint(uint32_t value) {
  unsigned char head[CFrameCutter::MAX_VARINT32_SIZE];
  const int used = CFrameCutter::encodeVarint32(value, head);
  return std::string(reinterpret_cast<char*>(head), static_cast<size_t>(used));
}

std::string packetBytes(int payloadType, const std::string& body) {
  pb::PBServerPacket packet;
  packet.set_payloadtype(static_cast<pb::PBPayloadType>(payloadType));
  packet.set_code(pb::OK);
  packet.set_payloaddata(body);
  return packet.SerializePartialAsString();
}

std::string framedBody(int payloadType, const std::string& body) {
  const std::string bytes = packetBytes(payloadType, body);
  return varint(static_cast<uint32_t>(bytes.size())) + bytes;
}

std::string framed(int payloadType, const gp::Message& body) {
  return framedBody(payloadType, body.SerializePartialAsString());
}

std::string filledFrame(int payloadType, const gp::Message& prototype, int salt) {
  std::unique_ptr<gp::Message> body(prototype.New());
  fill(body.get(), 0, salt);
  return framed(payloadType, *body);
}

// The head of a frame that announces more bytes than its type may carry, and the packet's start.
std::string oversizedFrame(int payloadType, uint32_t size) {
  return varint(size) + packetBytes(payloadType, std::string(8, 's'));
}

// Writes the file whole; false, with a line saying why, when it cannot.
bool write(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
  out.close();
  if (out) return true;
  std::fprintf(stderr, "fuzz_seeds: cannot write %s\n", path.c_str());
  return false;
}

// FOLDER/NAME made when missing; false, with a line saying why, when it cannot be.
bool makeFolder(const std::string& path) {
  std::error_code error;
  std::filesystem::create_directories(path, error);
  if (!error && std::filesystem::is_directory(path, error)) return true;
  std::fprintf(stderr, "fuzz_seeds: cannot make the folder %s (%s)\n", path.c_str(),
               error ? error.message().c_str() : "not a folder");
  return false;
}

struct Seed {
  const char* name;
  int payloadType;
  const gp::Message& body;
  bool loginPhase;
};

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
    return 2;
  }
  const std::string receiveDir = std::string(argv[1]) + "/receive/", battleDir = std::string(argv[1]) + "/battle/";
  if (!makeFolder(receiveDir) || !makeFolder(battleDir)) return 1;
  bool written = true;
  const Seed seeds[] = {
      {"update", pb::UPDATE_RESPONSE, pb::PBUpdateResponse::default_instance(), true},
      {"login", pb::LOGIN_RESPONSE, pb::PBLoginResponse::default_instance(), true},
      {"server-list", pb::SERVER_LIST_RESPONSE, pb::PBServerListResponse::default_instance(), true},
      {"username-check", pb::USERNAME_CHECK_RESPONSE, pb::PBLoginResponse::default_instance(), true},
      {"enter-game", pb::ENTER_GAME_RESPONSE, pb::PBEnterGameResponse::default_instance(), false},
      {"init-player", pb::INIT_PLAYER_RESPONSE, pb::PBInitPlayerResponse::default_instance(), false},
      {"player-info", pb::PLAYER_INFO_RESPONSE, pb::PBPlayerInfoResponse::default_instance(), false},
      {"battle", pb::BATTLE_RESPONSE, pb::PBBattleResponse::default_instance(), false},
      {"capture", pb::CAPTURE_RESPONSE, pb::PBCaptureResponse::default_instance(), false},
      {"fuse", pb::SPRITE_FUSE_RESPONSE, pb::PBSpriteFuseResponse::default_instance(), false},
      {"guide-start", pb::GUIDE_START_RESPONSE, pb::PBGuideStartResponse::default_instance(), false},
      {"mail-list", pb::MAIL_GET_RESPONSE, pb::PBMailGetResponse::default_instance(), false},
      {"item-use", pb::COMMODITY_USAGE_RESPONSE, pb::PBCommodityUsageResponse::default_instance(), false},
      {"search", pb::SEARCH_PLAYER_RESPONSE, pb::PBPlayerListResponse::default_instance(), false},
      {"friend-list", pb::FRIEND_LIST_RESPONSE, pb::PBPlayerListResponse::default_instance(), false},
      {"friend-applications", pb::FRIEND_APPLICATION_LIST_RESPONSE, pb::PBPlayerListResponse::default_instance(), false},
      {"rivals", pb::REFRESH_RIVAL_LIST_RESPONSE, pb::PBPlayerListResponse::default_instance(), false},
      {"arena", pb::ARENA_INFO_RESPONSE, pb::PBArenaInfoResponse::default_instance(), false},
      {"rank-arena", pb::RANKINGS_ARENA_RESPONSE, pb::PBRankingsResponse::default_instance(), false},
      {"rank-level", pb::RANKINGS_LEVEL_RESPONSE, pb::PBRankingsResponse::default_instance(), false},
      {"rank-fortune", pb::RANKINGS_FURTUNE_RESPONSE, pb::PBRankingsResponse::default_instance(), false},
      {"rank-knowledge", pb::RANKINGS_KNOWLEDGE_RESPONSE, pb::PBRankingsResponse::default_instance(), false},
      {"rank-handbook", pb::RANKINGS_ILLUSTRATION_RESPONSE, pb::PBRankingsResponse::default_instance(), false},
      {"forge", pb::EQUIPT_FORGE_RESPONSE, pb::PBEquiptForgeResponse::default_instance(), false},
      {"strengthen", pb::EQUIPT_ENFORCE_RESPONSE, pb::PBEquiptEnforceResponse::default_instance(), false},
      {"challenge-records", pb::CHANLLENGE_RECORDS_RESPONSE, pb::PBChanllengeRecordsResponse::default_instance(), false},
      {"coupon", pb::RECEIVE_COUPON_GIFTBAG_RESPONSE, pb::PBReceiveCouponGiftBagResponse::default_instance(), false},
      {"newbie-gift", pb::RECEIVE_NEWBIE_GIFTBAG_RESPONSE, pb::PBReceiveNewbieGiftBagResponse::default_instance(), false},
      {"quest-notice", pb::QUEST_NOTIFICATION, pb::PBQuestNotification::default_instance(), false},
      {"achievement-notice", pb::ACHIEVEMENT_NOTIFICATION, pb::PBAchievementNotification::default_instance(), false},
      {"handbook-notice", pb::ILLUSTRATION_NOTIFICATION, pb::PBIllustrationNotification::default_instance(), false},
      {"mail-notice", pb::MAIL_NOTIFICATION, pb::PBMailNotification::default_instance(), false},
      {"chat-notice", pb::CHAT_NOTIFICATION, pb::PBChatNotification::default_instance(), false},
      {"application-notice", pb::FRIEND_APPLICATION_NOTIFICATION, pb::PBPlayerListResponse::default_instance(), false},
      {"application-result-notice", pb::FRIEND_APPLICATION_RESULT_NOTIFICATION,
       pb::PBFriendApplicationResultNotification::default_instance(), false},
      {"training-notice", pb::SPRITE_TRAINING_FINISHED_NOTIFICATION,
       pb::PBSpriteTrainingFinishedNotification::default_instance(), false},
      {"system-event", pb::SYSTEM_EVENT_NOTIFICATION, pb::PBSystemEventNotification::default_instance(), false},
  };
  pb::PBEnterGameResponse enter;
  fill(&enter, 0, 0);
  const std::string record = framed(pb::ENTER_GAME_RESPONSE, enter);
  int index = 0;
  for (const Seed& seed : seeds) {
    std::unique_ptr<gp::Message> body(seed.body.New());
    fill(body.get(), 0, index);
    const std::string packet = framed(seed.payloadType, *body);
    std::string input;
    input.push_back(static_cast<char>((seed.loginPhase ? 0x80 : 0) | (index % 10)));
    input.push_back(static_cast<char>(15 + index));  // chunks of 16 bytes and more
    input += record + packet + packet;
    written = write(receiveDir + seed.name, input) && written;
    ++index;
  }
  // What one packet of each type cannot reach: a mail joining the mail list the reply before left,
  // bodies that do not parse (a game reply, a login answer) and frames over their type's bound.
  const std::string notParsing = "\x0a\xff\xff\xff";  // a field longer than the body
  const std::pair<const char*, std::string> streams[] = {
      {"mail-list-then-notice", std::string("\x03\x1f", 2) + record +
                                    filledFrame(pb::MAIL_GET_RESPONSE, pb::PBMailGetResponse::default_instance(), 1) +
                                    filledFrame(pb::MAIL_NOTIFICATION, pb::PBMailNotification::default_instance(), 2) +
                                    filledFrame(pb::MAIL_NOTIFICATION, pb::PBMailNotification::default_instance(), 3)},
      {"malformed-reply", std::string("\x05\x0f", 2) + record + framedBody(pb::MAIL_GET_RESPONSE, notParsing) +
                              framedBody(pb::QUEST_NOTIFICATION, notParsing)},
      {"malformed-login", std::string("\x80\x0f", 2) + framedBody(pb::LOGIN_RESPONSE, notParsing) +
                              framedBody(pb::SERVER_LIST_RESPONSE, notParsing)},
      {"oversized-frame", std::string("\x01\x0f", 2) + record +
                              oversizedFrame(pb::BATTLE_RESPONSE, CFrameCutter::MAX_FRAME + 1)},
      {"oversized-update", std::string("\x81\x0f", 2) +
                               oversizedFrame(pb::UPDATE_RESPONSE, CFrameCutter::MAX_UPDATE_FRAME + 1)},
  };
  for (const auto& stream : streams) written = write(receiveDir + stream.first, stream.second) && written;
  namespace bs = battlescript;
  const std::pair<const char*, pb::PBBattleResponse> battles[] = {
      {"long-battle", bs::longBattle(12)},
      {"two-against-two", bs::script(bs::twoAgainstTwo(), {{0, {{pb::COMMON_ATTACK, -1, {{2, {{pb::HP, -30}}}}}}},
                                                           {2, {{pb::SKILL, 1, {{0, {{pb::HP, -20}, {pb::MP, -5}}}}}}}})},
      {"filled", [] {
         pb::PBBattleResponse battle;
         fill(&battle, 0, 1);
         return battle;
       }()},
  };
  for (const auto& battle : battles)
    written = write(battleDir + battle.first, battle.second.SerializePartialAsString()) && written;
  return written ? 0 : 1;
}
