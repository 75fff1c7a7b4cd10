/*
 * Asks for players by nickname and for friendships with them, always by way of the parent panel.
 * Neither request returns its result here: search and addFriendCallback hand an Ask to the panel
 * and raise the spinner, and updateList later takes the spinner down and redraws from the game
 * state. The spinner doubles as the busy flag, so no second request starts while it is up. Rows
 * and selection are resolved against found() at the moment of use.
 */
#include "CFriendAddLayer.h"

#include <algorithm>

#include "CConfig.h"
#include "CPbModel.h"
#include "CProtocolClient.h"
#include "CTools.h"
#include "client.pb.h"
#include "CUiKit.h"

namespace pb = com::brisvale::vesko::zav::protocol;

namespace {
const eng::Point kNicknamePos(127, 225);
const eng::Size kNicknameSize(100, 20);

CPbModel* model() { return CPbModel::sharedPbModel(); }
// Looked up on each call instead of being kept, and possibly null, which onEnter treats like an
// empty result.
const BriefPlayerList* found() {
  return static_cast<const BriefPlayerList*>(model()->getData(CPbModel::MODEL_SEARCH_PLAYER_LIST));
}
}  // namespace

CFriendAddLayer::~CFriendAddLayer() {
  // Goes through existing() and tests it, so with no game state left there is simply nothing to
  // erase.
  if (CPbModel* held = CPbModel::existing()) held->erase(CPbModel::MODEL_SEARCH_PLAYER_LIST);
}

void CFriendAddLayer::updateList() {
  cfRemoveWaitingLayer(0);
  m_list.redraw(found());
}

void CFriendAddLayer::onShow() { m_list.show(found()); }

void CFriendAddLayer::onPlayerItemSelected(CPlayerItemButtonLayer* row) { m_list.select(row, found()); }

void CFriendAddLayer::genEditBoxNickname() {
  // onEnter calls this each time the tab enters, so a box already made is kept along with its
  // text.
  if (m_pEditBoxNickname) return;
  m_pEditBoxNickname = CUiKit::makeEditBox(kNicknameSize, kNicknamePos, NICKNAME_CHARS);
  m_pEditBoxNickname->setPlaceHolder(CConfig::sharedConfig()->getString("inputNickname"));
  m_pEditBoxNickname->setInputFlag(eng::EditBoxInputFlag::Sensitive);
  m_pEditBoxNickname->setFileId("friendNickname");
  addChild(m_pEditBoxNickname);
}

void CFriendAddLayer::clearNickname() {
  if (!m_pEditBoxNickname) return;
  m_pEditBoxNickname->setPlaceHolder("");
  m_pEditBoxNickname->setText("");
}

void CFriendAddLayer::helpCallback(eng::Ref*) {}

void CFriendAddLayer::search(const std::string& keyword) {
  auto* panel = dynamic_cast<IFriendPanel*>(getParent());
  if (!panel || m_popups.spinnerShown()) return;
  IFriendPanel::Ask ask;
  ask.operation = pb::SEARCH_PLAYER;
  ask.keyword = keyword;
  // The spinner appears only if the panel took the request; without one under way, nothing would
  // be there to answer it.
  if (panel->sendRequest(ask)) m_popups.showSpinner();
}

void CFriendAddLayer::searchCallback(eng::Ref*) {
  search(m_pEditBoxNickname ? m_pEditBoxNickname->getText() : std::string());
}

// The order decides the text: the player's own card with applications switched off gives
// "cannotAddMyself". Without player data, or without a friend list, the check that needs it is
// passed over and the others still apply.
const char* CFriendAddLayer::refusalFor(const _BriefPlayerInfo& target) {
  const _PlayerInfo* me = model()->player();
  if (me && target.id == me->playerId) return "cannotAddMyself";
  if (!target.friendAddSwitch) return "refuseToBeFriend";
  const auto* friends = static_cast<const BriefPlayerList*>(model()->getData(CPbModel::MODEL_FRIEND_LIST));
  if (friends && std::any_of(friends->begin(), friends->end(),
                             [&](const _BriefPlayerInfo* card) { return card && card->id == target.id; }))
    return "alreadyIsYourFriend";
  return nullptr;
}

void CFriendAddLayer::addFriendCallback(eng::Ref*) {
  const _BriefPlayerInfo* target = m_list.selected(found());
  auto* panel = dynamic_cast<IFriendPanel*>(getParent());
  // An open refusal dialog blocks the button as well as a running request, so dialogs do not pile
  // up.
  if (!target || !panel || m_popups.spinnerShown() || m_popups.dialog()) return;
  if (const char* refusal = refusalFor(*target)) return m_popups.showDialog(CConfig::sharedConfig()->getString(refusal));
  IFriendPanel::Ask ask;
  ask.operation = pb::ADD_FRIEND;
  ask.playerId = target->id;
  if (panel->sendRequest(ask)) m_popups.showSpinner();
}

void CFriendAddLayer::cfRemoveDialog(eng::Ref*) { m_popups.removeDialog(); }

// Called by m_popups. Despite the name, true unlocks: the value goes straight to the tab's menu,
// the rows, the nickname box and the panel around it.
void CFriendAddLayer::lockMenus(bool enabled) {
  if (m_pMenu) m_pMenu->setEnabled(enabled);
  m_list.setMenuEnable(enabled);
  if (m_pEditBoxNickname) m_pEditBoxNickname->setEnabled(enabled);
  if (auto* panel = dynamic_cast<IFriendPanel*>(getParent())) panel->setPanelMenuEnable(enabled);
}

void CFriendAddLayer::cfRemoveWaitingLayer(float) {
  if (m_popups.spinnerShown()) m_popups.removeSpinner();
}

void CFriendAddLayer::onEnter() {
  eng::Layer::onEnter();
  // The time-out gives up what this tab waited for: its late answer changes nothing.
  m_popups.setOnTimeOut([this] {
    if (auto* owner = dynamic_cast<IFriendPanel*>(getParent())) owner->giveUpTab(1);
  });
  genEditBoxNickname();
  const BriefPlayerList* held = found();
  // A result still held is drawn without a request. Otherwise an empty search starts, which needs
  // the parent panel and therefore waits for onEnter.
  if (!held || held->empty())
    search("");
  else
    updateList();
  CTools::scaleChild(this);
}

CFriendAddLayer::Callbacks CFriendAddLayer::callbacks() {
  return {ENG_SEL(CFriendAddLayer::helpCallback), ENG_SEL(CFriendAddLayer::searchCallback),
          ENG_SEL(CFriendAddLayer::addFriendCallback)};
}

void CFriendAddLayer::bindMembers(eng::MemberBinder& binder) {
  binder.bind("m_pMenu", m_pMenu, __LINE__);
  binder.bind("m_pFriendTitle", m_pFriendTitle, __LINE__);
}
