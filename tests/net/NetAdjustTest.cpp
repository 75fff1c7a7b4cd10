// Local adjustments of the player record, against the shipped item and equipment tables.
#include <gtest/gtest.h>

#include <vector>

#include "CConstants.h"
#include "CTools.h"
#include "NetTestSupport.h"

namespace {

namespace pb = com::brisvale::vesko::zav::protocol;

constexpr int kGoods = 1;       // stack of 99
constexpr int kMaterial = 70;   // 20 a slot
constexpr int kQuestItem = 60;  // 20 a slot
constexpr int kGift = 194;      // one a slot
constexpr int kUnknown = 999999;
constexpr int kSuit = 140;      // pieces 101 to 105

// Every test starts with a new, empty player record handed to the model's player slot. Tests
// change it through model and read the result through player. Once a test has erased
// MODEL_PLAYER_INFO it checks through model only, because player is a bare copy of the pointer and
// is not reset.
class NetAdjust : public ::testing::Test {
protected:
  void SetUp() override {
    nettest::loadTables();
    nettest::freshClient();
    model = CPbModel::sharedPbModel();
    player = new _PlayerInfo();
    model->setData(CPbModel::MODEL_PLAYER_INFO, player);
  }
  void TearDown() override { nettest::tearDownClient(); }

  // The worn flag is set before addEquipment(), because that call decides from it whether the
  // piece takes a bag slot. The piece is handed over to the model, and the tests never delete it.
  // Two pieces of one itemId need different equipIds, since subEquipment() takes both numbers.
  _PlayerEquipment* own(int itemId, int64_t equipId, bool worn) {
    _PlayerEquipment* piece = new _PlayerEquipment();
    piece->itemId = itemId;
    piece->equipId = equipId;
    piece->equipped = worn;
    model->addEquipment(piece);
    return piece;
  }
  // Two equipment ids for the same body slot, outside every suit.
  static std::vector<int> sameSlotPieces() {
    std::vector<int> found;
    CConfig* config = CConfig::sharedConfig();
    for (int id = 1; id < 1000 && found.size() < 2; ++id) {
      const _EquipmentDataCfg* row = config->getEquipmentDataCfg(id);
      // Suit pieces are left out so that swapping the two found pieces cannot also reveal or hide
      // a suit skill.
      if (!row || row->equipPart == 0 || CTools::getEquipSuitData(id)) continue;
      // The first id accepted fixes the body slot and later ids must match it. With parts 2, 1, 2
      // at ids 3, 5, 8 the result is 3 and 8. If no partner turns up the list stays short, so
      // callers must check its size.
      if (!found.empty() && config->getEquipmentDataCfg(found[0])->equipPart != row->equipPart) continue;
      found.push_back(id);
    }
    return found;
  }

  CPbModel* model = nullptr;
  _PlayerInfo* player = nullptr;
};

TEST_F(NetAdjust, TheShippedTablesKnowTheItemsOfTheseTests) {
  CConfig* config = CConfig::sharedConfig();
  // This one is an ASSERT because the next line reads through the row.
  ASSERT_NE(config->getGoodsShelvesCfg(kGoods), nullptr);
  EXPECT_EQ(config->getGoodsShelvesCfg(kGoods)->stackSize, 99);
  EXPECT_NE(config->getEquipmentMaterialCfg(kMaterial), nullptr);
  EXPECT_NE(config->getQuestsCfg(kQuestItem), nullptr);
  EXPECT_NE(config->getNewPlayerGiftCfg(kGift), nullptr);
  EXPECT_NE(config->getEquipmentDataCfg(kSuit), nullptr);
}

TEST_F(NetAdjust, ItemsFillStackSlots) {
  struct Step {
    int itemId;
    int count;
    int held;      // count held afterwards
    int bagAdded;  // bag slots the step added
  };
  // The steps share one player, so each builds on those before it. 25 materials at 20 a slot open
  // two slots, 15 more fill both to 40, and one more opens a third. Gifts take a slot each, an
  // unknown item is not held at all, and adding zero leaves the 98 goods alone.
  const Step steps[] = {
      {kMaterial, 25, 25, 2}, {kMaterial, 15, 40, 0}, {kMaterial, 1, 41, 1},
      {kQuestItem, 20, 20, 1}, {kGift, 3, 3, 3},       {kGoods, 98, 98, 1},
      {kUnknown, 5, 0, 0},     {kGoods, 0, 98, 0},
  };
  for (const Step& step : steps) {
    // bagUsed runs on across all the steps, so only the difference belongs to this one.
    int before = player->bagUsed;
    model->addItem(step.itemId, step.count, true);
    EXPECT_EQ(model->getItemQuantity(step.itemId), step.held) << step.itemId;
    EXPECT_EQ(player->bagUsed - before, step.bagAdded) << step.itemId << " +" << step.count;
  }
  EXPECT_TRUE(player->materials[kMaterial]->bound);
  EXPECT_EQ(player->commodities.count(kUnknown), 0u);
  // addBagSize() answers how many further slots an addition would need. With 98 goods held, one
  // more still fits the stack of 99, while two would make 100 and need a second slot.
  EXPECT_EQ(model->addBagSize(kGoods, 1), 0);
  EXPECT_EQ(model->addBagSize(kGoods, 2), 1);
  EXPECT_EQ(model->addBagSize(kUnknown, 50), 0);
}

TEST_F(NetAdjust, SubtractingEverythingRemovesTheStack) {
  // 40 takes exactly what is held and 45 takes more. Both must end alike: the stack is gone and
  // its two slots are free, with no negative count left behind.
  for (int taken : {40, 45}) {
    model->addItem(kMaterial, 40, false);
    int before = player->bagUsed;
    model->subItem(kMaterial, taken);
    // The entry itself must leave the map, not stay there with a count of zero.
    EXPECT_EQ(player->materials.count(kMaterial), 0u) << taken;
    EXPECT_EQ(before - player->bagUsed, 2) << taken;
  }
  model->subItem(kMaterial, 1);  // not held: nothing
  EXPECT_EQ(player->bagUsed, 0);
}

TEST_F(NetAdjust, BagRoomCountsPartialStacks) {
  player->bagCapacity = 30;
  model->addItem(kMaterial, 10, false);
  // The bag is declared full by hand: the ten materials fill only half of one slot, and that half
  // is all the room left. Ten more reach 20 and fit, an eleventh would need a new slot, and a gift
  // needs one at once.
  player->bagUsed = 30;
  EXPECT_TRUE(model->isBagSizeEnough(kMaterial, 10));
  EXPECT_FALSE(model->isBagSizeEnough(kMaterial, 11));
  EXPECT_FALSE(model->isBagSizeEnough(kGift, 1));
  model->erase(CPbModel::MODEL_PLAYER_INFO);
  EXPECT_FALSE(model->isBagSizeEnough(kMaterial, 1));
  EXPECT_EQ(model->getItemQuantity(kMaterial), 0);
}

TEST_F(NetAdjust, EquipmentQuantityIsWhetherAnyPieceIsOwned) {
  own(101, 1, false);
  own(101, 2, false);
  // Two pieces of item 101 are owned, yet the answer is 1: for equipment the quantity says whether
  // there is a piece, not how many.
  EXPECT_EQ(model->getItemQuantity(101), 1);
  EXPECT_EQ(model->getItemQuantity(102), 0);
}

TEST_F(NetAdjust, OnlyPiecesNotWornTakeABagSlot) {
  _PlayerEquipment* worn = own(101, 1, true);
  EXPECT_EQ(player->bagUsed, 0);
  _PlayerEquipment* loose = own(102, 2, false);
  EXPECT_EQ(player->bagUsed, 1);
  model->getOffEquip(loose);  // not worn: nothing changes
  EXPECT_EQ(player->bagUsed, 1);
  // Taking a worn piece off moves it into the bag, so the count goes from 1 to 2, and putting it
  // on again brings it back to 1.
  model->getOffEquip(worn);
  EXPECT_EQ(player->bagUsed, 2);
  model->putOnEquip(worn);
  model->putOnEquip(worn);  // worn already: no second slot freed
  EXPECT_EQ(player->bagUsed, 1);
  // This piece is worn at this point and holds no bag slot, so removing it frees none. The loose
  // one removed next gives back the last slot.
  model->subEquipment(101, 1);
  EXPECT_EQ(player->bagUsed, 1);
  model->subEquipment(102, 2);
  EXPECT_EQ(player->bagUsed, 0);
  EXPECT_TRUE(player->equipments.empty());
  model->addEquipment(static_cast<_PlayerEquipment*>(nullptr));
}

TEST_F(NetAdjust, PuttingOnAPieceTakesOffTheOneInItsSlot) {
  std::vector<int> weapons = sameSlotPieces();
  ASSERT_EQ(weapons.size(), 2u);
  _PlayerEquipment* old = own(weapons[0], 1, true);
  _PlayerEquipment* fresh = own(weapons[1], 2, false);
  // Only the fresh piece is in the bag here. The swap takes it out and puts the old one in, so the
  // count must come out the same.
  int before = player->bagUsed;
  model->putOnEquip(fresh);
  EXPECT_FALSE(old->equipped);
  EXPECT_TRUE(fresh->equipped);
  EXPECT_EQ(player->bagUsed, before);
}

TEST_F(NetAdjust, CompletingASuitRevealsItsSkillAndBreakingItHidesIt) {
  const _EquipmentDataCfg* suit = CConfig::sharedConfig()->getEquipmentDataCfg(kSuit);
  ASSERT_NE(suit, nullptr);
  int skill = CTools::getEquipSuitSkillId(suit);
  ASSERT_GT(skill, 0);
  std::vector<_PlayerEquipment*> pieces;
  // A member id of zero is an unused place in the suit and is skipped. The item id doubles as the
  // equipId, which keeps the pieces apart.
  for (int id : {suit->memberId1, suit->memberId2, suit->memberId3, suit->memberId4, suit->memberId5}) {
    if (id) pieces.push_back(own(id, id, false));
  }
  // All pieces but the last go on, and an incomplete suit must give no skill yet. Writing i + 1 <
  // size() keeps the unsigned arithmetic from wrapping if the list is empty.
  for (size_t i = 0; i + 1 < pieces.size(); ++i) model->putOnEquip(pieces[i]);
  EXPECT_TRUE(player->skills.empty());
  model->putOnEquip(pieces.back());
  ASSERT_EQ(player->skills.size(), 1u);
  EXPECT_EQ(player->skills[0]->skillId, skill);
  EXPECT_EQ(player->skills[0]->level, 0);
  EXPECT_FALSE(player->skills[0]->hidden);
  EXPECT_FALSE(player->skills[0]->active);

  // The skill is switched on by hand so that the next step can show that breaking the suit also
  // switches it off. The entry stays in the list, only hidden.
  player->skills[0]->active = true;
  model->getOffEquip(pieces.front());
  EXPECT_TRUE(player->skills[0]->hidden);
  EXPECT_FALSE(player->skills[0]->active);
  model->putOnEquip(pieces.front());
  ASSERT_EQ(player->skills.size(), 1u);  // held already: shown again, not added
  EXPECT_FALSE(player->skills[0]->hidden);
}

TEST_F(NetAdjust, RemovingTheForgedPieceForgetsThePointer) {
  _PlayerEquipment* forged = own(101, 9, false);
  // The forged slot points at a piece the player holds. If removing the piece did not clear the
  // slot, the slot would go on pointing at something no longer owned.
  model->setData(CPbModel::MODEL_FORGED_EQUIPMENT, forged);
  model->subEquipment(101, 9);
  EXPECT_EQ(model->getData(CPbModel::MODEL_FORGED_EQUIPMENT), nullptr);
}

TEST_F(NetAdjust, CreaturesMoveUpWhenOneIsRemoved) {
  for (int id = 0; id < 5; ++id) {
    pb::PBSpriteInfo sprite;
    sprite.set_creatureid(id);
    model->addSprite(&sprite);
  }
  model->addSprite(nullptr);
  // subSprite() takes a position, not a creature id. Removing position 2 from 0, 1, 2, 3, 4 leaves
  // 0, 1, 3, 4, so creature 3 now stands at position 2, and positions 4 and -1 match nothing.
  model->subSprite(2);
  model->subSprite(4);   // past the end now
  model->subSprite(-1);
  ASSERT_EQ(player->sprites.size(), 4u);
  EXPECT_EQ(player->sprites[2]->creatureId, 3);
}

TEST_F(NetAdjust, QuestsAreRemovedByIdFirstMatchOnly) {
  // Id 4 appears twice around a 5. One removal takes the first 4 and leaves 5, 4 in that order,
  // and id 9 finds nothing.
  for (int id : {4, 5, 4}) {
    _PlayerQuest* quest = new _PlayerQuest();
    quest->questId = id;
    player->quests.push_back(quest);
  }
  model->subQuest(4);
  model->subQuest(9);
  ASSERT_EQ(player->quests.size(), 2u);
  EXPECT_EQ(player->quests[0]->questId, 5);
  EXPECT_EQ(player->quests[1]->questId, 4);
}

TEST_F(NetAdjust, WithoutAPlayerNothingHappens) {
  model->erase(CPbModel::MODEL_PLAYER_INFO);
  model->addItem(kMaterial, 5, false);
  model->subItem(kMaterial, 5);
  model->addEquipment(new _PlayerEquipment());  // freed, not kept
  model->subSprite(0);
  model->subQuest(1);
  model->addPersonSkill(6);
  // With a player, five materials would need one slot. Without one the answer is zero.
  EXPECT_EQ(model->addBagSize(kMaterial, 5), 0);
  EXPECT_EQ(model->player(), nullptr);
}

}  // namespace
