// The equipment details: opened from the bag on a piece (put on) and on a worn slot (take off),
// the level check, the full-bag dialog, refusals, the suit lines, item and chat-link views, and
// the observer handed back when it closes.
#include "CDialogLayer.h"
#include "CEquipInfoLayer.h"
#include "CHomeLayer.h"
#include "CProtocolClient.h"
#include "CTools.h"
#include "BagTestKit.h"

using namespace bagtest;

namespace {

// Each test finds the pop-up by searching the scene, acts on its buttons and then checks three
// places: the pop-up, the bag behind it and the player record.
class EquipInfo : public BagFlowTest {
protected:
  // Searched anew at each call, so it gives null once the pop-up has closed. Tests use that to
  // prove the closing and do not touch an old pointer.
  CEquipInfoLayer* popup() const { return firstOf<CEquipInfoLayer>(scene()); }
  // Opens the details of the bag's chosen piece: a second press on its cell.
  CEquipInfoLayer* openOnCell(int index) {
    choose(index);
    choose(index);
    return popup();
  }
  // Slots count from 0. Unlike a cell of the strip, a worn slot opens the details at the first
  // press.
  CEquipInfoLayer* openOnWorn(int slot) {
    tapNode(bag()->getWornCell(slot)->getButton());
    settle(1);
    return popup();
  }
  // A member that cannot be found also reads as not visible.
  bool visible(const char* member) const {
    eng::Node* node = findMember(popup(), member);
    return node && node->isVisible();
  }
  // The fallback differs from an empty text, so a check for "" also proves that the label exists.
  std::string popupLabel(const char* member) const {
    auto* node = dynamic_cast<eng::Label*>(findMember(popup(), member));
    return node ? node->getString() : "(none)";
  }
  // A view of its own, over the home, for the chat and item views.
  CEquipInfoLayer* standalone() {
    enterHome(player(10));
    auto* view = CUiTools::readLayer<CEquipInfoLayer>(CEquipInfoLayer::CCBI,
                                                      {{"CEquipInfoLayer", CEquipInfoLayerLoader::loader()}}, home());
    home()->addChild(view);
    settle(1);
    return view;
  }
  // Gives the first piece with this item id, so it is meant for records that hold the id once. It
  // looks in the current record, and the pointer should be fetched again after a new record
  // arrives.
  _PlayerEquipment* piece(int itemId) const {
    for (_PlayerEquipment* each : me().equipments)
      if (each->itemId == itemId) return each;
    return nullptr;
  }
};

TEST_F(EquipInfo, APieceInTheBagIsPutOnAndLeavesTheStrip) {
  // The fifth list holds the pieces in the bag as item id and reinforcement level, the sixth the
  // item ids that are worn.
  openBag(10, {{}, {}, {}, {}, {{101, 0}, {102, 0}}, {}});
  CEquipInfoLayer* view = openOnCell(0);
  ASSERT_NE(view, nullptr);
  EXPECT_EQ(view->getOperation(), CEquipInfoLayer::PUT_ON);
  EXPECT_TRUE(visible("m_mEquip"));
  EXPECT_TRUE(visible("m_sEquipLabel"));
  EXPECT_FALSE(visible("m_mGetOff"));
  EXPECT_TRUE(visible("m_mStrengthen"));
  EXPECT_EQ(popupLabel("m_lName"), "铁卫头盔");
  EXPECT_EQ(popupLabel("m_lType"), text("head"));
  EXPECT_EQ(CProtocolClient::sharedProtocolClient()->getObserver(), view);
  EXPECT_FALSE(menuEnabled("m_mMenu", bag()));
  // Read before the request, because the server is told the instance and not the item id: two
  // pieces of the same item would share the latter.
  const int64_t instance = piece(101)->equipId;
  tapNode(findMember(view, "m_mEquip"));
  auto request = nextRequest(m_game, pb::EQUIPT_MANAGEMENT_REQUEST);
  ASSERT_TRUE(request);
  const auto& body = request->as<pb::PBEquiptManagementRequest>();
  EXPECT_EQ(body.operation(), pb::EQUIP_EQUIPMENT);
  EXPECT_EQ(body.equiptid(), instance);
  EXPECT_FALSE(body.has_itemid());
  answer(*request, pb::EQUIPT_EQUIP_RESPONSE);
  EXPECT_EQ(popup(), nullptr);
  EXPECT_TRUE(piece(101)->equipped);
  EXPECT_EQ(strip(), (std::vector<std::pair<int, int>>{{102, 1}}));
  EXPECT_EQ(bag()->getWornCell(0)->getEquipInfo(), piece(101));
  EXPECT_EQ(toasts(), std::vector<std::string>{text("equipSuccess")});
  // Success closes the pop-up, which must hand the observer back to the bag and unlock its menu.
  EXPECT_EQ(CProtocolClient::sharedProtocolClient()->getObserver(), bag());
  EXPECT_TRUE(menuEnabled("m_mMenu", bag()));
}

TEST_F(EquipInfo, AWornPieceIsTakenOffIntoTheBag) {
  openBag(10, {{}, {}, {}, {}, {}, {104}});
  CEquipInfoLayer* view = openOnWorn(3);
  ASSERT_NE(view, nullptr);
  EXPECT_EQ(view->getOperation(), CEquipInfoLayer::TAKE_OFF);
  EXPECT_FALSE(visible("m_mEquip"));
  EXPECT_TRUE(visible("m_mGetOff"));
  EXPECT_TRUE(visible("m_mStrengthen"));
  tapNode(findMember(view, "m_mGetOff"));
  auto request = nextRequest(m_game, pb::EQUIPT_MANAGEMENT_REQUEST);
  ASSERT_TRUE(request);
  EXPECT_EQ(request->as<pb::PBEquiptManagementRequest>().operation(), pb::UNEQUIP_EQUIPMENT);
  // Until this answer the piece counts as worn; only then does it leave the slot and appear in the
  // strip.
  answer(*request, pb::EQUIPT_UNEQUIP_RESPONSE);
  EXPECT_FALSE(piece(104)->equipped);
  EXPECT_EQ(strip(), (std::vector<std::pair<int, int>>{{104, 1}}));
  EXPECT_EQ(bag()->getWornCell(3)->getEquipInfo(), nullptr);
  EXPECT_EQ(toasts(), std::vector<std::string>{text("getOffSuccess")});
}

TEST_F(EquipInfo, AFullBagAsksToGoToTheBagInsteadOfTakingOff) {
  // The capacity is 1 and a single item already fills it, so there is no room for the piece that
  // would come off.
  openBag(bagPlayer(10, {{{2, 1}}, {}, {}, {}, {}, {104}}, 1));
  CEquipInfoLayer* view = openOnWorn(3);
  ASSERT_NE(view, nullptr);
  tapNode(findMember(view, "m_mGetOff"));
  settle(1);
  EXPECT_EQ(dialogText(), text("getOffBagFull"));
  // The dialog lies over the pop-up, so the pop-up's own buttons are locked while it asks.
  EXPECT_FALSE(menuEnabled("m_pMenu", view));
  tapNode(findMember(firstOf<CDialogLayer>(view), "m_pMenuItemOk"));
  ASSERT_TRUE(pump([&] { return harness().stackDepth() == 3u; }));
  // The check for room happens before anything is sent, so the server never hears of this attempt.
  EXPECT_EQ(m_game.countRequests(pb::EQUIPT_MANAGEMENT_REQUEST), 0);
}

TEST_F(EquipInfo, TooLowALevelAndRefusalsKeepThePopUpOpen) {
  // The player is level 10 and item 121 needs 30, so the first piece fails the level check. Item
  // 101 passes it and is used for the server's refusal.
  openBag(10, {{}, {}, {}, {}, {{121, 0}, {101, 0}}, {102}});
  CEquipInfoLayer* view = openOnCell(0);  // level 30 needed
  ASSERT_NE(view, nullptr);
  tapNode(findMember(view, "m_mEquip"));
  settle(2);
  EXPECT_EQ(toasts(), std::vector<std::string>{CTools::formatString("equipLevelLimit", 30)});
  EXPECT_FALSE(view->getEquipInfo()->equipped);
  tapNode(findCallback(view, "closeCallback"));
  settle(1);
  EXPECT_EQ(popup(), nullptr);
  EXPECT_EQ(CProtocolClient::sharedProtocolClient()->getObserver(), bag());
  EXPECT_TRUE(menuEnabled("m_mMenu", bag()));

  view = openOnCell(1);
  tapNode(findMember(view, "m_mEquip"));
  auto request = nextRequest(m_game, pb::EQUIPT_MANAGEMENT_REQUEST);
  ASSERT_TRUE(request);
  answer(*request, pb::EQUIPT_EQUIP_RESPONSE, pb::BAD_REQUEST);
  // Still the same object, with its menu unlocked again, so the player can retry or close it.
  EXPECT_EQ(popup(), view);
  EXPECT_TRUE(menuEnabled("m_pMenu", view));
  EXPECT_FALSE(piece(101)->equipped);
  // The level toast from the first half may still be listed, so only the newest one is compared.
  EXPECT_EQ(toasts().back(), text("equipFail"));
}

TEST_F(EquipInfo, TheSuitLineCountsThePiecesWorn) {
  // The guard's suit has five pieces; the helmet at +7 in the bag, or all five worn.
  struct SuitCase {
    std::vector<int> worn;
    int have;
    eng::Color3B color;
  };
  // With 102, 103 and 104 worn the helmet being viewed does not count, as it is only in the bag: 3
  // of 5, in red. With all five worn the line turns green.
  const SuitCase cases[] = {{{102, 103, 104}, 3, eng::Color3B(255, 0, 0)},
                            {{101, 102, 103, 104, 105}, 5, eng::Color3B(0, 255, 0)}};
  for (const SuitCase& c : cases) {
    SCOPED_TRACE(c.have);
    restart();
    const bool allWorn = c.have == 5;
    Entries entries;
    entries.worn = c.worn;
    if (!allWorn) entries.pieces = {{101, 7}};
    openBag(10, entries);
    // The helmet is read from the bag in one case and from the head slot in the other, so both
    // ways in must give the same suit line.
    CEquipInfoLayer* view = allWorn ? openOnWorn(0) : openOnCell(0);
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(popupLabel("m_lSuitName"), "铁卫套装");
    EXPECT_EQ(popupLabel("m_lSuitEffect1"), CTools::formatString("suiteffect2", 5));
    EXPECT_EQ(popupLabel("m_lSuitEffect2"), std::to_string(c.have));
    EXPECT_EQ(dynamic_cast<eng::Label*>(findMember(view, "m_lSuitEffect2"))->getColor(), c.color);
    EXPECT_EQ(popupLabel("m_lSuitEffect3"), "）");
    EXPECT_TRUE(visible("m_lSuitEffectInfo"));
    // Worn pieces are entered here without a reinforcement level, and a level of 0 is hidden and
    // not shown as "+ 0".
    EXPECT_EQ(view->getLevelLabel()->isVisible(), !allWorn);
    if (!allWorn) {
      EXPECT_EQ(view->getLevelLabel()->getString(), "+ 7");
    }
  }
}

TEST_F(EquipInfo, APieceOutsideEverySuitAndItsLevel) {
  openBag(10, {{}, {}, {}, {}, {{131, 0}}, {}});
  CEquipInfoLayer* view = openOnCell(0);
  ASSERT_NE(view, nullptr);
  // The label exists and is empty; a missing one would read "(none)".
  EXPECT_EQ(popupLabel("m_lSuitName"), "");
  for (const char* member : {"m_lSuitEffect1", "m_lSuitEffect2", "m_lSuitEffect3", "m_lSuitEffectInfo"})
    EXPECT_FALSE(visible(member)) << member;
  EXPECT_FALSE(view->getLevelLabel()->isVisible());
  EXPECT_EQ(popupLabel("m_lRequireLevel"), CTools::formatString("requireEquipLevel", 1));
  EXPECT_EQ(popupLabel("m_lType"), text("weapon"));
}

TEST_F(EquipInfo, AChatLinkShowsOnePieceWornAndNoButtons) {
  CEquipInfoLayer* view = standalone();
  ASSERT_NE(view, nullptr);
  _ItemInfo link;
  link.itemId = 102;
  link.reinforceLevel = 7;
  view->updateChatItemData(link);
  // A link describes a single piece and not the set its owner wears, so the count is 1 whatever
  // the player has on.
  EXPECT_EQ(popupLabel("m_lSuitEffect2"), "1");
  EXPECT_EQ(dynamic_cast<eng::Label*>(findMember(view, "m_lSuitEffect2"))->getColor(), eng::Color3B(255, 0, 0));
  EXPECT_EQ(view->getLevelLabel()->getString(), "+ 7");
  EXPECT_TRUE(view->getLevelLabel()->isVisible());
  // The figures are worked out from the item id and the level in the link alone, as no piece in
  // the player's record stands behind it.
  EXPECT_EQ(popupLabel("m_lInfo"), CTools::getEquipAttr(102, 7));
  for (const char* member : {"m_mEquip", "m_mGetOff", "m_mStrengthen", "m_sStrengthenLabel"})
    EXPECT_FALSE(visible(member)) << member;
}

TEST_F(EquipInfo, ItemsShowTheirNameAndDescriptionAndGiftBagsNothing) {
  CEquipInfoLayer* view = standalone();
  ASSERT_NE(view, nullptr);
  _ItemInfo link;
  link.itemId = 2;
  view->updateChatItemData(link);
  EXPECT_EQ(view->getItemType(), CConstants::ITEM_TYPE_GOODS);
  EXPECT_EQ(popupLabel("m_lName"), CConfig::sharedConfig()->getGoodsShelvesCfg(2)->name);
  EXPECT_EQ(popupLabel("m_lItemInfo"), CConfig::sharedConfig()->getGoodsShelvesCfg(2)->description);
  EXPECT_EQ(dynamic_cast<eng::SpriteNode*>(findMember(view, "m_sTitle"))->displayFrameName(), "label_iteminfo.png");
  EXPECT_FALSE(visible("m_lRequireLevel"));
  // The same view is used again on purpose. A gift bag changes the item type but writes no name,
  // so the label still shows item 2 from the call before.
  link.itemId = 194;
  view->updateChatItemData(link);
  EXPECT_EQ(view->getItemType(), CConstants::ITEM_TYPE_GIFT);
  EXPECT_EQ(popupLabel("m_lName"), CConfig::sharedConfig()->getGoodsShelvesCfg(2)->name);
}

}  // namespace

namespace {

TEST_F(EquipInfo, ANewPlayerRecordShowsThePieceFromItOrClosesThePopUp) {
  for (bool kept : {true, false}) {
    SCOPED_TRACE(kept);
    restart();
    openBag(10, {{}, {}, {}, {}, {{101, 0}}, {}});
    CEquipInfoLayer* view = openOnCell(0);
    ASSERT_NE(view, nullptr);
    // Taken before the new record arrives, because the piece the view points to belongs to the old
    // one.
    const int64_t instance = view->getEquipInfo()->equipId;
    pb::PBPlayerInfo fresh = bagPlayer(10, {{{2, 1}}, {}, {}, {}, {}, {}});
    if (kept) {
      // The same instance id is what lets the pop-up find its piece again. The record is otherwise
      // built without equipment, so leaving this out means the piece is gone.
      addEquipment(fresh, 101, instance, false);
      // The piece just added is the last in the list. Level 4, where the old one had 0, shows that
      // the view was redrawn from the new record.
      fresh.mutable_playerequipments()->rbegin()->set_reinforementlevel(4);
    }
    deliverEnterGame(&fresh, false, false);
    settle(2);
    if (kept) {
      ASSERT_EQ(popup(), view);
      // The pop-up stays, but it must now point to the object in the new record.
      EXPECT_EQ(view->getEquipInfo(), piece(101));
      EXPECT_EQ(view->getLevelLabel()->getString(), "+ 4");
    } else {
      EXPECT_EQ(popup(), nullptr);
      EXPECT_TRUE(menuEnabled("m_mMenu", bag()));
      // Closing by itself has to clean up as the close button does: the bag gets back its menu and
      // the server's answers.
      EXPECT_EQ(CProtocolClient::sharedProtocolClient()->getObserver(), bag());
    }
  }
}

}  // namespace
