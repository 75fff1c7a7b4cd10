// The arena frame: its two tabs, the answers of the arena's requests and the connection events.
#include "CArenaBgLayer.h"

#include "CArenaLayer.h"
#include "CArenaRankLayer.h"
#include "CBattleLayer.h"
#include "CConfig.h"
#include "CGuidePromptLayer.h"
#include "CNotifyLayer.h"
#include "CPbModel.h"
#include "CProtocolClient.h"
#include "CRunTimeData.h"
#include "CStatMath.h"
#include "CTools.h"
#include "CUiKit.h"
#include "server.pb.h"

namespace pb = com::brisvale::vesko::zav::protocol;

namespace {
CPbModel* model() { return CPbModel::sharedPbModel(); }
// The cast is unchecked and relies on this key holding an _ArenaInfo. The result can be null,
// which is why fightAccepted and creditReward test it before use.
_ArenaInfo* arenaRecord() { return static_cast<_ArenaInfo*>(model()->getData(CPbModel::MODEL_ARENA_INFO)); }
using uikit::text;
}  // namespace

CArenaBgLayer* CArenaBgLayer::open(const char* caller) {
  // The checked cast gives null when the pushed node is missing or of another class.
  return dynamic_cast<CArenaBgLayer*>(CUiKit::pushFeature(caller, CCBI, CUiKit::loadersFor({"CArenaBgLayer"})));
}

// The tabs keep the tickets of their requests; the room for one more is the connection's.
bool CArenaBgLayer::expectAnswer(int) { return CRequestTickets<int>::roomFor("CArenaBgLayer"); }

size_t CArenaBgLayer::unanswered() const {
  // A tab that doesn't exist counts as 0, which is normal for the ranking tab until it is first
  // opened.
  return (m_pArena ? m_pArena->unanswered() : 0) + (m_pRank ? m_pRank->unanswered() : 0);
}

void CArenaBgLayer::giveUpAnswers() {
  if (m_pArena) m_pArena->giveUpAnswers();
  if (m_pRank) m_pRank->giveUpAnswers();
}

void CArenaBgLayer::setMenuEnable(bool enable) {
  if (m_pMenu) m_pMenu->setEnabled(enable);
}

// ---- tabs ----

void CArenaBgLayer::markTab(bool arena) {
  if (m_pMiiArena) arena ? m_pMiiArena->selected() : m_pMiiArena->unselected();
  if (m_pMiiArenaRank) arena ? m_pMiiArenaRank->unselected() : m_pMiiArenaRank->selected();
  // The highlight moves to the chosen button's own position, so it follows the scene file's
  // layout. If that button is missing, it stays where it was.
  eng::MenuItemImage* chosen = arena ? m_pMiiArena : m_pMiiArenaRank;
  if (m_pTopBtnBg && chosen) m_pTopBtnBg->setPosition(chosen->getPosition());
}

void CArenaBgLayer::arenaCallback(eng::Ref*) {
  markTab(true);
  if (m_pArena) m_pArena->setVisible(true);
  if (m_pRank) m_pRank->setVisible(false);
}

void CArenaBgLayer::rankCallback(eng::Ref*) {
  markTab(false);
  // The ranking panel is built on the first tap and then kept, so later taps only show it again.
  // After a failed build the pointer stays null and the next tap tries once more.
  if (!m_pRank)
    m_pRank = dynamic_cast<CArenaRankLayer*>(CUiKit::addPanel("CArenaBgLayer::rankCallback", this,
                                                             CArenaRankLayer::CCBI, CUiKit::loadersFor({"CArenaRankLayer"})));
  if (m_pArena) m_pArena->setVisible(false);
  if (m_pRank) m_pRank->setVisible(true);
}

void CArenaBgLayer::returnCallback(eng::Ref*) { eng::Director::get()->popScene(); }

// ---- replies ----

void CArenaBgLayer::update(PBResponseCode code, PBPayloadType payloadType) {
  // The reply is queued before cfUpdate is scheduled, so the screen changes happen in the
  // scheduled call and not inside the connection's callback.
  m_replies.push(payloadType, code);
  scheduleOnce(ENG_SEL(CArenaBgLayer::cfUpdate), 0);
}

void CArenaBgLayer::cfUpdate(float) {
  // Several replies can arrive before the scheduled call runs, so the whole batch is handled in
  // one pass.
  for (const CReplyInbox::Reply& reply : m_replies.take()) {
    // Only the tab whose request it answers (its ticket) takes it.
    std::optional<int> asked = m_pArena ? m_pArena->takeAnswer(reply) : std::nullopt;
    // The ranking tab is asked only when the arena tab did not claim the reply, so one reply never
    // goes to both.
    if (!asked && m_pRank) asked = m_pRank->takeAnswer(reply.ticket);
    if (!asked) {
      eng::log("CArenaBgLayer::cfUpdate  %d (code %d) answers no request of the arena", reply.payloadType, reply.code);
      // The rival list in the game state was replaced all the same: the rows must not show the old one.
      const bool rivals = reply.payloadType == pb::ARENA_INFO_RESPONSE || reply.payloadType == pb::REFRESH_RIVAL_LIST_RESPONSE;
      if (rivals && reply.code == 0 && m_pArena) m_pArena->updatePlayerList();
      continue;
    }
    // Checked after the tabs were asked, so a refused request is still matched to its ticket
    // although nothing else follows from it.
    if (reply.code != 0 || reply.payloadType == pb::BAD_REQUEST_RESPONSE) continue;
    act(reply.payloadType);
  }
}

// Reached only for claimed replies with code 0. Other payload types fall to the default and change
// nothing.
void CArenaBgLayer::act(int payloadType) {
  switch (payloadType) {
    case pb::BATTLE_RESPONSE: return fightAccepted();
    case pb::ADD_FRIEND_RESPONSE: return CNotifyLayer::notify(text("sendRequestSuccess").c_str());
    case pb::ARENA_INFO_RESPONSE:
      if (m_pArena) m_pArena->updateArenaInfo(arenaRecord());
      if (m_pArena) m_pArena->updatePlayerList();
      return;
    case pb::RECEIVE_DAILY_REWARD_RESPONSE: return creditReward(false);
    case pb::RECEIVE_SEASON_REWARD_RESPONSE: return creditReward(true);
    case pb::REFRESH_RIVAL_LIST_RESPONSE:
      if (m_pArena) m_pArena->updatePlayerList();
      return;
    case pb::RANKINGS_ARENA_RESPONSE:
      if (m_pRank) m_pRank->genPlayerList();
      return;
    default: return;
  }
}

void CArenaBgLayer::fightAccepted() {
  // The fight is counted as soon as the answer is accepted, even if the battle can't be shown
  // afterwards: 4 fights today become 5.
  if (_ArenaInfo* arena = arenaRecord())
    arena->todayArenaFightCount = statmath::addSaturated(arena->todayArenaFightCount, 1);
  if (!m_pArena) return;
  m_pArena->setBattleTime();
  const auto* battle = static_cast<const pb::PBBattleResponse*>(model()->getData(CPbModel::MODEL_BATTLE_RESPONSE));
  if (!battle) return;
  // The answer already carries the result, so the score is settled before the battle opens. Any
  // grade other than FAIL counts as true.
  m_pArena->addScore(battle->battleresultgrade() != pb::FAIL);
  CBattleLayer::open("CArenaBgLayer::cfUpdate");
}

void CArenaBgLayer::creditReward(bool season) {
  _ArenaInfo* arena = arenaRecord();
  _PlayerInfo* player = model()->player();
  if (!arena) return;
  // Both references point into the arena record, so the assignments below change the season's or
  // yesterday's fields directly without repeating the code for each.
  bool& received = season ? arena->lastSeasonRewardReceived : arena->yesterdayRewardReceived;
  int& reward = season ? arena->lastSeasonReward : arena->yesterdayReward;
  received = true;
  // The amount must be shown and added to the gold before it is cleared. With yesterdayReward 200
  // and gold 1000, the notice says 200, gold becomes 1200 and the reward ends at 0.
  CNotifyLayer::notify(std::to_string(reward).c_str());
  if (player) player->gold = statmath::addSaturated(player->gold, reward);
  reward = 0;
  // The season reward refreshes the ranking tab and the daily one the arena tab.
  if (season && m_pRank) m_pRank->updateArenaInfo(arena);
  if (!season && m_pArena) m_pArena->updateArenaInfo(arena);
}

// ---- connection events ----

void CArenaBgLayer::notify(int code) {
  // The tabs hear of the event at once, while the dialog waits for the scheduled call.
  if (m_pArena) m_pArena->onConnectionEvent(code);
  if (m_pRank) m_pRank->onConnectionEvent(code);
  scheduleOnce(ENG_SEL(CArenaBgLayer::cfNotify), 0);
}

void CArenaBgLayer::cfNotify(float) {
  // The connection is tested again here and the event code is not kept, so a connection that is
  // back by now brings up no dialog.
  if (model()->isConnect()) return;
  // The waiting layers go first, so none is left behind the dialog for an answer that can't come.
  if (m_pArena) m_pArena->cfRemoveWaitingLayer(0);
  if (m_pRank) m_pRank->cfRemoveWaitingLayer(0);
  m_popups.showDialog(text("cannotConnectServer"));
}

// ---- scene-file hooks ----

void CArenaBgLayer::onEnter() {
  eng::Layer::onEnter();
  // Needed on each entry, because onExit gives the observer place up.
  CProtocolClient::sharedProtocolClient()->setObserver(this);
  CRunTimeData* runTime = CRunTimeData::sharedRunTimeData();
  if (runTime->getDataInt(CRunTimeData::RT_GUIDE_ID) == ARENA_GUIDE) {
    CGuidePromptLayer::guidePrompt(text("guideArenaIntro"));
    CTools::finishGuide(ARENA_GUIDE);
    // Clearing the id keeps the introduction from showing again the next time this scene is
    // entered.
    runTime->setDataInt(CRunTimeData::RT_GUIDE_ID, 0);
    runTime->setDataInt(CRunTimeData::RT_GUIDE_STEP, 0);
  }
  CTools::releaseSkillEffect();
  CTools::scaleChild(this);
}

void CArenaBgLayer::onExit() {
  CProtocolClient* client = CProtocolClient::sharedProtocolClient();
  // Cleared only while this screen is still the observer; otherwise it would cut off a screen that
  // has already taken over.
  if (client->getObserver() == this) client->setObserver(nullptr);
  eng::Layer::onExit();
}

void CArenaBgLayer::onNodeLoaded(eng::Node*, eng::NodeLoader*) {
  // A scene file that did not bind properly gets no panel.
  if (!isWellFormed()) return;
  markTab(true);
  m_pArena = dynamic_cast<CArenaLayer*>(
      CUiKit::addPanel("CArenaBgLayer::onNodeLoaded", this, CArenaLayer::CCBI, CUiKit::loadersFor({"CArenaLayer"})));
  // The arena tab is required, so failing to build it marks the whole screen malformed, unlike the
  // ranking tab, which may be absent.
  if (!m_pArena) markMalformed();
}

CArenaBgLayer::Callbacks CArenaBgLayer::callbacks() {
  return {ENG_SEL(CArenaBgLayer::arenaCallback), ENG_SEL(CArenaBgLayer::rankCallback),
          ENG_SEL(CArenaBgLayer::returnCallback)};
}

void CArenaBgLayer::bindMembers(eng::MemberBinder& b) {
  // The chain stops at the first bind that returns true, so the remaining names are not tried.
  b.bind("m_pMenu", m_pMenu, __LINE__) || b.bind("m_pMiiArena", m_pMiiArena, __LINE__) ||
      b.bind("m_pMiiArenaRank", m_pMiiArenaRank, __LINE__) || b.bind("m_pTopBtnBg", m_pTopBtnBg, __LINE__);
}
