#pragma once
// The search tab of the friends panel: a nickname box and a search button, the players found (an
// empty keyword finds the players in the game now) and a button that sends a friend application
// to the selected player after three local checks (not oneself, a player who takes applications,
// not a friend already). The result belongs to one panel: it is erased when the tab goes.
#include <cstdint>

#include "CFriendTabList.h"
#include "CSpinnerDialog.h"
#include "CUiScreen.h"
#include "IFrameHooks.h"
#include "IFriendPanel.h"

class CFriendAddLayer : public CUiScreen<CFriendAddLayer>, public IPlayerItemOwner {
public:
  static constexpr const char* CCBI = "ccbi/CFriendAddLayer.ccbi";
  static constexpr int NICKNAME_CHARS = 7;

  ~CFriendAddLayer() override;

  // ---- what the panel calls ----
  void onShow();
  void updateList();
  void cfRemoveWaitingLayer(float elapsed);
  // Makes the nickname box once.
  void genEditBoxNickname();
  eng::EditBox* getEditBoxNickname() const { return m_pEditBoxNickname; }
  // The box's placeholder and text emptied (the panel closing).
  void clearNickname();
  void onPlayerItemSelected(CPlayerItemButtonLayer* row) override;

  // ---- buttons ----
  void helpCallback(eng::Ref* sender);
  void searchCallback(eng::Ref* sender);
  void addFriendCallback(eng::Ref* sender);
  void cfRemoveDialog(eng::Ref* sender);

  // The refusal text key of an application to the player (oneself, a player who takes none, a
  // friend already; the first that applies), or null when it may be sent.
  static const char* refusalFor(const _BriefPlayerInfo& target);

  int getSelection() const { return m_list.selection(); }
  const CPlayerRows& rows() const { return m_list.rows(); }
  bool isWaiting() const { return m_popups.spinnerShown(); }

  void onEnter() override;
  void bindMembers(eng::MemberBinder& binder);
  static Callbacks callbacks();

private:
  void search(const std::string& keyword);
  void lockMenus(bool enabled);

  eng::Retained<eng::Menu> m_pMenu;
  eng::Retained<eng::SpriteNode> m_pFriendTitle;
  eng::EditBox* m_pEditBoxNickname = nullptr;  // a child once made
  CFriendTabList m_list{this, {IFriendPanel::SHEET, "friend_list_item.png", "friend_list_item_s.png", nullptr, 110.0f,
                               eng::Size(232, 110), true}};
  CSpinnerDialog m_popups{this, [this](bool enabled) { lockMenus(enabled); }};
};

class CFriendAddLayerLoader : public CUiLoader<CFriendAddLayerLoader, CFriendAddLayer> {};
