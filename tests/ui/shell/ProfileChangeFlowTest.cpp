// The profile change: local checks of the account name, password and phone number, the requests
// it sends, the server's answers by payload type and code, and what a success stores.
#include "CConfig.h"
#include "CGameData.h"
#include "CMD5.h"
#include "CModifyPlayerInfoLayer.h"
#include "CPbModel.h"
#include "CProtocolClient.h"
#include "CRunTimeData.h"
#include "CSetLayer.h"
#include "HomeTestKit.h"

using namespace hometest;

namespace {

// The panel is reached as a player reaches it, from home through the menu and the settings, with
// the account, its kind and the phone number set beforehand. The tests then fill its boxes, press
// its buttons and send the game server's answers by hand.
class ProfileChange : public HomeFlowTest {
protected:
  void open(bool quickAccount) {
    // The second argument is the length of the text: "pw501x" has 6 characters.
    CGameData::sharedGameData()->setUserInfo("dev501", MD5_CTX::md5Text("pw501x", 6).c_str());
    // The flag decides what the panel offers: with it there is an account box and a working name
    // check, without it neither.
    if (quickAccount) CRunTimeData::sharedRunTimeData()->setDataBool(CRunTimeData::RT_ACCOUNT_AUTO_GENERATED, true);
    CRunTimeData::sharedRunTimeData()->setDataString(CRunTimeData::RT_PHONE_NUMBER, "13800000000");
    enterHome(player(10));
    tap("menuCallback");
    harness().advance(0.8f);
    tap("setCallback");
    settle(1);
    // The search starts at the settings layer because the profile panel has a modifyCallback of
    // its own.
    tapNode(findCallback(firstOf<CSetLayer>(scene()), "modifyCallback"));
    settle(1);
    ASSERT_NE(profile(), nullptr);
  }
  // Null once the panel has closed, which the tests use as the sign of a success.
  CModifyPlayerInfoLayer* profile() { return firstOf<CModifyPlayerInfoLayer>(scene()); }
  // Searches only inside the panel, so a button of the same name in the settings below is not
  // pressed.
  void press(const std::string& callback) { tapNode(findCallback(profile(), callback)); }
  std::string text(const char* key) { return CConfig::sharedConfig()->getString(key); }
  // Answers the panel with a packet and returns the toast it shows.
  std::string answer(pb::PBPayloadType type, int code) {
    CPbModel* model = CPbModel::sharedPbModel();
    // Cleared first, so that a packet of the same type as the last one is still noticed when it
    // arrives.
    model->m_lastPayloadType = -1;
    // EXPECT and not ASSERT, because ASSERT can only be used in a function that returns nothing.
    EXPECT_TRUE(m_game.sendPacket(type, nullptr, code));
    EXPECT_TRUE(pump([&] { return model->m_lastPayloadType == type; }));
    settle(3);
    std::vector<std::string> shown = toasts();
    // An empty string stands for no toast, which is what the ignored answers are compared with.
    return shown.empty() ? std::string() : shown.back();
  }
};

// Each answer to the request it answers; an answer no request of the panel waits for shows nothing.
TEST_F(ProfileChange, RepliesAreShownByPayloadTypeAndCode) {
  open(true);
  // No case here closes the panel, so all of them run on one. The button decides which answer is
  // awaited: a name check has its own type, a change is answered by UPDATE_AUTO_ACCOUNT_RESPONSE,
  // and BAD_REQUEST_RESPONSE ends either wait.
  const struct {
    const char* ask;  // the button pressed first; null: nothing asked
    pb::PBPayloadType type;
    int code;
    const char* key;  // null: ignored
  } cases[] = {
      {"accountCheckCallback", pb::USERNAME_CHECK_RESPONSE, pb::OK, "accountOk"},
      {"accountCheckCallback", pb::USERNAME_CHECK_RESPONSE, pb::BAD_PARAMETER_USERNAME_EXIST, "accountExist"},
      {"accountCheckCallback", pb::USERNAME_CHECK_RESPONSE, pb::SERVER_ERROR, "playerInfoModifyFail"},
      {"modifyCallback", pb::UPDATE_AUTO_ACCOUNT_RESPONSE, pb::BAD_PARAMETER_USERNAME_EXIST,
       "playerInfoModifyFailUserNameExist"},
      {"modifyCallback", pb::UPDATE_AUTO_ACCOUNT_RESPONSE, pb::BAD_REQUEST_UPDATE_ACCOUNT_LIMITED,
       "playerInfoModifyFailAccountLimit"},
      {"modifyCallback", pb::UPDATE_AUTO_ACCOUNT_RESPONSE, pb::SERVER_ERROR, "playerInfoModifyFail"},
      {"modifyCallback", pb::BAD_REQUEST_RESPONSE, pb::BAD_REQUEST, "badRequest"},
      {"accountCheckCallback", pb::BAD_REQUEST_RESPONSE, pb::BAD_REQUEST, "badRequest"},
      {nullptr, pb::UPDATE_NICKNAME_RESPONSE, pb::OK, nullptr},
      {nullptr, pb::UPDATE_AUTO_ACCOUNT_RESPONSE, pb::SERVER_ERROR, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.type);
    harness().advance(2.1f);  // the previous toast has gone
    if (c.ask) {
      // A valid name, so that the local check lets the request out and the panel really waits.
      profile()->getAccountBox()->setText("ann_2");
      press(c.ask);
      ASSERT_TRUE(profile()->isWaiting());
    }
    EXPECT_EQ(answer(c.type, c.code), c.key ? text(c.key) : std::string());
    EXPECT_NE(profile(), nullptr);
    EXPECT_FALSE(profile()->isWaiting());
  }
}

TEST_F(ProfileChange, QuickAccountChecksAndTakesANewName) {
  open(true);
  ASSERT_NE(profile()->getAccountBox(), nullptr);
  EXPECT_TRUE(dynamic_cast<eng::MenuItem*>(findMember(profile(), "m_mAccountCheck"))->isEnabled());
  EXPECT_TRUE(findMember(profile(), "m_lTips")->isVisible());
  EXPECT_EQ(profile()->getPhoneBox()->getText(), "13800000000");

  // The space makes the name fail the local check before any request is sent.
  profile()->getAccountBox()->setText("bad name");
  press("accountCheckCallback");
  EXPECT_EQ(dialogText(), text("accountMatchError"));
  tapNode(findMember(profile(), "m_pMenuItemOk"));
  settle(1);
  profile()->getAccountBox()->setText("ann_2");
  press("accountCheckCallback");
  auto check = nextRequest(m_game, pb::USERNAME_CHECK_REQUEST);
  ASSERT_TRUE(check);
  EXPECT_EQ(check->as<pb::PBUsernameCheckRequest>().username(), "ann_2");
  // The menu is locked while the check is unanswered; modifyCallback can be pressed only after the
  // answer further down.
  EXPECT_FALSE(menuEnabled("m_mMenu", profile()));

  profile()->getPasswordBox()->setText("secret1");
  profile()->getPhoneBox()->setText("13900000000");
  // The toast is not looked at here; the call is needed to end the wait.
  answer(pb::USERNAME_CHECK_RESPONSE, pb::OK);
  press("modifyCallback");
  auto update = nextRequest(m_game, pb::UPDATE_PROFILE_REQUEST);
  ASSERT_TRUE(update);
  const auto& body = update->as<pb::PBUpdateProfileRequest>();
  EXPECT_EQ(body.operation(), pb::UPDATE_ACCOUNT);
  EXPECT_EQ(body.username(), "ann_2");
  // The password is hashed before it leaves the game; 7 is the length of "secret1".
  EXPECT_EQ(body.hashedpassword(), MD5_CTX::md5Text("secret1", 7));
  EXPECT_EQ(body.phonenumber(), "13900000000");
  EXPECT_FALSE(body.has_nickname());

  EXPECT_EQ(answer(pb::UPDATE_AUTO_ACCOUNT_RESPONSE, pb::OK), text("playerInfoModifySuccess"));
  EXPECT_EQ(profile(), nullptr);
  // The new account takes the place of the old one at index 0.
  _UserInfo* saved = CGameData::sharedGameData()->getUserInfo(0);
  EXPECT_EQ(saved->userName, "ann_2");
  EXPECT_EQ(saved->userPwd, MD5_CTX::md5Text("secret1", 7));
  // On the disk at once: a game killed now starts with the new account.
  EXPECT_EQ(savedAccounts(), (std::vector<SavedAccount>{{"ann_2", MD5_CTX::md5Text("secret1", 7)}}));
  CRunTimeData* rt = CRunTimeData::sharedRunTimeData();
  // With a name of its own the account no longer counts as a quick one.
  EXPECT_FALSE(rt->getDataBool(CRunTimeData::RT_ACCOUNT_AUTO_GENERATED));
  EXPECT_EQ(rt->getDataString(CRunTimeData::RT_PHONE_NUMBER), "13900000000");
  // The closed panel must not stay registered, or later packets would be passed to an object that
  // is gone.
  EXPECT_EQ(CProtocolClient::sharedProtocolClient()->getObserver(), nullptr);
  EXPECT_TRUE(menuEnabled("m_pMenu", firstOf<CSetLayer>(scene())));
}

// While the change is unanswered the save holds it as pending, so that a lost answer does not
// lose an account the server may have changed; a refusal drops it, and a phone number alone
// changes no account.
TEST_F(ProfileChange, AnUnansweredChangeIsPendingInTheSaveUntilItsAnswer) {
  open(true);
  const std::string digest = MD5_CTX::md5Text("secret1", 7);
  const std::vector<SavedAccount> before = {{"dev501", MD5_CTX::md5Text("pw501x", 6)}};
  profile()->getAccountBox()->setText("ann_2");
  profile()->getPasswordBox()->setText("secret1");
  press("modifyCallback");
  ASSERT_TRUE(nextRequest(m_game, pb::UPDATE_PROFILE_REQUEST).has_value());
  // The text gives old name, new name and new digest, while the account list still holds the old
  // login unchanged.
  EXPECT_EQ(savedPendingChange(), "dev501>ann_2:" + digest);
  EXPECT_EQ(savedAccounts(), before);

  EXPECT_EQ(answer(pb::UPDATE_AUTO_ACCOUNT_RESPONSE, pb::BAD_PARAMETER_USERNAME_EXIST),
            text("playerInfoModifyFailUserNameExist"));
  EXPECT_EQ(savedPendingChange(), "");

  // With name and password empty only the phone number is left to change, so nothing is written as
  // pending.
  profile()->getAccountBox()->setText("");
  profile()->getPasswordBox()->setText("");
  profile()->getPhoneBox()->setText("13900000001");
  press("modifyCallback");
  ASSERT_TRUE(nextRequest(m_game, pb::UPDATE_PROFILE_REQUEST).has_value());
  EXPECT_EQ(savedPendingChange(), "");
  // This success closes the panel, which is why it is opened again below.
  answer(pb::UPDATE_AUTO_ACCOUNT_RESPONSE, pb::OK);

  // The answer is lost with the connection: the change stays for the next login.
  tapNode(findCallback(firstOf<CSetLayer>(scene()), "modifyCallback"));
  settle(1);
  ASSERT_NE(profile(), nullptr);
  profile()->getPasswordBox()->setText("secret1");
  press("modifyCallback");
  ASSERT_TRUE(nextRequest(m_game, pb::UPDATE_PROFILE_REQUEST).has_value());
  m_game.closeConnection();
  ASSERT_TRUE(pump([] { return !CPbModel::sharedPbModel()->isConnect(); }));
  settle(5);
  // Only the password was changed, so the same name stands on both sides: "dev501>dev501:" and the
  // new digest.
  EXPECT_EQ(savedPendingChange(), "dev501>dev501:" + digest);
  EXPECT_EQ(savedAccounts(), before);
}

TEST_F(ProfileChange, OtherAccountsKeepTheirNameAndRememberedDigest) {
  open(false);
  EXPECT_EQ(profile()->getAccountBox(), nullptr);
  EXPECT_FALSE(dynamic_cast<eng::MenuItem*>(findMember(profile(), "m_mAccountCheck"))->isEnabled());
  EXPECT_FALSE(findMember(profile(), "m_lTips")->isVisible());
  // An emptied phone box leaves the field out of the request; the stored number is not sent in its
  // place.
  profile()->getPhoneBox()->setText("");
  press("modifyCallback");
  auto update = nextRequest(m_game, pb::UPDATE_PROFILE_REQUEST);
  ASSERT_TRUE(update);
  const auto& body = update->as<pb::PBUpdateProfileRequest>();
  EXPECT_EQ(body.username(), "dev501");
  // With no password typed, the remembered digest is sent as it stands.
  EXPECT_EQ(body.hashedpassword(), MD5_CTX::md5Text("pw501x", 6));
  EXPECT_FALSE(body.has_phonenumber());
}

TEST_F(ProfileChange, BadPasswordsAndShortPhonesAreRefusedLocally) {
  open(false);
  const struct {
    const char* password;
    const char* phone;
    // Five and nine characters are refused for their length. "abc-def" has seven, so only its
    // hyphen is at fault. The phone number has ten digits, one fewer than those accepted
    // elsewhere, and its empty password means no change and is no error.
    const char* key;
  } cases[] = {{"12345", "", "passwordSizeError"},
               {"123456789", "", "passwordSizeError"},
               {"abc-def", "", "passwordMatchError"},
               {"", "1380000000", "phoneNumberSizeError"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.key);
    profile()->getPasswordBox()->setText(c.password);
    profile()->getPhoneBox()->setText(c.phone);
    press("modifyCallback");
    EXPECT_EQ(dialogText(), text(c.key));
    EXPECT_FALSE(menuEnabled("m_mMenu", profile()));
    // Closed by its close button this time, which has to unlock the panel's menu just as well.
    tapNode(findMember(profile(), "m_pMenuItemClose"));
    settle(1);
    EXPECT_EQ(dialogCount(), 0);
    EXPECT_TRUE(menuEnabled("m_mMenu", profile()));
  }
  // Leaves time for a request sent by mistake to arrive before the count.
  settle(10);
  EXPECT_EQ(m_game.countRequests(pb::UPDATE_PROFILE_REQUEST), 0);
}

TEST_F(ProfileChange, WithoutAnAnswerTheSpinnerGoesAfterItsTimeOut) {
  open(false);
  press("modifyCallback");
  ASSERT_TRUE(nextRequest(m_game, pb::UPDATE_PROFILE_REQUEST).has_value());
  EXPECT_FALSE(menuEnabled("m_mMenu", profile()));
  // Just over the 45 s that a spinner waits.
  harness().advance(45.1f);
  EXPECT_TRUE(menuEnabled("m_mMenu", profile()));
  // The time-out is silent: the panel can be used again, but no toast is shown.
  EXPECT_TRUE(toasts().empty());
}

}  // namespace
