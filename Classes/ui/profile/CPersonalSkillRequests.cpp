// The player's skill list: learning, upgrading and equipping a skill, the rune dialog that leads
// to the shop, the answers and the way back to the character sheet.
#include "CConfig.h"
#include "CDialogLayer.h"
#include "CHelpLayer.h"
#include "CMyPersonalSkillButtonLayer.h"
#include "CNotifyLayer.h"
#include "CPersonalInfoLayer.h"
#include "CPersonalSkillLayer.h"
#include "CProtocolClient.h"
#include "CStatMath.h"
#include "CTools.h"
#include "CUiKit.h"
#include "ClientRecords.h"
#include "ConfigRows.h"

namespace pb = com::brisvale::vesko::zav::protocol;

namespace {
using uikit::tips;

int runesHeld() { return CPbModel::sharedPbModel()->getItemQuantity(CPersonalSkillLayer::RUNE_ITEM); }

// Pays a step's coins and runes.
void pay(_PlayerInfo& player, const _CharacterSkillDataCfg& step) {
  // The cost is widened before it is negated, so a cost of 300 enters as -300 whatever the field's
  // integer type, and the negation cannot overflow an int.
  player.gold = statmath::addSaturated(player.gold, -static_cast<int64_t>(step.moneyCost));
  CPbModel::sharedPbModel()->subItem(CPersonalSkillLayer::RUNE_ITEM, step.runeCost);
}
}  // namespace

// ---- the buttons ----

void CPersonalSkillLayer::learnSkillCallback(eng::Ref*) {
  const _PlayerInfo* player = CPbModel::sharedPbModel()->player();
  const _CharacterSkillDataCfg* row = m_pSelectedSkill ? rowOf(m_pSelectedSkill->skillId) : nullptr;
  // The player's level is not tested here because listed() already keeps out rows above it; an
  // upgrade has to test it, since the next row may ask for more.
  if (!player || !row || m_pSelectedSkill->level > 0) return;
  // Coins come before runes, so a player short of both gets the coin tip and not the shop dialog.
  if (player->gold < row->moneyCost) return tips("playerSkillLearnLackCoin");
  if (runesHeld() < row->runeCost) return openRuneDialog("playerSkillLearnLackRunes");
  sendRequest(pb::LEARN, -1);
}

void CPersonalSkillLayer::strengthenSkillCallback(eng::Ref*) {
  const _PlayerInfo* player = CPbModel::sharedPbModel()->player();
  // Only a learned skill below its top level has a next step.
  const _CharacterSkillDataCfg* next =
      m_pSelectedSkill && m_pSelectedSkill->level > 0 ? nextRowOf(*m_pSelectedSkill) : nullptr;
  if (!player || !next) return;
  // The first lack found is the one told, in the order level, coins, runes: a player of level 14
  // facing a step of level 15 hears only about the level.
  if (player->level < next->level) return tips("playerSkillStrenLackLevel");
  if (player->gold < next->moneyCost) return tips("playerSkillStrenLackCoin");
  if (runesHeld() < next->runeCost) return openRuneDialog("playerSkillStrenLackRunes");
  sendRequest(pb::UPGRADE, -1);
}

void CPersonalSkillLayer::equipSkillCallback(eng::Ref*) {
  if (!m_pSelectedSkill || m_pSelectedSkill->level <= 0 || m_pSelectedSkill->active) return;
  // The slot's skill goes along so that finishEquip can make it inactive; an empty slot sends -1.
  sendRequest(pb::EQUIP, m_pCurrentSkill ? m_pCurrentSkill->skillId : -1);
}

void CPersonalSkillLayer::sendRequest(Operation operation, int oldSkillId) {
  if (requestPending() || m_popups.spinnerShown() || !m_pSelectedSkill) {
    eng::log("CPersonalSkillLayer::sendRequest  a request is unanswered, not sending another");
    return;
  }
  // Copied by id before sending, because the selection or the whole player record may change while
  // the answer is on its way.
  const Pending pending{operation, m_pSelectedSkill->skillId, oldSkillId};
  // Asked before the request goes out, as a request already sent could not be taken back for want
  // of a place to keep it.
  if (!CRequestTickets<Pending>::roomFor("CPersonalSkillLayer")) return;
  CProtocolClient* client = CProtocolClient::sharedProtocolClient();
  // The ticket from the client is what finish() later matches the reply with. If it is not kept,
  // the menus stay on and no spinner appears, so the list is not locked waiting for nothing.
  if (!m_pending.keep(client->playerSkillManage(pending.skillId, operation, oldSkillId), pending)) return;
  // Kept for updateSkillLayer, which scrolls back to it when learning rebuilds the rows.
  if (m_pScrollView) m_nOffsetY = static_cast<int>(m_pScrollView->getContentOffset().y);
  setMenuEnable(false);
  m_popups.showSpinner();
}

void CPersonalSkillLayer::openRuneDialog(const char* textKey) {
  if (m_pDialog) return;
  m_pDialog = CDialogLayer::open(this, CConfig::sharedConfig()->getString(textKey),
                                 eng::MenuHandler::bind(this, ENG_SEL(CPersonalSkillLayer::onDialogCancelCallback)),
                                 eng::MenuHandler::bind(this, ENG_SEL(CPersonalSkillLayer::onDialogOkCallback)));
  // Switched off only when the dialog did open, because closeDialog is what switches the menus on
  // again.
  if (m_pDialog) setMenuEnable(false);
}

void CPersonalSkillLayer::closeDialog() {
  if (m_pDialog) m_pDialog->removeFromParentAndCleanup(true);
  // Cleared so that openRuneDialog, which does nothing while a dialog is set, can open the next
  // one.
  m_pDialog = nullptr;
  setMenuEnable(true);
}

void CPersonalSkillLayer::onDialogOkCallback(eng::Ref*) {
  // Closed before the shop is pushed, so the player comes back to a list with its menus on;
  // onEnter then refreshes the coins and runes.
  closeDialog();
  CUiKit::pushFeature("CPersonalSkillLayer::onDialogOkCallback", "ccbi/CShopLayer.ccbi", CUiKit::loadersFor({"CShopLayer"}));
}

void CPersonalSkillLayer::onDialogCancelCallback(eng::Ref*) { closeDialog(); }

eng::Scene* CPersonalSkillLayer::backToSheet() {
  eng::Scene* below = eng::Director::get()->popScene();
  // The sheet is looked up by tag in the scene below; if the list was opened from elsewhere, the
  // scene is only popped. The list may go with its scene, so callers use no members after this
  // call.
  auto* sheet = below ? dynamic_cast<CPersonalInfoLayer*>(below->getChildByTag(CPersonalInfoLayer::TAG)) : nullptr;
  if (sheet) sheet->returnFromSkillLayer();
  return below;
}

void CPersonalSkillLayer::returnCallback(eng::Ref*) { backToSheet(); }

void CPersonalSkillLayer::helpCallback(eng::Ref* sender) {
  auto* button = dynamic_cast<eng::Node*>(sender);
  // The button's tag is handed to the help layer; a sender that is not a node gives 0.
  CHelpLayer::createLayer(button ? button->getTag() : 0);
}

// ---- the answers ----

void CPersonalSkillLayer::update(PBResponseCode code, PBPayloadType payloadType) {
  // The reply is only queued here and handled in cfUpdate, so rebuilding rows or popping the scene
  // does not happen inside the client's call. Replies that come before the timer fires are handled
  // together.
  m_replies.push(payloadType, code);
  scheduleOnce(ENG_SEL(CPersonalSkillLayer::cfUpdate), 0);
}

void CPersonalSkillLayer::notify(int code) {
  // A request sent on a connection that ended is never answered.
  m_pending.onConnectionEvent(code);
  // The spinner goes only if the event left nothing to wait for; a request still pending keeps it.
  if (m_pending.empty() && m_popups.spinnerShown()) m_popups.removeSpinner();
}

void CPersonalSkillLayer::cfUpdate(float) {
  for (const CReplyInbox::Reply& reply : m_replies.take()) finish(reply);
}

void CPersonalSkillLayer::finish(const CReplyInbox::Reply& reply) {
  const bool refused = reply.payloadType == pb::BAD_REQUEST_RESPONSE;
  // Only the answer to a request still waited for (its ticket) teaches, equips and takes.
  const std::optional<Pending> asked = m_pending.take(reply.ticket);
  if (!asked) {
    // Only refusals and the three skill answers are worth a log line; other payload types are
    // passed over silently. Neither changes anything.
    if (refused || reply.payloadType == pb::PLAYER_SKILL_LEARN_RESPONSE || reply.payloadType == pb::PLAYER_SKILL_EQUIP_RESPONSE ||
        reply.payloadType == pb::PLAYER_SKILL_UPGRADE_RESPONSE)
      eng::log("CPersonalSkillLayer::cfUpdate  reply %d (code %d) answers no request", reply.payloadType, reply.code);
    return;
  }
  const Pending& pending = *asked;
  // Done before the result is looked at, since a refusal or failure returns early and the player
  // must be able to go on in those cases too.
  if (m_popups.spinnerShown()) m_popups.removeSpinner();
  setMenuEnable(true);
  if (refused) return tips("badRequest");
  // Ties each operation to its failure tip and its success step. An operation missing from this
  // table would have its answer dropped without a word after the loop.
  static const struct {
    pb::PBSkillOperation operation;
    const char* failKey;
    void (CPersonalSkillLayer::*onSuccess)(const Pending&);
  } kAnswers[] = {{pb::LEARN, "playerSkillLearnFail", &CPersonalSkillLayer::finishLearn},
                  {pb::UPGRADE, "playerSkillStrenFail", &CPersonalSkillLayer::finishUpgrade},
                  {pb::EQUIP, "playerSkillEquipFail", &CPersonalSkillLayer::finishEquip}};
  for (const auto& answer : kAnswers) {
    if (answer.operation != pending.operation) continue;
    if (reply.code != pb::OK) return tips(answer.failKey);
    return (this->*answer.onSuccess)(pending);
  }
}

void CPersonalSkillLayer::finishLearn(const Pending& pending) {
  _PlayerInfo* player = CPbModel::sharedPbModel()->player();
  _PlayerSkill* skill = skillById(pending.skillId);
  const _CharacterSkillDataCfg* row = rowOf(pending.skillId);
  // Looked up afresh, as the record may be a new one by now: if it already has the skill learned,
  // returning here avoids paying twice.
  if (!player || !skill || !row || skill->level > 0) return;
  pay(*player, *row);
  skill->level = 1;
  // The row at the same place is chosen again (learned skills move to the second group).
  updateSkillLayer();
  CNotifyLayer::tips(CTools::formatString("playerSkillLearnSuccess", row->name.c_str()).c_str());
}

void CPersonalSkillLayer::finishUpgrade(const Pending& pending) {
  _PlayerInfo* player = CPbModel::sharedPbModel()->player();
  _PlayerSkill* skill = skillById(pending.skillId);
  // Read before the id moves on: for id 41 this is row 42, the step being paid for, while after
  // the increment it would be row 43.
  const _CharacterSkillDataCfg* next = skill && skill->level > 0 ? nextRowOf(*skill) : nullptr;
  if (!player || !next) return;
  pay(*player, *next);
  skill->skillId += 1;
  skill->level += 1;
  // The slot's id follows the upgrade; with the old id, onPlayerRecordReplaced would find no skill
  // in the new record.
  if (skill == m_pCurrentSkill) m_nCurrentSkillId = skill->skillId;
  // An upgrade keeps the skill in the learned group, so its row is refreshed in place and the list
  // needs no rebuild.
  for (CMyPersonalSkillButtonLayer* row : m_pRows)
    if (row->getSkillInfo() == skill) row->updateSkill(skill);
  // The details move on to the new level's values and to the cost of the step after it.
  if (m_pSelectedSkill == skill) updateSkillInfo(skill);
  CNotifyLayer::tips(CTools::formatString("playerSkillStrenSuccess", next->name.c_str()).c_str());
}

void CPersonalSkillLayer::finishEquip(const Pending& pending) {
  _PlayerSkill* skill = skillById(pending.skillId);
  const _CharacterSkillDataCfg* row = rowOf(pending.skillId);
  if (!skill) return;
  skill->active = true;
  // The slot's old skill may be gone from the record, which is fine. When it is the skill just
  // equipped it must be left alone, or the line above would be undone.
  if (_PlayerSkill* old = pending.oldSkillId >= 0 ? skillById(pending.oldSkillId) : nullptr)
    if (old != skill) old->active = false;
  // Kept in a static because the list may be gone by the time the toast is shown.
  s_strEquipped = CTools::formatString("playerSkillEquipSuccess", row ? row->name.c_str() : "");
  // A toast given now would go with the list's scene: the sheet's scene tells it on its first frame.
  if (eng::Scene* below = backToSheet())
    eng::Director::get()->scheduler()->scheduleOnce(eng::TimerHandler::fn(ENG_SEL(CPersonalSkillLayer::cfTellEquipped)),
                                                    below, 0, false);
}

std::string CPersonalSkillLayer::s_strEquipped;

// Static for the same reason: it runs on the sheet's scene and needs no list.
void CPersonalSkillLayer::cfTellEquipped(float) { CNotifyLayer::tips(s_strEquipped.c_str()); }
