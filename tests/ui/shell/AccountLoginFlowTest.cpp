// The account login screen: remembered accounts and their list, the local checks, the digest
// sent, refusals, and the reconnect before a login on a connection that already logged in.
#include "CAccountLoginLayer.h"
#include "CConfig.h"
#include "CGameData.h"
#include "CLoginModel.h"
#include "CMD5.h"
#include "CNetwork.h"
#include "CPbModel.h"
#include "CRotateLoadingLayer.h"
#include "CRunTimeData.h"
#include "UiTestKit.h"
#include "eng/TableView.h"

using namespace uitest;

namespace {

std::string text(const char* key) { return CConfig::sharedConfig()->getString(key); }
std::string md5(const std::string& s) { return MD5_CTX::md5Text(s.data(), s.size()); }

// Fixture for the account login screen. The accessors look their widget up in the running scene on
// each call and hold no pointer, so they still work after a screen has been left and opened again,
// and list() is null while the list is closed. Tests that need remembered accounts call remember
// before openScreen, because the screen fills its boxes from them when it appears.
class AccountLoginFlow : public UiFlowTest {
protected:
  // The login scene with the account login screen pushed over it.
  void openScreen() {
    startAtLogin();
    // A fatal assertion inside startAtLogin ends that function alone, so the failure has to be
    // looked for here before anything is tapped.
    if (HasFatalFailure()) return;
    tap("accountLoginCallback");
    ASSERT_TRUE(pump([&] { return screen() == "CAccountLoginLayer"; }));
  }
  // The two boxes are told apart by their order in the scene: account first, password second.
  eng::EditBox* account() { return editBoxes().at(0); }
  eng::EditBox* password() { return editBoxes().at(1); }
  CAccountLoginLayer* layer() { return firstOf<CAccountLoginLayer>(scene()); }
  eng::TableView* list() { return firstOf<eng::TableView>(scene()); }
  eng::MenuItemToggle* toggle() { return firstOf<eng::MenuItemToggle>(scene()); }
  // Every remembered account, the most recent last in the argument list.
  void remember(std::initializer_list<const char*> names) {
    // The stored digest is the MD5 of the account's own name, so a test can work out the expected
    // digest from the name alone and never mix up two accounts.
    for (const char* name : names) CGameData::sharedGameData()->setUserInfo(name, md5(name).c_str());
  }
  // Types both fields and taps login. The result is empty when no login request reaches the entry
  // server in the short wait, which is what the local-check cases expect.
  std::optional<RecordedRequest> loginWith(const std::string& name, const std::string& pass) {
    account()->typeText(name);
    // Set from code: the box itself takes no more than its 12 characters.
    if (name.size() > 12) account()->setText(name);
    // The password has to come after the account, because editing the account empties the password
    // box.
    password()->typeText(pass);
    tap("loginCallback");
    return nextRequest(m_entry, pb::LOGIN_REQUEST, 20);
  }
  // Taps login with the remembered account shown: it is sent with its stored digest.
  void expectRememberedLogin(const std::string& name) {
    tap("loginCallback");
    auto login = nextRequest(pb::LOGIN_REQUEST);
    // Leaves the helper before an empty optional is read; the calling test itself runs on.
    ASSERT_TRUE(login);
    EXPECT_EQ(login->as<pb::PBLoginRequest>().username(), name);
    EXPECT_EQ(login->as<pb::PBLoginRequest>().password(), md5(name));
  }
};

TEST_F(AccountLoginFlow, NoRememberedAccountLeavesBothBoxesEmptyAndTheListHasNoRows) {
  openScreen();
  ASSERT_EQ(editBoxes().size(), 2u);
  EXPECT_EQ(account()->getText(), "");
  EXPECT_EQ(password()->getText(), "");
  // An empty box draws its hint, so displayText differs from getText here.
  EXPECT_EQ(account()->displayText(), text("inputAccount"));
  EXPECT_EQ(account()->getPosition().x, 245);
  EXPECT_EQ(password()->getPosition().y, 102);
  tap("accountListCallback");
  ASSERT_NE(list(), nullptr);
  // The list opens even with nothing to show, so the row count has to tell the empty case, not a
  // missing list.
  EXPECT_EQ(list()->cellCount(), 0u);
}

TEST_F(AccountLoginFlow, TheRememberedAccountLogsInWithItsStoredDigest) {
  remember({"ann"});
  openScreen();
  EXPECT_EQ(account()->getText(), "ann");
  // The box holds a fixed placeholder, not the password. The login must therefore send the stored
  // digest, md5("ann"), and not a hash of this placeholder.
  EXPECT_EQ(password()->getText(), CAccountLoginLayer::REMEMBERED_PASSWORD);
  expectRememberedLogin("ann");
}

TEST_F(AccountLoginFlow, ChoosingARowShowsThatAccountAndSendsItsDigest) {
  remember({"eve", "dan", "cat", "bob", "ann"});
  openScreen();
  tap("accountListCallback");
  ASSERT_NE(list(), nullptr);
  EXPECT_EQ(list()->viewSize().height, 75);
  // The content is 100 high in a view of 75, so part of the rows lies outside until the list is
  // scrolled.
  EXPECT_EQ(list()->getContentSize().height, 100);
  EXPECT_EQ(toggle()->selectedIndex(), 1u);
  EXPECT_FALSE(password()->isEnabled());
  // While the list is open, the toggle is the one item of this menu that still works; a login or
  // return can't be tapped behind the list. Children that are no menu items are passed over.
  eng::Node* menu = findMember(scene(), "m_mMenu");
  for (eng::Node* child : menu->getChildren()) {
    auto* item = dynamic_cast<eng::MenuItem*>(child);
    if (!item) continue;
    EXPECT_EQ(item->isEnabled(), item == toggle());
  }
  eng::TableViewCell* row = list()->cellAt(2);
  ASSERT_NE(row, nullptr);
  // Choosing a row also closes the list, so the row pointer must not be used after this tap.
  tapNode(row);
  EXPECT_EQ(list(), nullptr);
  EXPECT_EQ(toggle()->selectedIndex(), 0u);
  EXPECT_TRUE(password()->isEnabled());
  EXPECT_TRUE(findCallback(scene(), "loginCallback")->isEnabled());
  EXPECT_EQ(account()->getText(), "cat");
  expectRememberedLogin("cat");
}

TEST_F(AccountLoginFlow, TheToggleClosesTheListAgain) {
  remember({"ann"});
  openScreen();
  tap("accountListCallback");
  ASSERT_NE(list(), nullptr);
  // The same callback opens and closes the list, and closing gives back the password box and the
  // buttons that opening had turned off.
  tap("accountListCallback");
  EXPECT_EQ(list(), nullptr);
  EXPECT_TRUE(password()->isEnabled());
  EXPECT_TRUE(findCallback(scene(), "registerCallback")->isEnabled());
}

TEST_F(AccountLoginFlow, EditingTheAccountEmptiesThePasswordAndTheTypedPasswordIsHashed) {
  remember({"ann"});
  openScreen();
  // The first edit drops the placeholder, so ann's stored digest can't be sent under another name.
  account()->typeText("bob_2");
  EXPECT_EQ(password()->getText(), "");
  auto login = loginWith("bob_2", "abc123");
  ASSERT_TRUE(login);
  EXPECT_EQ(login->as<pb::PBLoginRequest>().username(), "bob_2");
  EXPECT_EQ(login->as<pb::PBLoginRequest>().password(), md5("abc123"));
  // The digest goes out as 32 characters of text, not as 16 raw bytes.
  EXPECT_EQ(login->as<pb::PBLoginRequest>().password().size(), 32u);
}

TEST_F(AccountLoginFlow, LocalChecksStopTheLoginWithTheirTexts) {
  remember({"ann"});
  // The cases also fix the order of the checks. "bo b" comes with an empty password yet gets the
  // account text, so the account is checked first. The 13-letter name is one over the limit of 12
  // and "abc12" one under the minimum of six, while "abc12!" and the six tabs have a valid length
  // and fail on their characters.
  struct Case {
    const char* name;
    const char* pass;
    const char* key;
  } cases[] = {{"", "abc123", "accountEmptyError"},
               {"abcdefghijklm", "abc123", "accountSizeError"},
               {"bo b", "", "accountMatchError"},
               {"bob", "", "passwordEmptyError"},
               {"bob", "abc12", "passwordSizeError"},
               {"bob", "abc12!", "passwordMatchError"},
               {"bob", "\t\t\t\t\t\t", "passwordMatchError"}};
  openScreen();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    EXPECT_FALSE(loginWith(c.name, c.pass));
    EXPECT_EQ(dialogText(), text(c.key));
    // Either the button or its whole menu may be off; one of them is enough to keep login from
    // being tapped under the dialog.
    EXPECT_FALSE(findCallback(scene(), "loginCallback")->isEnabled() &&
                 dynamic_cast<eng::Menu*>(findMember(scene(), "m_mMenu"))->isEnabled());
    // The dialog has to go before the next case, which needs the login button again and expects a
    // single new text.
    tap("cfRemoveDialog");
    EXPECT_EQ(dialogCount(), 0);
  }
  // Six to eight characters pass.
  for (const char* pass : {"abc123", "abc1234", "abc12345"}) {
    SCOPED_TRACE(pass);
    auto login = loginWith("bob", pass);
    ASSERT_TRUE(login);
    EXPECT_EQ(login->as<pb::PBLoginRequest>().password(), md5(pass));
    // A refusal keeps the account screen up, so the next password can be tried on it.
    replyAndSettle(*login, pb::LOGIN_RESPONSE, nullptr, pb::BAD_PARAMETER_LOGIN);
    EXPECT_EQ(dialogText(), text("loginFail"));
    tap("cfRemoveDialog");
  }
}

TEST_F(AccountLoginFlow, ALoginThenTheServerListOpenTheServerChoice) {
  openScreen();
  auto login = loginWith("bob", "abc123");
  ASSERT_TRUE(login);
  // The login answer makes the client ask for the server list by itself; that request is what
  // comes back here, carrying the user id 41 just given.
  auto list = answerLogin(*login, 41, "tk");
  ASSERT_TRUE(list);
  EXPECT_EQ(list->as<pb::PBServerListRequest>().userid(), 41);
  // By now the model has let go of the login response, while the server list response further down
  // is kept for the next screen.
  EXPECT_EQ(CLoginModel::sharedLoginModel()->m_pLoginResponse, nullptr);
  EXPECT_TRUE(answerServerList(*list));
  EXPECT_NE(CLoginModel::sharedLoginModel()->m_pServerListResponse, nullptr);
}

TEST_F(AccountLoginFlow, ALoginAfterReturningFromTheServerChoiceReconnectsFirst) {
  openScreen();
  auto login = loginWith("bob", "abc123");
  ASSERT_TRUE(login);
  auto list = answerLogin(*login, 41, "tk");
  ASSERT_TRUE(list);
  ASSERT_TRUE(answerServerList(*list));
  tap("returnCallback");
  ASSERT_TRUE(pump([&] { return screen() == "CAccountLoginLayer"; }));

  // The remembered account (now "bob") is shown with the placeholder and logs in with its digest.
  EXPECT_EQ(account()->getText(), "bob");
  tap("loginCallback");
  // The user id 41 of the first login is cleared as soon as login is tapped, before the server has
  // answered anything.
  EXPECT_EQ(CRunTimeData::sharedRunTimeData()->getDataInt64(CRunTimeData::RT_USER_ID), -1);
  ASSERT_TRUE(pump([&] { return m_entry.connectionCount() == 2; }));
  auto update = nextRequest(pb::UPDATE_REQUEST);
  ASSERT_TRUE(update);
  // Connections are numbered from 0, so the second one is 1.
  EXPECT_EQ(update->connection, 1);
  EXPECT_TRUE(update->as<pb::PBUpdateRequest>().onlyconnect());
  ASSERT_TRUE(pump([&] { return m_entry.countRequests(pb::UPDATE_REQUEST) == 2; }));
  // The login is held back on the new connection until the update request is answered; the count
  // stays at the first login until the reply below.
  EXPECT_EQ(m_entry.countRequests(pb::LOGIN_REQUEST), 1);
  pb::PBUpdateResponse nothing;
  replyAndSettle(*update, pb::UPDATE_RESPONSE, &nothing, 0);
  auto again = nextRequest(pb::LOGIN_REQUEST);
  ASSERT_TRUE(again);
  EXPECT_EQ(again->connection, 1);
  EXPECT_EQ(again->as<pb::PBLoginRequest>().username(), "bob");
  // The box showed the placeholder, so this digest comes from what the first login stored.
  EXPECT_EQ(again->as<pb::PBLoginRequest>().password(), md5("abc123"));
}

// The entry server is gone when the re-login reconnects: the login is given up with one
// "cannot connect" dialog, and nothing goes on trying behind it.
TEST_F(AccountLoginFlow, AReLoginWhoseReconnectFailsSaysCannotConnectOnce) {
  openScreen();
  auto login = loginWith("bob", "abc123");
  ASSERT_TRUE(login);
  auto list = answerLogin(*login, 41, "tk");
  ASSERT_TRUE(list);
  ASSERT_TRUE(answerServerList(*list));
  tap("returnCallback");
  ASSERT_TRUE(pump([&] { return screen() == "CAccountLoginLayer"; }));

  // Refusing starts only now, so the first login succeeds and the reconnect is the one step that
  // fails.
  m_entry.setAcceptMode(ScriptedServer::AcceptMode::REFUSE);
  tap("loginCallback");
  ASSERT_TRUE(pump([&] { return dialogCount() > 0; }));
  EXPECT_EQ(dialogText(), text("cannotConnectServer"));
  EXPECT_EQ(firstOf<CRotateLoadingLayer>(scene()), nullptr);
  // Gives a hidden retry time to show itself as a second dialog or a new connection attempt.
  settle(60);
  EXPECT_EQ(dialogCount(), 1);
  EXPECT_FALSE(CNetwork::sharedNetwork()->isConnecting());
  EXPECT_EQ(m_entry.countRequests(pb::LOGIN_REQUEST), 1);
}

TEST_F(AccountLoginFlow, ForgottenPasswordAndReturn) {
  openScreen();
  tap("forgetPswCallback");
  EXPECT_EQ(dialogText(), text("forgetPwdTips"));
  tap("cfRemoveDialog");
  // The account screen lies over the login scene, so returning uncovers that scene.
  tap("returnCallback");
  EXPECT_TRUE(pump([&] { return screen() == "CLoginScene"; }));
}

// The entry server closes a connection that waited for nothing (its idle limit): the screen says
// nothing, and the next login opens a new connection for itself.
TEST_F(AccountLoginFlow, AConnectionTheServerClosedIsOpenedAgainQuietlyByTheNextLogin) {
  remember({"bob"});
  openScreen();
  m_entry.closeConnection();
  // The client has to notice the closing first; otherwise the login below could still go out on
  // the old connection.
  ASSERT_TRUE(pump([] { return !CPbModel::sharedPbModel()->isConnect(); }));
  settle(10);
  EXPECT_EQ(dialogCount(), 0);
  // Read before the login. Numbers start at 0, so the old count is also the number of the next
  // connection: with 1 so far, the new one is number 1 and the count becomes 2.
  const int connections = m_entry.connectionCount();
  expectRememberedLogin("bob");
  EXPECT_EQ(m_entry.connectionCount(), connections + 1);
  EXPECT_EQ(m_entry.requestsOf(pb::LOGIN_REQUEST).back().connection, connections);
  EXPECT_EQ(dialogCount(), 0);
}

}  // namespace
