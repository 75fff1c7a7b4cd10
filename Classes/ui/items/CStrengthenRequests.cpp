// The strengthening tab's attempt, its buy-more dialogs and the shop, and the answers.
#include <algorithm>
#include <optional>

#include "CConfig.h"
#include "CDialogLayer.h"
#include "CFSDialogLayers.h"
#include "CGuideSign.h"
#include "CMusicManage.h"
#include "CMyEquipButtonLayer.h"
#include "CNotifyLayer.h"
#include "CProtocolClient.h"
#include "CRunTimeData.h"
#include "CStrengthenLayer.h"
#include "CTools.h"
#include "CUiKit.h"
#include "ConfigRows.h"

namespace pb = com::brisvale::vesko::zav::protocol;

namespace {
// CStrengthenLayer.cpp has its own constant of this name for the same guide; change both together.
const int kEquipGuide = 3;

CRunTimeData* rt() { return CRunTimeData::sharedRunTimeData(); }
using uikit::text;
using uikit::tips;

// Moves the equipment guide on when it is the guide running.
bool guideTo(int step) {
  // Returns true only when the equipment guide is running, so a caller can tie further guide work
  // to the result.
  if (rt()->getDataInt(CRunTimeData::RT_GUIDE_ID) != kEquipGuide) return false;
  rt()->setDataInt(CRunTimeData::RT_GUIDE_STEP, step);
  return true;
}
}  // namespace

// ---- the attempt ----

void CStrengthenLayer::strengthenCallback(eng::Ref*) {
  // Checks from the cheapest refusal on: no piece, top level, runes, lucky runes, coins. Missing
  // runes offer the shop through a dialog, missing coins only show a tip, and nothing is sent in
  // either case.
  const _PlayerEquipment* piece = getChosenEquip();
  const _PlayerInfo* player = CPbModel::sharedPbModel()->player();
  if (!piece || !player) return;
  if (piece->reinforceLevel >= MAX_LEVEL) return tips("equipStrengthenLimit");
  const _StrengthenDataCfg* row = nextRow();
  if (!row) return;
  const CPbModel* model = CPbModel::sharedPbModel();
  if (model->getItemQuantity(RUNE) < row->runeCost) return openBuyDialog("lackStrenRunes");
  if (model->getItemQuantity(LUCKY_RUNE) < m_iLuckyPlaced) return openBuyDialog("lackLuckyRunes");
  if (player->gold < row->coinCost) return tips("coinlack");
  guideTo(5);
  // One attempt at a time: while the spinner shows, another press ends here, before the sound and
  // the request.
  if (m_popups.spinnerShown() || !CRequestTickets<Pending>::roomFor("CStrengthenLayer")) return;
  // A copy taken at sending, because the choice and the record may change before the answer. For a
  // +4 piece the level kept is 5, along with the costs of that row.
  const Pending pending{piece->equipId, m_iLuckyPlaced, static_cast<int>(row->level), row->runeCost, row->coinCost};
  CMusicManage::playSoundEffect(CMusicManage::SE_STRENGTH);
  // The spinner is shown only when the attempt was kept, since otherwise no answer would be
  // matched to take it away.
  if (m_pending.keep(
          CProtocolClient::sharedProtocolClient()->equipManage(pb::ENFORCE_EQUIPMENT, pending.equipId, -1, pending.lucky),
          pending))
    m_popups.showSpinner();
}

void CStrengthenLayer::cfRemoveWaitingLayer(float) { m_popups.removeSpinner(); }

// ---- buying more ----

void CStrengthenLayer::openBuyDialog(const char* key) {
  // A second dialog is not opened over the first. The menus are locked only if the dialog really
  // opened, as closing it is what frees them.
  if (m_pDialog) return;
  m_pDialog = CDialogLayer::open(this, text(key),
                                 eng::MenuHandler::bind(this, ENG_SEL(CStrengthenLayer::onBuyDialogCancelCallback)),
                                 eng::MenuHandler::bind(this, ENG_SEL(CStrengthenLayer::onBuyDialogOkCallback)));
  if (m_pDialog) setMenuEnable(false);
}

void CStrengthenLayer::closeBuyDialog() {
  if (m_pDialog) m_pDialog->removeFromParentAndCleanup(true);
  m_pDialog = nullptr;
  // An attempt may still be waited for, and then the menus stay locked under its spinner.
  setMenuEnable(!m_popups.spinnerShown());
}

void CStrengthenLayer::onBuyDialogCancelCallback(eng::Ref*) { closeBuyDialog(); }

void CStrengthenLayer::onBuyDialogOkCallback(eng::Ref*) {
  // Closed before the shop opens, so the tab is not left behind a dialog when the player returns.
  closeBuyDialog();
  openShop("CStrengthenLayer::onBuyDialogOkCallback");
}

void CStrengthenLayer::buyRunesCallback(eng::Ref*) { openShop("CStrengthenLayer::buyRunesCallback"); }

void CStrengthenLayer::buyLuckyRunesCallback(eng::Ref*) { openShop("CStrengthenLayer::buyLuckyRunesCallback"); }

// Back from the shop the smithy enters again, and the tab reads what was bought (onEnter).
void CStrengthenLayer::openShop(const char* caller) {
  CUiKit::pushFeature(caller, SHOP_CCBI, CUiKit::loadersFor({"CShopLayer"}));
}

// ---- answers ----

void CStrengthenLayer::update(PBResponseCode code, PBPayloadType payloadType) {
  // Only queued here and handled by cfUpdate() from the scheduler, outside the network call. The
  // inbox takes the payload type first, the reverse of this method's own order.
  m_replies.push(payloadType, code);
  scheduleOnce(ENG_SEL(CStrengthenLayer::cfUpdate), 0);
}

void CStrengthenLayer::notify(int code) {
  // An attempt sent on a connection that ended is never answered: the tab is usable again.
  m_pending.onConnectionEvent(code);
  if (m_pending.empty()) stopWaiting();
}

// Its callers may come when no spinner is shown, hence the test.
void CStrengthenLayer::stopWaiting() {
  if (m_popups.spinnerShown()) m_popups.removeSpinner();
}

void CStrengthenLayer::cfUpdate(float) {
  for (const CReplyInbox::Reply& reply : m_replies.take()) onReply(reply);
}

// Only the answer to an attempt still waited for (its ticket) counts: the attempt's own answer or
// the server's refusal.
void CStrengthenLayer::onReply(const CReplyInbox::Reply& reply) {
  // Taking the attempt out by its ticket means an answer is acted on once. A late answer to an
  // attempt given up finds nothing and charges nothing.
  const std::optional<Pending> sent = m_pending.take(reply.ticket);
  if (!sent) return;
  if (reply.payloadType == pb::BAD_REQUEST_RESPONSE)
    cfBadRequest();
  else if (reply.code != pb::OK)
    cfStrengthenFail();
  else
    cfStrengthenSuccess(*sent);
}

// Handles every attempt the server accepted, whether or not the piece gained a level; the answer's
// success() tells which. The costs come off in both cases, even if the piece has gone, and gold
// stops at 0: 100 held and 120 due leaves 0.
void CStrengthenLayer::cfStrengthenSuccess(const Pending& sent) {
  m_popups.removeSpinner();
  CTools::umengEvent(CConstants::COUNT_EQUIP_STRENGTHEN);
  // Follows removeSpinner(), whose switch is setMenuEnable(), so that this lock has the last word.
  // Cells built by updatePanel() below then start locked too.
  setMenuEnable(false);
  CPbModel* model = CPbModel::sharedPbModel();
  // The costs of the attempt this answer is for.
  if (_PlayerInfo* player = model->player()) player->gold = std::max(0, player->gold - sent.coinCost);
  model->subItem(RUNE, sent.runeCost);
  model->subItem(LUCKY_RUNE, sent.lucky);
  const auto* answer =
      static_cast<const pb::PBEquiptEnforceResponse*>(model->getData(CPbModel::MODEL_EQUIP_ENFORCE_RESPONSE));
  // Found by the id that was sent, since another piece may be chosen by now. It is null when the
  // piece is no longer in the record.
  CMyEquipButtonLayer* cell = cellOf(sent.equipId);
  _PlayerEquipment* piece = cell ? cell->getEquipInfo() : nullptr;
  eng::Node* dialog = nullptr;
  // Without answer data the attempt is shown as failed.
  if (answer && answer->success()) {
    if (guideTo(6))
      if (CGuideSign* sign = getGuideSign()) sign->park();
    if (piece) {
      piece->reinforceLevel = std::min(MAX_LEVEL, piece->reinforceLevel + 1);
      // The choice moves to the raised piece, and its lucky runes are cleared because they were
      // spent.
      m_llChosenId = sent.equipId;
      m_iLuckyPlaced = 0;
      auto* success = dynamic_cast<CFSSuccessDialogLayer*>(
          CUiKit::addPanel("CStrengthenLayer::cfStrengthenSuccess", this, CFSSuccessDialogLayer::CCBI,
                           CUiKit::loadersFor({"CFSSuccessDialogLayer"})));
      if (success) success->setEquipData(CFSSuccessDialogLayer::STRENGTHENED, piece, sent.level);
      dialog = success;
    } else {
      eng::log("CStrengthenLayer::cfStrengthenSuccess  piece %lld is gone", static_cast<long long>(sent.equipId));
    }
  } else {
    auto* failure = dynamic_cast<CFSFailDialogLayer*>(CUiKit::addPanel(
        "CStrengthenLayer::cfStrengthenSuccess", this, CFSFailDialogLayer::CCBI, CUiKit::loadersFor({"CFSFailDialogLayer"})));
    if (failure) failure->setContentInfo(text("equipStrenFail"));
    dialog = failure;
  }
  // Runs after the costs are taken, so the labels show what is left. After a failure the lucky
  // runes placed stay, clipped to the rest: 3 placed and 4 held before leaves 1 placed.
  updatePanel();
  // The dialog's OK frees the menus; without one they are free at once.
  setMenuEnable(dialog == nullptr);
}

// The server answered with an error code, so no costs are taken and no dialog opens; the menus are
// free at once.
void CStrengthenLayer::cfStrengthenFail() {
  m_popups.removeSpinner();
  setMenuEnable(true);
  updatePanel();
  tips("equipStrenFail");
}

// Chosen by the payload type, before the code is looked at. It leaves the record alone as
// cfStrengthenFail() does and differs only in the tip.
void CStrengthenLayer::cfBadRequest() {
  m_popups.removeSpinner();
  setMenuEnable(true);
  updatePanel();
  tips("badRequest");
}

// The attempts sent are given up: their late answers reach no screen and take no costs.
void CStrengthenLayer::onPlayerRecordReplaced() {
  // Given up first, so nothing still pending can charge the new record; the spinner goes next, and
  // the tab is then drawn from that record.
  m_pending.giveUp();
  stopWaiting();
  updatePanel();
}
