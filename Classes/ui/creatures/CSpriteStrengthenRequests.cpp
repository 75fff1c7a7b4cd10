// The strengthening tab's request: the costs checked first (coins before the item), the dialogs
// that a shortage opens, the request and its answer.
#include <algorithm>
#include <optional>

#include "CConfig.h"
#include "CMusicManage.h"
#include "CMySpriteButtonLayer.h"
#include "CNotifyLayer.h"
#include "CProtocolClient.h"
#include "CSpriteStrengthenLayer.h"
#include "CStatMath.h"
#include "CTools.h"
#include "CUiKit.h"
#include "ClientRecords.h"
#include "ConfigRows.h"

namespace pb = com::brisvale::vesko::zav::protocol;

namespace {
using uikit::text;
}  // namespace

void CSpriteStrengthenLayer::onStrengthenClicked(CMyStrengthenItemLayer* pressed) {
  if (!pressed || std::find(m_vecRows.begin(), m_vecRows.end(), pressed) == m_vecRows.end()) return;
  const _PetAttributeStrengthenCfg* row = pressed->tableRow();
  const _PlayerInfo* me = CPbModel::sharedPbModel()->player();
  int index = -1;
  if (!row || !me || !selectedSprite(&index) || m_popups.spinnerShown() || m_popups.dialog()) return;
  if (me->gold < row->moneyCost) return m_popups.showDialog(text("coinlackCannotStrengthen"), "onDialogCloseCallback");
  if (CPbModel::sharedPbModel()->getItemQuantity(row->col9) < row->runeCost)
    return m_popups.showChoice(text("lackrunes"), "onDialogOkCallback", [this] { onDialogOkCallback(nullptr); });
  const Pending pending{index, pressed->getSpriteStrengthenType(), pressed->getSpriteStrengthenLevel(), row->moneyCost,
                        row->col9, row->runeCost};
  if (!CRequestTickets<Pending>::roomFor("CSpriteStrengthenLayer")) return;
  m_wait.run({CCreaturePick::at(index)}, [this, pending](const CPlaceWait::Places& places) {
    Pending moved = pending;
    moved.spriteIndex = places[0];
    sendStrengthening(moved);
  });
}

void CSpriteStrengthenLayer::sendStrengthening(const Pending& pending) {
  const _PlayerInfo* me = CPbModel::sharedPbModel()->player();
  const _StrengthenKind* kind = CMyStrengthenItemLayer::kindOf(pending.kind);
  const int index = pending.spriteIndex;
  const _SpriteInfo* sprite =
      me && kind && index >= 0 && index < static_cast<int>(me->sprites.size()) ? me->sprites[static_cast<size_t>(index)] : nullptr;
  if (!sprite || m_popups.spinnerShown() || !CRequestTickets<Pending>::roomFor("CSpriteStrengthenLayer")) return;
  // A new record meanwhile: the level, the coins and the runes the row asked for must still hold.
  if (std::max(1, sprite->*(kind->level) + 1) != pending.level || me->gold < pending.moneyCost ||
      CPbModel::sharedPbModel()->getItemQuantity(pending.itemId) < pending.itemCost) {
    eng::log("CSpriteStrengthenLayer  the creature or the costs changed in the new record: nothing is sent");
    return;
  }
  CMusicManage::playSoundEffect(CMusicManage::SE_STRENGTH);
  const auto attribute = static_cast<pb::PBAttributeType>(pending.kind);
  if (m_pending.keep(CProtocolClient::sharedProtocolClient()->spriteStrengthenManage(index, attribute), pending))
    m_popups.showSpinner();
}

void CSpriteStrengthenLayer::onDialogCloseCallback(eng::Ref*) { m_popups.removeDialog(); }

void CSpriteStrengthenLayer::onDialogOkCallback(eng::Ref*) {
  m_popups.removeDialog();
  CUiKit::pushFeature("CSpriteStrengthenLayer::onDialogOkCallback", SHOP_CCBI, CUiKit::loadersFor({"CShopLayer"}));
}

// ---- the answer ----

void CSpriteStrengthenLayer::update(PBResponseCode code, PBPayloadType payloadType) {
  if (payloadType != pb::SPRITE_ENFORCE_RESPONSE && payloadType != pb::BAD_REQUEST_RESPONSE) return;
  m_replies.push(payloadType, code);
  scheduleOnce(ENG_SEL(CSpriteStrengthenLayer::cfUpdate), 0);
}

void CSpriteStrengthenLayer::notify(int code) {
  // A request sent on a connection that ended is never answered.
  m_pending.onConnectionEvent(code);
}

void CSpriteStrengthenLayer::cfUpdate(float) {
  for (const CReplyInbox::Reply& reply : m_replies.take()) finish(reply);
}

void CSpriteStrengthenLayer::finish(const CReplyInbox::Reply& reply) {
  // Only the answer to a strengthening still waited for (its ticket) raises the level.
  const std::optional<Pending> asked = m_pending.take(reply.ticket);
  if (!asked) {
    eng::log("CSpriteStrengthenLayer::cfUpdate  reply %d (code %d) answers no request", reply.payloadType, reply.code);
    return;
  }
  const Pending& pending = *asked;
  if (reply.payloadType == pb::BAD_REQUEST_RESPONSE) return endRequest("badRequest");
  if (reply.code != pb::OK) return endRequest("strengthenAttrFail");
  endRequest(nullptr);
  strengthenSuccess(pending);
}

void CSpriteStrengthenLayer::endRequest(const char* toastKey) {
  if (m_popups.spinnerShown())
    m_popups.removeSpinner();
  else
    setMenuEnable(!m_popups.dialog());
  if (toastKey) CNotifyLayer::tips(text(toastKey).c_str());
}

void CSpriteStrengthenLayer::strengthenSuccess(const Pending& pending) {
  CTools::umengEvent(CConstants::COUNT_PET_ATTR_STRENGTHEN);
  CNotifyLayer::tips(text("strengthenAttrSuccess").c_str());
  _PlayerInfo* me = CPbModel::sharedPbModel()->player();
  const _StrengthenKind* kind = CMyStrengthenItemLayer::kindOf(pending.kind);
  if (!me || !kind || pending.spriteIndex < 0 || pending.spriteIndex >= static_cast<int>(me->sprites.size())) return;
  _SpriteInfo* sprite = me->sprites[static_cast<size_t>(pending.spriteIndex)];
  if (!sprite) return;
  // The level the request asked for, whatever the record says meanwhile: an answer never raises twice.
  sprite->*(kind->level) = std::max(sprite->*(kind->level), std::min(pending.level, CMyStrengthenItemLayer::LEVEL_MAX));
  me->gold = std::max(0, statmath::addSaturated(me->gold, -pending.moneyCost));
  // The item the row named, checked and shown is the one the server takes.
  CPbModel::sharedPbModel()->subItem(pending.itemId, pending.itemCost);
  if (sprite == selectedSprite(nullptr)) {
    updateSpriteInfo(sprite);
    updateStrengthenInfo(pending.kind);
  }
  if (auto* hub = dynamic_cast<IResearchHub*>(getParent())) hub->updateSprites(this);
}

void CSpriteStrengthenLayer::onPlayerRecordReplaced() {
  // The strip named creatures of the old record: what was asked of it is given up.
  m_pending.giveUp();
  m_popups.removeDialog();
  if (m_popups.spinnerShown()) m_popups.removeSpinner();
  updateSprites();
  setMenuEnable(true);
}
