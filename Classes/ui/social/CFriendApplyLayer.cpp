/*
 * Answers friend applications and keeps the list in the game state in step with those answers. A
 * button puts the selected applier and the answer into an Ask for the parent panel, and the list
 * stays untouched until procResp is called with both. That method takes the applier out, passes an
 * approved one on to the friend list and redraws. The spinner marks a request under way and blocks
 * the next.
 */
#include "CFriendApplyLayer.h"

#include <algorithm>

#include "CFriendListLayer.h"
#include "CPbModel.h"
#include "CTools.h"
#include "client.pb.h"

namespace pb = com::brisvale::vesko::zav::protocol;

namespace {
CPbModel* model() { return CPbModel::sharedPbModel(); }
// Not const, unlike the search tab's list, because procResp erases from it.
BriefPlayerList* applications() {
  return static_cast<BriefPlayerList*>(model()->getData(CPbModel::MODEL_FRIEND_APPLICATION_LIST));
}
}  // namespace

void CFriendApplyLayer::updateList() {
  cfRemoveWaitingLayer(0);
  m_list.redraw(applications());
}

void CFriendApplyLayer::onShow() { m_list.show(applications()); }

void CFriendApplyLayer::onPlayerItemSelected(CPlayerItemButtonLayer* row) { m_list.select(row, applications()); }

void CFriendApplyLayer::helpCallback(eng::Ref*) {}
void CFriendApplyLayer::agreeCallback(eng::Ref*) { procRequest(pb::APPROVE); }
void CFriendApplyLayer::rejectCallback(eng::Ref*) { procRequest(pb::REFUSE); }
void CFriendApplyLayer::ignoreCallback(eng::Ref*) { procRequest(pb::IGNORE); }

void CFriendApplyLayer::procRequest(int answer) {
  const _BriefPlayerInfo* applier = m_list.selected(applications());
  auto* panel = dynamic_cast<IFriendPanel*>(getParent());
  if (!applier || !panel || m_popups.spinnerShown()) return;
  IFriendPanel::Ask ask;
  ask.operation = pb::HANDLE_FRIEND_APPLY;
  ask.playerId = applier->id;
  ask.answer = answer;
  // Nothing is removed yet: an application whose request fails or times out stays in the list and
  // can be answered again.
  if (panel->sendRequest(ask)) m_popups.showSpinner();
}

void CFriendApplyLayer::procResp(int64_t applierId, int answer) {
  BriefPlayerList* list = applications();
  auto found = list ? std::find_if(list->begin(), list->end(),
                                   [applierId](const _BriefPlayerInfo* card) { return card && card->id == applierId; })
                    : BriefPlayerList::iterator();
  // The list must be tested first, as the iterator means nothing without one. If the applier is
  // already gone, the redraw still matters: it takes the spinner down.
  if (!list || found == list->end()) return updateList();
  if (answer == pb::APPROVE) {
    // The pointer is copied out before erase makes the iterator invalid. The same card then moves
    // on to the friend list, so it does not go through removeBriefPlayer as a refused one does.
    _BriefPlayerInfo* card = *found;
    list->erase(found);
    CFriendListLayer::addFriend(card);
  } else if (answer == pb::REFUSE || answer == pb::IGNORE) {
    model()->removeBriefPlayer(CPbModel::MODEL_FRIEND_APPLICATION_LIST, *found);
  }
  updateList();
  auto* panel = dynamic_cast<IFriendPanel*>(getParent());
  if (answer == pb::APPROVE && panel) panel->updateFriendList();
}

// Run by m_popups with false to lock and true to unlock; the panel's own menu follows the tab's.
void CFriendApplyLayer::lockMenus(bool enabled) {
  if (m_pMenu) m_pMenu->setEnabled(enabled);
  m_list.setMenuEnable(enabled);
  if (auto* panel = dynamic_cast<IFriendPanel*>(getParent())) panel->setPanelMenuEnable(enabled);
}

void CFriendApplyLayer::cfRemoveWaitingLayer(float) {
  if (m_popups.spinnerShown()) m_popups.removeSpinner();
}

void CFriendApplyLayer::onEnter() {
  eng::Layer::onEnter();
  // The time-out gives up what this tab waited for: its late answer changes nothing.
  m_popups.setOnTimeOut([this] {
    if (auto* owner = dynamic_cast<IFriendPanel*>(getParent())) owner->giveUpTab(2);
  });
  const BriefPlayerList* held = applications();
  auto* panel = dynamic_cast<IFriendPanel*>(getParent());
  // Draws what is held and takes down any spinner, so it has to come before the request below
  // raises a new one.
  updateList();
  if ((!held || held->empty()) && panel && !m_popups.spinnerShown()) {
    IFriendPanel::Ask ask;
    ask.operation = pb::FRIEND_APPLICATION_LIST;
    if (panel->sendRequest(ask)) m_popups.showSpinner();
  }
  CTools::scaleChild(this);
}

CFriendApplyLayer::Callbacks CFriendApplyLayer::callbacks() {
  return {ENG_SEL(CFriendApplyLayer::helpCallback), ENG_SEL(CFriendApplyLayer::agreeCallback),
          ENG_SEL(CFriendApplyLayer::rejectCallback), ENG_SEL(CFriendApplyLayer::ignoreCallback)};
}

void CFriendApplyLayer::bindMembers(eng::MemberBinder& binder) {
  binder.bind("m_pMenu", m_pMenu, __LINE__);
  binder.bind("m_pFriendTitle", m_pFriendTitle, __LINE__);
}
