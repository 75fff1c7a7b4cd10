// The battle slots: dragging a creature between slots, the requests and their answers, and the
// newbie guide's steps on the tab.
#include <cmath>

#include "CConfig.h"
#include "CGuidePromptLayer.h"
#include "CGuideSign.h"
#include "CNotifyLayer.h"
#include "CProtocolClient.h"
#include "CRunTimeData.h"
#include "CSpriteFightColumnLayer.h"
#include "CStatMath.h"
#include "CTools.h"
#include "ISpriteTeam.h"

namespace pb = com::brisvale::vesko::zav::protocol;

namespace {
// The guide branches in updateGuideState compare these with the guide id in the run-time data. The
// team guide's 7 is defined again in CSpriteLayer.cpp and CSpriteRestColumnLayer.cpp, and the
// three must stay equal, because the guide passes from one panel to the other.
const int kSkillGuide = 5;
const int kTeamGuide = 7;
// Seconds of the pointer's swing and also the delay before cfDelayEndGuide, so that the guide
// closes as the movement ends.
const float kGuideSwing = 4.0f;

using uikit::text;
using uikit::tips;
void rising(const char* key) { CNotifyLayer::notify(text(key).c_str()); }

CRunTimeData* rt() { return CRunTimeData::sharedRunTimeData(); }
}  // namespace

// ---- the drag ----

bool CSpriteFightColumnLayer::ccTouchBegan(eng::Touch* touch) {
  // Hidden behind the rest pen tab, the panel leaves the touch to it.
  if (!isVisible() || !m_pDrag) return false;
  const eng::Point at = convertTouchToNodeSpace(touch);
  for (int s = 0; s < SLOT_COUNT; ++s) {
    eng::SpriteNode* picture = m_arrPictures[static_cast<size_t>(s)];
    // A slot picture's tag is the creature's index in the player's list, and -1 marks an empty
    // slot, which cannot start a drag.
    if (!CTools::isTouchedSprite(picture, at) || picture->getTag() == -1) continue;
    // Slots count from 1, like a creature's position, while the arrays count from 0: the picture
    // at index 2 is slot 3.
    m_iDragSource = s + 1;
    m_pDrag->setTexture(picture->texture());
    m_pDrag->setTextureRect(picture->textureRect());
    m_pDrag->setPosition(picture->getPosition());
    // The tag travels with the dragged picture, and ccTouchEnded reads the creature's index from
    // it.
    m_pDrag->setTag(picture->getTag());
    m_pDrag->setVisible(true);
    return true;
  }
  cancelDrag();
  return false;
}

void CSpriteFightColumnLayer::ccTouchMoved(eng::Touch* touch) {
  if (isVisible() && m_pDrag) m_pDrag->setPosition(convertTouchToNodeSpace(touch));
}

void CSpriteFightColumnLayer::ccTouchEnded(eng::Touch* touch) {
  if (!isVisible() || m_iDragSource < 1) return cancelDrag();
  const eng::Point at = convertTouchToNodeSpace(touch);
  // Slots not yet opened take no drop, and the cap at SLOT_COUNT keeps k - 1 inside SLOT_CENTRES
  // even if the record gives a larger capacity.
  const int open = std::min(capacity(), SLOT_COUNT);
  for (int k = 1; k <= open; ++k) {
    const eng::Point& centre = SLOT_CENTRES[k - 1];
    if (CTools::distance(at.x, at.y, centre.x, centre.y) >= DROP_RADIUS) continue;
    if (k == m_iDragSource) {
      // Dropped back on its own slot: a tap on that slot.
      spriteColumnCallback(m_arrSlotButtons[static_cast<size_t>(k - 1)]);
      // The tap starts no move. The loop goes on, and when no other slot is in reach the
      // cancelDrag after it hides the picture.
      continue;
    }
    // The first slot's creature only changes places with another one, never leaves it empty.
    if (m_iDragSource == 1 && m_arrPictures[static_cast<size_t>(k - 1)]->getTag() == -1) {
      tips("spriteRestFirstChangeNot");
      return cancelDrag();
    }
    const int index = m_pDrag->getTag();
    if (!beginRequest()) return cancelDrag();
    // The callback may run inside this call or later, after a new record. It therefore takes the
    // index from the places it is given and captures just the target slot, and sendMove reads the
    // source slot from the creature itself.
    m_wait.run({CCreaturePick::at(index)}, [this, k](const CPlaceWait::Places& places) { sendMove(places[0], k); });
    // While the move still waits, the dragged picture is put away now. If sendMove has already
    // sent the request, the picture stays where it was dropped until the answer's handler calls
    // cancelDrag.
    if (m_wait.waiting()) cancelDrag();
    return;
  }
  cancelDrag();
}

void CSpriteFightColumnLayer::sendMove(int index, int to) {
  // After a new record the creature is found again: it must still stand in a battle slot.
  const _PlayerInfo* me = player();
  const _SpriteInfo* sprite = me && index < static_cast<int>(me->sprites.size()) ? me->sprites[static_cast<size_t>(index)] : nullptr;
  // Position 0 is the rest pen, so anything below 1 is no longer in battle, and a creature already
  // in the target slot has nothing to ask for. beginRequest is asked again because a spinner may
  // have come up since the drop.
  if (!sprite || sprite->position < 1 || sprite->position == to || !beginRequest()) return cancelDrag();
  const Pending move{Ask::MOVE, index, sprite->position, to};
  m_iDropTarget = to;
  if (!keepRequest(CProtocolClient::sharedProtocolClient()->spriteManage(index, pb::BATTLE_POSITION, to, 0), move))
    cancelDrag();
}

void CSpriteFightColumnLayer::ccTouchCancelled(eng::Touch*) {}

// Ends a drag in whatever state it is, and does no harm when none is running. The source of -1
// makes a following ccTouchEnded stop at its first check.
void CSpriteFightColumnLayer::cancelDrag() {
  m_iDropTarget = 0;
  m_iDragSource = -1;
  if (m_pDrag) m_pDrag->setVisible(false);
}

// ---- requests ----

bool CSpriteFightColumnLayer::beginRequest() {
  // The spinner stands from keepRequest until an answer or a give-up removes it, so while it is
  // shown a second request is refused.
  return !m_popups.spinnerShown() && CRequestTickets<Pending>::roomFor("CSpriteFightColumnLayer");
}

bool CSpriteFightColumnLayer::keepRequest(CRequestTickets<Pending>::Ticket ticket, const Pending& pending) {
  // The spinner comes up after the ticket is kept. A request that could not be kept has no answer
  // to take the spinner down again, and it would block beginRequest.
  if (!m_pending.keep(ticket, pending)) return false;
  m_popups.showSpinner();
  return true;
}

void CSpriteFightColumnLayer::update(PBResponseCode code, PBPayloadType payloadType) {
  if (payloadType != pb::SPRITE_BATTLE_POSITION_RESPONSE && payloadType != pb::EXPAND_SPRITE_BATTLE_RESPONSE &&
      payloadType != pb::BAD_REQUEST_RESPONSE)
    return;
  // The reply is stored and handled later by cfUpdate through the scheduler, so menus and pictures
  // are not rebuilt inside the connection's own callback. Replies that gather before cfUpdate runs
  // are taken together.
  m_replies.push(payloadType, code);
  scheduleOnce(ENG_SEL(CSpriteFightColumnLayer::cfUpdate), 0);
}

void CSpriteFightColumnLayer::notify(int code) {
  // A request sent on a connection that ended is never answered.
  m_pending.onConnectionEvent(code);
}

void CSpriteFightColumnLayer::cfUpdate(float) {
  for (const CReplyInbox::Reply& reply : m_replies.take()) finish(reply);
}

void CSpriteFightColumnLayer::finish(const CReplyInbox::Reply& reply) {
  struct Answer {
    int payloadType;
    Ask ask;
    Finish ok, refused;
  };
  // A row is chosen by payload type and by what was asked, since moving and resting share one
  // response type. A MOVE answered with OK runs restSuccess, and with any other code restFail.
  static const Answer kAnswers[] = {
      {pb::SPRITE_BATTLE_POSITION_RESPONSE, Ask::MOVE, &CSpriteFightColumnLayer::restSuccess,
       &CSpriteFightColumnLayer::restFail},
      {pb::SPRITE_BATTLE_POSITION_RESPONSE, Ask::REST, &CSpriteFightColumnLayer::restSuccess,
       &CSpriteFightColumnLayer::restFail},
      {pb::EXPAND_SPRITE_BATTLE_RESPONSE, Ask::OPEN, &CSpriteFightColumnLayer::columnExpandSuccess,
       &CSpriteFightColumnLayer::columnExpandFail},
  };
  // Only the answer to a request still waited for (its ticket) does what was asked.
  const auto completed = m_pending.complete(kAnswers, reply.ticket, reply.payloadType, reply.code,
                                            pb::BAD_REQUEST_RESPONSE, "CSpriteFightColumnLayer::cfUpdate");
  if (!completed) return;
  const Pending pending = completed->pending;
  const Answer* answer = completed->row;
  // A completed request without a row was turned down as a bad request, whichever kind it was, so
  // it goes to badRequest instead of a handler from the table.
  const bool refusal = answer == nullptr;
  if (refusal) return badRequest(pending);
  (this->*(reply.code == pb::OK ? answer->ok : answer->refused))(pending);
}

// ---- answers ----

void CSpriteFightColumnLayer::restSuccess(const Pending& pending) {
  if (m_popups.spinnerShown()) m_popups.removeSpinner();
  _PlayerInfo* me = player();
  // Gives null for a missing record and for an index outside the list, which includes the -1 of an
  // empty slot, so the callers below need just one check.
  auto creature = [me](int index) -> _SpriteInfo* {
    return me && index >= 0 && index < static_cast<int>(me->sprites.size()) ? me->sprites[static_cast<size_t>(index)]
                                                                             : nullptr;
  };
  if (pending.ask == Ask::REST) {
    if (_SpriteInfo* sprite = creature(pending.spriteIndex)) sprite->position = 0;
    tips("spriteRestSuccess");
  } else {
    // The creature the target slot shows takes the dragged one's place: the two change places.
    const int shown = m_arrPictures[static_cast<size_t>(pending.to - 1)]->getTag();
    // Example: creature 4 is dragged from slot 2 to slot 3, which shows creature 7. Creature 7
    // gets position 2 and creature 4 gets position 3. With an empty slot 3 the tag is -1, nothing
    // is found, and creature 4 moves alone. The tag has to be read before rebuildTeam draws the
    // slots anew.
    if (_SpriteInfo* other = shown != pending.spriteIndex ? creature(shown) : nullptr) other->position = pending.from;
    if (_SpriteInfo* sprite = creature(pending.spriteIndex)) sprite->position = pending.to;
    tips("spriteChangeFightSuccess");
  }
  cancelDrag();
  rebuildTeam();
  setSpriteInfoVisible(false);
  setMenuEnable(true);
  for (const auto& button : m_arrSlotButtons)
    if (button && button->isEnabled()) button->unselected();
}

void CSpriteFightColumnLayer::rebuildTeam() {
  // A team frame as parent refreshes the rest pen along with the slots, which matters when a
  // creature has just gone to rest. Without such a parent this panel refreshes itself.
  if (auto* team = dynamic_cast<ISpriteTeam*>(getParent()))
    team->updateSpritesLayer();
  else
    updateSpritesLayer();
}

void CSpriteFightColumnLayer::restFail(const Pending&) {
  cancelDrag();
  if (m_popups.spinnerShown()) m_popups.removeSpinner();
  tips("spriteRestFail");
}

void CSpriteFightColumnLayer::columnExpandSuccess(const Pending&) {
  if (m_popups.spinnerShown()) m_popups.removeSpinner();
  tips("spriteColumnExpandSuccess");
  if (_PlayerInfo* me = player()) {
    // The answer's effect is booked in the local record here: the price is taken off without going
    // below 0, and one slot is added up to SLOT_COUNT. updateSpritesLayer then draws from these
    // values.
    me->ingots = std::max(0, statmath::addSaturated(me->ingots, -OPEN_PRICE));
    me->battleSpriteCapacity = std::min(SLOT_COUNT, statmath::addSaturated(me->battleSpriteCapacity, 1));
  }
  updateSpritesLayer();
}

void CSpriteFightColumnLayer::columnExpandFail(const Pending&) {
  if (m_popups.spinnerShown()) m_popups.removeSpinner();
  rising("spriteColumnExpandFail");
}

void CSpriteFightColumnLayer::badRequest(const Pending&) {
  cancelDrag();
  if (m_popups.spinnerShown()) m_popups.removeSpinner();
  rising("badRequest");
}

void CSpriteFightColumnLayer::onPlayerRecordReplaced() {
  // Every slot pointed into the old record: what was asked of it is given up.
  m_pending.giveUp();
  // With its request given up, a late reply finds nothing to complete in finish, so no answer
  // handler would take the spinner down.
  if (m_popups.spinnerShown()) m_popups.removeSpinner();
  cancelDrag();
  updateSpritesLayer();
  setSpriteInfoVisible(false);
}

// ---- the guide ----

void CSpriteFightColumnLayer::updateGuideState() {
  const int id = rt()->getDataInt(CRunTimeData::RT_GUIDE_ID);
  const int step = rt()->getDataInt(CRunTimeData::RT_GUIDE_STEP);
  auto* team = dynamic_cast<ISpriteTeam*>(getParent());
  if (id == kSkillGuide && step == 1) {
    // The tabs are switched off while this panel's own menu is switched on, which leaves the first
    // slot's button as the one thing to press here.
    if (team) team->setMenuEnable(false);
    if (m_mMenu) m_mMenu->setEnabled(true);
    CTools::enableMenuItemExcept(m_mMenu, m_arrSlotButtons[0], false);
    pointAt(m_arrSlotButtons[0]);
  } else if (id == kSkillGuide && step == 2) {
    // With no exception given, every slot button is disabled, and the next call leaves just the
    // first skill button usable.
    CTools::enableMenuItemExcept(m_mMenu, nullptr, false);
    CTools::enableMenuItemExcept(m_mSkillMenu, m_arrSkillButtons[0], false);
    pointAt(m_arrSkillButtons[0]);
  } else if (id == kTeamGuide && step == 5) {
    CGuideSign* sign = getGuideSign();
    if (!sign) return;
    // A swing still running is stopped first, so that two do not pull at the pointer together.
    sign->stopAllActions();
    eng::PointArray* points = eng::PointArray::create(7);
    // i % 2 runs 0, 1, 0, 1, 0, 1, 0, so the path goes back and forth between the first two slots
    // and ends on the first.
    for (int i = 0; i < 7; ++i) points->add(SLOT_CENTRES[i % 2]);
    sign->runAction(eng::CardinalSplineBy::create(kGuideSwing, points, 0));
    CGuidePromptLayer::guidePrompt(text("guideFightPos"));
    scheduleOnce(ENG_SEL(CSpriteFightColumnLayer::cfDelayEndGuide), kGuideSwing);
  }
}

void CSpriteFightColumnLayer::cfDelayEndGuide(float) {
  CTools::finishGuide(kTeamGuide);
  // Id and step go back to 0 so that the guide checks in this panel, the frame and the rest pen
  // stop matching.
  rt()->setDataInt(CRunTimeData::RT_GUIDE_ID, 0);
  rt()->setDataInt(CRunTimeData::RT_GUIDE_STEP, 0);
  if (m_pGuideSign) {
    m_pGuideSign->stopAllActions();
    m_pGuideSign->park();
  }
  // This also makes usable again the single tabs that the frame disabled during the guide's
  // earlier steps.
  if (auto* team = dynamic_cast<ISpriteTeam*>(getParent())) team->setMenuEnable(true);
}
