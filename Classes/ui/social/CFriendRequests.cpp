// The friends panel: the requests of the panel and its tabs, and their answers.
#include <algorithm>

#include "CConfig.h"
#include "CFeatureLinks.h"
#include "CFriendApplyLayer.h"
#include "CFriendGone.h"
#include "CFriendAddLayer.h"
#include "CFriendLayer.h"
#include "CFriendListLayer.h"
#include "CNotifyLayer.h"
#include "CUiTools.h"
#include "CPbModel.h"
#include "CProtocolClient.h"
#include "CStatMath.h"
#include "client.pb.h"

namespace pb = com::brisvale::vesko::zav::protocol;

namespace {
using uikit::text;

// The answer each operation waits for.
int answerOf(int operation) {
  static const std::pair<int, int> kAnswers[] = {
      {pb::FRIEND_FIGHT_SWITCH, pb::FRIEND_FIGHT_SWITCH_RESPONSE},
      {pb::FRIEND_ADD_SWITCH, pb::FRIEND_ADD_SWITCH_RESPONSE},
      {pb::SEARCH_PLAYER, pb::SEARCH_PLAYER_RESPONSE},
      {pb::ADD_FRIEND, pb::ADD_FRIEND_RESPONSE},
      {pb::FRIEND_LIST, pb::FRIEND_LIST_RESPONSE},
      {pb::FRIEND_APPLICATION_LIST, pb::FRIEND_APPLICATION_LIST_RESPONSE},
      {pb::HANDLE_FRIEND_APPLY, pb::HANDLE_FRIEND_APPLICATION_RESPONSE},
      {pb::DELETE_FRIEND, pb::DELETE_FRIEND_RESPONSE},
      {CFriendLayer::FIGHT, pb::BATTLE_RESPONSE},
  };
  for (const auto& answer : kAnswers)
    if (answer.first == operation) return answer.second;
  return -1;
}

// The tab whose spinner waits for an operation's answer: 0 the friend list, 1 the search, 2 the
// applications.
int tabOf(int operation) {
  if (operation == pb::SEARCH_PLAYER || operation == pb::ADD_FRIEND) return 1;
  if (operation == pb::FRIEND_APPLICATION_LIST || operation == pb::HANDLE_FRIEND_APPLY) return 2;
  return 0;
}

bool answersSomething(int payloadType) {
  if (payloadType == pb::BAD_REQUEST_RESPONSE || payloadType == pb::BATTLE_RESPONSE) return true;
  return payloadType >= pb::FRIEND_FIGHT_SWITCH_RESPONSE && payloadType <= pb::DELETE_FRIEND_RESPONSE;
}

CPbModel* model() { return CPbModel::sharedPbModel(); }
}  // namespace

bool CFriendLayer::sendRequest(const Ask& ask) {
  // A panel on its way out no longer observes: its answer would reach the screen below.
  if (m_bClosing || !model()->isConnect() || answerOf(ask.operation) < 0 || !CRequestTickets<Ask>::roomFor("CFriendLayer"))
    return false;
  CProtocolClient* client = CProtocolClient::sharedProtocolClient();
  const CRequestLedger::Ticket ticket =
      ask.operation == FIGHT
          ? client->battle(pb::FRIEND_FIGHT, 0, 0, ask.playerId)
          : client->friendOpt(static_cast<pb::PBFriendOperation>(ask.operation), ask.switchValue, ask.keyword.c_str(),
                              ask.playerId, static_cast<pb::PBFriendApplicationOperation>(ask.answer), ask.page);
  return m_pending.keep(ticket, ask);
}

// The tab's requests are given up (the ledger owes them on; their late answers reach no screen),
// the other tabs' still waited for.
void CFriendLayer::giveUpTab(int tab) {
  m_pending.giveUpWhere([tab](const Ask& ask) { return tabOf(ask.operation) == tab; });
}

void CFriendLayer::update(PBResponseCode code, PBPayloadType payloadType) {
  if (!answersSomething(payloadType)) return;
  m_replies.push(payloadType, code);
  scheduleOnce(ENG_SEL(CFriendLayer::cfUpdate), 0);
}

void CFriendLayer::notify(int code) {
  if (code == pb::FRIEND_APPLICATION_NOTIFICATION) return scheduleOnce(ENG_SEL(CFriendLayer::cfApplyNotify), 0);
  if (code == pb::FRIEND_APPLICATION_RESULT_NOTIFICATION)
    return scheduleOnce(ENG_SEL(CFriendLayer::cfApplyResultNotify), 0);
  // A request sent on a connection that ended is never answered.
  m_pending.onConnectionEvent(code);
  if (code == NOTIFY_CONNECTED || code == NOTIFY_CONNECT_TIMEOUT || code == NOTIFY_DISCONNECTED) removeTabSpinners();
  scheduleOnce(ENG_SEL(CFriendLayer::cfNotify), 0);
}

void CFriendLayer::cfApplyNotify(float) {
  if (m_pFriendApply) m_pFriendApply->updateList();
}

void CFriendLayer::cfApplyResultNotify(float) {
  if (m_pFriendList) m_pFriendList->updateList();
}

void CFriendLayer::cfNotify(float) {
  if (model()->isConnect() || m_popups.dialog()) return;
  m_popups.showDialog(text("cannotConnectServer"));
}

void CFriendLayer::removeTabSpinners() {
  for (int tab = 0; tab < 3; ++tab) removeTabSpinner(tab);
}

void CFriendLayer::removeTabSpinner(int tab) {
  if (tab == 0 && m_pFriendList) m_pFriendList->cfRemoveWaitingLayer(0);
  if (tab == 1 && m_pFriendAdd) m_pFriendAdd->cfRemoveWaitingLayer(0);
  if (tab == 2 && m_pFriendApply) m_pFriendApply->cfRemoveWaitingLayer(0);
}

void CFriendLayer::cfUpdate(float) {
  for (const CReplyInbox::Reply& reply : m_replies.take()) finish(reply);
}

void CFriendLayer::finish(const CReplyInbox::Reply& reply) {
  const bool refusedRequest = reply.payloadType == pb::BAD_REQUEST_RESPONSE;
  // Only the answer to a request the panel still waits for (its ticket) acts, on what it named.
  const std::optional<Ask> asked = m_pending.take(reply.ticket);
  if (!asked || (!refusedRequest && reply.payloadType != answerOf(asked->operation))) {
    eng::log("CFriendLayer::cfUpdate  reply %d (code %d) answers no request", reply.payloadType, reply.code);
    return;
  }
  const Ask& ask = *asked;
  // Only the tab that asked stops waiting, once nothing else it asked is unanswered.
  const int tab = tabOf(ask.operation);
  if (!m_pending.any([tab](const Ask& other) { return tabOf(other.operation) == tab; })) removeTabSpinner(tab);
  if (refusedRequest || reply.code != pb::OK)
    return refused(refusedRequest && reply.code == pb::OK ? pb::BAD_REQUEST : reply.code, ask);
  switch (reply.payloadType) {
    case pb::BATTLE_RESPONSE: return fightAnswered(ask);
    case pb::FRIEND_FIGHT_SWITCH_RESPONSE:
    case pb::FRIEND_ADD_SWITCH_RESPONSE: return switchAnswered(ask);
    case pb::SEARCH_PLAYER_RESPONSE:
      if (m_pFriendAdd) m_pFriendAdd->updateList();
      return;
    case pb::ADD_FRIEND_RESPONSE: return applicationSent(ask);
    case pb::FRIEND_LIST_RESPONSE: return friendListAnswered(ask);
    case pb::FRIEND_APPLICATION_LIST_RESPONSE:
      if (m_pFriendApply) m_pFriendApply->updateList();
      return;
    case pb::HANDLE_FRIEND_APPLICATION_RESPONSE:
      if (m_pFriendApply) m_pFriendApply->procResp(ask.playerId, ask.answer);
      return;
    case pb::DELETE_FRIEND_RESPONSE:
      if (m_pFriendList) m_pFriendList->deleteFriend(ask.playerId);
      return;
    default: return;
  }
}

// Every refusal is told: by its own text where it has one, else as a request the server refused. A
// fight or a deletion refused as no friend named a player who removed the friendship on their side.
void CFriendLayer::refused(int code, const Ask& ask) {
  if (code == pb::BAD_REQUEST_NOT_FRIEND && ask.playerId != 0) {
    CFriendGone::refused(ask.playerId);
    if (m_pFriendList) m_pFriendList->redraw();
    return;
  }
  CNotifyLayer::tips(text(CUiTools::refusalKey(code)).c_str());
}

void CFriendLayer::switchAnswered(const Ask& ask) {
  _PlayerInfo* me = model()->player();
  if (!me) return;
  if (ask.operation == pb::FRIEND_FIGHT_SWITCH)
    me->friendFightSwitch = ask.switchValue;
  else
    me->friendAddSwitch = ask.switchValue;
  if (m_pFriendList) m_pFriendList->updateState();
}

// The next page while the pages asked do not cover the total and the last one added a friend.
void CFriendLayer::friendListAnswered(const Ask& ask) {
  // The spinner went with the last answer the tab waited for (finish).
  if (m_pFriendList) m_pFriendList->redraw();
  const auto* friends = static_cast<const BriefPlayerList*>(model()->getData(CPbModel::MODEL_FRIEND_LIST));
  const auto* count = static_cast<const _FriendCount*>(model()->getData(CPbModel::MODEL_FRIEND_COUNT));
  if (!friends || !count) return;
  const size_t held = friends->size();
  const int next = ask.page + 1;
  const bool covered = static_cast<int64_t>(next) * PAGE_SIZE >= count->totalCount ||
                       held >= static_cast<size_t>(std::max(0, count->totalCount)) ||
                       held >= CPbModel::MAX_FRIENDS;
  if (covered) return;
  if (held <= ask.friendsBefore) {
    eng::log("CFriendLayer::cfUpdate  page %d added no friend (%zu of %d held), asking no more", ask.page, held,
             count->totalCount);
    return;
  }
  Ask page;
  page.operation = pb::FRIEND_LIST;
  page.page = next;
  page.friendsBefore = held;
  sendRequest(page);
}

// The target had applied to the player: the server made the two friends at once.
void CFriendLayer::applicationSent(const Ask& ask) {
  auto* applications = static_cast<BriefPlayerList*>(model()->getData(CPbModel::MODEL_FRIEND_APPLICATION_LIST));
  if (applications) {
    auto found = std::find_if(applications->begin(), applications->end(),
                              [&](const _BriefPlayerInfo* card) { return card && card->id == ask.playerId; });
    if (found != applications->end()) {
      _BriefPlayerInfo* card = *found;
      applications->erase(found);
      CFriendListLayer::addFriend(card);
      if (m_pFriendApply) m_pFriendApply->updateList();
      if (m_pFriendList) m_pFriendList->updateList();
    }
  }
  CNotifyLayer::notify(text("sendRequestSuccess").c_str());
}

void CFriendLayer::fightAnswered(const Ask&) {
  _PlayerInfo* me = model()->player();
  if (!me || !model()->getData(CPbModel::MODEL_BATTLE_RESPONSE)) return;
  me->remainFriendFightCount = std::max(0, statmath::addSaturated(me->remainFriendFightCount, -1));
  if (auto openBattle = CFeatureLinks::shared().openBattle) openBattle("CFriendLayer::cfUpdate");
}
