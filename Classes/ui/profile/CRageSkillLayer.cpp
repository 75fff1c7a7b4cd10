/*
 * Drives a panel of four skill slots, for the player or one creature. Loading settles whose skills
 * they are, then readSkills copies the records into m_bLearned and m_iEquipped, from which
 * buttons, marker and selection are drawn. Learning and equipping both pass through send and
 * sendNow, which keep a Pending under the request's ticket and show the spinner. The answer enters
 * by update, waits in m_replies for cfUpdate, and finish matches its ticket before finishLearn or
 * finishEquip changes the player record and the panel together, so that a later readSkills agrees
 * with what is shown.
 */
#include "CRageSkillLayer.h"

#include <algorithm>

#include "CConfig.h"
#include "CPbModel.h"
#include "CPersonalInfoLayer.h"
#include "CProtocolClient.h"
#include "CRunTimeData.h"
#include "CStatMath.h"
#include "CTools.h"
#include "CUiKit.h"
#include "CUiTools.h"
#include "ClientRecords.h"
#include "ConfigRows.h"
#include "IFrameHooks.h"

namespace pb = com::brisvale::vesko::zav::protocol;

namespace {
using uikit::text;

void show(eng::Node* node, bool visible) {
  if (node) node->setVisible(visible);
}

// The creature panel's host the panel lies on: its parent, or the parent's parent for a panel laid
// on a node of the host (the training tab).
ISpriteInfoHost* spriteHostOf(eng::Node* panel) {
  eng::Node* parent = panel->getParent();
  // The direct parent is tried first. A panel without a parent gives null here, as dynamic_cast of
  // a null pointer is null.
  if (auto* host = dynamic_cast<ISpriteInfoHost*>(parent)) return host;
  return parent ? dynamic_cast<ISpriteInfoHost*>(parent->getParent()) : nullptr;
}
}  // namespace

// The same slot means a different id for each owner: slot 2 is 742 for the player and 738 for a
// creature. A slot outside 0 to 3 gives -1, which rowOf and withSkill test for before looking
// anything up.
int CRageSkillLayer::skillIdOf(int slot) const {
  if (slot < 0 || slot >= SLOTS) return -1;
  return m_bForSprite ? SPRITE_SKILL_IDS[slot] : PLAYER_SKILL_IDS[slot];
}

int CRageSkillLayer::slotOf(eng::Ref* sender) {
  // The button's tag is its slot number. A null sender, one that is no node, or a tag such as 4
  // all end as -1, which select and learnCallback ignore.
  auto* button = dynamic_cast<eng::Node*>(sender);
  const int tag = button ? button->getTag() : -1;
  return tag >= 0 && tag < SLOTS ? tag : -1;
}

// Brings the two skill tables into one shape. A creature's row sets no needLevel, so it stays 0
// and the level test in learnCallback has nothing to hold a creature's skill back with.
CRageSkillLayer::RowView CRageSkillLayer::rowOf(int slot) const {
  RowView view;
  const int id = skillIdOf(slot);
  if (id < 0) return view;
  CConfig* config = CConfig::sharedConfig();
  if (m_bForSprite) {
    if (const _PetSkillsCfg* row = config->getPetSkillsCfg(static_cast<unsigned>(id)))
      view = RowView{true, row->name, row->description, row->ingotCost};
  } else if (const _CharacterSkillDataCfg* row = config->getCharacterSkillDataCfg(static_cast<unsigned>(id))) {
    view = RowView{true, row->name, row->text34, row->ingotCost, row->level};
  }
  if (!view.found) eng::log("CRageSkillLayer  no table row for rage skill %d", id);
  return view;
}

// ---- the owner's skills, found by id in the record held now ----

template <class F>
bool CRageSkillLayer::withSkill(int slot, F f) const {
  // f must accept both record types, hence the generic lambdas of the callers. The first record
  // with the id is used and the search stops. The method is const for the panel only: f gets the
  // record itself and may change it, as finishLearn and finishEquip do.
  _PlayerInfo* player = CPbModel::sharedPbModel()->player();
  const int id = skillIdOf(slot);
  if (!player || id < 0) return false;
  if (!m_bForSprite) {
    for (_PlayerSkill* skill : player->skills)
      if (skill && skill->skillId == id) return f(*skill), true;
    return false;
  }
  // The index was taken from an earlier look at the list, and the record held now may have fewer
  // creatures: with three of them, index 3 is turned away here.
  if (m_iSpriteIndex < 0 || m_iSpriteIndex >= static_cast<int>(player->sprites.size())) return false;
  _SpriteInfo* sprite = player->sprites[static_cast<size_t>(m_iSpriteIndex)];
  if (!sprite) return false;
  for (_SpriteSkill* skill : sprite->skills)
    if (skill && skill->skillId == id) return f(*skill), true;
  return false;
}

void CRageSkillLayer::readSkills() {
  // Everything is reset first because withSkill does not run the lambda for a skill the list
  // lacks; such a skill then counts as neither learned nor equipped.
  m_iEquipped = -1;
  for (int slot = 0; slot < SLOTS; ++slot) {
    bool active = false;
    m_bLearned[slot] = false;
    withSkill(slot, [&](const auto& skill) {
      m_bLearned[slot] = skill.level > 0;
      active = skill.active;
    });
    // The lowest active slot wins: with slots 1 and 3 both active, m_iEquipped becomes 1.
    if (active && m_iEquipped < 0) m_iEquipped = slot;
  }
}

// ---- loading and entering ----

void CRageSkillLayer::onNodeLoaded(eng::Node*, eng::NodeLoader*) {
  if (!isWellFormed()) return;
  CRunTimeData* rt = CRunTimeData::sharedRunTimeData();
  // Whoever opens the panel must have stored these values before it is loaded. For the player the
  // index stays -1 and is not used.
  m_bForSprite = rt->getDataBool(CRunTimeData::RT_RAGE_SKILL_FOR_SPRITE);
  m_iSpriteIndex = m_bForSprite ? rt->getDataInt(CRunTimeData::RT_RAGE_SKILL_SPRITE_INDEX) : -1;
  show(m_lName.get(), false);
  show(m_lInfo.get(), false);
  // Needs the owner settled above, since skillIdOf chooses its id table by m_bForSprite, and must
  // precede the drawing below.
  readSkills();
  eng::FrameCache* frames = eng::FrameCache::get();
  // One frame stands for the whole sheet: if it is cached, the sheet is not added again.
  if (!frames->hasFrame(LEARNED_LABEL)) frames->addSheet(SHEET);
  for (int slot = 0; slot < SLOTS; ++slot) {
    // The player's slot 0 asks for rageskill_icon_740.png. When no such frame exists the picture
    // keeps what the scene file gave it.
    const std::string icon = "rageskill_icon_" + std::to_string(skillIdOf(slot)) + ".png";
    if (eng::PictureFrame* frame = frames->frame(icon))
      if (m_sPicture[slot]) m_sPicture[slot]->setDisplayFrame(frame);
  }
  showLearned();
  showEquipped();
  // With nothing equipped the first slot is chosen, so that a name and a description are shown
  // from the start.
  select(m_iEquipped >= 0 ? m_iEquipped : 0);
  CPbModel::sharedPbModel()->addPlayerRecordListener(this);
}

CRageSkillLayer::~CRageSkillLayer() {
  // The model was handed this pointer when the panel loaded, so it must be taken back before the
  // panel is gone. If no model exists, there is nothing to leave.
  if (CPbModel* model = CPbModel::existing()) model->removePlayerRecordListener(this);
}

void CRageSkillLayer::onPlayerRecordReplaced() {
  // Comes first, as the calls below draw from the fields it fills. The player's selection is kept
  // across the new record.
  readSkills();
  showLearned();
  showEquipped();
  select(m_iSelected >= 0 ? m_iSelected : 0);
}

void CRageSkillLayer::showLearned() {
  for (int slot = 0; slot < SLOTS; ++slot) {
    if (m_mLearn[slot]) m_mLearn[slot]->setEnabled(!m_bLearned[slot]);
    if (m_bLearned[slot] && m_sLearnLabel[slot])
      if (eng::PictureFrame* frame = eng::FrameCache::get()->frame(LEARNED_LABEL))
        m_sLearnLabel[slot]->setDisplayFrame(frame);
  }
}

void CRageSkillLayer::onEnter() {
  eng::Layer::onEnter();
  // The time-out gives up what the spinner waited for: its late answer changes nothing here.
  m_popups.givesUp(m_pending);
  CTools::scaleChild(this);
  // This takes the connection's observer place from whoever held it, which is why returnCallback
  // passes it on to the creature panel's host.
  CProtocolClient::sharedProtocolClient()->setObserver(this);
}

void CRageSkillLayer::onExit() {
  // Removed: no reply is this panel's any more.
  CProtocolClient* client = CProtocolClient::sharedProtocolClient();
  // The test matters when the panel closes through returnCallback: the host may already be the
  // observer by then, and clearing without looking would cut it off.
  if (client->getObserver() == this) client->setObserver(nullptr);
  CUiScreen<CRageSkillLayer>::onExit();
}

void CRageSkillLayer::setMenuEnable(bool enable) {
  if (m_mMenu) m_mMenu->setEnabled(enable);
}

// ---- what the panel shows ----

void CRageSkillLayer::showEquipped() {
  if (m_iEquipped < 0 || !m_sEquipedIcon) return;
  if (m_sPicture[m_iEquipped]) m_sEquipedIcon->setPosition(m_sPicture[m_iEquipped]->getPosition());
  m_sEquipedIcon->setVisible(true);
}

void CRageSkillLayer::select(int slot) {
  if (slot < 0 || slot >= SLOTS) return;
  m_iSelected = slot;
  // With slots 0 and 2 learned and 2 equipped, choosing 0 enables the button, while 1 (not
  // learned) and 2 (already equipped) disable it.
  if (m_mEquip) m_mEquip->setEnabled(m_bLearned[slot] && slot != m_iEquipped);
  // All four buttons are set on each call, so the highlight of the slot chosen before is cleared.
  for (int each = 0; each < SLOTS; ++each) {
    if (!m_mSkill[each]) continue;
    if (each == slot)
      m_mSkill[each]->selected();
    else
      m_mSkill[each]->unselected();
  }
  const RowView row = rowOf(slot);
  if (!row.found) return;
  if (m_lName) m_lName->setString(row.name);
  if (m_lInfo) m_lInfo->setString(row.info);
  show(m_lName.get(), true);
  show(m_lInfo.get(), true);
}

// ---- the buttons ----

void CRageSkillLayer::rageSkillCallback(eng::Ref* sender) { select(slotOf(sender)); }

void CRageSkillLayer::learnCallback(eng::Ref* sender) {
  const int slot = slotOf(sender);
  if (slot < 0) return;
  // Kept apart from m_iSelected because the confirmation is answered later and must act on the
  // slot it asked about.
  m_iLearning = slot;
  select(slot);
  const RowView row = rowOf(slot);
  if (!row.found) return;
  const _PlayerInfo* player = CPbModel::sharedPbModel()->player();
  // A needed level of 10 stops a player of level 9 and lets level 10 through. Without a player
  // record the test is passed over, and learnDialogOkCallback stops instead.
  if (player && player->level < row.needLevel)
    return m_popups.showDialog(text("requirelevel") + ": " + std::to_string(row.needLevel));
  // A free skill skips the confirmation, so learnDialogOkCallback can run with no dialog open.
  if (row.ingotCost == 0) return learnDialogOkCallback();
  m_popups.showChoice(CTools::formatString("learnrageskill", row.name.c_str(), row.ingotCost), "learnDialogOkCallback",
                      [this] { learnDialogOkCallback(); });
}

void CRageSkillLayer::learnDialogOkCallback() {
  if (m_popups.dialog()) m_popups.removeDialog();
  const RowView row = rowOf(m_iLearning);
  const _PlayerInfo* player = CPbModel::sharedPbModel()->player();
  if (!row.found || !player) return;
  // Checked against the record held at the moment of confirming. Having exactly the cost is
  // enough: 50 ingots buy a skill of 50.
  if (player->ingots < row.ingotCost) {
    m_popups.showChoice(CConfig::sharedConfig()->getString("vcoinlack"), "cfOpenShop", [this] { cfOpenShop(); });
    return;
  }
  send(pb::LEARN, m_iLearning, -1);
}

void CRageSkillLayer::cfOpenShop() {
  if (m_popups.dialog()) m_popups.removeDialog();
  CUiKit::pushFeature("CRageSkillLayer::cfOpenShop", "ccbi/CShopLayer.ccbi", CUiKit::loadersFor({"CShopLayer"}));
}

void CRageSkillLayer::equipCallback(eng::Ref*) {
  // The test for a negative selection must come first, since m_iSelected then indexes m_bLearned.
  // The slot equipped now goes along as the one to be replaced, -1 when there is none.
  if (m_iSelected < 0 || !m_bLearned[m_iSelected] || m_iSelected == m_iEquipped) return;
  send(pb::EQUIP, m_iSelected, m_iEquipped);
}

void CRageSkillLayer::send(Operation operation, int slot, int oldSlot) {
  if (m_popups.spinnerShown()) {
    eng::log("CRageSkillLayer::send  a request is unanswered, not sending another");
    return;
  }
  if (!CRequestTickets<Pending>::roomFor("CRageSkillLayer")) return;
  // The player's skills depend on no place in a list, so they need no wait.
  if (!m_bForSprite) return sendNow(operation, slot, oldSlot);
  const bool equip = operation == pb::EQUIP;
  // The lambda does not capture oldSlot: the slot to replace is taken from m_iEquipped after the
  // skills have been read again.
  m_wait.run({CCreaturePick::at(m_iSpriteIndex)}, [this, operation, slot, equip](const CPlaceWait::Places& places) {
    // The creature's skills are read again at its place (a new record may have come meanwhile).
    m_iSpriteIndex = places[0];
    readSkills();
    showEquipped();
    // An equip is dropped if the slot is no longer learned or is equipped already, a learn if the
    // slot is learned already. Selecting the slot afterwards sets the equip button by the new
    // state.
    if (equip ? !m_bLearned[slot] || slot == m_iEquipped : m_bLearned[slot]) {
      eng::log("CRageSkillLayer  the skill asked for changed in the new record: nothing is sent");
      return select(slot);
    }
    sendNow(operation, slot, equip ? m_iEquipped : -1);
  });
}

void CRageSkillLayer::sendNow(Operation operation, int slot, int oldSlot) {
  // Asked again although send has asked, because for a creature the wait lies between the two.
  if (m_popups.spinnerShown() || !CRequestTickets<Pending>::roomFor("CRageSkillLayer")) return;
  CProtocolClient* client = CProtocolClient::sharedProtocolClient();
  // The request speaks in skill ids, the panel in slots: the player's old slot 1 is sent as 741,
  // and -1 for no old slot stays -1.
  const int oldId = oldSlot >= 0 ? skillIdOf(oldSlot) : -1;
  const int skillId = skillIdOf(slot);
  const CProtocolClient::Ticket ticket = m_bForSprite ? client->spriteSkillManage(m_iSpriteIndex, skillId, operation, oldId)
                                                      : client->playerSkillManage(skillId, operation, oldId);
  // The spinner is shown only for a ticket that was kept, since finish takes it down only for an
  // answer that matches one.
  if (m_pending.keep(ticket, Pending{operation, slot, oldSlot})) m_popups.showSpinner();
}

void CRageSkillLayer::returnCallback(eng::Ref*) {
  CProtocolClient* client = CProtocolClient::sharedProtocolClient();
  // The owner is found through the parent, so all handing back must happen before the removal at
  // the end.
  eng::Node* parent = getParent();
  if (auto* sheet = dynamic_cast<CPersonalInfoLayer*>(parent)) {
    sheet->setMenuEnable(true);
  } else if (ISpriteInfoHost* host = spriteHostOf(this)) {
    if (auto* observer = dynamic_cast<IObserver*>(host)) client->setObserver(observer);
    host->setMenuEnable(true);
  } else if (auto* info = dynamic_cast<IMenuSwitch*>(parent)) {
    info->setMenuEnable(true);
  }
  // Does nothing when the host has taken the connection above; otherwise no observer is left
  // pointing at this panel.
  if (client->getObserver() == this) client->setObserver(nullptr);
  removeFromParentAndCleanup(true);
}

void CRageSkillLayer::tellOwner(const std::string& name) {
  if (auto* sheet = dynamic_cast<CPersonalInfoLayer*>(getParent()))
    sheet->updateRageSkill(name.c_str());
  else if (ISpriteInfoHost* host = spriteHostOf(this))
    host->updateRageSkill(name);
}

// ---- the answers ----

void CRageSkillLayer::update(PBResponseCode code, PBPayloadType payloadType) {
  // Replies are queued and handled later in cfUpdate, not inside the connection's call; several
  // that arrive before then are taken together.
  m_replies.push(payloadType, code);
  scheduleOnce(ENG_SEL(CRageSkillLayer::cfUpdate), 0);
}

void CRageSkillLayer::notify(int code) {
  // A request sent on a connection that ended is never answered.
  m_pending.onConnectionEvent(code);
  // The spinner stays while a request is still owed and goes once none is, as no answer would come
  // to remove it.
  if (m_pending.empty() && m_popups.spinnerShown()) m_popups.removeSpinner();
}

void CRageSkillLayer::cfUpdate(float) {
  for (const CReplyInbox::Reply& reply : m_replies.take()) finish(reply);
}

void CRageSkillLayer::finish(const CReplyInbox::Reply& reply) {
  // Only the answer to a request still waited for (its ticket) changes the panel.
  const std::optional<Pending> asked = m_pending.take(reply.ticket);
  if (!asked) {
    eng::log("CRageSkillLayer::cfUpdate  reply %d (code %d) answers no request of this panel", reply.payloadType,
             reply.code);
    return;
  }
  const Pending& pending = *asked;
  // A refusal has two forms, a bad-request payload or a code other than OK. If the payload refuses
  // but the code says OK, BAD_REQUEST supplies the reason shown.
  const bool refused = reply.payloadType == pb::BAD_REQUEST_RESPONSE;
  if (m_popups.spinnerShown()) m_popups.removeSpinner();
  // A refusal leaves the panel as it was and says why.
  if (refused || reply.code != pb::OK)
    return m_popups.showDialog(text(CUiTools::refusalKey(reply.code != pb::OK ? reply.code : pb::BAD_REQUEST)));
  if (pending.ask == pb::LEARN)
    finishLearn(pending);
  else
    finishEquip(pending);
}

void CRageSkillLayer::finishLearn(const Pending& pending) {
  // A missing row leaves the cost at 0, so no ingots are taken. Otherwise 120 ingots and a cost of
  // 50 leave 70; the cost is widened to 64 bits before it is negated.
  const RowView row = rowOf(pending.slot);
  if (_PlayerInfo* player = CPbModel::sharedPbModel()->player())
    player->ingots = statmath::addSaturated(player->ingots, -static_cast<int64_t>(row.ingotCost));
  // Any level above 0 counts as learned in readSkills, so this keeps the record in step with the
  // flag set below.
  withSkill(pending.slot, [](auto& skill) { skill.level = 1; });
  m_bLearned[pending.slot] = true;
  if (m_mLearn[pending.slot]) m_mLearn[pending.slot]->setEnabled(false);
  if (m_mEquip) m_mEquip->setEnabled(pending.slot != m_iEquipped);
  if (m_sLearnLabel[pending.slot])
    if (eng::PictureFrame* frame = eng::FrameCache::get()->frame(LEARNED_LABEL))
      m_sLearnLabel[pending.slot]->setDisplayFrame(frame);
}

void CRageSkillLayer::finishEquip(const Pending& pending) {
  // The old skill is switched off in the record as well, or the next readSkills could find two
  // active and pick the lower slot.
  if (pending.oldSlot >= 0) withSkill(pending.oldSlot, [](auto& skill) { skill.active = false; });
  withSkill(pending.slot, [](auto& skill) { skill.active = true; });
  m_iEquipped = pending.slot;
  if (m_mEquip) m_mEquip->setEnabled(false);
  showEquipped();
  const RowView row = rowOf(pending.slot);
  tellOwner(row.found ? row.name : "");
}

// ---- the scene file ----

CRageSkillLayer::Callbacks CRageSkillLayer::callbacks() {
  return {ENG_SEL(CRageSkillLayer::rageSkillCallback), ENG_SEL(CRageSkillLayer::learnCallback),
          ENG_SEL(CRageSkillLayer::equipCallback), ENG_SEL(CRageSkillLayer::returnCallback)};
}

void CRageSkillLayer::bindMembers(eng::MemberBinder& binder) {
  // The four name arrays run in slot order, in step with the id tables: entry 0 of each belongs to
  // skill 740 or 736. The strings must match the scene file's member names.
  static const char* const kSkills[SLOTS] = {"m_mFirstRageSkill", "m_mSecondRageSkill", "m_mThirdRageSkill",
                                             "m_mFourthRageSkill"};
  static const char* const kLearns[SLOTS] = {"m_mFirstLearn", "m_mSecondLearn", "m_mThirdLearn", "m_mFourthLearn"};
  static const char* const kLabels[SLOTS] = {"m_sFirstLearnLabel", "m_sSecondLearnLabel", "m_sThirdLearnLabel",
                                             "m_sFourthLearnLabel"};
  // These names serve only for binding; onNodeLoaded puts the icon of the owner's own skill id on
  // each picture.
  static const char* const kPictures[SLOTS] = {"m_sWindCut", "m_sXFire", "m_sIceCut", "m_sFireDragon"};
  binder.bind("m_mMenu", m_mMenu, __LINE__);
  for (int slot = 0; slot < SLOTS; ++slot) {
    binder.bind(kSkills[slot], m_mSkill[slot], __LINE__);
    binder.bind(kLearns[slot], m_mLearn[slot], __LINE__);
    binder.bind(kLabels[slot], m_sLearnLabel[slot], __LINE__);
    binder.bind(kPictures[slot], m_sPicture[slot], __LINE__);
  }
  binder.bind("m_mEquip", m_mEquip, __LINE__);
  binder.bind("m_sEquipLabel", m_sEquipLabel, __LINE__);
  binder.bind("m_sEquipedIcon", m_sEquipedIcon, __LINE__);
  binder.bind("m_lName", m_lName, __LINE__);
  binder.bind("m_lInfo", m_lInfo, __LINE__);
}
