#pragma once
// The drop-down panel of social features on the home and the adventure map: a toggle slides a
// panel of three buttons (mail, corporation, friends) down or up. Mail is pushed as a scene, the
// friends panel slides in from the right as a child of the frame, and the corporation button only
// says the feature is coming.
#include "CSpinnerDialog.h"
#include "CUiScreen.h"
#include "IFrameHooks.h"

class CSocialFrameLayer : public CUiScreen<CSocialFrameLayer>,
                          public IGuideFrame,
                          public IWhisperOpener {
public:
  static constexpr int FRIEND_TAG = 105;
  static constexpr float SLIDE_SECONDS = 0.5f;
  static constexpr float SLIDE_DISTANCE = 140.0f;
  static constexpr float FRIEND_SLIDE_SECONDS = 0.75f;

  void setMenuEnable(bool enable) override;
  void restoreState() override;
  void updateGuideState() override;
  // Hands a whisper request of the friends panel to the screen that holds the frame.
  void onPrivateMessage(const std::string& nickName) override;
  // Shows the buttons below the toggle's line and hides those above it (every frame of a slide).
  void checkIsNeedDisplay(float elapsed = 0);
  void animationEnd();
  bool isOpen() const { return m_bOpen; }

  void socialCallback(eng::Ref* sender);
  void emailCallback(eng::Ref* sender);
  void corporationCallback(eng::Ref* sender);
  void friendCallback(eng::Ref* sender);

  void onEnter() override;
  void bindMembers(eng::MemberBinder& binder);
  static Callbacks callbacks();
  void onNodeLoaded(eng::Node* node, eng::NodeLoader* loader) override;

private:
  IFrameHolder* holder() const;

  eng::Retained<eng::MenuItemImage> m_mSocial;
  eng::Retained<eng::MenuItemImage> m_mEmail;
  eng::Retained<eng::MenuItemImage> m_mCorporation;
  eng::Retained<eng::MenuItemImage> m_mFriend;
  eng::Retained<eng::Menu> m_mMainMenu;
  eng::Retained<eng::Menu> m_mSubMenu;
  eng::Retained<eng::SpriteNode> m_sEmailExclamation;
  eng::Retained<eng::SpriteNode> m_sCorporationExclamation;
  eng::Retained<eng::SpriteNode> m_sFriendExclamation;
  eng::Retained<eng::Layer> m_lSocialLayer;
  bool m_bOpen = false;
  // The dialog locks the menus of the screen under the frame.
  CSpinnerDialog m_popups{this, [this](bool enabled) {
    if (IFrameHolder* screen = holder()) screen->setMenuEnable(enabled);
  }};
};

class CSocialFrameLayerLoader : public CUiLoader<CSocialFrameLayerLoader, CSocialFrameLayer> {};
