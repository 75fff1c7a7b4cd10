#pragma once
// The settings panel, a child of the function frame: the three user switches (music, sound
// effects, vibration), the gift-code, profile-change and about panels, and logging out.
#include "CUiScreen.h"
#include "IFrameHooks.h"

class CSetLayer : public CUiScreen<CSetLayer>,
                  public IMenuSwitch {
public:
  static constexpr const char* CCBI = "ccbi/CSetLayer.ccbi";
  static constexpr float LOGOUT_DELAY = 0.5f;
  static constexpr float LOGIN_FADE = 1.0f;
  static constexpr float RECONNECT_DELAY = 1.0f;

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

  void back2Login(float elapsed);
  static void cfConnectServ(float elapsed);

  void onEnter() override;
  void bindMembers(eng::MemberBinder& binder);
  static Callbacks callbacks();
  void onNodeLoaded(eng::Node* node, eng::NodeLoader* loader) override;

private:
  void openSubPanel(const char* caller, const char* path, const char* className, eng::NodeLoader* loader);

  eng::Retained<eng::Menu> m_pMenu;
  eng::Retained<eng::MenuItemImage> m_pMiiMusic;
  eng::Retained<eng::MenuItemImage> m_pMiiSound;
  eng::Retained<eng::MenuItemImage> m_pMiiVibrate;
};

class CSetLayerLoader : public CUiLoader<CSetLayerLoader, CSetLayer> {};
