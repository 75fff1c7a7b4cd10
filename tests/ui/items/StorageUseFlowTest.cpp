// Using bag items: attribute potions up to their limits, money bags, gift boxes and gift bags
// with the bag room and level checked first, the contents credited from the tables, the used item
// removed by every successful answer, and the creature items' chooser.
#include <algorithm>

#include "BagTestKit.h"
#include "CProtocolClient.h"
#include "CSpriteChooseLayer.h"
#include "CTools.h"

using namespace bagtest;

namespace {

class StorageUse : public BagFlowTest {
protected:
  // Uses the chosen item; the request, or none when the bag refused before asking.
  std::optional<RecordedRequest> use() {
    tap("useCallback");
    settle(2);
    if (!bag()->isWaiting()) return std::nullopt;
    return nextRequest(m_game, pb::ITEM_MANAGEMENT_REQUEST);
  }
  void answerUse(const RecordedRequest& request, pb::PBCommodityEffect effect, int variation = 0, int itemId = 0,
                 int itemCount = 0) {
    pb::PBCommodityUsageResponse usage;
    usage.set_effect(effect);
    if (variation) usage.set_variation(variation);
    if (itemId) usage.set_itemid(itemId);
    if (itemCount) usage.set_itemcount(itemCount);
    answer(request, pb::COMMODITY_USAGE_RESPONSE, 0, &usage);
  }
  std::string goodsName(int id) { return CConfig::sharedConfig()->getGoodsShelvesCfg(static_cast<unsigned>(id))->name; }
};

struct PotionCase {
  int itemId;
  int _PlayerInfo::*bonus;
  int start;
  bool sent;
  int after;
};

pb::PBCommodityEffect effectOf(int potion) {
  const std::pair<int, pb::PBCommodityEffect> effects[] = {
      {17, pb::HP_PLUS}, {18, pb::MP_PLUS}, {19, pb::AG_PLUS}, {20, pb::DEF_PLUS}, {21, pb::ATK_PLUS}};
  for (const auto& entry : effects)
    if (entry.first == potion) return entry.second;
  return pb::EXP_PLUS;
}

TEST_F(StorageUse, PotionsRaiseTheirBonusUpToTheirLimit) {
  const PotionCase cases[] = {
      {17, &_PlayerInfo::hpPlus, 0, true, 5},    {17, &_PlayerInfo::hpPlus, 45, true, 50},
      {17, &_PlayerInfo::hpPlus, 48, true, 53},  {17, &_PlayerInfo::hpPlus, 50, false, 50},
      {18, &_PlayerInfo::mpPlus, 50, false, 50}, {19, &_PlayerInfo::agPlus, 9, true, 10},
      {19, &_PlayerInfo::agPlus, 10, false, 10}, {20, &_PlayerInfo::defPlus, 30, false, 30},
      {20, &_PlayerInfo::defPlus, 27, true, 30}, {21, &_PlayerInfo::atkPlus, 20, false, 20},
  };
  for (const PotionCase& c : cases) {
    SCOPED_TRACE(std::to_string(c.itemId) + " from " + std::to_string(c.start));
    restart();
    openBag(10, {{{c.itemId, 2}}, {}, {}, {}, {}, {}});
    me().*c.bonus = c.start;
    auto request = use();
    ASSERT_EQ(request.has_value(), c.sent);
    if (request) {
      const auto& body = request->as<pb::PBItemManagementRequest>();
      EXPECT_EQ(body.operation(), pb::USE_COMMODITY);
      EXPECT_EQ(body.itemid(), c.itemId);
      EXPECT_FALSE(body.has_itemcount());
      answerUse(*request, effectOf(c.itemId));
      EXPECT_EQ(toasts(), std::vector<std::string>{CTools::formatString("playerUseCommoditySuccess", goodsName(c.itemId))});
      EXPECT_EQ(held(c.itemId), 1);
    } else {
      EXPECT_EQ(toasts(), std::vector<std::string>{CTools::formatString("playerAttrPlusLimit", goodsName(c.itemId))});
      EXPECT_EQ(held(c.itemId), 2);
    }
    EXPECT_EQ(me().*c.bonus, c.after);
  }
}

TEST_F(StorageUse, AMoneyBagGivesItsCoinsAndAnyAnsweredUseTakesTheBag) {
  openBag(10, {{{14, 3}}, {}, {}, {}, {}, {}});
  auto request = use();
  ASSERT_TRUE(request);
  answerUse(*request, pb::MONEY_PLUS, 500);
  EXPECT_EQ(me().gold, 1700);
  EXPECT_EQ(held(14), 2);
  EXPECT_EQ(toasts(), std::vector<std::string>{CTools::formatString("playerUseCoinSuccess", goodsName(14), 500)});
  // An answer with an effect that changes nothing held here: the bag was used all the same.
  request = use();
  ASSERT_TRUE(request);
  answerUse(*request, pb::EXP_PLUS, 500);
  EXPECT_EQ(me().gold, 1700);
  EXPECT_EQ(held(14), 1);
}

// The effect the answer states is the one applied, whatever the item's own group gives.
TEST_F(StorageUse, AnAnswerStatingAnotherEffectAppliesThatEffect) {
  struct Case {
    int itemId;
    pb::PBCommodityEffect effect;
    int variation, gotId, gotCount;
    int gold, gotHeld, agPlus;
  };
  const Case cases[] = {
      {14, pb::COMMODITY_PLUS, 0, 17, 3, 1200, 3, 0},  // a money bag that gave potions
      {17, pb::MONEY_PLUS, 250, 0, 0, 1450, 0, 0},     // a potion that gave coins
      {17, pb::AG_PLUS, 2, 0, 0, 1200, 0, 2},          // a health potion that raised agility
      {48, pb::MONEY_PLUS, 40, 0, 0, 1240, 0, 0},      // a gift box that gave coins
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.itemId) + " answered " + std::to_string(c.effect));
    restart();
    openBag(10, {{{c.itemId, 2}}, {}, {}, {}, {}, {}});
    auto request = use();
    ASSERT_TRUE(request);
    answerUse(*request, c.effect, c.variation, c.gotId, c.gotCount);
    EXPECT_EQ(held(c.itemId), 1);
    EXPECT_EQ(me().gold, c.gold);
    if (c.gotId) {
      EXPECT_EQ(held(c.gotId), c.gotHeld);
    }
    EXPECT_EQ(me().agPlus, c.agPlus);
    EXPECT_EQ(me().hpPlus, 0);
    EXPECT_EQ(toasts().size(), 1u);
  }
}

TEST_F(StorageUse, AGiftBoxNeedsRoomForItsContentsAndGivesThemBound) {
  // Box 48 holds five potions of item 17, which fill a new slot: a full bag refuses it.
  openBag(bagPlayer(10, {{{48, 1}}, {}, {}, {}, {}, {}}, 1));
  EXPECT_FALSE(use());
  EXPECT_EQ(toasts(), std::vector<std::string>{text("storageFullCannotUseCommodity")});
  restart();
  openBag(10, {{{48, 1}}, {}, {}, {}, {}, {}});
  auto request = use();
  ASSERT_TRUE(request);
  answerUse(*request, pb::COMMODITY_PLUS, 0, 17, 5);
  EXPECT_EQ(held(48), 0);
  EXPECT_EQ(held(17), 5);
  EXPECT_TRUE(me().commodities.at(17)->bound);
  EXPECT_EQ(toasts(), std::vector<std::string>{
                          CTools::formatString("playerUseGiftSuccess", goodsName(48), goodsName(17), 5)});
  EXPECT_EQ(strip(), (std::vector<std::pair<int, int>>{{17, 5}}));
}

TEST_F(StorageUse, AGiftBagNeedsItsLevelAndRoomForAllItsContents) {
  // Bag 195: level 10, nine slots of contents.
  openBag(9, {{}, {}, {}, {{195, 1}}, {}, {}});
  EXPECT_FALSE(use());
  EXPECT_EQ(toasts(), std::vector<std::string>{text("requireGiftLevel")});
  restart();
  openBag(bagPlayer(10, {{}, {}, {}, {{195, 1}}, {}, {}}, 9));
  EXPECT_FALSE(use());
  EXPECT_EQ(toasts(), std::vector<std::string>{text("storageFullCannotUseNewPlayerGift")});
  restart();
  openBag(bagPlayer(10, {{}, {}, {}, {{195, 1}}, {}, {}}, 10));
  auto request = use();
  ASSERT_TRUE(request);
  EXPECT_EQ(request->as<pb::PBItemManagementRequest>().operation(), pb::USE_NEWBIE_GIFTBAG);
  EXPECT_EQ(request->as<pb::PBItemManagementRequest>().itemid(), 195);
  answer(*request, pb::USE_NEWBIE_GIFTBAG_RESPONSE);
  const _NewPlayerGiftCfg* row = CConfig::sharedConfig()->getNewPlayerGiftCfg(195);
  EXPECT_EQ(toasts(), std::vector<std::string>{CTools::formatString("playerUseNewPlayerGiftSuccess", row->name)});
  EXPECT_EQ(held(195), 0);
  EXPECT_EQ(held(6), row->item6Count);
  EXPECT_EQ(held(2), row->item2Count);
  EXPECT_EQ(held(8), row->item8Count);
  EXPECT_EQ(me().bagUsed, 9);
}

// Bag 194 gives equipment 131 besides its goods: the piece's id is the server's, so the bag asks
// for the player's record and shows the piece from it.
TEST_F(StorageUse, AGiftBagsExtraEquipmentComesWithTheServersRecord) {
  openBag(10, {{}, {}, {}, {{194, 1}}, {}, {}});
  auto request = use();
  ASSERT_TRUE(request);
  answer(*request, pb::USE_NEWBIE_GIFTBAG_RESPONSE);
  const _NewPlayerGiftCfg* row = CConfig::sharedConfig()->getNewPlayerGiftCfg(194);
  ASSERT_EQ(row->extraItemId, 131);
  EXPECT_EQ(held(194), 0);
  EXPECT_EQ(held(131), 0);
  const int goodsSlots = me().bagUsed;
  auto ask = nextRequest(m_game, pb::PLAYER_INFO_REQUEST);
  ASSERT_TRUE(ask);
  EXPECT_FALSE(ask->as<pb::PBPlayerInfoRequest>().isbriefinfo());
  EXPECT_EQ(ask->as<pb::PBPlayerInfoRequest>().playerid(), me().playerId);
  pb::PBPlayerInfoResponse record;
  *record.mutable_playerinfo() = bagPlayer(10, {});
  record.mutable_playerinfo()->set_playerid(me().playerId);
  addEquipment(*record.mutable_playerinfo(), 131, 777, false);
  answer(*ask, pb::PLAYER_INFO_RESPONSE, 0, &record);
  EXPECT_EQ(held(131), 1);
  EXPECT_EQ(me().bagUsed, goodsSlots + 1);
  ASSERT_EQ(me().equipments.size(), 1u);
  EXPECT_EQ(me().equipments[0]->equipId, 777);
  const auto cells = strip();
  EXPECT_TRUE(std::any_of(cells.begin(), cells.end(), [](const std::pair<int, int>& c) { return c.first == 131; }));
  // The same record again adds nothing.
  m_game.sendPacket(pb::PLAYER_INFO_RESPONSE, &record);
  settle(3);
  EXPECT_EQ(me().equipments.size(), 1u);
}

TEST_F(StorageUse, ACouponGiftBagAndARefusedOne) {
  openBag(10, {{}, {}, {}, {{224, 1}}, {}, {}});
  auto request = use();
  ASSERT_TRUE(request);
  EXPECT_EQ(request->as<pb::PBItemManagementRequest>().operation(), pb::USE_COUPON_GIFTBAG);
  answer(*request, pb::USE_COUPON_GIFTBAG_RESPONSE, pb::BAD_REQUEST);
  const std::string name = CConfig::sharedConfig()->getNewPlayerGiftCfg(224)->name;
  EXPECT_EQ(toasts(), std::vector<std::string>{CTools::formatString("playerUseSpecialGiftFail", name)});
  EXPECT_EQ(held(224), 1);
}

TEST_F(StorageUse, ARefusedUseKeepsTheItem) {
  openBag(10, {{{14, 1}}, {}, {}, {}, {}, {}});
  auto request = use();
  ASSERT_TRUE(request);
  answer(*request, pb::COMMODITY_USAGE_RESPONSE, pb::BAD_REQUEST);
  EXPECT_EQ(toasts(), std::vector<std::string>{text("playerUseCommodityFail")});
  EXPECT_EQ(held(14), 1);
  EXPECT_EQ(me().gold, 1200);
}

TEST_F(StorageUse, ItemsOfNoGroupAndCreatureItemsThroughTheirChooser) {
  openBag(10, {{{22, 1}, {2, 1}}, {{70, 1}}, {}, {}, {}, {}});
  // The lantern has no use: its button is off and a press sends nothing.
  choose(1);
  EXPECT_FALSE(enabled("m_mUse"));
  bag()->useCallback(nullptr);
  settle(2);
  choose(2);
  bag()->useCallback(nullptr);
  settle(2);
  EXPECT_EQ(m_game.countRequests(pb::ITEM_MANAGEMENT_REQUEST), 0);
  // An experience potion goes through the creature chooser, which covers the bag and observes.
  choose(0);
  EXPECT_TRUE(enabled("m_mUse"));
  tap("useCallback");
  settle(2);
  auto* chooser = firstOf<CSpriteChooseLayer>(scene());
  ASSERT_NE(chooser, nullptr);
  EXPECT_EQ(chooser->purpose(), CSpriteChooseLayer::CHOOSE_ITEM_USE_SPRITE);
  EXPECT_EQ(CProtocolClient::sharedProtocolClient()->getObserver(), static_cast<IObserver*>(chooser));
  EXPECT_FALSE(menuEnabled("m_mMenu", bag()));
  EXPECT_EQ(m_game.countRequests(pb::ITEM_MANAGEMENT_REQUEST), 0);
}

}  // namespace
