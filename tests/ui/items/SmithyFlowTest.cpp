// The smithy: opened from the home on the forging tab and from the bag on the strengthening tab,
// the suit list folding open, a piece forged from the materials held, the list of what is missing,
// the refusals, wearing the forged piece from the success dialog, the forge guide, and the return
// to the screen below.
#include "CEquipInfoLayer.h"
#include "CFSDialogLayers.h"
#include "CForgeLayer.h"
#include "CForgeRequireLayer.h"
#include "CHomeLayer.h"
#include "CMySuitButtonLayer.h"
#include "CPersonalInfoLayer.h"
#include "CProtocolClient.h"
#include "CRunTimeData.h"
#include "CSmithyLayer.h"
#include "CStrengthenLayer.h"
#include "CTools.h"
#include "CUserFrameLayer.h"
#include "BagTestKit.h"

using namespace bagtest;

namespace {

// The helmet of the iron guard suit needs a courage badge, five iron ores and two hides.
const Entries kHelmetMaterials{{{10, 1}}, {{70, 10}, {72, 4}}, {}, {}, {}, {}};

class Smithy : public BagFlowTest {
protected:
  void openSmithy(int level, const Entries& entries, int capacity = 40) {
    enterHome(bagPlayer(level, entries, capacity));
    tap("smithyCallback");
    ASSERT_TRUE(pump([&] { return screen() == "CSmithyLayer"; }));
    settle(2);
  }
  CSmithyLayer* smithy() const { return firstOf<CSmithyLayer>(scene()); }
  CForgeLayer* forge() const { return firstOf<CForgeLayer>(scene()); }
  CFSSuccessDialogLayer* success() const { return firstOf<CFSSuccessDialogLayer>(scene()); }
  CForgeRequireLayer* requirements() const { return firstOf<CForgeRequireLayer>(scene()); }
  CMySuitButtonLayer* suit(int index) const { return forge()->getSuitRows().at(static_cast<size_t>(index)); }
  void openSuit(int index) {
    tapNode(suit(index)->getButton());
    settle(1);
  }
  void choosePiece(int suitIndex, int piece) {
    tapNode(suit(suitIndex)->getSubRow(piece)->getButton());
    settle(1);
  }
  std::string forgeLabel(const char* member) const {
    auto* node = dynamic_cast<eng::Label*>(findMember(forge(), member));
    return node && node->isVisible() ? node->getString() : "(hidden)";
  }
  // A slot as it reads: the needed count, then the count held in black or in red.
  std::string slot(int index) const {
    if (!forge()->getNeedLabel(index)->isVisible()) return "(hidden)";
    eng::BitmapLabel* black = forge()->getHeldLabel(index);
    eng::BitmapLabel* red = forge()->getShortLabel(index);
    EXPECT_NE(black->isVisible(), red->isVisible());
    return forge()->getNeedLabel(index)->getString() + (red->isVisible() ? "red " + red->getString() : black->getString());
  }
  std::optional<RecordedRequest> start() {
    tapNode(findCallback(forge(), "startCallback"));
    return nextRequest(m_game, pb::EQUIPT_MANAGEMENT_REQUEST, 30);
  }
  pb::PBEquiptForgeResponse forged(int64_t instance, int itemId) const {
    pb::PBEquiptForgeResponse body;
    body.set_equiptid(instance);
    body.set_itemid(itemId);
    return body;
  }
  _PlayerEquipment* piece(int64_t instance) const {
    for (_PlayerEquipment* each : me().equipments)
      if (each->equipId == instance) return each;
    return nullptr;
  }
  IObserver* observer() const { return CProtocolClient::sharedProtocolClient()->getObserver(); }
  void setGuide(int id, int step) {
    CRunTimeData::sharedRunTimeData()->setDataInt(CRunTimeData::RT_GUIDE_ID, id);
    CRunTimeData::sharedRunTimeData()->setDataInt(CRunTimeData::RT_GUIDE_STEP, step);
  }
};

TEST_F(Smithy, AHelmetIsForgedFromTheMaterialsHeldAndTheSuccessDialogClosesBackToTheForge) {
  openSmithy(12, kHelmetMaterials);
  // The forging tab shows and observes; only the iron guard suit is open to level 12.
  ASSERT_NE(forge(), nullptr);
  EXPECT_TRUE(forge()->isVisible());
  EXPECT_EQ(observer(), forge());
  EXPECT_TRUE(dynamic_cast<eng::MenuItem*>(findMember(smithy(), "m_mForge"))->isSelected());
  ASSERT_EQ(forge()->getSuitRows().size(), 1u);
  EXPECT_EQ(suit(0)->getPositionY(), 153);
  EXPECT_EQ(forgeLabel("m_lEquipName"), "(hidden)");
  EXPECT_FALSE(start().has_value());  // nothing chosen yet

  openSuit(0);
  EXPECT_TRUE(suit(0)->getSelected());
  EXPECT_EQ(forge()->getScrollView()->getContentOffset(), eng::Point(0, -145));
  choosePiece(0, 0);
  EXPECT_EQ(forgeLabel("m_lEquipName"), "铁卫头盔");
  EXPECT_EQ(forgeLabel("m_lEquipSuit"), "铁卫套装");
  EXPECT_EQ(forgeLabel("m_lEquipType"), text("head"));
  EXPECT_EQ(forgeLabel("m_lRequireLevel"), CTools::formatString("requireEquipLevel", 5));
  EXPECT_EQ(forgeLabel("m_lFirstStuffName"), "勇气徽章");
  EXPECT_EQ(forgeLabel("m_lRequire"), "勇气徽章 x 1");
  EXPECT_EQ(forgeLabel("m_lSecondStuffName"), "铁矿石");
  EXPECT_EQ(forgeLabel("m_lFourthStuffName"), "(hidden)");
  EXPECT_EQ((std::vector<std::string>{slot(0), slot(1), slot(2), slot(3), slot(4)}),
            (std::vector<std::string>{"1/1", "5/10", "2/4", "(hidden)", "(hidden)"}));
  EXPECT_TRUE(forge()->getPieceIcon()->isVisible());

  auto request = start();
  ASSERT_TRUE(request);
  const auto& body = request->as<pb::PBEquiptManagementRequest>();
  EXPECT_EQ(body.operation(), pb::FORGE_EQUIPMENT);
  EXPECT_EQ(body.itemid(), 101);
  EXPECT_FALSE(body.has_equiptid());
  EXPECT_FALSE(body.has_luckycharmcount());
  EXPECT_TRUE(forge()->waiting());
  EXPECT_FALSE(menuEnabled("m_mMenu", smithy()));
  const pb::PBEquiptForgeResponse answer = forged(777, 101);
  replyAndSettle(m_game, *request, pb::EQUIPT_FORGE_RESPONSE, &answer, 0);

  // The piece is the player's, the materials are gone, the dialog offers to wear it.
  ASSERT_NE(success(), nullptr);
  EXPECT_FALSE(forge()->waiting());
  ASSERT_NE(piece(777), nullptr);
  EXPECT_EQ(piece(777)->itemId, 101);
  EXPECT_EQ(success()->getEquipInfo(), piece(777));
  EXPECT_EQ(dynamic_cast<eng::Label*>(findMember(success(), "m_lEquipName"))->getString(), "铁卫头盔");
  EXPECT_EQ((std::vector<int>{held(10), held(70), held(72)}), (std::vector<int>{0, 5, 2}));
  EXPECT_EQ(slot(0), "1/red 0");
  EXPECT_EQ(observer(), success());
  EXPECT_FALSE(menuEnabled("m_mMenu", forge()));
  tapNode(findCallback(success(), "okCallback"));
  settle(1);
  EXPECT_EQ(success(), nullptr);
  EXPECT_EQ(observer(), forge());
  EXPECT_TRUE(menuEnabled("m_mMenu", forge()));
  EXPECT_TRUE(menuEnabled("m_mMenu", smithy()));
  EXPECT_FALSE(piece(777)->equipped);
}

TEST_F(Smithy, AForgeWithMaterialsShortListsWhatIsMissingAndSendsNothing) {
  openSmithy(12, {{}, {{70, 3}}, {}, {}, {}, {}});
  openSuit(0);
  choosePiece(0, 0);
  EXPECT_EQ(slot(1), "5/red 3");
  EXPECT_FALSE(start().has_value());
  ASSERT_NE(requirements(), nullptr);
  // The badge of the first slot, then the ores and the hides, each with the count still needed.
  std::vector<std::string> rows;
  for (int i = 0; i < CForgeRequireLayer::ROWS; ++i)
    rows.push_back(requirements()->getBackground(i)->isVisible()
                       ? requirements()->getName(i)->getString() + " " + requirements()->getCount(i)->getString()
                       : "(hidden)");
  EXPECT_EQ(rows, (std::vector<std::string>{"勇气徽章 1", "铁矿石 2", "兽皮 2", "(hidden)", "(hidden)"}));
  EXPECT_TRUE(requirements()->getIcon(0)->isVisible());
  EXPECT_FALSE(menuEnabled("m_mMenu", forge()));
  EXPECT_FALSE(menuEnabled("m_mMenu", smithy()));
  tapNode(findCallback(requirements(), "okCallback"));
  settle(1);
  EXPECT_EQ(requirements(), nullptr);
  EXPECT_TRUE(menuEnabled("m_mMenu", forge()));
  EXPECT_TRUE(menuEnabled("m_mMenu", smithy()));
}

TEST_F(Smithy, AFullBagAndTheServersRefusalsLeaveTheMaterialsAndTheForgeUsable) {
  struct Case {
    const char* name;
    int capacity;  // the materials take three slots
    int payload;   // what the server answers; -1 nothing is sent
    int code;
    const char* toast;
  };
  const Case cases[] = {
      {"a full bag", 3, -1, 0, "storageFullCannotForge"},
      {"a refusal", 40, pb::EQUIPT_FORGE_RESPONSE, pb::BAD_REQUEST_NOT_ENOUGH_ITEMS, "equipForeFail"},
      {"a bad request", 40, pb::BAD_REQUEST_RESPONSE, pb::BAD_REQUEST, "badRequest"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    restart();
    openSmithy(12, kHelmetMaterials, c.capacity);
    openSuit(0);
    choosePiece(0, 0);
    tapNode(findCallback(forge(), "startCallback"));
    settle(2);
    if (c.payload == -1) {
      EXPECT_EQ(toasts(), std::vector<std::string>{text(c.toast)});
      EXPECT_FALSE(nextRequest(m_game, pb::EQUIPT_MANAGEMENT_REQUEST, 30).has_value());
    } else {
      auto request = nextRequest(m_game, pb::EQUIPT_MANAGEMENT_REQUEST);
      ASSERT_TRUE(request);
      replyAndSettle(m_game, *request, static_cast<pb::PBPayloadType>(c.payload), nullptr, c.code);
      EXPECT_EQ(toasts(), std::vector<std::string>{text(c.toast)});
    }
    EXPECT_EQ(success(), nullptr);
    EXPECT_EQ((std::vector<int>{held(10), held(70), held(72)}), (std::vector<int>{1, 10, 4}));
    EXPECT_FALSE(forge()->waiting());
    EXPECT_TRUE(menuEnabled("m_mMenu", forge()));
    EXPECT_TRUE(menuEnabled("m_mMenu", smithy()));
  }
}

// Two suits: the second opened fills the view from its top, and shut again the list is as before.
TEST_F(Smithy, TheOpenSuitFillsTheViewAndTappingItAgainFoldsTheList) {
  openSmithy(15, {});
  ASSERT_EQ(forge()->getSuitRows().size(), 2u);
  EXPECT_EQ((std::vector<float>{suit(0)->getPositionY(), suit(1)->getPositionY()}), (std::vector<float>{153, 121}));
  openSuit(1);
  EXPECT_EQ((std::vector<float>{suit(0)->getPositionY(), suit(1)->getPositionY()}), (std::vector<float>{177, 0}));
  EXPECT_EQ(forge()->getContainer()->getContentSize().height, 209);
  EXPECT_EQ(forge()->getScrollView()->getContentOffset(), eng::Point(0, 8));
  EXPECT_TRUE(suit(1)->getSubRow(0)->isVisible());
  // The wind suit has no third and fourth piece.
  EXPECT_EQ(suit(1)->getSubRow(2), nullptr);
  openSuit(1);
  EXPECT_FALSE(suit(1)->getSelected());
  EXPECT_EQ((std::vector<float>{suit(0)->getPositionY(), suit(1)->getPositionY()}), (std::vector<float>{153, 121}));
  EXPECT_EQ(forge()->getContainer()->getContentSize().height, 185);
  EXPECT_EQ(forge()->getScrollView()->getContentOffset(), eng::Point(0, 0));
}

TEST_F(Smithy, TheForgedPieceIsWornFromTheSuccessDialog) {
  openSmithy(12, kHelmetMaterials);
  openSuit(0);
  choosePiece(0, 0);
  auto request = start();
  ASSERT_TRUE(request);
  const pb::PBEquiptForgeResponse answer = forged(778, 101);
  replyAndSettle(m_game, *request, pb::EQUIPT_FORGE_RESPONSE, &answer, 0);
  ASSERT_NE(success(), nullptr);
  tapNode(findMember(success(), "m_pMiiEquip"));
  auto wear = nextRequest(m_game, pb::EQUIPT_MANAGEMENT_REQUEST);
  ASSERT_TRUE(wear);
  EXPECT_EQ(wear->as<pb::PBEquiptManagementRequest>().operation(), pb::EQUIP_EQUIPMENT);
  EXPECT_EQ(wear->as<pb::PBEquiptManagementRequest>().equiptid(), 778);
  // A refusal keeps the dialog open and usable.
  replyAndSettle(m_game, *wear, pb::EQUIPT_EQUIP_RESPONSE, nullptr, pb::BAD_REQUEST_STATE);
  ASSERT_NE(success(), nullptr);
  EXPECT_TRUE(menuEnabled("m_mMenu", success()));
  tapNode(findMember(success(), "m_pMiiEquip"));
  wear = nextRequest(m_game, pb::EQUIPT_MANAGEMENT_REQUEST);
  ASSERT_TRUE(wear);
  replyAndSettle(m_game, *wear, pb::EQUIPT_EQUIP_RESPONSE, nullptr, 0);
  EXPECT_EQ(success(), nullptr);
  EXPECT_TRUE(piece(778)->equipped);
  EXPECT_EQ(toasts(), (std::vector<std::string>{text("equipFail"), text("equipSuccess")}));
  EXPECT_EQ(observer(), forge());
  EXPECT_TRUE(menuEnabled("m_mMenu", forge()));
}

// The forge guide leads from the tab's entry to the piece worn, then leaves the smithy.
TEST_F(Smithy, TheForgeGuideLetsOnlyItsNextButtonBePressedAndEndsOnTheHome) {
  setGuide(11, 0);
  openSmithy(15, kHelmetMaterials);
  EXPECT_EQ(guideStep(), 2);
  EXPECT_FALSE(menuEnabled("m_mMenu", smithy()));
  openSuit(1);  // refused: only the first suit
  EXPECT_FALSE(suit(1)->getSelected());
  openSuit(0);
  EXPECT_EQ(guideStep(), 3);
  choosePiece(0, 1);  // only the first piece
  EXPECT_EQ(forge()->getChosenRow(), nullptr);
  choosePiece(0, 0);
  EXPECT_EQ(guideStep(), 4);
  auto request = start();
  ASSERT_TRUE(request);
  EXPECT_EQ(guideStep(), 5);
  const pb::PBEquiptForgeResponse answer = forged(779, 101);
  replyAndSettle(m_game, *request, pb::EQUIPT_FORGE_RESPONSE, &answer, 0);
  EXPECT_EQ(guideStep(), 6);
  ASSERT_NE(success(), nullptr);
  EXPECT_EQ(enabledItems("m_mMenu", success()), std::vector<std::string>{"m_pMiiEquip"});
  tapNode(findMember(success(), "m_pMiiEquip"));
  auto wear = nextRequest(m_game, pb::EQUIPT_MANAGEMENT_REQUEST);
  ASSERT_TRUE(wear);
  replyAndSettle(m_game, *wear, pb::EQUIPT_EQUIP_RESPONSE, nullptr, 0);
  settle(2);
  EXPECT_EQ(screen(), "CHomeLayer");
  EXPECT_EQ(guideId(), 0);
  EXPECT_TRUE(piece(779)->equipped);
}

// A new player record while a forge waits: the forge is forgotten (its late answer opens nothing
// and takes nothing) and the counts are the new record's; the success dialog finds its piece again
// in a new record, or closes when the record lacks it.
TEST_F(Smithy, ANewPlayerRecordForgetsTheForgeSentAndTheDialogFollowsItsPiece) {
  openSmithy(12, kHelmetMaterials);
  openSuit(0);
  choosePiece(0, 0);
  auto request = start();
  ASSERT_TRUE(request);
  pb::PBPlayerInfo fresh = bagPlayer(12, {{{10, 2}}, {{70, 6}, {72, 2}}, {}, {}, {}, {}});
  deliverEnterGame(&fresh, false, false);
  settle(2);
  EXPECT_FALSE(forge()->waiting());
  EXPECT_TRUE(menuEnabled("m_mMenu", forge()));
  EXPECT_EQ(slot(1), "5/6");
  const pb::PBEquiptForgeResponse late = forged(780, 101);
  replyAndSettle(m_game, *request, pb::EQUIPT_FORGE_RESPONSE, &late, 0);
  EXPECT_EQ(success(), nullptr);
  EXPECT_EQ((std::vector<int>{held(10), held(70), held(72)}), (std::vector<int>{2, 6, 2}));

  for (bool kept : {true, false}) {
    SCOPED_TRACE(kept ? "kept" : "gone");
    request = start();
    ASSERT_TRUE(request);
    const pb::PBEquiptForgeResponse answer = forged(kept ? 781 : 782, 101);
    replyAndSettle(m_game, *request, pb::EQUIPT_FORGE_RESPONSE, &answer, 0);
    ASSERT_NE(success(), nullptr);
    pb::PBPlayerInfo next = bagPlayer(12, {{{10, 2}}, {{70, 10}, {72, 4}}, {}, {}, {}, {}});
    if (kept) addEquipment(next, 101, 781, false);
    deliverEnterGame(&next, false, false);
    settle(2);
    if (kept) {
      ASSERT_NE(success(), nullptr);
      EXPECT_EQ(success()->getEquipInfo(), piece(781));
      tapNode(findCallback(success(), "okCallback"));
      settle(1);
    }
    EXPECT_EQ(success(), nullptr);
    EXPECT_EQ(observer(), forge());
    EXPECT_TRUE(menuEnabled("m_mMenu", forge()));
  }
}

// From the bag the smithy opens on the strengthening tab with the bag's piece chosen; its return
// tells the bag.
TEST_F(Smithy, FromTheBagItOpensOnTheStrengtheningTabAndReturnsToTheBag) {
  openBag(12, {{}, {}, {}, {}, {{101, 0}}, {}});  // the piece's cell is the chosen one
  tap("strengthenCallback");
  ASSERT_TRUE(pump([&] { return screen() == "CSmithyLayer"; }));
  settle(2);
  EXPECT_FALSE(forge()->isVisible());
  auto* tab = dynamic_cast<CStrengthenLayer*>(smithy()->getStrengthenTab());
  ASSERT_NE(tab, nullptr);
  EXPECT_TRUE(tab->isVisible());
  EXPECT_EQ(observer(), tab);
  ASSERT_NE(tab->getChosenEquip(), nullptr);
  EXPECT_EQ(tab->getChosenEquip()->itemId, 101);
  EXPECT_TRUE(dynamic_cast<eng::MenuItem*>(findMember(smithy(), "m_mStrengthen"))->isSelected());
  EXPECT_EQ(findMember(smithy(), "m_sTopBtnBg")->getPosition(), eng::Point(227, 320));
  // The forging tab is a tap away, and strengthening is asked for again.
  tap("forgeCallback");
  EXPECT_TRUE(forge()->isVisible());
  EXPECT_EQ(observer(), forge());
  // A piece gained meanwhile shows in the bag on return.
  CPbModel::sharedPbModel()->addItem(70, 3, false);
  tap("returnCallback");
  ASSERT_TRUE(pump([&] { return screen() == "CStorageLayer"; }));
  settle(1);
  EXPECT_EQ(strip(), (std::vector<std::pair<int, int>>{{101, 1}, {70, 3}}));
}

// From the character sheet through a worn piece's details; the sheet reads its worn slots again.
TEST_F(Smithy, FromTheEquipmentDetailsOfTheSheetTheReturnTellsTheSheet) {
  enterHome(bagPlayer(12, {{}, {}, {}, {}, {}, {101}}));
  tapNode(findMember(userFrame(), "m_pMiiHead"));
  ASSERT_TRUE(pump([&] { return screen() == "CPersonalInfoLayer"; }));
  settle(2);
  auto* sheet = firstOf<CPersonalInfoLayer>(scene());
  tapNode(sheet->getWornCell(0)->getButton());
  settle(1);
  auto* details = firstOf<CEquipInfoLayer>(scene());
  ASSERT_NE(details, nullptr);
  tapNode(findMember(details, "m_mStrengthen"));
  ASSERT_TRUE(pump([&] { return screen() == "CSmithyLayer"; }));
  settle(1);
  EXPECT_FALSE(forge()->isVisible());
  me().equipments.front()->reinforceLevel = 3;
  tap("returnCallback");
  ASSERT_TRUE(pump([&] { return screen() == "CPersonalInfoLayer"; }));
  settle(1);
  sheet = firstOf<CPersonalInfoLayer>(scene());
  EXPECT_EQ(firstOf<CEquipInfoLayer>(scene()), nullptr);
  EXPECT_EQ(sheet->getWornCell(0)->getLevelLabel()->getString(), "+ 3");
}

TEST_F(Smithy, FromTheHomeTheReturnGoesBackToTheHome) {
  openSmithy(12, {});
  tap("returnCallback");
  ASSERT_TRUE(pump([&] { return screen() == "CHomeLayer"; }));
  settle(1);
  EXPECT_EQ(harness().stackDepth(), 1u);
  EXPECT_TRUE(menuEnabled("m_pMenu"));
}

// The progress layer no screen opens: laid over the smithy, its wheel fills around the piece's icon,
// turn after turn.
TEST_F(Smithy, TheProgressLayerTurnsItsWheelAroundThePiecesIcon) {
  openSmithy(12, {});
  CFSLoadingLayer* loading = CUiTools::createNode<CFSLoadingLayer>();
  ASSERT_NE(loading, nullptr);
  loading->onNodeLoaded(loading, nullptr);
  smithy()->addChild(loading);
  settle(1);
  eng::ProgressBar* wheel = loading->wheel();
  ASSERT_NE(wheel, nullptr);
  ASSERT_NE(loading->icon(), nullptr);
  EXPECT_EQ(wheel->type(), eng::ProgressType::Radial);
  EXPECT_EQ(wheel->getPosition(), eng::Point(240, 160));
  EXPECT_EQ(wheel->sprite()->displayFrameName(), CFSLoadingLayer::WHEEL_FRAME);
  EXPECT_EQ(loading->icon()->getPosition(), eng::Point(240, 160));
  EXPECT_FLOAT_EQ(loading->icon()->getScale(), 0.75f);
  advance(2.0f);
  EXPECT_NEAR(wheel->percentage(), 50.0f, 2.0f);
  advance(1.9f);
  EXPECT_NEAR(wheel->percentage(), 97.5f, 2.0f);
  // The second turn fills it again from empty, and so does the third.
  advance(1.1f);
  EXPECT_NEAR(wheel->percentage(), 25.0f, 2.0f);
  advance(2.0f);
  EXPECT_NEAR(wheel->percentage(), 75.0f, 2.0f);
  advance(3.0f);  // 10 s: half way through the third turn
  EXPECT_NEAR(wheel->percentage(), 50.0f, 2.0f);
  EXPECT_EQ(wheel->numberOfRunningActions(), 1u);  // it goes on

  eng::FrameCache::get()->addSyntheticSheet("test/equip_icons.plist", {{"equip_101.png", eng::Size(40, 40)}});
  const _EquipmentDataCfg* helmet = CConfig::sharedConfig()->getEquipmentDataCfg(101);
  ASSERT_NE(helmet, nullptr);
  loading->setEquipData(helmet);
  EXPECT_EQ(loading->icon()->displayFrameName(), helmet->icon + ".png");
  loading->setEquipData(nullptr);  // nothing changes
  EXPECT_EQ(loading->icon()->displayFrameName(), helmet->icon + ".png");
}

}  // namespace
