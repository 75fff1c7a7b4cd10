// The arena tab's fights: the cool-down, the free fights of a day, the two props and their
// purchase dialogs, the fight request, and what an accepted fight changes.
#include <algorithm>

#include "CArenaLayer.h"
#include "CConfig.h"
#include "CConstants.h"
#include "CGameData.h"
#include "CPbModel.h"
#include "CProtocolClient.h"
#include "CRunTimeData.h"
#include "CStatMath.h"
#include "CTools.h"
#include "CUiKit.h"
#include "CUiTools.h"
#include "eng/MonotonicClock.h"

namespace pb = com::brisvale::vesko::zav::protocol;

namespace {
CPbModel* model() { return CPbModel::sharedPbModel(); }
using uikit::text;
_ArenaInfo* arenaRecord() { return static_cast<_ArenaInfo*>(model()->getData(CPbModel::MODEL_ARENA_INFO)); }
int add(int value, int delta) { return statmath::addSaturated(value, delta); }

const _GoodsShelvesCfg* goods(int id) {
  return id > 0 ? CConfig::sharedConfig()->getGoodsShelvesCfg(static_cast<unsigned>(id)) : nullptr;
}
bool paysIngots(const _GoodsShelvesCfg& row) { return row.priceType == 1; }
int priceOf(const _GoodsShelvesCfg& row) { return paysIngots(row) ? row.ingotPrice : row.moneyPrice; }
std::string currencyOf(const _GoodsShelvesCfg& row) { return text(paysIngots(row) ? "ingot" : "coin"); }

void enable(eng::MenuItemImage* button, bool on) {
  if (button) button->setEnabled(on);
}
}  // namespace

// ---- props ----

int CArenaLayer::challengePropId() const { return m_pTtfMyBattleAmount ? m_pTtfMyBattleAmount->getTag() : 0; }
int CArenaLayer::quickPropId() const { return m_pTtfQuickChallengeProp ? m_pTtfQuickChallengeProp->getTag() : 0; }
int CArenaLayer::heldCount(int itemId) const { return itemId > 0 ? model()->getItemQuantity(itemId) : 0; }

void CArenaLayer::updateProp() {
  // The count the player keeps is the one held, less a prop still owed to a fight not yet answered.
  int owed = 0;
  m_asks.each([&owed](const Ask& ask) {
    if (ask.answer == pb::BATTLE_RESPONSE) owed = add(owed, ask.pay.quickProps);
  });
  m_quickChallengeCount = std::max(0, heldCount(quickPropId()) - owed);
  const _GoodsShelvesCfg* row = goods(quickPropId());
  if (!m_pTtfQuickChallengeProp) return;
  m_pTtfQuickChallengeProp->setVisible(row != nullptr);
  if (row) m_pTtfQuickChallengeProp->setString(row->name + ": 1/" + std::to_string(m_quickChallengeCount));
}

// ---- cool-down ----

std::optional<float> CArenaLayer::elapsedSinceFight() {
  // Each player's own cool-down, on the monotonic clock: neither another account on this device
  // nor a clock of day set forward or back moves it.
  const _PlayerInfo* player = model()->player();
  if (!player) return std::nullopt;
  const std::optional<int64_t> last = CGameData::sharedGameData()->getLastArenaFight(player->playerId);
  if (!last) return COOL_DOWN;  // no fight of this player's in this run
  const double elapsed = static_cast<double>(eng::monotonicMicros() - *last) / 1000000.0;
  return static_cast<float>(std::clamp(elapsed, 0.0, 1.0e9));
}

void CArenaLayer::showCoolDown(bool restartCountdown) {
  if (restartCountdown) unschedule(ENG_SEL(CArenaLayer::cfCountDown));
  const std::optional<float> elapsed = elapsedSinceFight();
  if (!elapsed) return;
  if (*elapsed >= COOL_DOWN) {
    if (m_pTtfMyRemainTime) m_pTtfMyRemainTime->setString("00:00");
    enable(m_pMiiChallenge, true);
    enable(m_pMiiChallengeNow, false);
    return;
  }
  const int remain = std::clamp(static_cast<int>(COOL_DOWN) - static_cast<int>(*elapsed), 0, static_cast<int>(COOL_DOWN));
  if (m_pTtfMyRemainTime) m_pTtfMyRemainTime->setString(std::to_string(remain / 60) + ":" + std::to_string(remain % 60));
  enable(m_pMiiChallenge, false);
  if (restartCountdown) {
    enable(m_pMiiChallengeNow, true);
    schedule(ENG_SEL(CArenaLayer::cfCountDown), 1.0f);
  }
}

void CArenaLayer::cfCountDown(float) { showCoolDown(false); }

void CArenaLayer::setBattleTime() {
  const _PlayerInfo* player = model()->player();
  if (!player) return;
  CGameData::sharedGameData()->setLastArenaFight(player->playerId, eng::monotonicMicros());
  showCoolDown(true);  // the buttons follow at once, also when no battle scene comes between
}

// ---- fights ----

bool CArenaLayer::checkFreeChallenge(Payment* pay) {
  const _ArenaInfo* arena = arenaRecord();
  if (!arena || arena->todayArenaFightCount < FREE_FIGHTS) return false;
  const _GoodsShelvesCfg* row = goods(challengePropId());
  if (!row) return false;
  if (heldCount(challengePropId()) > 0) {
    pay->challengeProps = 1;
    return false;
  }
  offerPurchase("freeChallengeUsed", challengePropId(), true, *pay);
  return true;
}

void CArenaLayer::offerPurchase(const char* textKey, int goodsId, bool withFreeCount, const Payment& pay) {
  const _GoodsShelvesCfg* row = goods(goodsId);
  if (!row) return;
  m_buyGoodsId = goodsId;
  m_offered = pay;
  const std::string question =
      withFreeCount ? CTools::formatString(textKey, FREE_FIGHTS, row->name.c_str(), priceOf(*row), currencyOf(*row).c_str())
                    : CTools::formatString(textKey, row->name.c_str(), priceOf(*row), currencyOf(*row).c_str());
  m_popups.showChoice(question, "cfSpendAndChallenge", [this] { cfSpendAndChallenge(); });
}

void CArenaLayer::challengeCallback(eng::Ref*) {
  if (!selectedRival() || m_popups.spinnerShown()) return;
  Payment pay;
  if (!checkFreeChallenge(&pay)) startBattle(pay);
}

void CArenaLayer::challengeNowCallback(eng::Ref*) {
  if (!selectedRival() || m_popups.spinnerShown()) return;
  Payment pay;
  if (heldCount(quickPropId()) > 0) {
    pay.quickProps = 1;
    if (!checkFreeChallenge(&pay)) startBattle(pay);
    return;
  }
  offerPurchase("propisNull", quickPropId(), false, pay);
}

void CArenaLayer::cfSpendAndChallenge() {
  m_popups.removeDialog();
  const _GoodsShelvesCfg* row = goods(m_buyGoodsId);
  const _PlayerInfo* player = model()->player();
  if (!row || !player) return;
  Payment pay = m_offered;
  const int price = std::max(0, priceOf(*row));
  const bool isShort = paysIngots(*row) ? player->ingots < price : player->gold < price;
  if (isShort) {
    m_popups.showChoice(text(paysIngots(*row) ? "vcoinlack" : "ccoinlack"), "cfOpenShop", [this] { cfOpenShop(); });
    return;
  }
  // The quick-challenge prop is bought before the fight that takes it; the challenge prop's price
  // goes with the fight, which the server sells it with.
  if (m_buyGoodsId == quickPropId()) return buyProp(*row, pay);
  (paysIngots(*row) ? pay.ingots : pay.gold) += price;
  startBattle(pay);
}

void CArenaLayer::buyProp(const _GoodsShelvesCfg& row, const Payment& then) {
  if (!selectedRival() || m_popups.spinnerShown()) return;
  if (!CRequestTickets<Ask>::roomFor("CArenaLayer")) return;
  Ask ask{pb::COMMODITY_BUY_RESPONSE, Payment(), {}};
  ask.purchase = Purchase{static_cast<int>(row.id), std::max(1, row.packCount), paysIngots(row), std::max(0, priceOf(row)), then};
  keep(CProtocolClient::sharedProtocolClient()->propManage(pb::BUY_COMMODITY, static_cast<int>(row.id)), ask);
}

void CArenaLayer::propBought(const Purchase& bought, int code) {
  _PlayerInfo* player = model()->player();
  if (!player) return;
  if (code != 0) return tellRefusal(code);
  int& purse = bought.ingots ? player->ingots : player->gold;
  purse = std::max(0, add(purse, -bought.price));
  model()->addItem(bought.goodsId, bought.units, false);
  updateProp();
  Payment pay = bought.then;
  pay.quickProps = 1;
  if (!checkFreeChallenge(&pay)) startBattle(pay);
}

void CArenaLayer::tellRefusal(int code) { m_popups.showDialog(text(CUiTools::refusalKey(code))); }

void CArenaLayer::cfOpenShop() {
  m_popups.removeDialog();
  CUiKit::pushFeature("CArenaLayer::cfOpenShop", std::string(CConfig::FOLDER_CCBI) + "CShopLayer.ccbi",
                      CUiKit::loadersFor({"CShopLayer"}));
}

void CArenaLayer::startBattle(const Payment& pay) {
  _BriefPlayerInfo* rival = selectedRival();
  if (!rival || m_popups.spinnerShown()) return;
  if (!CRequestTickets<Ask>::roomFor("CArenaLayer")) return;
  CTools::umengEvent(CConstants::COUNT_ARENA_CHALLENGE);
  CRunTimeData* runTime = CRunTimeData::sharedRunTimeData();
  runTime->setDataInt(CRunTimeData::RT_BATTLE_SCENE_ID, 1);
  runTime->setDataInt(CRunTimeData::RT_BATTLE_TYPE, pb::ARENA_FIGHT);
  runTime->setDataPoint(CRunTimeData::RT_BATTLE_RIVAL, rival);
  keep(CProtocolClient::sharedProtocolClient()->battle(pb::ARENA_FIGHT, 0, 0, rival->id), Ask{pb::BATTLE_RESPONSE, pay, {}});
  updateProp();  // a quick-challenge prop the fight takes is no longer the player's to count
}

void CArenaLayer::fightAnswered(const Payment& pay, int code) {
  _PlayerInfo* player = model()->player();
  // A fight refused while the server's cool-down runs: the client's arena record was behind.
  if (code == pb::BAD_REQUEST_STATE) {
    m_popups.showDialog(text("arenaCoolingDown"));
    CProtocolClient* client = CProtocolClient::sharedProtocolClient();
    client->resync().askAgain(*client, CRecordResync::ARENA, "an arena fight refused in the cool-down");
  } else if (code != 0) {
    tellRefusal(code);
  }
  if (code != 0 || !player) return updateProp();
  if (pay.challengeProps > 0) model()->subItem(challengePropId(), pay.challengeProps);
  if (pay.quickProps > 0) model()->subItem(quickPropId(), pay.quickProps);
  player->ingots = std::max(0, add(player->ingots, -pay.ingots));
  player->gold = std::max(0, add(player->gold, -pay.gold));
  updateProp();
}

void CArenaLayer::addScore(bool won) {
  _ArenaInfo* arena = arenaRecord();
  _BriefPlayerInfo* rival = selectedRival();
  if (arena) {
    arena->currentSeasonScore = add(arena->currentSeasonScore, won ? 5 : 1);
    arena->todayReward = add(arena->todayReward, won ? 10 : 2);
    arena->currentStreaking = won ? add(arena->currentStreaking, 1) : 0;
    arena->todayMaxStreaking = std::max(arena->todayMaxStreaking, arena->currentStreaking);
    updateArenaInfo(arena);
  }
  if (rival) {
    rival->seasonScore = add(rival->seasonScore, won ? 1 : 5);
    int& tally = won ? rival->seasonLoseFight : rival->seasonWinFight;
    tally = add(tally, 1);
    setPlayerInfo(rival);
  }
}
