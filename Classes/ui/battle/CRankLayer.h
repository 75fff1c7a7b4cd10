#pragma once
// The rankings: five tabs (arena, level, wealth, experience, handbook), each a list of rows the
// server computes. A tab asks for its list once, when the game state holds no rows for it, and
// builds its rows from the held list otherwise; the lists stay in the game state until logout,
// so a ranking is fetched at most once while it holds rows. A tab builds at most ROWS_MAX rows
// however long the list. Opened from the home's function frame ("CRankLayer").
#include <array>
#include <vector>

#include "CPbModel.h"
#include "CRequestTickets.h"
#include "CSpinnerDialog.h"
#include "CUiScreen.h"
#include "IFrameHooks.h"
#include "IObserver.h"

class CRankLayer : public CUiScreen<CRankLayer>, public IObserver, public IMenuSwitch {
public:
  static constexpr const char* CCBI = "ccbi/CRankLayer.ccbi";
  enum Tab { TAB_ARENA = 0, TAB_LEVEL, TAB_WEALTH, TAB_EXPERIENCE, TAB_ILLUSTRATED, TAB_COUNT };
  // The most rows a tab builds.
  static constexpr int ROWS_MAX = 200;
  static constexpr float VIEW_WIDTH = 330.0f;
  static constexpr float VIEW_HEIGHT = 165.0f;
  static constexpr float ROW_GAP = 7.0f;
  static constexpr float ROW_X = 25.0f;

  // One list's rows, their container and its scroll view, made on the list's first build.
  struct TabView {
    std::vector<eng::Node*> rows;       // children of the container
    eng::Layer* container = nullptr;    // child of the scroll view
    eng::ScrollView* scroll = nullptr;  // child of the owner
  };
  // The arena ranking's rows for the owner, from the list held (at most ROWS_MAX).
  static std::vector<eng::Node*> arenaRows(eng::Node* owner);
  // The distance of two rows: the bar's untrimmed height and the gap.
  static float rowStep();
  // Lays the view's rows out from the top, one step apart, in a list no lower than the view; the
  // scroll view is made on the first call, at viewPos of the owner, showing the top.
  static void layOut(eng::Node* owner, const eng::Point& viewPos, TabView& view, float step);

  // ---- what the tabs show ----
  void genArenaList();
  void genLevelList();
  void genWealthList();
  void genExperienceList();
  void genIllustratedList();
  void setMenuEnable(bool enable) override;

  // ---- buttons ----
  void arenaCallback(eng::Ref* sender);
  void levelCallback(eng::Ref* sender);
  void wealthCallback(eng::Ref* sender);
  void experienceCallback(eng::Ref* sender);
  void illustratedCallback(eng::Ref* sender);
  void returnCallback(eng::Ref* sender);

  // ---- replies and connection events ----
  void update(PBResponseCode code, PBPayloadType payloadType) override;
  void notify(int code) override;
  void cfUpdate(float elapsed);
  void cfNotify(float elapsed);

  // ---- what the screen shows (tests, the runner) ----
  int shownTab() const { return m_iShownTab; }
  bool isBuilt(int tab) const { return view(tab).scroll != nullptr; }
  eng::ScrollView* scrollView(int tab) const { return view(tab).scroll; }
  const std::vector<eng::Node*>& rows(int tab) const { return view(tab).rows; }
  bool isWaiting() const { return m_popups.spinnerShown(); }

  void onEnter() override;
  void onExit() override;
  void bindMembers(eng::MemberBinder& binder);
  static Callbacks callbacks();
  void onNodeLoaded(eng::Node* node, eng::NodeLoader* loader) override;

private:
  const TabView& view(int tab) const { return m_views[static_cast<size_t>(tab < 0 || tab >= TAB_COUNT ? 0 : tab)]; }
  void chooseTab(int tab);
  void showTabLook(int tab);
  // Builds the tab from its held list, or asks for the list when none is held.
  void buildOrAsk(int tab);
  void ask(int tab);
  void buildTab(int tab);
  // The tab's rows from its held list (at most ROWS_MAX).
  std::vector<eng::Node*> makeRows(int tab);
  bool holdsRows(int tab) const;

  eng::Retained<eng::Menu> m_pMenu;
  std::array<eng::Retained<eng::MenuItemImage>, TAB_COUNT> m_arrButtons;
  std::array<eng::Retained<eng::Layer>, TAB_COUNT> m_arrBackgrounds;

  std::array<TabView, TAB_COUNT> m_views;
  int m_iShownTab = TAB_ARENA;
  CRequestLedger::Ticket m_waitingTicket = 0;  // the request the spinner waits for
  // The tab of each request out and not yet answered, a request whose spinner timed out too: its
  // list is still its tab's, built hidden.
  CRequestTickets<int> m_asks;
  CSpinnerDialog m_popups{this, CSpinnerDialog::menuOf(m_pMenu)};
  CReplyInbox m_replies;
};

class CRankLayerLoader : public CUiLoader<CRankLayerLoader, CRankLayer> {};
