#pragma once
// The status bar of the home and the adventure map: the player's head picture (the button of the
// character sheet), nickname, corporation line, level, gold and ingots, and a shop button. It
// shows the player record as it is when the frame enters.
#include "CUiTools.h"
#include "IFrameHooks.h"

class CRotateLoadingLayer;

class CUserFrameLayer : public eng::Layer,
                        public eng::SelectorResolver,
                        public eng::MemberAssigner,
                        public eng::NodeLoadedListener,
                        public IGuideFrame {
public:
  static constexpr const char* DEFAULT_HEAD = "equip/tjzb0000.png";
  static constexpr float POLL_SECONDS = 0.2f;
  // The level, gold and ingot texts are each at most this long, in bytes.
  static constexpr size_t VALUE_TEXT_MAX = 31;

  static CUserFrameLayer* create();
  ~CUserFrameLayer() override;

  void setMenuEnable(bool enable) override;
  void restoreState() override;
  void updateGuideState() override;

  void shopCallback(eng::Ref* sender);
  void playerCallback(eng::Ref* sender);

  void showWaitingLayer();
  void cfRemoveWaitingLayer(float elapsed);
  void cfCheckEquip(float elapsed);

  void onEnter() override;
  eng::MenuHandler onResolveCCBCCMenuItemSelector(eng::Ref* target, const char* name) override;
  eng::ControlHandler onResolveCCBCCControlSelector(eng::Ref* target, const char* name) override;
  bool onAssignCCBMemberVariable(eng::Ref* target, const char* name, eng::Node* node) override;
  void onNodeLoaded(eng::Node* node, eng::NodeLoader* loader) override;

private:
  void showPlayer();
  void showHead();
  void openPersonalInfo();

  eng::Label* m_lUserName = nullptr;
  eng::Label* m_lCorporationName = nullptr;
  eng::Label* m_lLevel = nullptr;
  eng::Label* m_lCoin = nullptr;
  eng::Label* m_lVcoin = nullptr;
  eng::Menu* m_pMenu = nullptr;
  eng::MenuItemImage* m_pMiiHead = nullptr;
  CRotateLoadingLayer* m_pWaitingLayer = nullptr;
};

class CUserFrameLayerLoader : public CUiLoader<CUserFrameLayerLoader, CUserFrameLayer> {};
