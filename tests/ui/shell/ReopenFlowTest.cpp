// A request of the shell's screens given up at its spinner's time-out, the screen closed and
// opened again (or its button tapped again), and the request sent again: the first request's late
// answer completes nothing of the second, the second's own answer completes it, and the player
// sees each outcome once.
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "CConfig.h"
#include "CConstants.h"
#include "CDialogLayer.h"
#include "CRotateLoadingLayer.h"
#include "CGameData.h"
#include "CMD5.h"
#include "CModifyPlayerInfoLayer.h"
#include "CRunTimeData.h"
#include "CSetLayer.h"
#include "CUiTools.h"
#include "HomeTestKit.h"
#include "UiTestKit.h"

using namespace hometest;
using namespace uitest;

namespace {

std::string digestOf(const std::string& password) { return MD5_CTX::md5Text(password.data(), password.size()); }

class EditorReopen : public HomeFlowTest {
protected:
  // A fresh game with nothing saved, connected to the game server.
  void restartWithoutSave() {
    const std::string save = harness().writablePath() + CGameData::FILE_NAME;
    m_pHarness.reset();
    std::remove(save.c_str());
    startHarness();
    loadScreenText();
    connectGame();
  }
  void openHome() {
    CGameData::sharedGameData()->setUserInfo("dev501", digestOf("pw501x").c_str());
    CRunTimeData::sharedRunTimeData()->setDataBool(CRunTimeData::RT_ACCOUNT_AUTO_GENERATED, true);
    enterHome(player(10));
    tap("menuCallback");
    harness().advance(0.8f);
    tap("setCallback");
    settle(1);
  }
  void openEditor() {
    tapNode(findCallback(firstOf<CSetLayer>(scene()), "modifyCallback"));
    settle(1);
    ASSERT_NE(profile(), nullptr);
  }
  CModifyPlayerInfoLayer* profile() { return firstOf<CModifyPlayerInfoLayer>(scene()); }
  void press(const std::string& callback) { tapNode(findCallback(profile(), callback)); }
  std::optional<RecordedRequest> change(const char* name, const char* password) {
    profile()->getAccountBox()->setText(name);
    profile()->getPasswordBox()->setText(password);
    press("modifyCallback");
    return nextRequest(m_game, pb::UPDATE_PROFILE_REQUEST);
  }
  std::string text(const char* key) { return CConfig::sharedConfig()->getString(key); }
};

// A change given up, the editor closed and opened, a second change refused: the refusal is told,
// and the save keeps what the server took (the first change when its late answer took it).
TEST_F(EditorReopen, ALateAnswerToAChangeOfAClosedEditorIsNoneOfTheNewChange) {
  const struct {
    const char* name;
    int lateCode;
    std::vector<SavedAccount> accounts;
  } cases[] = {
      {"the first change taken late", pb::OK, {{"ann_2", digestOf("secret1")}}},
      {"the first change refused late", pb::BAD_PARAMETER_USERNAME_EXIST, {{"dev501", digestOf("pw501x")}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    restartWithoutSave();
    if (HasFatalFailure()) return;
    openHome();
    openEditor();
    if (HasFatalFailure()) return;
    auto first = change("ann_2", "secret1");
    ASSERT_TRUE(first);
    advance(CUiTools::SPINNER_TIMEOUT + 0.1f);
    EXPECT_TRUE(menuEnabled("m_mMenu", profile()));
    press("cancelCallback");
    settle(1);
    ASSERT_EQ(profile(), nullptr);
    openEditor();
    if (HasFatalFailure()) return;
    auto second = change("ann_3", "secret2");
    ASSERT_TRUE(second);

    replyAndSettle(m_game, *first, pb::UPDATE_AUTO_ACCOUNT_RESPONSE, nullptr, c.lateCode);
    EXPECT_TRUE(toasts().empty());
    EXPECT_TRUE(profile()->isWaiting());
    EXPECT_FALSE(menuEnabled("m_mMenu", profile()));
    EXPECT_EQ(savedAccounts(), c.accounts);

    replyAndSettle(m_game, *second, pb::UPDATE_AUTO_ACCOUNT_RESPONSE, nullptr, pb::BAD_PARAMETER_USERNAME_EXIST);
    EXPECT_EQ(toasts(), std::vector<std::string>{text("playerInfoModifyFailUserNameExist")});
    ASSERT_NE(profile(), nullptr);
    EXPECT_FALSE(profile()->isWaiting());
    EXPECT_TRUE(menuEnabled("m_mMenu", profile()));
    EXPECT_EQ(savedAccounts(), c.accounts);
    EXPECT_EQ(savedPendingChange(), "");
  }
}

class LoginReopen : public UiFlowTest {
protected:
  void SetUp() override {
    UiFlowTest::SetUp();
    if (HasFatalFailure()) return;
    CConstants::MAC = "02:00:00:00:00:01";
  }
  bool spinnerShown() { return firstOf<CRotateLoadingLayer>(scene()) != nullptr; }
};

// The registration given up, quick login tapped again: no second account is asked for; the first
// registration's late answer carries no login on, and the account it made logs in by the new try.
TEST_F(LoginReopen, ARegistrationGivenUpMakesOneAccountWhichTheNextTryLogsIn) {
  startAtLogin();
  tap("quickLoginCallback");
  auto regist = nextRequest(pb::REGIST_REQUEST);
  ASSERT_TRUE(regist);
  harness().advance(CUiTools::SPINNER_TIMEOUT + 0.1f);
  ASSERT_FALSE(spinnerShown());
  tap("quickLoginCallback");
  EXPECT_TRUE(spinnerShown());
  ASSERT_TRUE(heartbeatArrived(m_entry));
  EXPECT_EQ(m_entry.countRequests(pb::REGIST_REQUEST), 1);

  pb::PBLoginResponse made = loginAnswer(9, "tok");
  made.set_generatedusername("guest10001");
  made.set_generatedpassword("pw10001");
  replyAndSettle(*regist, pb::LOGIN_RESPONSE, &made, 0);
  EXPECT_TRUE(spinnerShown());
  // The connection that logged the registration in is opened again for the new try's login.
  ASSERT_TRUE(m_entry.awaitClosed(0));
  harness().advance(1.1f);
  ASSERT_TRUE(pump([&] { return m_entry.connectionCount() == 2; }));
  auto update = nextRequest(pb::UPDATE_REQUEST);
  ASSERT_TRUE(update);
  pb::PBUpdateResponse nothing;
  replyAndSettle(*update, pb::UPDATE_RESPONSE, &nothing, 0);
  auto login = nextRequest(pb::LOGIN_REQUEST);
  ASSERT_TRUE(login);
  EXPECT_EQ(login->as<pb::PBLoginRequest>().username(), "guest10001");
  EXPECT_EQ(login->as<pb::PBLoginRequest>().password(), digestOf("pw10001"));
  EXPECT_EQ(m_entry.countRequests(pb::SERVER_LIST_REQUEST), 0);
  auto list = answerLogin(*login, 9, "tok2");
  ASSERT_TRUE(list);
  EXPECT_TRUE(answerServerList(*list));
  EXPECT_EQ(m_entry.countRequests(pb::REGIST_REQUEST), 1);
  EXPECT_EQ(m_entry.countRequests(pb::SERVER_LIST_REQUEST), 1);
  EXPECT_EQ(dialogCount(), 0);
}

// A login given up, tried again (on the same screen, or on the account login opened again) and
// let in: the first try's late refusal shows nothing, the second's answer goes on to the servers.
TEST_F(LoginReopen, ALateRefusalOfALoginGivenUpShowsNothing) {
  const struct {
    const char* name;
    const char* button;
    bool accountLogin;
  } cases[] = {{"quick login", "quickLoginCallback", false}, {"account login", "loginCallback", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string save = harness().writablePath() + CGameData::FILE_NAME;
    m_pHarness.reset();
    std::remove(save.c_str());
    startHarness();
    loadScreenText();
    CGameData::sharedGameData()->setUserInfo("ann", digestOf("annpw1").c_str());
    startAtLogin();
    if (c.accountLogin) {
      tap("accountLoginCallback");
      ASSERT_TRUE(pump([&] { return screen() == "CAccountLoginLayer"; }));
    }
    tap(c.button);
    auto first = nextRequest(pb::LOGIN_REQUEST);
    ASSERT_TRUE(first);
    harness().advance(CUiTools::SPINNER_TIMEOUT + 0.1f);
    ASSERT_FALSE(spinnerShown());
    if (c.accountLogin) {
      tap("returnCallback");
      ASSERT_TRUE(pump([&] { return screen() == "CLoginScene"; }));
      tap("accountLoginCallback");
      ASSERT_TRUE(pump([&] { return screen() == "CAccountLoginLayer"; }));
    }
    tap(c.button);
    auto second = nextRequest(pb::LOGIN_REQUEST);
    ASSERT_TRUE(second);
    replyAndSettle(*first, pb::LOGIN_RESPONSE, nullptr, pb::BAD_PARAMETER_LOGIN);
    settle(5);
    EXPECT_EQ(dialogCount(), 0);
    EXPECT_TRUE(spinnerShown());
    auto list = answerLogin(*second, 5, "tok");
    ASSERT_TRUE(list);
    EXPECT_TRUE(answerServerList(*list));
    EXPECT_EQ(dialogCount(), 0);
  }
}

}  // namespace
