// The stand-in's answers to the shop, the bag and equipment, over real sockets: buying on every
// shelf, using goods, selling items and pieces, putting pieces on and off, all kept in the
// player's game; and each rule's refusal, which changes nothing.
#include <gtest/gtest.h>

#include "StandinPlayer.h"

namespace {

using namespace runtest;

// A count of 0 leaves the field unset, and a sale without a count sells one item, as the exp
// potion in the first test shows.
pb::PBItemManagementRequest itemRequest(pb::PBItemOperation operation, int itemId, int count = 0) {
  pb::PBItemManagementRequest request;
  request.set_operation(operation);
  request.set_itemid(itemId);
  if (count) request.set_itemcount(count);
  return request;
}

// Names one piece the player owns by its equiptId. Used with FORGE_EQUIPMENT it leaves the item id
// unset, which is how the refusal of a forging without a piece named is brought about.
pb::PBEquiptManagementRequest pieceRequest(pb::PBEquiptOperation operation, int64_t equiptId) {
  pb::PBEquiptManagementRequest request;
  request.set_operation(operation);
  request.set_equiptid(equiptId);
  return request;
}

// Forging names the kind of piece by item id, since the piece itself has no equiptId until the
// server's answer gives it one.
pb::PBEquiptManagementRequest forgeRequest(int itemId) {
  pb::PBEquiptManagementRequest request;
  request.set_operation(pb::FORGE_EQUIPMENT);
  request.set_itemid(itemId);
  return request;
}

// The request carries no size: the server works out the next step from the bag's present capacity.
pb::PBExpandRequest expandRequest() {
  pb::PBExpandRequest request;
  request.set_operation(pb::EXPAND_BAG);
  return request;
}

// Courage badges (goods 10), which every piece of the iron guard suit needs, into the starting bag.
void addBadges(Json::Value& data, int count) {
  // All the badges go into one entry, so they take one bag slot whatever the count. The test with
  // the full bag depends on this.
  Json::Value badges;
  badges["itemId"] = 10;
  badges["itemCount"] = count;
  data["player"]["playerCommodities"].append(badges);
}

// The pointer leads into the given record and is good only while that record is unchanged. Null
// means the player does not own the piece, which is how a sale is checked.
const pb::PBPlayerEquipment* pieceOf(const pb::PBPlayerInfo& player, int64_t equiptId) {
  for (const pb::PBPlayerEquipment& piece : player.playerequipments())
    if (piece.equiptid() == equiptId) return &piece;
  return nullptr;
}

class RunStandinItems : public ::testing::Test {
protected:
  // Each test starts the server itself with its own change to the data. The change runs last, so
  // it can override the level and experience set here.
  void start(const std::function<void(Json::Value&)>& change) {
    ASSERT_FALSE(m_dir.path().empty());
    const std::string data = dataVariant(m_dir.path(), [&](Json::Value& d) {
      // Written for the starting player of level 12.
      d["player"]["level"] = 12;
      d["player"]["exp"] = 11960;
      change(d);
    });
    ASSERT_TRUE(m_server.start(m_dir / "state", m_dir.path(), data)) << m_server.log();
  }
  void TearDown() override { EXPECT_EQ(m_server.stop(), 0) << m_server.log(); }

  // Hides the shared function of the same name so that accepted uses of goods are collected along
  // the way. The inner call must stay qualified, or it would find this member and call itself. A
  // test that needs the replies themselves calls the shared one directly.
  void expectAnswers(StandinPlayer& player, const std::vector<_Asked>& table) {
    for (const pb::PBServerPacket& reply : runtest::expectAnswers(player, table))
      if (reply.payloadtype() == pb::COMMODITY_USAGE_RESPONSE && reply.code() == pb::OK)
        m_vecUsed.push_back(bodyOf<pb::PBCommodityUsageResponse>(reply));
  }

  TempDir m_dir;
  Standin m_server;
  // Holds the accepted uses in the order they were asked, across all calls within one test.
  std::vector<pb::PBCommodityUsageResponse> m_vecUsed;
};

TEST_F(RunStandinItems, BuyingUsingSellingAndWearingAreKeptInTheGame) {
  start([](Json::Value&) {});
  StandinPlayer ann(m_server);
  ASSERT_TRUE(ann.join());
  // A copy, because entering again at the end overwrites ann.player, and the checks compare the
  // two records.
  const pb::PBPlayerInfo before = ann.player;
  using R = pb::PBItemManagementRequest;
  // The order matters in one place: the gift box must be bought before it can be opened. The
  // potion that is drunk and the ores that are sold come from the starting bag.
  expectAnswers(ann, {
      ask<R>("exp potions for coins", pb::ITEM_MANAGEMENT_REQUEST, itemRequest(pb::BUY_COMMODITY, 2),
             pb::COMMODITY_BUY_RESPONSE, pb::OK),
      ask<R>("a gift box for ingots", pb::ITEM_MANAGEMENT_REQUEST, itemRequest(pb::BUY_COMMODITY, 40),
             pb::COMMODITY_BUY_RESPONSE, pb::OK),
      ask<R>("an egg", pb::ITEM_MANAGEMENT_REQUEST, itemRequest(pb::BUY_COMMODITY, 53), pb::COMMODITY_BUY_RESPONSE,
             pb::OK),
      ask<R>("the gift box opened", pb::ITEM_MANAGEMENT_REQUEST, itemRequest(pb::USE_COMMODITY, 40),
             pb::COMMODITY_USAGE_RESPONSE, pb::OK),
      ask<R>("a potion drunk", pb::ITEM_MANAGEMENT_REQUEST, itemRequest(pb::USE_COMMODITY, 17),
             pb::COMMODITY_USAGE_RESPONSE, pb::OK),
      ask<R>("one exp potion sold", pb::ITEM_MANAGEMENT_REQUEST, itemRequest(pb::SELL_ITEM, 2), pb::ITEM_SELL_RESPONSE,
             pb::OK),
      ask<R>("three iron ores sold", pb::ITEM_MANAGEMENT_REQUEST, itemRequest(pb::SELL_ITEM, 70, 3),
             pb::ITEM_SELL_RESPONSE, pb::OK),
      ask("the leather coat put on", pb::EQUIPT_MANAGEMENT_REQUEST, pieceRequest(pb::EQUIP_EQUIPMENT, 900003),
          pb::EQUIPT_EQUIP_RESPONSE, pb::OK),
      ask("the stick taken off", pb::EQUIPT_MANAGEMENT_REQUEST, pieceRequest(pb::UNEQUIP_EQUIPMENT, 900001),
          pb::EQUIPT_UNEQUIP_RESPONSE, pb::OK),
      ask("the helmet at +1 sold", pb::EQUIPT_MANAGEMENT_REQUEST, pieceRequest(pb::SELL_EQUIPMENT, 900004),
          pb::EQUIPT_SELL_RESPONSE, pb::OK),
  });
  // One use for the gift box and one for the potion, in that order. The count is checked first
  // because both entries are indexed below.
  ASSERT_EQ(m_vecUsed.size(), 2u);
  // Opening the box gives goods, five of item 5, while the potion raises the player's health
  // bonus.
  EXPECT_EQ(m_vecUsed[0].effect(), pb::COMMODITY_PLUS);
  EXPECT_EQ(m_vecUsed[0].itemid(), 5);
  EXPECT_EQ(m_vecUsed[0].itemcount(), 5);
  EXPECT_EQ(m_vecUsed[1].effect(), pb::HP_PLUS);
  ASSERT_TRUE(ann.enter());
  const pb::PBPlayerInfo& after = ann.player;
  // Coins: -500 for the potions, +50 and +30 for the sales, +100 +100 for the helmet at +1.
  EXPECT_EQ(after.gold(), before.gold() - 500 + 50 + 30 + 200);
  // The gift box and the egg cost 75 ingots together. The potions were paid for in coins.
  EXPECT_EQ(after.ingots(), before.ingots() - 25 - 50);
  // One bought and one sold, written out so that both steps stay visible although the count ends
  // where it began.
  EXPECT_EQ(itemCountOf(after, 2), itemCountOf(before, 2) + 1 - 1);
  EXPECT_EQ(itemCountOf(after, 40), 0);
  // The same five that the gift box's answer announced, now found in the bag.
  EXPECT_EQ(itemCountOf(after, 5), 5);
  EXPECT_EQ(itemCountOf(after, 17), itemCountOf(before, 17) - 1);
  EXPECT_EQ(after.hpplus(), before.hpplus() + 5);
  EXPECT_EQ(itemCountOf(after, 70), itemCountOf(before, 70) - 3);
  // The egg does not stay in the bag as goods: buying it adds a creature, which is the last in the
  // list.
  EXPECT_EQ(after.sprites_size(), before.sprites_size() + 1);
  EXPECT_EQ(after.sprites(after.sprites_size() - 1).creatureid(), 11);
  // Putting on and taking off only flip the piece's flag, so the stick is still owned. The sold
  // helmet is gone from the record altogether.
  EXPECT_TRUE(pieceOf(after, 900003)->equipt());
  EXPECT_FALSE(pieceOf(after, 900001)->equipt());
  EXPECT_EQ(pieceOf(after, 900004), nullptr);
}

TEST_F(RunStandinItems, EachRuleRefusesWithItsCodeAndChangesNothing) {
  // Nine slots in use of nine (two courage badges added in one); few coins and ingots; a bag of 20
  // to widen.
  start([](Json::Value& d) {
    // Capacity 9 makes the starting bag exactly full once the badges are in. It is also none of
    // the sizes that can be widened, so the same value serves the refused expansion.
    d["player"]["bagCapacity"] = 9;
    addBadges(d, 2);
    // Few enough that goods 29 cannot be paid for in coins, nor goods 4 with the 10 ingots below.
    d["player"]["gold"] = 1000;
    d["player"]["ingots"] = 10;
    // At 50 the health bonus has reached the potion's limit, so the potion is refused for that
    // reason and not because none is held.
    d["player"]["hpPlus"] = 50;
  });
  StandinPlayer ann(m_server);
  ASSERT_TRUE(ann.join());
  const pb::PBPlayerInfo before = ann.player;
  using R = pb::PBItemManagementRequest;
  using E = pb::PBEquiptManagementRequest;
  // Each row is meant to break one rule, and the code shows which. Item 224 appears twice: asked
  // for as a newcomers' bag it is of the wrong group, and as a coupon bag it is of the right group
  // but not held. The four forging rows with an item id fail in turn on the suit, the level, the
  // materials and the bag space. The last has its badges and materials, so only the space can
  // refuse it.
  expectAnswers(ann, {
      ask<R>("goods the table does not hold", pb::ITEM_MANAGEMENT_REQUEST, itemRequest(pb::BUY_COMMODITY, 9999),
             pb::COMMODITY_BUY_RESPONSE, pb::BAD_PARAMETER),
      ask<R>("goods above the coins held", pb::ITEM_MANAGEMENT_REQUEST, itemRequest(pb::BUY_COMMODITY, 29),
             pb::COMMODITY_BUY_RESPONSE, pb::BAD_REQUEST_NOT_ENOUGH_MONEY),
      ask<R>("goods above the ingots held", pb::ITEM_MANAGEMENT_REQUEST, itemRequest(pb::BUY_COMMODITY, 4),
             pb::COMMODITY_BUY_RESPONSE, pb::BAD_REQUEST_NOT_ENOUGH_INGOTS),
      ask<R>("a new stack into a full bag", pb::ITEM_MANAGEMENT_REQUEST, itemRequest(pb::BUY_COMMODITY, 9),
             pb::COMMODITY_BUY_RESPONSE, pb::BAD_REQUEST_NO_BAG_SPACE),
      ask<R>("goods not held", pb::ITEM_MANAGEMENT_REQUEST, itemRequest(pb::USE_COMMODITY, 14),
             pb::COMMODITY_USAGE_RESPONSE, pb::BAD_REQUEST_NOT_ENOUGH_ITEMS),
      ask<R>("goods without a use", pb::ITEM_MANAGEMENT_REQUEST, itemRequest(pb::USE_COMMODITY, 1),
             pb::COMMODITY_USAGE_RESPONSE, pb::BAD_PARAMETER),
      ask<R>("a potion past its limit", pb::ITEM_MANAGEMENT_REQUEST, itemRequest(pb::USE_COMMODITY, 17),
             pb::COMMODITY_USAGE_RESPONSE, pb::BAD_REQUEST_TRIES_LIMIT),
      ask<R>("a quest item not for sale", pb::ITEM_MANAGEMENT_REQUEST, itemRequest(pb::SELL_ITEM, 60),
             pb::ITEM_SELL_RESPONSE, pb::BAD_PARAMETER),
      ask<R>("more ore than held", pb::ITEM_MANAGEMENT_REQUEST, itemRequest(pb::SELL_ITEM, 70, 11),
             pb::ITEM_SELL_RESPONSE, pb::BAD_REQUEST_NOT_ENOUGH_ITEMS),
      ask<R>("a gift bag of another group", pb::ITEM_MANAGEMENT_REQUEST, itemRequest(pb::USE_NEWBIE_GIFTBAG, 224),
             pb::USE_NEWBIE_GIFTBAG_RESPONSE, pb::BAD_PARAMETER),
      ask<R>("a gift bag not held", pb::ITEM_MANAGEMENT_REQUEST, itemRequest(pb::USE_COUPON_GIFTBAG, 224),
             pb::USE_COUPON_GIFTBAG_RESPONSE, pb::BAD_REQUEST_NOT_ENOUGH_ITEMS),
      ask("a bag that is not 20, 25 or 30", pb::EXPAND_REQUEST, expandRequest(), pb::EXPAND_BAG_RESPONSE,
          pb::BAD_REQUEST_STATE),
      ask<E>("a piece that does not exist", pb::EQUIPT_MANAGEMENT_REQUEST, pieceRequest(pb::EQUIP_EQUIPMENT, 1),
             pb::EQUIPT_EQUIP_RESPONSE, pb::BAD_PARAMETER_ID_NOT_EXSIT),
      ask<E>("a worn piece sold", pb::EQUIPT_MANAGEMENT_REQUEST, pieceRequest(pb::SELL_EQUIPMENT, 900001),
             pb::EQUIPT_SELL_RESPONSE, pb::BAD_REQUEST_STATE),
      ask<E>("a piece taken off into a full bag", pb::EQUIPT_MANAGEMENT_REQUEST,
             pieceRequest(pb::UNEQUIP_EQUIPMENT, 900001), pb::EQUIPT_UNEQUIP_RESPONSE, pb::BAD_REQUEST_NO_BAG_SPACE),
      ask<E>("a piece not worn taken off", pb::EQUIPT_MANAGEMENT_REQUEST, pieceRequest(pb::UNEQUIP_EQUIPMENT, 900003),
             pb::EQUIPT_UNEQUIP_RESPONSE, pb::BAD_REQUEST_STATE),
      ask<E>("forging without a piece named", pb::EQUIPT_MANAGEMENT_REQUEST,
             pieceRequest(pb::FORGE_EQUIPMENT, 900003), pb::EQUIPT_FORGE_RESPONSE, pb::BAD_PARAMETER),
      ask<E>("forging a piece of no suit the forge lists", pb::EQUIPT_MANAGEMENT_REQUEST, forgeRequest(131),
             pb::EQUIPT_FORGE_RESPONSE, pb::BAD_PARAMETER),
      ask<E>("forging a piece of a suit above the player's level", pb::EQUIPT_MANAGEMENT_REQUEST, forgeRequest(111),
             pb::EQUIPT_FORGE_RESPONSE, pb::BAD_REQUEST_STATE),
      ask<E>("forging without the copper ore", pb::EQUIPT_MANAGEMENT_REQUEST, forgeRequest(104),
             pb::EQUIPT_FORGE_RESPONSE, pb::BAD_REQUEST_NOT_ENOUGH_ITEMS),
      ask<E>("forging into a full bag", pb::EQUIPT_MANAGEMENT_REQUEST, forgeRequest(101), pb::EQUIPT_FORGE_RESPONSE,
             pb::BAD_REQUEST_NO_BAG_SPACE),
  });
  ASSERT_TRUE(ann.enter());
  // Comparing the whole serialized record catches a change in any field, including those no row is
  // about. A failure prints the record as it is now.
  EXPECT_EQ(ann.player.SerializeAsString(), before.SerializeAsString()) << ann.player.DebugString();
}

// The helmet of the iron guard suit from a badge and the starting materials: five iron ores, two hides.
TEST_F(RunStandinItems, ForgingTakesThePiecesMaterialsAndAddsItBound) {
  // One badge is enough for a single helmet, which is what makes the second forging fail.
  start([](Json::Value& d) { addBadges(d, 1); });
  StandinPlayer ann(m_server);
  ASSERT_TRUE(ann.join());
  const pb::PBPlayerInfo before = ann.player;
  const std::vector<pb::PBServerPacket> replies = runtest::expectAnswers(
      ann, {ask("the helmet forged", pb::EQUIPT_MANAGEMENT_REQUEST, forgeRequest(101), pb::EQUIPT_FORGE_RESPONSE, pb::OK),
            ask("a second one without a badge", pb::EQUIPT_MANAGEMENT_REQUEST, forgeRequest(101),
                pb::EQUIPT_FORGE_RESPONSE, pb::BAD_REQUEST_NOT_ENOUGH_ITEMS)});
  ASSERT_EQ(replies.size(), 2u);
  const auto forged = bodyOf<pb::PBEquiptForgeResponse>(replies[0]);
  EXPECT_EQ(forged.itemid(), 101);
  // The id in the answer belonged to no piece before, so the forging made a new piece and did not
  // alter an owned one.
  EXPECT_EQ(pieceOf(before, forged.equiptid()), nullptr);
  ASSERT_TRUE(ann.enter());
  const pb::PBPlayerInfo& after = ann.player;
  // The materials are taken once. The refused second forging leaves the ores and hides alone
  // although the first had already used up the badge.
  EXPECT_EQ(itemCountOf(after, 10), 0);
  EXPECT_EQ(itemCountOf(after, 70), itemCountOf(before, 70) - 5);
  EXPECT_EQ(itemCountOf(after, 72), itemCountOf(before, 72) - 2);
  const pb::PBPlayerEquipment* piece = pieceOf(after, forged.equiptid());
  ASSERT_NE(piece, nullptr);
  EXPECT_EQ(piece->itemid(), 101);
  // A forged piece arrives bound, not worn and without reinforcement.
  EXPECT_TRUE(piece->binded());
  EXPECT_FALSE(piece->equipt());
  EXPECT_EQ(piece->reinforementlevel(), 0);
  // Exactly one more piece, so the refused request added none.
  EXPECT_EQ(after.playerequipments_size(), before.playerequipments_size() + 1);
}

TEST_F(RunStandinItems, TheBagWidensAtTwentyTwentyFiveAndThirty) {
  start([](Json::Value& d) {
    d["player"]["bagCapacity"] = 20;
    // The exact price of the three steps together, so the player ends with none left.
    d["player"]["ingots"] = 800;
  });
  StandinPlayer ann(m_server);
  ASSERT_TRUE(ann.join());
  // The same request three times takes the bag from 20 to 25, then 30, then 40, because each step
  // starts from the capacity the last one left.
  for (int i = 0; i < 3; ++i) expectAnswers(ann, {ask("widen", pb::EXPAND_REQUEST, expandRequest(), pb::EXPAND_BAG_RESPONSE, pb::OK)});
  // By now the ingots are used up too, but the answer is about the bag's state, not the money: 40
  // is the largest size.
  expectAnswers(ann, {ask("past 40", pb::EXPAND_REQUEST, expandRequest(), pb::EXPAND_BAG_RESPONSE, pb::BAD_REQUEST_STATE)});
  ASSERT_TRUE(ann.enter());
  EXPECT_EQ(ann.player.bagcapacity(), 40);
  EXPECT_EQ(ann.player.ingots(), 0);
}

}  // namespace
