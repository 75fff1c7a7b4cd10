/*
 * Builds one row of the creature skills list and passes its presses to the node that made it.
 * layer() creates the row, records the owner and fills the row through updateSkill, which writes
 * to nodes that init made and so can only run on a created row. Two overlapping buttons share one
 * callback, and the skill's level decides which of them shows. The row does not highlight itself
 * on a press: the owner is told through ISkillRowOwner and answers with setSkillSelected.
 */
#include "CMySkillButtonLayer.h"

#include "CConfig.h"
#include "CConstants.h"
#include "CItemLook.h"
#include "CMyMenu.h"
#include "CTools.h"
#include "ClientRecords.h"

namespace {
const eng::Point kNamePos(6, 6);
const eng::Point kManaPos(142, 6);

eng::Label* makeLabel(const char* placeholder, const eng::Point& anchor, const eng::Point& at) {
  eng::Label* label = eng::Label::create(placeholder, CConstants::DEF_FONT_TYPE, CMySkillButtonLayer::FONT_SIZE);
  label->setColor(eng::Color3B::BLACK);
  label->setAnchorPoint(anchor);
  label->setPosition(at);
  return label;
}
}  // namespace

const _PetSkillsCfg* CMySkillButtonLayer::skillRow(int skillId, const char* caller) {
  const _PetSkillsCfg* row = CConfig::sharedConfig()->getPetSkillsCfg(static_cast<unsigned>(skillId));
  if (!row) CItemLook::logMissingRow("PetSkills", skillId, caller, "skill");
  return row;
}

CMySkillButtonLayer* CMySkillButtonLayer::create() { return CUiTools::createNode<CMySkillButtonLayer>(); }

CMySkillButtonLayer* CMySkillButtonLayer::layer(eng::Node* owner, _SpriteSkill* skill, int index) {
  CMySkillButtonLayer* row = create();
  if (!row) return nullptr;
  row->m_pOwner = owner;
  row->updateSkill(skill, index);
  return row;
}

bool CMySkillButtonLayer::init() {
  if (!eng::Layer::init()) return false;
  eng::FrameCache::get()->addSheet(SHEET);
  setContentSize(eng::Size(WIDTH, HEIGHT));
  m_pLearned = eng::MenuItemImage::createWithFrames("btn_c_bg.png", "btn_c_bg_s.png");
  m_pUnlearned = eng::MenuItemImage::createWithFrames("btn_d_bg.png", "btn_d_bg_s.png");
  // Both buttons sit on the same spot with the same callback, so updateSkill can swap their
  // visibility without moving anything.
  for (eng::MenuItemImage* button : {m_pLearned, m_pUnlearned}) {
    button->setAnchorPoint(eng::Point(0, 0));
    button->setPosition(eng::Point(0, 0));
    button->setCallback(this, ENG_SEL(CMySkillButtonLayer::skillCallback));
  }
  m_pLearned->setVisible(false);
  // A row's menu lets the list under it take a drag.
  m_pMenu = CMyMenu::create(m_pLearned, m_pUnlearned, nullptr);
  if (!m_pMenu) return false;
  m_pMenu->setPosition(eng::Point(0, 0));
  addChild(m_pMenu);
  m_lName = makeLabel("skill", eng::Point(0, 0), kNamePos);
  m_lName->setHorizontalAlignment(eng::TextHAlignment::Left);
  addChild(m_lName);
  // Anchored at its right edge, so longer mana texts grow leftwards from x 142 and keep a margin
  // of 6 in the 148 wide row.
  m_lMana = makeLabel("mana", eng::Point(1, 0), kManaPos);
  m_lMana->setHorizontalAlignment(eng::TextHAlignment::Right);
  addChild(m_lMana);
  return true;
}

void CMySkillButtonLayer::onEnter() {
  eng::Layer::onEnter();
  CTools::scaleChild(this);
}

void CMySkillButtonLayer::updateSkill(_SpriteSkill* skill, int index) {
  m_pSkill = skill;
  m_iIndex = index;
  // Without a skill the row keeps its earlier texts and buttons; only the stored skill and index
  // change.
  if (!skill) return;
  const _PetSkillsCfg* row = skillRow(skill->skillId, "CMySkillButtonLayer::updateSkill");
  m_lName->setString(row ? row->name : "?");
  // A skill missing from the table still gets a row, shown as "?" with a mana of 0.
  m_lMana->setString(CConfig::sharedConfig()->getString("mana") + ":" + std::to_string(row ? row->manaCost : 0));
  const bool learned = skill->level > 0;
  m_pLearned->setVisible(learned);
  m_pUnlearned->setVisible(!learned);
}

void CMySkillButtonLayer::setSkillSelected(bool selected) {
  // Both buttons take the state, so the highlight holds when updateSkill later swaps the visible
  // one.
  for (eng::MenuItemImage* button : {m_pLearned, m_pUnlearned}) {
    if (selected)
      button->selected();
    else
      button->unselected();
  }
}

void CMySkillButtonLayer::setMenuEnable(bool enable) {
  if (m_pMenu) m_pMenu->setEnabled(enable);
}

void CMySkillButtonLayer::skillCallback(eng::Ref*) {
  if (auto* screen = dynamic_cast<ISkillRowOwner*>(m_pOwner)) screen->onSkillSelected(this);
}
