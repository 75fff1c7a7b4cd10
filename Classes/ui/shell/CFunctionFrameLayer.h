#pragma once
// The slide-out bar of secondary features on the home and the adventure map: a toggle opens or
// closes a bar of eight buttons (creature team, quests, bag, card, handbook, achievements,
// rankings, settings). Every feature but the settings is pushed as a scene of its own; the
// settings panel is added to the frame. Guides 2 and 7 lead through it.
#include "CUiScreen.h"
#include "IFrameHooks.h"

class CFunctionFrameLayer : public CUiScreen<CFunctionFrameLayer>,
                            public IGuideFrame {
public:
  static constexpr float SLIDE_SECONDS = 0.75f;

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
  void bindMembers(eng::MemberBinder& binder);
  static Callbacks callbacks();
  void onNodeLoaded(eng::Node* node, eng::NodeLoader* loader) override;

private:
  IFrameHolder* holder() const;
  void pointAt(eng::Node* button);
  // Guide 7: only the creature-team button, with the holder's hand on it.
  void applyTeamGuideLook();
  void openFeature(const char* caller, const char* path, const char* loaderName, int tag);

  eng::Retained<eng::MenuItemImage> m_mMenu;
  eng::Retained<eng::MenuItemImage> m_mSprite;
  eng::Retained<eng::MenuItemImage> m_mMission;
  eng::Retained<eng::MenuItemImage> m_mPackage;
  eng::Retained<eng::MenuItemImage> m_mCard;
  eng::Retained<eng::MenuItemImage> m_mIllustrated;
  eng::Retained<eng::MenuItemImage> m_mAchievement;
  eng::Retained<eng::MenuItemImage> m_mRank;
  eng::Retained<eng::MenuItemImage> m_mSet;
  eng::Retained<eng::Menu> m_mMainMenu;
  eng::Retained<eng::Menu> m_mSubMenu;
  eng::Retained<eng::SpriteNode> m_sBg;
  eng::Retained<eng::Layer> m_lButtonLayer;
  bool m_bOpen = false;
};

class CFunctionFrameLayerLoader : public CUiLoader<CFunctionFrameLayerLoader, CFunctionFrameLayer> {};
