/*
 * Draws the friend list tab from the cards and counts in the shared model, and turns its buttons
 * into requests sent through the parent panel. Entering the scene registers for list changes,
 * draws the friends held and asks for the first page; later changes arrive through updateList or
 * onCardListReplaced, and both end in redraw. Fights, deletions and switch changes are refused
 * while the spinner shows, and a request that was sent puts it up. The spinner and the open
 * question lock the menus of the tab and the panel together, so whatever closes them has to
 * release both.
 */
#include "CFriendListLayer.h"

#include <algorithm>

#include "CConfig.h"
#include "CFriendGone.h"
#include "CHelpLayer.h"
#include "CNotifyLayer.h"
#include "CPbModel.h"
#include "CRunTimeData.h"
#include "CStatMath.h"
#include "CTools.h"
#include "client.pb.h"

namespace pb = com::brisvale::vesko::zav::protocol;

namespace {
CPbModel* model() { return CPbModel::sharedPbModel(); }
BriefPlayerList* friends() { return static_cast<BriefPlayerList*>(model()->getData(CPbModel::MODEL_FRIEND_LIST)); }
_FriendCount* friendCount() { return static_cast<_FriendCount*>(model()->getData(CPbModel::MODEL_FRIEND_COUNT)); }
using uikit::text;

void setFrame(eng::SpriteNode* picture, bool set, const char* whenSet, const char* whenNot) {
  if (!picture) return;
  // A frame missing from the cache leaves the picture as it was.
  if (eng::PictureFrame* frame = eng::FrameCache::get()->frame(set ? whenSet : whenNot)) picture->setDisplayFrame(frame);
}
}  // namespace

void CFriendListLayer::addFriend(_BriefPlayerInfo* card) {
  if (!card) return;
  // Read before mergeCard takes the card over; the card is not touched after that call.
  const bool online = card->online;
  _FriendCount* count = friendCount();
  if (!count) {
    count = new _FriendCount();
    model()->setData(CPbModel::MODEL_FRIEND_COUNT, count);
  }
  // A false result means there is nothing to count, as for a friend held already, so the totals
  // stay as they are.
  if (!model()->mergeCard(CPbModel::MODEL_FRIEND_LIST, card, CPbModel::MAX_FRIENDS)) return;
  count->totalCount = statmath::addSaturated(count->totalCount, 1);
  if (online) count->onlineCount = statmath::addSaturated(count->onlineCount, 1);
}

// Null when the parent is no friends panel, so callers check it before sending anything.
IFriendPanel* CFriendListLayer::panel() const { return dynamic_cast<IFriendPanel*>(getParent()); }

// ---- drawing ----

void CFriendListLayer::updateState() {
  const _PlayerInfo* me = model()->player();
  if (!me) return;
  eng::FrameCache::get()->addSheet(IFriendPanel::SHEET);
  // Each picture offers what a press will ask for, the opposite of the present value, in step with
  // toggleSwitch sending !current: a switch that is on shows the reject or close frame.
  setFrame(m_pAddFriendSwitch, me->friendAddSwitch, "lable_reject_addfriend.png", "lable_allow_addfriend.png");
  setFrame(m_pBattleSwitch, me->friendFightSwitch, "lable_friend_battle_close.png", "lable_friend_battle_open.png");
}

void CFriendListLayer::updateList() {
  // The spinner goes here and not in redraw, so that a redraw caused by something else leaves a
  // waiting request its spinner.
  cfRemoveWaitingLayer(0);
  redraw();
}

void CFriendListLayer::redraw() {
  if (m_pTtfBattleCount) {
    // The label's tag carries the daily number of fights. With a tag of 5 and 3 fights remaining,
    // used is 2 and the text ends in 2/5. Without a player used is 0, and more fights remaining
    // than the tag also gives 0, not a negative number.
    const int daily = m_pTtfBattleCount->getTag();
    const _PlayerInfo* me = model()->player();
    const int used = std::max(0, daily - (me ? me->remainFriendFightCount : daily));
    m_pTtfBattleCount->setString(
        CTools::formatText("countOfBattleWithFriend", "%s: %d/%d", text("countOfBattleWithFriend").c_str(), used, daily));
  }
  // Comes before the check of the count label, so the rows are drawn even when the scene has no
  // such label.
  genPlayerList();
  const BriefPlayerList* list = friends();
  const _FriendCount* count = friendCount();
  if (!m_pTtfOlCount) return;
  // An empty or absent list shows 0/0 whatever the counts hold.
  if (!list || list->empty())
    m_pTtfOlCount->setString("0/0");
  else
    m_pTtfOlCount->setString(CTools::formatText("%d/%d", "%d/%d", count ? count->onlineCount : 0,
                                                count ? count->totalCount : 0));
}

void CFriendListLayer::genPlayerList() {
  const BriefPlayerList* list = friends();
  std::vector<CPlayerRows::Entry> entries;
  // Two passes, online then offline, each keeping the order of inOrder. If that gives A offline, B
  // online, C offline, the rows are B, A, C. Each entry carries its position from inOrder along,
  // since its row number can differ from it.
  for (bool online : {true, false})
    for (const CPlayerRows::Entry& entry : CPlayerRows::inOrder(list))
      if (entry.player->online == online) entries.push_back({entry.position, entry.player, online ? ONLINE_FRAME : OFFLINE_FRAME});
  m_list.redraw(list, entries);
}

void CFriendListLayer::onShow() { m_list.show(friends()); }

void CFriendListLayer::onPlayerItemSelected(CPlayerItemButtonLayer* row) {
  const _BriefPlayerInfo* pressed = m_list.select(row, friends());
  // Follows the friend's own switch alone; the player's remaining fights are checked in
  // battleCallback.
  if (pressed && m_pMiiBattle) m_pMiiBattle->setEnabled(pressed->friendFightSwitch);
}

// ---- requests ----

void CFriendListLayer::toggleSwitch(int operation, bool current) {
  IFriendPanel* owner = panel();
  // One request at a time: a press while the spinner shows is ignored.
  if (!model()->player() || !owner || m_popups.spinnerShown()) return;
  IFriendPanel::Ask ask;
  ask.operation = operation;
  ask.switchValue = !current;
  // The spinner goes up only for a request that was sent; otherwise there would be no answer to
  // take it away. The switch itself is not changed here, the picture follows when updateState
  // runs.
  if (owner->sendRequest(ask)) showWaitingLayer();
}

void CFriendListLayer::switchBattleCallback(eng::Ref*) {
  if (const _PlayerInfo* me = model()->player()) toggleSwitch(pb::FRIEND_FIGHT_SWITCH, me->friendFightSwitch);
}

void CFriendListLayer::switchAddFriendCallback(eng::Ref*) {
  if (const _PlayerInfo* me = model()->player()) toggleSwitch(pb::FRIEND_ADD_SWITCH, me->friendAddSwitch);
}

void CFriendListLayer::battleCallback(eng::Ref*) {
  const _PlayerInfo* me = model()->player();
  // With no fights left the button disables itself and nothing is sent.
  if (!me || me->remainFriendFightCount < 1) {
    if (m_pMiiBattle) m_pMiiBattle->setEnabled(false);
    return;
  }
  const _BriefPlayerInfo* rival = m_list.selected(friends());
  IFriendPanel* owner = panel();
  if (!rival || !owner || m_popups.spinnerShown() || m_pDialog) return;
  if (!rival->friendFightSwitch) {
    const std::string message = CTools::formatString("closeFightSwitch", rival->nickName.c_str());
    // Both answers only close the message, as there is nothing to confirm when the friend does not
    // accept fights.
    m_pDialog = CDialogLayer::open(this, message, eng::MenuHandler::bind(this, ENG_SEL(CFriendListLayer::cfRemoveDialog)),
                                   eng::MenuHandler::bind(this, ENG_SEL(CFriendListLayer::cfRemoveDialog)));
    if (m_pDialog) lockMenus(false);
    return;
  }
  CRunTimeData* runTime = CRunTimeData::sharedRunTimeData();
  // The battle's data is stored before the request goes out, so it is in place whenever the answer
  // comes.
  runTime->setDataInt(CRunTimeData::RT_BATTLE_SCENE_ID, 1);
  runTime->setDataInt(CRunTimeData::RT_BATTLE_TYPE, pb::FRIEND_FIGHT);
  runTime->setDataPoint(CRunTimeData::RT_BATTLE_RIVAL, const_cast<_BriefPlayerInfo*>(rival));
  IFriendPanel::Ask ask;
  ask.operation = IFriendPanel::FIGHT;
  ask.playerId = rival->id;
  if (owner->sendRequest(ask)) showWaitingLayer();
}

void CFriendListLayer::deleteFriendCallback(eng::Ref*) {
  const _BriefPlayerInfo* chosen = m_list.selected(friends());
  if (!chosen || m_pDialog || m_popups.spinnerShown()) return;
  // The id is kept, not the card, because the list can change while the question is open.
  m_llAskedFriendId = chosen->id;
  m_pDialog = CDialogLayer::open(this, text("confirmDeleteFriend"),
                                 eng::MenuHandler::bind(this, ENG_SEL(CFriendListLayer::cfRemoveDialog)),
                                 eng::MenuHandler::bind(this, ENG_SEL(CFriendListLayer::cfConfirmDelete)));
  // Locked only when the question did open, since it is cfRemoveDialog that unlocks the menus
  // again.
  if (m_pDialog) lockMenus(false);
}

void CFriendListLayer::cfConfirmDelete(eng::Ref* sender) {
  // Closing the question first enables the menus again on each early return below; if the request
  // is sent, the spinner takes over.
  cfRemoveDialog(sender);
  // The friend asked about, found again by the id the question was asked on: a list redrawn
  // under the question moves nothing.
  const int64_t asked = m_llAskedFriendId;
  const BriefPlayerList* list = friends();
  const bool held = list && std::any_of(list->begin(), list->end(),
                                        [asked](const _BriefPlayerInfo* card) { return card && card->id == asked; });
  // The friend left the list while the question was open: the player gets a tip and no request is
  // sent.
  if (!held) return CNotifyLayer::tips(text("friendGone").c_str());
  IFriendPanel* owner = panel();
  if (!owner) return;
  IFriendPanel::Ask ask;
  ask.operation = pb::DELETE_FRIEND;
  ask.playerId = asked;
  if (owner->sendRequest(ask)) showWaitingLayer();
}

void CFriendListLayer::deleteFriend(int64_t playerId) {
  // The card goes before the redraw, so rows and counts are drawn without it. The result is
  // ignored on purpose of the redraw: even when no such friend was held, updateList still has to
  // take the spinner away.
  CFriendGone::drop(playerId);
  updateList();
}

void CFriendListLayer::privateTalkCallback(eng::Ref*) {
  const _BriefPlayerInfo* chosen = m_list.selected(friends());
  IFriendPanel* owner = panel();
  if (chosen && owner) owner->onPrivateMessage(chosen->nickName);
}

void CFriendListLayer::emailCallback(eng::Ref*) {
  const _BriefPlayerInfo* chosen = m_list.selected(friends());
  IFriendPanel* owner = panel();
  if (chosen && owner) owner->onEmailSelected(chosen->nickName);
}

void CFriendListLayer::helpCallback(eng::Ref* sender) {
  // The button's tag chooses the help shown, so one callback can serve several help buttons.
  if (auto* button = dynamic_cast<eng::Node*>(sender)) CHelpLayer::createLayer(button->getTag());
}

// ---- menus, spinner, question ----

void CFriendListLayer::lockMenus(bool enabled) {
  setMenuEnable(enabled);
  // setPanelMenuEnable covers the panel's own buttons only and does not call back into this tab,
  // unlike the panel's setMenuEnable, which would set this tab a second time.
  if (IFriendPanel* owner = panel()) owner->setPanelMenuEnable(enabled);
}

void CFriendListLayer::setMenuEnable(bool enable) {
  if (m_pMenu) m_pMenu->setEnabled(enable);
  // The rows have menus of their own, which have to follow the tab's menu.
  m_list.setMenuEnable(enable);
}

void CFriendListLayer::showWaitingLayer() { m_popups.showSpinner(); }

void CFriendListLayer::cfRemoveWaitingLayer(float) {
  if (m_popups.spinnerShown()) m_popups.removeSpinner();
}

void CFriendListLayer::cfRemoveDialog(eng::Ref*) {
  if (m_pDialog) m_pDialog->removeFromParentAndCleanup(true);
  m_pDialog = nullptr;
  // Menus stay locked while a request still waits; removing the question must not free them early.
  if (!m_popups.spinnerShown()) lockMenus(true);
}

// ---- the scene-file hooks ----

void CFriendListLayer::onNodeLoaded(eng::Node*, eng::NodeLoader*) { updateState(); }

// Repeats the call of onExit, so that no pointer to a destroyed tab stays registered.
CFriendListLayer::~CFriendListLayer() { cardlists::unlisten(this); }

void CFriendListLayer::onCardListReplaced(int slot) {
  // Other lists are ignored, and so is a tab not running, which draws itself in onEnter anyway. It
  // calls redraw, not updateList, because the change need not be the answer the spinner waits for.
  if (slot == CPbModel::MODEL_FRIEND_LIST && isRunning()) redraw();
}

void CFriendListLayer::onExit() {
  cardlists::unlisten(this);
  eng::Layer::onExit();
}

void CFriendListLayer::onEnter() {
  eng::Layer::onEnter();
  cardlists::listen(this);
  // The time-out gives up what this tab waited for: its late answer changes nothing.
  m_popups.setOnTimeOut([this] {
    if (auto* owner = panel()) owner->giveUpTab(0);
  });
  const BriefPlayerList* list = friends();
  IFriendPanel* owner = panel();
  updateList();
  // The first page on each opening of the panel: with none held under the spinner, else behind
  // the friends held, whom it brings up to date (a friend the other player removed goes).
  if (owner && !m_bAsked && !m_popups.spinnerShown()) {
    IFriendPanel::Ask ask;
    ask.operation = pb::FRIEND_LIST;
    // The number of friends held when asking, against which the panel can tell whether the page
    // added any.
    ask.friendsBefore = list ? list->size() : 0;
    // Set only when the request was sent, so a failed send is tried again the next time the tab
    // enters.
    m_bAsked = owner->sendRequest(ask);
    if (m_bAsked && (!list || list->empty())) showWaitingLayer();
  }
  const _PlayerInfo* me = model()->player();
  // A later selection can enable the button again, which is why battleCallback checks the
  // remaining fights itself.
  if (m_pMiiBattle && (!me || me->remainFriendFightCount <= 0)) m_pMiiBattle->setEnabled(false);
  // Scaled whether or not fights remain.
  CTools::scaleChild(this);
}

CFriendListLayer::Callbacks CFriendListLayer::callbacks() {
  return {ENG_SEL(CFriendListLayer::helpCallback),          ENG_SEL(CFriendListLayer::battleCallback),
          ENG_SEL(CFriendListLayer::switchBattleCallback),  ENG_SEL(CFriendListLayer::switchAddFriendCallback),
          ENG_SEL(CFriendListLayer::deleteFriendCallback),  ENG_SEL(CFriendListLayer::privateTalkCallback),
          ENG_SEL(CFriendListLayer::emailCallback)};
}

void CFriendListLayer::bindMembers(eng::MemberBinder& binder) {
  binder.bind("m_pMenu", m_pMenu, __LINE__);
  binder.bind("m_pFriendTitle", m_pFriendTitle, __LINE__);
  binder.bind("m_pTtfOlCount", m_pTtfOlCount, __LINE__);
  binder.bind("m_pTtfBattleCount", m_pTtfBattleCount, __LINE__);
  binder.bind("m_pBattleSwitch", m_pBattleSwitch, __LINE__);
  binder.bind("m_pAddFriendSwitch", m_pAddFriendSwitch, __LINE__);
  binder.bind("m_pMiiBattle", m_pMiiBattle, __LINE__);
}
