// The dispatch of replies: every payload type's effect on the game state and the observer.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "CGameData.h"
#include "CMD5.h"
#include "CMessageHandler.h"
#include "NetTestSupport.h"
#include "eng/FileUtils.h"
#include "eng/Log.h"

namespace {

namespace pb = com::brisvale::vesko::zav::protocol;
using nettest::RecordingObserver;

// A code of -1 leaves the field unset, so tests can tell a reply without a code from one that
// carries an explicit 0. Partial serialization does not insist on required fields, which lets a
// test fill in just the fields it looks at.
pb::PBServerPacket packetOf(pb::PBPayloadType type, const google::protobuf::Message* body = nullptr,
                            int code = -1) {
  pb::PBServerPacket packet;
  packet.set_payloadtype(type);
  if (code >= 0) packet.set_code(static_cast<pb::PBResponseCode>(code));
  if (body) packet.set_payloaddata(body->SerializePartialAsString());
  return packet;
}

// Attack, defence and the other figures all differ, so a value copied into the wrong field shows
// up in the checks.
pb::PBBriefPlayerInfo briefPlayer(int64_t id, const std::string& name) {
  pb::PBBriefPlayerInfo player;
  player.set_id(id);
  player.set_nickname(name);
  player.set_level(3);
  player.set_atk(11);
  player.set_def(12);
  player.set_ag(13);
  player.add_battlesprite(501);
  player.add_battlespritelevel(9);
  return player;
}

// Ids run on from first: playerList(100, 10) holds players 100 to 109, named p100 to p109. Two
// pages with separate ranges can therefore be told apart.
pb::PBPlayerListResponse playerList(int first, int count) {
  pb::PBPlayerListResponse list;
  for (int i = 0; i < count; ++i) *list.add_player() = briefPlayer(first + i, "p" + std::to_string(first + i));
  return list;
}

// Each test builds a reply, hands it straight to messageProc() without a socket, and then looks at
// what changed: the model's slots, the run time data, the login store, the saved game and the
// calls the observer recorded. The checks follow directly on the dispatch, so the handler has to
// finish its work before it returns.
class NetDispatch : public nettest::GameStateFixture {
protected:
  void SetUp() override {
    GameStateFixture::SetUp();
    // A failed ASSERT in the base SetUp() only returns from that function. Without this check the
    // lines below would go on to use a client that may not be there.
    if (HasFatalFailure()) return;
    client->setObserver(&observer);
    handler = client->getMessageHandler();
  }

  void dispatch(pb::PBPayloadType type, const google::protobuf::Message* body = nullptr, int code = -1) {
    pb::PBServerPacket packet = packetOf(type, body, code);
    handler->messageProc(packet);
  }
  void dispatch(pb::PBPayloadType type, const google::protobuf::Message& body) { dispatch(type, &body); }
  // The cast is unchecked, so T has to be exactly the type the handler stores in that slot.
  template <class T>
  T* slot(CPbModel::Model_Data_Type which) {
    return static_cast<T*>(model->getData(which));
  }
  // The record goes to the model at once. The returned pointer is for reading and preparing it,
  // and must not be used after the slot is erased or refilled.
  _PlayerInfo* holdPlayer() {
    _PlayerInfo* player = new _PlayerInfo();
    model->setData(CPbModel::MODEL_PLAYER_INFO, player);
    return player;
  }

  RecordingObserver observer;
  CMessageHandler* handler = nullptr;
};

// ---- the envelope ----

TEST_F(NetDispatch, EveryReplyWithoutABodyReachesTheObserverOnly) {
  const pb::PBPayloadType bodiless[] = {
      pb::BAD_REQUEST_RESPONSE, pb::RECEIVE_EGG_LUCKY_RESPONSE, pb::SPRITE_BATTLE_POSITION_RESPONSE,
      pb::SPRITE_ABANDON_RESPONSE, pb::SPRITE_ENFORCE_RESPONSE, pb::SPRITE_SKILL_UPGRADE_RESPONSE,
      pb::SPRITE_TRAINING_REST_RESPONSE, pb::EQUIPT_EQUIP_RESPONSE, pb::EQUIPT_SELL_RESPONSE,
      pb::COMMODITY_BUY_RESPONSE, pb::PLAYER_SKILL_UPGRADE_RESPONSE, pb::RECEIVE_QUEST_REWARD_RESPONSE,
      pb::NICKNAME_CHECK_RESPONSE, pb::MAIL_SEND_RESPONSE, pb::MAIL_BOX_CLEAR_RESPONSE,
      pb::RECEIVE_ACHIEVEMENT_REWARD_MAIL_RESPONSE, pb::CHAT_SWITCH_RESPONSE, pb::ADD_FRIEND_RESPONSE,
      pb::DELETE_FRIEND_RESPONSE, pb::RECEIVE_SEASON_REWARD_RESPONSE, pb::EXPAND_SPRITE_TRAINING_RESPONSE,
      pb::USERNAME_CHECK_RESPONSE, pb::USE_COUPON_GIFTBAG_RESPONSE, pb::USE_NEWBIE_GIFTBAG_RESPONSE,
      pb::GENERATE_TRASACTION_CODE_RESPONSE, pb::UPDATE_AUTO_ACCOUNT_RESPONSE, pb::UPDATE_NICKNAME_RESPONSE,
  };
  for (pb::PBPayloadType type : bodiless) {
    // Calls are cleared for each type so that the size check below means one call for this reply,
    // not one in total.
    observer.calls.clear();
    pb::PBServerPacket packet = packetOf(type);
    packet.set_payloaddata("\x08\x01");  // whatever it holds, nothing is read
    handler->messageProc(packet);
    ASSERT_EQ(observer.calls.size(), 1u) << type;
    EXPECT_TRUE(observer.calls[0].isUpdate);
    EXPECT_EQ(observer.calls[0].code, 0);
    EXPECT_EQ(observer.calls[0].payloadType, type);
    // The last type recorded along with the call is already this reply's own, so a screen that
    // asks from inside the callback sees the current reply.
    EXPECT_EQ(observer.calls[0].lastPayloadType, type);
  }
  // The slots are checked once after the whole loop. A slot filled by one of these replies would
  // still be filled here.
  for (int slotIndex = 0; slotIndex < CPbModel::MODEL_COUNT; ++slotIndex) {
    EXPECT_EQ(model->getData(static_cast<CPbModel::Model_Data_Type>(slotIndex)), nullptr) << slotIndex;
  }
}

TEST_F(NetDispatch, CodeOkBehavesAsNoCode) {
  pb::PBBattleResponse battle;
  // Here the code is really sent as 0, unlike in the tests that leave it out. The body must be
  // kept and the observer told just the same.
  dispatch(pb::BATTLE_RESPONSE, &battle, 0);
  EXPECT_NE(slot<pb::PBBattleResponse>(CPbModel::MODEL_BATTLE_RESPONSE), nullptr);
  ASSERT_EQ(observer.calls.size(), 1u);
  EXPECT_EQ(observer.calls[0].code, 0);
}

TEST_F(NetDispatch, ABodyThatDoesNotParseIsAFailureAndChangesNothing) {
  // The literal is split after \x05 because a hex escape runs on as long as hex digits follow, and
  // both a and b are hex digits. The length is given so that exactly four bytes are taken.
  const std::string truncated("\x0a\x05" "ab", 4);  // a field of five bytes, two of them sent
  // A known user id is put in first, so that a login that fails to parse can be seen to leave it
  // alone.
  runTime->setDataInt64(CRunTimeData::RT_USER_ID, 5);
  // The types cover the different places a body can end up: the model's slots, the login store and
  // the ranking lists. A handler that stored its message before checking the parse would be caught
  // by the checks after the loop.
  const pb::PBPayloadType kinds[] = {pb::BATTLE_RESPONSE,     pb::ENTER_GAME_RESPONSE,  pb::MAIL_GET_RESPONSE,
                                     pb::LOGIN_RESPONSE,      pb::SERVER_LIST_RESPONSE, pb::UPDATE_RESPONSE,
                                     pb::RANKINGS_LEVEL_RESPONSE};
  for (pb::PBPayloadType type : kinds) {
    SCOPED_TRACE(type);
    observer.calls.clear();
    // The capture lives for one turn of the loop, so the count of one below belongs to this type
    // alone.
    eng::LogCapture log;
    pb::PBServerPacket packet = packetOf(type);
    packet.set_payloaddata(truncated);
    handler->messageProc(packet);
    ASSERT_EQ(observer.calls.size(), 1u);
    EXPECT_TRUE(observer.calls[0].isUpdate);
    // The packet carried no code of its own. The failure is made on this side and reported through
    // the same observer call as a refusal from the server.
    EXPECT_EQ(observer.calls[0].code, pb::ERROR_UNKOWN);
    EXPECT_EQ(observer.calls[0].payloadType, type);
    EXPECT_EQ(observer.calls[0].lastCode, pb::ERROR_UNKOWN);
    EXPECT_EQ(log.count("does not parse"), 1);
  }
  for (int slotIndex = 0; slotIndex < CPbModel::MODEL_COUNT; ++slotIndex)
    EXPECT_EQ(model->getData(static_cast<CPbModel::Model_Data_Type>(slotIndex)), nullptr) << slotIndex;
  EXPECT_EQ(runTime->getDataInt64(CRunTimeData::RT_USER_ID), 5);
  EXPECT_FALSE(runTime->getDataBool(CRunTimeData::RT_UPDATE_RECEIVED));
  CLoginModel* store = CLoginModel::sharedLoginModel();
  EXPECT_EQ(store->m_pLoginResponse, nullptr);
  EXPECT_EQ(store->m_pServerListResponse, nullptr);
  EXPECT_EQ(store->m_pUpdateResponse, nullptr);
}

TEST_F(NetDispatch, RefusedReplyChangesNothingButTheLastCodeAndType) {
  pb::PBBattleResponse kept;
  kept.set_capturetarget(1);
  dispatch(pb::BATTLE_RESPONSE, kept);
  pb::PBBattleResponse refused;
  // The refused body parses and differs from the kept one, so if it were stored by mistake the
  // value would read 2 instead of 1.
  refused.set_capturetarget(2);
  eng::LogCapture log;
  dispatch(pb::BATTLE_RESPONSE, &refused, pb::BAD_REQUEST_NOT_ENOUGH_MONEY);
  EXPECT_EQ(slot<pb::PBBattleResponse>(CPbModel::MODEL_BATTLE_RESPONSE)->capturetarget(), 1);
  ASSERT_EQ(observer.calls.size(), 2u);
  // The plain numbers pin the values on the wire: BAD_REQUEST_NOT_ENOUGH_MONEY is 104 and
  // BATTLE_RESPONSE is 6. Renumbering either in the protocol would fail here.
  EXPECT_EQ(observer.calls[1].code, 104);
  EXPECT_EQ(observer.calls[1].payloadType, 6);
  EXPECT_EQ(model->m_lastCode, 104);
  EXPECT_EQ(model->m_lastPayloadType, 6);
  EXPECT_TRUE(log.contains("payloadType=6 code=104"));
}

TEST_F(NetDispatch, RefusedLoginIgnoresItsBodyAndLogsNoSecrets) {
  pb::PBLoginResponse login;
  login.set_userid(5);
  login.set_token("secret-token");
  eng::LogCapture log;
  dispatch(pb::LOGIN_RESPONSE, &login, pb::BAD_PARAMETER_LOGIN);
  EXPECT_EQ(CLoginModel::sharedLoginModel()->m_pLoginResponse, nullptr);
  // MISSING_INT is what a key that was never set reads as, so this shows the refused user id was
  // not written.
  EXPECT_EQ(runTime->getDataInt64(CRunTimeData::RT_USER_ID), CRunTimeData::MISSING_INT);
  EXPECT_EQ(observer.calls[0].code, 16);
  for (const std::string& line : log.lines()) EXPECT_EQ(line.find("secret-token"), std::string::npos) << line;
}

TEST_F(NetDispatch, HeartbeatAnswerReachesNoOneAndLeavesTheLastReply) {
  // An ordinary reply comes first so that there is a last reply to protect. The heartbeat answer
  // after it must add no observer call and must not replace that type or code.
  dispatch(pb::MAIL_OPEN_RESPONSE);
  dispatch(pb::DUMMY_RESPONSE);
  EXPECT_EQ(observer.calls.size(), 1u);
  EXPECT_EQ(model->m_lastPayloadType, pb::MAIL_OPEN_RESPONSE);
  EXPECT_EQ(model->m_lastCode, 0);
}

TEST_F(NetDispatch, NotificationsBetweenAReplyAndItsContinuationLeaveTheLastReply) {
  holdPlayer();
  // The refusal sets the last type and code that a continuation would look up. The chat message
  // and the heartbeat that arrive in between succeed, and must not overwrite them, or the
  // continuation would judge the wrong reply.
  dispatch(pb::EQUIPT_SELL_RESPONSE, nullptr, pb::BAD_REQUEST_STATE);
  pb::PBChatNotification chat;
  auto* message = chat.add_message();
  message->set_messagetype(pb::WORLD);
  message->set_message("hello");
  dispatch(pb::CHAT_NOTIFICATION, chat);
  dispatch(pb::DUMMY_RESPONSE);
  EXPECT_EQ(model->m_lastPayloadType, pb::EQUIPT_SELL_RESPONSE);
  EXPECT_EQ(model->m_lastCode, pb::BAD_REQUEST_STATE);
  // A refused notification is a refusal like any other.
  dispatch(pb::CHAT_NOTIFICATION, &chat, pb::SERVER_ERROR);
  EXPECT_EQ(model->m_lastPayloadType, pb::CHAT_NOTIFICATION);
  EXPECT_EQ(model->m_lastCode, pb::SERVER_ERROR);
}

TEST_F(NetDispatch, TwoRepliesInOneBatchLeaveTheLastOne) {
  dispatch(pb::MAIL_DELETE_RESPONSE, nullptr, pb::BAD_REQUEST);
  // This reply has no code, so the last code must go back to 0. Keeping BAD_REQUEST from the reply
  // before it would pair the new type with an old failure.
  dispatch(pb::MAIL_OPEN_RESPONSE);
  EXPECT_EQ(model->m_lastPayloadType, pb::MAIL_OPEN_RESPONSE);
  EXPECT_EQ(model->m_lastCode, 0);
}

// ---- the login phase ----

TEST_F(NetDispatch, LoginKeepsTheAnswerTheWholeUserIdAndTheToken) {
  // The name and digest are placed beforehand, as they would be when the request was sent. The
  // reply does not repeat them, so the login has to take them from the run time data to remember
  // the account.
  runTime->setDataString(CRunTimeData::RT_ACCOUNT_NAME, "ann");
  runTime->setDataString(CRunTimeData::RT_PASSWORD_MD5, std::string(32, 'a'));
  // The flag starts as true so that the check below proves an ordinary login clears it.
  runTime->setDataBool(CRunTimeData::RT_ACCOUNT_AUTO_GENERATED, true);
  pb::PBLoginResponse login;
  // 2^35 + 9 does not fit 32 bits. Cut down to 32 bits it would read as 9, so the comparison below
  // catches a narrowing anywhere on the way.
  login.set_userid((int64_t{1} << 35) + 9);
  login.set_token("tok");
  login.set_phonenumber("13800000000");
  dispatch(pb::LOGIN_RESPONSE, login);
  ASSERT_NE(CLoginModel::sharedLoginModel()->m_pLoginResponse, nullptr);
  EXPECT_EQ(runTime->getDataInt64(CRunTimeData::RT_USER_ID), (int64_t{1} << 35) + 9);
  EXPECT_EQ(runTime->getDataString(CRunTimeData::RT_LOGIN_TOKEN), "tok");
  EXPECT_FALSE(runTime->getDataBool(CRunTimeData::RT_ACCOUNT_AUTO_GENERATED));
  EXPECT_EQ(runTime->getDataString(CRunTimeData::RT_PHONE_NUMBER), "13800000000");
  EXPECT_TRUE(runTime->getDataBool(CRunTimeData::RT_LOGGED_IN));
  _UserInfo* remembered = CGameData::sharedGameData()->getUserInfo(0);
  ASSERT_NE(remembered, nullptr);
  EXPECT_EQ(remembered->userName, "ann");
  EXPECT_EQ(remembered->userPwd, std::string(32, 'a'));
  EXPECT_FALSE(CGameData::sharedGameData()->isDirty());  // written
  EXPECT_EQ(observer.calls[0].payloadType, pb::LOGIN_RESPONSE);
}

TEST_F(NetDispatch, GeneratedAccountIsRememberedWithItsDigest) {
  // One NPC record from before is needed to see it cleared: the generated account differs from the
  // remembered one, so the old progress is not its own.
  CGameData::sharedGameData()->setNpcBattleRecord(3, 2);
  pb::PBLoginResponse login;
  login.set_userid(4);
  login.set_token("t");
  login.set_generatedusername("guest77");
  login.set_generatedpassword("pa55word");
  login.set_accountautogenerated(true);
  eng::LogCapture log;
  dispatch(pb::LOGIN_RESPONSE, login);
  // The server sends the generated password as plain text, and the client keeps just its MD5. The
  // expected digest is taken over the eight characters of the password, without a terminating
  // zero.
  std::string digest = MD5_CTX::md5Text("pa55word", 8);
  EXPECT_EQ(runTime->getDataString(CRunTimeData::RT_ACCOUNT_NAME), "guest77");
  EXPECT_EQ(runTime->getDataString(CRunTimeData::RT_PASSWORD_MD5), digest);
  EXPECT_TRUE(runTime->getDataBool(CRunTimeData::RT_ACCOUNT_AUTO_GENERATED));
  EXPECT_EQ(CGameData::sharedGameData()->getUserInfo(0)->userPwd, digest);
  EXPECT_EQ(CGameData::sharedGameData()->getNpcBattleRecordSize(), 0);
  // Neither the password nor its digest may appear in the log, since the digest is what is saved
  // and used in the password's place.
  for (const std::string& line : log.lines()) {
    EXPECT_EQ(line.find("pa55word"), std::string::npos) << line;
    EXPECT_EQ(line.find(digest), std::string::npos) << line;
  }
}

TEST_F(NetDispatch, LoginWithOnlyAGeneratedNameIsAnOrdinaryLogin) {
  runTime->setDataString(CRunTimeData::RT_ACCOUNT_NAME, "bob");
  runTime->setDataString(CRunTimeData::RT_PASSWORD_MD5, std::string(32, 'b'));
  pb::PBLoginResponse login;
  login.set_userid(4);
  login.set_token("t");
  // A generated name without a generated password is not enough to count as a new account. The
  // name and digest already in the run time data stay in force, so bob is the one remembered.
  login.set_generatedusername("guest77");
  dispatch(pb::LOGIN_RESPONSE, login);
  EXPECT_EQ(CGameData::sharedGameData()->getUserInfo(0)->userName, "bob");
}

TEST_F(NetDispatch, LoginOfAnotherAccountClearsTheNpcRecordsOnlyThen) {
  CGameData* save = CGameData::sharedGameData();
  save->setUserInfo("ann", std::string(32, 'a').c_str());
  save->setNpcBattleRecord(3, 2);
  pb::PBLoginResponse login;
  login.set_userid(4);
  login.set_token("t");
  runTime->setDataString(CRunTimeData::RT_ACCOUNT_NAME, "ann");
  runTime->setDataString(CRunTimeData::RT_PASSWORD_MD5, std::string(32, 'a'));
  // The name matches the remembered one, so the record survives this login.
  dispatch(pb::LOGIN_RESPONSE, login);
  EXPECT_EQ(save->getNpcBattleRecordSize(), 1);
  // Only the name changes and the digest is still the one for ann. A different name by itself is
  // enough to clear the records and replace the remembered user.
  runTime->setDataString(CRunTimeData::RT_ACCOUNT_NAME, "bob");
  dispatch(pb::LOGIN_RESPONSE, login);
  EXPECT_EQ(save->getNpcBattleRecordSize(), 0);
  EXPECT_EQ(save->getUserInfo(0)->userName, "bob");
}

TEST_F(NetDispatch, UpdateAndServerListGoToTheLoginStore) {
  pb::PBUpdateResponse update;
  update.set_clienturl("http://x");
  dispatch(pb::UPDATE_RESPONSE, update);
  pb::PBServerListResponse list;
  list.set_notification("notice");
  dispatch(pb::SERVER_LIST_RESPONSE, list);
  dispatch(pb::SERVER_LIST_RESPONSE, list);  // replaces (and frees) the first
  CLoginModel* store = CLoginModel::sharedLoginModel();
  ASSERT_NE(store->m_pUpdateResponse, nullptr);
  EXPECT_EQ(store->m_pUpdateResponse->clienturl(), "http://x");
  // This flag goes with the stored update answer. A body that does not parse leaves both unset.
  EXPECT_TRUE(runTime->getDataBool(CRunTimeData::RT_UPDATE_RECEIVED));
  ASSERT_NE(store->m_pServerListResponse, nullptr);
  EXPECT_EQ(store->m_pServerListResponse->notification(), "notice");
  // The second list replaces the first in the store, yet each reply still reaches the observer.
  EXPECT_EQ(observer.updates(pb::SERVER_LIST_RESPONSE), 2);
}

// ---- the game ----

TEST_F(NetDispatch, EnterGameKeepsTheAnswerBuildsThePlayerAndCopiesTheDraw) {
  pb::PBEnterGameResponse enter;
  enter.set_initplayerguideneeded(false);
  pb::PBPlayerInfo* player = enter.mutable_playerinfo();
  player->set_nickname("ann");
  player->set_gold(40);
  player->set_playerid((int64_t{1} << 40) + 3);
  // The draw comes inside the reply but also gets a slot of its own, so it can be used up without
  // touching the kept answer.
  enter.mutable_lucydraw()->add_pickedegg(2);
  dispatch(pb::ENTER_GAME_RESPONSE, enter);
  ASSERT_NE(slot<pb::PBEnterGameResponse>(CPbModel::MODEL_ENTER_GAME_RESPONSE), nullptr);
  ASSERT_NE(model->player(), nullptr);
  EXPECT_EQ(model->player()->nickName, "ann");
  EXPECT_EQ(model->player()->gold, 40);
  EXPECT_EQ(model->player()->playerId, (int64_t{1} << 40) + 3);
  ASSERT_NE(slot<pb::PBEggLuckyDraw>(CPbModel::MODEL_EGG_LUCKY_DRAW), nullptr);
  EXPECT_EQ(slot<pb::PBEggLuckyDraw>(CPbModel::MODEL_EGG_LUCKY_DRAW)->pickedegg(0), 2);
  // The player's id is passed on to the saved game as well, again wider than 32 bits to catch a
  // narrowing.
  EXPECT_EQ(CGameData::sharedGameData()->getPlayerId(), (int64_t{1} << 40) + 3);

  enter.clear_lucydraw();
  dispatch(pb::ENTER_GAME_RESPONSE, enter);  // without a draw the unconsumed one stays
  EXPECT_NE(slot<pb::PBEggLuckyDraw>(CPbModel::MODEL_EGG_LUCKY_DRAW), nullptr);
}

TEST_F(NetDispatch, InitPlayerBuildsThePlayerWithoutKeepingTheAnswer) {
  pb::PBInitPlayerResponse init;
  init.mutable_playerinfo()->set_nickname("new");
  init.mutable_lucydraw()->add_pickedegg(1);
  dispatch(pb::INIT_PLAYER_RESPONSE, init);
  // This is the difference from entering the game: the player and the draw are taken over in the
  // same way, but the reply itself is not kept.
  EXPECT_EQ(model->getData(CPbModel::MODEL_ENTER_GAME_RESPONSE), nullptr);
  ASSERT_NE(model->player(), nullptr);
  EXPECT_EQ(model->player()->nickName, "new");
  EXPECT_NE(model->getData(CPbModel::MODEL_EGG_LUCKY_DRAW), nullptr);
}

TEST_F(NetDispatch, PlayerInfoKeepsTheBriefCard) {
  pb::PBPlayerInfoResponse info;
  *info.mutable_briefplayerinfo() = briefPlayer((int64_t{1} << 33) + 1, "card");
  dispatch(pb::PLAYER_INFO_RESPONSE, info);
  _BriefPlayerInfo* card = slot<_BriefPlayerInfo>(CPbModel::MODEL_BRIEF_PLAYER_INFO);
  ASSERT_NE(card, nullptr);
  EXPECT_EQ(card->id, (int64_t{1} << 33) + 1);
  EXPECT_EQ(card->atk, 11);
  // briefPlayer() sets no season rank, so the card must show -1 for no rank, not 0.
  EXPECT_EQ(card->seasonRank, -1);
  dispatch(pb::PLAYER_INFO_RESPONSE, pb::PBPlayerInfoResponse());  // no card: the old one stays
  // Comparing the pointers shows that the old card was left in place, not replaced by an equal
  // copy.
  EXPECT_EQ(slot<_BriefPlayerInfo>(CPbModel::MODEL_BRIEF_PLAYER_INFO), card);
}

TEST_F(NetDispatch, WholeMessagesAreKeptInTheirSlots) {
  // make is a std::function so that rows creating different message classes can share one table.
  struct Case {
    pb::PBPayloadType type;
    CPbModel::Model_Data_Type slot;
    std::function<google::protobuf::Message*()> make;
  };
  const Case cases[] = {
      {pb::BATTLE_RESPONSE, CPbModel::MODEL_BATTLE_RESPONSE, [] { return new pb::PBBattleResponse(); }},
      {pb::CAPTURE_RESPONSE, CPbModel::MODEL_CAPTURE_RESPONSE, [] { return new pb::PBCaptureResponse(); }},
      {pb::SPRITE_FUSE_RESPONSE, CPbModel::MODEL_SPRITE_FUSE_RESPONSE, [] { return new pb::PBSpriteFuseResponse(); }},
      {pb::COMMODITY_USAGE_RESPONSE, CPbModel::MODEL_COMMODITY_USAGE_RESPONSE,
       [] { return new pb::PBCommodityUsageResponse(); }},
      {pb::EQUIPT_ENFORCE_RESPONSE, CPbModel::MODEL_EQUIP_ENFORCE_RESPONSE,
       [] { return new pb::PBEquiptEnforceResponse(); }},
      {pb::RECEIVE_COUPON_GIFTBAG_RESPONSE, CPbModel::MODEL_COUPON_GIFTBAG_RESPONSE,
       [] { return new pb::PBReceiveCouponGiftBagResponse(); }},
      {pb::RECEIVE_NEWBIE_GIFTBAG_RESPONSE, CPbModel::MODEL_NEWBIE_GIFTBAG_RESPONSE,
       [] { return new pb::PBReceiveNewbieGiftBagResponse(); }},
  };
  for (const Case& c : cases) {
    std::unique_ptr<google::protobuf::Message> body(c.make());
    dispatch(c.type, body.get());
    auto* kept = static_cast<google::protobuf::Message*>(model->getData(c.slot));
    ASSERT_NE(kept, nullptr) << c.type;
    // The bodies are empty, so there are no field values to compare. Equal descriptors show that
    // the handler parsed the bytes into the right message class for the slot.
    EXPECT_EQ(kept->GetDescriptor(), body->GetDescriptor()) << c.type;
    EXPECT_EQ(observer.updates(c.type), 1) << c.type;
  }
}

TEST_F(NetDispatch, MailListIsKeptLastMailFirst) {
  pb::PBMailGetResponse mails;
  // The ids arrive as 1, 2, 2^34 and must be listed as 2^34, 2, 1. The large one would read 0 if
  // cut to 32 bits.
  for (int64_t id : {int64_t{1}, int64_t{2}, (int64_t{1} << 34)}) {
    pb::PBMail* mail = mails.add_mail();
    mail->set_id(id);
    mail->set_type(pb::SYSTEM);
    mail->set_content("c");
    mail->set_status(pb::UNPICK);
    mail->set_opened(false);
  }
  dispatch(pb::MAIL_GET_RESPONSE, mails);
  EmailList* list = slot<EmailList>(CPbModel::MODEL_MAIL_LIST);
  ASSERT_NE(list, nullptr);
  ASSERT_EQ(list->size(), 3u);
  EXPECT_EQ((*list)[0]->id, int64_t{1} << 34);
  EXPECT_EQ((*list)[1]->id, 2);
  EXPECT_EQ((*list)[2]->id, 1);
  EXPECT_EQ((*list)[0]->status, pb::UNPICK);
}

TEST_F(NetDispatch, FriendPagesAddUpAndAPageWithoutCountsKeepsThem) {
  pb::PBPlayerListResponse first = playerList(100, 10);
  first.set_totalcount(25);
  first.set_onlinecount(4);
  dispatch(pb::FRIEND_LIST_RESPONSE, first);
  // This page brings players 110 to 119 and no counts. The list grows from 10 to 20, while the
  // totals 25 and 4 from the first page stay, where reading the missing fields would have reset
  // them to zero.
  dispatch(pb::FRIEND_LIST_RESPONSE, playerList(110, 10));
  EXPECT_EQ(slot<BriefPlayerList>(CPbModel::MODEL_FRIEND_LIST)->size(), 20u);
  EXPECT_EQ(slot<_FriendCount>(CPbModel::MODEL_FRIEND_COUNT)->totalCount, 25);
  EXPECT_EQ(slot<_FriendCount>(CPbModel::MODEL_FRIEND_COUNT)->onlineCount, 4);
  dispatch(pb::FRIEND_APPLICATION_LIST_RESPONSE, playerList(1, 2));
  // Applications are gathered the same way: two and then one make three.
  dispatch(pb::FRIEND_APPLICATION_LIST_RESPONSE, playerList(3, 1));
  EXPECT_EQ(slot<BriefPlayerList>(CPbModel::MODEL_FRIEND_APPLICATION_LIST)->size(), 3u);
}

TEST_F(NetDispatch, SearchAndRivalListsAreReplacedAndTheRivalPointerWithThem) {
  dispatch(pb::SEARCH_PLAYER_RESPONSE, playerList(1, 3));
  // A new search starts over. If the list were added to as friend pages are, it would hold four
  // players here.
  dispatch(pb::SEARCH_PLAYER_RESPONSE, playerList(7, 1));
  ASSERT_EQ(slot<BriefPlayerList>(CPbModel::MODEL_SEARCH_PLAYER_LIST)->size(), 1u);
  EXPECT_EQ(slot<BriefPlayerList>(CPbModel::MODEL_SEARCH_PLAYER_LIST)->front()->id, 7);

  dispatch(pb::REFRESH_RIVAL_LIST_RESPONSE, playerList(20, 2));
  BriefPlayerList* rivals = slot<BriefPlayerList>(CPbModel::MODEL_ARENA_RIVAL_LIST);
  // The run time data holds a bare pointer to a player inside the current rival list. The arena
  // reply below replaces that list, so the handler has to clear the pointer with it, or the next
  // battle would read a rival that is gone.
  runTime->setDataPoint(CRunTimeData::RT_BATTLE_RIVAL, rivals->back());
  pb::PBArenaInfoResponse arena;
  arena.set_currentseasonrank(-1);
  arena.set_todayreward(300);
  arena.set_yesterdayrewardreceived(true);
  *arena.add_player() = briefPlayer(30, "r");
  dispatch(pb::ARENA_INFO_RESPONSE, arena);
  EXPECT_EQ(runTime->getDataPoint(CRunTimeData::RT_BATTLE_RIVAL), nullptr);
  ASSERT_EQ(slot<BriefPlayerList>(CPbModel::MODEL_ARENA_RIVAL_LIST)->size(), 1u);
  _ArenaInfo* info = slot<_ArenaInfo>(CPbModel::MODEL_ARENA_INFO);
  ASSERT_NE(info, nullptr);
  EXPECT_EQ(info->currentSeasonRank, -1);
  EXPECT_EQ(info->todayReward, 300);
  EXPECT_TRUE(info->yesterdayRewardReceived);
}

TEST_F(NetDispatch, EveryRankingGoesToItsOwnList) {
  // One row with a different value in every field is sent under all five types. A handler that
  // filled the wrong list or copied the wrong field would show a number that belongs elsewhere.
  pb::PBRankingsResponse rankings;
  pb::PBRanking* row = rankings.add_rankings();
  row->set_playerid(1);
  row->set_nickname("top");
  row->set_level(50);
  row->set_scores(900);
  row->set_currentarenaseasonwins(7);
  row->set_currentarenaseasonloses(2);
  row->set_ingots(111);
  row->set_knowledges(222);
  row->set_illustrations(33);
  dispatch(pb::RANKINGS_ARENA_RESPONSE, rankings);
  dispatch(pb::RANKINGS_LEVEL_RESPONSE, rankings);
  dispatch(pb::RANKINGS_FURTUNE_RESPONSE, rankings);
  dispatch(pb::RANKINGS_KNOWLEDGE_RESPONSE, rankings);
  dispatch(pb::RANKINGS_ILLUSTRATION_RESPONSE, rankings);
  auto* arena = slot<RankArenaList>(CPbModel::MODEL_RANK_ARENA);
  auto* level = slot<RankLevelList>(CPbModel::MODEL_RANK_LEVEL);
  auto* wealth = slot<RankWealthList>(CPbModel::MODEL_RANK_WEALTH);
  auto* experience = slot<RankExperienceList>(CPbModel::MODEL_RANK_EXPERIENCE);
  auto* illustrated = slot<RankIllustratedList>(CPbModel::MODEL_RANK_ILLUSTRATED);
  // All five lists are checked together before the first is read, since the lines below go
  // straight through the pointers.
  ASSERT_TRUE(arena && level && wealth && experience && illustrated);
  EXPECT_EQ(arena->at(0)->nickname, "top");
  EXPECT_EQ(arena->at(0)->currentArenaSeasonWins, 7);
  EXPECT_EQ(level->at(0)->currentArenaSeasonLoses, 2);
  EXPECT_EQ(wealth->at(0)->ingots, 111);
  EXPECT_EQ(experience->at(0)->knowledges, 222);
  EXPECT_EQ(illustrated->at(0)->illustrations, 33);
  EXPECT_EQ(illustrated->at(0)->scores, 900);
}

TEST_F(NetDispatch, ForgedPieceJoinsThePlayerAndIsPointedAt) {
  _PlayerInfo* player = holdPlayer();
  pb::PBEquiptForgeResponse forge;
  forge.set_equiptid((int64_t{1} << 36) + 1);
  forge.set_itemid(149);
  dispatch(pb::EQUIPT_FORGE_RESPONSE, forge);
  ASSERT_EQ(player->equipments.size(), 1u);
  _PlayerEquipment* piece = player->equipments[0];
  EXPECT_EQ(piece->equipId, (int64_t{1} << 36) + 1);
  // The reply carries just the two ids. That the piece is bound and not worn is decided on this
  // side, and because it is not worn it takes one bag slot.
  EXPECT_TRUE(piece->bound);
  EXPECT_FALSE(piece->equipped);
  EXPECT_EQ(player->bagUsed, 1);
  // The slot holds the very piece in the player's list, not a copy. The player stays its owner,
  // which is why erasing the slot must leave the list unchanged.
  EXPECT_EQ(model->getData(CPbModel::MODEL_FORGED_EQUIPMENT), piece);
  model->erase(CPbModel::MODEL_FORGED_EQUIPMENT);  // the piece stays with the player
  EXPECT_EQ(player->equipments.size(), 1u);

  dispatch(pb::EQUIPT_FORGE_RESPONSE, forge);
  // The other direction: once the player record is gone the piece is gone too, so the slot must be
  // emptied with it.
  model->erase(CPbModel::MODEL_PLAYER_INFO);  // the forged pointer goes with its owner
  EXPECT_EQ(model->getData(CPbModel::MODEL_FORGED_EQUIPMENT), nullptr);
}

TEST_F(NetDispatch, ForgeWithoutAPlayerChangesNothing) {
  pb::PBEquiptForgeResponse forge;
  forge.set_equiptid(1);
  forge.set_itemid(149);
  dispatch(pb::EQUIPT_FORGE_RESPONSE, forge);
  // Without a player nobody could own the piece, so no pointer may be left behind. The observer is
  // told all the same, so that a waiting screen can go on.
  EXPECT_EQ(model->getData(CPbModel::MODEL_FORGED_EQUIPMENT), nullptr);
  EXPECT_EQ(observer.updates(pb::EQUIPT_FORGE_RESPONSE), 1);
}

TEST_F(NetDispatch, GuideStartAddsEquipmentGoldAndIngots) {
  _PlayerInfo* player = holdPlayer();
  player->gold = 10;
  player->ingots = 1;
  pb::PBGuideStartResponse guide;
  pb::PBPlayerEquipment* piece = guide.add_playerequipment();
  piece->set_itemid(149);
  piece->set_equiptid(5);
  piece->set_equipt(false);
  piece->set_binded(true);
  guide.set_gold(90);
  guide.set_ingots(4);
  dispatch(pb::GUIDE_START_RESPONSE, guide);
  // The gold is added, not set: 10 held and 90 sent make 100, and the ingots go from 1 to 5
  // likewise.
  EXPECT_EQ(player->gold, 100);
  EXPECT_EQ(player->ingots, 5);
  ASSERT_EQ(player->equipments.size(), 1u);
  // The reply gives no reinforcement level, so the piece starts at 0.
  EXPECT_EQ(player->equipments[0]->reinforceLevel, 0);
}

TEST_F(NetDispatch, ChallengeRecordsAreSavedWithUnknownGradesAsFailures) {
  pb::PBChanllengeRecordsResponse records;
  auto* good = records.add_records();
  good->set_npcid(11);
  good->set_resultgrade(pb::PERFECT);
  pb::PBChanllengeRecordsResponse odd;
  auto* bad = odd.add_records();
  bad->set_npcid(12);
  bad->set_resultgrade(pb::VICTORY);
  std::string bytes = odd.SerializePartialAsString();
  // The grade is the last field written and its value fits one byte, so changing the final byte
  // changes the grade alone. This works on the bytes because the message's own setter is meant for
  // the named grades.
  bytes.back() = 9;  // a grade outside 0 to 3
  pb::PBServerPacket packet = packetOf(pb::CHANLLENGE_RECORDS_RESPONSE, &records);
  // Two serialized messages set one after the other parse as one with their repeated fields
  // joined. The handler therefore sees a single reply with a good record for NPC 11 and an odd one
  // for NPC 12.
  packet.set_payloaddata(packet.payloaddata() + bytes);
  handler->messageProc(packet);
  CGameData* save = CGameData::sharedGameData();
  EXPECT_EQ(save->getNpcBattleRecord(11), pb::PERFECT);
  // The odd record is not dropped. It is stored as 0, which is why the size below is two.
  EXPECT_EQ(save->getNpcBattleRecord(12), 0);
  EXPECT_EQ(save->getNpcBattleRecordSize(), 2);
  // Both records have been written out by now, not just held in memory.
  EXPECT_FALSE(save->isDirty());
}

}  // namespace
