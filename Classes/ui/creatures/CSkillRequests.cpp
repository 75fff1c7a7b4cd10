// The creature skills screen: learning, upgrading and equipping, the buy-runes dialog, the way
// back to the team, and the answers to the requests.
#include <algorithm>

#include "CConfig.h"
#include "CDialogLayer.h"
#include "CHelpLayer.h"
#include "CMySkillButtonLayer.h"
#include "CNotifyLayer.h"
#include "CProtocolClient.h"
#include "CRunTimeData.h"
#include "CSkillLayer.h"
#include "CSpriteLayer.h"
#include "CStatMath.h"
#include "CTools.h"
#include "CUiKit.h"

namespace pb = com::brisvale::vesko::zav::protocol;

namespace {
using uikit::text;
using uikit::tips;
void tipsWithName(const char* key, const std::string& name) {
  CNotifyLayer::tips(CTools::formatString(key, name.c_str()).c_str());
}
CRunTimeData* rt() { return CRunTimeData::sharedRunTimeData(); }
CProtocolClient* client() { return CProtocolClient::sharedProtocolClient(); }
}  // namespace

// ---- learning, upgrading, equipping ----

void CSkillLayer::learnSkillCallback(eng::Ref*) {
  // Level 0 means not learnt yet, so a skill above it is ignored here. Coins are checked before
  // runes: a player short of both sees only the coin tip, and the dialog that leads to the shop
  // opens once runes alone are lacking.
  _SpriteSkill* skill = selectedSkill();
  const _PetSkillsCfg* row = skill ? skillRow(skill->skillId, "CSkillLayer::learnSkillCallback") : nullptr;
  const _PlayerInfo* me = player();
  if (!row || !me || skill->level > 0) return;
  if (me->gold < row->moneyCost) return tips("spriteSkillLearnLackCoin");
  if (runes() < row->runeCost) return openRunesDialog("spriteSkillLearnLackRunes");
  // The last field is the skill to be replaced in a slot; learning touches no slot, so it is -1.
  sendSkill({Ask::LEARN, m_iSpriteIndex, m_iSelectedSkill, skill->skillId, -1});
}

// Price and required creature level come from the row of the next level, not from the row the
// skill has now. An unlearnt skill, or one at the last level of its series, leaves next null and
// nothing happens.
void CSkillLayer::strengthenSkillCallback(eng::Ref*) {
  _SpriteSkill* skill = selectedSkill();
  const _SpriteInfo* creature = sprite();
  const _PetSkillsCfg* row = skill ? skillRow(skill->skillId, "CSkillLayer::strengthenSkillCallback") : nullptr;
  const _PetSkillsCfg* next = row && skill->level > 0 ? nextRow(*row) : nullptr;
  const _PlayerInfo* me = player();
  if (!next || !me || !creature) return;
  if (creature->level < next->level) return tips("spriteSKillStrenLackLevel");
  if (me->gold < next->moneyCost) return tips("spriteSKillStrenLackCoin");
  if (runes() < next->runeCost) return openRunesDialog("spriteSkillStrenLackRunes");
  sendSkill({Ask::UPGRADE, m_iSpriteIndex, m_iSelectedSkill, skill->skillId, -1});
}

// Only a learnt skill that is not already equipped can be asked for, so the slot's old skill and
// the new one are never the same active skill.
void CSkillLayer::equipSkillCallback(eng::Ref*) {
  _SpriteSkill* skill = selectedSkill();
  if (!skill || skill->level <= 0 || skill->active) return;
  _SpriteSkill* slot = skillAt(m_iSlotSkill);
  // A slot whose skill is no longer equipped is an empty slot.
  const int slotIndex = slot && slot->active ? m_iSlotSkill : -1;
  sendSkill({Ask::EQUIP, m_iSpriteIndex, m_iSelectedSkill, skill->skillId, slotIndex});
}

// beginRequest is asked here and again in sendSkillAt, because the wait between them may let a
// spinner or dialog appear. Nothing is kept as pending until the request has really gone out.
void CSkillLayer::sendSkill(const Pending& asked) {
  const _SpriteSkill* skill = skillAt(asked.skillIndex);
  if (!skill || !beginRequest(asked)) return;
  const _SpriteSkill* slot = skillAt(asked.slotIndex);
  // What the request must still find once the places are in step: the skill as it stood, and the
  // skill it replaces still equipped.
  const Sought sought{asked, skill->level, slot ? slot->skillId : -1};
  // The lambda holds sought by value, as skill and slot point into a player record that may be
  // replaced before it runs.
  m_wait.run({CCreaturePick::at(asked.spriteIndex)},
             [this, sought](const CPlaceWait::Places& places) { sendSkillAt(places[0], sought); });
}

// The hint is tried first so that the usual case, where nothing moved, needs no search. Otherwise
// the first skill with the id wins. The creature is the one at m_iSpriteIndex, so that index must
// be current before the call.
int CSkillLayer::skillIndexOf(int skillId, int hint) const {
  if (const _SpriteSkill* at = skillAt(hint); at && at->skillId == skillId) return hint;
  const _SpriteInfo* creature = sprite();
  for (size_t i = 0; creature && i < creature->skills.size(); ++i)
    if (creature->skills[i] && creature->skills[i]->skillId == skillId) return static_cast<int>(i);
  return -1;
}

void CSkillLayer::sendSkillAt(int index, const Sought& sought) {
  if (index != m_iSpriteIndex) {
    // A new record placed the creature elsewhere: the screen follows it there.
    m_iSpriteIndex = index;
    // The rows are rebuilt before the skill is sought, so the list shows the creature at its new
    // place even if the request is then dropped.
    updateSkillLayer();
  }
  Pending pending = sought.asked;
  pending.spriteIndex = index;
  pending.skillIndex = skillIndexOf(sought.asked.skillId, sought.asked.skillIndex);
  // An old skill id of -1 means the request replaces nothing, and the slot index stays -1. An id
  // that is no longer found also gives -1, which the check below tells apart by looking at
  // oldSkillId.
  pending.slotIndex = sought.oldSkillId >= 0 ? skillIndexOf(sought.oldSkillId, sought.asked.slotIndex) : -1;
  const _SpriteSkill* skill = skillAt(pending.skillIndex);
  const _SpriteSkill* slot = skillAt(pending.slotIndex);
  // The level must match what was seen when asked: a skill asked for at level 0 that the new
  // record holds at level 1 is already learnt, and asking again would be pointless.
  if (!skill || skill->level != sought.level || (pending.ask == Ask::EQUIP && skill->active) ||
      (sought.oldSkillId >= 0 && (!slot || !slot->active))) {
    eng::log("CSkillLayer  the skill asked for changed in the new record: nothing is sent");
    return;
  }
  // Indexed by the value of Ask, so the order here must follow the enum: LEARN 0, EQUIP 1, UPGRADE
  // 2.
  static const pb::PBSkillOperation kOperations[] = {pb::LEARN, pb::EQUIP, pb::UPGRADE};  // by Ask
  if (beginRequest(pending))
    keepRequest(client()->spriteSkillManage(index, skill->skillId, kOperations[static_cast<int>(pending.ask)],
                                            pending.ask == Ask::EQUIP ? sought.oldSkillId : -1),
                pending);
}

// One thing at a time: no request starts while a spinner or the runes dialog is up.
bool CSkillLayer::beginRequest(const Pending& pending) {
  if (m_popups.spinnerShown() || m_pDialog || pending.spriteIndex < 0) return false;
  return CRequestTickets<Pending>::roomFor("CSkillLayer");
}

void CSkillLayer::keepRequest(CRequestTickets<Pending>::Ticket ticket, const Pending& pending) {
  // When the ticket is not kept there is no answer to wait for, so no spinner is shown that
  // nothing would remove.
  if (!m_pending.keep(ticket, pending)) return;
  if (m_pListView) m_iSavedOffset = static_cast<int>(m_pListView->getContentOffset().y);
  m_popups.showSpinner();
}

// ---- the buy-runes dialog ----

void CSkillLayer::openRunesDialog(const char* key) {
  if (m_pDialog) return;
  m_pDialog =
      CDialogLayer::open(this, text(key), eng::MenuHandler::bind(this, ENG_SEL(CSkillLayer::onDialogCancelCallback)),
                         eng::MenuHandler::bind(this, ENG_SEL(CSkillLayer::onDialogOkCallback)), nullptr);
  // The buttons are turned off only if the dialog opened; otherwise there would be no dialog whose
  // closing turns them on again.
  if (m_pDialog) setMenuEnable(false);
}

void CSkillLayer::closeDialog() {
  if (m_pDialog) m_pDialog->removeFromParentAndCleanup(true);
  // The pointer must be cleared, since beginRequest and openRunesDialog both refuse to act while
  // it is set. The menu stays off if a spinner is still up.
  m_pDialog = nullptr;
  setMenuEnable(!m_popups.spinnerShown());
}

void CSkillLayer::onDialogCancelCallback(eng::Ref*) { closeDialog(); }

void CSkillLayer::onDialogOkCallback(eng::Ref*) {
  closeDialog();
  // Back from the shop, the details show what was bought (onEnter).
  CUiKit::pushFeature("CSkillLayer::onDialogOkCallback", SHOP_CCBI, CUiKit::loadersFor({"CShopLayer"}));
}

// ---- the way back ----

void CSkillLayer::backToTeam(const std::string& toast) {
  eng::Scene* below = eng::Director::get()->popScene();
  auto* team = below ? dynamic_cast<CSpriteLayer*>(below->getChildByTag(CSpriteLayer::TAG)) : nullptr;
  if (!team) return;
  // The team is told before the toast is scheduled, and the timer belongs to the team because this
  // screen has left the stage. The toast text is copied into the timer, which runs after the
  // caller's string may be gone.
  team->returnFromSkillLayer();
  // A toast belongs to the screen shown: the team's, once it runs again.
  if (!toast.empty())
    team->scheduleHandler(
        eng::TimerHandler(
            "CSkillLayer::cfToastOnTeam", [toast](float) { CNotifyLayer::tips(toast.c_str()); }, team),
        0, 0, 0);
}

void CSkillLayer::returnCallback(eng::Ref*) { backToTeam(""); }

void CSkillLayer::helpCallback(eng::Ref* sender) {
  auto* button = dynamic_cast<eng::Node*>(sender);
  CHelpLayer::createLayer(button ? button->getTag() : 0);
}

// ---- answers ----

void CSkillLayer::update(PBResponseCode code, PBPayloadType payloadType) {
  if (payloadType != pb::SPRITE_SKILL_LEARN_RESPONSE && payloadType != pb::SPRITE_SKILL_EQUIP_RESPONSE &&
      payloadType != pb::SPRITE_SKILL_UPGRADE_RESPONSE && payloadType != pb::BAD_REQUEST_RESPONSE)
    return;
  // The reply is only stored here and handled from the scheduled cfUpdate, outside the observer
  // call. Several replies can gather before it runs; it takes them in one go.
  m_replies.push(payloadType, code);
  scheduleOnce(ENG_SEL(CSkillLayer::cfUpdate), 0);
}

void CSkillLayer::notify(int code) {
  // A request sent on a connection that ended is never answered.
  m_pending.onConnectionEvent(code);
  // The spinner goes only when no request is left waiting, so an event that leaves one pending
  // keeps the buttons blocked.
  if (m_pending.size() == 0 && m_popups.spinnerShown() &&
      (code == NOTIFY_CONNECTED || code == NOTIFY_CONNECT_TIMEOUT || code == NOTIFY_DISCONNECTED))
    m_popups.removeSpinner();
}

void CSkillLayer::cfUpdate(float) {
  for (const CReplyInbox::Reply& reply : m_replies.take()) finish(reply);
}

void CSkillLayer::finish(const CReplyInbox::Reply& reply) {
  struct Answer {
    int payloadType;
    Ask ask;
    void (CSkillLayer::*ok)(const Pending& pending);
    const char* failKey;
  };
  // Ties each answer type to the kind of request it may complete, the method run on success and
  // the tip shown on failure.
  static const Answer kAnswers[] = {
      {pb::SPRITE_SKILL_LEARN_RESPONSE, Ask::LEARN, &CSkillLayer::learnSuccess, "spriteSkillLearnFail"},
      {pb::SPRITE_SKILL_EQUIP_RESPONSE, Ask::EQUIP, &CSkillLayer::equipSuccess, "spriteSkillEquipFail"},
      {pb::SPRITE_SKILL_UPGRADE_RESPONSE, Ask::UPGRADE, &CSkillLayer::upgradeSuccess, "spriteSkillStrenFail"},
  };
  // Only the answer to a request still waited for (its ticket) does what was asked.
  const auto completed = m_pending.complete(kAnswers, reply.ticket, reply.payloadType, reply.code,
                                            pb::BAD_REQUEST_RESPONSE, "CSkillLayer::cfUpdate");
  if (!completed) return;
  const Pending pending = completed->pending;
  const Answer* answer = completed->row;
  // A bad-request reply completes a request without a row of the table, so there is no failKey to
  // read and the general tip is used.
  const bool badRequest = answer == nullptr;
  // The wait ends before the outcome is handled, so the buttons come back on failure too, and
  // before equipSuccess may leave the screen.
  endRequest();
  if (badRequest) return tips("badRequest");
  if (reply.code != pb::OK) return tips(answer->failKey);
  (this->*(answer->ok))(pending);
}

void CSkillLayer::endRequest() {
  if (m_popups.spinnerShown())
    m_popups.removeSpinner();
  else
    setMenuEnable(true);
}

// Both the place and the id must still match. After an upgrade from id 205 to 206, for example, a
// request that named 205 no longer matches and changes nothing.
_SpriteSkill* CSkillLayer::answeredSkill(const Pending& pending) const {
  if (pending.spriteIndex != m_iSpriteIndex) return nullptr;
  _SpriteSkill* skill = skillAt(pending.skillIndex);
  if (!skill || skill->skillId != pending.skillId) {
    eng::log("CSkillLayer  the skill %d answered is no longer at %d", pending.skillId, pending.skillIndex);
    return nullptr;
  }
  return skill;
}

void CSkillLayer::pay(const _PetSkillsCfg& price) {
  // Coins never drop below zero: with 100 coins and a price of 150 the sum is -50 and 0 is stored.
  if (_PlayerInfo* me = player()) me->gold = std::max(0, statmath::addSaturated(me->gold, -price.moneyCost));
  CPbModel::sharedPbModel()->subItem(RUNES, price.runeCost);
}

void CSkillLayer::learnSuccess(const Pending& pending) {
  _SpriteSkill* skill = answeredSkill(pending);
  const _PetSkillsCfg* row = skill ? skillRow(skill->skillId, "CSkillLayer::cfLearnSkillSuccess") : nullptr;
  if (!row) return;
  pay(*row);
  skill->level = 1;
  // The whole list is rebuilt because a learnt skill moves from the unlearnt rows at the top to
  // the learnt ones below.
  updateSkillLayer();
  tipsWithName("spriteSkillLearnSuccess", row->name);
  if (rt()->getDataInt(CRunTimeData::RT_GUIDE_ID) != GUIDE) return;
  rt()->setDataInt(CRunTimeData::RT_GUIDE_STEP, 4);
  updateGuideState();
}

void CSkillLayer::upgradeSuccess(const Pending& pending) {
  _SpriteSkill* skill = answeredSkill(pending);
  const _PetSkillsCfg* row = skill ? skillRow(skill->skillId, "CSkillLayer::cfStrengthenSkillSuccess") : nullptr;
  // The next row is found from the old id, so this must come before skillId is raised below.
  const _PetSkillsCfg* next = row ? nextRow(*row) : nullptr;
  if (!next) return;
  pay(*next);
  skill->level += 1;
  // Level and id rise together; this relies on the levels of a series having consecutive ids. The
  // skill stays among the learnt ones, so its row is refreshed in place and the list is not
  // rebuilt.
  skill->skillId += 1;
  updateSkillInfo();
  if (m_pSelectedRow && m_pSelectedRow->getSkillIndex() == pending.skillIndex)
    m_pSelectedRow->updateSkill(skill, pending.skillIndex);
  tipsWithName("spriteSkillStrenSuccess", next->name);
  if (rt()->getDataInt(CRunTimeData::RT_GUIDE_ID) != GUIDE) return;
  rt()->setDataInt(CRunTimeData::RT_GUIDE_STEP, 6);
  updateGuideState();
}

void CSkillLayer::equipSuccess(const Pending& pending) {
  _SpriteSkill* skill = answeredSkill(pending);
  if (!skill) return;
  skill->active = true;
  // An empty slot has index -1, for which skillAt gives null, and then no other skill is taken
  // off.
  if (_SpriteSkill* slot = skillAt(pending.slotIndex)) slot->active = false;
  const _PetSkillsCfg* row = skillRow(skill->skillId, "CSkillLayer::cfEquipSkillSuccess");
  const std::string toast = CTools::formatString("spriteSkillEquipSuccess", row ? row->name.c_str() : "?");
  // During the guide the screen stays open, as the upgrade step follows here, so the toast is
  // shown at once. Outside it the screen closes and the toast goes to the team.
  if (rt()->getDataInt(CRunTimeData::RT_GUIDE_ID) == GUIDE) {
    CNotifyLayer::tips(toast.c_str());
    rt()->setDataInt(CRunTimeData::RT_GUIDE_STEP, 5);
    updateSkillInfo();
    updateGuideState();
    return;
  }
  backToTeam(toast);
}

void CSkillLayer::onPlayerRecordReplaced() {
  // The rows pointed into the old record; what was asked of it is forgotten, and the list is
  // built again from the new one (empty when the creature is gone).
  m_pending.giveUp();
  // Requests are given up first, so a late answer finds no ticket and cannot change the new
  // record. Selection and offset are reset before the rebuild, since row numbers of the old list
  // mean nothing in the new one.
  if (m_pDialog) closeDialog();
  if (m_popups.spinnerShown()) m_popups.removeSpinner();
  m_iSelectedRow = 0;
  m_iSavedOffset = 0;
  updateSkillLayer();
  setMenuEnable(true);
}
