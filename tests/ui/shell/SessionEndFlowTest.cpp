// A game session the server no longer knows: the automatic reconnect's re-entry is refused, the
// disconnection dialog shows at once, and its OK leads through the login at the entry server (a
// new token) and the server choice back into the game, on the home and on the adventure map.
#include "CConfig.h"
#include "CDialogLayer.h"
#include "CGameData.h"
#include "CHomeLayer.h"
#include "CPbModel.h"
#include "CProtocolClient.h"
#include "CRunTimeData.h"
#include "CUserFrameLayer.h"
#include "HomeTestKit.h"

using namespace hometest;

namespace {

const char* const kDigest = "0123456789abcdef0123456789abcdef";

class SessionEnd : public HomeFlowTest {
protected:
  // The player on the home, or on the map its go button opens, with a session of user 501.
  void enterAt(bool onMap) {
    CGameData::sharedGameData()->setUserInfo("ann", kDigest);
    CRunTimeData* rt = CRunTimeData::sharedRunTimeData();
    rt->setDataInt64(CRunTimeData::RT_USER_ID, 501);
    rt->setDataString(CRunTimeData::RT_LOGIN_TOKEN, "tok501");
    enterHome(player(10));
    if (!onMap) return;
    tap("CHomeLayer::goCallback");
    settle(2);
    ASSERT_EQ(screen(), "CMapOneLayer");
  }
  eng::Node* disconnectDialog() const { return scene()->getChildByTag(CDialogLayer::DISCONNECT_TAG); }
};

TEST_F(SessionEnd, ARefusedReentryShowsTheDisconnectionDialogAndTheLoginGetsANewToken) {
  for (bool onMap : {false, true}) {
    SCOPED_TRACE(onMap ? "on the map" : "on the home");
    if (onMap) restart();
    enterAt(onMap);
    if (HasFatalFailure()) return;

    // The game server restarts: the reconnect's re-entry carries a token it no longer knows.
    m_game.closeConnection();
    auto enter = nextRequest(m_game, pb::ENTER_GAME_REQUEST);
    ASSERT_TRUE(enter);
    EXPECT_TRUE(enter->as<pb::PBEnterGameRequest>().reenter());
    EXPECT_EQ(enter->as<pb::PBEnterGameRequest>().token(), "tok501");
    const int enters = m_game.countRequests(pb::ENTER_GAME_REQUEST);
    ASSERT_TRUE(m_game.reply(*enter, pb::ENTER_GAME_RESPONSE, nullptr, pb::BAD_PARAMETER_TOKEN));
    ASSERT_TRUE(pump([&] { return disconnectDialog() != nullptr; }));
    EXPECT_EQ(dialogText(), CConfig::sharedConfig()->getString("disconnectServer"));
    EXPECT_TRUE(m_game.awaitClosed(enter->connection));
    EXPECT_FALSE(CPbModel::sharedPbModel()->isConnect());
    settle(10);
    EXPECT_EQ(m_game.countRequests(pb::ENTER_GAME_REQUEST), enters);

    // Its OK: the login scene, connected to the entry server, and a quick login there.
    const int entryConnections = m_entry.connectionCount();
    tapNode(findMember(disconnectDialog(), "m_pMenuItemOk"));
    harness().advance(1.1f);
    ASSERT_TRUE(pump([&] { return screen() == "CLoginScene"; }));
    ASSERT_TRUE(pump([&] { return m_entry.connectionCount() > entryConnections; }, 300));
    tap("quickLoginCallback");
    auto login = nextRequest(pb::LOGIN_REQUEST);
    ASSERT_TRUE(login);
    EXPECT_EQ(login->as<pb::PBLoginRequest>().username(), "ann");
    pb::PBLoginResponse answer = loginAnswer(501, "tok502");
    replyAndSettle(*login, pb::LOGIN_RESPONSE, &answer, 0);
    auto list = nextRequest(pb::SERVER_LIST_REQUEST);
    ASSERT_TRUE(list);
    pb::PBServerListResponse servers;
    *servers.add_serverlist() = server("s1", m_game.port());
    replyAndSettle(*list, pb::SERVER_LIST_RESPONSE, &servers, 0);
    ASSERT_TRUE(pump([&] { return screen() == "CServerChooseLayer"; }));

    // The server choice enters with the new token, and the home shows the server's record.
    tap("okCallback");
    auto again = nextRequest(m_game, pb::ENTER_GAME_REQUEST);
    ASSERT_TRUE(again);
    EXPECT_FALSE(again->as<pb::PBEnterGameRequest>().reenter());
    EXPECT_EQ(again->as<pb::PBEnterGameRequest>().token(), "tok502");
    pb::PBEnterGameResponse entered;
    *entered.mutable_playerinfo() = player(10);
    entered.mutable_playerinfo()->set_gold(25500);
    replyAndSettle(m_game, *again, pb::ENTER_GAME_RESPONSE, &entered, 0);
    ASSERT_TRUE(pump([&] { return screen() == "CHomeLayer"; }));
    auto* coins = dynamic_cast<eng::Label*>(findMember(userFrame(), "m_lCoin"));
    ASSERT_NE(coins, nullptr);
    EXPECT_EQ(coins->getString(), CConfig::sharedConfig()->getString("coin") + ": 25500");
  }
}

}  // namespace
