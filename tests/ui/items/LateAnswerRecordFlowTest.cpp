// The items screens' requests answered late, when no screen waits for them: the shop's purchase,
// the bag's sale and use, a piece put on from its details, the smithy's forge and strengthening,
// the gift centre's starter gift and the egg draw. After each, the record asked again is the
// server's and the client holds it; the late answer shows nothing, a refused retry shows its
// refusal once (the egg draw is played once: no retry there).
#include <optional>
#include <vector>

#include "CLotteryLayer.h"
#include "CShopLayer.h"
#include "ItemScreensTestKit.h"
#include "LateAnswerTestKit.h"

using namespace lateanswer;

namespace {

using bagtest::bagPlayer;
using bagtest::Entries;

const int kGoods = 2;      // 500 coins in the shop, sells for 50
const int kMoneyBag = 14;  // 500 coins when used
const int kHelmet = 101;
const int kBadge = 10;  // the helmet's forge: a badge, five ores and two hides
const int kOre = 70;
const int kHide = 72;
const int kRune = 6;       // the leather armour +0 to +1: a rune and 1000 coins
const int kArmour = 134;
const int kStarterGift = 194;
const int kPrize = 8;  // an item of the egg draw

class ItemsLateAnswer : public LateAnswerFlow<itemtest::ItemScreensFlowTest> {
protected:
  // The shop's common shelf, the goods chosen.
  void openShop() {
    openFromHome("shopCallback", "CShopLayer");
    CShopLayer* shop = firstOf<CShopLayer>(scene());
    const auto& goods = shop->goodsOf(0);
    for (size_t i = 0; i < goods.size(); ++i)
      if (goods[i]->id == static_cast<unsigned>(kGoods)) tapNode(shop->getGoodsButton(static_cast<int>(i)));
    settle(1);
  }
  std::optional<RecordedRequest> buy() {
    tap("buyCallback");
    return nextRequest(m_game, pb::ITEM_MANAGEMENT_REQUEST);
  }

  // The bag's first cell chosen and its button pressed.
  std::optional<RecordedRequest> onFirstCell(const char* callback) {
    choose(0);
    return press(callback, pb::ITEM_MANAGEMENT_REQUEST);
  }

  // The egg draw over the home: two eggs tapped, the prizes asked for after the reveal.
  CLotteryLayer* lottery() const { return firstOf<CLotteryLayer>(scene()); }
  std::optional<RecordedRequest> playOut() {
    auto* eggs = dynamic_cast<eng::Menu*>(findMember(lottery(), "m_pMenu"));
    if (!eggs) return std::nullopt;
    for (int each : {5, 0}) tapNode(eggs->getChildByTag(each));
    advance(CLotteryLayer::REVEAL_DELAY + 0.1f);
    advance(CLotteryLayer::REQUEST_DELAY + 0.1f);
    return nextRequest(m_game, pb::RECEIVE_EGG_LUCKY_REQUEST);
  }
  void closeLottery() {
    tap("CLotteryLayer::closeCallback");
    settle(2);
  }
};

// Four prizes; the fourth (an item) and the second (500 coins) won.
CLotteryLayer::Draw draw() {
  CLotteryLayer::Draw out;
  out.add_eggprizes()->set_itemid(kGoods);
  out.add_eggprizes()->set_gold(500);
  out.add_eggprizes()->set_ingots(10);
  out.add_eggprizes()->set_itemid(kPrize);
  for (int pick : {3, 1}) out.add_pickedegg(pick);
  return out;
}

pb::PBPlayerInfo withCoins(pb::PBPlayerInfo info, int gold) {
  info.set_gold(gold);
  return info;
}

TEST_F(ItemsLateAnswer, TheRecordAskedAgainAfterALateAnswerIsTheOneTheClientHolds) {
  pb::PBPlayerInfo shopper = withCoins(bagPlayer(10, {}), 900);
  pb::PBPlayerInfo bought = withCoins(bagPlayer(10, {{{kGoods, 1}}, {}, {}, {}, {}, {}}), 400);

  const pb::PBPlayerInfo seller = bagPlayer(10, {{{kGoods, 1}}, {}, {}, {}, {}, {}});
  const pb::PBPlayerInfo sold = withCoins(bagPlayer(10, {}), 1250);

  const pb::PBPlayerInfo spender = bagPlayer(10, {{{kMoneyBag, 1}}, {}, {}, {}, {}, {}});
  const pb::PBPlayerInfo spent = withCoins(bagPlayer(10, {}), 1700);
  pb::PBCommodityUsageResponse usage;
  usage.set_effect(pb::MONEY_PLUS);
  usage.set_variation(500);

  const pb::PBPlayerInfo wearer = bagPlayer(10, {{}, {}, {}, {}, {{kHelmet, 0}, {102, 0}}, {}});
  pb::PBPlayerInfo worn = wearer;
  worn.mutable_playerequipments(0)->set_equipt(true);

  const pb::PBPlayerInfo smith = bagPlayer(10, {{{kBadge, 1}}, {{kOre, 5}, {kHide, 2}}, {}, {}, {}, {}});
  pb::PBPlayerInfo forged = bagPlayer(10, {});
  addEquipment(forged, kHelmet, 7101, false);
  pb::PBEquiptForgeResponse forgeBody;
  forgeBody.set_equiptid(7101);
  forgeBody.set_itemid(kHelmet);

  const pb::PBPlayerInfo raiser = bagPlayer(10, {{{kRune, 1}}, {}, {}, {}, {{kArmour, 0}}, {}});
  pb::PBPlayerInfo raised = withCoins(bagPlayer(10, {{}, {}, {}, {}, {{kArmour, 1}}, {}}), 200);
  pb::PBEquiptEnforceResponse enforced;
  enforced.set_success(true);

  pb::PBPlayerInfo newcomer = bagPlayer(10, {});
  newcomer.set_newbiegiftbagreceived(false);
  const pb::PBPlayerInfo gifted = bagPlayer(10, {{}, {}, {}, {{kStarterGift, 1}}, {}, {}});
  pb::PBReceiveNewbieGiftBagResponse gift;
  gift.set_itemid(kStarterGift);

  const pb::PBPlayerInfo drawer = bagPlayer(10, {});
  const pb::PBPlayerInfo won = withCoins(bagPlayer(10, {{{kPrize, 1}}, {}, {}, {}, {}, {}}), 1700);

  const auto openBag = [this] { openFromHome("storageCallback", "CStorageLayer"); };
  const auto home = [this] { backHome(); };
  runAll({
      {"a purchase", shopper, [this] { openShop(); }, [this] { return buy(); }, home, pb::COMMODITY_BUY_RESPONSE,
       nullptr, pb::BAD_REQUEST_NOT_ENOUGH_MONEY, [] { return said("buyFail"); }, bought},
      {"a sale", seller, openBag, [this] { return onFirstCell("sellCallback"); }, home, pb::ITEM_SELL_RESPONSE,
       nullptr, pb::BAD_REQUEST_NOT_ENOUGH_ITEMS, [] { return said("badRequest"); }, sold},
      {"a money bag used", spender, openBag, [this] { return onFirstCell("useCallback"); }, home,
       pb::COMMODITY_USAGE_RESPONSE, &usage, pb::BAD_REQUEST_NOT_ENOUGH_ITEMS,
       [] { return said("badRequest"); }, spent},
      {"a piece put on", wearer, [this] { openDetails(); }, [this] { return putOn(); }, [this] { closeDetails(); },
       pb::EQUIPT_EQUIP_RESPONSE, nullptr, pb::BAD_REQUEST_STATE, [] { return said("equipFail"); }, worn},
      {"a forge", smith, [this] { openForge(); }, [this] { return startForge(); }, home, pb::EQUIPT_FORGE_RESPONSE,
       &forgeBody, pb::BAD_REQUEST_NOT_ENOUGH_ITEMS, [] { return said("badRequest"); }, forged},
      {"a strengthening", raiser, [this] { openStrengthening(); }, [this] { return strengthen(); }, home,
       pb::EQUIPT_ENFORCE_RESPONSE, &enforced, pb::BAD_REQUEST_NOT_ENOUGH_MONEY, [] { return said("badRequest"); },
       raised},
      {"the starter gift", newcomer, [this] { openCentre(); }, [this] { return receiveGift(); },
       [this] { closeCentre(); }, pb::RECEIVE_NEWBIE_GIFTBAG_RESPONSE, &gift, pb::BAD_REQUEST_GIFTBAG_RECEIVED,
       [] { return said("giftBagReceived"); }, gifted},
      {"an egg draw", drawer, [] {}, [this] { return playOut(); }, [this] { closeLottery(); },
       pb::RECEIVE_EGG_LUCKY_RESPONSE, nullptr, 0, nullptr, won, [&] { enterHomeWithDraw(drawer, draw()); }},
  });
}

}  // namespace
