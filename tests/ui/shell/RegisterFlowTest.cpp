// The registration screen: the name check, the local checks, the request field by field, the
// refusals by code, the password shown in clear, and the reconnect after an earlier login.
#include "CAccountLoginLayer.h"
#include "CAccountRegisterLayer.h"
#include "CConfig.h"
#include "CDialogLayer.h"
#include "CPbModel.h"
#include "CConstants.h"
#include "CMD5.h"
#include "CProtocolClient.h"
#include "CRunTimeData.h"
#include "UiTestKit.h"

using namespace uitest;

namespace {

std::string text(const char* key) { return CConfig::sharedConfig()->getString(key); }
// The length is passed along, so the digest covers the whole string.
std::string md5(const std::string& s) { return MD5_CTX::md5Text(s.data(), s.size()); }

// The entry server answers both the name check and the registration here. The form's parts are
// looked up afresh at each use, so the helpers work only while the registration screen is on top.
class RegisterFlow : public UiFlowTest {
protected:
  void SetUp() override {
    UiFlowTest::SetUp();
    if (HasFatalFailure()) return;
    CConstants::MAC = "02:00:00:00:00:02";
  }
  // The login scene, the account login screen and the registration screen over it.
  void openScreen() {
    startAtLogin();
    if (HasFatalFailure()) return;
    tap("accountLoginCallback");
    ASSERT_TRUE(pump([&] { return screen() == "CAccountLoginLayer"; }));
    tap("registerCallback");
    ASSERT_TRUE(pump([&] { return screen() == "CAccountRegisterLayer"; }));
    // The helpers below pick the boxes by position: account, password, phone. Another number of
    // boxes would make them point at the wrong one.
    ASSERT_EQ(editBoxes().size(), 3u);
  }
  eng::EditBox* account() { return editBoxes().at(0); }
  eng::EditBox* password() { return editBoxes().at(1); }
  eng::EditBox* phone() { return editBoxes().at(2); }
  // Null when the label is not found or is of another type.
  eng::Label* result() { return dynamic_cast<eng::Label*>(findMember(scene(), "m_pTtfUsernameCheckResult")); }
  // Typing replaces what a box held, so a repeated case does not double the name. An empty phone
  // number is skipped, which leaves the box as it was and does not clear it.
  void fill(const std::string& name, const std::string& pass, const std::string& tel) {
    account()->typeText(name);
    password()->typeText(pass);
    if (!tel.empty()) phone()->typeText(tel);
  }
  // Returns nothing when no request arrives within the short wait; the test of a bad name relies
  // on that.
  std::optional<RecordedRequest> checkName(const std::string& name) {
    account()->typeText(name);
    tap("accountConfirmCallback");
    return nextRequest(m_entry, pb::USERNAME_CHECK_REQUEST, 20);
  }
};

TEST_F(RegisterFlow, TheBoxesSitWhereTheScreenPutsThem) {
  openScreen();
  EXPECT_EQ(account()->getContentSize().width, 100);
  EXPECT_EQ(account()->getPosition().x, 235);
  EXPECT_EQ(password()->getPosition().y, 119);
  EXPECT_EQ(phone()->getPosition().y, 75);
  EXPECT_EQ(phone()->inputMode(), eng::EditBoxInputMode::Numeric);
  EXPECT_EQ(password()->inputFlag(), eng::EditBoxInputFlag::Password);
}

TEST_F(RegisterFlow, TheNameCheckShowsItsAnswerInTheLabel) {
  // The three answers run one after another on the same form, so each has to overwrite the text
  // that the one before left in the label.
  struct Case {
    int code;
    const char* key;
  } cases[] = {{0, "accountOk"}, {pb::BAD_PARAMETER_USERNAME_EXIST, "accountExist"}, {pb::SERVER_ERROR, "registerFail"}};
  openScreen();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    auto check = checkName("neo_1");
    ASSERT_TRUE(check);
    EXPECT_EQ(check->as<pb::PBUsernameCheckRequest>().username(), "neo_1");
    replyAndSettle(*check, pb::USERNAME_CHECK_RESPONSE, nullptr, c.code);
    ASSERT_NE(result(), nullptr);
    EXPECT_TRUE(result()->isVisible());
    EXPECT_EQ(result()->getString(), text(c.key));
    EXPECT_EQ(dialogCount(), 0);
  }
}

TEST_F(RegisterFlow, ANameCheckWhileDisconnectedOpensTheEntryServerAndNoDisconnectionDialog) {
  openScreen();
  // Connections are numbered from 0 and closed ones still count, so this is the number that the
  // next connection will get.
  const int connections = m_entry.connectionCount();
  m_entry.closeConnection();
  ASSERT_TRUE(pump([] { return !CPbModel::sharedPbModel()->isConnect(); }));
  settle(2);
  // The loss itself is the screen's to tell; its dialog is closed before the check.
  if (dialogCount() > 0) tapNode(findMember(allOf<CDialogLayer>(scene()).back(), "m_pMenuItemOk"));
  settle(1);
  auto check = checkName("neo_2");
  ASSERT_TRUE(check);
  // The check went out on a new connection, opened by the tap itself.
  EXPECT_EQ(check->connection, connections);
  EXPECT_EQ(scene()->getChildByTag(CDialogLayer::DISCONNECT_TAG), nullptr);
  replyAndSettle(*check, pb::USERNAME_CHECK_RESPONSE, nullptr, 0);
  EXPECT_EQ(result()->getString(), text("accountOk"));
  EXPECT_EQ(screen(), "CAccountRegisterLayer");
}

TEST_F(RegisterFlow, ABadNameIsCheckedLocallyFirst) {
  openScreen();
  // No request may come out: the space is refused before the server is asked.
  EXPECT_FALSE(checkName("ne o"));
  EXPECT_EQ(dialogText(), text("accountMatchError"));
  // A local refusal is told in a dialog only; the label is kept for the server's answers.
  EXPECT_FALSE(result()->isVisible());
}

TEST_F(RegisterFlow, RegisteringSendsNameDigestPhoneAndDevice) {
  openScreen();
  fill("neo_1", "abc123", "13800000000");
  tap("okCallback");
  auto regist = nextRequest(pb::REGIST_REQUEST);
  ASSERT_TRUE(regist);
  const auto& body = regist->as<pb::PBRegistRequest>();
  EXPECT_EQ(body.username(), "neo_1");
  // The password is sent as its digest, never as typed.
  EXPECT_EQ(body.password(), md5("abc123"));
  EXPECT_EQ(body.phonenumber(), "13800000000");
  EXPECT_EQ(body.mac(), "02:00:00:00:00:02");

  auto list = answerLogin(*regist, 12, "tk");
  ASSERT_TRUE(list);
  EXPECT_TRUE(answerServerList(*list));
}

TEST_F(RegisterFlow, AnEmptyPhoneIsLeftOutAndAShortOneIsRefused) {
  openScreen();
  // The phone number has ten digits, one short of the eleven accepted above.
  fill("neo_1", "abc123", "1380000000");
  tap("okCallback");
  EXPECT_EQ(dialogText(), text("phoneNumberSizeError"));
  EXPECT_EQ(m_entry.countRequests(pb::REGIST_REQUEST), 0);
  tap("cfRemoveDialog");
  // Only the phone box is cleared; the name and password typed before the refusal are still there
  // for the second try.
  phone()->setText("");
  tap("okCallback");
  auto regist = nextRequest(pb::REGIST_REQUEST);
  ASSERT_TRUE(regist);
  EXPECT_FALSE(regist->as<pb::PBRegistRequest>().has_phonenumber());
}

TEST_F(RegisterFlow, RefusalsByCode) {
  // The last field says whether the label under the name speaks as well: only a name already taken
  // is also shown there.
  struct Case {
    int code;
    const char* dialog;
    bool label;
  } cases[] = {{pb::BAD_PARAMETER_USERNAME_EXIST, "userNameExist", true}, {pb::BAD_PARAMETER, "registerFail", false}};
  openScreen();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.dialog);
    // Hidden before each case, so that a visible label can only come from this answer.
    result()->setVisible(false);
    fill("neo_1", "abc123", "");
    tap("okCallback");
    auto regist = nextRequest(pb::REGIST_REQUEST);
    ASSERT_TRUE(regist);
    replyAndSettle(*regist, pb::LOGIN_RESPONSE, nullptr, c.code);
    EXPECT_EQ(dialogText(), text(c.dialog));
    EXPECT_EQ(result()->isVisible(), c.label);
    if (c.label) {
      EXPECT_EQ(result()->getString(), text("accountExist"));
    }
    tap("cfRemoveDialog");
  }
}

TEST_F(RegisterFlow, LocalChecksOfTheForm) {
  // Each row has a single fault, so the dialog can be traced to it. "abc 123" has seven characters
  // and passes the length check, which leaves its space as the only reason.
  struct Case {
    const char* name;
    const char* pass;
    const char* key;
  } cases[] = {{"", "abc123", "accountEmptyError"},
               {"ne!o", "abc123", "accountMatchError"},
               {"neo", "", "passwordEmptyError"},
               {"neo", "abc", "passwordSizeError"},
               {"neo", "abc 123", "passwordMatchError"}};
  openScreen();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    // Set directly, because these cases need boxes that are really empty.
    account()->setText(c.name);
    password()->setText(c.pass);
    tap("okCallback");
    EXPECT_EQ(dialogText(), text(c.key));
    tap("cfRemoveDialog");
  }
  // None of the refused forms may have reached the server.
  EXPECT_EQ(m_entry.countRequests(pb::REGIST_REQUEST), 0);
}

TEST_F(RegisterFlow, ShowingThePasswordTwiceLeavesItMasked) {
  openScreen();
  auto* show = dynamic_cast<eng::MenuItem*>(findMember(scene(), "m_mShowPass"));
  ASSERT_NE(show, nullptr);
  tap("showPasswordCallback");
  // Shown in clear, the box is still marked as sensitive and does not become plain text.
  EXPECT_EQ(password()->inputFlag(), eng::EditBoxInputFlag::Sensitive);
  EXPECT_TRUE(show->isSelected());
  tap("showPasswordCallback");
  EXPECT_EQ(password()->inputFlag(), eng::EditBoxInputFlag::Password);
  EXPECT_FALSE(show->isSelected());
}

TEST_F(RegisterFlow, AfterAnEarlierLoginTheRegistrationWaitsForTheReconnect) {
  openScreen();
  // The state of an earlier login is set by hand, which spares the test a whole login. The user id
  // 3 is there so that its reset to -1 can be seen.
  CRunTimeData::sharedRunTimeData()->setDataBool(CRunTimeData::RT_LOGGED_IN, true);
  CRunTimeData::sharedRunTimeData()->setDataInt64(CRunTimeData::RT_USER_ID, 3);
  fill("neo_1", "abc123", "");
  tap("okCallback");
  EXPECT_EQ(CRunTimeData::sharedRunTimeData()->getDataInt64(CRunTimeData::RT_USER_ID), -1);
  ASSERT_TRUE(m_entry.awaitClosed(0));
  ASSERT_TRUE(pump([&] { return m_entry.countRequests(pb::UPDATE_REQUEST) == 2; }));
  // The registration is held back: the new connection has to get its update answer first.
  EXPECT_EQ(m_entry.countRequests(pb::REGIST_REQUEST), 0);
  auto update = nextRequest(pb::UPDATE_REQUEST);
  ASSERT_TRUE(update);
  EXPECT_EQ(update->connection, 1);
  pb::PBUpdateResponse nothing;
  replyAndSettle(*update, pb::UPDATE_RESPONSE, &nothing, 0);
  auto regist = nextRequest(pb::REGIST_REQUEST);
  ASSERT_TRUE(regist);
  EXPECT_EQ(regist->connection, 1);
  // The name and password typed before the reconnect are the ones sent after it, without a second
  // press.
  EXPECT_EQ(regist->as<pb::PBRegistRequest>().username(), "neo_1");
  EXPECT_EQ(regist->as<pb::PBRegistRequest>().password(), md5("abc123"));
}

TEST_F(RegisterFlow, CancelGoesBackAndTheAccountLoginObservesAgain) {
  openScreen();
  tap("cancelCallback");
  ASSERT_TRUE(pump([&] { return screen() == "CAccountLoginLayer"; }));
  // Without this the account login screen would be visible again but would get no answers to its
  // own requests.
  EXPECT_EQ(CProtocolClient::sharedProtocolClient()->getObserver(),
            static_cast<IObserver*>(firstOf<CAccountLoginLayer>(scene())));
}

}  // namespace
