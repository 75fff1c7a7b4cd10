// The item chooser (strip widths, paging, picks for a mail attachment and a chat link), the
// quantity chooser (limits, typed text, refused quantities) and the cell menu's touch priority.
#include "CConfig.h"
#include "CConstants.h"
#include "CHomeLayer.h"
#include "CItemChooseLayer.h"
#include "CItemQuantityChooseLayer.h"
#include "CMyMenu.h"
#include "CPbModel.h"
#include "CRunTimeData.h"
#include "ConfigRows.h"
#include "HomeTestKit.h"
#include "eng/Touch.h"

using namespace hometest;

namespace {

// A bag cell as the item screens make it, reduced to what the chooser asks of it.
class TestCell : public eng::Layer, public IItemCell {
public:
  // Matches the maker signature the chooser expects; the node passed first is ignored. The cell is
  // autoreleased, so it outlives the frame only once something holds it, such as the parent it is
  // added to.
  static eng::Node* make(eng::Node*, int type, int id, int count, _PlayerEquipment* equip) {
    auto* cell = new TestCell();
    cell->init();
    cell->m_iType = type;
    cell->m_iId = id;
    cell->m_iCount = count;
    cell->m_pEquip = equip;
    cell->autorelease();
    return cell;
  }
  int getItemId() const override { return m_iId; }
  int getItemCount() const override { return m_iCount; }
  int getItemType() const override { return m_iType; }
  _PlayerEquipment* getEquipInfo() const override { return m_pEquip; }
  void setItemSelected(bool selected) override { m_bSelected = selected; }
  void setMenuEnable(bool enable) override { m_bMenu = enable; }
  // Public so that a test can read back what the chooser last set; the menu flag starts true, so
  // false proves a call was made.
  bool m_bSelected = false;
  bool m_bMenu = true;

private:
  int m_iType = 0, m_iId = 0, m_iCount = 0;
  // Borrowed from the maker's caller and not freed here; the reconnect test compares this very
  // pointer with the player record's.
  _PlayerEquipment* m_pEquip = nullptr;
};

// The screens that open the chooser, reduced to what it tells them.
class MailOwner : public eng::Layer, public IMailAttachmentOwner {
public:
  static MailOwner* create() { return CUiTools::createNode<MailOwner>(); }
  void setMenuEnable(bool enable) override { menus.push_back(enable); }
  // The id is read during the call, while the chooser still exists: after a pick it leaves the
  // scene within a frame, so keeping the pointer for later would not work.
  void onItemClicked(CItemChooseLayer* chooser, int quantity) override {
    picked.push_back({chooser->getSelectedItem()->getItemId(), quantity});
  }
  // One entry per call, so a test checks how often the menus were switched as well as the value.
  std::vector<bool> menus;
  std::vector<std::pair<int, int>> picked;
};

class ChatOwner : public eng::Layer, public IChatItemOwner {
public:
  static ChatOwner* create() { return CUiTools::createNode<ChatOwner>(); }
  void setMenuEnable(bool enable) override { menus.push_back(enable); }
  // A chat link carries no quantity; the item type is kept because the chat test asks which kind
  // of cell was picked.
  void onItemClicked(CItemChooseLayer* chooser) override { picked.push_back(chooser->getSelectedItem()->getItemType()); }
  std::vector<bool> menus;
  std::vector<int> picked;
};

class Chooser : public HomeFlowTest {
protected:
  void SetUp() override {
    HomeFlowTest::SetUp();
    // Set after the base set-up and before a test opens a chooser, so that strips are filled with
    // TestCell, which cells() looks for.
    CItemChooseLayer::setCellMaker(&TestCell::make);
  }
  void TearDown() override {
    // The maker is set on the class, not on one chooser, so it would carry over into later tests
    // if it were not reset.
    CItemChooseLayer::setCellMaker(nullptr);
    HomeFlowTest::TearDown();
  }
  // A player with goods 1..n (count 1 each but the stack sizes given first) and one material.
  void enterWithGoods(const std::vector<int>& counts) {
    // Ids follow the position in the list: {1, 5} gives one of goods 1 and a stack of five of
    // goods 2. An empty list leaves just the equipment.
    pb::PBPlayerInfo info = player(10);
    for (size_t i = 0; i < counts.size(); ++i) {
      pb::PBItemInfo* goods = info.add_playercommodities();
      goods->set_itemid(static_cast<int>(i) + 1);
      goods->set_itemcount(counts[i]);
    }
    // The last argument marks a piece as worn: 101 can turn up in the chat strip, 102 is there to
    // be left out.
    addEquipment(info, 101, 9001, false);
    addEquipment(info, 102, 9002, true);
    enterHome(info);
  }
  template <class Owner>
  CItemChooseLayer* openFor(Owner* owner, CItemChooseLayer::CHOOSE_PURPOSE purpose) {
    // The owner joins the home first and the chooser becomes its child, so both are in the running
    // scene when settle() runs the frame. The purpose is set before the chooser is added. On a
    // failed read the result is null and the owner stays on the home.
    home()->addChild(owner);
    auto* chooser = CUiTools::readLayer<CItemChooseLayer>(
        CItemChooseLayer::CCBI, {{"CItemChooseLayer", CItemChooseLayerLoader::loader()}}, owner);
    if (!chooser) return nullptr;
    chooser->updateRquire(owner, purpose, 0, 0);
    owner->addChild(chooser);
    settle(1);
    return chooser;
  }
  eng::MenuItem* arrow(CItemChooseLayer* chooser, const char* member) {
    return dynamic_cast<eng::MenuItem*>(findMember(chooser, member));
  }
  // Tests index this list by strip order, goods before equipment. Fetch it again after a refill,
  // as the earlier pointers belong to the replaced cells.
  std::vector<TestCell*> cells(CItemChooseLayer* chooser) { return allOf<TestCell>(chooser); }
};

TEST_F(Chooser, StripWidthAndArrowsFollowTheCellCount) {
  for (int goods : {6, 7}) {
    SCOPED_TRACE(goods);
    restart();
    enterWithGoods(std::vector<int>(static_cast<size_t>(goods), 1));
    CItemChooseLayer* chooser = openFor(MailOwner::create(), CItemChooseLayer::CHOOSE_MAIL_ATTACHMENT);
    ASSERT_NE(chooser, nullptr);
    EXPECT_EQ(chooser->getCellCount(), goods);
    // Seven cells take 7 x 66 = 462, while six give 410 rather than 6 x 66 = 396. Six fit the
    // view, so the left arrow wakes up with the seventh.
    EXPECT_EQ(chooser->getScrollView()->getContentSize().width, goods == 6 ? 410.0f : 462.0f);
    EXPECT_EQ(arrow(chooser, "m_mLeft")->isEnabled(), goods == 7);
    EXPECT_FALSE(arrow(chooser, "m_mRight")->isEnabled());
  }
}

TEST_F(Chooser, ChatLinksListQuestItemsGoodsUnwornEquipmentAndMaterials) {
  enterWithGoods({1, 1});
  ChatOwner* owner = ChatOwner::create();
  CItemChooseLayer* chooser = openFor(owner, CItemChooseLayer::CHOOSE_CHAT_ITEM);
  ASSERT_NE(chooser, nullptr);
  std::vector<int> kinds;
  for (TestCell* cell : cells(chooser)) kinds.push_back(cell->getItemType());
  // Goods 1, goods 2, then piece 101; the worn piece 102 has no cell.
  EXPECT_EQ(kinds, (std::vector<int>{CConstants::ITEM_TYPE_GOODS, CConstants::ITEM_TYPE_GOODS,
                                     CConstants::ITEM_TYPE_EQUIP}));
  chooser->onItemClicked(cells(chooser)[2]);
  EXPECT_EQ(owner->picked, std::vector<int>{CConstants::ITEM_TYPE_EQUIP});
  settle(1);
  EXPECT_EQ(firstOf<CItemChooseLayer>(scene()), nullptr);
  // A pick closes the chooser without a setMenuEnable call to the owner, unlike closeCallback,
  // which makes one with true.
  EXPECT_TRUE(owner->menus.empty());
}

TEST_F(Chooser, AReconnectsNewPlayerRecordFillsTheOpenStripAgain) {
  CRunTimeData::sharedRunTimeData()->setDataInt64(CRunTimeData::RT_USER_ID, 501);
  enterWithGoods({1});
  CItemChooseLayer* chooser = openFor(ChatOwner::create(), CItemChooseLayer::CHOOSE_CHAT_ITEM);
  ASSERT_NE(chooser, nullptr);
  // Goods 1 and the unworn piece 101.
  ASSERT_EQ(cells(chooser).size(), 2u);

  // The game server drops the connection; the automatic reconnect enters again and the answer
  // brings a new record with another unworn piece.
  m_game.closeConnection();
  auto enter = nextRequest(m_game, pb::ENTER_GAME_REQUEST);
  ASSERT_TRUE(enter);
  EXPECT_TRUE(enter->as<pb::PBEnterGameRequest>().reenter());
  pb::PBPlayerInfo info = player(10);
  // The new record holds this one piece and no goods, so a single cell afterwards shows that the
  // old two were removed and not added to.
  addEquipment(info, 103, 9003, false);
  deliverEnterGame(&info, false, false);
  settle(1);

  _PlayerInfo* record = CPbModel::sharedPbModel()->player();
  ASSERT_NE(record, nullptr);
  std::vector<TestCell*> now = cells(chooser);
  ASSERT_EQ(now.size(), 1u);
  ASSERT_NE(now[0]->getEquipInfo(), nullptr);
  // Compared by pointer: the cell must refer to the new record's equipment, not to the record it
  // replaced.
  EXPECT_EQ(now[0]->getEquipInfo(), record->equipments.at(0));
  EXPECT_EQ(now[0]->getEquipInfo()->equipId, 9003);
}

TEST_F(Chooser, LeftArrowPagesCellByCellUntilTheLastSix) {
  enterWithGoods(std::vector<int>(10, 1));
  CItemChooseLayer* chooser = openFor(MailOwner::create(), CItemChooseLayer::CHOOSE_MAIL_ATTACHMENT);
  ASSERT_NE(chooser, nullptr);
  // With ten cells and six in view, four steps of 66 reach the end: (10 - 6) x 66 = 264. The left
  // arrow is still enabled on arriving there.
  for (float expected : {-66.0f, -132.0f, -198.0f, -264.0f}) {
    chooser->leftCallback(nullptr);
    harness().advance(0.3f);
    EXPECT_FLOAT_EQ(chooser->getScrollView()->getContentOffset().x, expected);
    EXPECT_TRUE(arrow(chooser, "m_mLeft")->isEnabled());
    EXPECT_TRUE(arrow(chooser, "m_mRight")->isEnabled());
  }
  // The fifth tap moves nothing; it is this tap that disables the left arrow.
  chooser->leftCallback(nullptr);
  harness().advance(0.3f);
  EXPECT_FLOAT_EQ(chooser->getScrollView()->getContentOffset().x, -264.0f);
  EXPECT_FALSE(arrow(chooser, "m_mLeft")->isEnabled());
  EXPECT_TRUE(arrow(chooser, "m_mRight")->isEnabled());
  chooser->rightCallback(nullptr);
  harness().advance(0.3f);
  EXPECT_FLOAT_EQ(chooser->getScrollView()->getContentOffset().x, -198.0f);
}

TEST_F(Chooser, ASingleAttachmentNeedsNoQuantity) {
  enterWithGoods({1, 5});
  MailOwner* owner = MailOwner::create();
  CItemChooseLayer* chooser = openFor(owner, CItemChooseLayer::CHOOSE_MAIL_ATTACHMENT);
  ASSERT_NE(chooser, nullptr);
  // With a count of 1 the owner is told within the call itself, quantity 1, and no quantity
  // chooser comes between.
  chooser->onItemClicked(cells(chooser)[0]);
  EXPECT_EQ(owner->picked, (std::vector<std::pair<int, int>>{{1, 1}}));
  settle(1);
  EXPECT_EQ(firstOf<CItemChooseLayer>(scene()), nullptr);
}

TEST_F(Chooser, AStackAsksForAQuantityWithinItsLimits) {
  enterWithGoods({1, 5});
  MailOwner* owner = MailOwner::create();
  CItemChooseLayer* chooser = openFor(owner, CItemChooseLayer::CHOOSE_MAIL_ATTACHMENT);
  ASSERT_NE(chooser, nullptr);
  chooser->onItemClicked(cells(chooser)[1]);
  settle(1);
  auto* quantity = firstOf<CItemQuantityChooseLayer>(scene());
  ASSERT_NE(quantity, nullptr);
  // While the quantity is being asked, the cell stays marked and its own menu is off.
  EXPECT_TRUE(cells(chooser)[1]->m_bSelected);
  EXPECT_FALSE(cells(chooser)[1]->m_bMenu);
  eng::EditBox* box = quantity->getEditBox();
  EXPECT_EQ(box->getText(), "1");
  EXPECT_EQ(dynamic_cast<eng::Label*>(findMember(quantity, "m_lContent"))->getString(),
            CConfig::sharedConfig()->getGoodsShelvesCfg(2)->name + " \xE6\x95\xB0\xE9\x87\x8F");

  // One is the lower limit, so reducing from 1 leaves 1.
  quantity->reduceCallback(nullptr);
  EXPECT_EQ(box->getText(), "1");
  // Typed text is corrected at once: 30 falls to the stack's 5, and text that is no number, or is
  // empty, becomes 1.
  box->typeText("30");
  EXPECT_EQ(box->getText(), "5");
  quantity->plusCallback(nullptr);
  EXPECT_EQ(box->getText(), "5");
  box->typeText("x");
  EXPECT_EQ(box->getText(), "1");
  box->typeText("");
  EXPECT_EQ(box->getText(), "1");

  // A quantity below one is refused like one above the stack.
  box->setText("0");
  // setText leaves the 0 in the box where typeText would have corrected it, so the check made by
  // OK is reached. The refusal shows one toast, keeps the window open and tells the owner nothing.
  quantity->okCallback(nullptr);
  settle(2);
  EXPECT_EQ(toasts(), std::vector<std::string>{CConfig::sharedConfig()->getString("itemCountMismatchCondition")});
  EXPECT_NE(firstOf<CItemQuantityChooseLayer>(scene()), nullptr);
  EXPECT_TRUE(owner->picked.empty());

  box->setText("3");
  quantity->okCallback(nullptr);
  settle(1);
  EXPECT_EQ(owner->picked, (std::vector<std::pair<int, int>>{{2, 3}}));
  EXPECT_EQ(firstOf<CItemChooseLayer>(scene()), nullptr);
  EXPECT_EQ(firstOf<CItemQuantityChooseLayer>(scene()), nullptr);
}

TEST_F(Chooser, QuantityIsCappedAtTwentyAndCloseGivesTheMenusBack) {
  // The stack is larger than the cap, so the 20 seen below comes from the cap and not from the
  // count: of 50 and 20 the smaller wins.
  enterWithGoods({50});
  MailOwner* owner = MailOwner::create();
  CItemChooseLayer* chooser = openFor(owner, CItemChooseLayer::CHOOSE_MAIL_ATTACHMENT);
  ASSERT_NE(chooser, nullptr);
  chooser->onItemClicked(cells(chooser)[0]);
  settle(1);
  auto* quantity = firstOf<CItemQuantityChooseLayer>(scene());
  ASSERT_NE(quantity, nullptr);
  quantity->getEditBox()->typeText("30");
  EXPECT_EQ(quantity->getEditBox()->getText(), "20");
  quantity->plusCallback(nullptr);
  EXPECT_EQ(quantity->getEditBox()->getText(), "20");
  quantity->closeCallback(nullptr);
  settle(1);
  EXPECT_EQ(firstOf<CItemQuantityChooseLayer>(scene()), nullptr);
  // Cancelling the quantity gives the cell its menu back and leaves the chooser open.
  EXPECT_TRUE(cells(chooser)[0]->m_bMenu);
  chooser->closeCallback(nullptr);
  settle(1);
  // Exactly one entry: opening and cancelling the quantity chooser did not touch the owner's
  // menus, closing the chooser did.
  EXPECT_EQ(owner->menus, std::vector<bool>{true});
  EXPECT_EQ(firstOf<CItemChooseLayer>(scene()), nullptr);
}

TEST_F(Chooser, CellMenusTakeTouchesAfterTheLists) {
  enterWithGoods({});
  CMyMenu* menu = CMyMenu::create(eng::MenuItemImage::create(), nullptr);
  ASSERT_NE(menu, nullptr);
  home()->addChild(menu);
  // A frame on the running scene comes before the dispatcher's handlers are read, so that the menu
  // has its entry there.
  settle(1);
  bool found = false;
  for (const eng::TouchHandlerInfo& info : eng::Director::get()->touchDispatcher()->handlers())
    if (info.handler == menu) {
      found = true;
      EXPECT_EQ(info.priority, CMyMenu::TOUCH_PRIORITY);
      EXPECT_TRUE(info.swallows);
    }
  // Without this the test would pass with no check made if the menu had no handler at all.
  EXPECT_TRUE(found);
}

}  // namespace
