/*
 * Holds the nodes of a skill panel and ties each one to its name in a scene file. A screen that
 * has this panel passes its binder to bindPanel while its scene is being read, and then works on
 * the fields directly. There is no behaviour here: filling the labels, switching the buttons and
 * handling presses are left to the user of the struct.
 */
#pragma once
// The members both skill lists (a creature's and the player's) read from their scene files: the
// details and costs of the skill selected and the learn, upgrade and equip buttons with labels.
#include "CUiScreen.h"

struct CSkillPanelMembers {
  // The quoted names are the contract with the scene files, so renaming a field means keeping its
  // string or changing the scenes as well. A new member needs both a field below and a bind line
  // here; with the field alone it is never filled. Each call passes its own source line, so keep
  // one bind to a line if the numbers are to tell them apart.
  void bindPanel(eng::MemberBinder& binder) {
    binder.bind("m_sNature", m_sNature, __LINE__);
    binder.bind("m_lCurrentSkillName", m_lCurrentSkillName, __LINE__);
    binder.bind("m_lName", m_lName, __LINE__);
    binder.bind("m_lLevel", m_lLevel, __LINE__);
    binder.bind("m_lAttack", m_lAttack, __LINE__);
    binder.bind("m_lType", m_lType, __LINE__);
    binder.bind("m_lTarget", m_lTarget, __LINE__);
    binder.bind("m_lCostMana", m_lCostMana, __LINE__);
    binder.bind("m_lDescr", m_lDescr, __LINE__);
    binder.bind("m_lLevelRequire", m_lLevelRequire, __LINE__);
    binder.bind("m_lCoinRequire", m_lCoinRequire, __LINE__);
    binder.bind("m_lUserCoin", m_lUserCoin, __LINE__);
    binder.bind("m_lLearnRequireLabel", m_lLearnRequireLabel, __LINE__);
    binder.bind("m_lRuneRequire", m_lRuneRequire, __LINE__);
    binder.bind("m_lUserRune", m_lUserRune, __LINE__);
    binder.bind("m_sLearned", m_sLearned, __LINE__);
    binder.bind("m_mMenu", m_mMenu, __LINE__);
    binder.bind("m_mLearnSkill", m_mLearnSkill, __LINE__);
    binder.bind("m_mStrengthenSkill", m_mStrengthenSkill, __LINE__);
    binder.bind("m_mEquipSkill", m_mEquipSkill, __LINE__);
    binder.bind("m_sLearnSkillLabel", m_sLearnSkillLabel, __LINE__);
    binder.bind("m_sStrengthenSkillLabel", m_sStrengthenSkillLabel, __LINE__);
    binder.bind("m_sEquipSkillLabel", m_sEquipSkillLabel, __LINE__);
  }

  // Nothing here is filled until bindPanel has run, so code that may run earlier has to test a
  // field before using it.
  eng::Retained<eng::SpriteNode> m_sNature;
  eng::Retained<eng::Label> m_lCurrentSkillName;
  eng::Retained<eng::Label> m_lName;
  eng::Retained<eng::Label> m_lLevel;
  eng::Retained<eng::Label> m_lAttack;
  eng::Retained<eng::Label> m_lType;
  eng::Retained<eng::Label> m_lTarget;
  eng::Retained<eng::Label> m_lCostMana;
  eng::Retained<eng::Label> m_lDescr;
  eng::Retained<eng::Label> m_lLevelRequire;
  eng::Retained<eng::Label> m_lCoinRequire;
  eng::Retained<eng::Label> m_lUserCoin;
  eng::Retained<eng::Label> m_lLearnRequireLabel;
  eng::Retained<eng::Label> m_lRuneRequire;
  eng::Retained<eng::Label> m_lUserRune;
  eng::Retained<eng::SpriteNode> m_sLearned;
  eng::Retained<eng::Menu> m_mMenu;
  eng::Retained<eng::MenuItemImage> m_mLearnSkill;
  eng::Retained<eng::MenuItemImage> m_mStrengthenSkill;
  eng::Retained<eng::MenuItemImage> m_mEquipSkill;
  eng::Retained<eng::SpriteNode> m_sLearnSkillLabel;
  eng::Retained<eng::SpriteNode> m_sStrengthenSkillLabel;
  eng::Retained<eng::SpriteNode> m_sEquipSkillLabel;
};
