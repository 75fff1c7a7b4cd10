// Each items screen with a spinner: a request whose spinner timed out, the screen closed and
// opened again, the same request asked again. The first's late answer completes nothing of the
// second (no toast or pop-up, no coins, items or levels from it, the second's spinner stays); the
// second's own answer completes it, and the player is told once.
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "CFSDialogLayers.h"
#include "CRotateLoadingLayer.h"
#include "CTools.h"
#include "ItemScreensTestKit.h"

using namespace itemtest;

namespace {

const int kGoods = 2;      // sells for 50 coins
const int kHelmet = 101;   // a piece in the bag, put on from its details
// The helmet is forged from a badge, five ores and two hides; the bag holds two forges' worth.
const int kBadge = 10;
const int kOre = 70;
const int kHide = 72;
const Entries kTwoForges{{{kBadge, 2}}, {{kOre, 10}, {kHide, 4}}, {}, {}, {}, {}};
// The leather armour at +0 goes to +1 for a rune and 1000 coins (the player has 1200).
const int kRune = 6;
const int kArmour = 134;

class ItemReopen;
typedef std::function<void(ItemReopen&)> Step;

struct ReopenCase {
  const char* name;
  Entries entries;
  Step open, close;  // the screen opened (from the home or the bag) and closed again
  std::function<std::optional<RecordedRequest>(ItemReopen&)> ask;
  std::function<bool(ItemReopen&)> waiting;  // the screen's spinner is up
  pb::PBPayloadType answer;
  int code;  // of both answers
  std::function<std::vector<long long>(ItemReopen&)> record;  // what the answer changes
  std::vector<long long> recordAfter;                         // once the second's own answer came
  const char* told;  // what that answer tells, once (a toast or a dialog); null: a pop-up in record
  // The bodies of the first's late answer and of the second's own; null: none.
  const google::protobuf::Message* lateBody = nullptr;
  const google::protobuf::Message* ownBody = nullptr;
};

pb::PBEquiptForgeResponse forged(int64_t instance) {
  pb::PBEquiptForgeResponse body;
  body.set_equiptid(instance);
  body.set_itemid(kHelmet);
  return body;
}

pb::PBEquiptEnforceResponse enforced() {
  pb::PBEquiptEnforceResponse body;
  body.set_success(true);
  return body;
}

class ItemReopen : public ItemScreensFlowTest {
public:
  // What the player is told: the toasts, then the dialog up.
  std::vector<std::string> shown() const {
    std::vector<std::string> out = toasts();
    if (dialogCount() > 0) out.push_back(dialogText());
    return out;
  }

  // The gift centre's coupon panel, over the home.
  CCouponLayer* coupons() const { return firstOf<CCouponLayer>(scene()); }
  bool centreWaits() const { return centre() && !menuEnabled("m_pMenu", centre()); }
  std::vector<long long> giftReceived() const { return {me().newbieGiftBagReceived ? 1 : 0}; }
  void openCoupons() {
    openCentre();
    tapNode(findCallback(centre(), "exchangeCallback"));
    settle(2);
    ASSERT_NE(coupons(), nullptr);
  }
  void closeCoupons() {
    tapNode(findCallback(coupons(), "closeCallback"));
    settle(2);
    ASSERT_EQ(coupons(), nullptr);
    closeCentre();
  }
  std::optional<RecordedRequest> redeem() {
    coupons()->getCodeBox()->setText("GIFT5");
    tapNode(findCallback(coupons(), "okCallback"));
    return nextRequest(m_game, pb::ITEM_MANAGEMENT_REQUEST);
  }
  // The panel's spinner is up (a refusal's dialog disables its menu too).
  bool couponsWait() const { return coupons() && firstOf<CRotateLoadingLayer>(coupons()) != nullptr; }
  std::vector<long long> nothing() const { return {}; }

  // The bag.
  std::optional<RecordedRequest> sellFirst() {
    choose(0);
    return press("sellCallback", pb::ITEM_MANAGEMENT_REQUEST);
  }
  bool bagWaits() const { return bag() && bag()->isWaiting(); }
  std::vector<long long> goldAndGoods() const { return {me().gold, held(kGoods)}; }

  // The details of the bag's first piece.
  bool detailsWait() const { return details() && details()->isWaiting(); }
  std::vector<long long> helmetWorn() const {
    for (_PlayerEquipment* each : me().equipments)
      if (each->itemId == kHelmet) return {each->equipped ? 1 : 0, static_cast<long long>(strip().size())};
    return {-1};
  }

  // The smithy's forge and its success dialog (after a forge answered).
  CFSSuccessDialogLayer* success() const { return firstOf<CFSSuccessDialogLayer>(scene()); }
  bool forgeWaits() const { return forge() && forge()->waiting(); }
  // The materials held, the success dialogs up and the piece the dialog shows.
  std::vector<long long> materialsAndDialog() const {
    const CFSSuccessDialogLayer* dialog = success();
    return {held(kBadge), held(kOre), held(kHide), static_cast<long long>(allOf<CFSSuccessDialogLayer>(scene()).size()),
            dialog && dialog->getEquipInfo() ? dialog->getEquipInfo()->equipId : 0};
  }
  void openSuccess() {
    if (!forge()) openForge();
    std::optional<RecordedRequest> request = startForge();
    ASSERT_TRUE(request.has_value());
    const pb::PBEquiptForgeResponse body = forged(++m_llForged);
    answer(*request, pb::EQUIPT_FORGE_RESPONSE, 0, &body);
    ASSERT_NE(success(), nullptr);
  }
  void closeSuccess() {
    tapNode(findCallback(success(), "okCallback"));
    settle(1);
    ASSERT_EQ(success(), nullptr);
  }
  std::optional<RecordedRequest> wear() {
    tapNode(findMember(success(), "m_pMiiEquip"));
    return nextRequest(m_game, pb::EQUIPT_MANAGEMENT_REQUEST);
  }
  bool successWaits() const { return success() && firstOf<CRotateLoadingLayer>(success()) != nullptr; }
  // The pieces worn and the success dialogs up.
  std::vector<long long> wornAndDialogs() const {
    long long worn = 0;
    for (_PlayerEquipment* each : me().equipments) worn += each->equipped ? 1 : 0;
    return {worn, static_cast<long long>(allOf<CFSSuccessDialogLayer>(scene()).size())};
  }

  // The smithy's strengthening tab.
  bool strengtheningWaits() const { return strengthening() && strengthening()->waiting(); }
  // Runes and coins held, the armour's level and the success dialogs up.
  std::vector<long long> costsAndLevel() const {
    return {held(kRune), me().gold, me().equipments.empty() ? -1 : me().equipments.front()->reinforceLevel,
            static_cast<long long>(allOf<CFSSuccessDialogLayer>(scene()).size())};
  }

  void run(const ReopenCase& c) {
    SCOPED_TRACE(c.name);
    restart();
    pb::PBPlayerInfo info = bagPlayer(10, c.entries);
    info.set_newbiegiftbagreceived(false);  // the gift centre offers the starter gift
    enterHome(info);
    c.open(*this);
    const std::vector<long long> before = c.record(*this);
    std::optional<RecordedRequest> first = c.ask(*this);
    ASSERT_TRUE(first.has_value());
    ASSERT_TRUE(c.waiting(*this));
    advance(CUiTools::SPINNER_TIMEOUT + 0.1f);
    EXPECT_FALSE(c.waiting(*this));
    c.close(*this);
    c.open(*this);
    std::optional<RecordedRequest> second = c.ask(*this);
    ASSERT_TRUE(second.has_value());
    ASSERT_TRUE(c.waiting(*this));
    // The first's late answer: the screen takes nothing from it, tells nothing, and the second
    // still waits.
    const std::vector<std::string> told = shown();
    answer(*first, c.answer, c.code, c.lateBody);
    EXPECT_EQ(shown(), told);
    EXPECT_EQ(c.record(*this), before);
    EXPECT_TRUE(c.waiting(*this));
    EXPECT_TRUE(logged("which no screen waits for: nothing is opened"));
    // The second's own answer completes it, told once.
    answer(*second, c.answer, c.code, c.ownBody);
    EXPECT_FALSE(c.waiting(*this));
    EXPECT_EQ(c.record(*this), c.recordAfter);
    std::vector<std::string> toldAfter = told;
    if (c.told) toldAfter.push_back(text(c.told));
    EXPECT_EQ(shown(), toldAfter);
  }

  int64_t m_llForged = 7000;  // the instance id of the piece the last forge answered made
};

const Step kOpenBag = [](ItemReopen& t) { t.openFromHome("storageCallback", "CStorageLayer"); };
const Step kBackHome = [](ItemReopen& t) { t.backHome(); };
const pb::PBEquiptForgeResponse kLateForge = forged(7101);
const pb::PBEquiptForgeResponse kOwnForge = forged(7102);
const pb::PBEquiptEnforceResponse kEnforced = enforced();

TEST_F(ItemReopen, ALateAnswerToARequestOfAScreenClosedSinceCompletesNothingOfTheNewOne) {
  const ReopenCase cases[] = {
      {"bag: a sale", {{{kGoods, 5}}, {}, {}, {}, {}, {}}, kOpenBag, kBackHome,
       [](ItemReopen& t) { return t.sellFirst(); }, [](ItemReopen& t) { return t.bagWaits(); },
       pb::ITEM_SELL_RESPONSE, 0, [](ItemReopen& t) { return t.goldAndGoods(); }, {1250, 4}, "itemSellSuccess"},
      {"equipment details: a piece put on", {{}, {}, {}, {}, {{kHelmet, 0}, {102, 0}}, {}},
       [](ItemReopen& t) { t.openDetails(); }, [](ItemReopen& t) { t.closeDetails(); }, [](ItemReopen& t) { return t.putOn(); },
       [](ItemReopen& t) { return t.detailsWait(); }, pb::EQUIPT_EQUIP_RESPONSE, 0,
       [](ItemReopen& t) { return t.helmetWorn(); }, {1, 1}, "equipSuccess"},
      {"gift centre: the starter gift, refused", {}, [](ItemReopen& t) { t.openCentre(); },
       [](ItemReopen& t) { t.closeCentre(); }, [](ItemReopen& t) { return t.receiveGift(); },
       [](ItemReopen& t) { return t.centreWaits(); }, pb::RECEIVE_NEWBIE_GIFTBAG_RESPONSE,
       pb::BAD_REQUEST, [](ItemReopen& t) { return t.giftReceived(); }, {0}, "getRewardFail"},
      {"coupons: a code, refused", {}, [](ItemReopen& t) { t.openCoupons(); },
       [](ItemReopen& t) { t.closeCoupons(); }, [](ItemReopen& t) { return t.redeem(); },
       [](ItemReopen& t) { return t.couponsWait(); }, pb::RECEIVE_COUPON_GIFTBAG_RESPONSE,
       pb::BAD_REQUEST_BAD_COUPON, [](ItemReopen& t) { return t.nothing(); }, {}, "exchangeCodeError"},
      {"forge: the helmet", kTwoForges, [](ItemReopen& t) { t.openForge(); }, kBackHome,
       [](ItemReopen& t) { return t.startForge(); }, [](ItemReopen& t) { return t.forgeWaits(); },
       pb::EQUIPT_FORGE_RESPONSE, 0, [](ItemReopen& t) { return t.materialsAndDialog(); }, {1, 5, 2, 1, 7102}, nullptr,
       &kLateForge, &kOwnForge},
      {"forge's success dialog: the piece put on", kTwoForges, [](ItemReopen& t) { t.openSuccess(); },
       [](ItemReopen& t) { t.closeSuccess(); }, [](ItemReopen& t) { return t.wear(); },
       [](ItemReopen& t) { return t.successWaits(); }, pb::EQUIPT_EQUIP_RESPONSE, 0,
       [](ItemReopen& t) { return t.wornAndDialogs(); }, {1, 0}, "equipSuccess"},
      {"strengthening: the armour raised", {{{kRune, 2}}, {}, {}, {}, {{kArmour, 0}}, {}},
       [](ItemReopen& t) { t.openStrengthening(); }, kBackHome, [](ItemReopen& t) { return t.strengthen(); },
       [](ItemReopen& t) { return t.strengtheningWaits(); }, pb::EQUIPT_ENFORCE_RESPONSE, 0,
       [](ItemReopen& t) { return t.costsAndLevel(); }, {1, 200, 1, 1}, nullptr, &kEnforced, &kEnforced},
  };
  for (const ReopenCase& c : cases) run(c);
}

}  // namespace
