#pragma once
// The arena: a frame with two tabs, the arena itself (rivals, record, fights) and the season's
// ranking with its reward. The frame is the arena's only observer: the tabs send their requests
// and keep their tickets, and the frame acts on each answer only when the tab that sent its
// request still waits for it (its ticket), then calls into that tab; an accepted fight opens the
// battle scene, and the frame and its tabs enter again when it is popped. Opened from the home's
// arena button ("CArenaBgLayer").
#include "CSpinnerDialog.h"
#include "CUiScreen.h"
#include "IFrameHooks.h"
#include "IObserver.h"

class CArenaLayer;
class CArenaRankLayer;

class CArenaBgLayer : public CUiScreen<CArenaBgLayer>, public IObserver, public IArenaFrame {
public:
  static constexpr const char* CCBI = "ccbi/CArenaBgLayer.ccbi";
  static constexpr int ARENA_GUIDE = 8;

  // Pushes the arena as a display scene of its own; null (logged) when it cannot be read.
  static CArenaBgLayer* open(const char* caller);

  bool expectAnswer(int payloadType) override;
  void setMenuEnable(bool enable) override;

  // ---- buttons ----
  void arenaCallback(eng::Ref* sender);
  void rankCallback(eng::Ref* sender);
  void returnCallback(eng::Ref* sender);

  // ---- replies and connection events ----
  void update(PBResponseCode code, PBPayloadType payloadType) override;
  void notify(int code) override;
  void cfUpdate(float elapsed);
  void cfNotify(float elapsed);

  // ---- what the frame shows (tests, the runner) ----
  CArenaLayer* arenaTab() const { return m_pArena; }
  CArenaRankLayer* rankTab() const { return m_pRank; }
  CDialogLayer* dialog() const { return m_popups.dialog(); }
  size_t unanswered() const;
  void giveUpAnswers() override;

  void onEnter() override;
  void onExit() override;
  void bindMembers(eng::MemberBinder& binder);
  static Callbacks callbacks();
  void onNodeLoaded(eng::Node* node, eng::NodeLoader* loader) override;

private:
  void act(int payloadType);
  void fightAccepted();
  void creditReward(bool season);
  void markTab(bool arena);

  eng::Retained<eng::Menu> m_pMenu;
  eng::Retained<eng::MenuItemImage> m_pMiiArena;
  eng::Retained<eng::MenuItemImage> m_pMiiArenaRank;
  eng::Retained<eng::SpriteNode> m_pTopBtnBg;

  CArenaLayer* m_pArena = nullptr;    // a child once read
  CArenaRankLayer* m_pRank = nullptr;  // a child from its first choice on
  CReplyInbox m_replies;
  CSpinnerDialog m_popups{this, CSpinnerDialog::menuOf(m_pMenu)};
};

class CArenaBgLayerLoader : public CUiLoader<CArenaBgLayerLoader, CArenaBgLayer> {};
