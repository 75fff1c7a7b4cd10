#pragma once
// One row of the player's skill list: the skill's name and mana cost on a button of the learned or
// the not-learned look. A press goes to the skill list that made the row. Built in code.
#include "CUiTools.h"

class CMyMenu;
class CMyPersonalSkillButtonLayer;
struct _PlayerSkill;

// The skill list as its rows see it: told of the row pressed.
class IPersonalSkillRowOwner {
public:
  virtual ~IPersonalSkillRowOwner() = default;
  virtual void onSkillSelected(CMyPersonalSkillButtonLayer* row) = 0;
};

class CMyPersonalSkillButtonLayer : public eng::Layer {
public:
  static constexpr const char* SHEET = "ccbi/growth.plist";
  static constexpr float WIDTH = 148.0f;
  static constexpr float HEIGHT = 29.0f;

  static CMyPersonalSkillButtonLayer* create();
  // A row for the owner showing the skill (an entry of the player record, not owned).
  static CMyPersonalSkillButtonLayer* layer(eng::Node* owner, _PlayerSkill* skill);

  bool init() override;
  void onEnter() override;

  void updateSkill(_PlayerSkill* skill);
  void setSkillSelected(bool selected);
  void setMenuEnable(bool enable);
  void skillCallback(eng::Ref* sender);
  _PlayerSkill* getSkillInfo() const { return m_pSkill; }

  // What the row shows (tests, the runner).
  eng::MenuItemImage* getLearnedButton() const { return m_pLearned; }
  eng::MenuItemImage* getUnlearnedButton() const { return m_pUnlearned; }
  eng::MenuItemImage* getButton() const;  // the one shown
  eng::Label* getNameLabel() const { return m_lName; }
  eng::Label* getManaLabel() const { return m_lMana; }

private:
  eng::Node* m_pOwner = nullptr;  // not retained: a row never outlives its owner
  eng::MenuItemImage* m_pLearned = nullptr;
  eng::MenuItemImage* m_pUnlearned = nullptr;
  CMyMenu* m_pMenu = nullptr;
  eng::Label* m_lName = nullptr;
  eng::Label* m_lMana = nullptr;
  _PlayerSkill* m_pSkill = nullptr;
};
