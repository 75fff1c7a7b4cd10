#pragma once
// The arena's own tab: the rivals the server offers, the chosen rival's card with their battle
// creatures, the player's arena record and rewards, and the fights. The first 20 fights of a day
// are free, later ones take a challenge prop or its price; between two fights lies a cool-down of
// 600 seconds, which a quick-challenge prop skips. What a fight costs is paid only when the
// server accepts it. A quick-challenge prop the player agrees to pay for is bought first, and the
// fight follows the purchase the server accepted; a refused fight or purchase is told. The tab sends its requests but is no observer: the arena frame hears every
// answer and calls back into the tab.
#include <cstdint>
#include <optional>

#include "CArenaCards.h"
#include "CCardListListeners.h"
#include "CPlayerItemButtonLayer.h"
#include "CRequestTickets.h"
#include "CSpinnerDialog.h"
#include "CUiTools.h"
#include "CUiScreen.h"
#include "IFrameHooks.h"

struct _ArenaInfo;
struct _GoodsShelvesCfg;

class CArenaLayer : public CUiScreen<CArenaLayer>,
                    public IPlayerItemOwner,
                    public ISpriteCellOwner,
                    public ICardListListener {
public:
  static constexpr const char* CCBI = "ccbi/CArenaLayer.ccbi";
  static constexpr float COOL_DOWN = 600.0f;  // seconds between two fights
  static constexpr int FREE_FIGHTS = 20;      // free fights a day
  static constexpr float ROW_X = 14.0f;

  // What a fight costs the player once the server accepts it.
  struct Payment {
    int challengeProps = 0;
    int quickProps = 0;
    int ingots = 0;
    int gold = 0;
  };

  // ---- what the arena frame calls ----
  void updateArenaInfo(_ArenaInfo* arena);
  void updatePlayerList();
  void setBattleTime();
  void updateProp();
  void addScore(bool won);
  void cfRemoveWaitingLayer(float elapsed);
  // The reply, when it answers a request of this tab still waited for (its ticket): the spinner
  // goes, a fight's or a purchase's answer is acted on here, and the answer type asked for is
  // returned for the frame to act on; none otherwise.
  std::optional<int> takeAnswer(const CReplyInbox::Reply& reply);
  // A connection that ended takes the answers of the tab's requests with it.
  void onConnectionEvent(int code) {
    m_asks.onConnectionEvent(code);
    updateProp();
  }
  void giveUpAnswers() { m_asks.giveUp(); }
  size_t unanswered() const { return m_asks.size(); }

  // ---- rows and cells ----
  void onPlayerItemSelected(CPlayerItemButtonLayer* row) override;
  void onSpriteSelected(CMySpriteButtonLayer*) override {}
  // The rival list was replaced: the rows are built again while the tab shows.
  void onCardListReplaced(int slot) override;

  // ---- buttons ----
  void helpCallback(eng::Ref* sender);
  void refreshPlayerListCallback(eng::Ref* sender);
  void challengeCallback(eng::Ref* sender);
  void addFriendCallback(eng::Ref* sender);
  void challengeNowCallback(eng::Ref* sender);
  void acceptRewardCallback(eng::Ref* sender);
  void cfCountDown(float elapsed);

  // ---- what the tab shows (tests, the runner) ----
  // The chosen rival's place in the list; -1 when none is chosen.
  int selectedIndex() const;
  int quickChallengeCount() const { return m_quickChallengeCount; }
  const CPlayerRows& rivalRows() const { return m_rows; }
  const arenacards::CSpriteStrip& rivalSprites() const { return m_sprites; }
  bool isWaiting() const { return m_popups.spinnerShown(); }
  CDialogLayer* dialog() const { return m_popups.dialog(); }
  // The fight sent last and not yet answered, or none.
  std::optional<Payment> pendingFight() const;
  bool purchasePending() const;

  ~CArenaLayer() override;
  void onEnter() override;
  void onExit() override;
  void bindMembers(eng::MemberBinder& binder);
  static Callbacks callbacks();
  void onNodeLoaded(eng::Node* node, eng::NodeLoader* loader) override;

private:
  // The rival chosen, or null.
  _BriefPlayerInfo* selectedRival() const;
  // The rows of the list held now; the rival chosen stays chosen while listed (the first one on
  // the first build), and is the rival the next fight and the versus card go to.
  void showRivals();
  void choose(const _BriefPlayerInfo* rival);
  void setPlayerInfo(const _BriefPlayerInfo* rival);
  void clearPlayerInfo();
  // Cool-down: the seconds since the player's last fight (nothing without a player record).
  std::optional<float> elapsedSinceFight();
  void showCoolDown(bool restartCountdown);
  // The free-fight check: true when it opened a purchase dialog; adds a challenge prop to pay.
  bool checkFreeChallenge(Payment* pay);
  void offerPurchase(const char* textKey, int goodsId, bool withFreeCount, const Payment& pay);
  void cfSpendAndChallenge();
  void cfOpenShop();
  void startBattle(const Payment& pay);
  // The purchase of one prop, sent; `then` is the fight it pays for.
  void buyProp(const _GoodsShelvesCfg& row, const Payment& then);
  // The server's answer to the fight: its payment is made on code 0, forgotten otherwise.
  void fightAnswered(const Payment& pay, int code);
  // The server's answer to the quick-challenge prop bought for a fight: on code 0 the prop is the
  // player's and the fight follows; a refusal is told and nothing is taken.
  struct Purchase;
  void propBought(const Purchase& bought, int code);
  void tellRefusal(int code);
  // False when nothing went out (a request waited for, no room).
  bool ask(int operation, int answer);
  int heldCount(int itemId) const;
  static const _PlayerRowStyle& rivalRowStyle();
  int challengePropId() const;
  int quickPropId() const;

  eng::Retained<eng::Menu> m_pMenu;
  eng::Retained<eng::SpriteNode> m_pFriendTitle;
  eng::Retained<eng::Label> m_pTtfPlayerName, m_pTtfPlayerRecord, m_pTtfPlayerScore, m_pTtfPlayerRank;
  eng::Retained<eng::SpriteNode> m_pPlayerHead, m_pRivalPetTitle, m_pReward;
  eng::Retained<eng::Label> m_pTtfMyLastRank, m_pTtfMyScore, m_pTtfMyRank, m_pTtfMyTodayComboWin;
  eng::Retained<eng::Label> m_pTtfMyBattleAmount, m_pTtfMyReward, m_pTtfMyRemainTime, m_pTtfQuickChallengeProp;
  eng::Retained<eng::MenuItemImage> m_pMiiAcceptReward, m_pMiiChallenge, m_pMiiChallengeNow, m_pMiiRefreash;

  std::optional<int64_t> m_rivalId;      // the chosen rival's player id
  const void* m_pShownRivals = nullptr;  // the list the rows were built from
  int m_quickChallengeCount = 0;
  int m_buyGoodsId = 0;
  bool m_bListBuilt = false;
  bool m_bRecordAsked = false;  // the own record was asked on this opening
  Payment m_offered;  // what the open purchase dialog's fight would pay
  struct Purchase {
    int goodsId = 0;
    int units = 0;        // what the purchase puts into the bag
    bool ingots = false;  // paid in ingots, else in coins
    int price = 0;
    Payment then;  // the fight that follows
  };
  // A request of the tab, waited for: the answer type it waits for, and for a fight what it costs
  // once accepted, for a purchase what it buys.
  struct Ask {
    int answer = 0;
    Payment pay;
    Purchase purchase;
  };
  CRequestTickets<Ask> m_asks;
  // Keeps the request just sent (ticket 0: none went out) and shows the spinner.
  bool keep(CRequestLedger::Ticket ticket, const Ask& ask);
  CPlayerRows m_rows{rivalRowStyle(), ROW_X, eng::Point(0, 48), "arena_challenged.png"};
  arenacards::CSpriteStrip m_sprites;
  // The tab's menu and the frame's tab buttons.
  void switchMenus(bool enabled);
  CSpinnerDialog m_popups{this, [this](bool enabled) { switchMenus(enabled); }};
};

class CArenaLayerLoader : public CUiLoader<CArenaLayerLoader, CArenaLayer> {};
