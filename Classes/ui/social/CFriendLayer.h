#pragma once
// The friends panel: three tabs (the friend list, the player search, the applications received)
// beside a card of the player selected in the tab shown (nickname, level, five stats, first skill,
// the worn equipment's icons and a paper-doll figure), and a close button. It slides in from the
// right over the screen that holds the social frame and is the only observer of the connection
// while it is open: the tabs send their requests through it, it answers them and tells the tab
// what to redraw. It also starts a friend fight's battle, opens the mail composer for a friend and
// hands a whisper to the chat ticker of the screen below.
//
// Every request is kept under its ticket with what its answer acts on (the friend deleted, the
// applier answered, the switch value asked, the page asked and the friends held then), so an
// answer acts on its own request, whatever row is selected when it comes. Paging stops when a page adds no friend or the
// pages asked cover the total.
#include <array>
#include <cstdint>
#include <string>

#include "CRequestTickets.h"
#include "CSpinnerDialog.h"
#include "CUiScreen.h"
#include "IFrameHooks.h"
#include "IFriendPanel.h"
#include "IObserver.h"

class CFriendAddLayer;
class CFriendApplyLayer;
class CFriendListLayer;
class CPlayerPose;
struct _BriefPlayerInfo;
struct _EquipmentDataCfg;

class CFriendLayer : public CUiScreen<CFriendLayer>,
                     public IObserver,
                     public virtual IMenuSwitch,
                     public IClosingPanel,
                     public IFriendPanel {
public:
  static constexpr const char* CCBI = "ccbi/CFriendLayer.ccbi";
  static constexpr const char* SHEET = IFriendPanel::SHEET;
  static constexpr int SLOT_COUNT = 6;
  static constexpr int PAGE_SIZE = 10;
  static constexpr int COMPOSER_Z = 302;
  static constexpr float SLIDE_SECONDS = 0.75f;
  static constexpr int FIGHT = IFriendPanel::FIGHT;

  using Ask = IFriendPanel::Ask;

  bool sendRequest(const Ask& ask) override;

  // ---- the card ----
  void setPlayerInfo(const _BriefPlayerInfo* player) override;
  void initPlayerInfo() override;
  void showEquipment(int slot, const _EquipmentDataCfg* row);

  // ---- what the tabs and the composer call ----
  void onPrivateMessage(const std::string& nickName) override;
  void onEmailSelected(const std::string& nickName) override;
  void updateFriendList() override;
  void giveUpTab(int tab) override;
  CFriendListLayer* getFriendListLayer() const { return m_pFriendList; }
  CFriendAddLayer* getFriendAddLayer() const { return m_pFriendAdd; }
  CFriendApplyLayer* getFriendApplyLayer() const { return m_pFriendApply; }
  // The panel's buttons and the friend list tab's.
  void setMenuEnable(bool enable) override;
  // The panel's own buttons only (a tab's spinner locks them with its own).
  void setPanelMenuEnable(bool enable) override;

  // ---- buttons ----
  void hideCallback(eng::Ref* sender);
  void friendListCallback(eng::Ref* sender);
  void addFriendCallback(eng::Ref* sender);
  void applyListCallback(eng::Ref* sender);

  // ---- the connection ----
  void update(PBResponseCode code, PBPayloadType payloadType) override;
  void notify(int code) override;
  void cfUpdate(float elapsed);
  void cfApplyNotify(float elapsed);
  void cfApplyResultNotify(float elapsed);
  void cfNotify(float elapsed);
  void cfRemoveSelf();

  // What the panel shows (tests, the runner).
  size_t pendingCount() const { return m_pending.size(); }
  CPlayerPose* pose() const { return m_pPlayerPose; }
  eng::SpriteNode* slotIcon(int slot) const;
  eng::Label* slotText(int slot) const;
  bool closing() const override { return m_bClosing; }

  void onEnter() override;
  void onExit() override;
  void bindMembers(eng::MemberBinder& binder);
  static Callbacks callbacks();
  void onNodeLoaded(eng::Node* node, eng::NodeLoader* loader) override;

private:
  enum Tab { TAB_LIST = 0, TAB_ADD = 1, TAB_APPLY = 2 };
  void showTab(Tab tab);
  // Shows the tab, read on its first showing.
  template <class T>
  void showOrRead(T*& tab, Tab which, const char* caller, const char* file, const char* className);
  void finish(const CReplyInbox::Reply& reply);
  void refused(int code, const Ask& ask);
  void removeTabSpinners();
  // 0 the friend list, 1 the search, 2 the applications (the tabs' order of Tab).
  void removeTabSpinner(int tab);
  void friendListAnswered(const Ask& ask);
  void switchAnswered(const Ask& ask);
  void applicationSent(const Ask& ask);
  void fightAnswered(const Ask& ask);
  IFrameHolder* screenBelow() const;

  eng::Retained<eng::Menu> m_mMenu;
  eng::Retained<eng::MenuItemImage> m_pMiiFriendList;
  eng::Retained<eng::MenuItemImage> m_pMiiAddFriend;
  eng::Retained<eng::MenuItemImage> m_pMiiApplyList;
  eng::Retained<eng::Label> m_pTtfPlayerName;
  eng::Retained<eng::Label> m_pTtfPlayerLevel;
  eng::Retained<eng::Label> m_pTtfPlayerHp;
  eng::Retained<eng::Label> m_pTtfPlayerMp;
  eng::Retained<eng::Label> m_pTtfPlayerAtk;
  eng::Retained<eng::Label> m_pTtfPlayerDef;
  eng::Retained<eng::Label> m_pTtfPlayerAg;
  eng::Retained<CPlayerPose> m_pPlayerPose;
  std::array<eng::Retained<eng::SpriteNode>, SLOT_COUNT> m_arrSlotIcons;
  std::array<eng::Retained<eng::Label>, SLOT_COUNT> m_arrSlotTexts;
  eng::Retained<eng::Label> m_pTtfFurySkillName;

  CFriendListLayer* m_pFriendList = nullptr;  // children of the panel, kept for its life
  CFriendAddLayer* m_pFriendAdd = nullptr;
  CFriendApplyLayer* m_pFriendApply = nullptr;
  CSpinnerDialog m_popups{this, CSpinnerDialog::menuOf(m_mMenu)};
  CRequestTickets<Ask> m_pending;
  CReplyInbox m_replies;
  bool m_bClosing = false;
};

class CFriendLayerLoader : public CUiLoader<CFriendLayerLoader, CFriendLayer> {};
