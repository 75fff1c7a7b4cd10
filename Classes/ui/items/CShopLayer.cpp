/*
 * Shows the goods table as tabs of paged cells and carries a purchase from the buy button into the
 * player's balance and bag. The current tab, page and selected index are the shared state: the
 * callbacks change them, and switchGoodsItem lays out the cells and the description from them.
 * Cell nodes are made once for each position and reused by later pages. A purchase is stored under
 * a ticket with its price and count, and only a reply with that ticket changes the model. The
 * goods lists must be filled before the first tab is laid out.
 */
#include "CShopLayer.h"

#include <algorithm>

#include "CConfig.h"
#include "CItemLook.h"
#include "CNotifyLayer.h"
#include "CPbModel.h"
#include "CStatMath.h"
#include "CProtocolClient.h"
#include "CTools.h"

namespace pb = com::brisvale::vesko::zav::protocol;

namespace {
// Tab index -> goods type: common, advanced, creature, VIP, gift bag.
const int kTabTypes[CShopLayer::TAB_COUNT] = {1, 2, 3, 5, 4};
const float kTabX = 20.0f;
const float kTabY = 243.0f;
const float kTabGap = 3.0f;
const float kCellX = 30.0f;
const float kCellY = 218.0f;
const float kCellGap = 10.0f;
const float kCellScale = 0.75f;
const char* const kCellFrame = "shop_goods_bg.png";
const char* const kCellFrameSelected = "shop_goods_bg_s.png";
const int kPriceIngots = 1;
const int kPriceCoins = 2;
const int kGoodsCreature = 3;
const int kGoodsGiftBox = 4;

struct StateFrame {
  int state;  // index into CConstants::SHOP_ITEM_STATE
  const char* frame;
};
const StateFrame kStateFrames[] = {{0, "shop_item_hot.png"},   {1, "shop_item_promot.png"},
                                   {2, "shop_item_cheap.png"}, {3, "shop_item_new.png"},
                                   {4, "shop_item_giftbag.png"}};

using uikit::text;
float scale() { return eng::Director::get()->relativeScaleFactor(); }
eng::Size untrimmed(const char* frame) { return eng::FrameCache::get()->frame(frame)->originalSize(); }

std::string balance(const char* key, int value) { return text(key) + ":" + std::to_string(value); }

// Only these two states, the promotion and the cheap one, show the original cost beside the price.
bool discounted(const std::string& state) {
  return state == CConstants::SHOP_ITEM_STATE[1] || state == CConstants::SHOP_ITEM_STATE[2];
}

// "price:120coins": a label text with the price and its currency.
std::string priceText(const char* key, int value, int priceType) {
  // Any price type other than coins is worded as ingots.
  return text(key) + ":" + std::to_string(value) + text(priceType == kPriceCoins ? "coin" : "ingot");
}

// The units one purchase puts into the bag, as the server adds them: one gift box, the pack count
// (at least one) of any other goods; an egg hatches in the rest pen, not in the bag.
int unitsBought(const _GoodsShelvesCfg& row) {
  // finishPurchase reads a count of 0 as an egg, so no other goods may return it. The max below
  // sees to that: a pack count of 10 gives 10, and a pack count of 0 gives 1.
  if (row.goodsType == kGoodsCreature) return 0;
  if (row.goodsType == kGoodsGiftBox) return 1;
  return std::max(1, row.packCount);
}
}  // namespace

// Goods type to the base name of its tab picture, shared by all shop screens and filled by the
// first one constructed.
std::map<int, std::string> CShopLayer::s_mapGoodsTypeImg;

CShopLayer::CShopLayer() {
  if (s_mapGoodsTypeImg.empty())
    s_mapGoodsTypeImg = {{1, "shop_btn_common"}, {2, "shop_btn_adv"}, {3, "shop_btn_sprite"},
                         {4, "shop_btn_giftbag"}, {5, "shop_btn_vip"}};
}

CShopLayer::~CShopLayer() {
  // Undoes the registration made in onNodeLoaded; otherwise the model would go on calling a
  // destroyed screen. existing() can give null, and then there is nothing to remove.
  if (CPbModel* model = CPbModel::existing()) model->removePlayerRecordListener(this);
}

// Returns a reference, so the empty list is static and outlives the call. A tab out of range and a
// tab whose list was not loaded both read as empty, which spares the callers a null check.
const std::vector<const _GoodsShelvesCfg*>& CShopLayer::goodsOf(int tab) const {
  static const std::vector<const _GoodsShelvesCfg*> s_vecNone;
  if (tab < 0 || tab >= TAB_COUNT || !m_arrGoods[static_cast<size_t>(tab)]) return s_vecNone;
  return *m_arrGoods[static_cast<size_t>(tab)];
}

// Null when the tab is empty or the index lies past its list, so buyCallback has nothing to buy
// there.
const _GoodsShelvesCfg* CShopLayer::selectedRow() const {
  const auto& goods = goodsOf(m_iTab);
  if (m_iSelected < 0 || m_iSelected >= static_cast<int>(goods.size())) return nullptr;
  return goods[static_cast<size_t>(m_iSelected)];
}

// ---- building ----

void CShopLayer::showBalances() {
  const _PlayerInfo* player = CPbModel::sharedPbModel()->player();
  if (m_pTtfCoin) m_pTtfCoin->setString(balance("coin", player ? player->gold : 0));
  if (m_pTtfIngot) m_pTtfIngot->setString(balance("ingot", player ? player->ingots : 0));
}

// Lays the tabs out from left to right with a running x. At a scale factor of 1 a first tab 60
// wide starts at 20, its separator stands at 20 + 60 + 3 = 83, and the next tab starts at 86.
void CShopLayer::buildTabs() {
  m_pTabMenu = eng::RadioMenu::create();
  m_pTabMenu->setPosition(eng::Point(0, 0));
  addChild(m_pTabMenu);
  const float f = scale();
  float x = kTabX;
  for (int j = 0; j < TAB_COUNT; ++j) {
    // The picture goes by goods type, not by tab index: tab 3 holds type 5 and so gets
    // "shop_btn_vip". The selected look adds "_s" before the extension.
    const std::string base = s_mapGoodsTypeImg[kTabTypes[j]];
    const std::string normal = base + CConstants::EXT_PNG;
    eng::MenuItemImage* tab = eng::MenuItemImage::createWithFrames(normal, base + "_s" + CConstants::EXT_PNG);
    tab->setAnchorPoint(eng::Point(0, 0.5f));
    tab->setPosition(eng::Point(x, kTabY));
    tab->setCallback(this, ENG_SEL(CShopLayer::chooseGoodsTypeCallback));
    // The tag is the tab index, which chooseGoodsTypeCallback reads back; the goods type would
    // pick the wrong list for the last two tabs.
    tab->setTag(j);
    tab->setFileId("shelf" + std::to_string(j));  // what the runner's queries name
    m_pTabMenu->addChild(tab);
    x += (untrimmed(normal.c_str()).width + kTabGap) * f;
    if (j < TAB_COUNT - 1) {
      eng::SpriteNode* separator = eng::SpriteNode::createWithFrameName("shop_type_separate.png");
      separator->setPosition(eng::Point(x, kTabY));
      addChild(separator);
      x += kTabGap * f;
    }
  }
}

const char* CShopLayer::getStateFrame(const std::string& state) {
  for (const StateFrame& entry : kStateFrames)
    if (state == CConstants::SHOP_ITEM_STATE[entry.state]) return entry.frame;
  // layOutCell takes null as a cell without a badge.
  return nullptr;
}

// The tab given must equal m_iTab, since layOutCell and updateGoodsIntro read the goods of m_iTab.
// All cells are hidden first, because a page with fewer goods would otherwise leave cells of the
// previous one showing. Positions not used so far are still null.
void CShopLayer::switchGoodsItem(int tab) {
  for (size_t s = 0; s < PAGE_SIZE; ++s)
    for (eng::Node* node : {static_cast<eng::Node*>(m_arrButtons[s]), static_cast<eng::Node*>(m_arrIcons[s]),
                            static_cast<eng::Node*>(m_arrBadges[s])})
      if (node) node->setVisible(false);
  // A hidden cell must not be found under the id of the goods it showed before.
  for (eng::MenuItemImage* button : m_arrButtons)
    if (button) button->setFileId("");
  const auto& goods = goodsOf(tab);
  const int n = static_cast<int>(goods.size());
  // An empty tab shows the notice, blocks paging and buying, and clears the description. Buying is
  // enabled again below as soon as a tab has goods.
  if (n == 0) {
    if (m_pComesoon) m_pComesoon->setVisible(true);
    for (eng::MenuItemImage* item : {m_pMiiPrevPage, m_pMiiNextPage, m_pMiiBuy})
      if (item) item->setEnabled(false);
    updateGoodsIntro(-1);
    return;
  }
  if (m_pComesoon) m_pComesoon->setVisible(false);
  if (m_pMiiBuy) m_pMiiBuy->setEnabled(true);
  // Rounds up, so a partly filled page counts: with 8 cells a page, 17 goods give (17 + 7) / 8 = 3
  // pages. The page is then held between 0 and the last one.
  const int pages = (n + PAGE_SIZE - 1) / PAGE_SIZE;
  m_iPage = std::max(0, std::min(m_iPage, pages - 1));
  if (m_pMiiPrevPage) m_pMiiPrevPage->setEnabled(m_iPage > 0);
  if (m_pMiiNextPage) m_pMiiNextPage->setEnabled(m_iPage < pages - 1);

  // Made when the first tab with goods is shown, and needed before layOutCell, which adds its
  // buttons to it.
  if (!m_pGoodsMenu) {
    m_pGoodsMenu = eng::RadioMenu::create();
    m_pGoodsMenu->setPosition(eng::Point(0, 0));
    addChild(m_pGoodsMenu);
  }
  const int first = m_iPage * PAGE_SIZE;
  const int onPage = std::min(n - first, PAGE_SIZE);
  // Each layOutCell call moves this point on to the next cell, so the cells have to be laid out in
  // order from position 0.
  eng::Point at(kCellX, kCellY);
  for (int s = 0; s < onPage; ++s) layOutCell(first + s, s, &at);
  m_pGoodsMenu->reset();
  // The selection counts through the whole tab, not the page, so a new page starts with its first
  // goods selected and described.
  m_iSelected = first;
  updateGoodsIntro(first);
}

// Fills one position of the page. Button, icon and badge are created and placed the first time the
// position is used; later calls change only what depends on the goods. The references point into
// the member arrays, so a node created here is kept there for the next page.
void CShopLayer::layOutCell(int goodsIndex, int position, eng::Point* at) {
  const _GoodsShelvesCfg* row = goodsOf(m_iTab)[static_cast<size_t>(goodsIndex)];
  const size_t s = static_cast<size_t>(position);
  const float f = scale();
  eng::MenuItemImage*& button = m_arrButtons[s];
  if (!button) {
    button = eng::MenuItemImage::createWithFrames(kCellFrame, kCellFrameSelected);
    button->setAnchorPoint(eng::Point(0, 1));
    button->setPosition(*at);
    button->setCallback(this, ENG_SEL(CShopLayer::chooseGoodsItemCallback));
    // The position on the page, which stays right when the cell is reused; the page is added in
    // chooseGoodsItemCallback.
    button->setTag(position);
    m_pGoodsMenu->addChild(button);
  }
  eng::SpriteNode*& icon = m_arrIcons[s];
  if (!icon) {
    icon = eng::SpriteNode::create();
    icon->setAnchorPoint(eng::Point(0, 1));
    icon->setPosition(*at);
    addChild(icon);
  }
  CItemLook::showPicture(icon, CItemLook::of(CConstants::ITEM_TYPE_GOODS, static_cast<int>(row->id)).picture);
  const char* state = getStateFrame(row->goodsState);
  eng::SpriteNode*& badge = m_arrBadges[s];
  if (!badge) {
    // A badge needs some frame to be created with, so a cell without a state borrows the first one
    // and is hidden just below.
    badge = eng::SpriteNode::createWithFrameName(state ? state : kStateFrames[0].frame);
    badge->setAnchorPoint(eng::Point(0, 1));
    badge->setPosition(*at);
    addChild(badge);
  } else if (state) {
    badge->setDisplayFrame(eng::FrameCache::get()->frame(state));
  }
  // Set on each call, because a reused cell may have carried a badge for other goods.
  badge->setVisible(state != nullptr);
  button->setVisible(true);
  button->setFileId("goods" + std::to_string(row->id));
  for (eng::Node* node : {static_cast<eng::Node*>(button), static_cast<eng::Node*>(icon), static_cast<eng::Node*>(badge)})
    node->setScale(kCellScale * f);

  // After the last cell of a row the point returns to the left edge and moves down. The step down
  // takes the full frame height although cells are drawn at 0.75 of it, which makes the gap
  // between rows: a frame 80 high is drawn 60 high and leaves 20, at a scale factor of 1. The step
  // sideways takes the drawn width plus kCellGap.
  if ((position + 1) % ROW_SIZE == 0) {
    *at = eng::Point(kCellX, at->y - untrimmed(kCellFrameSelected).height * f);
  } else {
    at->x += (untrimmed(kCellFrameSelected).width * kCellScale + kCellGap) * f;
  }
}

void CShopLayer::updateGoodsIntro(int goodsIndex) {
  const auto& goods = goodsOf(m_iTab);
  // An index outside the list clears the panel; switchGoodsItem passes -1 for an empty tab.
  if (goodsIndex < 0 || goodsIndex >= static_cast<int>(goods.size())) {
    for (eng::Label* label : {m_pTtfGoodsName, m_pTtfGoodsPrice, m_pGoodsIntro})
      if (label) label->setString("");
    if (m_pTtfOriginalCost) m_pTtfOriginalCost->setVisible(false);
    if (m_pGoodsAttr) m_pGoodsAttr->setVisible(false);
    return;
  }
  const _GoodsShelvesCfg& row = *goods[static_cast<size_t>(goodsIndex)];
  const bool coins = row.priceType == kPriceCoins;
  // The table has one price column for each currency, and the price type says which one applies.
  if (m_pTtfGoodsPrice) m_pTtfGoodsPrice->setString(priceText("price", coins ? row.moneyPrice : row.ingotPrice, row.priceType));
  if (m_pTtfGoodsName) m_pTtfGoodsName->setString(row.name);
  if (m_pGoodsIntro) m_pGoodsIntro->setString(row.description);
  if (m_pGoodsAttr) m_pGoodsAttr->setVisible(row.goodsType == kGoodsCreature);
  if (m_pTtfOriginalCost) {
    const bool shown = discounted(row.goodsState);
    if (shown) m_pTtfOriginalCost->setString(priceText("originalCost", row.originalCost, row.priceType));
    m_pTtfOriginalCost->setVisible(shown);
  }
}

// ---- tabs, cells and pages ----

void CShopLayer::chooseGoodsTypeCallback(eng::Ref* sender) {
  auto* node = dynamic_cast<eng::Node*>(sender);
  if (!node) return;
  const int tab = node->getTag();
  // A tap on the tab already open is ignored, which keeps its page and selection.
  if (tab == m_iTab || tab < 0 || tab >= TAB_COUNT) return;
  m_iTab = tab;
  m_iPage = 0;
  m_iSelected = 0;
  switchGoodsItem(m_iTab);
}

void CShopLayer::chooseGoodsItemCallback(eng::Ref* sender) {
  auto* node = dynamic_cast<eng::Node*>(sender);
  if (!node) return;
  // Turns the position on the page into an index of the tab: with 8 cells a page, position 2 on
  // page 1 is index 10.
  const int index = node->getTag() + m_iPage * PAGE_SIZE;
  if (index == m_iSelected) return;
  m_iSelected = index;
  updateGoodsIntro(index);
}

void CShopLayer::prevPageCallback(eng::Ref*) {
  if (m_iPage <= 0) return;
  --m_iPage;
  switchGoodsItem(m_iTab);
}

void CShopLayer::nextPageCallback(eng::Ref*) {
  const int n = static_cast<int>(goodsOf(m_iTab).size());
  // The product is the index of the first goods on the next page, which must exist. With 17 goods
  // and 8 a page, page 1 may go on (16 is below 17) and page 2 may not (24).
  if ((m_iPage + 1) * PAGE_SIZE >= n) return;
  ++m_iPage;
  switchGoodsItem(m_iTab);
}

// ---- buying ----

void CShopLayer::buyCallback(eng::Ref*) {
  const _GoodsShelvesCfg* row = selectedRow();
  _PlayerInfo* player = CPbModel::sharedPbModel()->player();
  // A waiting purchase or an open dialog blocks the button, so a double tap does not buy twice.
  if (!row || !player || m_popups.spinnerShown() || m_popups.dialog()) return;
  // Checked against the local record to spare a request that cannot be paid. A balance equal to
  // the price is enough.
  if (row->priceType == kPriceIngots && player->ingots < row->ingotPrice) {
    showDialog("vcoinlack");
    return;
  }
  if (row->priceType == kPriceCoins && player->gold < row->moneyPrice) {
    showDialog("coinlack");
    return;
  }
  // Asked before sending: a purchase whose ticket could not be kept would get an answer that
  // finishPurchase ignores, and neither the cost nor the goods would show.
  if (!CRequestTickets<Purchase>::roomFor("CShopLayer")) return;
  // Copies the values at the moment of the tap, so choosing another cell or tab before the answer
  // comes does not change what is paid and added.
  const Purchase purchase{static_cast<int>(row->id), unitsBought(*row), row->priceType,
                          row->priceType == kPriceCoins ? row->moneyPrice : row->ingotPrice};
  // The spinner goes up only when the ticket was kept, since the answer that takes it down is
  // found by that ticket.
  if (m_pending.keep(CProtocolClient::sharedProtocolClient()->propManage(pb::BUY_COMMODITY, purchase.goodsId), purchase))
    showWaitingLayer();
}

void CShopLayer::update(PBResponseCode code, PBPayloadType payloadType) {
  // Stores the reply and leaves the work to the scheduler, so dialogs and model changes happen
  // outside the client's call.
  m_replies.push(payloadType, code);
  scheduleOnce(ENG_SEL(CShopLayer::cfUpdate), 0);
}

void CShopLayer::notify(int code) {
  // A purchase sent on a connection that ended is never answered.
  m_pending.onConnectionEvent(code);
}

void CShopLayer::cfUpdate(float) {
  for (const CReplyInbox::Reply& reply : m_replies.take()) finishPurchase(reply);
}

void CShopLayer::onPlayerRecordReplaced() { showBalances(); }

void CShopLayer::finishPurchase(const CReplyInbox::Reply& reply) {
  // Only the answer to a purchase still waited for (its ticket) pays and adds.
  const std::optional<Purchase> asked = m_pending.take(reply.ticket);
  if (!asked) {
    eng::log("CShopLayer::cfUpdate  reply %d (code %d) answers no purchase", reply.payloadType, reply.code);
    return;
  }
  const Purchase& purchase = *asked;
  // Goes first for either outcome, so a refusal's dialog does not open behind a spinner still
  // waiting.
  cfRemoveWaitingLayer(0);
  if (reply.code != pb::OK) {
    showDialog(reply.code == pb::BAD_REQUEST_NO_BAG_SPACE ? "storageFullCannotBuy" : "buyFail");
    return;
  }
  CNotifyLayer::notify(text("buysuccess").c_str());
  CPbModel* model = CPbModel::sharedPbModel();
  if (_PlayerInfo* player = model->player()) {
    // The reply is read only for its code and ticket, so the cost is taken off the local record
    // here: 500 ingots less a price of 120 leaves 380.
    if (purchase.priceType == kPriceIngots) player->ingots = statmath::addSaturated(player->ingots, -purchase.price);
    if (purchase.priceType == kPriceCoins) player->gold = statmath::addSaturated(player->gold, -purchase.price);
  }
  if (purchase.count > 0) model->addItem(purchase.goodsId, purchase.count, false);
  // Told once both balance and bag have changed, so listeners do not see the one without the
  // other.
  model->tellBalancesChanged();
  // An egg hatches in the rest pen, and the answer does not say as what: the record is asked again.
  CProtocolClient* client = CProtocolClient::sharedProtocolClient();
  if (purchase.count == 0) client->resync().askAgain(*client, CRecordResync::RECORD, "an egg bought");
}

// ---- dialog and spinner ----

void CShopLayer::enableMenus(bool enable) {
  // The goods menu is null until a tab with goods has been shown, and the tab menu until loading
  // has built it.
  for (eng::Menu* menu : {m_pMenu.get(), static_cast<eng::Menu*>(m_pTabMenu), static_cast<eng::Menu*>(m_pGoodsMenu)})
    if (menu) menu->setEnabled(enable);
}

void CShopLayer::enableMenu() { enableMenus(true); }

void CShopLayer::showDialog(const char* textKey) {
  // A dialog already open stays, and the new text is dropped.
  if (!m_popups.dialog()) m_popups.showDialog(text(textKey), "cfRemoveDialog");
}

void CShopLayer::cfRemoveDialog(eng::Ref*) { m_popups.removeDialog(); }

void CShopLayer::showWaitingLayer() { m_popups.showSpinner(); }

void CShopLayer::cfRemoveWaitingLayer(float) {
  if (m_popups.spinnerShown()) m_popups.removeSpinner();
}

// ---- the other buttons ----

void CShopLayer::helpCallback(eng::Ref*) {}

void CShopLayer::returnCallback(eng::Ref*) { eng::Director::get()->popScene(); }

// Opens a notice only, and not over a dialog that is already up.
void CShopLayer::rechargeCallback(eng::Ref*) {
  if (m_popups.dialog()) return;
  showDialog("comingSoon");
}

// ---- scene-file hooks ----

void CShopLayer::onEnter() {
  eng::Layer::onEnter();
  // The time-out gives up what the spinner waited for: its late answer changes nothing.
  m_popups.givesUp(m_pending);
  showBalances();
  CTools::scaleChild(this);
  // Taken again although onNodeLoaded took it, because onExit gives it up whenever the screen
  // leaves, and the screen may enter more than once.
  CProtocolClient::sharedProtocolClient()->setObserver(this);
}

void CShopLayer::onExit() {
  CProtocolClient* client = CProtocolClient::sharedProtocolClient();
  // Another screen may have become the observer in the meantime, and it must keep its place.
  if (client->getObserver() == this) client->setObserver(nullptr);
  eng::Layer::onExit();
}

// The order is what ties a handler to its button. The handlers share one signature, so two of them
// swapped would still compile.
CShopLayer::Callbacks CShopLayer::callbacks() {
  return {ENG_SEL(CShopLayer::helpCallback),     ENG_SEL(CShopLayer::returnCallback),
          ENG_SEL(CShopLayer::rechargeCallback), ENG_SEL(CShopLayer::buyCallback),
          ENG_SEL(CShopLayer::prevPageCallback), ENG_SEL(CShopLayer::nextPageCallback)};
}

void CShopLayer::bindMembers(eng::MemberBinder& binder) {
  binder.bind("m_pTtfGoodsPrice", m_pTtfGoodsPrice, __LINE__);
  binder.bind("m_pGoodsIntro", m_pGoodsIntro, __LINE__);
  binder.bind("m_pTtfGoodsName", m_pTtfGoodsName, __LINE__);
  binder.bind("m_pTtfCoin", m_pTtfCoin, __LINE__);
  binder.bind("m_pTtfIngot", m_pTtfIngot, __LINE__);
  binder.bind("m_pLeftBg", m_pLeftBg, __LINE__);
  binder.bind("m_pGoodsAttr", m_pGoodsAttr, __LINE__);
  binder.bind("m_pComesoon", m_pComesoon, __LINE__);
  binder.bind("m_pMenu", m_pMenu, __LINE__);
  binder.bind("m_pMiiPrevPage", m_pMiiPrevPage, __LINE__);
  binder.bind("m_pMiiNextPage", m_pMiiNextPage, __LINE__);
  binder.bind("m_pMiiBuy", m_pMiiBuy, __LINE__);
  binder.bind("m_pTtfOriginalCost", m_pTtfOriginalCost, __LINE__);
}

void CShopLayer::onNodeLoaded(eng::Node*, eng::NodeLoader*) {
  if (!isWellFormed()) return;  // not opened: its openers drop it
  CProtocolClient::sharedProtocolClient()->setObserver(this);
  // Lasts until the destructor, not just until onExit, so a record replaced while the screen is
  // off stage still updates the balances.
  CPbModel::sharedPbModel()->addPlayerRecordListener(this);
  CConfig* config = CConfig::sharedConfig();
  const std::string table = std::string(CConfig::FOLDER_CONFIG) + "GoodsShelvesCfg.csv";
  config->loadGoodsShelvesCfg(eng::FileUtils::get()->fullPath(table).c_str());
  // Fills the lists in tab order, not in order of goods type. goodsOf treats a missing list like
  // an empty one, so a type without rows just shows the notice.
  for (int j = 0; j < TAB_COUNT; ++j)
    m_arrGoods[static_cast<size_t>(j)].reset(config->getGoodsShelvesCfgByType(static_cast<unsigned>(kTabTypes[j])));
  showBalances();
  // Tabs and cells look their pictures up by frame name, so the sheet has to be in the cache
  // before they are built.
  eng::FrameCache::get()->addSheet(SHEET);
  buildTabs();
  m_pTabMenu->reset();
  m_iTab = 0;
  m_iPage = 0;
  // Runs last, as it needs the lists, the sheet and a tab and page already set.
  switchGoodsItem(m_iTab);
}
