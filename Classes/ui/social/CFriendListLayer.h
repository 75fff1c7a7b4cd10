#pragma once
// The friend list, the first tab of the friends panel: the player's friends (online ones first)
// with how many are online, the friend fights used today, the player's own two switches (friend
// applications, friend fights) with buttons to toggle them, and buttons to fight, delete, whisper
// to or mail the selected friend. The selected friend shows on the panel's card. The tab sends
// its requests through the panel, which answers them and calls back (updateList, updateState,
// deleteFriend); the first page of friends is asked when the panel opens (under the spinner when
// none is held, else behind the friends held), the panel asks the pages after it.
#include <cstdint>

#include "CCardListListeners.h"
#include "CFriendTabList.h"
#include "CSpinnerDialog.h"
#include "CUiScreen.h"
#include "IFrameHooks.h"
#include "IFriendPanel.h"

struct _BriefPlayerInfo;

class CFriendListLayer : public CUiScreen<CFriendListLayer>, public IPlayerItemOwner, public ICardListListener {
public:
  static constexpr const char* CCBI = "ccbi/CFriendListLayer.ccbi";
  static constexpr const char* ONLINE_FRAME = "friend_list_item.png";
  static constexpr const char* SELECTED_FRAME = "friend_list_item_s.png";
  static constexpr const char* OFFLINE_FRAME = "friend_list_item_d.png";

  // Moves a card (owned from then on) to the end of the friend list and counts it, creating the
  // list and the count when absent; a friend held already is not counted twice.
  static void addFriend(_BriefPlayerInfo* card);

  // ---- what the panel calls ----
  void onShow();
  // Drawn again from the game state; updateList also takes the spinner away.
  void updateList();
  void redraw();
  void updateState();
  // Applies the deletion of the friend with that id (the one the request named).
  void deleteFriend(int64_t playerId);
  void cfRemoveWaitingLayer(float elapsed);
  void setMenuEnable(bool enable);
  void onPlayerItemSelected(CPlayerItemButtonLayer* row) override;
  // An answer no request of the panel waited for dropped friends: the rows are drawn again.
  void onCardListReplaced(int slot) override;

  // ---- buttons and the question ----
  void helpCallback(eng::Ref* sender);
  void battleCallback(eng::Ref* sender);
  void switchBattleCallback(eng::Ref* sender);
  void switchAddFriendCallback(eng::Ref* sender);
  void deleteFriendCallback(eng::Ref* sender);
  void privateTalkCallback(eng::Ref* sender);
  void emailCallback(eng::Ref* sender);
  void cfConfirmDelete(eng::Ref* sender);
  void cfRemoveDialog(eng::Ref* sender);
  void showWaitingLayer();

  // What the tab shows (tests, the runner).
  int getSelection() const { return m_list.selection(); }
  const CPlayerRows& rows() const { return m_list.rows(); }
  bool isWaiting() const { return m_popups.spinnerShown(); }

  ~CFriendListLayer() override;
  void onEnter() override;
  void onExit() override;
  void bindMembers(eng::MemberBinder& binder);
  static Callbacks callbacks();
  void onNodeLoaded(eng::Node* node, eng::NodeLoader* loader) override;

private:
  IFriendPanel* panel() const;
  void genPlayerList();
  void lockMenus(bool enabled);
  void toggleSwitch(int operation, bool current);

  eng::Retained<eng::Menu> m_pMenu;
  eng::Retained<eng::SpriteNode> m_pFriendTitle;
  eng::Retained<eng::Label> m_pTtfOlCount;
  eng::Retained<eng::Label> m_pTtfBattleCount;
  eng::Retained<eng::SpriteNode> m_pBattleSwitch;
  eng::Retained<eng::SpriteNode> m_pAddFriendSwitch;
  eng::Retained<eng::MenuItemImage> m_pMiiBattle;

  CFriendTabList m_list{this, {IFriendPanel::SHEET, ONLINE_FRAME, SELECTED_FRAME, nullptr, 175.0f, eng::Size(232, 175), false}};
  CSpinnerDialog m_popups{this, [this](bool enabled) { lockMenus(enabled); }};
  CDialogLayer* m_pDialog = nullptr;  // the open question, a child while shown
  int64_t m_llAskedFriendId = 0;      // the friend the delete question asks about
  bool m_bAsked = false;              // the first page was asked on this opening
};

class CFriendListLayerLoader : public CUiLoader<CFriendListLayerLoader, CFriendListLayer> {};
