/*
 * Runs a purchase from the offer table through the Java host and credits it on confirmation.
 * startPurchase records an order number and the offer row, shows the spinner and calls the host;
 * buySuccess later compares the host's number with the recorded one and adds the amount to the
 * player. The spinner is separate from crediting: it goes through hideWaitingLayer or its timeout,
 * not through buySuccess.
 */
#include "CRechargeLayer.h"

#include <cstdlib>

#include "CConfig.h"
#include "CConstants.h"
#include "CPbModel.h"
#include "CRotateLoadingLayer.h"
#include "CStatMath.h"
#include "CRunTimeData.h"

namespace {
enum { CURRENCY_INGOTS = 0, CURRENCY_COINS = 1 };
// Order numbers lie in 0 to 999999999, which fits the Java int they are passed as.
const int kOrderNumberRange = 1000000000;
// After a confirmation the number moves on by 1 to 1000, so it always changes. The largest sum
// before the wrap is 999999999 + 1000 = 1000000999, still within int.
const int kOrderNumberStep = 1000;

// Item name and description keys of a currency; null for a currency without texts.
const char* const kCurrencyTexts[][2] = {{"item_ingot_name", "item_ingot_description"},
                                        {"item_coin_name", "item_coin_description"}};

// Index 0 of which is the name, 1 the description. The check keeps an unknown currency from
// reading past the table and gives an empty text.
std::string currencyText(int currency, int which) {
  if (currency != CURRENCY_INGOTS && currency != CURRENCY_COINS) return "";
  return CConfig::sharedConfig()->getString(kCurrencyTexts[currency][which]);
}
}  // namespace

CRechargeLayer* CRechargeLayer::create() { return CUiTools::createNode<CRechargeLayer>(); }

CRechargeLayer::CRechargeLayer() : m_iOrderNumber(drawOrderNumber()) {}

CRechargeLayer::~CRechargeLayer() {
  if (m_pMenu) m_pMenu->release();
}

// lrand48 returns no negative values, so the remainder is never negative either.
int CRechargeLayer::drawOrderNumber() { return static_cast<int>(lrand48() % kOrderNumberRange); }

void CRechargeLayer::showWaitingLayer() {
  if (m_pWaitingLayer) return;
  m_pWaitingLayer = CRotateLoadingLayer::showOn(this);
  if (!m_pWaitingLayer) return;
  // Clears an older timeout first, so the new spinner gets its full time.
  unschedule(ENG_SEL(CRechargeLayer::cfRemoveWaitingLayer));
  scheduleOnce(ENG_SEL(CRechargeLayer::cfRemoveWaitingLayer), CUiTools::SPINNER_TIMEOUT);
  if (m_pMenu) m_pMenu->setEnabled(false);
}

void CRechargeLayer::hideWaitingLayer() {
  // Done even without a spinner, so that no timeout outlives this call.
  unschedule(ENG_SEL(CRechargeLayer::cfRemoveWaitingLayer));
  if (!m_pWaitingLayer) return;
  m_pWaitingLayer->removeFromParentAndCleanup(true);
  m_pWaitingLayer = nullptr;
  if (m_pMenu) m_pMenu->setEnabled(true);
}

void CRechargeLayer::cfRemoveWaitingLayer(float) { hideWaitingLayer(); }

bool CRechargeLayer::startPurchase(int offerIndex) {
  const _RechargeCfg* offer = CConfig::sharedConfig()->getRechargeCfg(offerIndex);
  if (!offer) return false;
  // Number and offer must be set before the host is called: buyGoods sends the number, and
  // buySuccess checks against both.
  m_iOrderNumber = drawOrderNumber();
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
  // The order and types of the arguments must follow BUY_SIGNATURE. The currency itself is not
  // sent, only its two texts.
  eng::JavaBridge::callStatic(cls, "buy", BUY_SIGNATURE,
                              {eng::JavaArg(product), eng::JavaArg(price), eng::JavaArg(amount),
                               eng::JavaArg(m_iOrderNumber), eng::JavaArg(account),
                               eng::JavaArg(currencyText(currency, 0)), eng::JavaArg(currencyText(currency, 1))});
}

void CRechargeLayer::buySuccess(int orderNumber) {
  const _RechargeCfg* offer = CConfig::sharedConfig()->getRechargeCfg(m_iPendingOffer);
  _PlayerInfo* player = CPbModel::sharedPbModel()->player();
  // The amount comes from the offer table, not from the host, which supplies only the number.
  if (orderNumber == m_iOrderNumber && offer && player) {
    if (offer->currency == CURRENCY_INGOTS) player->ingots = statmath::addSaturated(player->ingots, offer->amount);
    if (offer->currency == CURRENCY_COINS) player->gold = statmath::addSaturated(player->gold, offer->amount);
  }
  // A repeated confirmation of the same number never matches again.
  m_iOrderNumber = (m_iOrderNumber + 1 + static_cast<int>(lrand48() % kOrderNumberStep)) % kOrderNumberRange;
  // With -1 no offer is pending until the next startPurchase.
  m_iPendingOffer = -1;
}
