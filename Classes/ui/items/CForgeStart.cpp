// The forge's start button, its request and the answers to it.
#include <optional>

#include "CConfig.h"
#include "CFSDialogLayers.h"
#include "CForgeLayer.h"
#include "CForgeRequireLayer.h"
#include "CGuideSign.h"
#include "CMusicManage.h"
#include "CNotifyLayer.h"
#include "CProtocolClient.h"
#include "CRunTimeData.h"
#include "CTools.h"
#include "CUiKit.h"
#include "ConfigRows.h"

namespace pb = com::brisvale::vesko::zav::protocol;

namespace {
const int kForgeGuide = 11;

CRunTimeData* rt() { return CRunTimeData::sharedRunTimeData(); }
using uikit::tips;

// Moves the forge guide on when it stands at the step.
bool guideStep(int from, int to) {
  if (rt()->getDataInt(CRunTimeData::RT_GUIDE_ID) != kForgeGuide || rt()->getDataInt(CRunTimeData::RT_GUIDE_STEP) != from)
    return false;
  rt()->setDataInt(CRunTimeData::RT_GUIDE_STEP, to);
  return true;
}
}  // namespace

void CForgeLayer::startCallback(eng::Ref*) {
  if (!m_pChosen || m_popups.spinnerShown()) return;
  if (!materialsHeld(*m_pChosen)) return openRequirements();
  guideStep(4, 5);
  const _PlayerInfo* player = CPbModel::sharedPbModel()->player();
  if (!player) return;
  if (player->bagCapacity <= player->bagUsed) return tips("storageFullCannotForge");
  CMusicManage::playSoundEffect(CMusicManage::SE_FORGE);
  if (!CRequestTickets<unsigned>::roomFor("CForgeLayer")) return;
  const unsigned pieceId = m_pChosen->id;
  if (m_pending.keep(
          CProtocolClient::sharedProtocolClient()->equipManage(pb::FORGE_EQUIPMENT, -1, static_cast<int>(pieceId), -1),
          pieceId))
    m_popups.showSpinner();
}

void CForgeLayer::openRequirements() {
  setMenuEnable(false);
  auto* popup = dynamic_cast<CForgeRequireLayer*>(
      CUiKit::addPanel("CForgeLayer::startCallback", this, REQUIRE_CCBI, CUiKit::loadersFor({"CForgeRequireLayer"})));
  if (!popup) return setMenuEnable(true);
  popup->updateUi(m_pChosen);
}

void CForgeLayer::cfRemoveWaitingLayer(float) { m_popups.removeSpinner(); }

// ---- answers ----

void CForgeLayer::update(PBResponseCode code, PBPayloadType payloadType) {
  m_replies.push(payloadType, code);
  scheduleOnce(ENG_SEL(CForgeLayer::cfUpdate), 0);
}

void CForgeLayer::notify(int code) {
  // A forge sent on a connection that ended is never answered: the tab is usable again.
  m_pending.onConnectionEvent(code);
  if (m_pending.empty() && m_popups.spinnerShown()) m_popups.removeSpinner();
}

void CForgeLayer::cfUpdate(float) {
  for (const CReplyInbox::Reply& reply : m_replies.take()) onReply(reply);
}

// Only the answer to a forge still waited for (its ticket) counts: the forge's own answer or the
// server's refusal of it.
void CForgeLayer::onReply(const CReplyInbox::Reply& reply) {
  const std::optional<unsigned> pieceId = m_pending.take(reply.ticket);
  if (!pieceId) return;
  if (reply.payloadType == pb::BAD_REQUEST_RESPONSE) return cfBadRequest();
  if (reply.code != pb::OK) return cfForeFail();
  cfForeSuccess(*pieceId);
}

void CForgeLayer::cfForeSuccess(unsigned pieceId) {
  m_popups.removeSpinner();
  if (guideStep(5, 6))
    if (CGuideSign* sign = getGuideSign()) sign->park();
  CTools::umengEvent(CConstants::COUNT_EQUIP_FORGE);
  setMenuEnable(false);
  CPbModel* model = CPbModel::sharedPbModel();
  auto* forged = static_cast<_PlayerEquipment*>(model->getData(CPbModel::MODEL_FORGED_EQUIPMENT));
  auto* dialog = forged ? dynamic_cast<CFSSuccessDialogLayer*>(CUiKit::addPanel(
                              "CForgeLayer::cfForeSuccess", this, SUCCESS_CCBI, CUiKit::loadersFor({"CFSSuccessDialogLayer"})))
                        : nullptr;
  if (dialog)
    dialog->setEquipData(CFSSuccessDialogLayer::FORGED, forged, 0);
  else
    setMenuEnable(true);
  // The materials of the piece this answer is for.
  if (const _EquipmentDataCfg* piece = CConfig::sharedConfig()->getEquipmentDataCfg(pieceId))
    for (const Material& each : materialsOf(*piece))
      if (each.itemId != 0 && each.count != 0) model->subItem(each.itemId, each.count);
  updateForgeLayer(m_pChosenSub);
}

void CForgeLayer::cfForeFail() {
  m_popups.removeSpinner();
  setMenuEnable(true);
  tips("equipForeFail");
}

void CForgeLayer::cfBadRequest() {
  m_popups.removeSpinner();
  setMenuEnable(true);
  tips("badRequest");
}

// The forges sent are given up: their late answers reach no screen and take no materials.
void CForgeLayer::onPlayerRecordReplaced() {
  m_pending.giveUp();
  if (m_popups.spinnerShown()) m_popups.removeSpinner();
  updateForgeLayer(m_pChosenSub);
}
