#pragma once
// The recharge screen, as far as the Java host's purchase natives reach it: when shown it is the
// running scene's child with tag TAG. The screen itself fills in these operations.
#include "eng/Layer.h"

class CRechargeLayer : public eng::Layer {
public:
  static constexpr int TAG = 101;

  // Shows the busy spinner and disables the recharge menu while a purchase runs.
  virtual void showWaitingLayer() {}
  // Removes the spinner and enables the menu again.
  virtual void hideWaitingLayer() {}
  // A purchase finished with this order number.
  virtual void buySuccess(int orderNumber) { (void)orderNumber; }
};
