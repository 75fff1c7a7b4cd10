// The shared widgets: the dialog and its binding check, toasts, the spinner, the kick-out and
// disconnection dialogs with the way back to login.
#include <filesystem>
#include <fstream>

#include "CConfig.h"
#include "CDialogLayer.h"
#include "CGameData.h"
#include "CLoginScene.h"
#include "CNotifyLayer.h"
#include "CPbModel.h"
#include "CProtocolClient.h"
#include "CRotateLoadingLayer.h"
#include "CRunTimeData.h"
#include "CUiTools.h"
#include "UiTestKit.h"
#include "eng/Action.h"
#include "eng/MessageBox.h"
#include "eng/SpriteNode.h"
#include "eng/Transition.h"

using namespace uitest;

namespace {

// Opens dialogs, toasts and the spinner on a bare scene and judges them by the nodes found in the
// tree under their scene-file member names. Expected wording is read from the string table, so a
// changed text does not break a test. Toasts are looked up in the running scene, so each toast
// test calls host() first and then steps frames until the toast is there. The tests of the way
// back to login first store a session, then press the newest dialog's button and compare
// connection counts on two scripted servers.
std::string text(const char* key) { return CConfig::sharedConfig()->getString(key); }

class Widgets : public UiFlowTest {
protected:
  // A plain running scene with one layer to open things on.
  eng::Layer* host() {
    // Built on the first call and kept, so a test may call host() just to have a scene running,
    // and later calls neither replace that scene nor run another.
    if (!m_pHost) {
      eng::Scene* first = eng::Scene::create();
      m_pHost = eng::Layer::create();
      first->addChild(m_pHost);
      runScene(first);
    }
    return m_pHost;
  }
  std::vector<CNotifyLayer*> toasts() { return allOf<CNotifyLayer>(scene()); }
  // The toast's text member must be bound to a label: the cast is not checked, so another kind of
  // node would crash here instead of failing the test.
  static std::string toastText(CNotifyLayer* toast) {
    return dynamic_cast<eng::Label*>(findMember(toast, "m_pTtfNotification"))->getString();
  }
  eng::Layer* m_pHost = nullptr;
};

TEST_F(Widgets, ADialogShowsItsTitleTextAndCallsItsButtons) {
  int closes = 0, oks = 0;
  CDialogLayer* dialog = CDialogLayer::open(
      host(), "first", eng::MenuHandler::lambda("close", [&](eng::Ref*) { ++closes; }),
      eng::MenuHandler::lambda("ok", [&](eng::Ref*) { ++oks; }));
  ASSERT_NE(dialog, nullptr);
  settle(1);
  auto* title = dynamic_cast<eng::SpriteNode*>(findMember(dialog, "m_sTitle"));
  EXPECT_EQ(title->displayFrameName(), CDialogLayer::TIPS_TITLE);
  dialog->setContent("second");
  // setContent() adds a label after the one open() made and does not replace its text. Both
  // strings are therefore listed in child order, and the label measured below is the dialog's last
  // child.
  EXPECT_EQ(labelTexts(dialog), (std::vector<std::string>{"first", "second"}));
  auto* label = dynamic_cast<eng::Label*>(dialog->getChildren().back());
  EXPECT_EQ(label->getPosition().x, 237);
  EXPECT_EQ(label->getPosition().y, 155);
  EXPECT_EQ(label->getContentSize().width, 220);
  EXPECT_EQ(label->getColor().r, 0);
  // Both taps and the frame change below use the same dialog, which works because these two
  // handlers just count and do not remove it.
  tapNode(findMember(dialog, "m_pMenuItemClose"));
  tapNode(findMember(dialog, "m_pMenuItemOk"));
  EXPECT_EQ(closes, 1);
  EXPECT_EQ(oks, 1);
  dialog->setOkDisplayFrame("label_clean.png");
  EXPECT_EQ(dynamic_cast<eng::SpriteNode*>(findMember(dialog, "m_sOk"))->displayFrameName(), "label_clean.png");
}

TEST_F(Widgets, AMemberOfTheWrongKindRaisesTheAssertionAndLoadingGoesOn) {
  const std::string path = m_strTempDir + "BadDialog.ccbi";
  // The stream is a temporary that is closed at the end of this statement, so the whole text is on
  // the disk before readLayer() opens the file.
  std::ofstream(path) << R"({ "format": 1, "root": { "kind": "Layer", "class": "CDialogLayer", "children": [
      { "kind": "Label", "member": "m_sTitle", "text": "not a picture" } ] } })";
  auto* dialog = CUiTools::readLayer<CDialogLayer>(path, {{"CDialogLayer", CDialogLayerLoader::loader()}}, host());
  ASSERT_NE(dialog, nullptr);
  auto boxes = eng::messageBoxes();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].title, "Assert error");
  // A search from position 0 that must answer 0 is a test of the beginning: the line number that
  // follows in the text is left open.
  EXPECT_EQ(boxes[0].text.rfind("Classes/ui/CDialogLayer function:onAssignCCBMemberVariable line:", 0), 0u);
  dialog->setTitleDisplayFrame(CDialogLayer::TIPS_TITLE);  // the member stayed null
}

TEST(UiText, CutsAtACharacterBoundary) {
  // The limit counts bytes, and a character that does not fit whole is dropped. The three-byte
  // character after "a" ends at byte 4, so limits 2 and 3 both cut back to "a" and limit 4 keeps
  // it. With limit 1 and no letter before it, nothing is left.
  struct Case {
    std::string text;
    size_t max;
    std::string cut;
  } cases[] = {{"abc", 5, "abc"},          {"abcdef", 3, "abc"},         {"a\xE7\xB2\xBE", 2, "a"},
               {"a\xE7\xB2\xBE", 3, "a"},  {"a\xE7\xB2\xBE", 4, "a\xE7\xB2\xBE"}, {"\xE7\xB2\xBE", 1, ""},
               {"ab\xC3\xA9", 3, "ab"}};
  for (const Case& c : cases) EXPECT_EQ(CUiTools::cutUtf8(c.text, c.max), c.cut) << c.text << " " << c.max;
  // The input is 303 bytes long, so this checks that the limit used for assertion texts really
  // shortens it to 255 bytes or fewer.
  EXPECT_LE(CUiTools::cutUtf8(std::string(300, 'x') + "\xE7\xB2\xBE", CUiTools::ASSERT_TEXT_MAX).size(), 255u);
}

TEST_F(Widgets, FixedToastsOfOneFrameCollapseToTheLastText) {
  host();
  CNotifyLayer::tips("one");
  CNotifyLayer::tips("two");
  // A toast is not added during the call but in a following frame, which is what lets the second
  // text take the place of the first.
  EXPECT_TRUE(toasts().empty());
  settle(1);
  ASSERT_EQ(toasts().size(), 1u);
  EXPECT_EQ(toastText(toasts()[0]), "two");
  EXPECT_EQ(findMember(toasts()[0], "m_pBg")->getPositionY(), CNotifyLayer::TIPS_Y);
  EXPECT_EQ(findMember(toasts()[0], "m_pTtfNotification")->getPositionY(), CNotifyLayer::TIPS_Y);
  // The two advances stand on either side of the display time: still shown a tenth of a second
  // before its end, gone a tenth after.
  harness().advance(CNotifyLayer::TIPS_SECONDS - 0.1f);
  EXPECT_EQ(toasts().size(), 1u);
  harness().advance(0.2f);
  EXPECT_TRUE(toasts().empty());
}

TEST_F(Widgets, RisingAndFixedToastsInOneFrameAndEmptyTextsShowNothing) {
  host();
  CNotifyLayer::notify("rise");
  CNotifyLayer::notify("");
  CNotifyLayer::notify(nullptr);
  CNotifyLayer::tips("stay");
  settle(1);
  std::vector<std::string> shown;
  for (CNotifyLayer* toast : toasts()) shown.push_back(toastText(toast));
  EXPECT_EQ(shown, (std::vector<std::string>{"rise", "stay"}));
  // Four seconds let both toasts run out, so the empty list at the end speaks for the empty text
  // alone.
  harness().advance(4.0f);
  CNotifyLayer::notify("");
  settle(2);
  EXPECT_TRUE(toasts().empty());
}

TEST_F(Widgets, RisingToastsOfOneFrameRiseOneAfterAnother) {
  host();
  CNotifyLayer::notify("first");
  CNotifyLayer::notify("second");
  settle(1);
  // The second toast is held back, not dropped: it joins after the spacing time, lower than the
  // first, which has been rising meanwhile.
  ASSERT_EQ(toasts().size(), 1u);
  EXPECT_EQ(toastText(toasts()[0]), "first");
  harness().advance(CNotifyLayer::RISE_SPACING);
  std::vector<std::string> shown;
  for (CNotifyLayer* toast : toasts()) shown.push_back(toastText(toast));
  EXPECT_EQ(shown, (std::vector<std::string>{"first", "second"}));
  EXPECT_GT(toasts()[0]->getPositionY(), toasts()[1]->getPositionY());
}

TEST_F(Widgets, ARisingToastLeavesWhenItPassesTheMiddle) {
  host();
  CNotifyLayer::notify("rise");
  settle(1);
  ASSERT_EQ(toasts().size(), 1u);
  CNotifyLayer* toast = toasts()[0];
  // Leaving the scene would release the toast, and its position is read after that, so the test
  // holds a reference of its own until the end.
  toast->retain();
  // The limit of 300 frames makes a toast that never leaves fail the checks below instead of
  // hanging the run.
  for (int frame = 0; frame < 300 && toast->getParent(); ++frame) settle(1);
  // With a window 320 high the toast goes in the frame in which its y reaches 181.
  EXPECT_EQ(toast->getPositionY(), 181);
  EXPECT_EQ(toast->getParent(), nullptr);
  toast->release();
}

TEST_F(Widgets, AToastGoesWithItsScene) {
  host();
  CNotifyLayer::tips("stay");
  settle(1);
  ASSERT_EQ(toasts().size(), 1u);
  eng::Director::get()->replaceScene(eng::Scene::create());
  settle(2);
  // The search covers the running scene, so an empty list means the toast did not move over to the
  // new one.
  EXPECT_TRUE(toasts().empty());
}

TEST_F(Widgets, TheSpinnerTurnsWhileShownAndStopsWhenItLeaves) {
  CRotateLoadingLayer* spinner = CRotateLoadingLayer::showOn(host());
  ASSERT_NE(spinner, nullptr);
  auto* info = dynamic_cast<eng::Label*>(findMember(spinner, "m_lLoadingInfo"));
  EXPECT_EQ(info->getString(), text("loading"));
  eng::Node* cursor = findMember(spinner, "m_pRotateCursor");
  EXPECT_EQ(cursor->numberOfRunningActions(), 1u);
  harness().advance(0.5f);
  // Half a second for a quarter turn is 180 degrees a second; the 3 degrees of tolerance allow for
  // time passing in whole frames.
  EXPECT_NEAR(cursor->getRotation(), 90.0f, 3.0f);
  // The cursor belongs to the spinner and could be freed with it, so it is retained to count its
  // actions after the removal.
  cursor->retain();
  spinner->removeFromParentAndCleanup(true);
  EXPECT_EQ(cursor->numberOfRunningActions(), 0u);
  cursor->release();
}

class BackToLogin : public Widgets {
protected:
  // A port of 0 means that no game server is stored, and the host is then left empty too. User,
  // token, guide step and player record are set so that a test can see them wiped.
  void loggedInOnGameServer(int port) {
    CRunTimeData* rt = CRunTimeData::sharedRunTimeData();
    rt->setDataInt64(CRunTimeData::RT_USER_ID, 8);
    rt->setDataString(CRunTimeData::RT_LOGIN_TOKEN, "tok");
    rt->setDataInt(CRunTimeData::RT_GUIDE_ID, 2);
    rt->setDataString(CRunTimeData::RT_SERVER_HOST, port > 0 ? "127.0.0.1" : "");
    rt->setDataInt(CRunTimeData::RT_SERVER_PORT, port);
    CPbModel::sharedPbModel()->setData(CPbModel::MODEL_PLAYER_INFO, new _PlayerInfo());
  }
  // Presses the newest dialog; one must be open, because back() on an empty list is undefined.
  void pressDialogButton() { tapNode(findMember(allOf<CDialogLayer>(scene()).back(), "m_pMenuItemOk")); }
};

TEST_F(BackToLogin, TheKickOutDialogFreezesTheScreenAndLeadsToLoginAndTheEntryServer) {
  ScriptedServer game;
  ASSERT_TRUE(game.start());
  loggedInOnGameServer(game.port());
  eng::Layer* below = host();
  int ticks = 0;
  // A tick in every frame and a ten-second turn give the freeze two things to stop, the layer's
  // timers and its actions, which are checked separately.
  harness().scheduler().schedule(eng::TimerHandler::lambda("tick", [&](float) { ++ticks; }), below, 0,
                                 eng::kRepeatForever, 0, false);
  below->runAction(eng::RotateBy::create(10, 360));
  CDialogLayer::kickOut();
  settle(2);
  // The count is read two frames after the dialog was asked for, when the freeze has taken hold;
  // five more frames must then leave it unchanged.
  const int frozen = ticks;
  settle(5);
  EXPECT_EQ(ticks, frozen);
  EXPECT_EQ(below->numberOfRunningActions(), 0u);
  EXPECT_EQ(dialogText(), text("kickOut"));

  pressDialogButton();
  // The stored session must be gone once the button is pressed, so it is checked ahead of the
  // frames that bring in the login scene.
  EXPECT_EQ(CRunTimeData::sharedRunTimeData()->getDataInt64(CRunTimeData::RT_USER_ID), -1);
  EXPECT_EQ(CRunTimeData::sharedRunTimeData()->getDataString(CRunTimeData::RT_LOGIN_TOKEN), "");
  EXPECT_EQ(CRunTimeData::sharedRunTimeData()->getDataInt(CRunTimeData::RT_GUIDE_ID), CRunTimeData::MISSING_INT);
  EXPECT_EQ(CPbModel::sharedPbModel()->getData(CPbModel::MODEL_PLAYER_INFO), nullptr);
  settle(1);
  ASSERT_FALSE(harness().director().transitions().empty());
  EXPECT_EQ(harness().director().transitions().back().kind, "fade");
  EXPECT_FLOAT_EQ(harness().director().transitions().back().duration, 1.0f);
  EXPECT_EQ(harness().director().transitions().back().sceneClass, "CLoginScene");
  // A depth of 1 shows that login replaced the frozen scene and was not pushed on top of it.
  EXPECT_EQ(harness().stackDepth(), 1u);
  // Counted before the one-second fade ends, so that the connection awaited below is the one the
  // login scene makes.
  const int entryConnections = m_entry.connectionCount();
  harness().advance(1.1f);
  // Login is answered by the entry server, so that is where the login scene connects.
  EXPECT_TRUE(m_entry.awaitConnections(entryConnections + 1));
  EXPECT_EQ(screen(), "CLoginScene");
  // The game server is listening and its port was stored, so no connection here means it was
  // passed over, not that it was out of reach.
  EXPECT_EQ(game.connectionCount(), 0);
}

TEST_F(BackToLogin, TheDisconnectionDialogLeadsToTheEntryServerWithOrWithoutAGameServer) {
  for (bool stored : {false, true}) {
    SCOPED_TRACE(stored);
    ScriptedServer game;
    ASSERT_TRUE(game.start());
    loggedInOnGameServer(stored ? game.port() : 0);
    // Builds a scene in the first pass only; in the second the dialog opens over the login scene
    // that the first pass ended on.
    host();
    CDialogLayer::disConnect();
    settle(1);
    const int entryConnections = m_entry.connectionCount();
    pressDialogButton();
    harness().advance(2.0f);
    EXPECT_EQ(screen(), "CLoginScene");
    EXPECT_TRUE(m_entry.awaitConnections(entryConnections + 1));
    EXPECT_EQ(game.connectionCount(), 0);
    // Closes the login scene's connection, so that the next pass has to make a new one to raise
    // the count.
    CProtocolClient::sharedProtocolClient()->disconnectServer();
  }
}

TEST_F(BackToLogin, RequestsWhileDisconnectedShowOneDialog) {
  host();
  for (int i = 0; i < 3; ++i) CProtocolClient::sharedProtocolClient()->battle(pb::CHALLENGE, 1, 2, 0);
  settle(1);
  EXPECT_EQ(dialogCount(), 1);
  // A request of another kind, sent while the dialog is already up, must not stack a second one
  // either.
  CProtocolClient::sharedProtocolClient()->challengeRecord();
  settle(2);
  EXPECT_EQ(dialogCount(), 1);
  EXPECT_EQ(dialogText(), text("disconnectServer"));
  pressDialogButton();
  harness().advance(1.5f);
  EXPECT_EQ(screen(), "CLoginScene");
}

}  // namespace
