#pragma once
// The status bar of the home and the adventure map: the player's head picture (the button of the
// character sheet), nickname, corporation line, level, gold and ingots, and a shop button. It
// shows the player record held, and the new one when it is replaced.
#include "CPbModel.h"
#include "CUiScreen.h"
#include "IFrameHooks.h"

class CRotateLoadingLayer;

class CUserFrameLayer : public CUiScreen<CUserFrameLayer>,
                        public IGuideFrame,
                        public IPlayerRecordListener {
public:
  static constexpr const char* DEFAULT_HEAD = "equip/tjzb0000.png";
  static constexpr float POLL_SECONDS = 0.2f;
  // The level, gold and ingot texts are each at most this long, in bytes.
  static constexpr size_t VALUE_TEXT_MAX = 31;

  void setMenuEnable(bool enable) override;
  void restoreState() override;
  void updateGuideState() override;

  void shopCallback(eng::Ref* sender);
  void playerCallback(eng::Ref* sender);

  void showWaitingLayer();
  void cfRemoveWaitingLayer(float elapsed);
  void cfCheckEquip(float elapsed);

  // The labels follow the record while the frame is shown: a new record (the enter-game answer
  // of an automatic reconnect) redraws them all, a balance change the coins and ingots.
  void onPlayerRecordReplaced() override { showPlayer(); }
  void onBalancesChanged() override { showBalances(); }

  void onEnter() override;
  void onExit() override;
  void bindMembers(eng::MemberBinder& binder);
  static Callbacks callbacks();

private:
  void showPlayer();
  void showBalances();
  void showHead();
  void openPersonalInfo();

  eng::Retained<eng::Label> m_lUserName;
  eng::Retained<eng::Label> m_lCorporationName;
  eng::Retained<eng::Label> m_lLevel;
  eng::Retained<eng::Label> m_lCoin;
  eng::Retained<eng::Label> m_lVcoin;
  eng::Retained<eng::Menu> m_pMenu;
  eng::Retained<eng::MenuItemImage> m_pMiiHead;
  CRotateLoadingLayer* m_pWaitingLayer = nullptr;
};

class CUserFrameLayerLoader : public CUiLoader<CUserFrameLayerLoader, CUserFrameLayer> {};
