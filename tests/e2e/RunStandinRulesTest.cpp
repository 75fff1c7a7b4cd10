// Every rule the stand-in's game server applies, refused with the code the client knows, one
// table row each, over real sockets; a refusal leaves the player's game as it was.
#include <gtest/gtest.h>

#include "CMD5.h"
#include "StandinPlayer.h"

namespace {

using namespace runtest;

std::string md5(const std::string& text) { return MD5_CTX::md5Text(text.data(), text.size()); }

// Partial serialization does not check for required fields, so an incomplete request still becomes
// bytes and the judgement is left to the server.
std::string bytes(const google::protobuf::Message& message) { return message.SerializePartialAsString(); }

// The body comes as finished bytes, so a row can also send an empty or malformed one. A failed
// send gives nullopt; the reply is returned as received, and comparing it with the request is left
// to the caller.
std::optional<pb::PBServerPacket> callWith(GameClient& client, pb::PBClientRequestType type, const std::string& body) {
  pb::PBClientPacket packet;
  packet.set_clientrequesttype(type);
  packet.set_requestdata(body);
  if (!client.sendRaw(GameClient::framed(packet.SerializeAsString()))) return std::nullopt;
  return client.receive();
}

// Zero leaves a field out instead of sending 0: mailTo(name, 0, 0, 0) carries neither coins nor an
// attachment, and itemCount counts only when itemId is not 0. A row can so break the coin rule or
// the item rule alone.
std::string mailTo(const std::string& receiver, int sendCoin, int itemId, int itemCount) {
  pb::PBMailRequest request;
  request.set_operation(pb::SEND_MAIL);
  request.set_receiver(receiver);
  request.set_title("t");
  request.set_content("c");
  if (sendCoin) request.set_sendcoin(sendCoin);
  if (itemId) {
    pb::PBItemInfo* item = request.add_attachment();
    item->set_itemid(itemId);
    item->set_itemcount(itemCount);
  }
  return bytes(request);
}

// For rows about the text itself: the content goes in byte for byte, such as C0 AF, a pair that is
// never valid UTF-8.
std::string mailText(const std::string& receiver, const std::string& content) {
  pb::PBMailRequest request = mailRequest(pb::SEND_MAIL);
  request.set_receiver(receiver);
  request.set_title("t");
  request.set_content(content);
  return bytes(request);
}

// The digest is sent as given and not hashed here, so a row can put a plain password where an MD5
// text belongs.
std::string account(const std::string& username, const std::string& digest) {
  pb::PBUpdateProfileRequest request;
  request.set_operation(pb::UPDATE_ACCOUNT);
  request.set_username(username);
  request.set_hashedpassword(digest);
  return bytes(request);
}

std::string role(const std::string& nickname, int creature) {
  pb::PBInitPlayerRequest request;
  request.set_nickname(nickname);
  request.set_creatureid(creature);
  return bytes(request);
}

std::string guide(int id) { return bytes(guideRequest(id)); }
// The default id serves operations that concern no single mail, such as GET_MAIL_LIST.
std::string mail(pb::PBMailOperation operation, int64_t id = 0) { return bytes(mailRequest(operation, id)); }
std::string chat(pb::PBChatMessageType type, const std::string& text, const std::string& receiver = "") {
  return bytes(chatRequest(type, text, receiver));
}
// Handling an application also takes a decision. Approving is filled in here, so that the row is
// refused for the application nobody sent and not for a missing answer.
std::string friendOperation(pb::PBFriendOperation operation, int64_t playerId) {
  pb::PBFriendRequest request = friendRequest(operation, playerId);
  if (operation == pb::HANDLE_FRIEND_APPLY) request.set_applicationoperation(pb::APPROVE);
  return bytes(request);
}

// As in mailTo, zero leaves the field out: the arena row names neither a place nor an NPC.
std::string battle(pb::PBBattleType type, int sceneId, int npcId) {
  pb::PBBattleRequest request;
  request.set_battletype(type);
  if (sceneId) request.set_sceneid(sceneId);
  if (npcId) request.set_npcid(npcId);
  return bytes(request);
}

// One rule and the answer it must give. The body is kept serialized so that requests of different
// message types fit in one table; the rule text only labels a failure.
struct Refusal {
  const char* rule;
  pb::PBClientRequestType type;
  std::string body;
  pb::PBPayloadType answer;
  pb::PBResponseCode code;
};

class RunStandinRules : public ::testing::Test {
protected:
  void SetUp() override {
    ASSERT_FALSE(m_dir.path().empty());
    // The starting bag has 8 slots in use: these 8 leave no room for a new stack.
    std::string data = dataVariant(m_dir.path(), [](Json::Value& d) {
      // The guides still open to the player. Guide 3 is among them, so its start gets as far as
      // the bag check; guide 4 is not, so it counts as finished.
      d["player"]["undoGuides"] = "3,6";
      d["player"]["bagCapacity"] = 8;
      // Written for the starting player of level 12.
      d["player"]["level"] = 12;
      d["player"]["exp"] = 11960;
    });
    ASSERT_TRUE(m_server.start(m_dir / "state", m_dir.path(), data)) << m_server.log();
  }
  // Runs after the test body, when its players are gone already; an exit status other than 0 fails
  // the test and prints the server's log.
  void TearDown() override { EXPECT_EQ(m_server.stop(), 0) << m_server.log(); }

  // Rows run in order on the same connection. A wrong type or code is noted and the next row still
  // runs, while a missing reply ends this table only: a fatal assertion returns from this
  // function, not from the calling test. Names are compared instead of numbers to make failures
  // readable.
  void expectRefusals(GameClient& client, const std::vector<Refusal>& table) {
    for (const Refusal& r : table) {
      auto reply = callWith(client, r.type, r.body);
      ASSERT_TRUE(reply) << r.rule;
      EXPECT_EQ(pb::PBPayloadType_Name(reply->payloadtype()), pb::PBPayloadType_Name(r.answer)) << r.rule;
      EXPECT_EQ(pb::PBResponseCode_Name(reply->code()), pb::PBResponseCode_Name(r.code)) << r.rule;
    }
  }

  // Declared before the server, so it is destroyed after it and the folder outlasts the server
  // that keeps its state there.
  TempDir m_dir;
  Standin m_server;
};

TEST_F(RunStandinRules, EachRuleRefusesWithItsCodeAndChangesNothing) {
  // Ann makes the requests under test. Bob is in the game but takes no friends, and gone has an
  // account and a nickname but has left the game, as the whisper row needs.
  StandinPlayer ann(m_server), bob(m_server), gone(m_server);
  ASSERT_TRUE(bob.join());
  ASSERT_TRUE(gone.join());
  ASSERT_TRUE(gone.game.send(pb::QUIT_GAME_REQUEST));
  // Sent after the quit on the same connection, this gives a reply to wait for, so the quit has
  // been taken before anyone whispers to this player.
  ASSERT_TRUE(gone.call(pb::DUMMY_REQUEST));
  pb::PBFriendRequest closed;
  closed.set_operation(pb::FRIEND_ADD_SWITCH);
  closed.set_switchvalue(false);
  ASSERT_EQ(callWith(bob.game, pb::FRIEND_REQUEST, bytes(closed))->code(), pb::OK);
  // Registered but not yet entered, which both rows below depend on: once in the game, starting
  // guide 3 would be refused for the full bag instead.
  ASSERT_TRUE(ann.registerQuickly());
  expectRefusals(ann.game, {
      {"a game request before entering", pb::CHALLENGE_RECORDS_REQUEST, "", pb::CHANLLENGE_RECORDS_RESPONSE,
       pb::BAD_REQUEST_STATE},
      {"a guide start before entering", pb::GUIDE_START_REQUEST, guide(3), pb::GUIDE_START_RESPONSE,
       pb::BAD_REQUEST_STATE},
  });
  ASSERT_TRUE(ann.enter());
  // Kept for the comparison after the table, and the source of exact limits: gold() + 1 is the
  // smallest sum she cannot send.
  const pb::PBPlayerInfo before = ann.player;
  auto mails = bodyOf<pb::PBMailGetResponse>(*callWith(ann.game, pb::MAIL_REQUEST, mail(pb::GET_MAIL_LIST)));
  ASSERT_EQ(mails.mail_size(), 1);
  const int64_t welcome = mails.mail(0).id();

  // The rows share one game, so each relies on the earlier ones having changed nothing; the coin
  // row, for one, needs her gold to be what it was on entering. Values sit close to the limit
  // where they can, such as 201 bytes against 200.
  expectRefusals(ann.game, {
      {"a body without its required fields", pb::GUIDE_START_REQUEST, "", pb::GUIDE_START_RESPONSE,
       pb::BAD_PARAMETER_MISSING_PARAMETER},
      {"a guide that does not exist", pb::GUIDE_START_REQUEST, guide(1), pb::GUIDE_START_RESPONSE, pb::BAD_PARAMETER},
      {"a guide the player finished", pb::GUIDE_START_REQUEST, guide(4), pb::GUIDE_START_RESPONSE,
       pb::BAD_REQUEST_STATE},
      {"guide gifts into a full bag", pb::GUIDE_START_REQUEST, guide(3), pb::GUIDE_START_RESPONSE,
       pb::BAD_REQUEST_NO_BAG_SPACE},
      {"a mail that does not exist", pb::MAIL_REQUEST, mail(pb::PICK_MAIL_ATTACHMENT, 999), pb::MAIL_PICK_ATTACHMENT_RESPONSE,
       pb::BAD_PARAMETER_ID_NOT_EXSIT},
      {"mail to nobody", pb::MAIL_REQUEST, mailTo("Nobody", 0, 0, 0), pb::MAIL_SEND_RESPONSE,
       pb::BAD_REQUEST_RECEIVER_NOTEXIST},
      {"mail to oneself", pb::MAIL_REQUEST, mailTo(before.nickname(), 0, 0, 0), pb::MAIL_SEND_RESPONSE,
       pb::BAD_REQUEST_RECEIVER_NOTEXIST},
      {"sending more coins than held", pb::MAIL_REQUEST, mailTo(bob.player.nickname(), before.gold() + 1, 0, 0),
       pb::MAIL_SEND_RESPONSE, pb::BAD_REQUEST_NOT_ENOUGH_MONEY},
      {"sending more items than held", pb::MAIL_REQUEST, mailTo(bob.player.nickname(), 1, 2, 1000),
       pb::MAIL_SEND_RESPONSE, pb::BAD_REQUEST_NOT_ENOUGH_ITEMS},
      {"an item that is no table row", pb::MAIL_REQUEST, mailTo(bob.player.nickname(), 0, 999, 1),
       pb::MAIL_SEND_RESPONSE, pb::BAD_PARAMETER},
      {"a mail whose text is not UTF-8", pb::MAIL_REQUEST, mailText(bob.player.nickname(), "\xc0\xaf"),
       pb::MAIL_SEND_RESPONSE, pb::BAD_PARAMETER},
      {"a message that is not UTF-8", pb::CHAT_REQUEST, chat(pb::WORLD, "caf\xe9"), pb::CHAT_SEND_RESPONSE,
       pb::BAD_PARAMETER},
      {"an account name another account has", pb::UPDATE_PROFILE_REQUEST,
       account(bob.login.generatedusername(), md5("secret1")), pb::UPDATE_AUTO_ACCOUNT_RESPONSE,
       pb::BAD_PARAMETER_USERNAME_EXIST},
      {"a password that is no digest", pb::UPDATE_PROFILE_REQUEST, account("annette", "secret1"),
       pb::UPDATE_AUTO_ACCOUNT_RESPONSE, pb::BAD_PARAMETER_USERNAME},
      {"a second role", pb::INIT_PLAYER_REQUEST, role("Ann", 21), pb::INIT_PLAYER_RESPONSE, pb::BAD_REQUEST_STATE},
      {"a whisper to nobody", pb::CHAT_REQUEST, chat(pb::WHISPER, "hi", "Nobody"), pb::CHAT_SEND_RESPONSE,
       pb::BAD_PARAMETER_USER_NICKNAME},
      {"a whisper to a player not in the game", pb::CHAT_REQUEST, chat(pb::WHISPER, "hi", gone.player.nickname()),
       pb::CHAT_SEND_RESPONSE, pb::BAD_REQUEST_RECEIVER_OFFLINE},
      {"an empty message", pb::CHAT_REQUEST, chat(pb::WORLD, ""), pb::CHAT_SEND_RESPONSE, pb::BAD_PARAMETER},
      {"a message beyond 200 bytes", pb::CHAT_REQUEST, chat(pb::WORLD, std::string(201, 'a')), pb::CHAT_SEND_RESPONSE,
       pb::BAD_PARAMETER},
      {"friendship with oneself", pb::FRIEND_REQUEST, friendOperation(pb::ADD_FRIEND, ann.login.userid()),
       pb::ADD_FRIEND_RESPONSE, pb::BAD_PARAMETER_ID_NOT_EXSIT},
      {"friendship with nobody", pb::FRIEND_REQUEST, friendOperation(pb::ADD_FRIEND, 999999), pb::ADD_FRIEND_RESPONSE,
       pb::BAD_PARAMETER_ID_NOT_EXSIT},
      {"friendship with a player who takes none", pb::FRIEND_REQUEST,
       friendOperation(pb::ADD_FRIEND, bob.login.userid()), pb::ADD_FRIEND_RESPONSE,
       pb::BAD_REQUEST_PLAYER_DISABLE_FRIEND_ADD},
      {"an application nobody sent", pb::FRIEND_REQUEST, friendOperation(pb::HANDLE_FRIEND_APPLY, bob.login.userid()),
       pb::HANDLE_FRIEND_APPLICATION_RESPONSE, pb::BAD_PARAMETER_ID_NOT_EXSIT},
      {"removing a player who is no friend", pb::FRIEND_REQUEST, friendOperation(pb::DELETE_FRIEND, bob.login.userid()),
       pb::DELETE_FRIEND_RESPONSE, pb::BAD_REQUEST_NOT_FRIEND},
      {"a place that does not exist", pb::BATTLE_REQUEST, battle(pb::EXPLOR, 99, 0), pb::BATTLE_RESPONSE,
       pb::BAD_PARAMETER},
      {"a place above the player's level", pb::BATTLE_REQUEST, battle(pb::EXPLOR, 3, 0), pb::BATTLE_RESPONSE,
       pb::BAD_REQUEST_STATE},
      {"an NPC without a team", pb::BATTLE_REQUEST, battle(pb::CHALLENGE, 0, 1), pb::BATTLE_RESPONSE, pb::BAD_PARAMETER},
      {"an arena fight against a rival not offered", pb::BATTLE_REQUEST, battle(pb::ARENA_FIGHT, 0, 0),
       pb::BATTLE_RESPONSE, pb::BAD_PARAMETER_ID_NOT_EXSIT},
  });
  // Entering again fetches the player anew from the server; comparing the whole serialized message
  // catches a change in any of its fields.
  ASSERT_TRUE(ann.enter());
  EXPECT_EQ(ann.player.SerializeAsString(), before.SerializeAsString()) << ann.player.DebugString();
  mails = bodyOf<pb::PBMailGetResponse>(*callWith(ann.game, pb::MAIL_REQUEST, mail(pb::GET_MAIL_LIST)));
  // Mail is looked at separately: the welcome mail is still there to be taken, and Bob's single
  // mail shows that none of the refused ones reached him.
  EXPECT_EQ(mails.mail(0).status(), pb::UNPICK);
  EXPECT_EQ(bodyOf<pb::PBMailGetResponse>(*callWith(bob.game, pb::MAIL_REQUEST, mail(pb::GET_MAIL_LIST))).mail_size(),
            1);

  // Rules that refuse only the second time (or the fourth).
  ASSERT_EQ(callWith(ann.game, pb::MAIL_REQUEST, mail(pb::PICK_MAIL_ATTACHMENT, welcome))->code(), pb::OK);
  // The name was refused above for its bad digest and is still free. The later try uses another
  // unused name, annabel, so that only the limit on changes can refuse it.
  ASSERT_EQ(callWith(ann.game, pb::UPDATE_PROFILE_REQUEST, account("annette", md5("secret1")))->code(), pb::OK);
  // Starts the five-minute wait. That it succeeds also shows that the world messages refused above
  // did not start one.
  ASSERT_EQ(callWith(ann.game, pb::CHAT_REQUEST, chat(pb::WORLD, "hello"))->code(), pb::OK);
  // The application goes to gone, since Bob refuses them all; a player out of the game can still
  // receive one.
  ASSERT_EQ(callWith(ann.game, pb::FRIEND_REQUEST, friendOperation(pb::ADD_FRIEND, gone.login.userid()))->code(),
            pb::OK);
  // Uses up the trumpets, so the fourth in the table finds none. They follow each other and the
  // world message at once, so the five-minute wait does not hold for them.
  for (int trumpet = 0; trumpet < 3; ++trumpet)  // the starting player holds three
    ASSERT_EQ(callWith(ann.game, pb::CHAT_REQUEST, chat(pb::TRUMPET, "hear ye"))->code(), pb::OK);
  expectRefusals(ann.game, {
      {"a mail taken already", pb::MAIL_REQUEST, mail(pb::PICK_MAIL_ATTACHMENT, welcome),
       pb::MAIL_PICK_ATTACHMENT_RESPONSE, pb::BAD_REQUEST_MAIL_INVALIDATED},
      {"an account name chosen already", pb::UPDATE_PROFILE_REQUEST, account("annabel", md5("secret1")),
       pb::UPDATE_AUTO_ACCOUNT_RESPONSE, pb::BAD_REQUEST_UPDATE_ACCOUNT_LIMITED},
      {"a world message within five minutes of the last", pb::CHAT_REQUEST, chat(pb::WORLD, "again"),
       pb::CHAT_SEND_RESPONSE, pb::BAD_REQUEST_TRIES_LIMIT},
      {"a second application", pb::FRIEND_REQUEST, friendOperation(pb::ADD_FRIEND, gone.login.userid()),
       pb::ADD_FRIEND_RESPONSE, pb::BAD_REQUEST_APPLICATION_SENT},
      {"a trumpet without one", pb::CHAT_REQUEST, chat(pb::TRUMPET, "hear ye"), pb::CHAT_SEND_RESPONSE,
       pb::BAD_REQUEST_NOT_ENOUGH_ITEMS},
  });
  // The new name and password log in; the old ones no more.
  StandinPlayer renamed(m_server);
  EXPECT_TRUE(renamed.logIn("annette", md5("secret1")));
  // Old name and old password are tried together, so this shows that the generated pair no longer
  // works, not which half was refused.
  EXPECT_FALSE(renamed.logIn(ann.login.generatedusername(), md5(ann.login.generatedpassword())));
}

}  // namespace
