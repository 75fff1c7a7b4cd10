// The gift centre over the home and the coupon panel: the new player's gift bag received once,
// the bag-full dialog leading to the bag, coupon codes checked before they are sent, and every
// answer shown for what it is (success only for an answer of success).
#include "CConfig.h"
#include "CGiftRecvLayer.h"
#include "CHomeLayer.h"
#include "CPbModel.h"
#include "CProtocolClient.h"
#include "CSetLayer.h"
#include "CStorageLayer.h"
#include "CTools.h"
#include "HomeTestKit.h"

using namespace hometest;

namespace {

std::string text(const char* key) { return CConfig::sharedConfig()->getString(key); }

class GiftCentre : public HomeFlowTest {
protected:
  void openGiftCentre(bool received = false, int bagCapacity = 40) {
    pb::PBPlayerInfo info = player(12, {}, "", received);
    info.set_bagcapacity(bagCapacity);
    enterHome(info);
    tap("giftCenterCallback");
    settle(2);
    ASSERT_NE(centre(), nullptr);
  }
  void openCoupons() {
    tapIn(centre(), "exchangeCallback");
    settle(2);
    ASSERT_NE(coupons(), nullptr);
  }
  CGiftRecvLayer* centre() const { return firstOf<CGiftRecvLayer>(scene()); }
  CCouponLayer* coupons() const { return firstOf<CCouponLayer>(scene()); }
  void tapIn(eng::Node* root, const std::string& callback) { tapNode(findCallback(root, callback)); }
  bool receiveEnabled() const {
    auto* button = dynamic_cast<eng::MenuItem*>(findMember(centre(), "m_pMiiRecfGift"));
    return button && button->isEnabled();
  }
  IObserver* observer() const { return CProtocolClient::sharedProtocolClient()->getObserver(); }
  // Types the code and taps redeem; the request the server got.
  std::optional<RecordedRequest> redeem(const std::string& code) {
    coupons()->getCodeBox()->setText(code);
    tapIn(coupons(), "okCallback");
    return nextRequest(m_game, pb::ITEM_MANAGEMENT_REQUEST);
  }
  // The same for a code the panel refuses itself: its dialog, nothing sent.
  void refuseLocally(const std::string& code) {
    coupons()->getCodeBox()->setText(code);
    tapIn(coupons(), "okCallback");
    settle(2);
  }
  void closeDialog() {
    tap("cfRemoveDialog");
    settle(1);
  }
};

TEST_F(GiftCentre, TheNewPlayersGiftBagIsReceivedOnce) {
  openGiftCentre();
  EXPECT_FALSE(menuEnabled("m_pMenu", home()));
  EXPECT_EQ(observer(), static_cast<IObserver*>(centre()));
  EXPECT_TRUE(receiveEnabled());
  tapIn(centre(), "recvGiftCallback");
  auto request = nextRequest(m_game, pb::ITEM_MANAGEMENT_REQUEST);
  ASSERT_TRUE(request);
  pb::PBItemManagementRequest body;
  ASSERT_TRUE(body.ParseFromString(request->body));
  EXPECT_EQ(body.operation(), pb::RECEIVE_NEWBIE_GIFTBAG);
  EXPECT_FALSE(body.has_itemid());
  pb::PBReceiveNewbieGiftBagResponse answer;
  answer.set_itemid(194);
  replyAndSettle(m_game, *request, pb::RECEIVE_NEWBIE_GIFTBAG_RESPONSE, &answer, 0);
  settle(2);
  EXPECT_EQ(CPbModel::sharedPbModel()->getItemQuantity(194), 1);
  EXPECT_TRUE(CPbModel::sharedPbModel()->player()->newbieGiftBagReceived);
  EXPECT_FALSE(receiveEnabled());
  const std::string name = CConfig::sharedConfig()->getNewPlayerGiftCfg(194)->name;
  EXPECT_EQ(toasts(), std::vector<std::string>{CTools::formatString("getNewbieGiftSuccess", name.c_str())});
  // Closing gives the home its menus and the observer back.
  tapIn(centre(), "closeCallback");
  settle(1);
  EXPECT_EQ(centre(), nullptr);
  EXPECT_TRUE(menuEnabled("m_pMenu", home()));
  EXPECT_EQ(observer(), static_cast<IObserver*>(home()));
}

// A refusal shows the failure and changes nothing; "already received" (the server gave the bag to
// an answer given up at its time-out) tells it is done, and the receive button goes.
TEST_F(GiftCentre, ARefusalShowsTheFailureAndAlreadyReceivedTellsItIsDone) {
  const struct {
    pb::PBPayloadType type;
    int code;
    const char* told;
    bool received;
  } cases[] = {{pb::RECEIVE_NEWBIE_GIFTBAG_RESPONSE, pb::BAD_REQUEST, "getRewardFail", false},
               {pb::BAD_REQUEST_RESPONSE, pb::BAD_REQUEST, "getRewardFail", false},
               {pb::RECEIVE_NEWBIE_GIFTBAG_RESPONSE, pb::BAD_REQUEST_GIFTBAG_RECEIVED, "giftBagReceived", true},
               {pb::BAD_REQUEST_RESPONSE, pb::BAD_REQUEST_GIFTBAG_RECEIVED, "giftBagReceived", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.type) + " " + std::to_string(c.code));
    restart();
    openGiftCentre();
    tapIn(centre(), "recvGiftCallback");
    auto request = nextRequest(m_game, pb::ITEM_MANAGEMENT_REQUEST);
    ASSERT_TRUE(request);
    replyAndSettle(m_game, *request, c.type, nullptr, c.code);
    settle(2);
    EXPECT_EQ(toasts(), std::vector<std::string>{text(c.told)});
    EXPECT_EQ(CPbModel::sharedPbModel()->player()->newbieGiftBagReceived, c.received);
    EXPECT_EQ(receiveEnabled(), !c.received);
    EXPECT_TRUE(menuEnabled("m_pMenu", centre()));
  }
}

// A receipt whose spinner timed out is given up but owed: the button works again, and of the two
// answers the first is the given-up request's (nothing shown, nothing marked), the second the new
// request's.
TEST_F(GiftCentre, AfterATimeOutTheButtonAsksAgainAndTheLateAnswerIsTheFirstRequests) {
  const struct {
    const char* name;
    int lateCode;
    int secondCode;
  } cases[] = {{"the late one refused, the new one taken", pb::BAD_REQUEST, 0},
               {"the late one taken, the new one refused", 0, pb::BAD_REQUEST_GIFTBAG_RECEIVED}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    restart();
    openGiftCentre();
    tapIn(centre(), "recvGiftCallback");
    auto first = nextRequest(m_game, pb::ITEM_MANAGEMENT_REQUEST);
    ASSERT_TRUE(first);
    advance(CUiTools::SPINNER_TIMEOUT + 0.1f);
    EXPECT_TRUE(menuEnabled("m_pMenu", centre()));
    tapIn(centre(), "recvGiftCallback");
    auto second = nextRequest(m_game, pb::ITEM_MANAGEMENT_REQUEST);
    ASSERT_TRUE(second);
    pb::PBReceiveNewbieGiftBagResponse bag;
    bag.set_itemid(194);
    const auto answer = [&](const RecordedRequest& request, int code) {
      replyAndSettle(m_game, request, code == 0 ? pb::RECEIVE_NEWBIE_GIFTBAG_RESPONSE : pb::BAD_REQUEST_RESPONSE,
                     code == 0 ? &bag : nullptr, code);
      settle(2);
    };
    answer(*first, c.lateCode);
    EXPECT_TRUE(toasts().empty());
    EXPECT_FALSE(CPbModel::sharedPbModel()->player()->newbieGiftBagReceived);
    EXPECT_FALSE(menuEnabled("m_pMenu", centre()));  // the new request's spinner stays
    answer(*second, c.secondCode);
    // Taken, or refused as received already: either way the bag is the player's and the button goes.
    EXPECT_TRUE(CPbModel::sharedPbModel()->player()->newbieGiftBagReceived);
    EXPECT_FALSE(receiveEnabled());
    EXPECT_TRUE(menuEnabled("m_pMenu", centre()));
    if (c.secondCode != 0) {
      EXPECT_EQ(toasts(), std::vector<std::string>{text("giftBagReceived")});
    }
  }
}

// The same for a coupon: redeem works again after the time-out, and the late answer shows nothing.
TEST_F(GiftCentre, AfterATimeOutACouponIsRedeemedAgainAndTheLateAnswerShowsNothing) {
  openGiftCentre(true);
  openCoupons();
  auto first = redeem("GIFT5");
  ASSERT_TRUE(first);
  advance(CUiTools::SPINNER_TIMEOUT + 0.1f);
  EXPECT_TRUE(menuEnabled("m_pMenu", coupons()));
  auto second = redeem("GIFT6");
  ASSERT_TRUE(second);
  EXPECT_EQ(second->as<pb::PBItemManagementRequest>().coupon(), "GIFT6");
  pb::PBReceiveCouponGiftBagResponse bag;
  bag.set_giftbagname("Copper bag");
  replyAndSettle(m_game, *first, pb::RECEIVE_COUPON_GIFTBAG_RESPONSE, &bag, 0);
  settle(2);
  EXPECT_EQ(dialogCount(), 0);
  replyAndSettle(m_game, *second, pb::RECEIVE_COUPON_GIFTBAG_RESPONSE, nullptr, pb::BAD_REQUEST_BAD_COUPON);
  EXPECT_EQ(dialogText(), text("exchangeCodeError"));
}

TEST_F(GiftCentre, AReceivedGiftAndAFullBagSendNothing) {
  openGiftCentre(true);
  EXPECT_FALSE(receiveEnabled());
  restart();
  openGiftCentre(false, 0);
  tapIn(centre(), "recvGiftCallback");
  settle(1);
  EXPECT_EQ(dialogText(), text("storgeFullaClean"));
  EXPECT_EQ(m_game.countRequests(pb::ITEM_MANAGEMENT_REQUEST), 0);
  tap("CGiftRecvLayer::onDialogOkCallback");
  ASSERT_TRUE(pump([&] { return screen() == "CStorageLayer"; }));
}

TEST_F(GiftCentre, CouponCodesAreCheckedBeforeTheyAreSent) {
  openGiftCentre(true);
  openCoupons();
  EXPECT_FALSE(menuEnabled("m_pMenu", centre()));
  EXPECT_EQ(observer(), static_cast<IObserver*>(coupons()));
  const struct {
    const char* code;
    const char* message;
  } refused[] = {{"", "couponCodeEmptyError"}, {"AB12", "couponCodeSizeError"}, {"AB-12", "couponCodeMatchError"}};
  for (const auto& c : refused) {
    SCOPED_TRACE(c.code);
    refuseLocally(c.code);
    EXPECT_EQ(dialogText(), text(c.message));
    closeDialog();
    EXPECT_EQ(coupons()->getCodeBox()->getText(), c.code);  // the box keeps what was typed
  }
  EXPECT_EQ(m_game.countRequests(pb::ITEM_MANAGEMENT_REQUEST), 0);
  auto request = redeem("GIFT5");
  ASSERT_TRUE(request);
  pb::PBItemManagementRequest body;
  ASSERT_TRUE(body.ParseFromString(request->body));
  EXPECT_EQ(body.operation(), pb::RECEIVE_COUPON_GIFTBAG);
  EXPECT_EQ(body.coupon(), "GIFT5");
}

TEST_F(GiftCentre, EveryCouponAnswerShowsItsOwnText) {
  const struct {
    pb::PBPayloadType type;
    int code;
    const char* message;  // null: the success with the gift bag's name
  } answers[] = {{pb::RECEIVE_COUPON_GIFTBAG_RESPONSE, 0, nullptr},
                 {pb::RECEIVE_COUPON_GIFTBAG_RESPONSE, pb::BAD_REQUEST_BAD_COUPON, "exchangeCodeError"},
                 {pb::BAD_REQUEST_RESPONSE, pb::BAD_REQUEST_COUPON_LIMITED, "couponLimited"},
                 {pb::RECEIVE_COUPON_GIFTBAG_RESPONSE, pb::BAD_REQUEST_GIFTBAG_RECEIVED, "giftBagReceived"},
                 {pb::BAD_REQUEST_RESPONSE, pb::BAD_REQUEST_NO_BAG_SPACE, "exchangeFail"}};
  openGiftCentre(true);
  openCoupons();
  for (const auto& a : answers) {
    SCOPED_TRACE(a.code);
    auto request = redeem("GIFT5");
    ASSERT_TRUE(request);
    pb::PBReceiveCouponGiftBagResponse bag;
    bag.set_giftbagname("Copper bag");
    replyAndSettle(m_game, *request, a.type, a.code == 0 ? &bag : nullptr, a.code);
    EXPECT_EQ(dialogText(), a.message ? text(a.message) : CTools::formatString("exchangeSuccess", "Copper bag"));
    closeDialog();
  }
  EXPECT_EQ(CPbModel::sharedPbModel()->getData(CPbModel::MODEL_COUPON_GIFTBAG_RESPONSE), nullptr);
  // Closing gives the gift centre its menu and the observer back.
  tapIn(coupons(), "closeCallback");
  settle(1);
  EXPECT_EQ(coupons(), nullptr);
  EXPECT_TRUE(menuEnabled("m_pMenu", centre()));
  EXPECT_EQ(observer(), static_cast<IObserver*>(centre()));
}

// The gift bag a redeemed code gives is in the bag at once, as the server keeps it; a refusal or an
// answer naming no coupon bag adds nothing.
TEST_F(GiftCentre, ARedeemedCouponsGiftBagShowsInTheBagAtOnce) {
  openGiftCentre(true);
  openCoupons();
  const std::string copper = CConfig::sharedConfig()->getNewPlayerGiftCfg(224)->name;
  const int used = CPbModel::sharedPbModel()->player()->bagUsed;
  const struct {
    pb::PBPayloadType type;
    int code;
    const char* name;
    int held;
  } answers[] = {{pb::RECEIVE_COUPON_GIFTBAG_RESPONSE, pb::BAD_REQUEST_GIFTBAG_RECEIVED, nullptr, 0},
                 {pb::RECEIVE_COUPON_GIFTBAG_RESPONSE, 0, "Copper bag", 0},
                 {pb::RECEIVE_COUPON_GIFTBAG_RESPONSE, 0, copper.c_str(), 1}};
  for (const auto& a : answers) {
    SCOPED_TRACE(a.name ? a.name : "refused");
    auto request = redeem("GIFT5");
    ASSERT_TRUE(request);
    pb::PBReceiveCouponGiftBagResponse bag;
    if (a.name) bag.set_giftbagname(a.name);
    replyAndSettle(m_game, *request, a.type, a.name ? &bag : nullptr, a.code);
    EXPECT_EQ(CPbModel::sharedPbModel()->getItemQuantity(224), a.held);
    EXPECT_EQ(CPbModel::sharedPbModel()->player()->bagUsed, used + a.held);
    closeDialog();
  }
  EXPECT_TRUE(harness().log().contains("no coupon gift bag is named \"Copper bag\""));
}

TEST_F(GiftCentre, TheSettingsOpenTheCouponPanelToo) {
  enterHome(player(12));
  tap("menuCallback");
  harness().advance(0.8f);
  tap("setCallback");
  settle(1);
  tap("CSetLayer::giftCallback");
  settle(1);
  ASSERT_NE(coupons(), nullptr);
  EXPECT_EQ(coupons()->getParent(), firstOf<CSetLayer>(scene()));
  tapIn(coupons(), "closeCallback");
  settle(1);
  EXPECT_EQ(coupons(), nullptr);
  EXPECT_TRUE(menuEnabled("m_pMenu", firstOf<CSetLayer>(scene())));
}

}  // namespace
