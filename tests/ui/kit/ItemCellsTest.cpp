// The item and equipment cells: what each kind shows (picture folder, count or level), blank
// cells, the worn slots' own pictures, selection on disabled buttons and where a press goes.
#include "CConfig.h"
#include "CConstants.h"
#include "CHomeLayer.h"
#include "CItemChooseLayer.h"
#include "CMyEquipButtonLayer.h"
#include "CMyItemButtonLayer.h"
#include "CPbModel.h"
#include "HomeTestKit.h"
#include "eng/FileUtils.h"
#include "eng/Texture.h"

using namespace hometest;

namespace {

struct ItemCase {
  const char* name;
  int kind;
  // Stays 0 in the equipment rows, since the piece itself carries the id there.
  int itemId;
  int count;
  int level;  // the piece's reinforcement level (equipment)
  const char* picture;  // null: blank cell
  // Compared only in rows with a picture; a blank row's empty string is not checked.
  const char* label;
  // Kept apart from the text because a hidden label still holds it: a single item reads "x1" and
  // an unreinforced piece "+ 0", both unseen.
  bool labelShown;
};

class ItemCells : public HomeFlowTest {
protected:
  void SetUp() override {
    HomeFlowTest::SetUp();
    // The home has to run first, as the cases hand it to the cells as their owner.
    enterHome(player(10));
  }
};

TEST_F(ItemCells, EachKindShowsItsPictureAndCount) {
  // Two things make a cell blank: no kind, even with a valid id, or id 0 in a kind that is looked
  // up by id. The equipment rows also pass id 0 and are not blank, because their picture comes
  // from piece 101.
  const ItemCase cases[] = {
      {"goods x1", CConstants::ITEM_TYPE_GOODS, 2, 1, 0, "props/props_exp1.png", "x1", false},
      {"goods x2", CConstants::ITEM_TYPE_GOODS, 2, 2, 0, "props/props_exp1.png", "x2", true},
      {"creature goods", CConstants::ITEM_TYPE_GOODS, 53, 1, 0, "sprite/pet_11_s.png", "x1", false},
      {"gift box", CConstants::ITEM_TYPE_GOODS, 40, 3, 0, "shop/box_5.png", "x3", true},
      {"quest item", CConstants::ITEM_TYPE_QUEST, 61, 4, 0, "props/quest_core.png", "x4", true},
      {"material", CConstants::ITEM_TYPE_MATERIAL, 70, 20, 0, "props/mat_iron.png", "x20", true},
      {"gift bag", CConstants::ITEM_TYPE_GIFT, 194, 1, 0, "shop/gift_newbie.png", "x1", false},
      {"piece +0", CConstants::ITEM_TYPE_EQUIP, 0, 1, 0, "equip/equip_101.png", "+ 0", false},
      {"piece +3", CConstants::ITEM_TYPE_EQUIP, 0, 1, 3, "equip/equip_101.png", "+ 3", true},
      {"no kind", CConstants::ITEM_TYPE_NONE, 2, 1, 0, nullptr, "", false},
      {"id 0", CConstants::ITEM_TYPE_GOODS, 0, 1, 0, nullptr, "", false},
  };
  for (const ItemCase& c : cases) {
    SCOPED_TRACE(c.name);
    _PlayerEquipment piece;
    piece.itemId = 101;
    piece.reinforceLevel = c.level;
    // The cell keeps this pointer rather than a copy, as the last check of the loop shows, so the
    // piece must outlive the cell's use. Other kinds get null.
    _PlayerEquipment* equip = c.kind == CConstants::ITEM_TYPE_EQUIP ? &piece : nullptr;
    CMyItemButtonLayer* cell = CMyItemButtonLayer::layer(home(), c.kind, c.itemId, c.count, equip);
    ASSERT_NE(cell, nullptr);
    EXPECT_EQ(cell->getContentSize(), eng::Size(61, 63));
    // A blank cell is more than a missing picture: its button is disabled and its icon hidden as
    // well.
    EXPECT_EQ(cell->getButton()->isEnabled(), c.picture != nullptr);
    EXPECT_EQ(cell->getIcon()->isVisible(), c.picture != nullptr);
    // The expected texture depends on whether the picture file is there; the label text is checked
    // the same way in both branches.
    if (c.picture && eng::FileUtils::get()->isFileExist(c.picture)) {
      // The creature pictures ship.
      EXPECT_EQ(cell->getIcon()->texture(), eng::TextureCache::get()->addImage(c.picture));
      EXPECT_EQ(cell->getCountLabel()->getString(), c.label);
    } else if (c.picture) {
      // The shipped resources hold no item pictures: the cell asked for the file, then showed
      // the placeholder.
      EXPECT_TRUE(logged(std::string("TextureCache: cannot read ") + c.picture));
      EXPECT_EQ(cell->getIcon()->texture(), eng::TextureCache::get()->placeholder());
      EXPECT_EQ(cell->getCountLabel()->getString(), c.label);
    }
    EXPECT_EQ(cell->getCountLabel()->isVisible(), c.labelShown);
    EXPECT_EQ(cell->getItemType(), c.kind);
    EXPECT_EQ(cell->getItemCount(), c.count);
    EXPECT_EQ(cell->getEquipInfo(), equip);
  }
}

TEST_F(ItemCells, AnIdNoTableHoldsShowsThePlaceholderAndLogsOnce) {
  CMyItemButtonLayer* first = CMyItemButtonLayer::layer(home(), CConstants::ITEM_TYPE_GOODS, 9999, 2, nullptr);
  CMyItemButtonLayer* second = CMyItemButtonLayer::layer(home(), CConstants::ITEM_TYPE_GOODS, 9999, 1, nullptr);
  // Unlike id 0, an unknown id does not blank the cell: it stays enabled and shows the
  // placeholder.
  EXPECT_TRUE(first->getButton()->isEnabled());
  EXPECT_EQ(first->getIcon()->texture(), eng::TextureCache::get()->placeholder());
  EXPECT_EQ(second->getIcon()->texture(), eng::TextureCache::get()->placeholder());
  // Two cells were made for the same id, so a count of 1 shows that the second lookup did not log
  // again.
  EXPECT_EQ(harness().log().count("no GoodsShelves row for item 9999"), 1);
}

TEST_F(ItemCells, SelectionShowsAlsoOnADisabledItemCellButNotOnADisabledEquipmentCell) {
  CMyItemButtonLayer* blank = CMyItemButtonLayer::layer(home(), CConstants::ITEM_TYPE_NONE, 0, 0, nullptr);
  blank->setItemSelected(true);
  // The button is disabled here, since the cell has no kind, and it still takes the selected look.
  EXPECT_TRUE(blank->getButton()->isSelected());
  CMyEquipButtonLayer* empty = CMyEquipButtonLayer::layer(home(), 2, true, false, nullptr);
  empty->setEquipSelected(true);
  // The equipment cell ignores the same call while it is empty, so a caller cannot rely on the two
  // cell classes behaving alike.
  EXPECT_FALSE(empty->getButton()->isSelected());
}

TEST_F(ItemCells, EquipmentCellsShowThePieceOrTheSlotsPicture) {
  _PlayerEquipment piece;
  piece.itemId = 104;
  piece.reinforceLevel = 3;
  CMyEquipButtonLayer* held = CMyEquipButtonLayer::layer(home(), 3, true, true, &piece);
  EXPECT_EQ(held->getTag(), 3);
  EXPECT_EQ(held->getEquipType(), 3);
  EXPECT_TRUE(held->isAvaliableSelelcted());
  EXPECT_EQ(held->getLevelLabel()->getString(), "+ 3");
  EXPECT_TRUE(held->getLevelLabel()->isVisible());
  piece.reinforceLevel = 0;
  // The same piece, now at level 0, is handed over again; the level label hides just as it does
  // for an item cell's "+ 0".
  held->updateEquip(3, true, &piece);
  EXPECT_FALSE(held->getLevelLabel()->isVisible());

  // This cell and the package cell below differ only in the first flag. Both are empty and of type
  // 2, but the worn slot shows its own trousers picture while the package cell shows nothing.
  CMyEquipButtonLayer* wornEmpty = CMyEquipButtonLayer::layer(home(), 2, true, false, nullptr);
  EXPECT_FALSE(wornEmpty->isAvaliableSelelcted());
  EXPECT_TRUE(wornEmpty->getIcon()->isVisible());
  EXPECT_EQ(wornEmpty->getIcon()->displayFrameName(), "personal_label_trousers.png");
  CMyEquipButtonLayer* packageEmpty = CMyEquipButtonLayer::layer(home(), 2, false, false, nullptr);
  EXPECT_FALSE(packageEmpty->isAvaliableSelelcted());
  EXPECT_FALSE(packageEmpty->getIcon()->isVisible());

  // Clearing also drops the worn flag, so the cell does not fall back to a slot picture the way an
  // empty worn cell does. The tag goes from 3 to -1, which keeps it apart from type 0.
  held->clearEquip();
  EXPECT_EQ(held->getTag(), -1);
  EXPECT_EQ(held->getEquipInfo(), nullptr);
  EXPECT_FALSE(held->isAvaliableSelelcted());
  EXPECT_FALSE(held->isWorn());
  EXPECT_FALSE(held->getIcon()->isVisible());
}

// A screen that makes cells and answers none of their owners' interfaces.
class Stranger : public eng::Layer {
public:
  static Stranger* create() { return CUiTools::createNode<Stranger>(); }
};

TEST_F(ItemCells, APressReachesOnlyAnOwnerThatTakesIt) {
  Stranger* stranger = Stranger::create();
  home()->addChild(stranger);
  CMyItemButtonLayer* cell = CMyItemButtonLayer::layer(stranger, CConstants::ITEM_TYPE_GOODS, 2, 1, nullptr);
  stranger->addChild(cell);
  CMyEquipButtonLayer* equip = CMyEquipButtonLayer::layer(stranger, 0, false, false, nullptr);
  stranger->addChild(equip);
  settle(1);
  tapNode(cell->getButton());
  // The callbacks are also called directly with no sender. That runs the equipment cell's handler
  // although the cell holds no piece, and shows that neither handler needs the sender.
  cell->itemCallback(nullptr);
  equip->equipCallback(nullptr);
  settle(1);
  // The owner implements no callback interface, so the presses must end without opening a screen.
  EXPECT_EQ(screen(), "CHomeLayer");
}

TEST_F(ItemCells, TheItemChooserIsMadeOfItemCellsByDefault) {
  CItemChooseLayer* chooser = CUiTools::readLayer<CItemChooseLayer>(
      CItemChooseLayer::CCBI, {{"CItemChooseLayer", CItemChooseLayerLoader::loader()}}, home());
  ASSERT_NE(chooser, nullptr);
  home()->addChild(chooser);
  // Added before updateRquire, which fills the chooser from the items held at that moment. One
  // stack of three gives one cell reading "x3", not three cells.
  CPbModel::sharedPbModel()->addItem(2, 3, false);
  chooser->updateRquire(home(), CItemChooseLayer::CHOOSE_CHAT_ITEM, 0, 0);
  settle(1);
  // Plain pointers into the chooser's tree: they must not be used after the tap below, which
  // closes the chooser.
  std::vector<CMyItemButtonLayer*> cells = allOf<CMyItemButtonLayer>(chooser);
  ASSERT_EQ(cells.size(), 1u);
  EXPECT_EQ(cells[0]->getItemId(), 2);
  EXPECT_EQ(cells[0]->getCountLabel()->getString(), "x3");
  tapNode(cells[0]->getButton());
  settle(1);
  // The chooser took the press (its owner here takes no item link) and closed.
  EXPECT_EQ(firstOf<CItemChooseLayer>(home()), nullptr);
}

}  // namespace
