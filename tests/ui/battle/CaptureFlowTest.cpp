// A capture played as a player plays it: a capture battle won, the capture screen over the battle
// with the wild creature and the cages, a cage used, the server's answer, the ring traced with
// one finger before the time runs out, and the creature in the rest pen; or the ring left
// untraced, and the granted creature let go again.
#include <filesystem>
#include <fstream>
#include <sstream>

#include "AdventureTestKit.h"
#include "BagTestKit.h"
#include "CCaptureEffectLayer.h"
#include "CCaptureLayer.h"
#include "CCaptureResultLayer.h"
#include "CDialogLayer.h"
#include "CProtocolClient.h"
#include "CSpriteLook.h"
#include "CTools.h"
#include "CUiTools.h"
#include "ConfigRows.h"
#include "eng/FileUtils.h"

using namespace adventuretest;

namespace {

std::string text(const char* key) { return CConfig::sharedConfig()->getString(key); }

std::string readText(const std::string& path) {
  std::ifstream in(path);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

// Replaces the n-th occurrence (from 0) of the text; false when there is none.
bool replaceNth(std::string* in, const std::string& what, size_t n, const std::string& with) {
  size_t at = in->find(what);
  for (size_t i = 0; i < n && at != std::string::npos; ++i) at = in->find(what, at + 1);
  if (at == std::string::npos) return false;
  in->replace(at, what.size(), with);
  return true;
}

const int kWild = 12;        // an ordinary creature
const int kWildSpecial = 63; // a special one
const int kWoodenCage = 30;  // costs coins
const int kSilverCage = 32;  // costs ingots

pb::PBPlayerInfo hunter(const std::vector<std::pair<int, int>>& cages, int restingCreatures = 0) {
  std::vector<SpriteSpec> sprites = {{11, 12, 1}};
  for (int i = 0; i < restingCreatures; ++i) sprites.push_back({11, 5, 0});
  pb::PBPlayerInfo info = player(12, sprites);
  bagtest::addStacks(info.mutable_playercommodities(), cages);
  return info;
}

pb::PBCaptureResponse captureAnswer(bool granted, int creatureId, int position = 0) {
  pb::PBCaptureResponse answer;
  answer.set_capturesucess(granted);
  if (!granted) return answer;
  pb::PBSpriteInfo* caught = answer.mutable_capturedsprite();
  caught->set_creatureid(creatureId);
  caught->set_position(position);
  caught->set_level(25);
  for (auto set : {&pb::PBSpriteInfo::set_exp, &pb::PBSpriteInfo::set_enforcelevelhp, &pb::PBSpriteInfo::set_enforcelevelmp,
                   &pb::PBSpriteInfo::set_enforceleveldef, &pb::PBSpriteInfo::set_enforcelevelatk,
                   &pb::PBSpriteInfo::set_enforcelevelag, &pb::PBSpriteInfo::set_fuselevel,
                   &pb::PBSpriteInfo::set_dailytrainingcount})
    (caught->*set)(0);
  caught->set_intraining(false);
  return answer;
}

class Capture : public Adventure {
protected:
  // A won capture battle against the wild creature; its result's OK shows the capture screen.
  // A download folder given is searched first for the scene files from then on.
  // `beforeOk`, when given, runs with the battle's result shown, before its OK.
  void toCaptureScreen(const pb::PBPlayerInfo& info, int wild, const std::string& downloadFolder = "",
                       const std::function<void()>& beforeOk = {}) {
    CRunTimeData::sharedRunTimeData()->setDataInt(CRunTimeData::RT_BATTLE_SCENE_ID, 1);
    openChooser(info);
    if (!downloadFolder.empty()) eng::FileUtils::get()->setDownloadPath(downloadFolder);
    const auto request = ask("captureCallback");
    ASSERT_TRUE(request.has_value());
    pb::PBBattleResponse won = battleOf(pb::VICTORY, 0, 0);
    won.set_capturetarget(wild);
    ASSERT_TRUE(answer(*request, won));
    ASSERT_TRUE(untilResult());
    if (beforeOk) beforeOk();
    tapNode(findCallback(result(), "okCallback"));
    ASSERT_TRUE(pump([&] { return screenOfCapture() != nullptr; }, 60));
    settle(2);
  }
  CCaptureLayer* screenOfCapture() const { return firstOf<CCaptureLayer>(scene()); }
  CCaptureEffectLayer* ring() const { return firstOf<CCaptureEffectLayer>(scene()); }
  CCaptureResultLayer* captureResult() const { return firstOf<CCaptureResultLayer>(scene()); }
  std::string label(eng::Node* root, const std::string& member) const {
    auto* node = dynamic_cast<eng::Label*>(findMember(root, member));
    return node ? node->getString() : "(no " + member + ")";
  }
  bool shown(eng::Node* root, const std::string& member) const {
    eng::Node* node = findMember(root, member);
    return node && node->isVisible();
  }
  void use(int slot) { tapNode(findMember(screenOfCapture(), "m_pMiiUseProp" + std::to_string(slot))); }
  // A cage used and the server's answer: the ring shows.
  void useAndGrant(int slot, int itemId, bool granted, int creatureId, int position = 0) {
    use(slot);
    const auto request = nextRequest(m_game, pb::CAPTURE_REQUEST);
    ASSERT_TRUE(request.has_value());
    EXPECT_EQ(request->as<pb::PBCaptureRequest>().itemid(), itemId);
    const pb::PBCaptureResponse answer = captureAnswer(granted, creatureId, position);
    replyAndSettle(m_game, *request, pb::CAPTURE_RESPONSE, &answer, pb::OK);
    ASSERT_TRUE(pump([&] { return ring() != nullptr; }, 60));
  }
  // One finger over the checkpoints of the ring, in order, lifted at the end.
  void trace(std::initializer_list<int> checkpoints) {
    std::vector<eng::Point> path = {ring()->knob()};
    for (int i : checkpoints) path.push_back(CCaptureEffectLayer::ring()[static_cast<size_t>(i)]);
    harness().drag(path, 1);
  }
  size_t creatures() const { return me().sprites.size(); }
  int cages(int itemId) const {
    auto found = me().commodities.find(itemId);
    return found == me().commodities.end() ? 0 : found->second->itemCount;
  }
};

TEST_F(Capture, AGrantedCaptureWithTheRingTracedPutsTheCreatureInTheTeam) {
  toCaptureScreen(hunter({{kWoodenCage, 2}}), kWild);
  CCaptureLayer* capture = screenOfCapture();
  const _PetDataCfg* wild = CConfig::sharedConfig()->getPetDataCfg(kWild);
  ASSERT_NE(wild, nullptr);
  EXPECT_EQ(label(capture, "m_pTtfPetName"), wild->name);
  EXPECT_EQ(label(capture, "m_pTtfPetLevel"), "Lv." + std::to_string(wild->level));
  EXPECT_EQ(label(capture, "m_pTtfQuestion"), CTools::formatString("petWantEscape", wild->name.c_str(), wild->name.c_str()));
  EXPECT_EQ(label(capture, "m_pTtfPropName1"), CConfig::sharedConfig()->getGoodsShelvesCfg(kWoodenCage)->name + "x2");
  // An ordinary creature is offered the first three cages.
  EXPECT_TRUE(shown(capture, "m_pMiiUseProp3"));
  EXPECT_FALSE(shown(capture, "m_pMiiUseProp4"));
  EXPECT_FALSE(shown(capture, "m_pProp4"));

  useAndGrant(1, kWoodenCage, true, kWild);
  EXPECT_EQ(cages(kWoodenCage), 1);  // spent whatever comes of it
  EXPECT_EQ(screenOfCapture(), nullptr);
  // The bar shows the time left, full at the start, and empties with it.
  const float barAtStart = ring()->timeBar()->percentage();
  EXPECT_GT(barAtStart, 90);
  EXPECT_NEAR(barAtStart, ring()->timeLeft() / CCaptureEffectLayer::MAX_TIME_CASTSKILL * 100, 0.01);
  advance(1.0f);
  EXPECT_NEAR(ring()->timeBar()->percentage(), barAtStart - 20, 1.5);

  // Five checkpoints, the finger lifted: the sixth alone does not finish the ring.
  trace({0, 1, 2, 3, 4});
  EXPECT_EQ(ring()->reachedCount(), 0);
  trace({5});
  ASSERT_NE(ring(), nullptr);
  const size_t before = creatures();
  trace({0, 1, 2, 3, 4, 5});
  ASSERT_TRUE(pump([&] { return captureResult() != nullptr; }, 30));
  EXPECT_TRUE(captureResult()->caught());
  ASSERT_EQ(creatures(), before + 1);
  EXPECT_EQ(me().sprites.back()->creatureId, kWild);
  EXPECT_EQ(label(captureResult(), "m_pTtfPetName"), wild->name);
  EXPECT_FALSE(shown(captureResult(), "m_pTtfPetType"));  // not a special one
  EXPECT_FALSE(shown(captureResult(), "m_pTtfLost"));

  tapNode(findCallback(captureResult(), "okCallback"));
  ASSERT_TRUE(pump([&] { return screen() == "CHomeLayer"; }, 60));
  EXPECT_EQ(CPbModel::sharedPbModel()->getData(CPbModel::MODEL_CAPTURE_RESPONSE), nullptr);
}

TEST_F(Capture, AGrantedCaptureLeftUntracedIsLetGoOnceAndShownLost) {
  toCaptureScreen(hunter({{kWoodenCage, 1}}), kWild);
  useAndGrant(1, kWoodenCage, true, kWild);
  const size_t before = creatures();
  advance(CCaptureEffectLayer::MAX_TIME_CASTSKILL + 0.2f);
  const auto release = nextRequest(m_game, pb::SPRITE_MANAGEMENT_REQUEST);
  ASSERT_TRUE(release.has_value());
  EXPECT_EQ(release->as<pb::PBSpriteManagementRequest>().operation(), pb::ABANDON);
  // The place the granted creature took when its answer came: the end of the list as it stood.
  EXPECT_EQ(release->as<pb::PBSpriteManagementRequest>().spriteindex(), static_cast<int>(before));
  ASSERT_TRUE(pump([&] { return captureResult() != nullptr; }, 30));
  EXPECT_FALSE(captureResult()->caught());
  EXPECT_TRUE(shown(captureResult(), "m_pTtfLost"));
  EXPECT_FALSE(shown(captureResult(), "m_pPetIcon"));
  EXPECT_EQ(creatures(), before);
  EXPECT_EQ(CPbModel::sharedPbModel()->getData(CPbModel::MODEL_BATTLE_RESPONSE), nullptr);
}

TEST_F(Capture, ACreatureWhosePlaceWasNotKnownWhenItsAnswerCameIsNotReleased) {
  toCaptureScreen(hunter({{kWoodenCage, 1}}, 1), kWild);
  // A creature request of another screen goes out before the capture and is answered only after
  // the capture's answer: when that answer came, the list here was not the server's.
  CProtocolClient::sharedProtocolClient()->spriteManage(1, pb::ABANDON, 0, 0);
  const auto other = nextRequest(m_game, pb::SPRITE_MANAGEMENT_REQUEST);
  ASSERT_TRUE(other.has_value());
  use(1);
  const auto request = nextRequest(m_game, pb::CAPTURE_REQUEST);
  ASSERT_TRUE(request.has_value());
  const pb::PBCaptureResponse granted = captureAnswer(true, kWild);
  replyAndSettle(m_game, *request, pb::CAPTURE_RESPONSE, &granted, pb::OK);
  ASSERT_TRUE(pump([&] { return ring() != nullptr; }, 60));
  EXPECT_EQ(ring()->caughtIndex(), -1);
  replyAndSettle(m_game, *other, pb::SPRITE_ABANDON_RESPONSE, nullptr, pb::OK);
  EXPECT_EQ(CProtocolClient::sharedProtocolClient()->creatureRequestsOutstanding(), 0);
  advance(CCaptureEffectLayer::MAX_TIME_CASTSKILL + 0.2f);
  ASSERT_TRUE(pump([&] { return captureResult() != nullptr; }, 30));
  settle(4);
  EXPECT_EQ(m_game.requestsOf(pb::SPRITE_MANAGEMENT_REQUEST).size(), 1u);  // the other request alone
  EXPECT_TRUE(logged("CCaptureEffectLayer::cfCountdown  the captured creature (species 12) is not released"));
  EXPECT_FALSE(captureResult()->caught());
}

TEST_F(Capture, TheCaptureScreensShowTheCreatureOfTheirOwnBattleNotALaterAnswers) {
  // Another battle answer reaches the game state's slot while the result shows, with a special creature.
  toCaptureScreen(hunter({{kWoodenCage, 1}, {kSilverCage + 1, 1}}), kWild, "", [this] {
    pb::PBBattleResponse stray = battleOf(pb::VICTORY, 0, 0);
    stray.set_capturetarget(kWildSpecial);
    deliver(pb::BATTLE_RESPONSE, stray);
  });
  const _PetDataCfg* wild = CConfig::sharedConfig()->getPetDataCfg(kWild);
  ASSERT_NE(wild, nullptr);
  EXPECT_EQ(label(screenOfCapture(), "m_pTtfPetName"), wild->name);
  EXPECT_TRUE(screenOfCapture()->slotOffered(0));
  EXPECT_FALSE(screenOfCapture()->slotOffered(3));
  useAndGrant(1, kWoodenCage, true, kWild);
  // The ring draws the battle's own creature.
  const std::string body = CSpriteLook::bodyPicture(wild);
  bool drawn = false;
  for (eng::SpriteNode* node : allOf<eng::SpriteNode>(ring()))
    drawn = drawn || (node->texture() && node->texture()->path().find(body) != std::string::npos);
  EXPECT_TRUE(drawn) << body;
}

TEST_F(Capture, ASpecialCreatureIsOfferedTheFourthCageOnly) {
  toCaptureScreen(hunter({{kSilverCage + 1, 1}}), kWildSpecial);
  CCaptureLayer* capture = screenOfCapture();
  for (int slot = 0; slot < 3; ++slot) EXPECT_FALSE(capture->slotOffered(slot)) << slot;
  EXPECT_TRUE(capture->slotOffered(3));
  EXPECT_TRUE(shown(capture, "m_pMiiUseProp4"));
  EXPECT_FALSE(shown(capture, "m_pMiiUseProp1"));
}

TEST_F(Capture, AMissingCageOffersItsPriceAndTheShopAndAFullRestPenItsExpansion) {
  struct Case {
    const char* what;
    int slot;
    int itemId;
    int resting;
    std::string dialog;
  };
  const _GoodsShelvesCfg* wooden = CConfig::sharedConfig()->getGoodsShelvesCfg(kWoodenCage);
  const _GoodsShelvesCfg* silver = CConfig::sharedConfig()->getGoodsShelvesCfg(kSilverCage);
  const Case cases[] = {
      {"a coin-priced cage", 1, kWoodenCage, 0,
       CTools::formatString("propisNull", wooden->name.c_str(), wooden->moneyPrice, text("coin").c_str())},
      {"an ingot-priced cage", 3, kSilverCage, 0,
       CTools::formatString("propisNull", silver->name.c_str(), silver->ingotPrice, text("ingot").c_str())},
      {"a full rest pen", 2, kWoodenCage + 1, 10, text("petHouseFull") + ", " + text("expandrestcolumn")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    restart();
    toCaptureScreen(hunter({{kWoodenCage + 1, 3}}, c.resting), kWild);
    use(c.slot);
    settle(2);
    EXPECT_EQ(dialogText(), c.dialog);
    EXPECT_FALSE(screenOfCapture()->waiting());
    EXPECT_FALSE(menuEnabled("m_pMenu", screenOfCapture()));
  }
}

TEST_F(Capture, TheRestPenGrowsForIngotsUpToTenPlaces) {
  struct Case {
    const char* what;
    int places;
    int ingots;
    bool asked;
    int placesAfter;
    int ingotsAfter;
  };
  const Case cases[] = {
      {"nine places, ingots enough", 9, 150, true, 10, 50},
      {"ten places", 10, 150, false, 10, 150},
      {"too few ingots", 9, 99, false, 9, 99},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    restart();
    pb::PBPlayerInfo info = hunter({{kWoodenCage, 1}}, c.places);
    info.set_restspritecapacity(c.places);
    info.set_ingots(c.ingots);
    toCaptureScreen(info, kWild);
    use(1);
    settle(2);
    tap("CCaptureLayer::cfExpandRestColumn");
    settle(2);
    if (c.asked) {
      const auto expand = nextRequest(m_game, pb::EXPAND_REQUEST);
      ASSERT_TRUE(expand.has_value());
      EXPECT_EQ(expand->as<pb::PBExpandRequest>().operation(), pb::EXPAND_SPRITE_REST);
      replyAndSettle(m_game, *expand, pb::EXPAND_SPRITE_REST_RESPONSE, nullptr, pb::OK);
      EXPECT_TRUE(pump([&] { return !toasts().empty() && toasts().back() == text("spriteRestExpandSuccess"); }, 90));
    } else if (c.places >= CCaptureLayer::REST_PLACES_MAX) {
      EXPECT_TRUE(pump([&] { return !toasts().empty() && toasts().back() == text("spriteRestColumnLimit"); }, 90));
    } else {
      EXPECT_EQ(dialogText(), text("vcoinlack"));
    }
    EXPECT_EQ(me().restSpriteCapacity, c.placesAfter);
    EXPECT_EQ(me().ingots, c.ingotsAfter);
  }
}

TEST_F(Capture, ARefusedCaptureSpendsNothingAndAFullPenAnswerLeavesTheBattle) {
  toCaptureScreen(hunter({{kWoodenCage, 2}}), kWild);
  use(1);
  auto request = nextRequest(m_game, pb::CAPTURE_REQUEST);
  ASSERT_TRUE(request.has_value());
  EXPECT_TRUE(screenOfCapture()->waiting());
  replyAndSettle(m_game, *request, pb::BAD_REQUEST_RESPONSE, nullptr, pb::BAD_REQUEST);
  ASSERT_NE(screenOfCapture(), nullptr);
  EXPECT_FALSE(screenOfCapture()->waiting());
  EXPECT_EQ(cages(kWoodenCage), 2);
  EXPECT_EQ(ring(), nullptr);

  use(1);
  request = nextRequest(m_game, pb::CAPTURE_REQUEST);
  ASSERT_TRUE(request.has_value());
  replyAndSettle(m_game, *request, pb::BAD_REQUEST_RESPONSE, nullptr, pb::BAD_REQUEST_PETHOUSE_FULL);
  EXPECT_EQ(dialogText(), text("petHouseFull"));
  EXPECT_FALSE(menuEnabled("m_pMenu", screenOfCapture()));
  ASSERT_EQ(dialogCount(), 1);
  tapNode(findMember(allOf<CDialogLayer>(scene()).back(), "m_pMenuItemOk"));  // either button leaves
  ASSERT_TRUE(pump([&] { return screen() == "CHomeLayer"; }, 60));
  EXPECT_EQ(cages(kWoodenCage), 2);
}

// A capture whose spinner timed out is given up but owed: the cage can be used again, the late
// answer (granted or refused) spends, shows and opens nothing, and the next capture gets its own.
TEST_F(Capture, TheLateAnswerOfACaptureGivenUpChangesNothingAndTheNextGetsItsOwn) {
  const struct {
    const char* what;
    pb::PBPayloadType type;
    int code;
  } cases[] = {{"granted late", pb::CAPTURE_RESPONSE, pb::OK}, {"refused late", pb::BAD_REQUEST_RESPONSE, pb::BAD_REQUEST}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    restart();
    toCaptureScreen(hunter({{kWoodenCage, 2}}), kWild);
    use(1);
    const auto first = nextRequest(m_game, pb::CAPTURE_REQUEST);
    ASSERT_TRUE(first.has_value());
    advance(CUiTools::SPINNER_TIMEOUT + 0.1f);
    EXPECT_FALSE(screenOfCapture()->waiting());
    EXPECT_TRUE(menuEnabled("m_pMenu", screenOfCapture()));
    use(1);
    const auto second = nextRequest(m_game, pb::CAPTURE_REQUEST);
    ASSERT_TRUE(second.has_value());
    const size_t toastsBefore = toasts().size();
    const pb::PBCaptureResponse granted = captureAnswer(true, kWild);
    replyAndSettle(m_game, *first, c.type, c.type == pb::CAPTURE_RESPONSE ? &granted : nullptr, c.code);
    ASSERT_NE(screenOfCapture(), nullptr);
    EXPECT_TRUE(screenOfCapture()->waiting());
    EXPECT_EQ(ring(), nullptr);
    EXPECT_EQ(cages(kWoodenCage), 2);
    EXPECT_EQ(toasts().size(), toastsBefore);
    EXPECT_TRUE(logged("which no screen waits for: nothing is opened"));
    replyAndSettle(m_game, *second, pb::CAPTURE_RESPONSE, &granted, pb::OK);
    EXPECT_TRUE(pump([&] { return ring() != nullptr; }, 60));
    EXPECT_EQ(cages(kWoodenCage), 1);
  }
}

TEST_F(Capture, ATimeOutWhileAnotherCreatureRequestIsOutReleasesNothing) {
  toCaptureScreen(hunter({{kWoodenCage, 1}}), kWild);
  useAndGrant(1, kWoodenCage, true, kWild);
  // A creature request of another screen, not answered yet: the list may change before the
  // release would reach the server, so the end of the list may no longer name the creature.
  CProtocolClient::sharedProtocolClient()->spriteManage(0, pb::BATTLE_POSITION, 2, 0);
  ASSERT_TRUE(nextRequest(m_game, pb::SPRITE_MANAGEMENT_REQUEST).has_value());
  advance(CCaptureEffectLayer::MAX_TIME_CASTSKILL + 0.2f);
  ASSERT_TRUE(pump([&] { return captureResult() != nullptr; }, 30));
  settle(4);
  const auto asked = m_game.requestsOf(pb::SPRITE_MANAGEMENT_REQUEST);
  ASSERT_EQ(asked.size(), 1u);  // the other screen's request alone
  EXPECT_EQ(asked[0].as<pb::PBSpriteManagementRequest>().operation(), pb::BATTLE_POSITION);
  EXPECT_TRUE(logged("CCaptureEffectLayer::cfCountdown  the captured creature is not released: 1 other creature "
                     "request(s) are not answered"));
  EXPECT_FALSE(captureResult()->caught());
}

TEST_F(Capture, PropTagsOfTheSceneFileAreCheckedAgainstTheGoodsTable) {
  // The capture screen's scene file with the second icon tagged with an id the goods table does
  // not know and the third use button tagged otherwise than its icon.
  std::string scene = readText(eng::FileUtils::get()->fullPath(CCaptureLayer::CCBI));
  ASSERT_TRUE(replaceNth(&scene, "\"tag\": 31", 0, "\"tag\": 999"));  // the second icon
  ASSERT_TRUE(replaceNth(&scene, "\"tag\": 32", 1, "\"tag\": 998"));  // the third use button
  const std::string folder = m_strTempDir + "download/";
  std::filesystem::create_directories(folder + "ccbi");
  std::ofstream(folder + CCaptureLayer::CCBI) << scene;

  toCaptureScreen(hunter({{kWoodenCage, 1}, {kWoodenCage + 1, 1}, {kSilverCage, 1}}), kWild, folder);
  CCaptureLayer* capture = screenOfCapture();
  EXPECT_TRUE(capture->slotOffered(0));
  EXPECT_FALSE(capture->slotOffered(1));
  EXPECT_FALSE(capture->slotOffered(2));
  EXPECT_FALSE(shown(capture, "m_pMiiUseProp2"));
  EXPECT_FALSE(shown(capture, "m_pProp3"));
  EXPECT_TRUE(logged("CCaptureLayer::onNodeLoaded  prop slot 2: item 999 is not in the goods table, slot hidden"));
  EXPECT_TRUE(logged("CCaptureLayer::onNodeLoaded  prop slot 3: its button names item 998, its icon 32, slot hidden"));
  // A button that names no offered prop sends nothing.
  capture->useCallback(findMember(capture, "m_pMiiUseProp3"));
  settle(2);
  EXPECT_TRUE(m_game.requestsOf(pb::CAPTURE_REQUEST).empty());
  EXPECT_FALSE(capture->waiting());
  EXPECT_TRUE(logged("CCaptureLayer::useCallback  item 998 is no prop offered here, nothing sent"));
  eng::FileUtils::get()->setDownloadPath("");
}

TEST_F(Capture, OkInTheCaptureGuideFinishesItAndKeepsTheFirstScene) {
  toCaptureScreen(hunter({{kWoodenCage, 1}}), kWild);
  useAndGrant(1, kWoodenCage, true, kWild);
  trace({0, 1, 2, 3, 4, 5});
  ASSERT_TRUE(pump([&] { return captureResult() != nullptr; }, 30));
  CRunTimeData* rt = CRunTimeData::sharedRunTimeData();
  rt->setDataInt(CRunTimeData::RT_GUIDE_ID, 6);
  rt->setDataInt(CRunTimeData::RT_GUIDE_STEP, 6);
  // The battle lies right on the home here: the guide's second scene to leave is the home itself.
  ASSERT_EQ(eng::Director::get()->stackDepth(), 2u);
  tapNode(findCallback(captureResult(), "okCallback"));
  ASSERT_TRUE(pump([&] { return screen() == "CHomeLayer"; }, 60));
  settle(2);
  EXPECT_EQ(eng::Director::get()->stackDepth(), 1u);
  EXPECT_EQ(rt->getDataInt(CRunTimeData::RT_GUIDE_ID), 0);
  EXPECT_EQ(rt->getDataInt(CRunTimeData::RT_GUIDE_STEP), 0);
  EXPECT_TRUE(logged("CCaptureResultLayer::okCallback  guide 6: the battle lies on the first scene, which stays"));
}

TEST_F(Capture, TheKnobKeepsToTheBaseAndReachesOneCheckpointAMove) {
  toCaptureScreen(hunter({{kWoodenCage, 1}}), kWild);
  useAndGrant(1, kWoodenCage, true, kWild);
  CCaptureEffectLayer* game = ring();
  const float reach = CCaptureEffectLayer::REACH * eng::Director::get()->relativeScaleFactor();
  const auto& at = CCaptureEffectLayer::ring();
  // Exactly the reach away from checkpoint 2 (straight below it): reached.
  game->trackTouchPt(at[2].x, at[2].y - reach);
  EXPECT_TRUE(game->reached(2));
  EXPECT_EQ(game->reachedCount(), 1);
  // Between checkpoints 0 and 5, within the reach of both: the lower index alone.
  game->trackTouchPt((at[0].x + at[5].x) / 2, (at[0].y + at[5].y) / 2);
  EXPECT_TRUE(game->reached(0));
  EXPECT_FALSE(game->reached(5));
  // A finger far beyond the base moves the knob to the rim in its direction.
  auto* base = dynamic_cast<eng::Node*>(findMember(game, "m_pJoystickBg"));
  ASSERT_NE(base, nullptr);
  const eng::Point centre = base->getPosition();
  const float radius = base->getContentSize().width / 2;
  game->moveJoystickRoker(centre.x + 10 * radius, centre.y);
  EXPECT_NEAR(game->knob().x, centre.x + radius, 0.01);
  EXPECT_NEAR(game->knob().y, centre.y, 0.01);
  game->moveJoystickRoker(centre.x, centre.y + radius / 2);  // inside: the knob goes to the finger
  EXPECT_NEAR(game->knob().y, centre.y + radius / 2, 0.01);
}

TEST_F(Capture, InTheCaptureGuideATimeOutReleasesNothingAndShowsTheServersAnswer) {
  toCaptureScreen(hunter({{kWoodenCage, 1}}), kWild);
  CRunTimeData::sharedRunTimeData()->setDataInt(CRunTimeData::RT_GUIDE_ID, 6);
  useAndGrant(1, kWoodenCage, true, kWild);
  EXPECT_EQ(CRunTimeData::sharedRunTimeData()->getDataInt(CRunTimeData::RT_GUIDE_STEP), 5);
  const size_t before = creatures();
  advance(CCaptureEffectLayer::MAX_TIME_CASTSKILL + 0.2f);
  ASSERT_TRUE(pump([&] { return captureResult() != nullptr; }, 30));
  settle(4);
  EXPECT_TRUE(m_game.requestsOf(pb::SPRITE_MANAGEMENT_REQUEST).empty());
  EXPECT_TRUE(captureResult()->caught());
  EXPECT_EQ(creatures(), before + 1);
  EXPECT_EQ(CRunTimeData::sharedRunTimeData()->getDataInt(CRunTimeData::RT_GUIDE_STEP), 6);
}

TEST_F(Capture, TheResultShowsTheKindOfTheCreatureCaughtAndAddsOnlyAKnownOneToAFreePlace) {
  struct Case {
    const char* what;
    int creatureId;
    int position;  // as the server names it
    bool added;
    bool typeShown;
    int positionAdded;
  };
  // The hunter's own creature stands in the first battle slot.
  const Case cases[] = {
      {"an ordinary creature", kWild, 0, true, false, 0},
      {"a special creature", kWildSpecial, 0, true, true, 0},
      {"a species the tables do not know", 9999, 0, false, true, 0},  // the scene file's state as it stands
      {"a free battle slot named", kWild, 2, true, false, 2},
      {"a taken battle slot named", kWild, 1, true, false, 0},
      {"a place beyond the slots", kWild, 9, true, false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    restart();
    toCaptureScreen(hunter({{kWoodenCage, 1}}), kWild);
    useAndGrant(1, kWoodenCage, true, c.creatureId, c.position);
    const size_t before = creatures();
    trace({0, 1, 2, 3, 4, 5});
    ASSERT_TRUE(pump([&] { return captureResult() != nullptr; }, 30));
    EXPECT_EQ(captureResult()->caught(), c.added);
    EXPECT_EQ(creatures(), before + (c.added ? 1 : 0));
    EXPECT_EQ(shown(captureResult(), "m_pTtfPetType"), c.typeShown);
    EXPECT_FALSE(shown(captureResult(), "m_pTtfLost"));
    if (c.added) {
      EXPECT_EQ(me().sprites.back()->creatureId, c.creatureId);
      EXPECT_EQ(me().sprites.back()->position, c.positionAdded);
    }
  }
}

}  // namespace
