// The request functions, each checked field by field as the scripted server decodes it.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include <google/protobuf/util/message_differencer.h>

#include "../net/NetTestSupport.h"
#include "ScriptedServer.h"
#include "eng/Log.h"

namespace {

namespace pb = com::brisvale::vesko::zav::protocol;
using testnet::ScriptedServer;

// Calls the client's request functions against a scripted server and compares each decoded message
// with one built by hand. A table pairs every call with its request type and a builder for the
// expected body, and one test walks through it in order. Whole messages are compared, so a field
// sent without need fails just like a missing one; many cases therefore pass arguments that must
// not appear. The remaining tests cover calls with missing text, which must send nothing, and what
// login and registration store or keep out of the log.
const int64_t kWideId = (int64_t{1} << 40) + 17;

// One call and what the server must decode from it. The text in what goes into the failure trace,
// since all cases run inside a single test.
struct RequestCase {
  const char* what;
  std::function<void(CProtocolClient*)> call;
  pb::PBClientRequestType type;
  // Builds a new message on each call, which the caller then owns.
  std::function<google::protobuf::Message*()> expected;  // null: the request carries no body
};

// Turns a function that fills one message type into a builder returning the base type, so that all
// cases fit one table. T has to be named at the call, because it cannot be deduced from a lambda
// passed as std::function.
template <class T>
std::function<google::protobuf::Message*()> body(std::function<void(T&)> fill) {
  // fill is captured by copy, since the builder runs long after body() has returned.
  return [fill] {
    T* message = new T();
    fill(*message);
    return message;
  };
}

pb::PBItemInfo itemInfo(int id, int count, int level) {
  pb::PBItemInfo item;
  item.set_itemid(id);
  item.set_itemcount(count);
  item.set_reinforementlevel(level);
  item.set_binded(false);
  return item;
}

std::vector<RequestCase> requestCases() {
  // Static, because the calls in the table use these items after this function has returned;
  // lambdas can also name statics without capturing them.
  static pb::PBItemInfo second = itemInfo(8, 2, 3);
  static pb::PBItemInfo link = itemInfo(9, 1, 4);
  return {
      {"equipment: -1 leaves a field out",
       [](CProtocolClient* c) { c->equipManage(pb::UNEQUIP_EQUIPMENT, 12, -1, -1); }, pb::EQUIPT_MANAGEMENT_REQUEST,
       body<pb::PBEquiptManagementRequest>([](auto& m) {
         // Only two fields are expected: the two -1 arguments must not show up as values.
         m.set_operation(pb::UNEQUIP_EQUIPMENT);
         m.set_equiptid(12);
       })},
      {"equipment: wide instance id",
       [](CProtocolClient* c) { c->equipManage(pb::ENFORCE_EQUIPMENT, kWideId, 149, 2); },
       pb::EQUIPT_MANAGEMENT_REQUEST, body<pb::PBEquiptManagementRequest>([](auto& m) {
         m.set_operation(pb::ENFORCE_EQUIPMENT);
         // kWideId is 1099511627793; cut to 32 bits it would arrive as 17.
         m.set_equiptid(kWideId);
         m.set_itemid(149);
         m.set_luckycharmcount(2);
       })},
      {"newbie gift bag without an item", [](CProtocolClient* c) { c->propManage(pb::RECEIVE_NEWBIE_GIFTBAG, 5); },
       pb::ITEM_MANAGEMENT_REQUEST,
       body<pb::PBItemManagementRequest>([](auto& m) { m.set_operation(pb::RECEIVE_NEWBIE_GIFTBAG); })},
      {"purchase with its item", [](CProtocolClient* c) { c->propManage(pb::BUY_COMMODITY, 5); },
       pb::ITEM_MANAGEMENT_REQUEST, body<pb::PBItemManagementRequest>([](auto& m) {
         m.set_operation(pb::BUY_COMMODITY);
         // The item id is sent for a purchase, while the gift bag above is called with the same 5
         // and must send none.
         m.set_itemid(5);
       })},
      {"count 0 and target -1 left out", [](CProtocolClient* c) { c->propManage(pb::SELL_ITEM, 5, 0, -1); },
       pb::ITEM_MANAGEMENT_REQUEST, body<pb::PBItemManagementRequest>([](auto& m) {
         // A count of 0 and a target of -1 both mean "not given" here, so just the operation and
         // the item remain.
         m.set_operation(pb::SELL_ITEM);
         m.set_itemid(5);
       })},
      {"count and target", [](CProtocolClient* c) { c->propManage(pb::USE_COMMODITY, 5, 3, 0); },
       pb::ITEM_MANAGEMENT_REQUEST, body<pb::PBItemManagementRequest>([](auto& m) {
         m.set_operation(pb::USE_COMMODITY);
         m.set_itemid(5);
         m.set_itemcount(3);
         // Target 0 is a real value and is sent; only -1 leaves the target out. For the count it
         // is 0 that does so.
         m.set_target(0);
       })},
      {"coupon", [](CProtocolClient* c) { c->propManage(pb::RECEIVE_COUPON_GIFTBAG, "GIFT-CODE-9"); },
       pb::ITEM_MANAGEMENT_REQUEST, body<pb::PBItemManagementRequest>([](auto& m) {
         m.set_operation(pb::RECEIVE_COUPON_GIFTBAG);
         // The text argument fills the coupon field, where the calls with a number fill the item
         // id.
         m.set_coupon("GIFT-CODE-9");
       })},
      {"mail with only the second attachment",
       [](CProtocolClient* c) { c->sendEmail("bob", "", "", nullptr, &second, 0, 30); }, pb::MAIL_REQUEST,
       body<pb::PBMailRequest>([](auto& m) {
         m.set_operation(pb::SEND_MAIL);
         m.set_receiver("bob");
         // Empty title and content are still set, unlike the empty texts of the profile case
         // further down.
         m.set_title("");
         m.set_content("");
         // The null first attachment leaves no gap: the second one becomes the only entry. Its
         // level 3 is not sent, just the id and the count.
         auto* attachment = m.add_attachment();
         attachment->set_itemid(8);
         attachment->set_itemcount(2);
         // The 30 is sent as coins, and the 0 before it has no field in the message.
         m.set_sendcoin(30);
       })},
      {"mail by wide id", [](CProtocolClient* c) { c->emailManage(pb::OPEN_MAIL, kWideId); }, pb::MAIL_REQUEST,
       body<pb::PBMailRequest>([](auto& m) {
         m.set_operation(pb::OPEN_MAIL);
         m.set_mailid(kWideId);
       })},
      {"search with no keyword", [](CProtocolClient* c) { c->friendOpt(pb::SEARCH_PLAYER, true, nullptr, 4, pb::APPROVE, 2); },
       pb::FRIEND_REQUEST, body<pb::PBFriendRequest>([](auto& m) {
         m.set_operation(pb::SEARCH_PLAYER);
         // A null keyword is sent as an empty text. The id 4, APPROVE and the last argument play
         // no part in a search.
         m.set_keyword("");
       })},
      {"friend application answer",
       [](CProtocolClient* c) { c->friendOpt(pb::HANDLE_FRIEND_APPLY, true, "x", kWideId, pb::REFUSE, 2); },
       pb::FRIEND_REQUEST, body<pb::PBFriendRequest>([](auto& m) {
         m.set_operation(pb::HANDLE_FRIEND_APPLY);
         // For an application answer the roles are reversed: the answer and the player id are
         // sent, and the keyword "x" is dropped.
         m.set_applicationoperation(pb::REFUSE);
         m.set_playerid(kWideId);
       })},
      {"arena fight", [](CProtocolClient* c) { c->battle(pb::ARENA_FIGHT, 3, 4, -7); }, pb::BATTLE_REQUEST,
       body<pb::PBBattleRequest>([](auto& m) {
         m.set_battletype(pb::ARENA_FIGHT);
         // The battle type picks which argument is used. An arena fight sends the rival, here -7
         // with its sign kept, and neither 3 nor 4.
         m.set_rivalplayerid(-7);
       })},
      {"challenge", [](CProtocolClient* c) { c->battle(pb::CHALLENGE, 3, 4, -7); }, pb::BATTLE_REQUEST,
       body<pb::PBBattleRequest>([](auto& m) {
         m.set_battletype(pb::CHALLENGE);
         // The same arguments as in the arena case, but a challenge sends the 4 and drops the
         // rival.
         m.set_npcid(4);
       })},
      {"short update", [](CProtocolClient* c) { c->update("1.2", 7, "android", 1, 480, 320, true); },
       pb::UPDATE_REQUEST, body<pb::PBUpdateRequest>([](auto& m) {
         m.set_clientversion("1.2");
         m.set_resourceversion(7);
         // The short form sends the two versions and this flag; platform, language and size are
         // dropped although they were passed.
         m.set_onlyconnect(true);
       })},
      {"full update", [](CProtocolClient* c) { c->update("1.2", 7, "android", 1, 480, 320, false); },
       pb::UPDATE_REQUEST, body<pb::PBUpdateRequest>([](auto& m) {
         // The full form is recognised by its extra fields: onlyconnect is left out, not sent as
         // false.
         m.set_clientversion("1.2");
         m.set_resourceversion(7);
         m.set_platform("android");
         m.set_language(1);
         m.set_width(480);
         m.set_height(320);
       })},
      {"registration by device only", [](CProtocolClient* c) { c->regist(nullptr, nullptr, nullptr, "00:11"); },
       pb::REGIST_REQUEST, body<pb::PBRegistRequest>([](auto& m) { m.set_mac("00:11"); })},
      {"player card", [](CProtocolClient* c) { c->playerManage(true, 0, 0); }, pb::PLAYER_INFO_REQUEST,
       body<pb::PBPlayerInfoRequest>([](auto& m) { m.set_isbriefinfo(true); })},
      {"player by wide id", [](CProtocolClient* c) { c->playerManage(false, kWideId, 3); }, pb::PLAYER_INFO_REQUEST,
       body<pb::PBPlayerInfoRequest>([](auto& m) {
         m.set_isbriefinfo(false);
         // Both ids are sent here, while the card case above passes 0 for each and expects
         // neither.
         m.set_playerid(kWideId);
         m.set_accountid(3);
       })},
      {"server list", [](CProtocolClient* c) { c->getServList(kWideId, "yom", nullptr, "android"); },
       pb::SERVER_LIST_REQUEST, body<pb::PBServerListRequest>([](auto& m) {
         // The null version text simply leaves its field out; it does not stop the request.
         m.set_userid(kWideId);
         m.set_gamename("yom");
         m.set_platform("android");
       })},
      {"enter game", [](CProtocolClient* c) { c->enterGame(kWideId, "tok", false); }, pb::ENTER_GAME_REQUEST,
       body<pb::PBEnterGameRequest>([](auto& m) {
         m.set_userid(kWideId);
         // The false for reenter is not sent, which matches the first entry after a connect.
         m.set_token("tok");
       })},
      {"fusion", [](CProtocolClient* c) { c->spriteManage(1, pb::FUSE, 2, 3); }, pb::SPRITE_MANAGEMENT_REQUEST,
       body<pb::PBSpriteManagementRequest>([](auto& m) {
         m.set_spriteindex(1);
         m.set_operation(pb::FUSE);
         // With arguments 2 and 3, a fusion uses the 3 as the second creature and drops the 2.
         m.set_secondspriteindex(3);
       })},
      {"battle position", [](CProtocolClient* c) { c->spriteManage(1, pb::BATTLE_POSITION, 2, 3); },
       pb::SPRITE_MANAGEMENT_REQUEST, body<pb::PBSpriteManagementRequest>([](auto& m) {
         m.set_spriteindex(1);
         m.set_operation(pb::BATTLE_POSITION);
         // The same 2 and 3 again, but a battle position uses the 2 as its target and drops the 3.
         m.set_targetbattleindex(2);
       })},
      {"attribute strengthening", [](CProtocolClient* c) { c->spriteStrengthenManage(0, pb::ATTRIBUTE_DEF); },
       pb::SPRITE_MANAGEMENT_REQUEST, body<pb::PBSpriteManagementRequest>([](auto& m) {
         // Index 0 is the first creature and must be sent, not taken for a missing value.
         m.set_spriteindex(0);
         // The caller does not pass this operation; the function sets it itself.
         m.set_operation(pb::ENFORCE);
         m.set_attributetype(pb::ATTRIBUTE_DEF);
       })},
      {"creature skill without an old one", [](CProtocolClient* c) { c->spriteSkillManage(2, 40, pb::LEARN, -1); },
       pb::SPRITE_SKILL_MANAGEMENT_REQUEST, body<pb::PBSpriteSkillManagementRequest>([](auto& m) {
         m.set_spriteindex(2);
         m.set_skillid(40);
         // The old skill was given as -1, so no field for it is expected.
         m.set_operation(pb::LEARN);
       })},
      {"player skill replacing one", [](CProtocolClient* c) { c->playerSkillManage(41, pb::EQUIP, 6); },
       pb::PLAYER_SKILL_MANAGEMENT_REQUEST, body<pb::PBPlayerSkillManagementRequest>([](auto& m) {
         m.set_skillid(41);
         m.set_operation(pb::EQUIP);
         // The 6 is a real skill id and is sent, in contrast to the -1 of the creature case.
         m.set_oldskillid(6);
       })},
      {"quest reward without a creature", [](CProtocolClient* c) { c->questManage(3, -1); },
       pb::RECEIVE_QUEST_REWARD_REQUEST,
       body<pb::PBReceiveQuestRewardRequest>([](auto& m) { m.set_questid(3); })},
      {"chat with a link", [](CProtocolClient* c) { c->sendChatMessage(pb::WHISPER, "hi", "amy", {&link}); },
       pb::CHAT_REQUEST, body<pb::PBChatRequest>([](auto& m) {
         // The caller names only the channel; the function adds the operation, as it does for the
         // chat switch below.
         m.set_operation(pb::SEND_MESSAGE);
         m.set_messagetype(pb::WHISPER);
         m.set_message("hi");
         m.set_receiver("amy");
         auto* item = m.add_item();
         item->set_itemid(9);
         item->set_itemcount(1);
         item->set_reinforementlevel(4);
         // link was built with false, yet true is expected: this value does not come from the
         // item.
         item->set_binded(true);
       })},
      {"chat switch", [](CProtocolClient* c) { c->manageChatChannel(pb::WORLD, false); }, pb::CHAT_REQUEST,
       body<pb::PBChatRequest>([](auto& m) {
         m.set_operation(pb::MESSAGE_SWITCH);
         m.set_messagetype(pb::WORLD);
         // Switching off is sent as an explicit false; leaving the field out would count as a
         // difference.
         m.set_messageswitch(false);
       })},
      {"profile", [](CProtocolClient* c) { c->playerInfoManage(pb::UPDATE_NICKNAME, "", "", "", "neo"); },
       pb::UPDATE_PROFILE_REQUEST, body<pb::PBUpdateProfileRequest>([](auto& m) {
         m.set_operation(pb::UPDATE_NICKNAME);
         // Of the texts passed, only the one that is not empty becomes a field.
         m.set_nickname("neo");
       })},
      {"mail box clearing", [](CProtocolClient* c) { c->clearEmail(pb::TRADE); }, pb::MAIL_REQUEST,
       body<pb::PBMailRequest>([](auto& m) {
         m.set_operation(pb::CLEAR_MAIL_BOX);
         // The mail type takes the place of a mail id here, and the function supplies the
         // operation.
         m.set_mailtype(pb::TRADE);
       })},
      {"egg lottery", [](CProtocolClient* c) { c->recvEggLucky(); }, pb::RECEIVE_EGG_LUCKY_REQUEST, nullptr},
      {"quick battle", [](CProtocolClient* c) { c->quickBattle(); }, pb::QUICK_BATTLE_REQUEST, nullptr},
      {"challenge records", [](CProtocolClient* c) { c->challengeRecord(); }, pb::CHALLENGE_RECORDS_REQUEST, nullptr},
      {"quit", [](CProtocolClient* c) { c->quitGame(); }, pb::QUIT_GAME_REQUEST, nullptr},
  };
}

// Opens the connection before each test, so a request goes out directly and does not wait for a
// connect. The login state is left as freshClient() made it.
class NetRequest : public ::testing::Test {
protected:
  void SetUp() override {
    client = nettest::freshClient();
    client->setObserver(&observer);
    ASSERT_TRUE(server.start());
    client->connectServerByIP("127.0.0.1", server.port());
    ASSERT_TRUE(nettest::pumpUntil([&] { return observer.notifies(NOTIFY_CONNECTED) == 1; }));
  }
  void TearDown() override { nettest::tearDownClient(); }

  ScriptedServer server;
  nettest::RecordingObserver observer;
  CProtocolClient* client = nullptr;
};

TEST_F(NetRequest, EachFunctionSendsExactlyItsFields) {
  for (const RequestCase& c : requestCases()) {
    SCOPED_TRACE(c.what);
    c.call(client);
    // Several cases share a request type. Awaiting each request before the next call keeps every
    // request paired with its own case.
    auto request = server.awaitRequest(c.type);
    ASSERT_TRUE(request);
    // An empty builder means the packet must have no body at all, which is stricter than an empty
    // message.
    if (!c.expected) {
      EXPECT_FALSE(request->hasBody);
      continue;
    }
    // Takes ownership of the message the builder allocated, so it is freed at the end of each
    // round.
    std::unique_ptr<google::protobuf::Message> expected(c.expected());
    std::string difference;
    google::protobuf::util::MessageDifferencer differencer;
    // Has to be set before Compare(), which writes the differences into the string as it finds
    // them.
    differencer.ReportDifferencesToString(&difference);
    // By default a field set to its default value differs from an unset one, so a target of 0 or a
    // false flag really has to be sent.
    EXPECT_TRUE(differencer.Compare(*expected, *request->message)) << difference;
  }
}

TEST_F(NetRequest, RequestsWithAMissingTextAreNotSent) {
  // The short update would not send the platform, yet a null one still stops the request.
  client->update("1.2", 7, nullptr, 1, 480, 320, true);
  client->login(nullptr, "x");
  client->checkNickname(nullptr);
  client->initPlayer(nullptr, 3);
  client->checkUsername(nullptr);
  // An empty coupon counts as missing, just like a null text elsewhere.
  client->propManage(pb::RECEIVE_COUPON_GIFTBAG, "");
  // Name and password are given but the device is not, so nothing is sent although the name is
  // stored.
  client->regist("ann", "digest", nullptr, nullptr);
  client->quitGame();  // a marker behind them
  ASSERT_TRUE(server.awaitRequest(pb::QUIT_GAME_REQUEST));
  // Requests arrive in the order they were made, so any of the calls above that had been sent
  // would be in this list by now.
  for (const auto& request : server.requests()) {
    EXPECT_TRUE(request.type == pb::DUMMY_REQUEST || request.type == pb::QUIT_GAME_REQUEST) << request.type;
  }
  // The login values of a registration are kept even when it is not sent.
  EXPECT_EQ(CRunTimeData::sharedRunTimeData()->getDataString(CRunTimeData::RT_ACCOUNT_NAME), "ann");
}

TEST_F(NetRequest, LoginRemembersTheAccountAndLogsNoSecret) {
  CRunTimeData* runTime = CRunTimeData::sharedRunTimeData();
  // Set to true first, so that the login clearing it can be seen.
  runTime->setDataBool(CRunTimeData::RT_LOGGED_IN, true);
  const std::string digest = "0123456789abcdef0123456789abcdef";
  // Started before the calls so that every line they log is searched.
  eng::LogCapture log;
  client->login("ann", digest.c_str());
  client->enterGame(4, "secret-token", true);
  client->propManage(pb::RECEIVE_COUPON_GIFTBAG, "GIFT-CODE-9");
  client->playerInfoManage(pb::UPDATE_ACCOUNT, "ann", digest, "", "");
  // The request made last is awaited first; after that the login has arrived as well and can be
  // picked out by its type.
  ASSERT_TRUE(server.awaitRequest(pb::UPDATE_PROFILE_REQUEST));
  auto login = server.awaitRequest(pb::LOGIN_REQUEST);
  ASSERT_TRUE(login);
  // The digest must reach the server whole; only the log may not show it.
  EXPECT_EQ(login->as<pb::PBLoginRequest>().password(), digest);
  EXPECT_EQ(runTime->getDataString(CRunTimeData::RT_ACCOUNT_NAME), "ann");
  EXPECT_EQ(runTime->getDataString(CRunTimeData::RT_PASSWORD_MD5), digest);
  EXPECT_FALSE(runTime->getDataBool(CRunTimeData::RT_LOGGED_IN));
  // Without this check, a capture that had recorded nothing would pass the search below.
  EXPECT_TRUE(log.contains("login"));
  for (const std::string& line : log.lines()) {
    // Each line is searched for each of the three values, so a leak is reported together with the
    // line that holds it.
    for (const char* secret : {digest.c_str(), "secret-token", "GIFT-CODE-9"}) {
      EXPECT_EQ(line.find(secret), std::string::npos) << line;
    }
  }
}

// The counterpart to the login test: a registration by device alone is sent, but it must not log
// the player out or store an account.
TEST_F(NetRequest, RegistrationWithoutAPasswordChangesNoRunTimeValue) {
  CRunTimeData* runTime = CRunTimeData::sharedRunTimeData();
  runTime->setDataBool(CRunTimeData::RT_LOGGED_IN, true);
  client->regist(nullptr, nullptr, nullptr, "00:11");
  ASSERT_TRUE(server.awaitRequest(pb::REGIST_REQUEST));
  EXPECT_TRUE(runTime->getDataBool(CRunTimeData::RT_LOGGED_IN));
  // Still the empty text a fresh client starts with, since no name was passed.
  EXPECT_EQ(runTime->getDataString(CRunTimeData::RT_ACCOUNT_NAME), "");
}

}  // namespace
