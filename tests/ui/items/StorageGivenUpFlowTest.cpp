// The bag's sales and uses whose spinner timed out: the request is given up (the bag waits for
// it no more) but still owed in the connection's ledger, the buttons work again, the late answer sells, uses and credits nothing, and the request asked
// after the time-out is changed by its own answer alone.
#include <algorithm>
#include <optional>

#include "BagTestKit.h"
#include "CProtocolClient.h"
#include "CTools.h"

using namespace bagtest;

namespace {

class StorageGivenUp : public BagFlowTest {
protected:
  // Requests the connection's ledger still owes, given up or not.
  static size_t owed() { return CProtocolClient::sharedProtocolClient()->ledger().size(); }
  // One tap of the bag on the cell of an item: its request.
  std::optional<RecordedRequest> act(const char* callback, int itemId) {
    const std::vector<std::pair<int, int>> cells = strip();
    const auto found = std::find_if(cells.begin(), cells.end(), [&](const auto& c) { return c.first == itemId; });
    if (found == cells.end()) return std::nullopt;
    choose(static_cast<int>(found - cells.begin()));
    return press(callback, pb::ITEM_MANAGEMENT_REQUEST);
  }
  void reply(const RecordedRequest& request, pb::PBPayloadType type, int code) {
    if (type != pb::COMMODITY_USAGE_RESPONSE) return answer(request, type, code);
    pb::PBCommodityUsageResponse usage;
    usage.set_effect(pb::MONEY_PLUS);
    usage.set_variation(500);
    answer(request, type, code, &usage);
  }
};

const int kGoods = 2;     // sells for 50 coins
const int kMoneyBag = 14;  // its answer here gives 500 coins

struct Step {
  const char* callback;
  int itemId;
  pb::PBPayloadType answer;
};

struct GivenUpCase {
  const char* name;
  Step first, second;
  int lateCode;          // the first's late answer: taken (0) or refused
  int goldAfter;         // once the second's own answer came
  int goodsAfter, moneyBagsAfter;
};

TEST_F(StorageGivenUp, TheLateAnswerOfASaleOrUseGivenUpChangesNothingAndTheNextGetsItsOwn) {
  const Step sell{"sellCallback", kGoods, pb::ITEM_SELL_RESPONSE};
  const Step use{"useCallback", kMoneyBag, pb::COMMODITY_USAGE_RESPONSE};
  const GivenUpCase cases[] = {
      {"sold, then sold again", sell, sell, 0, 1250, 4, 3},
      {"used, then sold", use, sell, 0, 1250, 4, 3},
      {"sold, then used", sell, use, 0, 1700, 5, 2},
      {"sold, refused late, then sold again", sell, sell, 13, 1250, 4, 3},
      {"used, refused plainly late, then used again", {"useCallback", kMoneyBag, pb::BAD_REQUEST_RESPONSE}, use,
       pb::BAD_REQUEST, 1700, 5, 2},
  };
  for (const GivenUpCase& c : cases) {
    SCOPED_TRACE(c.name);
    restart();
    openBag(10, {{{kGoods, 5}, {kMoneyBag, 3}}, {}, {}, {}, {}, {}});
    std::optional<RecordedRequest> first = act(c.first.callback, c.first.itemId);
    ASSERT_TRUE(first.has_value());
    ASSERT_TRUE(bag()->isWaiting());
    advance(CUiTools::SPINNER_TIMEOUT + 0.1f);
    // The time-out: the buttons work again, and the request is still owed.
    EXPECT_FALSE(bag()->isWaiting());
    EXPECT_TRUE(menuEnabled("m_mMenu", bag()));
    EXPECT_EQ(bag()->pendingCount(), 0u);
    EXPECT_EQ(owed(), 1u);
    std::optional<RecordedRequest> second = act(c.second.callback, c.second.itemId);
    ASSERT_TRUE(second.has_value());
    EXPECT_TRUE(bag()->isWaiting());
    const size_t toastsBefore = toasts().size();
    reply(*first, c.first.answer, c.lateCode);
    // Nothing removed, nothing credited, nothing told; the second still waits.
    EXPECT_EQ(me().gold, 1200);
    EXPECT_EQ(held(kGoods), 5);
    EXPECT_EQ(held(kMoneyBag), 3);
    EXPECT_EQ(toasts().size(), toastsBefore);
    EXPECT_TRUE(bag()->isWaiting());
    EXPECT_FALSE(menuEnabled("m_mMenu", bag()));
    EXPECT_EQ(bag()->pendingCount(), 1u);
    EXPECT_TRUE(logged("which no screen waits for: nothing is opened"));
    // The second's own answer.
    reply(*second, c.second.answer, 0);
    EXPECT_EQ(me().gold, c.goldAfter);
    EXPECT_EQ(held(kGoods), c.goodsAfter);
    EXPECT_EQ(held(kMoneyBag), c.moneyBagsAfter);
    EXPECT_FALSE(bag()->isWaiting());
    EXPECT_TRUE(menuEnabled("m_mMenu", bag()));
    EXPECT_EQ(bag()->pendingCount(), 0u);
  }
}

// A connection that ends takes the given-up requests with it: an answer after it is no one's.
TEST_F(StorageGivenUp, AGivenUpSaleEndsWithItsConnection) {
  openBag(10, {{{kGoods, 5}}, {}, {}, {}, {}, {}});
  ASSERT_TRUE(act("sellCallback", kGoods).has_value());
  advance(CUiTools::SPINNER_TIMEOUT + 0.1f);
  ASSERT_EQ(owed(), 1u);
  m_game.closeConnection();
  ASSERT_TRUE(pump([&] { return owed() == 0u; }));
  EXPECT_EQ(bag()->pendingCount(), 0u);
}

}  // namespace
