// The pattern every screen follows: a screen is its members, its callbacks and its continuations.
// A probe screen written that way stands in for the about panel through the loader registry, and
// the binding, the buttons, the spinner and dialog part and the release of what the binding
// retained are checked on it.
#include <string>
#include <vector>

#include "CAboutLayer.h"
#include "CConfig.h"
#include "CDialogLayer.h"
#include "CPendingRequests.h"
#include "CRotateLoadingLayer.h"
#include "CSpinnerDialog.h"
#include "CUiKit.h"
#include "CUiScreen.h"
#include "UiTestKit.h"
#include "eng/MessageBox.h"

using namespace uitest;

// Nothing but members, callbacks and continuations: no destructor, no hook, no forwarding method.
class CPatternProbeLayer : public CUiScreen<CPatternProbeLayer> {
public:
  void bindMembers(eng::MemberBinder& binder) { binder.bind("m_pTtfVersion", m_pTtfVersion, __LINE__); }
  static Callbacks callbacks() { return {ENG_SEL(CPatternProbeLayer::closeCallback)}; }

  void closeCallback(eng::Ref*) { ++m_iCloses; }

  eng::Retained<eng::Label> m_pTtfVersion;
  std::vector<bool> m_vecMenuSwitches;
  CSpinnerDialog m_popups{this, [this](bool enabled) { m_vecMenuSwitches.push_back(enabled); }};
  int m_iCloses = 0;
};

class CPatternProbeLayerLoader : public CUiLoader<CPatternProbeLayerLoader, CPatternProbeLayer> {};

// A member of the wrong kind: the label of the about panel bound as a menu.
class CPatternWrongLayer : public CUiScreen<CPatternWrongLayer> {
public:
  void bindMembers(eng::MemberBinder& binder) { binder.bind("m_pTtfVersion", m_pMenu, __LINE__); }
  eng::Retained<eng::Menu> m_pMenu;
};

class CPatternWrongLayerLoader : public CUiLoader<CPatternWrongLayerLoader, CPatternWrongLayer> {};

namespace {

class ScreenPattern : public UiFlowTest {
protected:
  void SetUp() override {
    UiFlowTest::SetUp();
    runScene(eng::Scene::create());
  }
  void TearDown() override {
    CUiKit::registerLoaderMaker("CAboutLayer", nullptr);
    UiFlowTest::TearDown();
  }
  CPatternProbeLayer* openProbe() {
    CUiKit::registerLoaderMaker("CAboutLayer", &CPatternProbeLayerLoader::loader);
    auto* probe = dynamic_cast<CPatternProbeLayer*>(
        CUiKit::pushFeature("ScreenPattern", CAboutLayer::CCBI, CUiKit::loadersFor({"CAboutLayer"})));
    settle(2);
    return probe;
  }
};

}  // namespace

TEST_F(ScreenPattern, AFeatureRegistersItsLoaderFunctionAsItStands) {
  EXPECT_TRUE(CUiKit::loadersFor({"CAboutLayer"}).empty());
  CUiKit::registerLoaderMaker("CAboutLayer", &CPatternProbeLayerLoader::loader);
  ASSERT_EQ(CUiKit::loadersFor({"CAboutLayer"}).size(), 1u);
  // The frames of the home come through the same registry.
  CUiKit::Loaders frames;
  CUiKit::addFrameLoaders(frames);
  std::vector<std::string> names;
  for (const auto& entry : frames) names.push_back(entry.first);
  EXPECT_EQ(names, (std::vector<std::string>{"CUserFrameLayer", "CFunctionFrameLayer", "CSocialFrameLayer",
                                             "CChatFrameLayer"}));
}

TEST_F(ScreenPattern, MembersAndCallbacksComeFromTheScreensLists) {
  CPatternProbeLayer* probe = openProbe();
  ASSERT_NE(probe, nullptr);
  ASSERT_NE(probe->m_pTtfVersion.get(), nullptr);
  EXPECT_EQ(probe->m_pTtfVersion->memberName(), "m_pTtfVersion");
  EXPECT_EQ(probe->m_pTtfVersion->refCount(), 2u);  // the tree and the member
  tap("closeCallback");
  EXPECT_EQ(probe->m_iCloses, 1);
  EXPECT_EQ(findCallback(scene(), "closeCallback")->callbackName(), "CPatternProbeLayer::closeCallback");
}

TEST_F(ScreenPattern, WhatTheBindingRetainedGoesWithTheScreen) {
  CPatternProbeLayer* probe = openProbe();
  ASSERT_NE(probe, nullptr);
  eng::Label* label = probe->m_pTtfVersion;
  label->retain();
  eng::Director::get()->popScene();
  settle(2);
  EXPECT_EQ(label->refCount(), 1u);  // the test's own: the tree and the member let it go
  label->release();
}

TEST_F(ScreenPattern, AMemberOfTheWrongKindIsAssertedUnderTheScreensNameAndTheScreenDoesNotOpen) {
  CUiKit::registerLoaderMaker("CAboutLayer", &CPatternWrongLayerLoader::loader);
  // The screen would run on a null member: it is not opened, and the opener logs it as missing.
  const size_t depth = harness().stackDepth();
  EXPECT_EQ(CUiKit::pushFeature("ScreenPattern", CAboutLayer::CCBI, CUiKit::loadersFor({"CAboutLayer"})), nullptr);
  settle(1);
  EXPECT_EQ(harness().stackDepth(), depth);
  EXPECT_TRUE(harness().log().contains("binds a member to a node of another kind, not opened"));
  EXPECT_TRUE(harness().log().contains("ScreenPattern  screen missing: " + std::string(CAboutLayer::CCBI)));
  ASSERT_EQ(eng::messageBoxes().size(), 1u);
  EXPECT_EQ(eng::messageBoxes()[0].title, "Assert error");
  EXPECT_EQ(eng::messageBoxes()[0].text.rfind("Classes/ui/CPatternWrongLayer function:onAssignCCBMemberVariable line:", 0),
            0u);
}

TEST_F(ScreenPattern, TheSpinnerLocksTheMenusUntilItsTimeOutUnderTheScreensName) {
  CPatternProbeLayer* probe = openProbe();
  ASSERT_NE(probe, nullptr);
  probe->m_popups.showSpinner();
  harness().advance(CUiTools::SPINNER_TIMEOUT - 1.0f);
  probe->m_popups.showSpinner();  // a shown spinner stays, its time-out is not restarted
  EXPECT_EQ(allOf<CRotateLoadingLayer>(probe).size(), 1u);
  EXPECT_TRUE(probe->isScheduledByName("CPatternProbeLayer::cfRemoveRotateLaod"));
  EXPECT_EQ(probe->m_vecMenuSwitches, std::vector<bool>({false}));
  harness().advance(1.1f);
  EXPECT_FALSE(probe->m_popups.spinnerShown());
  EXPECT_TRUE(allOf<CRotateLoadingLayer>(probe).empty());
  EXPECT_EQ(probe->m_vecMenuSwitches.back(), true);

  probe->m_popups.showSpinner();
  probe->m_popups.removeSpinner();  // a reply's continuation: the time-out goes with the spinner
  EXPECT_FALSE(probe->isScheduledByName("CPatternProbeLayer::cfRemoveRotateLaod"));
}

TEST_F(ScreenPattern, ARequestGivenUpAtTheTimeOutStaysOwedAndItsLateAnswerIsKnownAsItsOwn) {
  CPatternProbeLayer* probe = openProbe();
  ASSERT_NE(probe, nullptr);
  CPendingRequests<int> pending;
  probe->m_popups.setOnTimeOut([&pending] { pending.giveUp(); });
  ASSERT_TRUE(pending.push(1, "CPatternProbeLayer"));
  ASSERT_TRUE(pending.push(2, "CPatternProbeLayer"));
  probe->m_popups.showSpinner();
  harness().advance(CUiTools::SPINNER_TIMEOUT + 0.1f);
  EXPECT_FALSE(probe->m_popups.spinnerShown());
  EXPECT_EQ(pending.givenUp(), 2u);
  EXPECT_EQ(pending.awaited(), 0u);
  // The request asked after the time-out queues behind the two still owed.
  ASSERT_TRUE(pending.push(3, "CPatternProbeLayer"));
  EXPECT_EQ(pending.awaited(), 1u);
  EXPECT_TRUE(pending.takeGivenUp("CPatternProbeLayer::cfUpdate", "answer"));
  EXPECT_TRUE(pending.takeGivenUp("CPatternProbeLayer::cfUpdate", "answer"));
  EXPECT_TRUE(harness().log().contains(
      "CPatternProbeLayer::cfUpdate  a late answer to a request given up at its time-out, nothing done"));
  EXPECT_FALSE(pending.takeGivenUp("CPatternProbeLayer::cfUpdate", "answer"));
  ASSERT_NE(pending.front(), nullptr);
  EXPECT_EQ(pending.take(), 3);
  // A spinner removed by an answer gives nothing up; a connection that ends takes everything.
  ASSERT_TRUE(pending.push(4, "CPatternProbeLayer"));
  probe->m_popups.showSpinner();
  probe->m_popups.removeSpinner();
  EXPECT_EQ(pending.givenUp(), 0u);
  pending.giveUp();
  pending.onConnectionEvent(NOTIFY_DISCONNECTED);
  EXPECT_EQ(pending.size(), 0u);
  EXPECT_EQ(pending.givenUp(), 0u);
}

// The screen pattern's default: one line binds the spinner's time-out to the screen's list, and
// the answer table takes a late answer of a given-up request as its own, whatever it is.
TEST_F(ScreenPattern, TheSpinnerGivesUpTheScreensListAndTheAnswerTableKnowsTheLateAnswer) {
  CPatternProbeLayer* probe = openProbe();
  ASSERT_NE(probe, nullptr);
  struct Ask {
    int ask;
  };
  struct Row {
    int payloadType;
    int ask;
  };
  static const Row kAnswers[] = {{10, 1}, {20, 2}};
  const int kRefusal = 99;
  const struct {
    const char* name;
    int first, lateAnswer, second, ownAnswer;
  } cases[] = {{"its own answer late", 1, 10, 1, 10},
               {"a plain refusal late", 1, kRefusal, 2, 20},
               {"asked again as another kind", 1, 10, 2, 20}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    CPendingRequests<Ask> pending;
    probe->m_popups.givesUp(pending);
    ASSERT_TRUE(pending.push({c.first}, "CPatternProbeLayer"));
    probe->m_popups.showSpinner();
    harness().advance(CUiTools::SPINNER_TIMEOUT + 0.1f);
    EXPECT_EQ(pending.givenUp(), 1u);
    ASSERT_TRUE(pending.push({c.second}, "CPatternProbeLayer"));
    bool refusal = true;
    // An answer that completes nothing is no late answer: the given-up one stays.
    EXPECT_EQ(pending.answeredBy(kAnswers, 55, kRefusal, &refusal), nullptr);
    EXPECT_FALSE(refusal);
    EXPECT_EQ(pending.size(), 2u);
    EXPECT_EQ(pending.answeredBy(kAnswers, c.lateAnswer, kRefusal, &refusal), nullptr);
    EXPECT_FALSE(refusal);
    EXPECT_EQ(pending.size(), 1u);
    EXPECT_EQ(pending.givenUp(), 0u);
    const Row* own = pending.answeredBy(kAnswers, c.ownAnswer, kRefusal, &refusal);
    ASSERT_NE(own, nullptr);
    EXPECT_EQ(own->ask, c.second);
    EXPECT_EQ(pending.take().ask, c.second);
  }
  EXPECT_TRUE(harness().log().contains(
      "CPatternProbeLayer  a late answer to a request given up at its time-out, nothing done"));
  probe->m_popups.setOnTimeOut(nullptr);
}

// Spinners that share one list (the tabs of a panel): one's time-out gives up its newest request
// and every older one, never a newer one of another tab.
TEST_F(ScreenPattern, ATabsTimeOutGivesUpItsRequestsAndTheOlderOnesOnly) {
  CPendingRequests<int> pending;
  for (int tab : {0, 1, 0, 2}) ASSERT_TRUE(pending.push(tab, "CPatternProbeLayer"));
  pending.giveUpThrough([](int tab) { return tab == 1; });
  EXPECT_EQ(pending.givenUp(), 2u);
  pending.giveUpThrough([](int tab) { return tab == 0; });
  EXPECT_EQ(pending.givenUp(), 3u);
  pending.giveUpThrough([](int tab) { return tab == 1; });  // nothing newer of it: no change
  EXPECT_EQ(pending.givenUp(), 3u);
  EXPECT_EQ(pending.awaited(), 1u);
}

TEST_F(ScreenPattern, TheDialogClosesThroughTheScreensCallbackName) {
  CPatternProbeLayer* probe = openProbe();
  ASSERT_NE(probe, nullptr);
  probe->m_popups.showDialog("first");
  probe->m_popups.showDialog("second");  // replaces the first
  settle(1);
  ASSERT_EQ(allOf<CDialogLayer>(probe).size(), 1u);
  EXPECT_EQ(labelTexts(allOf<CDialogLayer>(probe)[0]).back(), "second");
  EXPECT_EQ(findCallback(probe, "cfRemoveDialog")->callbackName(), "CPatternProbeLayer::cfRemoveDialog");
  tap("cfRemoveDialog");
  EXPECT_EQ(probe->m_popups.dialog(), nullptr);
  EXPECT_TRUE(allOf<CDialogLayer>(probe).empty());
  EXPECT_EQ(probe->m_vecMenuSwitches, std::vector<bool>({false, false, true}));
}
