/*
 * Carries a purchase from the tap on a tile to the balance that shows it. Loading the screen puts
 * a tile on each marked place, with the table row as its tag. A tap takes that tag to
 * startPurchase, which draws an order number and calls the Java host. buySuccess compares the
 * host's confirmation with that number and starts a watch on the balance, which askRecord and
 * creditAnswered drive between them. Server replies are queued by update and handled in cfUpdate,
 * where a ticket decides whether a reply belongs to the watch.
 */
#include "CRechargeLayer.h"

#include <cstdio>
#include <cstring>
#include <random>

#include "CConfig.h"
#include "CConstants.h"
#include "CPbModel.h"
#include "CProtocolClient.h"
#include "CRunTimeData.h"
#include "IFrameHooks.h"
#include "CStatMath.h"
#include "CTools.h"

namespace {
enum { CURRENCY_INGOTS = 0, CURRENCY_COINS = 1 };
// The order number travels to the host as a 32-bit Java int, and nine digits fit in it.
const int kOrderNumberMax = 999999999;
const char* const kMarkerPrefix = "m_pItemBg";
const int kRechargeZ = 100;

// Item name and description keys of a currency; null for a currency without texts.
const char* const kCurrencyTexts[][2] = {{"item_ingot_name", "item_ingot_description"},
                                        {"item_coin_name", "item_coin_description"}};

// The second argument picks the column: 0 is the name, 1 the description. The currency is checked
// before the lookup because the table has only two rows; another currency gives an empty text, so
// the host still receives a string.
std::string currencyText(int currency, int which) {
  if (currency != CURRENCY_INGOTS && currency != CURRENCY_COINS) return "";
  return CConfig::sharedConfig()->getString(kCurrencyTexts[currency][which]);
}

// The largest amount of each ingot icon, smallest first; above the last the fifth icon.
const int kIconLimits[] = {100, 3000, 5000, 30000};
// Indexed by the badge number of the offer. Slot 0 holds no frame, so a reader must check for 1 to
// 3 first, as updateInfo does.
const char* const kBadgeFrames[] = {nullptr, "charge_item_new.png", "charge_item_hot.png", "charge_item_promt.png"};
}  // namespace

CRechargeLayer* CRechargeLayer::openOnRunningScene(const char* caller) {
  eng::Scene* scene = eng::Director::get()->runningScene();
  if (!scene) {
    eng::log("%s  no running scene for the recharge screen", caller);
    return nullptr;
  }
  // A second call returns the screen that is already up instead of stacking another. The cast
  // keeps a different node that happens to carry the same tag from being taken for it.
  if (auto* shown = dynamic_cast<CRechargeLayer*>(scene->getChildByTag(TAG))) return shown;
  auto* layer = CUiTools::readLayer<CRechargeLayer>(
      CCBI, {{"CRechargeLayer", CRechargeLayerLoader::loader()}, {"CRechargeItem", CRechargeItemLoader::loader()}},
      scene);
  if (!layer || !layer->isWellFormed()) {
    eng::log("%s  screen missing: %s", caller, CCBI);
    return nullptr;
  }
  // The screen it covers: the topmost child of the scene that switches its menus (children are
  // kept in drawing order).
  eng::Node* under = nullptr;
  // There is no break, so the last match wins, and that is the topmost one. The search runs before
  // the new screen is added, so it cannot find that screen itself.
  for (eng::Node* child : scene->getChildren())
    if (dynamic_cast<IMenuSwitch*>(child)) under = child;
  scene->addChild(layer, kRechargeZ, TAG);
  layer->cover(under);
  return layer;
}

void CRechargeLayer::cover(eng::Node* under) { m_pUnder = under; }

// -1 lies outside the range drawn from, so the first draw excludes nothing. The number exists
// before any purchase, which is why buySuccess also wants a pending offer with a table row.
CRechargeLayer::CRechargeLayer() : m_iOrderNumber(drawOrderNumber(-1)) {}

// Draws again until the number differs from the one given, so a replaced order number is never
// followed by itself. If the old number is 500 and the draw gives 500, that draw is thrown away.
int CRechargeLayer::drawOrderNumber(int other) {
  std::random_device source;  // the system's own random source
  std::uniform_int_distribution<int> range(1, kOrderNumberMax);
  int number = range(source);
  while (number == other) number = range(source);
  return number;
}

// ---- the host's spinner ----

void CRechargeLayer::showWaitingLayer() { m_popups.showSpinner(); }

// cfUpdate calls this for every refused reply, also when no spinner is up, hence the check.
void CRechargeLayer::hideWaitingLayer() {
  if (m_popups.spinnerShown()) m_popups.removeSpinner();
}

// ---- buying ----

void CRechargeLayer::buyCallback(eng::Ref* sender) {
  auto* tile = dynamic_cast<eng::Node*>(sender);
  if (!tile) return;
  eng::log("buyCallback  tag=%d", tile->getTag());
  startPurchase(tile->getTag());
}

// The number and the pending offer are stored before the host is called, because buyGoods sends
// m_iOrderNumber and buySuccess compares with both. Starting another purchase replaces them, so
// only the latest one can be confirmed.
bool CRechargeLayer::startPurchase(int offerIndex) {
  const _RechargeCfg* offer = CConfig::sharedConfig()->getRechargeCfg(offerIndex);
  if (!offer) return false;
  m_iOrderNumber = drawOrderNumber(m_iOrderNumber);
  m_iPendingOffer = offerIndex;
  showWaitingLayer();
  buyGoods(offer->goodsName, offer->price, offer->amount, offer->currency);
  return true;
}

void CRechargeLayer::buyGoods(const std::string& product, float price, int amount, int currency) {
  const std::string& cls = CConstants::JNI_CLASSNAME;
  if (!eng::JavaBridge::hasStaticMethod(cls, "buy", BUY_SIGNATURE)) {
    eng::log("CRechargeLayer::buyGoods jni:%s:buy not exist", cls.c_str());
    return;
  }
  const std::string account = CRunTimeData::sharedRunTimeData()->getDataString(CRunTimeData::RT_ACCOUNT_NAME);
  // The arguments follow BUY_SIGNATURE one for one: a string, a float, two ints, three strings. A
  // change here needs the same change in the signature and in the host's method.
  eng::JavaBridge::callStatic(cls, "buy", BUY_SIGNATURE,
                              {eng::JavaArg(product), eng::JavaArg(price), eng::JavaArg(amount),
                               eng::JavaArg(m_iOrderNumber), eng::JavaArg(account),
                               eng::JavaArg(currencyText(currency, 0)), eng::JavaArg(currencyText(currency, 1))});
}

void CRechargeLayer::buySuccess(int orderNumber) {
  const _RechargeCfg* offer = CConfig::sharedConfig()->getRechargeCfg(m_iPendingOffer);
  const bool pending = orderNumber == m_iOrderNumber && offer;
  const _PlayerInfo* player = CPbModel::sharedPbModel()->player();
  if (pending && player) {
    eng::log("CRechargeLayer::buySuccess  order %d paid: asking for the credited record", orderNumber);
    // A fresh watch puts the retries back to 0, so each purchase gets the full number of tries.
    m_credit = CreditWatch();
    m_credit.awaited = true;
    m_credit.currency = offer->currency;
    // creditBalance reads m_credit.currency, so the currency has to be set first. If the player
    // has 500 ingots now, only a record with more than 500 counts as the credit.
    m_credit.before = creditBalance();
    // A retry still scheduled for an earlier credit would otherwise ask on behalf of this one,
    // outside its spacing.
    unschedule(ENG_SEL(CRechargeLayer::cfAskCreditAgain));
    m_asks.giveUp();  // the asks of an earlier credit are not this one's
    askRecord();
  } else {
    eng::log("CRechargeLayer::buySuccess  order %d is no purchase under way", orderNumber);
  }
  // A repeated confirmation of the same number never matches again.
  m_iOrderNumber = drawOrderNumber(m_iOrderNumber);
  m_iPendingOffer = -1;
}

// The ticket of the request goes into m_asks, which lets cfUpdate tell its answer from other
// replies. Nothing is sent without a player or without room for one more ticket.
void CRechargeLayer::askRecord() {
  const _PlayerInfo* player = CPbModel::sharedPbModel()->player();
  if (!player || !CRequestTickets<CNoContext>::roomFor("CRechargeLayer")) return;
  m_asks.keep(CProtocolClient::sharedProtocolClient()->playerManage(false, player->playerId, 0));
}

// Reads the balance in the currency of the watched purchase; whatever is not coins counts as
// ingots. Without a player it is 0.
int CRechargeLayer::creditBalance() const {
  const _PlayerInfo* player = CPbModel::sharedPbModel()->player();
  if (!player) return 0;
  return m_credit.currency == CURRENCY_COINS ? player->gold : player->ingots;
}

// Judges one answer. Without a credit the first answer schedules an ask after 2 seconds, the
// second after 4 and the third after 8, which brings the retries to 3. A fourth answer without it
// meets the limit and ends the watch, logged as 4 asks.
void CRechargeLayer::creditAnswered() {
  if (!m_credit.awaited) return;
  if (creditBalance() > m_credit.before) {
    m_credit.awaited = false;
    // The player hears of the credit only after having been told to wait; a credit found at the
    // first answer passes without a tip.
    if (m_credit.retries > 0) uikit::tips("rechargeCredited");
    return;
  }
  if (m_credit.retries >= CREDIT_RETRIES) {
    m_credit.awaited = false;
    eng::log("CRechargeLayer::creditAnswered  no credit after %d asks: given up", m_credit.retries + 1);
    uikit::tips("rechargeNotCredited");
    return;
  }
  if (m_credit.retries == 0) uikit::tips("rechargeCrediting");
  // The delay is picked before the count goes up, so the first retry uses slot 0. The limit check
  // above keeps the index inside the table.
  scheduleOnce(ENG_SEL(CRechargeLayer::cfAskCreditAgain), CREDIT_RETRY_DELAYS[m_credit.retries]);
  ++m_credit.retries;
}

void CRechargeLayer::cfAskCreditAgain(float) {
  if (!m_credit.awaited) return;
  eng::log("CRechargeLayer::cfAskCreditAgain  no credit yet: asking for the record again (%d of %d)",
           m_credit.retries, CREDIT_RETRIES);
  askRecord();
}

void CRechargeLayer::update(PBResponseCode code, PBPayloadType payloadType) {
  // The reply is only stored here and handled from the scheduler, outside the client's call.
  // Replies that arrive before cfUpdate runs are handled together in one pass.
  m_replies.push(payloadType, code);
  scheduleOnce(ENG_SEL(CRechargeLayer::cfUpdate), 0);
}

void CRechargeLayer::notify(int code) {
  // A record ask sent on a connection that ended is never answered.
  m_asks.onConnectionEvent(code);
}

// A refused record ask also reaches creditAnswered. If the balance has not risen by then, the
// refusal uses up one of the tries like any other answer.
void CRechargeLayer::cfUpdate(float) {
  for (const CReplyInbox::Reply& reply : m_replies.take()) {
    // A refusal of any request takes the spinner down; a successful reply leaves it to the host,
    // which ends its own purchase.
    if (reply.code != 0) hideWaitingLayer();
    // Only the answer to a record ask of the credit watched (its ticket) counts, or its refusal.
    if (m_asks.take(reply.ticket)) creditAnswered();
  }
}

void CRechargeLayer::closeCallback(eng::Ref*) {
  eng::Node* under = m_pUnder && getParent() && m_pUnder->getParent() == getParent() ? m_pUnder : nullptr;
  m_pUnder = nullptr;
  CProtocolClient* client = CProtocolClient::sharedProtocolClient();
  // The observer is handed over before the removal. onExit then finds that it is no longer this
  // screen and leaves the new one in place. With no screen under it the cast gives null and nobody
  // observes.
  if (client->getObserver() == this) client->setObserver(dynamic_cast<IObserver*>(under));
  // Comes last, since the removal may release the final reference to this screen.
  removeFromParentAndCleanup(true);
}

// ---- scene-file hooks ----

void CRechargeLayer::onEnter() {
  // Modal over the screen it covers: nothing under it can be tapped while it is up.
  CUiTools::makeModal(this, -1, MODAL_COVER_TAG);
  eng::Layer::onEnter();
  CTools::scaleChild(this);
}

void CRechargeLayer::onExit() {
  CProtocolClient* client = CProtocolClient::sharedProtocolClient();
  // Clears the observer only while it is still this screen, so a handover made in closeCallback
  // survives and the client keeps no pointer to a screen that has left.
  if (client->getObserver() == this) client->setObserver(nullptr);
  eng::Layer::onExit();
}

CRechargeLayer::Callbacks CRechargeLayer::callbacks() { return {ENG_SEL(CRechargeLayer::closeCallback)}; }

void CRechargeLayer::bindMembers(eng::MemberBinder& binder) {
  binder.bind("m_pMenu", m_pMenu, __LINE__);
  binder.bind("m_pBg", m_pBg, __LINE__);
}

// The place markers "m_pItemBg0" to "m_pItemBg5" only say where the tiles go.
bool CRechargeLayer::bindUnlisted(const char* name, eng::Node* node) {
  // Accepts the prefix followed by exactly one digit from 0 to 5. "m_pItemBg3" fills slot 3, while
  // "m_pItemBg6" and "m_pItemBg12" are turned down.
  const size_t prefix = std::strlen(kMarkerPrefix);
  if (std::strncmp(name, kMarkerPrefix, prefix) != 0) return false;
  const char* digits = name + prefix;
  if (std::strlen(digits) != 1 || digits[0] < '0' || digits[0] >= '0' + MAX_OFFERS) return false;
  const int n = digits[0] - '0';
  m_arrMarkers[n] = node->getPosition();
  // Tells a marker that was never found from one that stands at the origin.
  m_arrMarked[n] = true;
  return true;
}

void CRechargeLayer::onNodeLoaded(eng::Node*, eng::NodeLoader*) {
  if (!isWellFormed()) return;
  CProtocolClient::sharedProtocolClient()->setObserver(this);
  CConfig* config = CConfig::sharedConfig();
  config->loadRechargeCfg(eng::FileUtils::get()->fullPath(std::string(CConfig::FOLDER_CONFIG) + "recharge.csv").c_str());
  const eng::Size window = eng::Director::get()->winSize();
  // The marker arrays have MAX_OFFERS slots, so of a table with 9 rows only the first 6 are
  // offered.
  const int offers = std::min(config->getRechargeCfgCount(), static_cast<int>(MAX_OFFERS));
  for (int i = 0; i < offers; ++i) {
    const _RechargeCfg* row = config->getRechargeCfg(i);
    if (!row || !m_arrMarked[i]) continue;
    auto* tile = CUiTools::readLayer<CRechargeItem>(CRechargeItem::CCBI,
                                                    {{"CRechargeItem", CRechargeItemLoader::loader()}}, this);
    if (!tile) continue;
    tile->updateInfo(row->price, row->amount, row->badge, row->currency);
    // The tag is the table row, not a running count of tiles, so it stays right when a row without
    // a marker is skipped. startPurchase looks the offer up by it.
    tile->setTag(i);
    tile->setFileId("offer" + std::to_string(i));  // what the runner's queries name
    // Moves the marker's position by half the window on both axes: a marker at x 300 in a window
    // 480 wide puts the tile at x 60.
    tile->setPosition(eng::Point(m_arrMarkers[i].x - window.width / 2, m_arrMarkers[i].y - window.height / 2));
    addChild(tile);
  }
}

// ---- the tile ----

void CRechargeItem::updateInfo(float price, int amount, int badge, int currency) {
  if (currency == CURRENCY_INGOTS && m_pIcon) {
    // The icon number is 1 plus the limits exceeded, and a limit itself still belongs to the
    // smaller icon: 100 gives icon 1, 101 icon 2, 4000 icon 3 and 30001 icon 5.
    int icon = 1;
    for (int limit : kIconLimits)
      if (amount > limit) ++icon;
    m_pIcon->setDisplayFrame(eng::FrameCache::get()->frame("recharge_ingot_icon" + std::to_string(icon) + ".png"));
  }
  if (m_pTtfIngot) {
    const bool named = currency == CURRENCY_INGOTS || currency == CURRENCY_COINS;
    m_pTtfIngot->setString(named ? std::to_string(amount) + CConfig::sharedConfig()->getString(
                                                                currency == CURRENCY_INGOTS ? "ingot" : "coin")
                                 : std::string());
  }
  if (m_pBmfPrice) {
    char text[32];
    std::snprintf(text, sizeof text, "$%.2f", static_cast<double>(price));
    m_pBmfPrice->setString(text);
  }
  if (m_pState) {
    // The range check guards the lookup in kBadgeFrames; any other badge number hides the sprite.
    const bool shown = badge >= 1 && badge <= 3;
    if (shown) m_pState->setDisplayFrame(eng::FrameCache::get()->frame(kBadgeFrames[badge]));
    m_pState->setVisible(shown);
  }
}

void CRechargeItem::setEnable(bool enable) {
  if (m_pMenu) m_pMenu->setEnabled(enable);
}

// The tile passes itself on as sender, because its own tag names the offer, not that of the button
// pressed. It relies on being a direct child of the recharge screen; under another parent a tap
// does nothing.
void CRechargeItem::buyCallback(eng::Ref*) {
  if (auto* screen = dynamic_cast<CRechargeLayer*>(getParent())) screen->buyCallback(this);
}

void CRechargeItem::onEnter() {
  eng::Layer::onEnter();
  CTools::scaleChild(this);
}

CRechargeItem::Callbacks CRechargeItem::callbacks() { return {ENG_SEL(CRechargeItem::buyCallback)}; }

void CRechargeItem::bindMembers(eng::MemberBinder& binder) {
  binder.bind("m_pIcon", m_pIcon, __LINE__);
  binder.bind("m_pTtfIngot", m_pTtfIngot, __LINE__);
  binder.bind("m_pBmfPrice", m_pBmfPrice, __LINE__);
  binder.bind("m_pState", m_pState, __LINE__);
  binder.bind("m_pMenu", m_pMenu, __LINE__);
}
