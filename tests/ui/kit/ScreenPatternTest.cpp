// The pattern every screen follows: a screen is its members, its callbacks and its continuations.
// A probe screen written that way stands in for the about panel through the loader registry, and
// the binding, the buttons, the spinner and dialog part, the tickets it keeps of its requests and
// the release of what the binding retained are checked on it.
#include <optional>
#include <string>
#include <vector>

#include "CAboutLayer.h"
#include "CConfig.h"
#include "CDialogLayer.h"
#include "CProtocolClient.h"
#include "CRequestTickets.h"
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

namespace pb = com::brisvale::vesko::zav::protocol;
typedef CRequestLedger::Ticket Ticket;

// The probe's requests go in the client's own ledger, on a connection of the probe's own.
constexpr uint64_t kProbeConnection = 0x7e57;
CRequestLedger& ledger() { return CProtocolClient::sharedProtocolClient()->ledger(); }

// Two kinds of request, each with its own answer: 1 puts a piece on, 2 takes it off.
Ticket sendAsk(int ask) {
  return ledger().enter(kProbeConnection, pb::EQUIPT_MANAGEMENT_REQUEST,
                        ask == 1 ? pb::EQUIP_EQUIPMENT : pb::UNEQUIP_EQUIPMENT);
}

// An answer on the probe's connection as the client dispatches it: the entry it completes, then
// the reply as the screen's inbox holds it, with that entry's ticket (0: it completed none).
CReplyInbox::Reply answerWith(int payloadType, bool* awaited = nullptr) {
  const CRequestLedger::Answer answer = ledger().complete(kProbeConnection, payloadType, 0);
  if (awaited) *awaited = answer.awaited;
  CReplyInbox inbox;
  ledger().setAnswering(answer);
  inbox.push(payloadType, 0);
  ledger().setAnswering(CRequestLedger::Answer());
  return inbox.take().at(0);
}

class ScreenPattern : public UiFlowTest {
protected:
  void SetUp() override {
    UiFlowTest::SetUp();
    runScene(eng::Scene::create());
  }
  void TearDown() override {
    ledger().connectionEnded(kProbeConnection);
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
  CRequestTickets<int> tickets;
  probe->m_popups.givesUp(tickets);
  const Ticket first = sendAsk(1);
  const Ticket second = sendAsk(1);
  ASSERT_TRUE(tickets.keep(first, 1));
  ASSERT_TRUE(tickets.keep(second, 2));
  EXPECT_FALSE(tickets.keep(0, 9));  // nothing went out: nothing is kept
  probe->m_popups.showSpinner();
  harness().advance(CUiTools::SPINNER_TIMEOUT + 0.1f);
  EXPECT_FALSE(probe->m_popups.spinnerShown());
  EXPECT_TRUE(tickets.empty());
  EXPECT_TRUE(ledger().owed(first) && ledger().owed(second));
  EXPECT_FALSE(ledger().awaited(first) || ledger().awaited(second));
  // The request asked after the time-out queues behind the two still owed; their late answers
  // carry their own tickets, and the screen holds neither.
  const Ticket third = sendAsk(1);
  ASSERT_TRUE(tickets.keep(third, 3));
  for (Ticket late : {first, second}) {
    bool awaited = true;
    const CReplyInbox::Reply reply = answerWith(pb::EQUIPT_EQUIP_RESPONSE, &awaited);
    EXPECT_EQ(reply.ticket, late);
    EXPECT_FALSE(awaited);
    EXPECT_FALSE(tickets.take(reply.ticket).has_value());
  }
  bool awaited = false;
  const CReplyInbox::Reply own = answerWith(pb::EQUIPT_EQUIP_RESPONSE, &awaited);
  EXPECT_TRUE(awaited);
  EXPECT_EQ(tickets.take(own.ticket), std::optional<int>(3));
  EXPECT_TRUE(tickets.empty());
  // A spinner removed by an answer gives nothing up; a connection that ends takes everything.
  const Ticket fourth = sendAsk(1);
  ASSERT_TRUE(tickets.keep(fourth, 4));
  probe->m_popups.showSpinner();
  probe->m_popups.removeSpinner();
  EXPECT_TRUE(ledger().awaited(fourth));
  EXPECT_EQ(tickets.size(), 1u);
  ledger().connectionEnded(kProbeConnection);
  tickets.onConnectionEvent(NOTIFY_DISCONNECTED);
  EXPECT_TRUE(tickets.empty());
  EXPECT_FALSE(ledger().owed(fourth));
  probe->m_popups.setOnTimeOut(nullptr);
}

// A screen that closes gives up what it still waits for: the entry stays owed, no screen waits.
TEST_F(ScreenPattern, TheTicketsOfAClosedScreenAreGivenUp) {
  Ticket kept = 0;
  {
    CRequestTickets<CNoContext> tickets;
    kept = sendAsk(2);
    ASSERT_TRUE(tickets.keep(kept));
    EXPECT_TRUE(ledger().awaited(kept));
  }
  EXPECT_TRUE(ledger().owed(kept));
  EXPECT_FALSE(ledger().awaited(kept));
}

// The screen pattern's default: one line binds the spinner's time-out to the screen's tickets;
// the late answer of a given-up request, whatever it is, completes that request and none of the
// screen's, and the answer table reads the new request's own answer.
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
  static const Row kAnswers[] = {{pb::EQUIPT_EQUIP_RESPONSE, 1}, {pb::EQUIPT_UNEQUIP_RESPONSE, 2}};
  const struct {
    const char* name;
    int first, lateAnswer, second, ownAnswer;
  } cases[] = {{"its own answer late", 1, pb::EQUIPT_EQUIP_RESPONSE, 1, pb::EQUIPT_EQUIP_RESPONSE},
               {"a plain refusal late", 1, pb::BAD_REQUEST_RESPONSE, 2, pb::EQUIPT_UNEQUIP_RESPONSE},
               {"asked again as another kind", 1, pb::EQUIPT_EQUIP_RESPONSE, 2, pb::EQUIPT_UNEQUIP_RESPONSE}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    CRequestTickets<Ask> tickets;
    probe->m_popups.givesUp(tickets);
    const Ticket first = sendAsk(c.first);
    ASSERT_TRUE(tickets.keep(first, {c.first}));
    probe->m_popups.showSpinner();
    harness().advance(CUiTools::SPINNER_TIMEOUT + 0.1f);
    EXPECT_TRUE(tickets.empty());
    const Ticket second = sendAsk(c.second);
    ASSERT_TRUE(tickets.keep(second, {c.second}));
    // An answer that completes nothing is no late answer: the given-up request stays owed.
    EXPECT_EQ(answerWith(pb::COMMODITY_BUY_RESPONSE).ticket, 0u);
    EXPECT_EQ(ledger().owedOn(kProbeConnection), 2u);
    const CReplyInbox::Reply late = answerWith(c.lateAnswer);
    EXPECT_EQ(late.ticket, first);
    EXPECT_FALSE(tickets.take(late.ticket).has_value());
    EXPECT_EQ(ledger().owedOn(kProbeConnection), 1u);
    const CReplyInbox::Reply own = answerWith(c.ownAnswer);
    EXPECT_EQ(own.ticket, second);
    const std::optional<Ask> asked = tickets.take(own.ticket);
    ASSERT_TRUE(asked.has_value());
    bool refusal = true;
    const Row* row = CRequestTickets<Ask>::rowFor(kAnswers, *asked, own.payloadType, pb::BAD_REQUEST_RESPONSE, &refusal);
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->ask, c.second);
    EXPECT_FALSE(refusal);
  }
  probe->m_popups.setOnTimeOut(nullptr);
}

// Spinners that share one list (the tabs of a panel): one's time-out gives up its own requests,
// never another tab's, older or newer; the answers that come in order reach the tab still waiting.
TEST_F(ScreenPattern, ATabsTimeOutGivesUpItsOwnRequestsOnly) {
  CRequestTickets<int> tickets;
  std::vector<Ticket> sent;
  for (int tab : {0, 1, 0, 2}) {
    sent.push_back(sendAsk(1));
    ASSERT_TRUE(tickets.keep(sent.back(), tab));
  }
  auto awaited = [&sent] {
    std::vector<bool> out;
    for (Ticket ticket : sent) out.push_back(ledger().awaited(ticket));
    return out;
  };
  tickets.giveUpWhere([](int tab) { return tab == 1; });
  EXPECT_EQ(tickets.size(), 3u);
  EXPECT_EQ(awaited(), (std::vector<bool>{true, false, true, true}));
  tickets.giveUpWhere([](int tab) { return tab == 0; });
  EXPECT_EQ(awaited(), (std::vector<bool>{false, false, false, true}));
  tickets.giveUpWhere([](int tab) { return tab == 1; });  // none of it left: no change
  EXPECT_EQ(tickets.size(), 1u);
  for (int i = 0; i < 3; ++i) EXPECT_FALSE(tickets.take(answerWith(pb::EQUIPT_EQUIP_RESPONSE).ticket).has_value());
  EXPECT_EQ(tickets.take(answerWith(pb::EQUIPT_EQUIP_RESPONSE).ticket), std::optional<int>(2));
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
