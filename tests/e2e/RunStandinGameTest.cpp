// The stand-in's game server as a separate process over real sockets: each account's own game,
// kept in its file across restarts (a damaged file moved aside), the home's own requests (the
// guide start with its gifts, the profile change, quitting), several players at once with the
// pushes between them, and a refusal for every rule it applies, which changes nothing.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "CMD5.h"
#include "StandinPlayer.h"

namespace {

using namespace runtest;

// Logging in again needs the digest of the generated password, so the tests pass logIn() the
// result of this and not the password's own text.
std::string md5(const std::string& text) { return MD5_CTX::md5Text(text.data(), text.size()); }

// Returns the count of the first entry with this id, looking through commodities, then materials,
// then quest items, and 0 when none holds it; later entries are not summed. It reads the player as
// last fetched, so a test calls enter() before counting what a request changed.
int countOf(const pb::PBPlayerInfo& player, int itemId) {
  for (const auto* list : {&player.playercommodities(), &player.playermaterials(), &player.playerquestitems()}) {
    for (const pb::PBItemInfo& item : *list) {
      if (item.itemid() == itemId) return item.itemcount();
    }
  }
  return 0;
}

// Gives the full paths of the entries whose names begin with the prefix, in whatever order the
// directory yields them. A name shorter than the prefix compares unequal and is left out.
std::vector<std::string> filesIn(const std::string& folder, const std::string& prefix) {
  std::vector<std::string> out;
  std::error_code error;
  // With the error code passed in, a folder that cannot be opened gives an empty list instead of
  // an exception.
  for (const auto& entry : fs::directory_iterator(folder, error)) {
    std::string name = entry.path().filename().string();
    if (name.compare(0, prefix.size(), prefix) == 0) out.push_back(entry.path().string());
  }
  return out;
}

// Each test gets its own temporary folder, data file and server process, so no test sees another's
// accounts or games.
class RunStandinGame : public ::testing::Test {
protected:
  void SetUp() override {
    ASSERT_FALSE(m_dir.path().empty());
    // The data file must be written before start(), which hands its path to the server. Guides 3
    // and 6 are set as not yet done because the tests below start them.
    m_strData = dataVariant(m_dir.path(), [](Json::Value& data) { data["player"]["undoGuides"] = "3,6"; });
    ASSERT_TRUE(start()) << m_server.log();
  }
  // The server must still be running here and stop with exit code 0, so a test whose answers were
  // all right still fails if the process died. A test that stops the server itself has to start it
  // again.
  void TearDown() override { EXPECT_EQ(m_server.stop(), 0) << m_server.log(); }

  // Uses the same state folder and data file each time, which is what lets a second start find the
  // games the first one wrote.
  bool start() { return m_server.start(m_dir / "state", m_dir.path(), m_strData); }
  // The ASSERT macros return from the function they stand in, so this must return void, and a
  // failure here ends restart() and not the calling test.
  void restart() {
    ASSERT_EQ(m_server.stop(), 0) << m_server.log();
    ASSERT_TRUE(start()) << m_server.log();
  }
  // The game file is named by the account's user id: id 12345 gives state/games/12345.json under
  // the test's folder.
  std::string gameFile(const StandinPlayer& p) const {
    return m_dir / ("state/games/" + std::to_string(p.login.userid()) + ".json");
  }

  // Declared before the server so that it is destroyed after it, as members are destroyed in
  // reverse order.
  TempDir m_dir;
  std::string m_strData;
  Standin m_server;
};

TEST_F(RunStandinGame, APlayersChangesOutliveARestart) {
  StandinPlayer ann(m_server);
  ASSERT_TRUE(ann.join());
  // Gold and potions are noted before the letter is picked and the guide started, since the sums
  // after the restart build on them.
  const int gold = ann.player.gold();
  const int potions = countOf(ann.player, 2);
  auto list = bodyOf<pb::PBMailGetResponse>(*ann.call(pb::MAIL_REQUEST, mailRequest(pb::GET_MAIL_LIST)));
  ASSERT_EQ(list.mail_size(), 1);
  const pb::PBMail welcome = list.mail(0);
  ASSERT_EQ(welcome.status(), pb::UNPICK);
  auto reply = ann.call(pb::MAIL_REQUEST, mailRequest(pb::PICK_MAIL_ATTACHMENT, welcome.id()));
  ASSERT_TRUE(reply);
  ASSERT_EQ(reply->payloadtype(), pb::MAIL_PICK_ATTACHMENT_RESPONSE);
  ASSERT_EQ(reply->code(), pb::OK);
  pb::PBGuideStartRequest guide = guideRequest(3);
  reply = ann.call(pb::GUIDE_START_REQUEST, guide);
  ASSERT_TRUE(reply);
  ASSERT_EQ(reply->code(), pb::OK);
  EXPECT_TRUE(fs::exists(gameFile(ann)));

  restart();
  // The old connection ended with the first process, so the same account comes back through a new
  // player with the name and password it was given at its first login.
  StandinPlayer again(m_server);
  ASSERT_TRUE(again.logIn(ann.login.generatedusername(), md5(ann.login.generatedpassword())));
  ASSERT_TRUE(again.enter());
  EXPECT_EQ(again.player.playerid(), ann.login.userid());
  // The exact sum also shows that guide 3 gave no gold and that the letter's coins were paid once.
  EXPECT_EQ(again.player.gold(), gold + welcome.sendcoin());
  EXPECT_EQ(countOf(again.player, 2), potions + welcome.attachment(0).itemcount());
  EXPECT_EQ(countOf(again.player, 6), 10);  // guide 3's runes
  list = bodyOf<pb::PBMailGetResponse>(*again.call(pb::MAIL_REQUEST, mailRequest(pb::GET_MAIL_LIST)));
  ASSERT_EQ(list.mail_size(), 1);
  EXPECT_EQ(list.mail(0).status(), pb::PICKED);
  // The guide's gifts came once: a second start, after the restart too, gives nothing.
  reply = again.call(pb::GUIDE_START_REQUEST, guide);
  // A repeated start is not refused: it is answered OK with no items and the gold field unset.
  ASSERT_TRUE(reply);
  EXPECT_EQ(reply->code(), pb::OK);
  auto given = bodyOf<pb::PBGuideStartResponse>(*reply);
  EXPECT_EQ(given.itempacket_size(), 0);
  EXPECT_FALSE(given.has_gold());
}

TEST_F(RunStandinGame, GuideStartGivesTheGiftsOfTheDataFile) {
  StandinPlayer ann(m_server);
  ASSERT_TRUE(ann.join());
  pb::PBGuideStartRequest guide = guideRequest(6);
  auto reply = ann.call(pb::GUIDE_START_REQUEST, guide);
  ASSERT_TRUE(reply);
  ASSERT_EQ(reply->payloadtype(), pb::GUIDE_START_RESPONSE);
  ASSERT_EQ(reply->code(), pb::OK);
  auto given = bodyOf<pb::PBGuideStartResponse>(*reply);
  // The gift is checked twice, in the answer and then in the player fetched afresh, so an answer
  // that promises items without storing them would fail.
  ASSERT_EQ(given.itempacket_size(), 1);
  EXPECT_EQ(given.itempacket(0).itemid(), 30);
  EXPECT_EQ(given.itempacket(0).itemcount(), 3);
  ASSERT_TRUE(ann.enter());
  EXPECT_EQ(countOf(ann.player, 30), 3);
}

TEST_F(RunStandinGame, ADamagedGameFileIsMovedAsideAndTheAccountStartsAnew) {
  StandinPlayer ann(m_server);
  ASSERT_TRUE(ann.join());
  pb::PBGuideStartRequest guide = guideRequest(3);
  // Guide 3's runes mark the old game: with them stored, a count of 0 later can only mean that the
  // game was not carried over.
  ASSERT_EQ(ann.call(pb::GUIDE_START_REQUEST, guide)->code(), pb::OK);
  // The file is replaced while no server runs, so that the running one cannot write its own copy
  // over it.
  ASSERT_EQ(m_server.stop(), 0);

  // This is valid JSON with the right user id, but the player is a number where an object belongs.
  // The server must therefore check the shape of the content and not just whether it parses.
  const std::string damaged = R"({"format": 1, "userId": )" + std::to_string(ann.login.userid()) + R"(, "player": 7})";
  writeFile(gameFile(ann), damaged);
  ASSERT_TRUE(start()) << m_server.log();
  StandinPlayer again(m_server);
  // The old name and password still work, so a damaged game does not cost the player the account.
  ASSERT_TRUE(again.logIn(ann.login.generatedusername(), md5(ann.login.generatedpassword())));
  ASSERT_TRUE(again.enter());
  EXPECT_EQ(countOf(again.player, 6), 0);  // a new game: the starting player
  // The test fixes only the start of the moved file's name and finds it by that prefix; exactly
  // one such file may exist, and its content must be unchanged.
  std::vector<std::string> aside = filesIn(m_dir / "state/games", std::to_string(ann.login.userid()) + ".json.damaged-");
  ASSERT_EQ(aside.size(), 1u);
  EXPECT_EQ(readFile(aside[0]), damaged);
  EXPECT_NE(m_server.log().find("is damaged"), std::string::npos) << m_server.log();
  EXPECT_NE(readFile(gameFile(ann)), damaged);  // the new game has a file of its own
}

TEST_F(RunStandinGame, TwoPlayersPushToEachOther) {
  StandinPlayer ann(m_server), bob(m_server);
  ASSERT_TRUE(ann.join());
  ASSERT_TRUE(bob.join());
  // Mail is addressed by nickname, so two equal names would make the receiver ambiguous.
  ASSERT_NE(ann.player.nickname(), bob.player.nickname());

  pb::PBMailRequest mail = potionMail(bob.player.nickname(), "Hello", "A potion for you");
  auto reply = ann.call(pb::MAIL_REQUEST, mail);
  ASSERT_TRUE(reply);
  ASSERT_EQ(reply->payloadtype(), pb::MAIL_SEND_RESPONSE);
  ASSERT_EQ(reply->code(), pb::OK);
  auto arrival = bob.awaitPacket(pb::MAIL_NOTIFICATION);
  ASSERT_TRUE(arrival);
  auto mails = bodyOf<pb::PBMailNotification>(*arrival);
  ASSERT_EQ(mails.mail_size(), 1);
  EXPECT_EQ(mails.mail(0).sendernickname(), ann.player.nickname());
  EXPECT_EQ(mails.mail(0).type(), pb::TRADE);
  EXPECT_EQ(mails.mail(0).attachment(0).itemid(), 2);

  // And back: bob answers; a player who quit the game is pushed to no more.
  mail.set_receiver(ann.player.nickname());
  // The request is used again for bob's letters; without this they would carry the potion too.
  mail.clear_attachment();
  ASSERT_EQ(bob.call(pb::MAIL_REQUEST, mail)->code(), pb::OK);
  ASSERT_TRUE(ann.awaitPacket(pb::MAIL_NOTIFICATION));
  // Sent without waiting, as no answer to a quit is read here. The heartbeat that follows is
  // answered after it on the same connection.
  ASSERT_TRUE(ann.game.send(pb::QUIT_GAME_REQUEST));
  ASSERT_EQ(ann.call(pb::DUMMY_REQUEST)->payloadtype(), pb::DUMMY_RESPONSE);  // the quit is done
  // Mail to a player who has quit is still accepted; just the push is left out.
  ASSERT_EQ(bob.call(pb::MAIL_REQUEST, mail)->code(), pb::OK);
  // A push is written before the sender's answer, so it would come before this heartbeat's.
  EXPECT_EQ(ann.call(pb::DUMMY_REQUEST)->payloadtype(), pb::DUMMY_RESPONSE);
  ASSERT_TRUE(ann.enter());  // the mail waits in the mailbox
  auto list = bodyOf<pb::PBMailGetResponse>(*ann.call(pb::MAIL_REQUEST, mailRequest(pb::GET_MAIL_LIST)));
  EXPECT_EQ(list.mail_size(), 3);  // the welcome letter and bob's two
}

TEST_F(RunStandinGame, ChatReachesTheOtherPlayersByChannel) {
  StandinPlayer ann(m_server), bob(m_server), cid(m_server);
  ASSERT_TRUE(ann.join());
  ASSERT_TRUE(bob.join());
  ASSERT_TRUE(cid.join());
  // Cid turns off the world channel alone, so the whisper and the trumpet below must still arrive.
  pb::PBChatRequest mute;
  mute.set_operation(pb::MESSAGE_SWITCH);
  mute.set_messagetype(pb::WORLD);
  mute.set_messageswitch(false);
  ASSERT_EQ(cid.call(pb::CHAT_REQUEST, mute)->payloadtype(), pb::CHAT_SWITCH_RESPONSE);
  // The switch is kept in cid's game; the name is one another player can type (seven characters).
  ASSERT_TRUE(cid.enter());
  EXPECT_FALSE(cid.player.worldchatswitch());
  EXPECT_TRUE(cid.player.privatechatswitch());
  // With a five-digit user id such as 12345 the name is Wa12345, seven characters.
  EXPECT_EQ(cid.player.nickname(), "Wa" + std::to_string(cid.login.userid()));

  auto reply = ann.call(pb::CHAT_REQUEST, chatRequest(pb::WORLD, "hello all"));
  ASSERT_TRUE(reply);
  ASSERT_EQ(reply->payloadtype(), pb::CHAT_SEND_RESPONSE);
  ASSERT_EQ(reply->code(), pb::OK);
  auto heard = bob.awaitPacket(pb::CHAT_NOTIFICATION);
  ASSERT_TRUE(heard);
  // The message is copied out, because the decoded notification it belongs to is gone at the end
  // of this statement.
  auto message = bodyOf<pb::PBChatNotification>(*heard).message(0);
  EXPECT_EQ(message.messagetype(), pb::WORLD);
  EXPECT_EQ(message.message(), "hello all");
  EXPECT_EQ(message.sender(), ann.player.nickname());
  EXPECT_EQ(message.senderid(), ann.login.userid());
  // The muted channel does not reach cid (a push would come before the heartbeat's answer).
  EXPECT_EQ(cid.call(pb::DUMMY_REQUEST)->payloadtype(), pb::DUMMY_RESPONSE);

  ASSERT_EQ(ann.call(pb::CHAT_REQUEST, chatRequest(pb::WHISPER, "psst", cid.player.nickname()))->code(), pb::OK);
  heard = cid.awaitPacket(pb::CHAT_NOTIFICATION);
  ASSERT_TRUE(heard);
  EXPECT_EQ(bodyOf<pb::PBChatNotification>(*heard).message(0).messagetype(), pb::WHISPER);
  EXPECT_EQ(bob.call(pb::DUMMY_REQUEST)->payloadtype(), pb::DUMMY_RESPONSE);  // a whisper is for one

  // A trumpet reaches everyone and costs one trumpet.
  ASSERT_EQ(bob.call(pb::CHAT_REQUEST, chatRequest(pb::TRUMPET, "hear ye"))->code(), pb::OK);
  // Cid is among the listeners though the world channel is muted: the trumpet is a channel of its
  // own.
  for (StandinPlayer* listener : {&ann, &cid}) {
    heard = listener->awaitPacket(pb::CHAT_NOTIFICATION);
    ASSERT_TRUE(heard);
    EXPECT_EQ(bodyOf<pb::PBChatNotification>(*heard).message(0).messagetype(), pb::TRUMPET);
  }
  // Bob's player is still the one fetched when he joined, before the trumpet was used. The count
  // has to be taken before enter() replaces it.
  const int trumpets = countOf(bob.player, 1);
  ASSERT_TRUE(bob.enter());
  EXPECT_EQ(countOf(bob.player, 1), trumpets - 1);
}

TEST_F(RunStandinGame, AFriendshipIsAskedAnsweredAndShownOnline) {
  StandinPlayer ann(m_server), bob(m_server);
  ASSERT_TRUE(ann.join());
  ASSERT_TRUE(bob.join());
  pb::PBFriendRequest search = friendRequest(pb::SEARCH_PLAYER);
  search.set_keyword(bob.player.nickname());
  auto found = bodyOf<pb::PBPlayerListResponse>(*ann.call(pb::FRIEND_REQUEST, search));
  ASSERT_EQ(found.player_size(), 1);
  EXPECT_EQ(found.player(0).id(), bob.login.userid());
  EXPECT_TRUE(found.player(0).online());

  auto reply = ann.call(pb::FRIEND_REQUEST, friendRequest(pb::ADD_FRIEND, bob.login.userid()));
  ASSERT_TRUE(reply);
  ASSERT_EQ(reply->payloadtype(), pb::ADD_FRIEND_RESPONSE);
  ASSERT_EQ(reply->code(), pb::OK);
  auto asked = bob.awaitPacket(pb::FRIEND_APPLICATION_NOTIFICATION);
  ASSERT_TRUE(asked);
  auto appliers = bodyOf<pb::PBFriendApplicationNotification>(*asked);
  ASSERT_EQ(appliers.applier_size(), 1);
  EXPECT_EQ(appliers.applier(0).id(), ann.login.userid());
  // The application is also kept on the server, so a player can find it in the list without having
  // seen the push.
  auto held = bodyOf<pb::PBPlayerListResponse>(*bob.call(pb::FRIEND_REQUEST, friendRequest(pb::FRIEND_APPLICATION_LIST)));
  ASSERT_EQ(held.player_size(), 1);

  // An application is answered by the applicant's id, here ann's, and not by an id of its own.
  pb::PBFriendRequest approve = friendRequest(pb::HANDLE_FRIEND_APPLY, ann.login.userid());
  approve.set_applicationoperation(pb::APPROVE);
  ASSERT_EQ(bob.call(pb::FRIEND_REQUEST, approve)->code(), pb::OK);
  auto answered = ann.awaitPacket(pb::FRIEND_APPLICATION_RESULT_NOTIFICATION);
  ASSERT_TRUE(answered);
  auto result = bodyOf<pb::PBFriendApplicationResultNotification>(*answered);
  EXPECT_EQ(result.operation(), pb::APPROVE);
  EXPECT_EQ(result.player().id(), bob.login.userid());

  pb::PBFriendRequest page = friendRequest(pb::FRIEND_LIST);
  page.set_page(0);
  auto list = bodyOf<pb::PBPlayerListResponse>(*ann.call(pb::FRIEND_REQUEST, page));
  ASSERT_EQ(list.player_size(), 1);
  EXPECT_EQ(list.totalcount(), 1);
  EXPECT_EQ(list.onlinecount(), 1);
  EXPECT_TRUE(list.player(0).online());
  // Bob leaves the game: he is a friend still, offline now.
  ASSERT_TRUE(bob.game.send(pb::QUIT_GAME_REQUEST));
  ASSERT_EQ(bob.call(pb::DUMMY_REQUEST)->payloadtype(), pb::DUMMY_RESPONSE);
  list = bodyOf<pb::PBPlayerListResponse>(*ann.call(pb::FRIEND_REQUEST, page));
  ASSERT_EQ(list.player_size(), 1);
  EXPECT_EQ(list.onlinecount(), 0);
  EXPECT_FALSE(list.player(0).online());
}

// Two players who apply to each other: the second application answers the first, and each is
// told the other approved.
TEST_F(RunStandinGame, ApplyingToAPlayerWhoAppliedMakesTheTwoFriendsAtOnce) {
  StandinPlayer ann(m_server), bob(m_server);
  ASSERT_TRUE(ann.join());
  ASSERT_TRUE(bob.join());
  ASSERT_EQ(ann.call(pb::FRIEND_REQUEST, friendRequest(pb::ADD_FRIEND, bob.login.userid()))->code(), pb::OK);
  ASSERT_TRUE(bob.awaitPacket(pb::FRIEND_APPLICATION_NOTIFICATION));
  const pb::PBFriendRequest back = friendRequest(pb::ADD_FRIEND, ann.login.userid());
  // Sent without call(), because two packets come back to bob and the first may be the notice and
  // not the answer.
  ASSERT_TRUE(bob.game.send(pb::FRIEND_REQUEST, &back));
  // Bob's answer and his own notice, in either order.
  std::vector<pb::PBServerPacket> bobs;
  for (int i = 0; i < 2; ++i)
    if (auto packet = bob.game.receive()) bobs.push_back(*packet);
  ASSERT_EQ(bobs.size(), 2u);
  const auto answer = std::find_if(bobs.begin(), bobs.end(),
                                   [](const pb::PBServerPacket& p) { return p.payloadtype() == pb::ADD_FRIEND_RESPONSE; });
  ASSERT_NE(answer, bobs.end());
  EXPECT_EQ(answer->code(), pb::OK);
  for (StandinPlayer* each : {&ann, &bob}) {
    std::optional<pb::PBServerPacket> told;
    // Bob's notice was already read with his answer, so it is looked up among those two packets;
    // waiting for it would be waiting for a third.
    if (each == &bob) {
      for (const pb::PBServerPacket& p : bobs)
        if (p.payloadtype() == pb::FRIEND_APPLICATION_RESULT_NOTIFICATION) told = p;
    } else {
      told = each->awaitPacket(pb::FRIEND_APPLICATION_RESULT_NOTIFICATION);
    }
    ASSERT_TRUE(told);
    EXPECT_EQ(bodyOf<pb::PBFriendApplicationResultNotification>(*told).operation(), pb::APPROVE);
    pb::PBFriendRequest page = friendRequest(pb::FRIEND_LIST);
    page.set_page(0);
    auto list = bodyOf<pb::PBPlayerListResponse>(*each->call(pb::FRIEND_REQUEST, page));
    ASSERT_EQ(list.player_size(), 1);
    EXPECT_EQ(list.player(0).id(), (each == &ann ? bob : ann).login.userid());
    auto held = bodyOf<pb::PBPlayerListResponse>(*each->call(pb::FRIEND_REQUEST, friendRequest(pb::FRIEND_APPLICATION_LIST)));
    // The pending application must be gone on both sides, not just turned into a friendship.
    EXPECT_EQ(held.player_size(), 0);
  }
}

TEST_F(RunStandinGame, AFriendFightIsAgainstTheFriendsBattleTeamOncePerFightLeftAndPaysNothing) {
  StandinPlayer ann(m_server), bob(m_server);
  ASSERT_TRUE(ann.join());
  ASSERT_TRUE(bob.join());
  pb::PBBattleRequest fight;
  fight.set_battletype(pb::FRIEND_FIGHT);
  fight.set_rivalplayerid(bob.login.userid());
  EXPECT_EQ(ann.call(pb::BATTLE_REQUEST, fight)->code(), pb::BAD_REQUEST_NOT_FRIEND);
  ASSERT_EQ(ann.call(pb::FRIEND_REQUEST, friendRequest(pb::ADD_FRIEND, bob.login.userid()))->code(), pb::OK);
  ASSERT_TRUE(bob.awaitPacket(pb::FRIEND_APPLICATION_NOTIFICATION));
  pb::PBFriendRequest approve = friendRequest(pb::HANDLE_FRIEND_APPLY, ann.login.userid());
  approve.set_applicationoperation(pb::APPROVE);
  ASSERT_EQ(bob.call(pb::FRIEND_REQUEST, approve)->code(), pb::OK);
  ASSERT_TRUE(ann.awaitPacket(pb::FRIEND_APPLICATION_RESULT_NOTIFICATION));

  // A copy, since the later enter() replaces ann's player and the comparison needs the old values.
  const pb::PBPlayerInfo before = ann.player;
  auto reply = ann.call(pb::BATTLE_REQUEST, fight);
  ASSERT_TRUE(reply);
  ASSERT_EQ(reply->payloadtype(), pb::BATTLE_RESPONSE);
  ASSERT_EQ(reply->code(), pb::OK);
  auto battle = bodyOf<pb::PBBattleResponse>(*reply);
  int enemies = 0;
  for (const auto& creature : battle.battleppocedure().battlecreatures()) {
    if (!creature.isenemy()) continue;
    ++enemies;
    EXPECT_EQ(creature.creaturetype(), pb::SPRITE);
  }
  int bobsTeam = 0;
  // Counts bob's creatures in battle positions 1 to 4, each true comparison adding 1: positions 1,
  // 2 and 5 would give 2.
  for (const auto& creature : bob.player.sprites()) bobsTeam += creature.position() >= 1 && creature.position() <= 4;
  EXPECT_EQ(enemies, bobsTeam);
  EXPECT_FALSE(battle.has_battlereward());
  ASSERT_TRUE(ann.enter());
  EXPECT_EQ(ann.player.remainfriendfightcount(), before.remainfriendfightcount() - 1);
  EXPECT_EQ(ann.player.gold(), before.gold());
  EXPECT_EQ(ann.player.exp(), before.exp());

  // A friend who takes no fights, and a player with no fights left, are refused.
  pb::PBFriendRequest closed = friendRequest(pb::FRIEND_FIGHT_SWITCH);
  closed.set_switchvalue(false);
  ASSERT_EQ(bob.call(pb::FRIEND_REQUEST, closed)->code(), pb::OK);
  EXPECT_EQ(ann.call(pb::BATTLE_REQUEST, fight)->code(), pb::BAD_REQUEST_STATE);
  closed.set_switchvalue(true);
  ASSERT_EQ(bob.call(pb::FRIEND_REQUEST, closed)->code(), pb::OK);
  // The count left was fetched before the refused fight above, so this loop also shows that a
  // refusal uses up no fight. With 4 left, four fights succeed and the fifth is refused.
  for (int left = ann.player.remainfriendfightcount(); left > 0; --left)
    ASSERT_EQ(ann.call(pb::BATTLE_REQUEST, fight)->code(), pb::OK);
  EXPECT_EQ(ann.call(pb::BATTLE_REQUEST, fight)->code(), pb::BAD_REQUEST_TRIES_LIMIT);
  // Once deleted, no longer a friend on either side.
  ASSERT_EQ(ann.call(pb::FRIEND_REQUEST, friendRequest(pb::DELETE_FRIEND, bob.login.userid()))->code(), pb::OK);
  // Ann has no fights left either, yet the answer is that bob is no friend: friendship is checked
  // before the number of fights.
  EXPECT_EQ(ann.call(pb::BATTLE_REQUEST, fight)->code(), pb::BAD_REQUEST_NOT_FRIEND);
  fight.set_rivalplayerid(ann.login.userid());
  EXPECT_EQ(bob.call(pb::BATTLE_REQUEST, fight)->code(), pb::BAD_REQUEST_NOT_FRIEND);
}

TEST_F(RunStandinGame, EnteringOnASecondConnectionTellsTheFirst) {
  StandinPlayer ann(m_server);
  ASSERT_TRUE(ann.join());
  StandinPlayer elsewhere(m_server);
  // Taking over the login lets the second connection enter the same account; join() would bring in
  // a player of its own.
  elsewhere.login = ann.login;
  ASSERT_TRUE(elsewhere.enter());
  auto event = ann.awaitPacket(pb::SYSTEM_EVENT_NOTIFICATION);
  ASSERT_TRUE(event);
  EXPECT_EQ(bodyOf<pb::PBSystemEventNotification>(*event).eventtype(), pb::LOGIN_BY_OTHER);
  // The first connection plays no more.
  auto reply = ann.call(pb::CHALLENGE_RECORDS_REQUEST);
  ASSERT_TRUE(reply);
  // The first connection stays open and is still answered, but its game requests are refused while
  // the second one's succeed.
  EXPECT_EQ(reply->code(), pb::BAD_REQUEST_STATE);
  EXPECT_EQ(elsewhere.call(pb::CHALLENGE_RECORDS_REQUEST)->code(), pb::OK);
}

}  // namespace
