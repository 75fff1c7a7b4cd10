#pragma once
// One row of the creature skills list: a button that looks learnt or not learnt, the skill's
// name and its mana. A press goes to the skills screen that made the row. Built in code, without
// a scene file.
#include "CUiTools.h"

class CMyMenu;
class CMySkillButtonLayer;
struct _PetSkillsCfg;
struct _SpriteSkill;

// The screen that made the rows (the creature skills screen): told of the row pressed.
class ISkillRowOwner {
public:
  virtual ~ISkillRowOwner() = default;
  virtual void onSkillSelected(CMySkillButtonLayer* row) = 0;
};

class CMySkillButtonLayer : public eng::Layer {
public:
  static constexpr const char* SHEET = "ccbi/skill.plist";
  static constexpr float WIDTH = 148.0f;
  static constexpr float HEIGHT = 32.0f;
  static constexpr float FONT_SIZE = 13.0f;

  // The skill table's row of a skill; null (logged once per id, naming the caller) when missing.
  static const _PetSkillsCfg* skillRow(int skillId, const char* caller);

  static CMySkillButtonLayer* create();
  // A row for the owner showing the creature's skill at that index of its list; not yet added.
  static CMySkillButtonLayer* layer(eng::Node* owner, _SpriteSkill* skill, int index);

  bool init() override;
  void onEnter() override;

  void updateSkill(_SpriteSkill* skill, int index);
  void setSkillSelected(bool selected);
  void setMenuEnable(bool enable);
  void skillCallback(eng::Ref* sender);
  _SpriteSkill* getSkillData() const { return m_pSkill; }
  int getSkillIndex() const { return m_iIndex; }

  // What the row shows (tests, the runner).
  eng::MenuItemImage* learnedButton() const { return m_pLearned; }
  eng::MenuItemImage* unlearnedButton() const { return m_pUnlearned; }
  eng::Label* nameLabel() const { return m_lName; }
  eng::Label* manaLabel() const { return m_lMana; }

private:
  eng::Node* m_pOwner = nullptr;  // not retained: a row never outlives its owner
  eng::MenuItemImage* m_pLearned = nullptr;    // children of the row's menu
  eng::MenuItemImage* m_pUnlearned = nullptr;
  CMyMenu* m_pMenu = nullptr;
  eng::Label* m_lName = nullptr;
  eng::Label* m_lMana = nullptr;
  _SpriteSkill* m_pSkill = nullptr;  // an entry of the creature's skills, not owned
  int m_iIndex = -1;
};
