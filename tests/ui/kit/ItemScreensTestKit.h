#pragma once
// Shared steps of the items screens' flow tests over a bag player: a screen the home's button opens
// and its return button closes, the details of the bag's first piece, the smithy's forging tab with
// the helmet chosen and its strengthening tab with the armour chosen, the gift centre over the
// home, and the request each one's button sends.
#include <optional>
#include <string>

#include "BagTestKit.h"
#include "CEquipInfoLayer.h"
#include "CForgeLayer.h"
#include "CGiftRecvLayer.h"
#include "CMySuitButtonLayer.h"
#include "CSmithyLayer.h"
#include "CStrengthenLayer.h"

namespace itemtest {

using namespace bagtest;

class ItemScreensFlowTest : public BagFlowTest {
public:
  // A screen the home's button opens, and its return button closes.
  void openFromHome(const char* homeCallback, const std::string& name) {
    tap(homeCallback);
    ASSERT_TRUE(pump([&] { return screen() == name; }));
    settle(2);
  }
  void backHome() {
    tap("returnCallback");
    ASSERT_TRUE(pump([&] { return screen() == "CHomeLayer"; }));
    settle(2);
  }

  // The details of the bag's first piece, over the bag (opened from the home unless it is up).
  CEquipInfoLayer* details() const { return firstOf<CEquipInfoLayer>(scene()); }
  void openDetails() {
    if (screen() != "CStorageLayer") openFromHome("storageCallback", "CStorageLayer");
    choose(0);
    choose(0);
    ASSERT_NE(details(), nullptr);
  }
  void closeDetails() {
    tapNode(findCallback(details(), "closeCallback"));
    settle(2);
    ASSERT_EQ(details(), nullptr);
  }
  std::optional<RecordedRequest> putOn() {
    tapNode(findMember(details(), "m_mEquip"));
    return nextRequest(m_game, pb::EQUIPT_MANAGEMENT_REQUEST);
  }

  // The smithy over the home: its forging tab with the first suit's first piece chosen, and its
  // strengthening tab with the first cell's piece chosen.
  CSmithyLayer* smithy() const { return firstOf<CSmithyLayer>(scene()); }
  CForgeLayer* forge() const { return firstOf<CForgeLayer>(scene()); }
  CStrengthenLayer* strengthening() const { return firstOf<CStrengthenLayer>(scene()); }
  void openForge() {
    openFromHome("smithyCallback", "CSmithyLayer");
    CMySuitButtonLayer* suit = forge()->getSuitRows().at(0);
    tapNode(suit->getButton());
    settle(1);
    tapNode(suit->getSubRow(0)->getButton());
    settle(1);
    ASSERT_NE(forge()->getChosenRow(), nullptr);
  }
  std::optional<RecordedRequest> startForge() {
    tapNode(findCallback(forge(), "startCallback"));
    return nextRequest(m_game, pb::EQUIPT_MANAGEMENT_REQUEST);
  }
  void openStrengthening() {
    openFromHome("smithyCallback", "CSmithyLayer");
    tapNode(findCallback(smithy(), "strengthenCallback"));
    settle(1);
    ASSERT_NE(strengthening(), nullptr);
    tapNode(strengthening()->getCells().at(0)->getButton());
    settle(1);
    ASSERT_NE(strengthening()->getChosenEquip(), nullptr);
  }
  std::optional<RecordedRequest> strengthen() {
    tapNode(findCallback(strengthening(), "strengthenCallback"));
    return nextRequest(m_game, pb::EQUIPT_MANAGEMENT_REQUEST);
  }

  // The gift centre over the home, and its starter gift.
  CGiftRecvLayer* centre() const { return firstOf<CGiftRecvLayer>(scene()); }
  void openCentre() {
    tap("giftCenterCallback");
    settle(2);
    ASSERT_NE(centre(), nullptr);
  }
  void closeCentre() {
    tapNode(findCallback(centre(), "closeCallback"));
    settle(2);
    ASSERT_EQ(centre(), nullptr);
  }
  std::optional<RecordedRequest> receiveGift() {
    tapNode(findCallback(centre(), "recvGiftCallback"));
    return nextRequest(m_game, pb::ITEM_MANAGEMENT_REQUEST);
  }
};

}  // namespace itemtest
