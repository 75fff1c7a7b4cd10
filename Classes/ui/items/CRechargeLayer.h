#pragma once
// The recharge screen: up to six offers of the recharge table as tiles with their amount, price
// and badge. Tapping an offer hands the purchase to the Java host's payment service with a fresh
// order number; the host shows and hides the busy spinner and confirms the purchase with that
// number. The payment service's back-end credits the game server, so a confirmation asks the
// server for the player's record, whose coins and ingots are then shown. A record that does not
// show the credit yet tells the player it is on its way and is asked for again, spaced
// (CREDIT_RETRY_DELAYS), until the credit shows or the tries end, which the player is told too. When shown it is the
// running scene's child with tag TAG, where the host's natives look for it; no screen of the game
// opens it (the runner does). It is modal over the screen under it (nothing there can be tapped) and
// observes the connection until it closes, when the observer goes back to that screen. Only the
// answers to its own record asks (their tickets) count for the credit; closing gives them up.
#include <string>

#include "CRequestTickets.h"
#include "CSpinnerDialog.h"
#include "CUiScreen.h"
#include "IObserver.h"

class CRechargeItem;

class CRechargeLayer : public CUiScreen<CRechargeLayer>, public IObserver {
public:
  static constexpr const char* CCBI = "ccbi/CRechargeLayer.ccbi";
  static constexpr int TAG = 101;
  static constexpr int MAX_OFFERS = 6;
  // Seconds before each new ask for a record that did not show the credit yet.
  static constexpr float CREDIT_RETRY_DELAYS[] = {2.0f, 4.0f, 8.0f};
  static constexpr int CREDIT_RETRIES = static_cast<int>(sizeof CREDIT_RETRY_DELAYS / sizeof CREDIT_RETRY_DELAYS[0]);
  // Signature of the host's "buy": product, price, amount, order number, account, item name and
  // item description.
  static constexpr const char* BUY_SIGNATURE =
      "(Ljava/lang/String;FIILjava/lang/String;Ljava/lang/String;Ljava/lang/String;)V";

  // Reads the screen and adds it to the running scene with its tag (one at a time); null when
  // there is no scene or the file does not read.
  static CRechargeLayer* openOnRunningScene(const char* caller);

  CRechargeLayer();

  // Shows the busy spinner and disables the recharge menu while a purchase runs.
  virtual void showWaitingLayer();
  // Removes the spinner and enables the menu again.
  virtual void hideWaitingLayer();
  // A purchase finished with this order number: when it is the pending one, the player's record
  // is asked for (once), which brings the credit.
  virtual void buySuccess(int orderNumber);

  // A tile's buy button: the tile's tag is its offer.
  void buyCallback(eng::Ref* sender);
  // Starts the purchase of offer row index of the recharge table: a fresh order number, the
  // spinner, then the host's payment call. False for an index outside the table.
  bool startPurchase(int offerIndex);
  // Hands one offer to the host's "buy"; logged and nothing more when the host has none.
  void buyGoods(const std::string& product, float price, int amount, int currency);
  void closeCallback(eng::Ref* sender);

  void update(PBResponseCode code, PBPayloadType payloadType) override;
  void notify(int code) override;
  void cfUpdate(float elapsed);
  void cfAskCreditAgain(float elapsed);
  // Whether a confirmed purchase's credit is still awaited.
  bool awaitingCredit() const { return m_credit.awaited; }

  // The screen under it, whose menus it switches off and whose observer it holds; null for none.
  static constexpr int MODAL_COVER_TAG = 0x4d43;
  void cover(eng::Node* under);
  eng::Node* coveredScreen() const { return m_pUnder; }

  int pendingOrderNumber() const { return m_iOrderNumber; }
  int pendingOffer() const { return m_iPendingOffer; }

  void onEnter() override;
  void onExit() override;
  void bindMembers(eng::MemberBinder& binder);
  bool bindUnlisted(const char* name, eng::Node* node);
  static Callbacks callbacks();
  void onNodeLoaded(eng::Node* node, eng::NodeLoader* loader) override;

private:
  // A number the host cannot guess, different from the one given.
  static int drawOrderNumber(int other);
  // Asks for the player's own record, which brings the credit; its ticket is kept.
  void askRecord();
  // A record answer (or its refusal) while a credit is awaited: done when the balance rose, else
  // asked again later, or given up with a word after the last try.
  void creditAnswered();
  int creditBalance() const;

  // The confirmed purchase whose credit is awaited: its currency and balance at the confirmation.
  struct CreditWatch {
    bool awaited = false;
    int currency = 0;
    int before = 0;
    int retries = 0;  // asks after the first
  };

  eng::Retained<eng::Menu> m_pMenu;
  eng::Retained<eng::SpriteNode> m_pBg;
  eng::Point m_arrMarkers[MAX_OFFERS];
  bool m_arrMarked[MAX_OFFERS] = {};
  CSpinnerDialog m_popups{this, CSpinnerDialog::menuOf(m_pMenu)};
  CReplyInbox m_replies;
  CRequestTickets<CNoContext> m_asks;  // the record asks of the credit watched
  int m_iOrderNumber;
  int m_iPendingOffer = -1;
  CreditWatch m_credit;
  eng::Node* m_pUnder = nullptr;  // a sibling in the running scene, not retained
};

class CRechargeLayerLoader : public CUiLoader<CRechargeLayerLoader, CRechargeLayer> {};

// One offer: the pack's icon, amount, price and badge, and its buy button.
class CRechargeItem : public CUiScreen<CRechargeItem> {
public:
  static constexpr const char* CCBI = "ccbi/CRechargeItem.ccbi";

  void updateInfo(float price, int amount, int badge, int currency);
  void setEnable(bool enable);
  void buyCallback(eng::Ref* sender);

  void onEnter() override;
  void bindMembers(eng::MemberBinder& binder);
  static Callbacks callbacks();

private:
  eng::Retained<eng::SpriteNode> m_pIcon;
  eng::Retained<eng::Label> m_pTtfIngot;
  eng::Retained<eng::BitmapLabel> m_pBmfPrice;
  eng::Retained<eng::SpriteNode> m_pState;
  eng::Retained<eng::Menu> m_pMenu;
};

class CRechargeItemLoader : public CUiLoader<CRechargeItemLoader, CRechargeItem> {};
