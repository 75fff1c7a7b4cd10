#pragma once
// The detail panel of one creature: its large picture, number, name, element, the mark of a
// special species, level, the five fighting values, fuse level, experience within the level with
// a bar, and its rage skill with the button that opens the rage-skill screen for it. It is a node
// inside the scene files of the screens that show it (the battle slots, the rest pen, training);
// the host fills it and switches its menu with its own.
#include <string>

#include "CUiScreen.h"
#include "eng/ProgressBar.h"

struct _SpriteInfo;

class CSpriteInfoLayer : public CUiScreen<CSpriteInfoLayer> {
public:
  static constexpr const char* SHEET = "ccbi/spriteteam.plist";
  static constexpr const char* RAGE_SKILL_CCBI = "ccbi/CRageSkillLayer.ccbi";
  static constexpr float PREVIEW_WIDTH = 240.0f;
  static constexpr float PREVIEW_HEIGHT = 180.0f;

  void onEnter() override;
  void bindMembers(eng::MemberBinder& binder);
  static Callbacks callbacks();
  void onNodeLoaded(eng::Node* node, eng::NodeLoader* loader) override;

  void setMenuEnable(bool enable);
  // Shows or hides the picture, the element, the texts and the experience bar together.
  void setInfoVisable(bool visible);
  // Shows the creature, kept as the one at that index of the player's list; null changes nothing.
  void updateSpriteInfo(_SpriteInfo* sprite, int index);
  void updateRageSkill(const std::string& text);
  void rageSkillCallback(eng::Ref* sender);

  int getIndex() const { return m_iIndex; }
  eng::ProgressBar* getExpBar() const { return m_pExpBar; }
  eng::Label* getExpText() const { return m_pExpText; }

private:
  void showTexts(_SpriteInfo* sprite, const struct _PetDataCfg* row);
  void showExperience(_SpriteInfo* sprite);
  void showRageSkill(const _SpriteInfo& sprite);

  eng::Retained<eng::SpriteNode> m_sPreview;
  eng::Retained<eng::SpriteNode> m_sDragon;
  eng::Retained<eng::SpriteNode> m_sNature;
  eng::Retained<eng::SpriteNode> m_sExpBg;
  eng::Retained<eng::Menu> m_mMenu;
  eng::Retained<eng::MenuItemImage> m_mRageSkill;
  eng::Retained<eng::Label> m_lNum;
  eng::Retained<eng::Label> m_lName;
  eng::Retained<eng::Label> m_lLevel;
  eng::Retained<eng::Label> m_lBlood;
  eng::Retained<eng::Label> m_lMana;
  eng::Retained<eng::Label> m_lAttack;
  eng::Retained<eng::Label> m_lDefense;
  eng::Retained<eng::Label> m_lAgile;
  eng::Retained<eng::Label> m_lFuse;
  eng::Retained<eng::Label> m_lExp;
  eng::Retained<eng::Label> m_lRageskill;
  eng::Label* m_pExpText = nullptr;      // child of the panel
  eng::ProgressBar* m_pExpBar = nullptr;  // child of the panel
  int m_iIndex = 0;
};

class CSpriteInfoLayerLoader : public CUiLoader<CSpriteInfoLayerLoader, CSpriteInfoLayer> {};
