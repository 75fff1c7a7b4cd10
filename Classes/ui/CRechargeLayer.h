#pragma once
// The recharge screen, as far as the Java host's purchase natives reach it: when shown it is the
// running scene's child with tag TAG. A purchase hands an offer to the host's payment service
// with a fresh order number; the host shows and hides the busy spinner and confirms the purchase
// with that number, which credits the offer once.
#include <string>

#include "CUiTools.h"

class CRotateLoadingLayer;

class CRechargeLayer : public eng::Layer {
public:
  static constexpr int TAG = 101;
  // Signature of the host's "buy": product, price, amount, order number, account, item name and
  // item description.
  static constexpr const char* BUY_SIGNATURE =
      "(Ljava/lang/String;FIILjava/lang/String;Ljava/lang/String;Ljava/lang/String;)V";

  static CRechargeLayer* create();
  CRechargeLayer();
  ~CRechargeLayer() override;

  // Shows the busy spinner and disables the recharge menu while a purchase runs.
  virtual void showWaitingLayer();
  // Removes the spinner and enables the menu again.
  virtual void hideWaitingLayer();
  void cfRemoveWaitingLayer(float elapsed);
  // A purchase finished with this order number: credits the pending offer when it matches.
  virtual void buySuccess(int orderNumber);

  // Starts the purchase of offer row index of the recharge table: a fresh order number, the
  // spinner, then the host's payment call. False for an index outside the table.
  bool startPurchase(int offerIndex);
  // Hands one offer to the host's "buy"; logged and nothing more when the host has none.
  void buyGoods(const std::string& product, float price, int amount, int currency);

  int pendingOrderNumber() const { return m_iOrderNumber; }
  int pendingOffer() const { return m_iPendingOffer; }

protected:
  eng::Menu* m_pMenu = nullptr;
  CRotateLoadingLayer* m_pWaitingLayer = nullptr;

private:
  static int drawOrderNumber();

  int m_iOrderNumber = 0;
  int m_iPendingOffer = -1;
};
