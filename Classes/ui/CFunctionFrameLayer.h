#pragma once
// The slide-out bar of secondary features on the home and the adventure map: a toggle opens or
// closes a bar of eight buttons (creature team, quests, bag, card, handbook, achievements,
// rankings, settings). Every feature but the settings is pushed as a scene of its own; the
// settings panel is added to the frame. Guides 2 and 7 lead through it.
#include "CUiTools.h"
#include "IFrameHooks.h"

class CFunctionFrameLayer : public eng::Layer,
                            public eng::SelectorResolver,
                            public eng::MemberAssigner,
                            public eng::NodeLoadedListener,
                            public IGuideFrame {
public:
  static constexpr float SLIDE_SECONDS = 0.75f;

  static CFunctionFrameLayer* create();
  ~CFunctionFrameLayer() override;

  void setMenuEnable(bool enable) override;
  void restoreState() override;
  void updateGuideState() override;
  // The end of a slide: the toggle works again, the feature buttons only while the bar is open.
  void animationEnd();
  bool isOpen() const { return m_bOpen; }

  void menuCallback(eng::Ref* sender);
  void spriteCallback(eng::Ref* sender);
  void missionCallback(eng::Ref* sender);
  void packageCallback(eng::Ref* sender);
  void cardCallback(eng::Ref* sender);
  void illustratedCallback(eng::Ref* sender);
  void achievementCallback(eng::Ref* sender);
  void rankCallback(eng::Ref* sender);
  void setCallback(eng::Ref* sender);

  void onEnter() override;
  eng::MenuHandler onResolveCCBCCMenuItemSelector(eng::Ref* target, const char* name) override;
  eng::ControlHandler onResolveCCBCCControlSelector(eng::Ref* target, const char* name) override;
  bool onAssignCCBMemberVariable(eng::Ref* target, const char* name, eng::Node* node) override;
  void onNodeLoaded(eng::Node* node, eng::NodeLoader* loader) override;

private:
  IFrameHolder* holder() const;
  void pointAt(eng::Node* button);
  // Guide 7: only the creature-team button, with the holder's hand on it.
  void applyTeamGuideLook();
  void openFeature(const char* caller, const char* path, const char* loaderName, int tag);

  eng::MenuItemImage* m_mMenu = nullptr;
  eng::MenuItemImage* m_mSprite = nullptr;
  eng::MenuItemImage* m_mMission = nullptr;
  eng::MenuItemImage* m_mPackage = nullptr;
  eng::MenuItemImage* m_mCard = nullptr;
  eng::MenuItemImage* m_mIllustrated = nullptr;
  eng::MenuItemImage* m_mAchievement = nullptr;
  eng::MenuItemImage* m_mRank = nullptr;
  eng::MenuItemImage* m_mSet = nullptr;
  eng::Menu* m_mMainMenu = nullptr;
  eng::Menu* m_mSubMenu = nullptr;
  eng::SpriteNode* m_sBg = nullptr;
  eng::Layer* m_lButtonLayer = nullptr;
  bool m_bOpen = false;
};

class CFunctionFrameLayerLoader : public CUiLoader<CFunctionFrameLayerLoader, CFunctionFrameLayer> {};
