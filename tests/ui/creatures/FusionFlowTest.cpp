// The research hub's fusion tab as a player uses it: a major and an assist picked from the strip
// (a picture tapped clears its choice), the major's bonus panel, the requirement dialogs, the
// confirmed fusion sent with both indices, and the answer: the assist, the coins and the item go
// whether it succeeded or not, a success raises the major's fusion level, the result pop-up tells it.
#include "CFuseLayer.h"
#include "CMySpriteButtonLayer.h"
#include "CShopLayer.h"
#include "CTools.h"
#include "ResearchTestKit.h"
#include "server.pb.h"

using namespace researchtest;

namespace {

const int kFuseItem = 5;

class Fusion : public ResearchFlowTest {
protected:
  void openFusion(const pb::PBPlayerInfo& info) {
    openHub(info);
    pressTab("CResearchLayer::fuseCallback");
    ASSERT_NE(tab(), nullptr);
  }
  CFuseLayer* tab() const { return firstOf<CFuseLayer>(scene()); }
  void pick(int index) {
    ASSERT_LT(static_cast<size_t>(index), tab()->cells().size());
    tapNode(tab()->cells()[static_cast<size_t>(index)]->getButton());
    settle(1);
  }
  void tapPicture(const char* member) {
    tapNode(findMember(tab(), member));
    settle(1);
  }
  std::string label(const char* member) const {
    auto* node = dynamic_cast<eng::Label*>(findMember(tab(), member));
    return node ? node->getString() : "(none)";
  }
  bool shown(const char* member) const { return findMember(tab(), member)->isVisible(); }
  std::optional<RecordedRequest> fuseRequest() { return nextRequest(m_game, pb::SPRITE_MANAGEMENT_REQUEST); }
  void answerFuse(const RecordedRequest& request, bool success, int code = 0) {
    pb::PBSpriteFuseResponse body;
    body.set_success(success);
    replyAndSettle(m_game, request, pb::SPRITE_FUSE_RESPONSE, code == 0 ? &body : nullptr, code);
  }
  // Confirms the fusion of the chosen pair and returns the request the server got.
  std::optional<RecordedRequest> confirmFusion() {
    tap("CFuseLayer::fuseCallback");
    settle(1);
    EXPECT_NE(tab()->dialog(), nullptr);
    dialogButton("m_pMenuItemOk");
    return fuseRequest();
  }
  // The fusion of the vine (2) with the fox (1) of kPair, confirmed.
  std::optional<RecordedRequest> confirmVineAndFox() {
    pick(2);
    pick(1);
    return confirmFusion();
  }
  static pb::PBPlayerInfo withFuseLevel(pb::PBPlayerInfo info, int sprite, int fuseLevel) {
    info.mutable_sprites(sprite)->set_fuselevel(fuseLevel);
    return info;
  }
};

// The creatures of the tests: the major candidate of level 20 after a resting one of level 5.
const std::vector<SpriteSpec> kPair = {{11, 12, 1}, {31, 5, 0}, {21, 20, 0}};

TEST_F(Fusion, AFusionAcceptedTakesTheAssistAndTheCoinsAndRaisesTheMajor) {
  openFusion(researchPlayer(24, kPair));
  EXPECT_EQ(observer(), static_cast<IObserver*>(tab()));
  ASSERT_EQ(tab()->cells().size(), 3u);
  EXPECT_FALSE(shown("m_pTtfMajorName"));
  EXPECT_FALSE(shown("m_pTtfAssistName"));

  // The major: its name, fusion level and the bonuses now and at the next level.
  pick(2);
  EXPECT_EQ(tab()->majorIndex(), 2);
  EXPECT_EQ(label("m_pTtfMajorName2"), "青藤灵");
  EXPECT_EQ(label("m_pTtfFuseLevel"), "0");
  EXPECT_EQ(label("m_pTtfFuseHpPlus"), text("blood") + ": +0(" + text("nextLevel") + "+20)");
  EXPECT_EQ(label("m_pTtfFuseAgPlus"), text("agile") + ": +0(" + text("nextLevel") + "+2)");
  EXPECT_TRUE(shown("m_pMajorNature"));
  EXPECT_EQ(dynamic_cast<eng::SpriteNode*>(findMember(tab(), "m_pMajorNature"))->displayFrameName(), "nature_wood.png");
  EXPECT_FALSE(shown("m_pFusion"));  // no item below fusion level 10
  // Tapping the major's cell again changes nothing; the next cell is the assist.
  pick(2);
  EXPECT_EQ(tab()->assistIndex(), -1);
  pick(1);
  EXPECT_EQ(tab()->assistIndex(), 1);
  EXPECT_EQ(label("m_pTtfAssistName"), "水泡泡");

  auto request = confirmFusion();
  ASSERT_TRUE(request);
  const auto& asked = request->as<pb::PBSpriteManagementRequest>();
  EXPECT_EQ(asked.operation(), pb::FUSE);
  EXPECT_EQ(asked.spriteindex(), 2);
  EXPECT_EQ(asked.secondspriteindex(), 1);
  EXPECT_TRUE(tab()->isWaiting());
  EXPECT_FALSE(menuEnabled("m_mMenu", hub()));
  answerFuse(*request, true);

  // The assist stood before the major: the major is the same creature at its new index.
  EXPECT_FALSE(tab()->isWaiting());
  ASSERT_EQ(me().sprites.size(), 2u);
  EXPECT_EQ(tab()->majorIndex(), 1);
  EXPECT_EQ(creature(1).creatureId, 21);
  EXPECT_EQ(creature(1).fuseLevel, 1);
  EXPECT_EQ(me().gold, 200);
  EXPECT_EQ(tab()->assistIndex(), -1);
  EXPECT_EQ(tab()->cells().size(), 2u);
  EXPECT_EQ(label("m_pTtfFuseLevel"), "1");
  auto* result = firstOf<CFuseResultLayer>(scene());
  ASSERT_NE(result, nullptr);
  EXPECT_EQ(dynamic_cast<eng::Label*>(findMember(result, "m_pFuseContent"))->getString(),
            CTools::formatString("fuseSuccessContent", "青藤灵"));
  EXPECT_EQ(CPbModel::sharedPbModel()->getData(CPbModel::MODEL_SPRITE_FUSE_RESPONSE), nullptr);
  EXPECT_FALSE(menuEnabled("m_pMenu", tab()));
  tap("CFuseResultLayer::okCallback");
  settle(1);
  EXPECT_EQ(firstOf<CFuseResultLayer>(scene()), nullptr);
  EXPECT_TRUE(menuEnabled("m_pMenu", tab()));
  EXPECT_TRUE(menuEnabled("m_mMenu", hub()));
}

TEST_F(Fusion, AFailedFusionStillTakesTheAssistTheCoinsAndTheItem) {
  pb::PBPlayerInfo info = withFuseLevel(researchPlayer(24, kPair, 2, 300, {{kFuseItem, 5}}), 2, 10);
  info.set_gold(20000);
  openFusion(info);
  pick(2);
  // From fusion level 10 the next row names its item: needed over held.
  EXPECT_EQ(tab()->itemId(), kFuseItem);
  EXPECT_TRUE(shown("m_pFusion"));
  EXPECT_EQ(label("m_pTtfFusionCount"), "2/5");
  pick(1);
  auto request = confirmFusion();
  ASSERT_TRUE(request);
  EXPECT_EQ(request->as<pb::PBSpriteManagementRequest>().secondspriteindex(), 1);
  answerFuse(*request, false);
  EXPECT_EQ(me().sprites.size(), 2u);
  EXPECT_EQ(creature(1).fuseLevel, 10);
  EXPECT_EQ(me().gold, 20000 - 11000);
  EXPECT_EQ(held(kFuseItem), 3);
  EXPECT_EQ(label("m_pTtfFusionCount"), "2/3");
  auto* result = firstOf<CFuseResultLayer>(scene());
  ASSERT_NE(result, nullptr);
  EXPECT_EQ(dynamic_cast<eng::SpriteNode*>(findMember(result, "m_pTitleText"))->displayFrameName(),
            CFuseResultLayer::FAIL_TITLE_TEXT);
  EXPECT_EQ(dynamic_cast<eng::Label*>(findMember(result, "m_pFuseContent"))->getString(), text("fuseFailContent"));
}

TEST_F(Fusion, ARefusalChangesNothingAndTheTabIsFreeAgain) {
  openFusion(researchPlayer(24, kPair));
  auto request = confirmVineAndFox();
  ASSERT_TRUE(request);
  answerFuse(*request, false, pb::BAD_REQUEST_STATE);
  EXPECT_FALSE(tab()->isWaiting());
  EXPECT_EQ(me().sprites.size(), 3u);
  EXPECT_EQ(me().gold, 1200);
  EXPECT_EQ(firstOf<CFuseResultLayer>(scene()), nullptr);
  EXPECT_EQ(tab()->assistIndex(), 1);
  // The refusal is told; closing it frees the tab.
  EXPECT_EQ(dialogText(), text("badRequest"));
  dialogButton("m_pMenuItemOk");
  EXPECT_EQ(tab()->dialog(), nullptr);
  EXPECT_TRUE(menuEnabled("m_pMenu", tab()));
  EXPECT_TRUE(menuEnabled("m_mMenu", hub()));
}

TEST_F(Fusion, ARefusalWithItsOwnTextSaysIt) {
  openFusion(researchPlayer(24, kPair));
  auto request = confirmVineAndFox();
  ASSERT_TRUE(request);
  replyAndSettle(m_game, *request, pb::BAD_REQUEST_RESPONSE, nullptr, pb::BAD_REQUEST_NOT_ENOUGH_MONEY);
  EXPECT_EQ(dialogText(), text("ccoinlack"));
  EXPECT_EQ(me().gold, 1200);
  EXPECT_EQ(me().sprites.size(), 3u);
}

// The server takes no assist from the first battle slot or from training: the strip refuses to
// pick one and says why, and the next cell that fits is taken.
TEST_F(Fusion, TheFirstSlotsCreatureAndOneInTrainingAreNoAssist) {
  openFusion(researchPlayer(24, {{11, 12, 1}, {31, 5, 0}, {21, 20, 0}, {41, 5, 0}}, 2, 300, {}, {{3, 60000}}));
  pick(2);
  for (int refused : {0, 3}) {
    SCOPED_TRACE(refused);
    pick(refused);
    EXPECT_EQ(tab()->assistIndex(), -1);
    EXPECT_TRUE(pump([&] { return toastShown(text("spriteMismatchCondition")); }, 30));
    EXPECT_FALSE(shown("m_pTtfAssistName"));
  }
  pick(1);
  EXPECT_EQ(tab()->assistIndex(), 1);
}

struct NeedCase {
  const char* what;
  int majorLevel, fuseLevel, gold, itemsHeld;
  std::string expected;  // the dialog's text
  bool leadsToShop;
};

TEST_F(Fusion, EachMissingRequirementHasItsDialogAndNothingIsSent) {
  loadAllTables();
  const NeedCase cases[] = {
      {"level 19", 19, 0, 5000, 0, text("fuseNeedGt20Level"), false},
      {"items", 20, 10, 50000, 1, CTools::formatString("lack", "融合晶石"), true},
      {"coins", 20, 0, 999, 0, CTools::formatString("lackCoinCannotFuse", 1000), true},
  };
  for (const NeedCase& c : cases) {
    SCOPED_TRACE(c.what);
    restart();
    pb::PBPlayerInfo info = withFuseLevel(researchPlayer(24, {{11, 12, 1}, {31, 5, 0}, {21, c.majorLevel, 0}}, 2, 300,
                                                         {{kFuseItem, c.itemsHeld}}),
                                          2, c.fuseLevel);
    info.set_gold(c.gold);
    openFusion(info);
    pick(2);
    pick(1);
    tap("CFuseLayer::fuseCallback");
    settle(1);
    EXPECT_EQ(dialogText(), c.expected);
    EXPECT_FALSE(menuEnabled("m_pMenu", tab()));
    dialogButton("m_pMenuItemOk");
    if (c.leadsToShop)
      EXPECT_TRUE(pump([&] { return screen() == "CShopLayer"; }));
    else
      EXPECT_EQ(tab()->dialog(), nullptr);
    EXPECT_TRUE(noRequest(pb::SPRITE_MANAGEMENT_REQUEST));
  }
}

TEST_F(Fusion, APictureTappedClearsItsChoiceAndTheNextCellTakesIt) {
  openFusion(researchPlayer(24, kPair));
  pick(2);
  pick(1);
  tapPicture("m_pMajorSprite");
  EXPECT_EQ(tab()->majorIndex(), -1);
  EXPECT_EQ(tab()->assistIndex(), 1);  // the assist stays
  EXPECT_FALSE(shown("m_pTtfMajorName2"));
  EXPECT_EQ(dynamic_cast<eng::SpriteNode*>(findMember(tab(), "m_pMajorSprite"))->displayFrameName(),
            CFuseLayer::MAJOR_FRAME);
  pick(0);
  EXPECT_EQ(tab()->majorIndex(), 0);
  // Without both choices the fuse button does nothing.
  tapPicture("m_pAssistSprite");
  EXPECT_EQ(tab()->assistIndex(), -1);
  tap("CFuseLayer::fuseCallback");
  settle(1);
  EXPECT_EQ(tab()->dialog(), nullptr);
}

TEST_F(Fusion, TheLastFusionLevelTurnsTheButtonOffAndAnElementOutsideTheSevenShowsNoIcon) {
  pb::PBPlayerInfo info = withFuseLevel(researchPlayer(24, kPair), 2, 15);
  openFusion(info);
  pick(2);
  EXPECT_FALSE(dynamic_cast<eng::MenuItem*>(findMember(tab(), "m_pMiiFuse"))->isEnabled());
  EXPECT_EQ(label("m_pTtfFuseHpPlus"), text("blood") + ": +300(" + text("nextLevel") + "+0)");
  // A species row whose element lies outside 1 to 7.
  const_cast<_PetDataCfg*>(CConfig::sharedConfig()->getPetDataCfg(21))->element = 8;
  tapPicture("m_pMajorSprite");
  pick(2);
  EXPECT_FALSE(shown("m_pMajorNature"));
  const_cast<_PetDataCfg*>(CConfig::sharedConfig()->getPetDataCfg(21))->element = 2;
}

TEST_F(Fusion, PagingMovesTheStripOneCellAtATime) {
  std::vector<SpriteSpec> eight = {{11, 12, 1}};
  for (int i = 0; i < 7; ++i) eight.push_back({31, 5, 0});
  openFusion(researchPlayer(24, eight));
  auto* prev = dynamic_cast<eng::MenuItem*>(findMember(tab(), "m_pMiiPrevPage"));
  auto* next = dynamic_cast<eng::MenuItem*>(findMember(tab(), "m_pMiiNextPage"));
  EXPECT_TRUE(prev->isEnabled());
  EXPECT_FALSE(next->isEnabled());
  for (float expected : {-66.0f, -132.0f, -132.0f}) {
    tab()->prevPageCallback(nullptr);
    harness().advance(0.5f);
    EXPECT_FLOAT_EQ(tab()->scrollView()->getContentOffset().x, expected);
  }
  EXPECT_FALSE(prev->isEnabled());
  EXPECT_TRUE(next->isEnabled());
  restart();
  openFusion(researchPlayer(24, {{11, 12, 1}, {31, 5, 0}, {41, 5, 0}, {21, 20, 0}, {31, 5, 0}}));
  EXPECT_FALSE(dynamic_cast<eng::MenuItem*>(findMember(tab(), "m_pMiiPrevPage"))->isEnabled());
  EXPECT_FALSE(dynamic_cast<eng::MenuItem*>(findMember(tab(), "m_pMiiNextPage"))->isEnabled());
}

// A fusion whose spinner timed out is given up but owed: the tab works again, the late answer
// fuses nothing, and the fusion asked since is done by its own answer.
TEST_F(Fusion, TheSpinnerGoesAfterItsWaitTheLateAnswerFusesNothingAndTheNextGetsItsOwn) {
  openFusion(researchPlayer(24, kPair));
  pick(2);
  pick(1);
  auto request = confirmFusion();
  ASSERT_TRUE(request);
  advance(46);
  EXPECT_FALSE(tab()->isWaiting());
  EXPECT_TRUE(menuEnabled("m_pMenu", tab()));
  auto next = confirmFusion();
  ASSERT_TRUE(next);
  answerFuse(*request, true);
  EXPECT_EQ(me().sprites.size(), 3u);
  EXPECT_EQ(creature(1).fuseLevel, 0);
  EXPECT_TRUE(tab()->isWaiting());
  answerFuse(*next, true);
  EXPECT_EQ(me().sprites.size(), 2u);
  EXPECT_EQ(creature(1).fuseLevel, 1);
}

TEST_F(Fusion, ANewRecordForgetsTheChoicesAndTheFusionAskedOfTheOldOne) {
  openFusion(researchPlayer(24, kPair));
  pick(2);
  pick(1);
  auto request = confirmFusion();
  ASSERT_TRUE(request);
  // A reconnect brings a new record: the strip is built again, nothing is chosen or awaited.
  const pb::PBPlayerInfo again = researchPlayer(24, kPair);
  deliverEnterGame(&again, false, false);
  settle(2);
  EXPECT_FALSE(tab()->isWaiting());
  EXPECT_EQ(tab()->pendingCount(), 0u);
  EXPECT_EQ(tab()->majorIndex(), -1);
  EXPECT_EQ(tab()->assistIndex(), -1);
  ASSERT_EQ(tab()->cells().size(), 3u);
  EXPECT_EQ(tab()->cells()[2]->getSpriteInfo(), &creature(2));
  answerFuse(*request, true);
  EXPECT_EQ(me().sprites.size(), 3u);
  EXPECT_EQ(creature(2).fuseLevel, 0);
  EXPECT_EQ(me().gold, 1200);
  EXPECT_EQ(firstOf<CFuseResultLayer>(scene()), nullptr);
}

TEST_F(Fusion, EachTabsHelpButtonOpensItsOwnPage) {
  openFusion(researchPlayer(24, kPair));
  const struct {
    const char* tab;
    const char* help;
    const char* page;
  } cases[] = {{"CResearchLayer::fuseCallback", "CFuseLayer::helpCallback", "help/12.txt"},
               {"CResearchLayer::evolutionCallback", "CSpriteEvolutionLayer::helpCallback", "help/13.txt"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.page);
    pressTab(c.tab);
    tap(c.help);
    ASSERT_TRUE(pump([&] { return screen() == "CHelpLayer"; }));
    const eng::Data page = eng::FileUtils::get()->getFileData(c.page);
    ASSERT_TRUE(page.ok);
    auto* label = firstOf<eng::Label>(firstOf<eng::ScrollView>(scene()));
    ASSERT_NE(label, nullptr);
    EXPECT_NE(label->getString().find(std::string(reinterpret_cast<const char*>(page.data()), 20)), std::string::npos);
    tap("returnCallback");
    ASSERT_TRUE(pump([&] { return screen() == "CResearchLayer"; }));
  }
}

}  // namespace
