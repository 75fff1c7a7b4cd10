#pragma once
// The arena's second tab: the season's ranking (the same list the rankings screen shows, asked
// for once while it holds no rows), the player's season rank, the season reward with its claim
// button and the days left in the season. Like the arena tab it sends requests but is no
// observer: the arena frame hears the answers and calls back. At most CRankLayer::ROWS_MAX rows.
#include <vector>

#include "CRankLayer.h"
#include "CRequestTickets.h"
#include "CSpinnerDialog.h"
#include "CUiScreen.h"

struct _ArenaInfo;

class CArenaRankLayer : public CUiScreen<CArenaRankLayer> {
public:
  static constexpr const char* CCBI = "ccbi/CArenaRankLayer.ccbi";

  // ---- what the arena frame calls ----
  void updateArenaInfo(_ArenaInfo* arena);
  void genPlayerList();
  void cfRemoveWaitingLayer(float elapsed);
  // The reply with this ticket, when it answers a request of this tab still waited for: the
  // spinner goes and the answer type asked for is returned; none otherwise.
  std::optional<int> takeAnswer(CRequestLedger::Ticket ticket);
  void onConnectionEvent(int code) { m_asks.onConnectionEvent(code); }
  void giveUpAnswers() { m_asks.giveUp(); }
  size_t unanswered() const { return m_asks.size(); }

  void acceptRewardCallback(eng::Ref* sender);

  // ---- what the tab shows (tests, the runner) ----
  const std::vector<eng::Node*>& rows() const { return m_view.rows; }
  eng::ScrollView* scrollView() const { return m_view.scroll; }
  bool isWaiting() const { return m_popups.spinnerShown(); }

  void onEnter() override;
  void bindMembers(eng::MemberBinder& binder);
  static Callbacks callbacks();
  void onNodeLoaded(eng::Node* node, eng::NodeLoader* loader) override;

private:
  void ask(int answer, int operation, bool ranking);

  eng::Retained<eng::Menu> m_pMenu;
  eng::Retained<eng::Label> m_pTtfRank, m_pTtfReward, m_pTtfRemainTime;
  eng::Retained<eng::MenuItemImage> m_pMiiAcceptReward;

  CRankLayer::TabView m_view;
  CRequestTickets<int> m_asks;  // the answer type each request waits for
  // The tab's menu and the frame's tab buttons.
  void switchMenus(bool enabled);
  CSpinnerDialog m_popups{this, [this](bool enabled) { switchMenus(enabled); }};
};

class CArenaRankLayerLoader : public CUiLoader<CArenaRankLayerLoader, CArenaRankLayer> {};
