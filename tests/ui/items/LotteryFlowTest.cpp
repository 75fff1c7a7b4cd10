// The egg lottery over the home: a draw offered on entering the game is played out egg by egg,
// every prize shows once, the prizes are asked for and credited on the result panel; draws that
// cannot be played never open, a refusal drops the draw, closing keeps it.
#include "CConfig.h"
#include "CHomeLayer.h"
#include "CLotteryLayer.h"
#include "CPbModel.h"
#include "CProtocolClient.h"
#include "HomeTestKit.h"
#include "Touchable.h"

using namespace hometest;

namespace {

using Draw = CLotteryLayer::Draw;

// Eight prizes: items 2 and 8, coins and ingots.
Draw eightPrizes(std::initializer_list<int> picks) {
  Draw draw;
  draw.add_eggprizes()->set_itemid(2);
  draw.add_eggprizes()->set_gold(500);
  draw.add_eggprizes()->set_ingots(10);
  draw.add_eggprizes()->set_itemid(8);
  draw.add_eggprizes()->set_gold(2000);
  draw.add_eggprizes()->set_ingots(30);
  draw.add_eggprizes()->set_gold(7);
  draw.add_eggprizes()->set_ingots(3);
  for (int pick : picks) draw.add_pickedegg(pick);
  return draw;
}

class Lottery : public HomeFlowTest {
protected:
  // The enter-game reply with the draw, then the home.
  void enterWith(const Draw& draw, const pb::PBPlayerInfo& info = player(12)) { enterHomeWithDraw(info, draw); }
  CLotteryLayer* lottery() const { return firstOf<CLotteryLayer>(scene()); }
  CLotteryResultLayer* result() const { return firstOf<CLotteryResultLayer>(scene()); }
  eng::MenuItem* egg(int index) const {
    auto* menu = dynamic_cast<eng::Menu*>(findMember(lottery(), "m_pMenu"));
    return menu ? dynamic_cast<eng::MenuItem*>(menu->getChildByTag(index)) : nullptr;
  }
  std::string eggText(int index) const {
    auto* label = dynamic_cast<eng::Label*>(findMember(lottery(), "m_pTtfEgg" + std::to_string(index)));
    return label && label->isVisible() ? label->getString() : "";
  }
  std::string prizeText(const Draw& draw, int prize) const { return CLotteryLayer::lookOf(draw.eggprizes(prize)).text; }
  bool drawHeld() const { return CPbModel::sharedPbModel()->getData(CPbModel::MODEL_EGG_LUCKY_DRAW) != nullptr; }
  _PlayerInfo& me() const { return *CPbModel::sharedPbModel()->player(); }
  // The taps, the reveal a second later and the request two seconds after it.
  std::optional<RecordedRequest> playOut(std::initializer_list<int> eggs) {
    for (int e : eggs) tapNode(egg(e));
    advance(CLotteryLayer::REVEAL_DELAY + 0.1f);
    advance(CLotteryLayer::REQUEST_DELAY + 0.1f);
    return nextRequest(m_game, pb::RECEIVE_EGG_LUCKY_REQUEST);
  }
};

TEST_F(Lottery, ADrawIsPlayedOutAndItsPrizesCreditedOnTheResultPanel) {
  const Draw draw = eightPrizes({3, 1});
  enterWith(draw);
  ASSERT_NE(lottery(), nullptr);
  EXPECT_EQ(lottery()->getTag(), CHomeLayer::LOTTERY_TAG);
  EXPECT_EQ(lottery()->getZOrder(), CHomeLayer::LOTTERY_Z);
  EXPECT_FALSE(menuEnabled("m_pMenu", home()));
  EXPECT_EQ(CProtocolClient::sharedProtocolClient()->getObserver(), static_cast<IObserver*>(lottery()));

  // The first tap turns egg 5 over to the first prize won; the egg takes no second tap.
  tapNode(egg(5));
  EXPECT_FALSE(egg(5)->isEnabled());
  EXPECT_EQ(eggText(5), prizeText(draw, 3));
  tapNode(egg(5));
  EXPECT_EQ(lottery()->tapsMade(), 1);
  tapNode(egg(0));
  EXPECT_EQ(eggText(0), prizeText(draw, 1));
  EXPECT_FALSE(menuEnabled("m_pMenu", lottery()));

  // A second later every other egg shows a prize not won: each of the eight exactly once.
  advance(CLotteryLayer::REVEAL_DELAY + 0.1f);
  std::vector<std::string> shown;
  for (int e = 0; e < CLotteryLayer::EGG_COUNT; ++e) shown.push_back(eggText(e));
  std::vector<std::string> expected;
  for (int p = 0; p < draw.eggprizes_size(); ++p) expected.push_back(prizeText(draw, p));
  std::sort(shown.begin(), shown.end());
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(shown, expected);

  advance(CLotteryLayer::REQUEST_DELAY + 0.1f);
  auto request = nextRequest(m_game, pb::RECEIVE_EGG_LUCKY_REQUEST);
  ASSERT_TRUE(request);
  const int gold = me().gold;
  const int runes = CPbModel::sharedPbModel()->getItemQuantity(8);
  replyAndSettle(m_game, *request, pb::RECEIVE_EGG_LUCKY_RESPONSE, nullptr, 0);
  EXPECT_EQ(lottery(), nullptr);
  ASSERT_NE(result(), nullptr);
  EXPECT_EQ(result()->getParent(), home());
  EXPECT_EQ(CPbModel::sharedPbModel()->getItemQuantity(8), runes + 1);
  EXPECT_EQ(me().gold, gold + 500);
  auto* first = dynamic_cast<eng::Label*>(findMember(result(), "m_pTtfPropCount0"));
  auto* third = dynamic_cast<eng::Label*>(findMember(result(), "m_pTtfPropCount2"));
  EXPECT_EQ(first->getString(), prizeText(draw, 3));
  EXPECT_FALSE(third->isVisible());

  tap("okCallback");
  settle(2);
  EXPECT_EQ(result(), nullptr);
  EXPECT_FALSE(drawHeld());
  EXPECT_TRUE(menuEnabled("m_pMenu", home()));
  EXPECT_EQ(CProtocolClient::sharedProtocolClient()->getObserver(), static_cast<IObserver*>(home()));
}

TEST_F(Lottery, DrawsThatCannotBePlayedNeverOpen) {
  struct {
    const char* what;
    Draw draw;
  } cases[] = {{"no pick", eightPrizes({})},
               {"four picks", eightPrizes({0, 1, 2, 3})},
               {"a pick beyond the eggs", eightPrizes({8})},
               {"a negative pick", eightPrizes({-1})},
               {"a prize picked twice", eightPrizes({2, 2})}};
  Draw three;
  for (int i = 0; i < 3; ++i) three.add_eggprizes()->set_gold(10 + i);
  three.add_pickedegg(3);
  for (auto& c : cases) {
    SCOPED_TRACE(c.what);
    restart();
    enterWith(c.draw);
    EXPECT_EQ(lottery(), nullptr);
    EXPECT_TRUE(logged("CHomeLayer::onEnter  egg draw of"));
    EXPECT_FALSE(drawHeld());
    EXPECT_TRUE(menuEnabled("m_pMenu", home()));
  }
  restart();
  enterWith(three);  // a pick beyond the prizes there are
  EXPECT_EQ(lottery(), nullptr);
}

TEST_F(Lottery, TheRevealNeverShowsAPrizeTwice) {
  // Taps on the eggs whose positions are the picks themselves.
  const Draw draw = eightPrizes({1, 0, 2});
  const std::vector<int> shown = CLotteryLayer::revealOrder(draw, {0, 1, 7});
  EXPECT_EQ(shown[0], 1);
  EXPECT_EQ(shown[1], 0);
  EXPECT_EQ(shown[7], 2);
  std::vector<int> sorted = shown;
  std::sort(sorted.begin(), sorted.end());
  EXPECT_EQ(sorted, (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7}));
  // Fewer prizes than eggs: the untapped eggs past the prizes stay empty.
  Draw small;
  for (int i = 0; i < 3; ++i) small.add_eggprizes()->set_gold(1 + i);
  small.add_pickedegg(2);
  EXPECT_EQ(CLotteryLayer::revealOrder(small, {6}), (std::vector<int>{0, 1, -1, -1, -1, -1, 2, -1}));
}

TEST_F(Lottery, ARefusalDropsTheDrawWithAToast) {
  enterWith(eightPrizes({4}));
  auto request = playOut({2});
  ASSERT_TRUE(request);
  const int gold = me().gold;
  replyAndSettle(m_game, *request, pb::BAD_REQUEST_RESPONSE, nullptr, pb::BAD_REQUEST_STATE);
  EXPECT_EQ(lottery(), nullptr);
  EXPECT_EQ(result(), nullptr);
  EXPECT_FALSE(drawHeld());
  EXPECT_EQ(me().gold, gold);
  EXPECT_TRUE(menuEnabled("m_pMenu", home()));
  EXPECT_EQ(CProtocolClient::sharedProtocolClient()->getObserver(), static_cast<IObserver*>(home()));
  settle(2);
  EXPECT_EQ(toasts(), std::vector<std::string>{CConfig::sharedConfig()->getString("acceptRewardError")});
}

TEST_F(Lottery, ClosingBeforeTheLastTapKeepsTheDrawForTheNextEntry) {
  enterWith(eightPrizes({4, 5}));
  tapNode(egg(1));
  tap("CLotteryLayer::closeCallback");
  settle(2);
  EXPECT_EQ(lottery(), nullptr);
  EXPECT_TRUE(drawHeld());
  EXPECT_TRUE(menuEnabled("m_pMenu", home()));
  EXPECT_EQ(m_game.countRequests(pb::RECEIVE_EGG_LUCKY_REQUEST), 0);
  eng::Director::get()->pushScene(eng::Scene::create());
  settle(2);
  eng::Director::get()->popScene();
  settle(2);
  ASSERT_NE(lottery(), nullptr);
  EXPECT_EQ(lottery()->tapsMade(), 0);
  EXPECT_TRUE(egg(1)->isEnabled());
}

TEST_F(Lottery, AFullBagForTheFirstItemDropsTheDrawUnasked) {
  pb::PBPlayerInfo info = player(12);
  info.set_bagcapacity(0);
  enterWith(eightPrizes({3}), info);
  tapNode(egg(6));
  advance(CLotteryLayer::REVEAL_DELAY + CLotteryLayer::REQUEST_DELAY + 0.2f);
  settle(4);
  EXPECT_EQ(m_game.countRequests(pb::RECEIVE_EGG_LUCKY_REQUEST), 0);
  EXPECT_EQ(lottery(), nullptr);
  EXPECT_FALSE(drawHeld());
  settle(2);
  EXPECT_EQ(toasts(), std::vector<std::string>{CConfig::sharedConfig()->getString("storgeFullaClean")});
}

// The close button goes off with the spinner while the prizes are asked for, and comes back with
// the spinner's time-out.
TEST_F(Lottery, TheCloseButtonIsOffWhileThePrizesAreAskedFor) {
  enterWith(eightPrizes({4}));
  auto closeOffered = [&] {
    for (const std::string& line : eng::test::touchableLines(scene()))
      if (line.find("CLotteryLayer::closeCallback") != std::string::npos) return true;
    return false;
  };
  EXPECT_TRUE(closeOffered());
  ASSERT_TRUE(playOut({2}));
  ASSERT_TRUE(lottery()->isWaiting());
  EXPECT_FALSE(closeOffered());
  EXPECT_FALSE(menuEnabled("m_pCloseMenu", lottery()));
  advance(CUiTools::SPINNER_TIMEOUT + 0.5f);
  ASSERT_FALSE(lottery()->isWaiting());
  EXPECT_TRUE(closeOffered());
  tap("CLotteryLayer::closeCallback");
  settle(2);
  EXPECT_EQ(lottery(), nullptr);
  EXPECT_TRUE(menuEnabled("m_pMenu", home()));
}

}  // namespace
