// The rest pen: sending a creature into a battle slot, releasing it, enlarging the pen, and the
// answers to those requests.
#include <algorithm>

#include "CConfig.h"
#include "CMySpriteButtonLayer.h"
#include "CNotifyLayer.h"
#include "CProtocolClient.h"
#include "CRunTimeData.h"
#include "CSpriteLayer.h"
#include "CSpriteLook.h"
#include "CSpriteRestColumnLayer.h"
#include "CStatMath.h"
#include "CTools.h"

namespace pb = com::brisvale::vesko::zav::protocol;

namespace {
// The guide whose step fightCallback moves to 4 when a creature is sent to battle while it runs.
const int kTeamGuide = 7;

using uikit::text;
using uikit::tips;
}  // namespace

// ---- sending to battle ----

void CSpriteRestColumnLayer::fightCallback(eng::Ref*) {
  // A selection that no longer names a resting creature of the player gives -1, and the tap does
  // nothing.
  const int index = selectedIndex();
  if (index < 0) return;
  // The call also stores the slot it finds in m_iFightPosition, which sendFight later puts in the
  // request.
  if (findFightPosition() == -1) return tips("spriteFightFull");
  if (CRunTimeData::sharedRunTimeData()->getDataInt(CRunTimeData::RT_GUIDE_ID) == kTeamGuide) {
    CRunTimeData::sharedRunTimeData()->setDataInt(CRunTimeData::RT_GUIDE_STEP, 4);
    // The cast gives null when another screen than the team screen holds this panel; the guide
    // sign is then skipped.
    if (auto* team = dynamic_cast<CSpriteLayer*>(getParent())) team->guideSignFightColumn();
  }
  if (!beginRequest()) return;
  // The send is handed to m_wait as a callback that gets the creature's place as an argument. Use
  // places[0] there and not the index read above, because the list may have changed in between.
  m_wait.run({CCreaturePick::at(index)}, [this](const CPlaceWait::Places& places) { sendFight(places[0]); });
}

void CSpriteRestColumnLayer::sendFight(int index) {
  // After a new record the slot is found again: the creature must still rest and a slot be free.
  const _PlayerInfo* me = player();
  // The index is checked against the list as it stands now; a missing record, an index past the
  // end or an empty entry all end as null.
  const _SpriteInfo* sprite = me && index < static_cast<int>(me->sprites.size()) ? me->sprites[static_cast<size_t>(index)] : nullptr;
  // Position 0 means resting. Calling findFightPosition again renews m_iFightPosition, so a slot
  // filled since the tap is not asked for, and beginRequest is asked again because the tap's own
  // check may be out of date.
  if (!sprite || sprite->position != 0 || findFightPosition() == -1 || !beginRequest()) return;
  // The slot is kept with the ticket, so fightSuccess writes the position that was asked for even
  // if m_iFightPosition has changed by then.
  keepRequest(CProtocolClient::sharedProtocolClient()->spriteManage(index, pb::BATTLE_POSITION, m_iFightPosition, 0),
              {Ask::FIGHT, index, m_iFightPosition});
}

// ---- releasing ----

void CSpriteRestColumnLayer::freeCaptiveCallback(eng::Ref*) {
  const int index = selectedIndex();
  // One dialog at a time: while either one is open, its pointer is set and a new tap is ignored.
  if (index < 0 || m_pReleaseDialog || m_pExpandDialog) return;
  const _PetDataCfg* row =
      CSpriteLook::petRow(m_pSelected->getSpriteInfo()->creatureId, "CSpriteRestColumnLayer::freeCaptiveCallback");
  // A creature without a table row can still be released; the question then uses the text for an
  // unknown creature.
  const std::string message = CTools::formatString("spriteFreeCaptiveTips", row ? row->name : text("unknownSprite"));
  m_pReleaseDialog = CDialogLayer::open(
      this, message, eng::MenuHandler::bind(this, ENG_SEL(CSpriteRestColumnLayer::fcDialogCloseCallback)),
      eng::MenuHandler::bind(this, ENG_SEL(CSpriteRestColumnLayer::fcDialogOkCallback)), nullptr);
  // Without a dialog the menus must stay on, since the dialog's two callbacks are what would turn
  // them on again.
  if (!m_pReleaseDialog) return;
  m_pReleaseDialog->setOkDisplayFrame(FREE_OK_FRAME);
  setMenuEnable(false);
}

// Takes the member by reference so that the pointer is cleared along with the node. The guards in
// freeCaptiveCallback and expandCallback read these pointers, and a stale one would block both
// dialogs. A null dialog is accepted.
void CSpriteRestColumnLayer::closeDialog(CDialogLayer*& dialog) {
  if (dialog) dialog->removeFromParentAndCleanup(true);
  dialog = nullptr;
}

void CSpriteRestColumnLayer::fcDialogCloseCallback(eng::Ref*) {
  closeDialog(m_pReleaseDialog);
  // If a request is still out, the spinner is up and the menus stay off; otherwise they come back
  // on.
  setMenuEnable(!m_popups.spinnerShown());
}

void CSpriteRestColumnLayer::fcDialogOkCallback(eng::Ref*) {
  closeDialog(m_pReleaseDialog);
  // The creature confirmed is the one still picked; the menus stay off until the answer.
  const int index = selectedIndex();
  if (index >= 0 && beginRequest())
    m_wait.run({CCreaturePick::at(index)}, [this](const CPlaceWait::Places& places) { sendRelease(places[0]); });
  // Covers both outcomes: with the spinner up the menus stay off, and if the selection was gone or
  // no request could go out they are turned on, so the panel does not stay locked.
  setMenuEnable(!m_popups.spinnerShown());
}

void CSpriteRestColumnLayer::sendRelease(int index) {
  if (!beginRequest()) return;
  // A release has no target slot, so the position is 0 and releaseSuccess does not read it.
  keepRequest(CProtocolClient::sharedProtocolClient()->spriteManage(index, pb::ABANDON, 0, 0), {Ask::RELEASE, index, 0});
}

// ---- enlarging the pen ----

void CSpriteRestColumnLayer::expandCallback(eng::Ref*) {
  const _PlayerInfo* me = player();
  if (!me || m_pReleaseDialog || m_pExpandDialog) return;
  // With PLACES_MAX at 10, a pen of 9 places may still ask for one more, while a pen of 10 gets
  // the tip.
  if (me->restSpriteCapacity >= PLACES_MAX) return tips("spriteRestColumnLimit");
  m_pExpandDialog = CDialogLayer::open(
      this, text("expandrestcolumn"), eng::MenuHandler::bind(this, ENG_SEL(CSpriteRestColumnLayer::expandDialogCloseCallback)),
      eng::MenuHandler::bind(this, ENG_SEL(CSpriteRestColumnLayer::expandDialogOkCallback)), nullptr);
  if (m_pExpandDialog) setMenuEnable(false);
}

void CSpriteRestColumnLayer::expandDialogCloseCallback(eng::Ref*) {
  closeDialog(m_pExpandDialog);
  setMenuEnable(!m_popups.spinnerShown());
}

void CSpriteRestColumnLayer::expandDialogOkCallback(eng::Ref* sender) {
  // Closing first turns the menus back on, so the early returns below leave a usable panel.
  expandDialogCloseCallback(sender);
  const _PlayerInfo* me = player();
  if (!me) return;
  // The price itself is enough: 100 ingots pass, 99 get the tip.
  if (me->ingots < PLACE_PRICE) return tips("vcoinlack");
  if (beginRequest())
    keepRequest(CProtocolClient::sharedProtocolClient()->columnExpand(pb::EXPAND_SPRITE_REST), {Ask::EXPAND, -1, 0});
}

// ---- requests and answers ----

bool CSpriteRestColumnLayer::beginRequest() {
  // Two conditions: no spinner is up, and there is room for one more unanswered request. The
  // callers return without a message when this is false.
  return !m_popups.spinnerShown() && CRequestTickets<Pending>::roomFor("CSpriteRestColumnLayer");
}

bool CSpriteRestColumnLayer::keepRequest(CRequestTickets<Pending>::Ticket ticket, const Pending& pending) {
  // The spinner goes up only for a request that was kept. Without a kept ticket no answer could be
  // matched in finish, and nothing there would take the spinner down.
  if (!m_pending.keep(ticket, pending)) return false;
  m_popups.showSpinner();
  return true;
}

void CSpriteRestColumnLayer::update(PBResponseCode code, PBPayloadType payloadType) {
  // A bad-request answer can belong to any of the three requests, so it is let through and sorted
  // out by its ticket in finish.
  if (payloadType != pb::SPRITE_BATTLE_POSITION_RESPONSE && payloadType != pb::SPRITE_ABANDON_RESPONSE &&
      payloadType != pb::EXPAND_SPRITE_REST_RESPONSE && payloadType != pb::BAD_REQUEST_RESPONSE)
    return;
  m_replies.push(payloadType, code);
  // The reply is queued and handled from the scheduler, so the panel is not rebuilt inside the
  // observer call. Replies that arrive before then wait together in the inbox.
  scheduleOnce(ENG_SEL(CSpriteRestColumnLayer::cfUpdate), 0);
}

void CSpriteRestColumnLayer::notify(int code) {
  // A request sent on a connection that ended is never answered.
  m_pending.onConnectionEvent(code);
}

void CSpriteRestColumnLayer::cfUpdate(float) {
  for (const CReplyInbox::Reply& reply : m_replies.take()) finish(reply);
}

void CSpriteRestColumnLayer::finish(const CReplyInbox::Reply& reply) {
  // One row ties an answer's payload type to the request it answers and to the method that applies
  // it. A new kind of request needs a row here, a type in update's filter and a key in refused.
  struct Answer {
    int payloadType;
    Ask ask;
    Finish ok;
  };
  static const Answer kAnswers[] = {
      {pb::SPRITE_BATTLE_POSITION_RESPONSE, Ask::FIGHT, &CSpriteRestColumnLayer::fightSuccess},
      {pb::SPRITE_ABANDON_RESPONSE, Ask::RELEASE, &CSpriteRestColumnLayer::releaseSuccess},
      {pb::EXPAND_SPRITE_REST_RESPONSE, Ask::EXPAND, &CSpriteRestColumnLayer::expandSuccess},
  };
  // Only the answer to a request still waited for (its ticket) does what was asked.
  const auto completed = m_pending.complete(kAnswers, reply.ticket, reply.payloadType, reply.code,
                                            pb::BAD_REQUEST_RESPONSE, "CSpriteRestColumnLayer::cfUpdate");
  if (!completed) return;
  const Pending pending = completed->pending;
  const Answer* answer = completed->row;
  // A completed request without a row is the bad-request case. It has to return before the last
  // line, which reads the row.
  const bool badRequest = answer == nullptr;
  if (badRequest) return endRequest("badRequest");
  if (reply.code != pb::OK) return refused(pending);
  (this->*(answer->ok))(pending);
}

void CSpriteRestColumnLayer::endRequest(const char* toastKey) {
  // The spinner may already be gone when the answer comes; the menus are then turned on directly.
  if (m_popups.spinnerShown())
    m_popups.removeSpinner();
  else
    setMenuEnable(true);
  tips(toastKey);
}

void CSpriteRestColumnLayer::refused(const Pending& pending) {
  // Indexed by the value of Ask, so the order must follow the enum: FIGHT is 0, RELEASE 1 and
  // EXPAND 2.
  static const char* const kFailKeys[] = {"spriteFightFail", "spriteFreeCaptiveFail", "spriteRestExpandFail"};
  endRequest(kFailKeys[static_cast<int>(pending.ask)]);
}

// Under the team screen the whole team is rebuilt, because a sent or released creature also
// concerns the battle panel. Opened elsewhere, this panel rebuilds itself alone.
void CSpriteRestColumnLayer::rebuildTeam() {
  if (auto* team = dynamic_cast<CSpriteLayer*>(getParent()))
    team->updateSpritesLayer();
  else
    updateSpritesLayer();
}

void CSpriteRestColumnLayer::fightSuccess(const Pending& pending) {
  _PlayerInfo* me = player();
  // The list may be shorter than when the request went out, so the kept index is checked before
  // use.
  if (me && pending.spriteIndex >= 0 && pending.spriteIndex < static_cast<int>(me->sprites.size()))
    if (_SpriteInfo* sprite = me->sprites[static_cast<size_t>(pending.spriteIndex)]) sprite->position = pending.position;
  rebuildTeam();
  setSpriteInfoVisible(false);
  endRequest("spriteFightSuccess");
}

void CSpriteRestColumnLayer::releaseSuccess(const Pending& pending) {
  _PlayerInfo* me = player();
  // Every later creature's index drops by one: both panels are built again from the list.
  if (me && pending.spriteIndex >= 0 && pending.spriteIndex < static_cast<int>(me->sprites.size()))
    CPbModel::sharedPbModel()->subSprite(pending.spriteIndex);
  rebuildTeam();
  setSpriteInfoVisible(false);
  endRequest("spriteFreeCaptiveSuccess");
}

void CSpriteRestColumnLayer::expandSuccess(const Pending&) {
  if (_PlayerInfo* me = player()) {
    // With 250 ingots this leaves 150; with 60 the sum is -40 and the result is held at 0.
    me->ingots = std::max(0, statmath::addSaturated(me->ingots, -PLACE_PRICE));
    // A pen of 9 places becomes 10, and one of 10 stays at 10.
    me->restSpriteCapacity = std::min(PLACES_MAX, statmath::addSaturated(me->restSpriteCapacity, 1));
  }
  updateSpritesLayer();
  endRequest("spriteRestExpandSuccess");
}

void CSpriteRestColumnLayer::onPlayerRecordReplaced() {
  // Every cell pointed into the old record: what was asked of it is given up.
  m_pending.giveUp();
  // An open question was asked about the old record, so its confirmation must not act on the new
  // one.
  closeDialog(m_pReleaseDialog);
  closeDialog(m_pExpandDialog);
  if (m_popups.spinnerShown()) m_popups.removeSpinner();
  updateSpritesLayer();
  setMenuEnable(true);
}
