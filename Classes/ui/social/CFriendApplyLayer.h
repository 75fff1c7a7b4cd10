#pragma once
// The applications tab of the friends panel: the friend applications other players sent to the
// player, with buttons to approve, refuse or ignore the selected one. The applications live in
// the game state across panels (notifications add to them); the tab asks the server only while it
// holds none. Answers go through the panel, which calls procResp with the applier the request
// named.
#include <cstdint>

#include "CFriendTabList.h"
#include "CSpinnerDialog.h"
#include "CUiScreen.h"
#include "IFrameHooks.h"
#include "IFriendPanel.h"

class CFriendApplyLayer : public CUiScreen<CFriendApplyLayer>, public IPlayerItemOwner {
public:
  static constexpr const char* CCBI = "ccbi/CFriendApplyLayer.ccbi";

  // ---- what the panel calls ----
  void onShow();
  void updateList();
  // Applies the answer given to the application of that applier.
  void procResp(int64_t applierId, int answer);
  void cfRemoveWaitingLayer(float elapsed);
  void onPlayerItemSelected(CPlayerItemButtonLayer* row) override;

  // ---- buttons ----
  void helpCallback(eng::Ref* sender);
  void agreeCallback(eng::Ref* sender);
  void rejectCallback(eng::Ref* sender);
  void ignoreCallback(eng::Ref* sender);

  int getSelection() const { return m_list.selection(); }
  const CPlayerRows& rows() const { return m_list.rows(); }
  bool isWaiting() const { return m_popups.spinnerShown(); }

  void onEnter() override;
  void bindMembers(eng::MemberBinder& binder);
  static Callbacks callbacks();

private:
  void procRequest(int answer);
  void lockMenus(bool enabled);

  eng::Retained<eng::Menu> m_pMenu;
  eng::Retained<eng::SpriteNode> m_pFriendTitle;
  CFriendTabList m_list{this, {IFriendPanel::SHEET, "friend_list_item.png", "friend_list_item_s.png", "friend_list_item_d.png", 175.0f,
                               eng::Size(232, 175), false}};
  CSpinnerDialog m_popups{this, [this](bool enabled) { lockMenus(enabled); }};
};

class CFriendApplyLayerLoader : public CUiLoader<CFriendApplyLayerLoader, CFriendApplyLayer> {};
