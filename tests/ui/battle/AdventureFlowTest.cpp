// The road into a battle from the adventure chooser, laid over the home while there is no map:
// the chooser's buttons and the requests the game server receives, the spinner and its time-out,
// the battle scene opened only for the answer to the chooser's own request, the capture level,
// the guide's look, and the way back onto the chooser after the battle.
#include "AdventureTestKit.h"
#include "CGuideSign.h"
#include "CRotateLoadingLayer.h"
#include "CUiKit.h"

using namespace adventuretest;

namespace {

TEST_F(Adventure, TheHomesGoButtonOpensTheChooserForTheCastleOverTheHome) {
  openChooser(player(12, {{11, 12, 1}}));
  EXPECT_EQ(chooser()->getParent(), home());
  EXPECT_EQ(chooser()->getTag(), CAdventureTypeChooseLayer::TAG);
  EXPECT_EQ(chooser()->getZOrder(), CAdventureTypeChooseLayer::Z);
  EXPECT_EQ(chooser()->title()->displayFrameName(), "map_label_castle.png");
  EXPECT_EQ(CRunTimeData::sharedRunTimeData()->getDataInt(CRunTimeData::RT_BATTLE_SCENE_ID), 1);
  EXPECT_FALSE(homeMenuEnabled());
  EXPECT_TRUE(chooserMenuEnabled());
  EXPECT_EQ(CProtocolClient::sharedProtocolClient()->getObserver(), static_cast<IObserver*>(chooser()));

  // Closing gives the home its menus and the connection back.
  tapChooser("closeCallback");
  settle(2);
  EXPECT_EQ(chooser(), nullptr);
  EXPECT_TRUE(homeMenuEnabled());
  EXPECT_EQ(CProtocolClient::sharedProtocolClient()->getObserver(), static_cast<IObserver*>(home()));
}

TEST_F(Adventure, ThePlaceLastChosenIsTheOneOpenedAndItsTitleShows) {
  const struct {
    int sceneId;
    int opened;
    const char* title;
  } cases[] = {{3, 3, "map_label_volcano.png"}, {6, 6, "map_label_abyss.png"}, {7, 1, "map_label_castle.png"},
               {0, 1, "map_label_castle.png"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.sceneId);
    restart();
    CRunTimeData::sharedRunTimeData()->setDataInt(CRunTimeData::RT_BATTLE_SCENE_ID, c.sceneId);
    openChooser(player(12, {{11, 12, 1}}));
    EXPECT_EQ(CRunTimeData::sharedRunTimeData()->getDataInt(CRunTimeData::RT_BATTLE_SCENE_ID), c.opened);
    EXPECT_EQ(chooser()->title()->displayFrameName(), c.title);
  }
  // An id without a place leaves the title the chooser shows.
  chooser()->updateTitle(7);
  EXPECT_EQ(chooser()->title()->displayFrameName(), "map_label_castle.png");
}

TEST_F(Adventure, ExploringAsksForABattleAtThePlaceAndItsAnswerOpensTheBattleWithItsEffects) {
  CRunTimeData::sharedRunTimeData()->setDataInt(CRunTimeData::RT_BATTLE_SCENE_ID, 2);
  openChooser(player(12, {{11, 12, 1}}));
  const auto request = ask("adventureCallback");
  ASSERT_TRUE(request.has_value());
  const auto& body = request->as<pb::PBBattleRequest>();
  EXPECT_EQ(body.battletype(), pb::EXPLOR);
  EXPECT_EQ(body.sceneid(), 2);
  EXPECT_FALSE(body.has_npcid());
  EXPECT_FALSE(body.has_rivalplayerid());
  EXPECT_EQ(CRunTimeData::sharedRunTimeData()->getDataInt(CRunTimeData::RT_BATTLE_TYPE), pb::EXPLOR);
  EXPECT_TRUE(chooser()->spinnerShown());
  EXPECT_FALSE(chooserMenuEnabled());
  // While the answer is out no button asks again.
  tapChooser("adventureCallback");
  tapChooser("captureCallback");
  EXPECT_FALSE(nextRequest(m_game, pb::BATTLE_REQUEST, 30).has_value());

  ASSERT_TRUE(answer(*request, battleOf(pb::VICTORY, 0, 0)));
  EXPECT_EQ(CProtocolClient::sharedProtocolClient()->getObserver(), static_cast<IObserver*>(battle()));
  EXPECT_NE(CRunTimeData::sharedRunTimeData()->getDataPoint(CRunTimeData::RT_SKILL_EFFECT_ANIMATIONS), nullptr);
  EXPECT_NE(eng::TextureCache::get()->textureFor(eng::FileUtils::get()->fullPath("ccbi/battle.png")), nullptr);  // asked for while the scene opened
}

TEST_F(Adventure, CaptureOpensAtLevelTen) {
  const struct {
    int level;
    bool asked;
  } cases[] = {{9, false}, {10, true}, {12, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.level);
    restart();
    CRunTimeData::sharedRunTimeData()->setDataInt(CRunTimeData::RT_BATTLE_SCENE_ID, 4);
    openChooser(player(c.level, {{11, 12, 1}}));
    tapChooser("captureCallback");
    const auto request = nextRequest(m_game, pb::BATTLE_REQUEST, 30);
    EXPECT_EQ(request.has_value(), c.asked);
    if (request) {
      EXPECT_EQ(request->as<pb::PBBattleRequest>().battletype(), pb::CAPTURE);
      EXPECT_EQ(request->as<pb::PBBattleRequest>().sceneid(), 4);
      EXPECT_EQ(CRunTimeData::sharedRunTimeData()->getDataInt(CRunTimeData::RT_BATTLE_TYPE), pb::CAPTURE);
      continue;
    }
    // The level dialog locks the chooser until one of its buttons closes it.
    EXPECT_EQ(dialogText(), CConfig::sharedConfig()->getString("activeCaptureNeed10Lv"));
    EXPECT_FALSE(chooserMenuEnabled());
    tapNode(findMember(chooser(), "m_pMenuItemOk"));
    settle(1);
    EXPECT_EQ(dialogCount(), 0);
    EXPECT_TRUE(chooserMenuEnabled());
  }
}

TEST_F(Adventure, ARefusedBattleFreesTheChooserAndOpensNothing) {
  openChooser(player(12, {{11, 12, 1}}));
  const auto request = ask("adventureCallback");
  ASSERT_TRUE(request.has_value());
  replyAndSettle(m_game, *request, pb::BATTLE_RESPONSE, nullptr, pb::BAD_REQUEST_STATE);
  settle(3);
  EXPECT_EQ(screen(), "CHomeLayer");
  EXPECT_FALSE(chooser()->spinnerShown());
  EXPECT_TRUE(chooserMenuEnabled());
  EXPECT_FALSE(chooser()->waitingForBattle());
  EXPECT_EQ(dialogCount(), 0);  // no message
}

TEST_F(Adventure, OnlyTheAnswerToTheChoosersOwnRequestOpensTheBattle) {
  openChooser(player(12, {{11, 12, 1}}));
  // A battle answer nobody asked for is kept by the connection but opens nothing.
  deliver(pb::BATTLE_RESPONSE, battleOf(pb::VICTORY, 10, 10));
  EXPECT_EQ(screen(), "CHomeLayer");
  EXPECT_EQ(battle(), nullptr);

  const auto request = ask("adventureCallback");
  ASSERT_TRUE(request.has_value());
  // Another reply meanwhile leaves the spinner up and opens nothing either.
  deliver(pb::CHANLLENGE_RECORDS_RESPONSE, pb::PBChanllengeRecordsResponse());
  EXPECT_TRUE(chooser()->spinnerShown());
  EXPECT_EQ(screen(), "CHomeLayer");
  ASSERT_TRUE(answer(*request, battleOf(pb::VICTORY, 0, 0)));
}

TEST_F(Adventure, AnAnswerAfterTheTimeOutIsTheGivenUpRequestsAndOpensNothing) {
  openChooser(player(12, {{11, 12, 1}}));
  const auto request = ask("adventureCallback");
  ASSERT_TRUE(request.has_value());
  advance(CUiTools::SPINNER_TIMEOUT + 0.1f);
  EXPECT_FALSE(chooser()->spinnerShown());
  EXPECT_TRUE(allOf<CRotateLoadingLayer>(chooser()).empty());
  EXPECT_TRUE(chooserMenuEnabled());
  EXPECT_FALSE(chooser()->waitingForBattle());
  advance(5.0f);  // fifty seconds after the tap
  const pb::PBBattleResponse late = battleOf(pb::VICTORY, 0, 0);
  replyAndSettle(m_game, *request, pb::BATTLE_RESPONSE, &late, pb::OK);
  settle(30);
  EXPECT_EQ(screen(), "CHomeLayer");
  EXPECT_EQ(battle(), nullptr);
  EXPECT_TRUE(chooserMenuEnabled());
  // The next request gets its own answer.
  const auto next = ask("adventureCallback");
  ASSERT_TRUE(next.has_value());
  ASSERT_TRUE(answer(*next, battleOf(pb::VICTORY, 0, 0)));
}

TEST_F(Adventure, AfterTheBattleThePlayerIsBackOnTheChooserWhichObservesAgain) {
  openChooser(player(12, {{11, 12, 1}}));
  const auto request = ask("adventureCallback");
  ASSERT_TRUE(request.has_value());
  ASSERT_TRUE(answer(*request, battleOf(pb::VICTORY, 0, 0)));
  ASSERT_TRUE(untilResult());
  leaveResult();
  ASSERT_TRUE(pump([&] { return screen() == "CHomeLayer"; }));
  settle(2);
  ASSERT_NE(chooser(), nullptr);
  EXPECT_EQ(CProtocolClient::sharedProtocolClient()->getObserver(), static_cast<IObserver*>(chooser()));
  EXPECT_FALSE(homeMenuEnabled());
  EXPECT_TRUE(chooserMenuEnabled());
  EXPECT_EQ(CRunTimeData::sharedRunTimeData()->getDataInt(CRunTimeData::RT_BATTLE_SCENE_ID), 1);
  EXPECT_EQ(CRunTimeData::sharedRunTimeData()->getDataPoint(CRunTimeData::RT_SKILL_EFFECT_ANIMATIONS), nullptr);
  EXPECT_EQ(CPbModel::sharedPbModel()->getData(CPbModel::MODEL_BATTLE_RESPONSE), nullptr);
  // The old battle is gone: a new tap asks the server again and nothing replays meanwhile.
  settle(30);
  EXPECT_EQ(battle(), nullptr);
  EXPECT_TRUE(ask("adventureCallback").has_value());
}

TEST_F(Adventure, ARequestRetriedAfterTheTimeOutOpensItsOwnAnswerNotTheLateOne) {
  const struct {
    const char* first;
    const char* second;
    pb::PBBattleType secondType;
  } cases[] = {{"adventureCallback", "adventureCallback", pb::EXPLOR},
               {"adventureCallback", "captureCallback", pb::CAPTURE},
               {"captureCallback", "adventureCallback", pb::EXPLOR},
               {"captureCallback", "captureCallback", pb::CAPTURE}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.first) + " then " + c.second);
    restart();
    openChooser(player(12, {{11, 12, 1}}));
    const auto first = ask(c.first);
    ASSERT_TRUE(first.has_value());
    advance(CUiTools::SPINNER_TIMEOUT + 0.1f);
    const auto second = ask(c.second);  // asked again after the time-out
    ASSERT_TRUE(second.has_value());
    EXPECT_EQ(second->as<pb::PBBattleRequest>().battletype(), c.secondType);
    EXPECT_TRUE(chooser()->spinnerShown());
    // The first request's answer comes late, with no capture target: it opens nothing.
    const pb::PBBattleResponse late = battleOf(pb::VICTORY, 0, 0);
    replyAndSettle(m_game, *first, pb::BATTLE_RESPONSE, &late, pb::OK);
    settle(10);
    EXPECT_EQ(screen(), "CHomeLayer");
    EXPECT_EQ(battle(), nullptr);
    ASSERT_NE(chooser(), nullptr) << "the late answer opened a battle, which closed the chooser";
    EXPECT_TRUE(chooser()->spinnerShown());
    // The second's own answer opens, as the battle it asked for.
    pb::PBBattleResponse own = battleOf(pb::VICTORY, 0, 0);
    if (c.secondType == pb::CAPTURE) own.set_capturetarget(12);
    ASSERT_TRUE(answer(*second, own));
    EXPECT_EQ(CRunTimeData::sharedRunTimeData()->getDataInt(CRunTimeData::RT_BATTLE_TYPE), c.secondType);
    ASSERT_TRUE(untilResult());
    EXPECT_EQ(battle()->battle().capturetarget(), own.capturetarget());
    if (c.secondType == pb::CAPTURE) continue;  // the capture screen follows: CaptureFlowTest
    leaveResult();
    ASSERT_TRUE(pump([&] { return screen() == "CHomeLayer"; }));
    settle(30);
    EXPECT_EQ(battle(), nullptr);
    EXPECT_EQ(CPbModel::sharedPbModel()->getData(CPbModel::MODEL_BATTLE_RESPONSE), nullptr);
  }
}

// What the chooser owes outlives it: the late answer heard by the home is passed over when the
// next answer comes, and the chooser opened again opens only its own.
TEST_F(Adventure, ClosingTheChooserKeepsWhatItOwesAndAnAnswerTheHomeHeardIsPassedOver) {
  openChooser(player(12, {{11, 12, 1}}));
  const auto first = ask("adventureCallback");
  ASSERT_TRUE(first.has_value());
  advance(CUiTools::SPINNER_TIMEOUT + 0.1f);
  tapChooser("closeCallback");
  settle(2);
  // The late answer comes to the home, which opens nothing; the chooser opened again asks anew.
  const pb::PBBattleResponse late = battleOf(pb::VICTORY, 0, 0);
  replyAndSettle(m_game, *first, pb::BATTLE_RESPONSE, &late, pb::OK);
  settle(10);
  EXPECT_EQ(battle(), nullptr);
  tap("CHomeLayer::goCallback");
  ASSERT_TRUE(pump([&] { return chooser() != nullptr; }));
  settle(2);
  const auto next = ask("adventureCallback");
  ASSERT_TRUE(next.has_value());
  ASSERT_TRUE(answer(*next, battleOf(pb::VICTORY, 0, 0)));
}

TEST_F(Adventure, TheChallengeButtonOpensTheNpcListAndKeepsTheChooser) {
  openChooser(player(12, {{11, 12, 1}}));
  tapChooser("fightCallback");
  settle(2);
  EXPECT_EQ(CRunTimeData::sharedRunTimeData()->getDataInt(CRunTimeData::RT_BATTLE_TYPE), pb::CHALLENGE);
  EXPECT_EQ(screen(), "CChooseNpcLayer");
  EXPECT_FALSE(nextRequest(m_game, pb::BATTLE_REQUEST, 10).has_value());
  // Its return button gives the chooser back, as it was.
  tap("CChooseNpcLayer::returnCallback");
  ASSERT_TRUE(pump([&] { return screen() == "CHomeLayer"; }));
  settle(2);
  ASSERT_NE(chooser(), nullptr);
  EXPECT_TRUE(chooserMenuEnabled());
}

TEST_F(Adventure, TheGuidesLookOnTheChooser) {
  const std::vector<std::string> kAllButtons = {"CAdventureTypeChooseLayer::adventureCallback", "m_pMiiFight",
                                                "m_pMiiCapture", "CAdventureTypeChooseLayer::closeCallback"};
  const struct {
    int guide;
    int step;
    std::vector<std::string> enabled;
    const char* pointedAt;  // member of the button under the hand, or null
    bool visible;
  } cases[] = {{2, 5, {"m_pMiiFight"}, "m_pMiiFight", true},
               {6, 2, {"m_pMiiCapture"}, "m_pMiiCapture", true},
               {2, 8, kAllButtons, nullptr, false},
               {2, 6, kAllButtons, nullptr, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.guide) + "/" + std::to_string(c.step));
    restart();
    openChooser(player(12, {{11, 12, 1}}));
    CRunTimeData::sharedRunTimeData()->setDataInt(CRunTimeData::RT_GUIDE_ID, c.guide);
    CRunTimeData::sharedRunTimeData()->setDataInt(CRunTimeData::RT_GUIDE_STEP, c.step);
    chooser()->updateGuideState();
    EXPECT_EQ(enabledItems("m_pMenu", chooser()), c.enabled);
    EXPECT_EQ(chooser()->isVisible(), c.visible);
    CGuideSign* sign = firstOf<CGuideSign>(chooser());
    if (c.pointedAt) {
      ASSERT_NE(sign, nullptr);
      EXPECT_EQ(sign->getPosition(), findMember(chooser(), c.pointedAt)->getPosition());
      // The guide over, every button is free again and the hand goes off the screen.
      CRunTimeData::sharedRunTimeData()->setDataInt(CRunTimeData::RT_GUIDE_ID, 0);
      chooser()->updateGuideState();
      EXPECT_EQ(enabledItems("m_pMenu", chooser()).size(), 4u);
      EXPECT_EQ(sign->getPosition(), eng::Point(CGuideSign::PARK_X, CGuideSign::PARK_Y));
    } else {
      EXPECT_EQ(sign, nullptr);
    }
  }
}

// Explore, time out, close the chooser, open it again and ask a capture: the exploration's late
// answer that comes now is still known as the given-up exploration's and opens nothing, and the
// capture's own answer opens the capture battle.
TEST_F(Adventure, AChooserOpenedAgainKnowsTheLateAnswerOfARequestAskedBeforeItClosed) {
  openChooser(player(12, {{11, 12, 1}}));
  const auto explore = ask("adventureCallback");
  ASSERT_TRUE(explore.has_value());
  advance(CUiTools::SPINNER_TIMEOUT + 0.1f);
  EXPECT_TRUE(chooserMenuEnabled());
  tapChooser("closeCallback");
  settle(2);
  ASSERT_EQ(chooser(), nullptr);
  tap("CHomeLayer::goCallback");
  ASSERT_TRUE(pump([&] { return chooser() != nullptr; }));
  settle(2);
  const auto capture = ask("captureCallback");
  ASSERT_TRUE(capture.has_value());
  EXPECT_EQ(capture->as<pb::PBBattleRequest>().battletype(), pb::CAPTURE);
  EXPECT_TRUE(chooser()->waitingForBattle());
  const pb::PBBattleResponse late = battleOf(pb::VICTORY, 0, 0);
  replyAndSettle(m_game, *explore, pb::BATTLE_RESPONSE, &late, pb::OK);
  settle(10);
  EXPECT_EQ(screen(), "CHomeLayer");
  EXPECT_EQ(battle(), nullptr);
  ASSERT_NE(chooser(), nullptr) << "the late answer opened a battle, which closed the chooser";
  EXPECT_TRUE(chooser()->spinnerShown());
  EXPECT_EQ(CRunTimeData::sharedRunTimeData()->getDataInt(CRunTimeData::RT_BATTLE_TYPE), pb::CAPTURE);
  EXPECT_TRUE(logged("which no screen waits for: nothing is opened"));
  pb::PBBattleResponse own = battleOf(pb::VICTORY, 0, 0);
  own.set_capturetarget(12);
  ASSERT_TRUE(answer(*capture, own));
  EXPECT_EQ(CRunTimeData::sharedRunTimeData()->getDataInt(CRunTimeData::RT_BATTLE_TYPE), pb::CAPTURE);
  ASSERT_TRUE(untilResult());
  EXPECT_EQ(battle()->battle().capturetarget(), 12);
}

}  // namespace
