#pragma once
// The shop: the goods table on five shelves shown as tabs, each in pages of fifteen cells, with
// the chosen goods' name, price and description, the player's coins and ingots, and the buy
// button. A purchase is credited when the server's answer to it arrives: the price comes off the
// balance and the goods go into the bag.
#include <array>
#include <deque>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "CPbModel.h"
#include "CRequestTickets.h"
#include "CSpinnerDialog.h"
#include "CUiScreen.h"
#include "IFrameHooks.h"
#include "IObserver.h"

struct _GoodsShelvesCfg;

class CShopLayer : public CUiScreen<CShopLayer>,
                   public IObserver,
                   public IMenuSwitch,
                   public IPlayerRecordListener {
public:
  static constexpr const char* CCBI = "ccbi/CShopLayer.ccbi";
  static constexpr const char* SHEET = "ccbi/shop.plist";
  static constexpr int TAB_COUNT = 5;
  static constexpr int PAGE_SIZE = 15;
  static constexpr int ROW_SIZE = 5;
  // Purchases sent and not yet answered, at most.
  static constexpr size_t PENDING_MAX = CRequestLedger::MAX_OWED;

  // Goods type -> base name of its tab pictures.
  static std::map<int, std::string> s_mapGoodsTypeImg;

  CShopLayer();
  ~CShopLayer() override;

  void switchGoodsItem(int tab);
  void updateGoodsIntro(int goodsIndex);
  static const char* getStateFrame(const std::string& state);
  void showWaitingLayer();
  void cfRemoveWaitingLayer(float elapsed);
  void cfRemoveDialog(eng::Ref* sender);
  void enableMenu();
  // The buy, tab and goods menus, off while a screen laid over the shop covers them.
  void setMenuEnable(bool enable) override { enableMenus(enable); }

  void helpCallback(eng::Ref* sender);
  void returnCallback(eng::Ref* sender);
  void rechargeCallback(eng::Ref* sender);
  void buyCallback(eng::Ref* sender);
  void prevPageCallback(eng::Ref* sender);
  void nextPageCallback(eng::Ref* sender);
  void chooseGoodsTypeCallback(eng::Ref* sender);
  void chooseGoodsItemCallback(eng::Ref* sender);

  void update(PBResponseCode code, PBPayloadType payloadType) override;
  void notify(int code) override;
  void cfUpdate(float elapsed);
  // A new player record: the balances are read again.
  void onPlayerRecordReplaced() override;
  void onBalancesChanged() override { showBalances(); }

  // What the screen shows, for tests and the runner.
  int getTab() const { return m_iTab; }
  int getPage() const { return m_iPage; }
  int getSelectedIndex() const { return m_iSelected; }
  const std::vector<const _GoodsShelvesCfg*>& goodsOf(int tab) const;
  eng::MenuItemImage* getGoodsButton(int position) const { return m_arrButtons[static_cast<size_t>(position)]; }
  eng::SpriteNode* getGoodsIcon(int position) const { return m_arrIcons[static_cast<size_t>(position)]; }
  eng::SpriteNode* getGoodsBadge(int position) const { return m_arrBadges[static_cast<size_t>(position)]; }
  eng::RadioMenu* getTabMenu() const { return m_pTabMenu; }
  size_t pendingCount() const { return m_pending.size(); }

  void onEnter() override;
  void onExit() override;
  void bindMembers(eng::MemberBinder& binder);
  static Callbacks callbacks();
  void onNodeLoaded(eng::Node* node, eng::NodeLoader* loader) override;

private:
  // A purchase sent: what its answer credits.
  struct Purchase {
    int goodsId;
    int count;      // units that enter the bag (0: none kept locally)
    int priceType;  // 1 ingots, 2 coins
    int price;
  };

  void showBalances();
  void buildTabs();
  void layOutCell(int goodsIndex, int position, eng::Point* at);
  void showDialog(const char* textKey);
  void enableMenus(bool enable);
  void finishPurchase(const CReplyInbox::Reply& reply);
  const _GoodsShelvesCfg* selectedRow() const;

  eng::Retained<eng::Label> m_pTtfGoodsPrice;
  eng::Retained<eng::Label> m_pGoodsIntro;
  eng::Retained<eng::Label> m_pTtfGoodsName;
  eng::Retained<eng::Label> m_pTtfCoin;
  eng::Retained<eng::Label> m_pTtfIngot;
  eng::Retained<eng::SpriteNode> m_pLeftBg;
  eng::Retained<eng::SpriteNode> m_pGoodsAttr;
  eng::Retained<eng::SpriteNode> m_pComesoon;
  eng::Retained<eng::Menu> m_pMenu;
  eng::Retained<eng::MenuItemImage> m_pMiiPrevPage;
  eng::Retained<eng::MenuItemImage> m_pMiiNextPage;
  eng::Retained<eng::MenuItemImage> m_pMiiBuy;
  eng::Retained<eng::Label> m_pTtfOriginalCost;

  std::array<std::unique_ptr<std::vector<const _GoodsShelvesCfg*>>, TAB_COUNT> m_arrGoods;
  int m_iTab = 0;
  int m_iPage = 0;
  int m_iSelected = 0;
  // Page cells by position, children of the screen and its goods menu once made.
  std::array<eng::MenuItemImage*, PAGE_SIZE> m_arrButtons{};
  std::array<eng::SpriteNode*, PAGE_SIZE> m_arrIcons{};
  std::array<eng::SpriteNode*, PAGE_SIZE> m_arrBadges{};
  eng::RadioMenu* m_pTabMenu = nullptr;    // child of the screen
  eng::RadioMenu* m_pGoodsMenu = nullptr;  // child of the screen
  // The spinner and the dialog lock the three menus while they are shown.
  CSpinnerDialog m_popups{this, [this](bool enabled) { enableMenus(enabled); }};
  CRequestTickets<Purchase> m_pending;
  CReplyInbox m_replies;
};

class CShopLayerLoader : public CUiLoader<CShopLayerLoader, CShopLayer> {};
