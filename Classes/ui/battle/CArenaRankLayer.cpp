// The arena's ranking tab: the season record, the ranking rows and the season reward's claim.
#include "CArenaRankLayer.h"

#include "CConfig.h"
#include "CPbModel.h"
#include "CProtocolClient.h"
#include "CTools.h"
#include "IFrameHooks.h"

namespace pb = com::brisvale::vesko::zav::protocol;

namespace {
const eng::Point kViewPos(3, 48);
using uikit::text;

// A list the model does not hold counts as zero rows, the same as an empty one, so onEnter sends
// its request in both cases.
size_t heldRows() {
  const auto* held = static_cast<const RankArenaList*>(CPbModel::sharedPbModel()->getData(CPbModel::MODEL_RANK_ARENA));
  return held ? held->size() : 0;
}
}  // namespace

void CArenaRankLayer::updateArenaInfo(_ArenaInfo* arena) {
  if (!arena) return;
  // A negative season rank means the player is not ranked and shows a plain text instead of a
  // number; rank 0 still goes through the format.
  if (m_pTtfRank)
    m_pTtfRank->setString(arena->currentSeasonRank < 0 ? text("notinRank")
                                                       : CTools::formatString("rank", arena->currentSeasonRank));
  // Once last season's reward has been received, the label moves on to the current season's
  // amount. With received false and a last reward of 50 it reads the lastSeasonRewardCoin text
  // followed by ":50".
  const bool received = arena->lastSeasonRewardReceived;
  if (m_pTtfReward)
    m_pTtfReward->setString(text(received ? "currentSeasonRewardCoin" : "lastSeasonRewardCoin") + ":" +
                            std::to_string(received ? arena->currentSeasonReward : arena->lastSeasonReward));
  // Nothing is left to claim when the reward was received or its amount is below 1.
  if (m_pMiiAcceptReward && (received || arena->lastSeasonReward < 1)) m_pMiiAcceptReward->setEnabled(false);
  if (m_pTtfRemainTime)
    m_pTtfRemainTime->setString(text("challengeRemainTime") + ": " + std::to_string(arena->currentSeasonRemainingDays) +
                                text("day"));
}

void CArenaRankLayer::genPlayerList() {
  // The container is created once and kept; its old rows are removed before new ones are laid out,
  // so repeated calls do not stack rows.
  if (!m_view.container) m_view.container = eng::Layer::create();
  m_view.container->removeAllChildrenWithCleanup(true);
  m_view.rows = CRankLayer::arenaRows(this);
  CRankLayer::layOut(this, kViewPos, m_view, CRankLayer::rowStep());
}

void CArenaRankLayer::switchMenus(bool enabled) {
  if (m_pMenu) m_pMenu->setEnabled(enabled);
  if (auto* frame = dynamic_cast<IArenaFrame*>(getParent())) frame->setMenuEnable(enabled);
}

void CArenaRankLayer::ask(int answer, int operation, bool ranking) {
  // One request at a time: nothing is sent while the spinner is up.
  if (m_popups.spinnerShown() || !CRequestTickets<int>::roomFor("CArenaRankLayer")) return;
  CProtocolClient* client = CProtocolClient::sharedProtocolClient();
  // The operation comes in as an int because it belongs to one of two enums; ranking decides which
  // enum it is cast to and which call sends it.
  const CRequestLedger::Ticket ticket = ranking ? client->rankOpt(static_cast<pb::PBRankingOperation>(operation))
                                                : client->arenaOpt(static_cast<pb::PBArenaOperation>(operation));
  // The spinner appears only for a ticket that was kept, since takeAnswer can remove it only for
  // such a ticket.
  if (m_asks.keep(ticket, answer)) m_popups.showSpinner();
}

std::optional<int> CArenaRankLayer::takeAnswer(CRequestLedger::Ticket ticket) {
  std::optional<int> answer = m_asks.take(ticket);
  // A ticket of another screen leaves the spinner standing.
  if (answer) cfRemoveWaitingLayer(0);
  return answer;
}

void CArenaRankLayer::cfRemoveWaitingLayer(float) {
  if (m_popups.spinnerShown()) m_popups.removeSpinner();
}

void CArenaRankLayer::acceptRewardCallback(eng::Ref*) {
  ask(pb::RECEIVE_SEASON_REWARD_RESPONSE, pb::RECEIVE_SEASON_REWARD, false);
}

// ---- scene-file hooks ----

void CArenaRankLayer::onEnter() {
  eng::Layer::onEnter();
  // The time-out gives up what the spinner waited for: its late answer changes nothing.
  m_popups.givesUp(m_asks);
  if (heldRows() > 0)
    genPlayerList();
  else
    ask(pb::RANKINGS_ARENA_RESPONSE, pb::GET_ARENA_RANKINGS, true);
  CTools::scaleChild(this);
}

void CArenaRankLayer::onNodeLoaded(eng::Node*, eng::NodeLoader*) {
  if (!isWellFormed()) return;
  updateArenaInfo(static_cast<_ArenaInfo*>(CPbModel::sharedPbModel()->getData(CPbModel::MODEL_ARENA_INFO)));
}

CArenaRankLayer::Callbacks CArenaRankLayer::callbacks() { return {ENG_SEL(CArenaRankLayer::acceptRewardCallback)}; }

void CArenaRankLayer::bindMembers(eng::MemberBinder& b) {
  b.bind("m_pMenu", m_pMenu, __LINE__) || b.bind("m_pTtfRank", m_pTtfRank, __LINE__) ||
      b.bind("m_pTtfReward", m_pTtfReward, __LINE__) || b.bind("m_pTtfRemainTime", m_pTtfRemainTime, __LINE__) ||
      b.bind("m_pMiiAcceptReward", m_pMiiAcceptReward, __LINE__);
}
