// The server choice: the three groups of buttons and the preselection, server states, connecting
// to the chosen game server with one enter-game, refusals and the connection failure dialog, and
// a choice given up at the spinner's time-out.
#include "CConfig.h"
#include "CDialogLayer.h"
#include "CLoginFlow.h"
#include "CLoginModel.h"
#include "CLoginTypeLayer.h"
#include "CPbModel.h"
#include "CProtocolClient.h"
#include "CRotateLoadingLayer.h"
#include "CRunTimeData.h"
#include "CServerChooseLayer.h"
#include "CUiTools.h"
#include "UiTestKit.h"
#include "eng/SpriteNode.h"

using namespace uitest;

namespace {

struct Spec {
  const char* name;
  bool recommended;
  pb::PBServerState state;
  bool isNew;
};

class ServerChooseFlow : public UiFlowTest {
protected:
  void SetUp() override {
    UiFlowTest::SetUp();
    if (HasFatalFailure()) return;
    ASSERT_TRUE(m_game.start());
  }
  void TearDown() override {
    m_game.stop();
    UiFlowTest::TearDown();
  }
  // The login scene after a login, with the server choice pushed over it for this list.
  void openWith(const std::vector<Spec>& specs, int lastServer = -1) {
    startAtLogin();
    if (HasFatalFailure()) return;
    auto* list = new pb::PBServerListResponse();
    for (const Spec& s : specs) *list->add_serverlist() = server(s.name, m_game.port(), s.state, s.recommended, s.isNew);
    if (lastServer >= 0) list->set_lastserver(lastServer);
    CLoginModel::sharedLoginModel()->setServerListResponse(list);
    CRunTimeData::sharedRunTimeData()->setDataInt64(CRunTimeData::RT_USER_ID, 21);
    CRunTimeData::sharedRunTimeData()->setDataString(CRunTimeData::RT_LOGIN_TOKEN, "tok21");
    CLoginFlow::pushServerChoice();
    ASSERT_TRUE(pump([&] { return screen() == "CServerChooseLayer"; }));
  }
  std::vector<CServerButtonLayer*> buttons() { return allOf<CServerButtonLayer>(scene()); }
  static std::string nameOf(CServerButtonLayer* b) {
    return dynamic_cast<eng::Label*>(findMember(b, "m_lServerName"))->getString();
  }
  static eng::MenuItem* itemOf(CServerButtonLayer* b) { return dynamic_cast<eng::MenuItem*>(findMember(b, "m_mServer")); }
  // "name@x,y" for every button, in the order they were made.
  std::vector<std::string> layout() {
    std::vector<std::string> out;
    for (CServerButtonLayer* b : buttons()) {
      char at[32];
      std::snprintf(at, sizeof at, "@%g,%g", b->getPositionX(), b->getPositionY());
      out.push_back(nameOf(b) + at);
    }
    return out;
  }
  std::vector<std::string> selected() {
    std::vector<std::string> out;
    for (CServerButtonLayer* b : buttons())
      if (itemOf(b)->isSelected()) out.push_back(nameOf(b));
    return out;
  }
  // OK, then frames until the game server holds the first enter-game request.
  std::optional<RecordedRequest> connectAndEnter() {
    tap("okCallback");
    return nextRequest(m_game, pb::ENTER_GAME_REQUEST);
  }

  ScriptedServer m_game;
};

std::vector<Spec> plain(int count) {
  static const char* names[] = {"s1", "s2", "s3", "s4", "s5", "s6", "s7", "s8"};
  std::vector<Spec> out;
  for (int i = 0; i < count; ++i) out.push_back({names[i], false, pb::FLUENT, false});
  return out;
}

TEST_F(ServerChooseFlow, LastServerRecommendedRowAndTheWholeList) {
  std::vector<Spec> specs = plain(5);
  specs[1].recommended = specs[3].recommended = true;
  openWith(specs, 2);
  EXPECT_EQ(layout(), (std::vector<std::string>{"s3@320,150", "s2@150,120", "s4@235,120", "s1@150,90", "s2@235,90",
                                               "s3@320,90", "s4@150,63", "s5@235,63"}));
  EXPECT_EQ(selected(), std::vector<std::string>{"s3"});
}

TEST_F(ServerChooseFlow, AtMostThreeRecommendedAndSixListed) {
  std::vector<Spec> specs = plain(8);
  for (int i : {1, 2, 4, 6}) specs[i].recommended = true;
  openWith(specs);
  EXPECT_EQ(layout(), (std::vector<std::string>{"s2@150,120", "s3@235,120", "s5@320,120", "s1@150,90", "s2@235,90",
                                               "s3@320,90", "s4@150,63", "s5@235,63", "s6@320,63"}));
  EXPECT_EQ(selected(), std::vector<std::string>{"s2"});
}

TEST_F(ServerChooseFlow, WithoutLastOrRecommendedTheFirstIsPreselected) {
  openWith(plain(3));
  EXPECT_EQ(selected(), std::vector<std::string>{"s1"});
  tapNode(itemOf(buttons()[2]));
  EXPECT_EQ(selected(), std::vector<std::string>{"s3"});
}

TEST_F(ServerChooseFlow, ALastServerOutsideTheListCountsAsAbsent) {
  openWith(plain(2), 7);
  EXPECT_EQ(buttons().size(), 2u);
  EXPECT_EQ(selected(), std::vector<std::string>{"s1"});
}

TEST_F(ServerChooseFlow, StatePicturesNewMarksAndTheServerUnderMaintenance) {
  std::vector<Spec> specs = {{"a", false, pb::FLUENT, true},
                             {"b", false, pb::HOT, false},
                             {"c", false, pb::FULL, false},
                             {"d", false, pb::MAINTAIN, false}};
  openWith(specs, 3);
  const char* frames[] = {"server_state_fluency.png", "server_state_hot.png", "server_state_full.png",
                          "server_state_maintain.png"};
  std::vector<CServerButtonLayer*> all = buttons();
  ASSERT_EQ(all.size(), 5u);
  for (int i = 0; i < 4; ++i) {
    CServerButtonLayer* b = all[i + 1];
    auto* state = dynamic_cast<eng::SpriteNode*>(findMember(b, "m_sServerState"));
    EXPECT_EQ(state->displayFrameName(), frames[i]);
    EXPECT_EQ(findMember(b, "m_sServerNew")->isVisible(), i == 0);
    EXPECT_EQ(itemOf(b)->isEnabled(), i != 3);
  }
  // The server under maintenance is the last one: it is passed over, and the first one that can
  // be entered is preselected instead.
  EXPECT_EQ(selected(), std::vector<std::string>{"a"});
  tapNode(itemOf(all[4]));
  EXPECT_EQ(selected(), std::vector<std::string>{"a"});
  // It stays disabled while the spinner comes and goes, and OK connects to the preselected one.
  auto enter = connectAndEnter();
  ASSERT_TRUE(enter);
  EXPECT_FALSE(itemOf(all[4])->isEnabled());
  EXPECT_EQ(CRunTimeData::sharedRunTimeData()->getDataString(CRunTimeData::RT_SERVER_HOST), "127.0.0.1");
}

TEST_F(ServerChooseFlow, AServerListedByHostNameIsReached) {
  startAtLogin();
  auto* list = new pb::PBServerListResponse();
  *list->add_serverlist() = server("named", m_game.port());
  list->mutable_serverlist(0)->set_host("localhost");
  CLoginModel::sharedLoginModel()->setServerListResponse(list);
  CRunTimeData::sharedRunTimeData()->setDataInt64(CRunTimeData::RT_USER_ID, 21);
  CLoginFlow::pushServerChoice();
  ASSERT_TRUE(pump([&] { return screen() == "CServerChooseLayer"; }));
  auto enter = connectAndEnter();
  ASSERT_TRUE(enter);
  EXPECT_EQ(enter->as<pb::PBEnterGameRequest>().userid(), 21);
  EXPECT_EQ(CRunTimeData::sharedRunTimeData()->getDataString(CRunTimeData::RT_SERVER_HOST), "localhost");
}

TEST_F(ServerChooseFlow, OkRefusesAServerUnderMaintenanceWithItsText) {
  openWith({{"m", false, pb::MAINTAIN, false}});
  EXPECT_TRUE(selected().empty());
  tap("okCallback");
  settle(2);
  EXPECT_EQ(dialogCount(), 0);  // nothing chosen, nothing to refuse
  // Chosen all the same (a screen may hand in a server): OK says why it does not connect.
  auto* screenLayer = firstOf<CServerChooseLayer>(scene());
  screenLayer->onServerSelected(buttons()[0]);
  tap("okCallback");
  settle(2);
  EXPECT_EQ(dialogText(), CConfig::sharedConfig()->getString("serverMaintain"));
  harness().advance(1.5f);
  EXPECT_EQ(m_game.connectionCount(), 0);
  tapNode(findMember(allOf<CDialogLayer>(scene()).back(), "m_pMenuItemOk"));
  settle(1);
  EXPECT_EQ(dialogCount(), 0);
}

TEST_F(ServerChooseFlow, OkConnectsToTheChosenServerAndEntersTheGameOnce) {
  openWith(plain(2));
  tapNode(itemOf(buttons()[1]));
  tap("okCallback");
  EXPECT_NE(firstOf<CRotateLoadingLayer>(scene()), nullptr);
  ASSERT_TRUE(m_entry.awaitClosed(0));
  harness().advance(0.9f);
  EXPECT_EQ(m_game.connectionCount(), 0);
  auto enter = nextRequest(m_game, pb::ENTER_GAME_REQUEST);
  ASSERT_TRUE(enter);
  EXPECT_EQ(CRunTimeData::sharedRunTimeData()->getDataString(CRunTimeData::RT_SERVER_HOST), "127.0.0.1");
  EXPECT_EQ(CRunTimeData::sharedRunTimeData()->getDataInt(CRunTimeData::RT_SERVER_PORT), m_game.port());
  const auto& body = enter->as<pb::PBEnterGameRequest>();
  EXPECT_EQ(body.userid(), 21);
  EXPECT_EQ(body.token(), "tok21");
  EXPECT_FALSE(body.reenter());
  // Half a second after the connect the screen starts the heartbeat but sends no second one.
  harness().advance(1.0f);
  settle(10);
  EXPECT_EQ(m_game.countRequests(pb::ENTER_GAME_REQUEST), 1);
  EXPECT_TRUE(CProtocolClient::sharedProtocolClient()->isHeartbeatRunning());

  pb::PBEnterGameResponse answer;
  answer.set_initplayerguideneeded(true);
  replyAndSettle(m_game, *enter, pb::ENTER_GAME_RESPONSE, &answer, 0);
  EXPECT_NE(CPbModel::sharedPbModel()->getData(CPbModel::MODEL_ENTER_GAME_RESPONSE), nullptr);
  EXPECT_EQ(firstOf<CRotateLoadingLayer>(scene()), nullptr);
  // The home scene replaces the whole stack once it is built; until then the screen says so.
  // A new player's home pushes the role creation over itself at once.
  EXPECT_TRUE(harness().log().contains("home screen missing") ||
              pump([&] { return screen() == "CHomeLayer" || screen() == "CGuideLayer"; }));
  EXPECT_NE(CLoginModel::sharedLoginModel()->m_pServerListResponse, nullptr);
}

// The game server refuses the login's token: the dialog gives the refusal's text (the login
// failure's when it has none), and either of its buttons leads back to the login type, where a
// new login fetches a new token.
TEST_F(ServerChooseFlow, ARefusedEnterGameShowsItsTextAndLeadsBackToLogin) {
  const struct {
    const char* desc;
    const char* button;
  } cases[] = {{"", "m_pMenuItemOk"}, {"令牌已失效", "m_pMenuItemClose"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.button);
    openWith(plain(1));
    auto enter = connectAndEnter();
    ASSERT_TRUE(enter);
    ASSERT_TRUE(m_game.sendPacket(pb::ENTER_GAME_RESPONSE, nullptr, pb::BAD_PARAMETER_TOKEN, enter->connection, c.desc));
    ASSERT_TRUE(pump([&] { return dialogCount() > 0; }));
    EXPECT_EQ(firstOf<CRotateLoadingLayer>(scene()), nullptr);
    EXPECT_EQ(dialogText(), *c.desc ? std::string(c.desc) : CConfig::sharedConfig()->getString("loginFail"));
    EXPECT_EQ(CRunTimeData::sharedRunTimeData()->getDataInt64(CRunTimeData::RT_USER_ID), -1);
    EXPECT_TRUE(m_game.awaitClosed(enter->connection));
    tapNode(findMember(firstOf<CDialogLayer>(scene()), c.button));
    ASSERT_TRUE(pump([&] { return screen() == "CLoginScene"; }));
    EXPECT_EQ(CLoginModel::sharedLoginModel()->m_pServerListResponse, nullptr);
    EXPECT_EQ(dialogCount(), 0);
    EXPECT_NE(dynamic_cast<CLoginTypeLayer*>(CProtocolClient::sharedProtocolClient()->getObserver()), nullptr);
  }
}

// The spinner's time-out gives the choice up and closes its connection: the late answer of its
// enter-game opens nothing, and the next choice enters as the first would have (no re-entry) on
// its own answer.
TEST_F(ServerChooseFlow, TheEnterGameAnswerOfAChoiceGivenUpOpensNothingAndTheNextChoicesOwnAnswerEnters) {
  openWith(plain(1));
  CServerChooseLayer* choice = firstOf<CServerChooseLayer>(scene());
  auto first = connectAndEnter();
  ASSERT_TRUE(first);
  EXPECT_EQ(choice->pendingCount(), 1u);
  harness().advance(CUiTools::SPINNER_TIMEOUT + 0.1f);
  EXPECT_EQ(firstOf<CRotateLoadingLayer>(scene()), nullptr);
  EXPECT_TRUE(dynamic_cast<eng::Menu*>(findMember(scene(), "m_pMenu"))->isEnabled());
  EXPECT_EQ(choice->pendingCount(), 0u);
  EXPECT_TRUE(m_game.awaitClosed(first->connection));
  pb::PBEnterGameResponse late;
  late.set_initplayerguideneeded(true);
  m_game.sendPacket(pb::ENTER_GAME_RESPONSE, &late, 0, first->connection);  // on the connection closed
  settle(10);
  EXPECT_EQ(screen(), "CServerChooseLayer");
  EXPECT_EQ(dialogCount(), 0);
  EXPECT_EQ(CPbModel::sharedPbModel()->getData(CPbModel::MODEL_ENTER_GAME_RESPONSE), nullptr);
  EXPECT_EQ(CPbModel::sharedPbModel()->player(), nullptr);

  auto second = connectAndEnter();
  ASSERT_TRUE(second);
  EXPECT_NE(second->connection, first->connection);
  EXPECT_FALSE(second->as<pb::PBEnterGameRequest>().has_reenter());
  EXPECT_EQ(choice->pendingCount(), 1u);
  pb::PBEnterGameResponse own;
  own.set_initplayerguideneeded(true);
  replyAndSettle(m_game, *second, pb::ENTER_GAME_RESPONSE, &own, 0);
  EXPECT_TRUE(harness().log().contains("home screen missing") ||
              pump([&] { return screen() == "CHomeLayer" || screen() == "CGuideLayer"; }));
}

// The game server drops the connection before it answers: the connection handler opens it again
// and sends another enter-game, which the screen waits for instead; its answer enters.
TEST_F(ServerChooseFlow, AReconnectOfTheConnectionHandlerEntersOnItsOwnEnterGame) {
  openWith(plain(1));
  CServerChooseLayer* choice = firstOf<CServerChooseLayer>(scene());
  auto first = connectAndEnter();
  ASSERT_TRUE(first);
  m_game.closeConnection(first->connection);
  auto second = nextRequest(m_game, pb::ENTER_GAME_REQUEST);
  ASSERT_TRUE(second);
  EXPECT_NE(second->connection, first->connection);
  EXPECT_NE(firstOf<CRotateLoadingLayer>(scene()), nullptr);
  EXPECT_EQ(choice->pendingCount(), 1u);
  pb::PBEnterGameResponse own;
  own.set_initplayerguideneeded(true);
  replyAndSettle(m_game, *second, pb::ENTER_GAME_RESPONSE, &own, 0);
  EXPECT_EQ(firstOf<CRotateLoadingLayer>(scene()), nullptr);
  EXPECT_EQ(dialogCount(), 0);
  EXPECT_TRUE(harness().log().contains("home screen missing") ||
              pump([&] { return screen() == "CHomeLayer" || screen() == "CGuideLayer"; }));
}

TEST_F(ServerChooseFlow, AnUnreachableServerShowsTheFailureDialogOnce) {
  int closedPort = m_game.port();
  m_game.setAcceptMode(ScriptedServer::AcceptMode::REFUSE);
  openWith(plain(1));
  tap("okCallback");
  // The connection handler retries on its own, a second apart, before it gives up.
  ASSERT_TRUE(pump([&] { return dialogCount() > 0; }, 6000));
  EXPECT_EQ(dialogText(), CConfig::sharedConfig()->getString("cannotConnectServer"));
  EXPECT_EQ(dialogCount(), 1);
  EXPECT_EQ(CRunTimeData::sharedRunTimeData()->getDataInt(CRunTimeData::RT_SERVER_PORT), closedPort);
  tapNode(findMember(firstOf<CDialogLayer>(scene()), "m_pMenuItemOk"));
  EXPECT_EQ(dialogCount(), 0);
  EXPECT_TRUE(dynamic_cast<eng::Menu*>(findMember(scene(), "m_pMenu"))->isEnabled());
}

TEST_F(ServerChooseFlow, ReturnDropsTheListAndTheScreenBelowObservesAgain) {
  openWith(plain(2));
  tap("returnCallback");
  ASSERT_TRUE(pump([&] { return screen() == "CLoginScene"; }));
  EXPECT_EQ(CLoginModel::sharedLoginModel()->m_pServerListResponse, nullptr);
  EXPECT_EQ(CProtocolClient::sharedProtocolClient()->getObserver(),
            static_cast<IObserver*>(firstOf<CLoginTypeLayer>(scene())));
}

TEST_F(ServerChooseFlow, AnEmptyListSelectsNothingAndOkDoesNothing) {
  openWith({});
  EXPECT_TRUE(buttons().empty());
  tap("okCallback");
  EXPECT_EQ(firstOf<CRotateLoadingLayer>(scene()), nullptr);
  EXPECT_TRUE(CPbModel::sharedPbModel()->isConnect());
}

}  // namespace
