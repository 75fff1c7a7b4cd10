// The login scene's quick login: registration by device, the remembered account, refusals, the
// re-login on a connection that already logged in, and the hand-over to the server choice.
#include <cstdio>

#include "CConfig.h"
#include "CConstants.h"
#include "CUiTools.h"
#include "CDialogLayer.h"
#include "CGameData.h"
#include "CLoginModel.h"
#include "CLoginTypeLayer.h"
#include "CPbModel.h"
#include "CProtocolClient.h"
#include "CRotateLoadingLayer.h"
#include "CRunTimeData.h"
#include "UiTestKit.h"

using namespace uitest;

namespace {

// Tests press buttons by callback name and play the server themselves: nextRequest hands over the
// recorded requests one by one, while countRequests and requestsOf look at all that have arrived.
// Nothing is answered unless a test answers it, so a test can stop between a request and its reply
// and look at the screen there.
class LoginTypeFlow : public UiFlowTest {
protected:
  void SetUp() override {
    UiFlowTest::SetUp();
    // A fatal failure in the base only returns from the base's SetUp, so it has to be asked for
    // here before going on.
    if (HasFatalFailure()) return;
    // A fixed address gives the registration tests a known value to find in the request.
    CConstants::MAC = "02:00:00:00:00:01";
  }
  // Changes the account in memory only and leaves the game data dirty; a test that needs it in the
  // file calls save() as well.
  void remember(const char* name, const char* digest) { CGameData::sharedGameData()->setUserInfo(name, digest); }
  bool spinnerShown() { return firstOf<CRotateLoadingLayer>(scene()) != nullptr; }
  eng::Menu* menu() { return dynamic_cast<eng::Menu*>(findMember(scene(), "m_mMenu")); }

  // The one tap behind two requests: a login when a name and a digest are remembered, otherwise a
  // registration.
  void tapQuick() { tap("quickLoginCallback"); }
  // A fresh game at the login scene, with nothing remembered.
  void restartAtLogin() {
    // The path has to be read before the reset, because it comes from the harness that the reset
    // destroys.
    const std::string save = harness().writablePath() + CGameData::FILE_NAME;
    m_pHarness.reset();
    // The file goes after the old game is destroyed and before the new one starts, so nothing the
    // old game writes on its way out can be loaded again.
    std::remove(save.c_str());
    startHarness();
    loadScreenText();
    startAtLogin();
  }
  // A first login on this connection, up to the server choice, and back to the login scene.
  void loginOnceAndReturn() {
    // The ASSERTs below leave only this helper, not the test that calls it; callers check
    // HasFatalFailure() afterwards.
    tapQuick();
    auto login = nextRequest(pb::LOGIN_REQUEST);
    ASSERT_TRUE(login);
    // answerLogin hands back the server list request that the accepted login leads to, and nothing
    // when none comes.
    auto list = answerLogin(*login, 5, "tok");
    ASSERT_TRUE(list);
    ASSERT_TRUE(answerServerList(*list));
    tap("returnCallback");
    ASSERT_TRUE(pump([&] { return screen() == "CLoginScene"; }));
    EXPECT_EQ(CLoginModel::sharedLoginModel()->m_pServerListResponse, nullptr);
  }
};

// Compared only as text, so it need not be the digest of a real password.
const char* const kDigest = "0123456789abcdef0123456789abcdef";

TEST_F(LoginTypeFlow, NoRememberedAccountRegistersByDeviceThenListsServers) {
  startAtLogin();
  tapQuick();
  EXPECT_TRUE(spinnerShown());
  auto regist = nextRequest(pb::REGIST_REQUEST);
  ASSERT_TRUE(regist);
  const auto& body = regist->as<pb::PBRegistRequest>();
  // The has_ checks tell a field that was left out from one that was sent empty.
  EXPECT_FALSE(body.has_username());
  EXPECT_FALSE(body.has_password());
  EXPECT_FALSE(body.has_phonenumber());
  EXPECT_EQ(body.mac(), "02:00:00:00:00:01");

  auto list = answerLogin(*regist, 77, "tok");
  ASSERT_TRUE(list);
  const auto& request = list->as<pb::PBServerListRequest>();
  EXPECT_EQ(request.userid(), 77);
  EXPECT_EQ(request.gamename(), CConstants::SWID);
  EXPECT_EQ(request.version(), CConstants::VERSION);
  EXPECT_EQ(request.platform(), "android");
  // By the time the list is asked for, the login answer has been used up and the model no longer
  // holds it.
  EXPECT_EQ(CLoginModel::sharedLoginModel()->m_pLoginResponse, nullptr);

  EXPECT_TRUE(answerServerList(*list));
  // The server choice lies on top of the login scene, which stays below it; that is why
  // returnCallback can lead back there.
  EXPECT_EQ(harness().stackDepth(), 2u);
}

TEST_F(LoginTypeFlow, AQuickLoginAfterTheEntryServerWentAwayOpensItAgainOrSaysItCannot) {
  remember("ann", kDigest);
  startAtLogin();
  m_entry.closeConnection();
  ASSERT_TRUE(pump([] { return !CPbModel::sharedPbModel()->isConnect(); }));
  // Nothing waited on the connection: its end says nothing.
  settle(10);
  EXPECT_EQ(dialogCount(), 0);
  // Connections are numbered from 0, so the count so far is the number of the next one: after
  // connection 0 the count is 1, and the login is expected on connection 1.
  const int connections = m_entry.connectionCount();
  tapQuick();
  auto login = nextRequest(pb::LOGIN_REQUEST);
  ASSERT_TRUE(login);
  EXPECT_EQ(login->connection, connections);
  EXPECT_EQ(login->as<pb::PBLoginRequest>().username(), "ann");
  EXPECT_TRUE(spinnerShown());

  // Gone for good: the login cannot go out, and the screen says so at once.
  m_entry.setAcceptMode(ScriptedServer::AcceptMode::REFUSE);
  // Refusal is switched on before the close, so that no attempt to connect in between can succeed.
  m_entry.closeConnection();
  ASSERT_TRUE(pump([] { return !CPbModel::sharedPbModel()->isConnect(); }));
  settle(10);
  EXPECT_EQ(dialogCount(), 1);  // the login it waited for is gone with it
  // The first dialog has to go, or the wait below would be met by it and not by the answer to the
  // second tap.
  tapNode(findMember(allOf<CDialogLayer>(scene()).back(), "m_pMenuItemOk"));
  settle(1);
  tapQuick();
  ASSERT_TRUE(pump([&] { return dialogCount() > 0; }));
  EXPECT_EQ(dialogText(), CConfig::sharedConfig()->getString("cannotConnectServer"));
  EXPECT_FALSE(spinnerShown());
  // The message is an ordinary dialog; the one tagged for a lost connection must not appear beside
  // it.
  EXPECT_EQ(scene()->getChildByTag(CDialogLayer::DISCONNECT_TAG), nullptr);
}

TEST_F(LoginTypeFlow, RememberedAccountLogsInWithItsStoredDigest) {
  remember("ann", kDigest);
  startAtLogin();
  tapQuick();
  auto login = nextRequest(pb::LOGIN_REQUEST);
  ASSERT_TRUE(login);
  EXPECT_EQ(login->as<pb::PBLoginRequest>().username(), "ann");
  // The stored digest goes out as it is; hashing it again would give another value.
  EXPECT_EQ(login->as<pb::PBLoginRequest>().password(), kDigest);
  EXPECT_EQ(m_entry.countRequests(pb::REGIST_REQUEST), 0);
}

TEST_F(LoginTypeFlow, RememberedAccountWithoutDigestRegistersByDevice) {
  // A name alone is not enough to log in, so the empty digest leads to the same request as no
  // account at all.
  remember("ann", "");
  startAtLogin();
  tapQuick();
  EXPECT_TRUE(nextRequest(pb::REGIST_REQUEST));
}

TEST_F(LoginTypeFlow, RefusalsShowTheirTexts) {
  struct Case {
    int code;
    // Both cases run on one scene, so each also shows that the screen accepts a new tap after the
    // refusal before it.
    const char* key;
  } cases[] = {{pb::BAD_PARAMETER_LOGIN, "loginFailErrParam"}, {pb::SERVER_ERROR, "loginFail"}};
  startAtLogin();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    tapQuick();
    auto regist = nextRequest(pb::REGIST_REQUEST);
    ASSERT_TRUE(regist);
    // A refusal carries no body, only the code in the packet.
    replyAndSettle(*regist, pb::LOGIN_RESPONSE, nullptr, c.code);
    EXPECT_FALSE(spinnerShown());
    EXPECT_EQ(dialogText(), CConfig::sharedConfig()->getString(c.key));
    EXPECT_EQ(dialogCount(), 1);
    tap("cfRemoveDialog");
    settle(1);
    EXPECT_EQ(dialogCount(), 0);
  }
}

TEST_F(LoginTypeFlow, QuickLoginAgainReconnectsAndLogsInAfterTheUpdateAnswer) {
  remember("ann", kDigest);
  startAtLogin();
  loginOnceAndReturn();
  if (HasFatalFailure()) return;
  // This flag, left by the first login, is what sends the next quick login through a reconnect
  // instead of straight to a login request.
  ASSERT_TRUE(CRunTimeData::sharedRunTimeData()->getDataBool(CRunTimeData::RT_LOGGED_IN));

  tapQuick();
  // The user id is cleared with the tap itself, before the old connection has closed.
  EXPECT_EQ(CRunTimeData::sharedRunTimeData()->getDataInt64(CRunTimeData::RT_USER_ID), -1);
  ASSERT_TRUE(m_entry.awaitClosed(0));
  // The new connection is opened only after a pause: at 0.9 s the old one is still the only one
  // counted, and the pump below runs on until the second appears.
  harness().advance(0.9f);
  EXPECT_EQ(m_entry.connectionCount(), 1);
  ASSERT_TRUE(pump([&] { return m_entry.connectionCount() == 2; }));
  ASSERT_TRUE(pump([&] { return m_entry.countRequests(pb::UPDATE_REQUEST) == 2; }));
  for (const RecordedRequest& update : m_entry.requestsOf(pb::UPDATE_REQUEST)) {
    const auto& body = update.as<pb::PBUpdateRequest>();
    // The loop covers all update requests so far, so it also shows that the first connection,
    // number 0, sent none.
    EXPECT_EQ(update.connection, 1);
    EXPECT_TRUE(body.onlyconnect());
    EXPECT_EQ(body.clientversion(), CConstants::VERSION);
    EXPECT_EQ(body.resourceversion(), CConstants::RES_VER);
    EXPECT_FALSE(body.has_platform());
    EXPECT_FALSE(body.has_width());
  }
  // The one login counted here is that of the first visit; the second is held back until an update
  // answer arrives.
  EXPECT_EQ(m_entry.countRequests(pb::LOGIN_REQUEST), 1);
  auto update = nextRequest(pb::UPDATE_REQUEST);
  ASSERT_TRUE(update);
  pb::PBUpdateResponse nothing;
  // An empty body with code 0 is enough to let the waiting login go.
  replyAndSettle(*update, pb::UPDATE_RESPONSE, &nothing, 0);
  ASSERT_TRUE(pump([&] { return m_entry.countRequests(pb::LOGIN_REQUEST) == 2; }));
  const RecordedRequest second = m_entry.requestsOf(pb::LOGIN_REQUEST).back();
  EXPECT_EQ(second.connection, 1);
  EXPECT_EQ(second.as<pb::PBLoginRequest>().username(), "ann");
  EXPECT_EQ(second.as<pb::PBLoginRequest>().password(), kDigest);
  // The second update answer finds nothing pending.
  auto again = nextRequest(pb::UPDATE_REQUEST);
  ASSERT_TRUE(again);
  replyAndSettle(*again, pb::UPDATE_RESPONSE, &nothing, 0);
  settle(10);
  EXPECT_EQ(m_entry.countRequests(pb::LOGIN_REQUEST), 2);
}

// The save holds a change of "ann" whose answer was lost. The remembered login goes first; only
// when the server refuses it is the changed one tried, once, and the save keeps whichever the
// server took (when it takes neither, the change stays and the refusal shows).
TEST_F(LoginTypeFlow, APendingChangeIsTriedOnceWhenTheRememberedLoginIsRefused) {
  const std::string changed = "fedcba9876543210fedcba9876543210";
  // The pending text has the form old name, new name, digest, as in "ann>ann_2:fedc..."; it is
  // empty when no change is held. A change that was taken replaces the account in the list and
  // adds no second one.
  const struct {
    const char* name;
    bool rememberedTaken;
    bool changedTaken;
    std::vector<SavedAccount> accounts;
    std::string pending;
  } cases[] = {
      {"the server took the change", false, true, {{"ann_2", changed}}, ""},
      {"the server did not take it", true, false, {{"ann", kDigest}}, ""},
      {"the server takes neither", false, false, {{"ann", kDigest}}, "ann>ann_2:" + changed},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case needs its own save file, because the case before may have renamed the account or
    // left a change pending.
    restartAtLogin();
    if (HasFatalFailure()) return;
    remember("ann", kDigest);
    // Only the new name and digest are passed; the old name in the expected text is that of the
    // remembered account.
    CGameData::sharedGameData()->setPendingChange("ann_2", changed);
    CGameData::sharedGameData()->save();
    // The entry server belongs to the fixture and can outlive a restart of the game, so logins are
    // counted from here and not from zero.
    const int logins = m_entry.countRequests(pb::LOGIN_REQUEST);
    tapQuick();
    auto first = nextRequest(pb::LOGIN_REQUEST);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->as<pb::PBLoginRequest>().username(), "ann");
    EXPECT_EQ(first->as<pb::PBLoginRequest>().password(), kDigest);
    // Stays empty when the server takes neither login, and then no success is sent below.
    std::optional<RecordedRequest> taken;
    if (c.rememberedTaken) {
      taken = first;
    } else {
      replyAndSettle(*first, pb::LOGIN_RESPONSE, nullptr, pb::BAD_PARAMETER_LOGIN);
      auto second = nextRequest(pb::LOGIN_REQUEST);
      ASSERT_TRUE(second);
      EXPECT_EQ(second->as<pb::PBLoginRequest>().username(), "ann_2");
      EXPECT_EQ(second->as<pb::PBLoginRequest>().password(), changed);
      // The first refusal is kept from the player: no dialog opens and the spinner stays while the
      // second login is under way.
      EXPECT_EQ(dialogCount(), 0);
      EXPECT_TRUE(spinnerShown());
      if (c.changedTaken) {
        taken = second;
      } else {
        replyAndSettle(*second, pb::LOGIN_RESPONSE, nullptr, pb::BAD_PARAMETER_LOGIN);
        ASSERT_TRUE(pump([&] { return dialogCount() > 0; }));
        EXPECT_EQ(dialogText(), CConfig::sharedConfig()->getString("loginFailErrParam"));
      }
    }
    if (taken) {
      EXPECT_TRUE(answerLogin(*taken, 5, "tok").has_value());
    }
    settle(10);
    // One login when the remembered account is taken, two otherwise; a third would mean that the
    // change was tried again.
    EXPECT_EQ(m_entry.countRequests(pb::LOGIN_REQUEST) - logins, c.rememberedTaken ? 1 : 2);
    EXPECT_EQ(savedAccounts(), c.accounts);
    EXPECT_EQ(savedPendingChange(), c.pending);
  }
}

TEST_F(LoginTypeFlow, TwoRepliesInOneFrameRunOneContinuation) {
  startAtLogin();
  tapQuick();
  auto regist = nextRequest(pb::REGIST_REQUEST);
  ASSERT_TRUE(regist);
  pb::PBLoginResponse answer = loginAnswer(9, "tok");
  const std::string one = ScriptedServer::framedPacket(pb::LOGIN_RESPONSE, &answer, 0);
  // Both packets go out in a single write, so that the client can find the second one already
  // waiting when it has read the first.
  ASSERT_TRUE(m_entry.sendRaw(one + one));
  ASSERT_TRUE(nextRequest(pb::SERVER_LIST_REQUEST));
  // Time for a second list request to show up, since the line above returns with the first.
  settle(20);
  EXPECT_EQ(m_entry.countRequests(pb::SERVER_LIST_REQUEST), 1);
}

// A registration given up at its time-out: its late answer makes the account (remembered) and
// carries no login on; the screen waits for the next tap.
TEST_F(LoginTypeFlow, AReplyAfterTheTimeOutRemembersTheAccountAndCarriesNoLoginOn) {
  startAtLogin();
  tapQuick();
  auto regist = nextRequest(pb::REGIST_REQUEST);
  ASSERT_TRUE(regist);
  // Just past the time-out, with the registration still unanswered.
  harness().advance(CUiTools::SPINNER_TIMEOUT + 0.1f);
  EXPECT_FALSE(spinnerShown());
  EXPECT_TRUE(menu()->isEnabled());
  pb::PBLoginResponse answer = loginAnswer(9, "tok");
  // The generated name travels in the late answer and is the one expected in the save at the end.
  answer.set_generatedusername("guest10001");
  answer.set_generatedpassword("pw10001");
  replyAndSettle(*regist, pb::LOGIN_RESPONSE, &answer, 0);
  settle(10);
  // A heartbeat that gets through shows that the connection still carries requests, so the zero
  // below means that no list was asked for.
  ASSERT_TRUE(heartbeatArrived(m_entry));
  EXPECT_EQ(m_entry.countRequests(pb::SERVER_LIST_REQUEST), 0);
  EXPECT_FALSE(spinnerShown());
  EXPECT_EQ(dialogCount(), 0);
  EXPECT_TRUE(menu()->isEnabled());
  ASSERT_EQ(savedAccounts().size(), 1u);
  EXPECT_EQ(savedAccounts()[0].first, "guest10001");
}

TEST_F(LoginTypeFlow, EachSpinnerKeepsItsOwnTimeOut) {
  startAtLogin();
  tapQuick();
  auto first = nextRequest(pb::REGIST_REQUEST);
  ASSERT_TRUE(first);
  replyAndSettle(*first, pb::LOGIN_RESPONSE, nullptr, pb::SERVER_ERROR);
  tap("cfRemoveDialog");
  // The second press comes about 20 s after the first. The next step brings the clock to 50 s
  // after the first press but only 30 s after the second, so a timer left over from the first
  // spinner would show.
  harness().advance(20.0f);
  tapQuick();
  ASSERT_TRUE(spinnerShown());
  // The first spinner's time-out would have fired 45 s after the first press.
  harness().advance(30.0f);
  EXPECT_TRUE(spinnerShown());
  EXPECT_FALSE(menu()->isEnabled());
  // Now 45.5 s after the second press, just past its own time-out.
  harness().advance(15.5f);
  EXPECT_FALSE(spinnerShown());
  EXPECT_TRUE(menu()->isEnabled());
}

TEST_F(LoginTypeFlow, ReturningFromAPushedScreenObservesAgainWithoutScalingTwice) {
  // Set before the scene is built, because the buttons take their scale when they are made.
  eng::Director::get()->setRelativeScaleFactor(1.5f);
  startAtLogin();
  eng::MenuItem* quick = findCallback(scene(), "quickLoginCallback");
  ASSERT_NE(quick, nullptr);
  EXPECT_FLOAT_EQ(quick->getScaleX(), 1.5f);
  // The pointer can be kept across the pushed screen, because the login scene stays on the stack
  // beneath it.
  auto* layer = firstOf<CLoginTypeLayer>(scene());
  tap("accountLoginCallback");
  ASSERT_TRUE(pump([&] { return screen() == "CAccountLoginLayer"; }));
  EXPECT_NE(CProtocolClient::sharedProtocolClient()->getObserver(), static_cast<IObserver*>(layer));
  tap("returnCallback");
  ASSERT_TRUE(pump([&] { return screen() == "CLoginScene"; }));
  EXPECT_EQ(CProtocolClient::sharedProtocolClient()->getObserver(), static_cast<IObserver*>(layer));
  // Scaling again on the way back would give 1.5 times 1.5, or 2.25.
  EXPECT_FLOAT_EQ(quick->getScaleX(), 1.5f);
}

TEST_F(LoginTypeFlow, AServerListLeftFromAnEarlierVisitIsDropped) {
  // The list is in the model before the scene opens. The test keeps no pointer to it and does not
  // delete it.
  CLoginModel::sharedLoginModel()->setServerListResponse(new pb::PBServerListResponse());
  startAtLogin();
  EXPECT_EQ(CLoginModel::sharedLoginModel()->m_pServerListResponse, nullptr);
}

TEST_F(LoginTypeFlow, TheBackKeySavesAndEnds) {
  startAtLogin();
  // Remembered after the scene has opened, so that the change is still unsaved when the key is
  // pressed.
  remember("ann", kDigest);
  ASSERT_TRUE(CGameData::sharedGameData()->isDirty());
  // True means that the key was handled by the scene.
  EXPECT_TRUE(harness().host().pressBack());
  EXPECT_FALSE(CGameData::sharedGameData()->isDirty());
  EXPECT_TRUE(eng::Director::get()->endRequested());
}

}  // namespace
