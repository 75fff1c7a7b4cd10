// The bag: opened from the home and the function frame, its strip of cells (widths, stacks,
// order), the details of each kind with its buttons, selling with the coins credited for the
// request answered, the selection kept across a sale, widening the bag, and the worn row.
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "CDialogLayer.h"
#include "CFunctionFrameLayer.h"
#include "CItemQuantityChooseLayer.h"
#include "CNotifyLayer.h"
#include "CProtocolClient.h"
#include "BagTestKit.h"
#include "CHomeLayer.h"
#include "CTools.h"
#include "eng/EditBox.h"
#include "eng/FileUtils.h"
#include "eng/MessageBox.h"

using namespace bagtest;

namespace {

// Adds nothing to BagFlowTest but its own suite name, so the tests below share one fixture's
// helpers and player record. The braces given for Entries read, in order: goods, materials, quest
// items, gift bags, pieces, worn pieces. The first four hold {item id, count}, a piece is {item
// id, level} and a worn piece is an item id alone.
class Storage : public BagFlowTest {};

TEST_F(Storage, OpensFromTheHomeAndTheFunctionFrameWithTheFirstCellChosen) {
  openBag(10, {{{2, 3}}, {}, {}, {}, {}, {}});
  EXPECT_EQ(bag()->getTag(), CStorageLayer::TAG);
  // The capacity line counts used slots, not units: three units of item 2 stack into one cell, so
  // it reads 1/40.
  EXPECT_EQ(label("m_lCapacity"), text("capacity") + ": 1/40");
  EXPECT_EQ(bag()->getSelectedCell(), cell(0));
  EXPECT_EQ(label("m_lName"), "初级经验药水");
  EXPECT_EQ(CProtocolClient::sharedProtocolClient()->getObserver(), bag());
  tap("returnCallback");
  ASSERT_TRUE(pump([&] { return screen() == "CHomeLayer"; }));
  settle(2);
  // Whoever is on screen must be the protocol observer. The bag took that place when it opened, so
  // its return has to hand it back or the home would miss the server's answers.
  EXPECT_EQ(CProtocolClient::sharedProtocolClient()->getObserver(), home());
  tap("CFunctionFrameLayer::packageCallback");
  ASSERT_TRUE(pump([&] { return screen() == "CStorageLayer"; }));
  EXPECT_EQ(bag()->getTag(), CStorageLayer::TAG);
}

// Cells are 66 wide. Seven make 462, while six make only 396 and the content is still 400 wide.
TEST_F(Storage, TheStripIsSixCellsWideAtLeastAndItsArrowsFollowTheCount) {
  for (int count : {6, 7}) {
    SCOPED_TRACE(count);
    restart();
    Entries entries;
    // Id 3 is swapped for 9, so seven cells come from 1, 2, 9, 4, 5, 6, 7. The ids stay distinct,
    // which gives each entry a cell of its own.
    for (int id = 1; id <= count; ++id) entries.goods.push_back({id == 3 ? 9 : id, 1});
    openBag(10, entries);
    EXPECT_EQ(bag()->getCellCount(), count);
    EXPECT_EQ(bag()->getScrollView()->getContentSize().width, count == 6 ? 400.0f : 462.0f);
    // The left arrow moves the strip left to reveal later cells, so it is enabled as soon as a
    // seventh cell lies beyond the view. A strip just opened stands at its start, hence the right
    // arrow is off for both counts.
    EXPECT_EQ(enabled("m_mLeft"), count == 7);
    EXPECT_FALSE(enabled("m_mRight"));
  }
}

// The strip goes by kind: gift bags, quest items, goods, pieces, materials. Goods 17 is entered
// before 4 but shown after it. A count is cut into whole stacks and a rest, so 45 at 20 to a stack
// gives 20, 20 and 5, while 194 takes one cell per unit. The worn 102 has no cell.
TEST_F(Storage, StacksAreCutByTheirSizeInTheBagsOrder) {
  Entries entries;
  entries.giftBags = {{194, 3}};
  entries.questItems = {{61, 21}};
  entries.goods = {{17, 45}, {4, 50}};
  entries.materials = {{70, 45}};
  entries.pieces = {{101, 0}};
  entries.worn = {102};
  openBag(10, entries);
  const std::vector<std::pair<int, int>> expected = {
      {194, 1}, {194, 1}, {194, 1}, {61, 20}, {61, 1}, {4, 50}, {17, 20}, {17, 20},
      {17, 5},  {101, 1}, {70, 20}, {70, 20}, {70, 5}};
  EXPECT_EQ(strip(), expected);
  EXPECT_EQ(bag()->getCellCount(), 13);
}

TEST_F(Storage, MoreEntriesThanUsedSlotsShowTheSlotsOnly) {
  // Goods the table does not hold take no slot in the count but are in the record.
  openBag(10, {{{9999, 3}, {2, 1}}, {}, {}, {}, {}, {}});
  // The record holds two goods entries but only one used slot. The slot count wins, so the strip
  // stops at one cell and the mismatch is logged.
  EXPECT_EQ(bag()->getCellCount(), 1);
  EXPECT_EQ(strip().size(), 1u);
  EXPECT_TRUE(logged("bag item size erro"));
}

// A full bag: the cells near the view are built when it opens, the others once the strip comes
// near them, each at its slot's place and working as the first ones do.
TEST_F(Storage, AFullBagBuildsTheCellsNearTheViewAndTheOthersAsTheStripComesNear) {
  const int far = 200;
  const float width = CStorageLayer::CELL_WIDTH;
  // 20 units to a stack times 300 gives exactly 300 cells, well within the capacity of 500.
  openBag(10, {{}, {{70, 20 * 300}}, {}, {}, {}, {}}, 500);
  ASSERT_EQ(bag()->getCellCount(), 300);
  const int near = CStorageLayer::CELLS_SHOWN + CStorageLayer::CELLS_AROUND;
  const auto& cells = bag()->getCells();
  // At offset 0 the cells 0 to near are built, which is near + 1 of them. The list itself has an
  // entry for each of the 300 slots, null where no cell has been built yet.
  EXPECT_EQ(std::count_if(cells.begin(), cells.end(), [](auto* c) { return c != nullptr; }), near + 1);
  EXPECT_NE(cell(near), nullptr);
  EXPECT_EQ(cell(near + 1), nullptr);
  choose(0);
  // Every slot holds item 70, so the name read here must come back when the far cell is chosen.
  const std::string name = label("m_lName");
  // Dragged far down the strip while a dialog holds the menus: the cells come as the menus are.
  bag()->setMenuEnable(false);
  // Content offsets are negative to the right: minus the width times 200 puts cell 200 at the
  // view's left edge.
  bag()->getScrollView()->setContentOffset(eng::Point(-width * far, 0));
  ASSERT_NE(cell(far), nullptr);
  EXPECT_NE(cell(far - CStorageLayer::CELLS_AROUND), nullptr);
  // Scrolling away only adds cells; those already built stay.
  EXPECT_NE(cell(0), nullptr);
  EXPECT_EQ(cell(far)->getPositionX(), width * far);
  EXPECT_EQ(cell(far)->fileId(), "item70");
  auto* menu = dynamic_cast<eng::Menu*>(cell(far)->getButton()->getParent());
  ASSERT_NE(menu, nullptr);
  // A cell built while the menus are locked must start locked too, or it could be pressed behind
  // the dialog.
  EXPECT_FALSE(menu->isEnabled());
  bag()->setMenuEnable(true);
  EXPECT_TRUE(menu->isEnabled());
  choose(far);
  EXPECT_EQ(bag()->getSelectedIndex(), far);
  EXPECT_EQ(label("m_lName"), name);
  // A new record rebuilds the strip where it was: the chosen slot and the cells near the view.
  deliverEnterGame(std::make_unique<pb::PBPlayerInfo>(bagPlayer(10, {{}, {{70, 20 * 300}}, {}, {}, {}, {}}, 500)).get(),
                   false, false);
  settle(2);
  // Both the offset and the chosen index survive the rebuild, though the cell objects are new.
  EXPECT_EQ(bag()->getScrollView()->getContentOffset().x, -width * far);
  ASSERT_NE(cell(far), nullptr);
  EXPECT_EQ(bag()->getSelectedCell(), cell(far));
  // Unlike the drag, a rebuild starts from nothing and builds only around the kept offset, so the
  // first cell is absent.
  EXPECT_EQ(cell(0), nullptr);
}

// One entry and what its details must show. equipPanel tells which of the two panels is visible,
// and with it which price label is read. priceLine is only the number; the test adds the words
// around it. A price of "0" is still shown, whereas null means the line is hidden.
struct PanelCase {
  const char* name;
  Entries entries;
  bool equipPanel;
  bool use, sell, strengthen;
  const char* priceLine;  // null: hidden
};

TEST_F(Storage, EachKindShowsItsDetailsAndButtons) {
  // In each row the sell button and the price line go together: what cannot be sold shows no
  // price. The piece at level 3 reads 400, its table price of 100 plus 300 for its levels.
  const PanelCase cases[] = {
      {"quest item, not for sale", {{}, {}, {{60, 1}}, {}, {}, {}}, false, false, false, false, nullptr},
      {"quest item for sale", {{}, {}, {{61, 1}}, {}, {}, {}}, false, false, true, false, "0"},
      {"potion", {{{17, 1}}, {}, {}, {}, {}, {}}, false, true, true, false, "0"},
      {"lantern", {{{22, 1}}, {}, {}, {}, {}, {}}, false, false, true, false, "10"},
      {"material", {{}, {{74, 1}}, {}, {}, {}, {}}, false, false, true, false, "50"},
      {"gift bag", {{}, {}, {}, {{195, 1}}, {}, {}}, false, true, false, false, nullptr},
      {"piece at level 3", {{}, {}, {}, {}, {{101, 3}}, {}}, true, false, true, true, "400"},
  };
  for (const PanelCase& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh start per row leaves the entry as the bag's only cell, which is chosen on opening,
    // so no tap is needed before reading the details.
    restart();
    openBag(10, c.entries);
    EXPECT_EQ(shown("m_equipInfo"), c.equipPanel);
    EXPECT_EQ(shown("m_itemInfo"), !c.equipPanel);
    EXPECT_TRUE(shown("m_lDescription"));
    EXPECT_EQ(enabled("m_mUse"), c.use);
    EXPECT_EQ(enabled("m_mSell"), c.sell);
    EXPECT_EQ(enabled("m_mStrengthen"), c.strengthen);
    const char* priceMember = c.equipPanel ? "m_lEquipPrice" : "m_lSellPrice";
    EXPECT_EQ(shown(priceMember), c.priceLine != nullptr);
    if (c.priceLine) {
      EXPECT_EQ(label(priceMember), text("sellprice") + ": " + c.priceLine + text("coin"));
    }
  }
}

TEST_F(Storage, TheDetailsOfAPieceAndOfAGiftBag) {
  // The gift bag becomes cell 0 and the piece cell 1, so the first labels below are read without
  // choosing anything.
  openBag(10, {{}, {}, {}, {{195, 1}}, {{101, 0}}, {}});
  EXPECT_EQ(label("m_lType"), text("newPlayerGift"));
  EXPECT_EQ(label("m_lRequireLevel"), text("requirelevel") + ": 10");
  EXPECT_EQ(label("m_lQuality"), text("normal"));
  choose(1);
  EXPECT_EQ(label("m_lEquipName"), "铁卫头盔");
  EXPECT_EQ(label("m_lEquipSuitName"), "铁卫套装");
  EXPECT_EQ(label("m_lEquipType"), text("head"));
  EXPECT_EQ(label("m_lEquipRequireLevel"), CTools::formatString("requireEquipLevel", 5));
  EXPECT_EQ(label("m_lEquipAttr"), CTools::getEquipAttr(cell(1)->getEquipInfo()));
  EXPECT_EQ(label("m_lEquipPrice"), text("sellprice") + ": 100" + text("coin"));
  // Choosing a cell must also release the one chosen before; exactly one button stays selected.
  EXPECT_TRUE(cell(1)->getButton()->isSelected());
  EXPECT_FALSE(cell(0)->getButton()->isSelected());
}

TEST_F(Storage, SellingGoodsSellsOneUnitAndCreditsItsPrice) {
  openBag(10, {{{2, 5}}, {}, {}, {}, {}, {}});
  auto request = press("sellCallback", pb::ITEM_MANAGEMENT_REQUEST);
  ASSERT_TRUE(request);
  const auto& body = request->as<pb::PBItemManagementRequest>();
  EXPECT_EQ(body.operation(), pb::SELL_ITEM);
  EXPECT_EQ(body.itemid(), 2);
  // A goods sale leaves the count out of the request and takes one unit, unlike a material sale,
  // which states its count.
  EXPECT_FALSE(body.has_itemcount());
  EXPECT_TRUE(bag()->isWaiting());
  EXPECT_FALSE(menuEnabled("m_mMenu", bag()));
  // A second press while the answer is out sends nothing.
  tap("sellCallback");
  settle(2);
  // The count is still one after time to settle, so the second tap was dropped rather than
  // delayed.
  EXPECT_EQ(m_game.countRequests(pb::ITEM_MANAGEMENT_REQUEST), 1);
  answer(*request, pb::ITEM_SELL_RESPONSE);
  // Gold starts at 1200 and item 2 brings 50. The credit and the unit taken both wait for the
  // answer.
  EXPECT_EQ(me().gold, 1250);
  EXPECT_EQ(held(2), 4);
  EXPECT_EQ(strip(), (std::vector<std::pair<int, int>>{{2, 4}}));
  EXPECT_TRUE(menuEnabled("m_mMenu", bag()));
  EXPECT_EQ(toasts(), std::vector<std::string>{text("itemSellSuccess")});
}

TEST_F(Storage, SellingAPieceCreditsItsTablePriceAndItsLevelsPrice) {
  openBag(10, {{}, {}, {}, {}, {{101, 3}}, {}});
  // Read before the sale, because the cell and its piece are gone once the answer is in.
  const int64_t instance = cell(0)->getEquipInfo()->equipId;
  auto request = press("sellCallback", pb::EQUIPT_MANAGEMENT_REQUEST);
  ASSERT_TRUE(request);
  const auto& body = request->as<pb::PBEquiptManagementRequest>();
  EXPECT_EQ(body.operation(), pb::SELL_EQUIPMENT);
  // A piece is sold by its instance id. The item id is left out, since several pieces could share
  // it.
  EXPECT_EQ(body.equiptid(), instance);
  EXPECT_FALSE(body.has_itemid());
  EXPECT_FALSE(body.has_luckycharmcount());
  answer(*request, pb::EQUIPT_SELL_RESPONSE);
  EXPECT_EQ(me().gold, 1200 + 100 + 300);
  EXPECT_TRUE(me().equipments.empty());
  EXPECT_EQ(bag()->getCellCount(), 0);
  EXPECT_EQ(toasts(), std::vector<std::string>{text("equipSellSuccess")});
}

TEST_F(Storage, AMaterialStackOfOneSellsAtOnceALargerOneAsksHowMany) {
  openBag(10, {{}, {{70, 1}, {74, 5}}, {}, {}, {}, {}});
  auto request = press("sellCallback", pb::ITEM_MANAGEMENT_REQUEST);
  ASSERT_TRUE(request);
  // Even a single unit of a material is sent with its count.
  EXPECT_EQ(request->as<pb::PBItemManagementRequest>().itemcount(), 1);
  EXPECT_FALSE(request->as<pb::PBItemManagementRequest>().has_target());
  answer(*request, pb::ITEM_SELL_RESPONSE);
  EXPECT_EQ(me().gold, 1210);
  // The stack of item 70 is sold out and its cell gone, so item 74 has moved from index 1 to 0.
  choose(0);
  tap("sellCallback");
  settle(1);
  auto* chooser = firstOf<CItemQuantityChooseLayer>(bag());
  ASSERT_NE(chooser, nullptr);
  // Opening the chooser sends nothing; the count is still that of the first sale.
  EXPECT_EQ(m_game.countRequests(pb::ITEM_MANAGEMENT_REQUEST), 1);
  chooser->getEditBox()->setText("3");
  tapNode(findCallback(chooser, "okCallback"));
  request = nextRequest(m_game, pb::ITEM_MANAGEMENT_REQUEST);
  ASSERT_TRUE(request);
  EXPECT_EQ(request->as<pb::PBItemManagementRequest>().itemid(), 74);
  EXPECT_EQ(request->as<pb::PBItemManagementRequest>().itemcount(), 3);
  answer(*request, pb::ITEM_SELL_RESPONSE);
  // Three units at 50 add 150 to the 1210 left by the first sale, and two of the five units
  // remain.
  EXPECT_EQ(me().gold, 1210 + 150);
  EXPECT_EQ(held(74), 2);
}

// Eight sales whose spinners timed out are still owed: a ninth is not sent, and whatever locked
// the menus for it (the quantity chooser) gives them back while the player is told why.
TEST_F(Storage, ASaleWhileEightAreOwedSendsNothingGivesTheMenusBackAndSaysWhy) {
  openBag(10, {{{2, 12}}, {{74, 5}}, {}, {}, {}, {}});
  for (size_t owed = 1; owed <= CStorageLayer::PENDING_MAX; ++owed) {
    ASSERT_TRUE(press("sellCallback", pb::ITEM_MANAGEMENT_REQUEST));
    // Stepping just past the spinner's timeout unlocks the menus without an answer. The ledger
    // keeps the request, so its size grows by one per turn and nothing is taken from the record.
    advance(CUiTools::SPINNER_TIMEOUT + 0.1f);
    ASSERT_EQ(CProtocolClient::sharedProtocolClient()->ledger().size(), owed);
    ASSERT_TRUE(menuEnabled("m_mMenu", bag()));
  }
  // Taken after the loop as a baseline: both cases below must leave it unchanged.
  const int sent = m_game.countRequests(pb::ITEM_MANAGEMENT_REQUEST);
  const struct {
    const char* name;
    int cell;
    bool chooser;
  } cases[] = {{"one unit of goods", 0, false}, {"three of a material stack", 1, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    choose(c.cell);
    tap("sellCallback");
    settle(1);
    if (c.chooser) {
      auto* chooser = firstOf<CItemQuantityChooseLayer>(bag());
      ASSERT_NE(chooser, nullptr);
      // The chooser locks the bag's menus before the limit is met, so the refused sale has to
      // unlock them itself; no answer will come to do it.
      EXPECT_FALSE(menuEnabled("m_mMenu", bag()));
      chooser->getEditBox()->setText("3");
      tapNode(findCallback(chooser, "okCallback"));
      settle(2);
    }
    EXPECT_EQ(m_game.countRequests(pb::ITEM_MANAGEMENT_REQUEST), sent);
    EXPECT_EQ(CProtocolClient::sharedProtocolClient()->ledger().size(), CStorageLayer::PENDING_MAX);
    EXPECT_TRUE(menuEnabled("m_mMenu", bag()));
    EXPECT_FALSE(bag()->isWaiting());
    EXPECT_EQ(toasts().back(), text("requestsOwed"));
    // All twelve units and all five materials are still there, as neither the owed sales nor the
    // refused one were confirmed.
    EXPECT_EQ(strip(), (std::vector<std::pair<int, int>>{{2, 12}, {74, 5}}));
  }
}

TEST_F(Storage, ClosingTheQuantityChooserGivesTheMenusBack) {
  openBag(10, {{}, {{74, 5}}, {}, {}, {}, {}});
  tap("sellCallback");
  settle(1);
  auto* chooser = firstOf<CItemQuantityChooseLayer>(bag());
  ASSERT_NE(chooser, nullptr);
  // The open chooser holds the lock, and closing it without a sale must release it, since no
  // request is out whose answer would.
  EXPECT_FALSE(menuEnabled("m_mMenu", bag()));
  tapNode(findCallback(chooser, "closeCallback"));
  settle(1);
  EXPECT_EQ(firstOf<CItemQuantityChooseLayer>(bag()), nullptr);
  EXPECT_TRUE(menuEnabled("m_mMenu", bag()));
}

TEST_F(Storage, AfterASaleTheSelectionAndTheOffsetFollowTheShorterStrip) {
  Entries entries;
  for (int id : {1, 2, 3, 4, 5, 6, 7, 8, 9}) entries.goods.push_back({id, 1});
  openBag(10, entries);
  tap("leftCallback");
  // Each tap moves the strip by one cell of 66. Time is given for the move to finish before the
  // next tap, so two taps end at -132.
  advance(0.3f);
  tap("leftCallback");
  advance(0.3f);
  ASSERT_EQ(bag()->getScrollView()->getContentOffset().x, -132.0f);
  choose(4);
  auto request = press("sellCallback", pb::ITEM_MANAGEMENT_REQUEST);
  ASSERT_TRUE(request);
  answer(*request, pb::ITEM_SELL_RESPONSE);
  EXPECT_EQ(bag()->getCellCount(), 8);
  // With the last of item 5 sold its cell disappears. The selection steps back from 4 to 3 and the
  // offset by one cell, from -132 to -66.
  EXPECT_EQ(bag()->getSelectedIndex(), 3);
  EXPECT_EQ(bag()->getSelectedCell(), cell(3));
  EXPECT_EQ(bag()->getScrollView()->getContentOffset().x, -66.0f);
}

TEST_F(Storage, RefusedSalesAndBadRequestsChangeNothing) {
  // Both answers carry the same error code, so it is the payload type that decides which toast
  // appears.
  const std::pair<pb::PBPayloadType, const char*> cases[] = {{pb::ITEM_SELL_RESPONSE, "itemSellFail"},
                                                             {pb::BAD_REQUEST_RESPONSE, "badRequest"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.second);
    restart();
    openBag(10, {{{2, 5}}, {}, {}, {}, {}, {}});
    auto request = press("sellCallback", pb::ITEM_MANAGEMENT_REQUEST);
    ASSERT_TRUE(request);
    answer(*request, c.first, pb::BAD_REQUEST);
    EXPECT_EQ(toasts(), std::vector<std::string>{text(c.second)});
    EXPECT_EQ(held(2), 5);
    EXPECT_EQ(me().gold, 1200);
    EXPECT_TRUE(menuEnabled("m_mMenu", bag()));
  }
}

TEST_F(Storage, ASaleAnswerWithNoSaleOutChangesNothing) {
  openBag(10, {{{2, 5}}, {}, {}, {}, {}, {}});
  CPbModel* model = CPbModel::sharedPbModel();
  // Clears the marker to a value no payload has, so the wait below ends only when this packet has
  // been handled. Without it the checks that nothing changed could pass before the packet arrived.
  model->m_lastPayloadType = -1;
  ASSERT_TRUE(m_game.sendPacket(pb::ITEM_SELL_RESPONSE, nullptr, 0));
  ASSERT_TRUE(pump([&] { return model->m_lastPayloadType == pb::ITEM_SELL_RESPONSE; }));
  settle(2);
  EXPECT_EQ(held(2), 5);
  EXPECT_EQ(me().gold, 1200);
  EXPECT_TRUE(toasts().empty());
}

// A bag's capacity and ingots before and after the dialog's OK. Where okToast is set the widening
// is refused on the client, and the two numbers stay as they were.
struct ExpandCase {
  int capacity;
  int ingots;
  const char* dialog;     // the dialog's text
  const char* okToast;    // null: OK sends the request
  int capacityAfter;
  int ingotsAfter;
};

TEST_F(Storage, WideningTheBagByItsCapacity) {
  // Each text takes the cost and the capacity reached: 100 ingots for 25, 200 for 30, 500 for 40.
  // The strings must outlive the table, which keeps pointers into them.
  const std::string small = CTools::formatString("expandstorage", 100, 25);
  const std::string middle = CTools::formatString("expandstorage", 200, 30);
  const std::string large = CTools::formatString("expandstorage", 500, 40);
  // Only 20, 25 and 30 can be widened. 19 and 22 lie between the steps and are shown a price but
  // refused on OK. At 25 the step costs 200, so 150 ingots are too few and 250 leave 50.
  const ExpandCase cases[] = {
      {19, 1000, small.c_str(), "expandstorageguidelimit", 19, 1000},
      {20, 1000, small.c_str(), nullptr, 25, 900},
      {22, 1000, middle.c_str(), "expandstoragelimit", 22, 1000},
      {25, 150, middle.c_str(), "vcoinlack", 25, 150},
      {25, 250, middle.c_str(), nullptr, 30, 50},
      {30, 1000, large.c_str(), nullptr, 40, 500},
  };
  for (const ExpandCase& c : cases) {
    SCOPED_TRACE(c.capacity);
    restart();
    pb::PBPlayerInfo info = bagPlayer(10, {}, c.capacity);
    info.set_ingots(c.ingots);
    openBag(info);
    const int sent = m_game.countRequests(pb::EXPAND_REQUEST);
    // The button is enabled even in the rows that end in a refusal; the reason is told only after
    // OK.
    ASSERT_TRUE(enabled("m_mExpand"));
    tap("expandCallback");
    settle(1);
    EXPECT_EQ(dialogText(), c.dialog);
    EXPECT_FALSE(menuEnabled("m_mMenu", bag()));
    tapNode(findMember(firstOf<CDialogLayer>(bag()), "m_pMenuItemOk"));
    settle(1);
    EXPECT_EQ(dialogCount(), 0);
    if (c.okToast) {
      EXPECT_EQ(toasts(), std::vector<std::string>{text(c.okToast)});
      EXPECT_EQ(m_game.countRequests(pb::EXPAND_REQUEST), sent);
    } else {
      auto request = nextRequest(m_game, pb::EXPAND_REQUEST);
      ASSERT_TRUE(request);
      EXPECT_EQ(request->as<pb::PBExpandRequest>().operation(), pb::EXPAND_BAG);
      answer(*request, pb::EXPAND_BAG_RESPONSE);
      EXPECT_EQ(toasts(), std::vector<std::string>{text("bagExpandaSuccess")});
    }
    EXPECT_EQ(me().bagCapacity, c.capacityAfter);
    EXPECT_EQ(me().ingots, c.ingotsAfter);
    EXPECT_EQ(label("m_lCapacity"), text("capacity") + ": 0/" + std::to_string(c.capacityAfter));
  }
}

TEST_F(Storage, AFullBagCannotBeWidenedAndALowLevelCannotWidenIt) {
  openBag(bagPlayer(10, {}, 40));
  tap("expandCallback");
  settle(1);
  // 40 is the last step, so the dialog shows the limit in place of a price and its OK merely
  // closes it.
  EXPECT_EQ(dialogText(), text("expandstoragelimit"));
  tapNode(findMember(firstOf<CDialogLayer>(bag()), "m_pMenuItemOk"));
  settle(1);
  EXPECT_EQ(dialogCount(), 0);
  EXPECT_EQ(m_game.countRequests(pb::EXPAND_REQUEST), 0);
  restart();
  // Capacity 20 could be widened at level 10, so here the level alone disables the button.
  openBag(bagPlayer(5, {}, 20));
  EXPECT_FALSE(enabled("m_mExpand"));
  restart();
  pb::PBPlayerInfo guided = bagPlayer(10, {}, 20);
  // Level and capacity would both allow widening now; the undone guide is the only thing left to
  // disable the button.
  guided.set_undoguides("5");
  openBag(guided);
  EXPECT_FALSE(enabled("m_mExpand"));
}

TEST_F(Storage, TheWornRowShowsEachSlotAndAnEquippedPieceMakesNoCell) {
  openBag(10, {{}, {}, {}, {}, {{103, 0}}, {101, 104}});
  EXPECT_EQ(strip(), (std::vector<std::pair<int, int>>{{103, 1}}));
  for (int slot = 0; slot < CMyEquipButtonLayer::SLOT_COUNT; ++slot) {
    SCOPED_TRACE(slot);
    CMyEquipButtonLayer* worn = bag()->getWornCell(slot);
    ASSERT_NE(worn, nullptr);
    // Pieces 101 and 104 fill slots 0 and 3. An empty slot still shows an icon, a label picture
    // such as the trousers one for slot 2.
    const bool held = slot == 0 || slot == 3;
    EXPECT_EQ(worn->isAvaliableSelelcted(), held);
    EXPECT_EQ(worn->getEquipInfo() != nullptr, held);
    EXPECT_TRUE(worn->getIcon()->isVisible());
  }
  EXPECT_EQ(bag()->getWornCell(2)->getIcon()->displayFrameName(), "personal_label_trousers.png");
}

}  // namespace

namespace {

// A reconnect's enter-game reply replaces the player record while the bag is open: the strip is
// built again from the new record, and what was asked of the old one is forgotten.
TEST_F(Storage, ANewPlayerRecordRebuildsTheStripFromIt) {
  openBag(10, {{{2, 5}}, {}, {}, {}, {{101, 0}}, {}});
  // Goods come before pieces, so index 1 is the piece. Its sale is deliberately left unanswered
  // while the record is replaced.
  choose(1);
  auto request = press("sellCallback", pb::EQUIPT_MANAGEMENT_REQUEST);
  ASSERT_TRUE(request);
  // The temporary record lives until the end of this statement, so the pointer is valid only
  // during the call.
  deliverEnterGame(std::make_unique<pb::PBPlayerInfo>(bagPlayer(10, {{{4, 2}, {17, 1}}, {}, {}, {}, {}, {}})).get(),
                   false, false);
  settle(2);
  EXPECT_EQ(strip(), (std::vector<std::pair<int, int>>{{4, 2}, {17, 1}}));
  // The waiting state and the pending sale are dropped by the new record itself, before any answer
  // has come.
  EXPECT_FALSE(bag()->isWaiting());
  EXPECT_EQ(bag()->pendingCount(), 0u);
  // The answer to the old record's sale changes nothing in the new one.
  answer(*request, pb::EQUIPT_SELL_RESPONSE);
  // The late answer names a sale the new record never made, so no gold is credited.
  EXPECT_EQ(me().gold, 1200);
  // The cells work on the new record.
  choose(1);
  EXPECT_EQ(label("m_lName"), "生命药剂");
  request = press("sellCallback", pb::ITEM_MANAGEMENT_REQUEST);
  ASSERT_TRUE(request);
  answer(*request, pb::ITEM_SELL_RESPONSE);
  EXPECT_EQ(held(17), 0);
}

}  // namespace

namespace {

// A scene file (here a downloaded one) that binds a member to a node of another kind: the bag
// does not open, the home stays usable, and the binding is asserted.
TEST_F(Storage, ABagFileWithAMemberOfTheWrongKindDoesNotOpen) {
  enterHome(player(10));
  std::ifstream in(std::string(GAME_RESOURCES_DIR) + "/ccbi/CStorageLayer.ccbi");
  std::string file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const std::string label = R"("kind": "Label", "member": "m_lName")";
  // Guards the edit below: if the text were not found, replace would be given a position past the
  // end and throw.
  ASSERT_NE(file.find(label), std::string::npos);
  file.replace(file.find(label), label.size(), R"("kind": "Sprite", "member": "m_lName")");
  const std::string downloaded = eng::FileUtils::get()->downloadPath() + "ccbi/CStorageLayer.ccbi";
  // Opening a file for writing does not create its directories.
  std::filesystem::create_directories(eng::FileUtils::get()->downloadPath() + "ccbi");
  // The unnamed stream closes at the end of the statement, so the whole file is on disk before the
  // tap loads it.
  std::ofstream(downloaded) << file;
  tap("CHomeLayer::storageCallback");
  settle(2);
  EXPECT_EQ(screen(), "CHomeLayer");
  // A depth of one shows that no half-built bag screen was left on the stack.
  EXPECT_EQ(harness().stackDepth(), 1u);
  EXPECT_TRUE(logged("CHomeLayer::storageCallback  screen missing: ccbi/CStorageLayer.ccbi"));
  ASSERT_EQ(eng::messageBoxes().size(), 1u);
  EXPECT_EQ(eng::messageBoxes()[0].title, "Assert error");
  EXPECT_TRUE(menuEnabled("m_pMenu"));
}

}  // namespace
