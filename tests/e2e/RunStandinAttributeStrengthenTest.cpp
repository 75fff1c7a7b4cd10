// The stand-in's answers to attribute strengthening and the quick battle, over real sockets: an
// attribute rises one level for the strengthen table's coins and item (up to level 35), shortages
// and unknown creatures or attributes are refused; a quick battle costs a free one, else a scroll,
// else the scroll's price; each refusal changes nothing and what is answered OK is kept.
#include <gtest/gtest.h>

#include "StandinPlayer.h"

namespace {

using namespace runtest;

const int kRune = 6;
const int kScroll = 34;

_Asked strengthen(const char* what, int spriteIndex, int attribute, pb::PBResponseCode code) {
  pb::PBSpriteManagementRequest request;
  request.set_operation(pb::ENFORCE);
  request.set_spriteindex(spriteIndex);
  if (attribute >= 0) request.set_attributetype(static_cast<pb::PBAttributeType>(attribute));
  return ask(what, pb::SPRITE_MANAGEMENT_REQUEST, request, pb::SPRITE_ENFORCE_RESPONSE, code);
}

_Asked quickBattle(const char* what, pb::PBResponseCode code) {
  return {what, pb::QUICK_BATTLE_REQUEST, std::string(), pb::BAD_REQUEST_RESPONSE, code};
}

class RunStandinAttributeStrengthen : public StandinVariantTest {};

// Level 1 costs 500 coins and one rune, level 2 1,000 coins and one rune; level 35 17,500 and eight.
TEST_F(RunStandinAttributeStrengthen, AnAttributeRisesALevelForTheTablesCoinsAndItem) {
  start([](Json::Value& d) {
    d["player"]["gold"] = 2100;
    d["player"]["playerCommodities"].append(goods(kRune, 2));
    d["player"]["sprites"][1]["enforceLevelAg"] = 35;
  });
  StandinPlayer ann(m_server);
  ASSERT_TRUE(ann.join());
  expectAnswers(ann, {
      strengthen("attack of the first creature", 0, pb::ATTRIBUTE_ATK, pb::OK),
      strengthen("attack again", 0, pb::ATTRIBUTE_ATK, pb::OK),
      strengthen("without runes", 0, pb::ATTRIBUTE_HP, pb::BAD_REQUEST_NOT_ENOUGH_ITEMS),
      strengthen("agility at the top level", 1, pb::ATTRIBUTE_AG, pb::BAD_REQUEST_STATE),
      strengthen("a creature the player lacks", 9, pb::ATTRIBUTE_HP, pb::BAD_PARAMETER_ID_NOT_EXSIT),
      strengthen("no attribute named", 0, -1, pb::BAD_PARAMETER),
  });
  ASSERT_TRUE(ann.enter());
  EXPECT_EQ(ann.player.sprites(0).enforcelevelatk(), 2);
  EXPECT_EQ(ann.player.sprites(0).enforceleveldef(), 0);
  EXPECT_EQ(ann.player.sprites(0).enforcelevelhp(), 0);
  EXPECT_EQ(ann.player.gold(), 600);
  EXPECT_EQ(itemCountOf(ann.player, kRune), 0);
}

TEST_F(RunStandinAttributeStrengthen, TooFewCoinsAreRefusedBeforeTheItem) {
  start([](Json::Value& d) { d["player"]["gold"] = 499; });
  StandinPlayer ann(m_server);
  ASSERT_TRUE(ann.join());
  expectAnswers(ann, {strengthen("one coin short, no rune", 0, pb::ATTRIBUTE_MP, pb::BAD_REQUEST_NOT_ENOUGH_MONEY)});
  ASSERT_TRUE(ann.enter());
  EXPECT_EQ(ann.player.gold(), 499);
  EXPECT_EQ(ann.player.sprites(0).enforcelevelmp(), 0);
}

// The scroll sells for 500 coins.
TEST_F(RunStandinAttributeStrengthen, AQuickBattleCostsAFreeOneThenAScrollThenThePrice) {
  start([](Json::Value& d) {
    d["player"]["remainFreeQuickBattleCount"] = 1;
    d["player"]["gold"] = 700;
    d["player"]["playerCommodities"].append(goods(kScroll, 1));
  });
  StandinPlayer ann(m_server);
  ASSERT_TRUE(ann.join());
  expectAnswers(ann, {
      quickBattle("the free one", pb::OK),
      quickBattle("the scroll", pb::OK),
      quickBattle("the price", pb::OK),
      quickBattle("too few coins", pb::BAD_REQUEST_NOT_ENOUGH_MONEY),
  });
  ASSERT_TRUE(ann.enter());
  EXPECT_EQ(ann.player.remainfreequickbattlecount(), 0);
  EXPECT_EQ(itemCountOf(ann.player, kScroll), 0);
  EXPECT_EQ(ann.player.gold(), 200);
}

}  // namespace
