/*
 * Declares a panel that is both a child and a parent: it sits on a frame, and through IMenuSwitch
 * it lets a panel laid over it switch its menu off and on. Button taps arrive through the selector
 * resolver, and the scene file fills the menu and switch pointers through the assigner. Logging
 * out is spread over delayed steps, one bound to the panel and one static.
 */
#pragma once
// The settings panel, a child of the function frame: the three user switches (music, sound
// effects, vibration), the gift-code, profile-change and about panels, and logging out.
#include "CUiTools.h"
#include "IFrameHooks.h"

class CSetLayer : public eng::Layer,
                  public eng::SelectorResolver,
                  public eng::MemberAssigner,
                  public eng::NodeLoadedListener,
                  public IMenuSwitch {
public:
  static constexpr const char* CCBI = "ccbi/CSetLayer.ccbi";
  static constexpr float LOGOUT_DELAY = 0.5f;
  static constexpr float LOGIN_FADE = 1.0f;
  static constexpr float RECONNECT_DELAY = 1.0f;

  static CSetLayer* create();
  ~CSetLayer() override;

  void setMenuEnable(bool enable) override;

  void musicCallback(eng::Ref* sender);
  void soundCallback(eng::Ref* sender);
  void vibrateCallback(eng::Ref* sender);
  void giftCallback(eng::Ref* sender);
  void modifyCallback(eng::Ref* sender);
  void aboutCallback(eng::Ref* sender);
  void logoutCallback(eng::Ref* sender);
  void closeCallback(eng::Ref* sender);
  // A share button that no scene file reaches.
  void shareCallback(eng::Ref* sender);

  // A member function, so the panel must still exist when the delayed call comes.
  void back2Login(float elapsed);
  // Static, so it can run when the panel is already gone, and it can't touch the menu or the
  // switches.
  static void cfConnectServ(float elapsed);

  void onEnter() override;
  eng::MenuHandler onResolveCCBCCMenuItemSelector(eng::Ref* target, const char* name) override;
  eng::ControlHandler onResolveCCBCCControlSelector(eng::Ref* target, const char* name) override;
  bool onAssignCCBMemberVariable(eng::Ref* target, const char* name, eng::Node* node) override;
  void onNodeLoaded(eng::Node* node, eng::NodeLoader* loader) override;

private:
  // The class name and the loader belong together: the loader has to build the class that the name
  // stands for in the scene file at path.
  void openSubPanel(const char* caller, const char* path, const char* className, eng::NodeLoader* loader);

  // Null until the scene file assigns them, so code that can run earlier must test them.
  eng::Menu* m_pMenu = nullptr;
  eng::MenuItemImage* m_pMiiMusic = nullptr;
  eng::MenuItemImage* m_pMiiSound = nullptr;
  eng::MenuItemImage* m_pMiiVibrate = nullptr;
};

class CSetLayerLoader : public CUiLoader<CSetLayerLoader, CSetLayer> {};
