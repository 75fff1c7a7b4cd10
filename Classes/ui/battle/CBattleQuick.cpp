// The quick battle: the button and its payment (a free quick battle, a prop, or the prop's price
// after the purchase dialog), the shortage dialog that leads to the shop, the server's answer, and
// the rest of the battle applied at once.
#include <algorithm>
#include <cstdio>

#include "CBattleLayer.h"
#include "CConfig.h"
#include "CDialogLayer.h"
#include "CNotifyLayer.h"
#include "CPbModel.h"
#include "CProtocolClient.h"
#include "CStatMath.h"
#include "CTools.h"
#include "CUiKit.h"
#include "ClientRecords.h"
#include "ConfigRows.h"

namespace pb = com::brisvale::vesko::zav::protocol;

namespace {
const int kPriceIngots = 1;
const size_t kDialogTextMax = 255;
const size_t kPropTextMax = 63;
const char* const kShopCcbi = "ccbi/CShopLayer.ccbi";

using uikit::text;
}  // namespace

// ---- the labels ----

const _GoodsShelvesCfg* CBattleLayer::quickProp(int* propId) {
  *propId = m_pTtfQuickPropCount ? m_pTtfQuickPropCount->getTag() : -1;
  CConfig* config = CConfig::sharedConfig();
  config->loadGoodsShelvesCfg(
      eng::FileUtils::get()->fullPath(std::string(CConfig::FOLDER_CONFIG) + "GoodsShelvesCfg.csv").c_str());
  // The prop's id is the tag of the count label. A missing label or a tag of 0 or less gives null
  // without a lookup, but *propId is set in either case, so callers can tell "no prop" from "a
  // prop without a goods row".
  const _GoodsShelvesCfg* row = *propId > 0 ? config->getGoodsShelvesCfg(static_cast<unsigned>(*propId)) : nullptr;
  if (!row) logOnce("CBattleLayer::updateQuickBattleProp  no goods row " + std::to_string(*propId));
  return row;
}

void CBattleLayer::updateQuickBattleProp() {
  const _PlayerInfo* player = CPbModel::sharedPbModel()->player();
  if (!player) return;
  if (m_pLbBmfPresentQuickBattleCount) {
    char count[32];
    std::snprintf(count, sizeof count, "x%d", player->remainFreeQuickBattleCount);
    m_pLbBmfPresentQuickBattleCount->setString(count);
  }
  int propId = 0;
  // The label is tested before quickProp is called, since quickProp would log a missing row for a
  // screen that has no such label.
  const _GoodsShelvesCfg* row = m_pTtfQuickPropCount ? quickProp(&propId) : nullptr;
  if (!row) return;
  char line[160];
  std::snprintf(line, sizeof line, "%s:x%d", row->name.c_str(), CPbModel::sharedPbModel()->getItemQuantity(propId));
  m_pTtfQuickPropCount->setString(CUiTools::cutUtf8(line, kPropTextMax));
}

// ---- the button and the dialogs ----

void CBattleLayer::quickBattleCallback(eng::Ref*) {
  const _PlayerInfo* player = CPbModel::sharedPbModel()->player();
  // A press counts only when no request is waiting for its answer, no dialog or popup is open and
  // the last step has not begun. The ways to pay are then tried in a fixed order: free battle,
  // prop, price. The first two ask the server straight away; only the price needs a confirmation
  // first.
  if (!player || !m_quickAsks.empty() || m_pDialog || popupOpen(true) || lastStepBegun()) return;
  if (player->remainFreeQuickBattleCount >= 1) return askQuickBattle({QuickPay::FREE, 0, false, 0});
  int propId = 0;
  const _GoodsShelvesCfg* row = quickProp(&propId);
  // Stock is checked before the row, so a prop the player already owns can be used even when the
  // goods table has no row for it.
  if (propId > 0 && CPbModel::sharedPbModel()->getItemQuantity(propId) >= 1)
    return askQuickBattle({QuickPay::PROP, propId, false, 0});
  // A prop the goods table does not know has no price to offer.
  if (!row) return;
  // A priceType of 1 means ingots; any other value is treated as coins, here and in
  // cfSpendAndQuickBattle.
  const bool ingots = row->priceType == kPriceIngots;
  openQuickDialog(CTools::formatString("propisNull", row->name, ingots ? row->ingotPrice : row->moneyPrice,
                                       text(ingots ? "ingot" : "coin")),
                  "cfSpendAndQuickBattle", &CBattleLayer::cfSpendAndQuickBattle);
}

// Shared by the purchase and the shortage dialog. Cancel runs cfRemoveDialog, confirm runs the
// member passed as ok. okName only labels the handler, so it has to be kept in step with ok by
// hand.
void CBattleLayer::openQuickDialog(const std::string& message, const char* okName, void (CBattleLayer::*ok)(eng::Ref*)) {
  const std::string okHandler = std::string("CBattleLayer::") + okName;
  m_pDialog = CDialogLayer::open(this, CUiTools::cutUtf8(message, kDialogTextMax),
                                 eng::MenuHandler::bind(this, ENG_SEL(CBattleLayer::cfRemoveDialog)),
                                 eng::MenuHandler(okHandler, [this, ok](eng::Ref* sender) { (this->*ok)(sender); }, this));
  // When no dialog opens, the menu stays enabled. Otherwise m_pDialog itself blocks
  // quickBattleCallback until the dialog is gone.
  if (!m_pDialog) return;
  reorderChild(m_pDialog, Z_POPUP);
  if (m_pMenu) m_pMenu->setEnabled(false);
}

void CBattleLayer::cfSpendAndQuickBattle(eng::Ref*) {
  // The purchase dialog is closed before anything else, because a shortage puts a second dialog
  // into m_pDialog.
  cfRemoveDialog(nullptr);
  const _PlayerInfo* player = CPbModel::sharedPbModel()->player();
  int propId = 0;
  const _GoodsShelvesCfg* row = quickProp(&propId);
  // Player, row and pending requests are read again at the confirmation, as they may have changed
  // since the dialog was opened.
  if (!player || !row || !m_quickAsks.empty()) return;
  const bool ingots = row->priceType == kPriceIngots;
  const int price = ingots ? row->ingotPrice : row->moneyPrice;
  // Having exactly the price is enough: 20 ingots buy at a price of 20, 19 lead to the shortage
  // dialog.
  if ((ingots ? player->ingots : player->gold) < price)
    return openQuickDialog(text(ingots ? "vcoinlack" : "ccoinlack"), "cfOpenShop", &CBattleLayer::cfOpenShop);
  // The price travels with the request, so payQuickBattle later takes the amount that was checked
  // here instead of reading the table again.
  askQuickBattle({QuickPay::PRICE, propId, ingots, price});
}

void CBattleLayer::cfOpenShop(eng::Ref*) {
  cfRemoveDialog(nullptr);
  CUiKit::pushFeature("CBattleLayer::cfOpenShop", kShopCcbi, CUiKit::loadersFor({"CShopLayer"}));
}

// ---- the request and its answer ----

void CBattleLayer::askQuickBattle(const QuickAsk& ask) {
  // With no room for another ticket the request is not sent at all, since its answer could not be
  // matched to a payment.
  if (!CRequestTickets<QuickAsk>::roomFor("CBattleLayer::askQuickBattle")) return;
  // The way of paying is stored under the ticket of the request, which is how cfQuickBattleAnswer
  // finds it again. Nothing is deducted yet, and the menu is disabled only if the ticket was kept.
  if (m_quickAsks.keep(CProtocolClient::sharedProtocolClient()->quickBattle(), ask) && m_pMenu)
    m_pMenu->setEnabled(false);
}

void CBattleLayer::cfQuickBattleAnswer(float) {
  // Only the answer to the quick battle still waited for (its ticket) pays and ends the battle.
  std::optional<CReplyInbox::Reply> answer;
  QuickAsk ask;
  // The whole inbox is emptied in one go. A reply whose ticket is not in m_quickAsks is logged and
  // dropped, so it can neither charge the player nor end the battle.
  for (const CReplyInbox::Reply& reply : m_replies.take()) {
    std::optional<QuickAsk> asked = m_quickAsks.take(reply.ticket);
    if (!asked) {
      eng::log("CBattleLayer::cfQuickBattleAnswer  reply %d (code %d) answers no quick battle", reply.payloadType, reply.code);
      continue;
    }
    answer = reply;
    ask = *asked;
  }
  if (!answer) return;
  if (answer->code != pb::OK) {
    // Nothing was paid: the battle goes on as it was.
    CNotifyLayer::tips(text("quickBattleFail").c_str());
    // The menu was disabled when the request went out. It comes back only if no dialog, popup or
    // final step needs it disabled by now.
    if (m_pMenu && !m_pDialog && !popupOpen(true) && !lastStepBegun()) m_pMenu->setEnabled(true);
    return;
  }
  if (popupOpen(false)) {
    // The replay ended meanwhile: the server took the payment, so it is taken here too, and the
    // result stands as it is.
    payQuickBattle(ask);
    eng::log("CBattleLayer::cfQuickBattleAnswer  the quick battle was answered after the result: paid, nothing else");
    return;
  }
  payQuickBattle(ask);
  finishQuickBattle();
}

void CBattleLayer::payQuickBattle(const QuickAsk& ask) {
  _PlayerInfo* player = CPbModel::sharedPbModel()->player();
  if (!player) return;
  switch (ask.pay) {
    case QuickPay::FREE:
      player->remainFreeQuickBattleCount = std::max(0, player->remainFreeQuickBattleCount - 1);
      break;
    case QuickPay::PROP:
      CPbModel::sharedPbModel()->subItem(ask.propId, 1);
      break;
    case QuickPay::PRICE: {
      int& money = ask.ingots ? player->ingots : player->gold;
      // The server has already accepted the payment, so a shortfall is clamped instead of refused:
      // 15 coins against a price of 20 leave 0.
      money = std::max(0, statmath::addSaturated(money, -ask.price));
      break;
    }
  }
  // Paying the price changes neither the free count nor the prop count, so those labels need no
  // refresh.
  if (ask.pay != QuickPay::PRICE) updateQuickBattleProp();
}

void CBattleLayer::finishQuickBattle() {
  quickSubHp();
  // A negative id means there is no fury action left to show, and the result opens directly.
  // Otherwise the fury layer opens in its place, unless it has been shown already, in which case
  // nothing is opened here.
  if (m_nFuryActionId < 0)
    popupResultLayer();
  else if (!m_bFuryShown)
    popupFurySkillLayer(m_nFuryActionId);
  // Both replay timers are stopped, as they would otherwise go on playing steps whose values
  // quickSubHp has just applied.
  unschedule(ENG_SEL(CBattleLayer::cfPlayBattleProc));
  unschedule(ENG_SEL(CBattleLayer::cfPlayBattleMsg));
}

// ---- the rest of the battle at once ----

void CBattleLayer::quickSubHp() {
  const auto& steps = m_battle.battleppocedure().battlesteps();
  const int count = std::min(steps.size(), MAX_STEPS);
  // With 20 steps and m_nCurStep at 7, steps 7 to 19 are applied. A negative current step starts
  // at 0, and MAX_STEPS bounds the end whatever the message holds.
  for (int s = std::max(0, m_nCurStep); s < count; ++s) applyQuickStep(steps.Get(s));
}

void CBattleLayer::applyQuickStep(const Step& step) {
  const int index = step.creatureindex();
  // Creature indexes come from the server's message, so each is checked before it is used on
  // m_vecCreature.
  if (!validCreature(index)) return;
  m_strAtkerName = getCreatureName(m_vecCreature[index]);
  // An actor without a role skips the whole step, targets included. Its name has already been
  // stored in m_strAtkerName by then.
  if (getRoleIndex(index, m_vecCreature[index]) < 0) return;
  const auto& actions = step.actioninfolist();
  for (int a = 0; a < actions.size() && a < MAX_ACTIONS; ++a) {
    const auto& targets = actions.Get(a).creatureeffects();
    for (int t = 0; t < targets.size() && t < MAX_CREATURE_EFFECTS; ++t) {
      const CreatureEffect& target = targets.Get(t);
      const int struck = target.creatureindex();
      // The role is looked up once for each target, before its effects. Clearing m_nRoleCreature
      // on a death therefore does not change the role that the remaining effects in this list work
      // on.
      const int role = validCreature(struck) ? getRoleIndex(struck, m_vecCreature[struck]) : -1;
      if (role < 0) continue;
      for (int e = 0; e < target.effects().size() && e < MAX_EFFECTS; ++e) {
        const ValueChange change = changeRoleValues(role, struck, target.effects(e).effecttype(), target.effects(e).variation());
        if (change == ValueChange::DIED) {
          // Gone at once: no delay, no numbers, the side counts as they were.
          m_nRoleCreature[role] = -1;
          m_nDieRole = role;
          m_nDieCreature = struck;
          hideDead(role, struck);
        }
        // A death passes this test too, so the role is refreshed after hideDead as well; only an
        // UNSEEN change skips the refresh.
        if (change != ValueChange::UNSEEN) updateRole(role, struck);
      }
    }
  }
}
