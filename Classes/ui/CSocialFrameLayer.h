#pragma once
// The drop-down panel of social features on the home and the adventure map: a toggle slides a
// panel of three buttons (mail, corporation, friends) down or up. Mail is pushed as a scene, the
// friends panel slides in from the right as a child of the frame, and the corporation button only
// says the feature is coming.
#include "CUiTools.h"
#include "IFrameHooks.h"

class CDialogLayer;

class CSocialFrameLayer : public eng::Layer,
                          public eng::SelectorResolver,
                          public eng::MemberAssigner,
                          public eng::NodeLoadedListener,
                          public IGuideFrame {
public:
  static constexpr int FRIEND_TAG = 105;
  static constexpr float SLIDE_SECONDS = 0.5f;
  static constexpr float SLIDE_DISTANCE = 140.0f;
  static constexpr float FRIEND_SLIDE_SECONDS = 0.75f;

  static CSocialFrameLayer* create();
  ~CSocialFrameLayer() override;

  void setMenuEnable(bool enable) override;
  void restoreState() override;
  void updateGuideState() override;
  // Hands a whisper request of the friends panel to the screen that holds the frame.
  void onPrivateMessage(const std::string& nickName);
  // Shows the buttons below the toggle's line and hides those above it (every frame of a slide).
  void checkIsNeedDisplay(float elapsed = 0);
  void animationEnd();
  void cfRemoveDialog(eng::Ref* sender);
  bool isOpen() const { return m_bOpen; }

  void socialCallback(eng::Ref* sender);
  void emailCallback(eng::Ref* sender);
  void corporationCallback(eng::Ref* sender);
  void friendCallback(eng::Ref* sender);

  void onEnter() override;
  eng::MenuHandler onResolveCCBCCMenuItemSelector(eng::Ref* target, const char* name) override;
  eng::ControlHandler onResolveCCBCCControlSelector(eng::Ref* target, const char* name) override;
  bool onAssignCCBMemberVariable(eng::Ref* target, const char* name, eng::Node* node) override;
  void onNodeLoaded(eng::Node* node, eng::NodeLoader* loader) override;

private:
  IFrameHolder* holder() const;

  eng::MenuItemImage* m_mSocial = nullptr;
  eng::MenuItemImage* m_mEmail = nullptr;
  eng::MenuItemImage* m_mCorporation = nullptr;
  eng::MenuItemImage* m_mFriend = nullptr;
  eng::Menu* m_mMainMenu = nullptr;
  eng::Menu* m_mSubMenu = nullptr;
  eng::SpriteNode* m_sEmailExclamation = nullptr;
  eng::SpriteNode* m_sCorporationExclamation = nullptr;
  eng::SpriteNode* m_sFriendExclamation = nullptr;
  eng::Layer* m_lSocialLayer = nullptr;
  bool m_bOpen = false;
  CDialogLayer* m_pDialog = nullptr;
};

class CSocialFrameLayerLoader : public CUiLoader<CSocialFrameLayerLoader, CSocialFrameLayer> {};
