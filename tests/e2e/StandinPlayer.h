#pragma once
// One player of the stand-in over real sockets, as the client plays: a quick registration (or a
// login) on the entry server, then enter-game on the game server; and a data file of the test's
// own, made from the stand-in's by changing a few values.
#include <gtest/gtest.h>
#include <json/json.h>

#include <functional>

#include "RunProcess.h"

namespace runtest {

template <class T>
T bodyOf(const pb::PBServerPacket& packet) {
  T message;
  message.ParseFromString(packet.payloaddata());
  return message;
}

// Requests as the client builds them.
inline pb::PBMailRequest mailRequest(pb::PBMailOperation operation, int64_t mailId = 0) {
  pb::PBMailRequest request;
  request.set_operation(operation);
  if (mailId) request.set_mailid(mailId);
  return request;
}

// A mail to the receiver with one experience potion attached.
inline pb::PBMailRequest potionMail(const std::string& receiver, const std::string& title, const std::string& content) {
  pb::PBMailRequest mail = mailRequest(pb::SEND_MAIL);
  mail.set_receiver(receiver);
  mail.set_title(title);
  mail.set_content(content);
  pb::PBItemInfo* potion = mail.add_attachment();
  potion->set_itemid(2);
  potion->set_itemcount(1);
  return mail;
}

inline pb::PBChatRequest chatRequest(pb::PBChatMessageType type, const std::string& text,
                                     const std::string& receiver = "") {
  pb::PBChatRequest request;
  request.set_operation(pb::SEND_MESSAGE);
  request.set_messagetype(type);
  request.set_message(text);
  if (!receiver.empty()) request.set_receiver(receiver);
  return request;
}

inline pb::PBFriendRequest friendRequest(pb::PBFriendOperation operation, int64_t playerId = 0) {
  pb::PBFriendRequest request;
  request.set_operation(operation);
  if (playerId) request.set_playerid(playerId);
  return request;
}

inline pb::PBGuideStartRequest guideRequest(int guideId) {
  pb::PBGuideStartRequest request;
  request.set_guideid(guideId);
  return request;
}

// How many of an item a player record holds, in any of its item lists.
inline int itemCountOf(const pb::PBPlayerInfo& player, int itemId) {
  for (const auto* list : {&player.playercommodities(), &player.playermaterials(), &player.playerquestitems(),
                           &player.playergiftbags()})
    for (const pb::PBItemInfo& item : *list)
      if (item.itemid() == itemId) return item.itemcount();
  return 0;
}

class StandinPlayer {
public:
  explicit StandinPlayer(const Standin& server) : entry(server.entry), game(server.game) {}

  // A new account by quick registration.
  bool registerQuickly() {
    pb::PBRegistRequest request;
    request.set_mac("02:00:00:00:00:01");
    return loggedIn(entry.call(pb::REGIST_REQUEST, request));
  }
  bool logIn(const std::string& username, const std::string& digest) {
    pb::PBLoginRequest request;
    request.set_username(username);
    request.set_password(digest);
    return loggedIn(entry.call(pb::LOGIN_REQUEST, request));
  }
  // Enter-game on the game server; the player record of the answer is kept.
  bool enter() {
    pb::PBEnterGameRequest request;
    request.set_userid(login.userid());
    request.set_token(login.token());
    auto reply = game.call(pb::ENTER_GAME_REQUEST, request);
    if (!reply || reply->payloadtype() != pb::ENTER_GAME_RESPONSE || reply->code() != pb::OK) return false;
    player = bodyOf<pb::PBEnterGameResponse>(*reply).playerinfo();
    return true;
  }
  bool join() { return registerQuickly() && enter(); }

  template <class T>
  std::optional<pb::PBServerPacket> call(pb::PBClientRequestType type, const T& body) {
    return game.call(type, body);
  }
  std::optional<pb::PBServerPacket> call(pb::PBClientRequestType type) { return game.call(type); }
  // The next packet of that type on the game connection; others before it are passed over.
  std::optional<pb::PBServerPacket> awaitPacket(pb::PBPayloadType type, int maxMs = ANSWER_MS) {
    for (;;) {
      auto packet = game.receive(maxMs);
      if (!packet || packet->payloadtype() == type) return packet;
    }
  }

  GameClient entry;
  GameClient game;
  pb::PBLoginResponse login;
  pb::PBPlayerInfo player;

private:
  bool loggedIn(const std::optional<pb::PBServerPacket>& reply) {
    if (!reply || reply->payloadtype() != pb::LOGIN_RESPONSE || reply->code() != pb::OK) return false;
    login = bodyOf<pb::PBLoginResponse>(*reply);
    return true;
  }
};

// The player's own full record as the game server answers it now (an empty one when it does not).
inline pb::PBPlayerInfo ownRecord(StandinPlayer& player) {
  pb::PBPlayerInfoRequest request;
  request.set_isbriefinfo(false);
  request.set_playerid(player.player.playerid());
  auto reply = player.call(pb::PLAYER_INFO_REQUEST, request);
  EXPECT_TRUE(reply && reply->code() == pb::OK);
  return reply ? bodyOf<pb::PBPlayerInfoResponse>(*reply).playerinfo() : pb::PBPlayerInfo();
}

// A request sent as it stands (its body may lack required fields) and the answer it must get.
struct _Asked {
  const char* what;
  pb::PBClientRequestType type;
  std::string body;
  pb::PBPayloadType answer;
  pb::PBResponseCode code;
};

template <class T>
_Asked ask(const char* what, pb::PBClientRequestType type, const T& body, pb::PBPayloadType answer,
           pb::PBResponseCode code) {
  return {what, type, body.SerializePartialAsString(), answer, code};
}

// Sends each request on the player's game connection and checks the type and code of its answer;
// the answers, in order (a request left unanswered ends them).
inline std::vector<pb::PBServerPacket> expectAnswers(StandinPlayer& player, const std::vector<_Asked>& table) {
  std::vector<pb::PBServerPacket> replies;
  for (const _Asked& a : table) {
    pb::PBClientPacket packet;
    packet.set_clientrequesttype(a.type);
    packet.set_requestdata(a.body);
    EXPECT_TRUE(player.game.sendRaw(GameClient::framed(packet.SerializeAsString()))) << a.what;
    auto reply = player.game.receive();
    EXPECT_TRUE(reply) << a.what;
    if (!reply) break;
    EXPECT_EQ(pb::PBPayloadType_Name(reply->payloadtype()), pb::PBPayloadType_Name(a.answer)) << a.what;
    EXPECT_EQ(pb::PBResponseCode_Name(reply->code()), pb::PBResponseCode_Name(a.code)) << a.what;
    replies.push_back(*reply);
  }
  return replies;
}

// The stand-in's data file with the changes applied, written into the folder; its path.
inline std::string dataVariant(const std::string& folder, const std::function<void(Json::Value&)>& change) {
  Json::Value data;
  std::istringstream in(readFile(standinDataFile()));
  Json::parseFromStream(Json::CharReaderBuilder(), in, &data, nullptr);
  data["update"]["files"] = Json::Value(Json::arrayValue);  // the files live beside the real one
  change(data);
  std::string path = folder + "/standin_data.json";
  writeFile(path, Json::writeString(Json::StreamWriterBuilder(), data));
  return path;
}

// A creature's skill learnt, upgraded or equipped (in place of oldSkillId when given), and the
// answer expected.
inline _Asked creatureSkill(const char* what, int sprite, int skillId, pb::PBSkillOperation operation,
                            pb::PBResponseCode code, int oldSkillId = -1) {
  pb::PBSpriteSkillManagementRequest request;
  request.set_spriteindex(sprite);
  request.set_skillid(skillId);
  request.set_operation(operation);
  if (oldSkillId >= 0) request.set_oldskillid(oldSkillId);
  const pb::PBPayloadType answer = operation == pb::LEARN   ? pb::SPRITE_SKILL_LEARN_RESPONSE
                                   : operation == pb::EQUIP ? pb::SPRITE_SKILL_EQUIP_RESPONSE
                                                            : pb::SPRITE_SKILL_UPGRADE_RESPONSE;
  return ask(what, pb::SPRITE_SKILL_MANAGEMENT_REQUEST, request, answer, code);
}

// A skill as a saved game holds it.
struct HeldSkill {
  int skillId;
  bool active;
  int level;
  bool operator==(const HeldSkill& o) const { return skillId == o.skillId && active == o.active && level == o.level; }
};

// One entry of a bag in the stand-in's data file.
inline Json::Value goods(int itemId, int count) {
  Json::Value item;
  item["itemId"] = itemId;
  item["itemCount"] = count;
  return item;
}

// A test with a stand-in of its own, started on a variant of the data file.
class StandinVariantTest : public ::testing::Test {
protected:
  void start(const std::function<void(Json::Value&)>& change) {
    ASSERT_FALSE(m_dir.path().empty());
    ASSERT_TRUE(m_server.start(m_dir / "state", m_dir.path(), dataVariant(m_dir.path(), change))) << m_server.log();
  }
  void TearDown() override { EXPECT_EQ(m_server.stop(), 0) << m_server.log(); }

  TempDir m_dir;
  Standin m_server;
};

}  // namespace runtest
