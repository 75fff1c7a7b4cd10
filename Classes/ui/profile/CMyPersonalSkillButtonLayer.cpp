/*
 * Shows one skill on either of two overlapping buttons, chosen by the skill's level. updateSkill()
 * keeps the pointer to the record but writes the name, cost and look into the children once, so a
 * later change of level shows only after another call. A press on either look goes through
 * skillCallback() to the owner, which receives the row and can read the skill from it.
 */
#include "CMyPersonalSkillButtonLayer.h"

#include "CConfig.h"
#include "CMyMenu.h"
#include "CTools.h"
#include "ClientRecords.h"
#include "ConfigRows.h"

namespace {
const float kFont = 13.0f;

eng::MenuItemImage* makeButton(CMyPersonalSkillButtonLayer* row, const char* normal, const char* selected) {
  eng::MenuItemImage* item = eng::MenuItemImage::createWithFrames(normal, selected);
  item->setAnchorPoint(eng::Point(0, 0));
  item->setPosition(eng::Point(0, 0));
  item->setCallback(row, ENG_SEL(CMyPersonalSkillButtonLayer::skillCallback));
  return item;
}

// The zero size sets no fixed box, so the anchor does the placing. The name starts at 6 and the
// cost ends at 142, which leaves 6 at each side of the 148 wide row; a longer cost grows to the
// left.
eng::Label* makeLabel(const char* text, const eng::Point& anchor, const eng::Point& at, eng::TextHAlignment align) {
  eng::Label* label = eng::Label::create(text, CConstants::DEF_FONT_TYPE, kFont, eng::Size(0, 0), align);
  label->setColor(eng::Color3B::BLACK);
  label->setAnchorPoint(anchor);
  label->setPosition(at);
  return label;
}
}  // namespace

CMyPersonalSkillButtonLayer* CMyPersonalSkillButtonLayer::create() {
  return CUiTools::createNode<CMyPersonalSkillButtonLayer>();
}

CMyPersonalSkillButtonLayer* CMyPersonalSkillButtonLayer::layer(eng::Node* owner, _PlayerSkill* skill) {
  CMyPersonalSkillButtonLayer* row = create();
  if (!row) return nullptr;
  row->m_pOwner = owner;
  row->updateSkill(skill);
  return row;
}

bool CMyPersonalSkillButtonLayer::init() {
  if (!eng::Layer::init()) return false;
  eng::FrameCache::get()->addSheet(SHEET);
  setContentSize(eng::Size(WIDTH, HEIGHT));
  m_pLearned = makeButton(this, "btn_c_bg.png", "btn_c_bg_s.png");
  m_pUnlearned = makeButton(this, "btn_d_bg.png", "btn_d_bg_s.png");
  m_pLearned->setVisible(false);
  // A row's menu lets the list under it take a drag.
  m_pMenu = CMyMenu::create(m_pLearned, m_pUnlearned, nullptr);
  if (!m_pMenu) return false;
  m_pMenu->setPosition(eng::Point(0, 0));
  addChild(m_pMenu);
  // Both starting texts are replaced by updateSkill(), which layer() calls at once.
  m_lName = makeLabel("技能名字", eng::Point(0, 0), eng::Point(6, 6), eng::TextHAlignment::Left);
  m_lMana = makeLabel("MP:000", eng::Point(1, 0), eng::Point(142, 6), eng::TextHAlignment::Right);
  addChild(m_lName);
  addChild(m_lMana);
  return true;
}

void CMyPersonalSkillButtonLayer::onEnter() {
  eng::Layer::onEnter();
  CTools::scaleChild(this);
}

// The record is not owned, so the row needs a new call before the entry goes away. A null skill
// gives an empty name, cost 0 and the not-learned look. A skill without a table row has the same
// texts, but its level still picks the look.
void CMyPersonalSkillButtonLayer::updateSkill(_PlayerSkill* skill) {
  m_pSkill = skill;
  const _CharacterSkillDataCfg* row =
      skill ? CConfig::sharedConfig()->getCharacterSkillDataCfg(static_cast<unsigned>(skill->skillId)) : nullptr;
  m_lName->setString(row ? row->name : "");
  m_lMana->setString(CConfig::sharedConfig()->getString("mana") + ":" + std::to_string(row ? row->manaCost : 0));
  // Level 0 counts as not learned, level 1 and up as learned.
  const bool learned = skill && skill->level > 0;
  m_pLearned->setVisible(learned);
  m_pUnlearned->setVisible(!learned);
  setFileId(skill ? "skill" + std::to_string(skill->skillId) : "");  // what the runner's queries name
}

eng::MenuItemImage* CMyPersonalSkillButtonLayer::getButton() const {
  // Relies on updateSkill() keeping exactly one of the two visible.
  return m_pLearned->isVisible() ? m_pLearned : m_pUnlearned;
}

// Both looks are marked, so the selection survives a change from not learned to learned.
void CMyPersonalSkillButtonLayer::setSkillSelected(bool selected) {
  for (eng::MenuItemImage* item : {m_pLearned, m_pUnlearned}) {
    if (selected)
      item->selected();
    else
      item->unselected();
  }
}

void CMyPersonalSkillButtonLayer::setMenuEnable(bool enable) { m_pMenu->setEnabled(enable); }

void CMyPersonalSkillButtonLayer::skillCallback(eng::Ref*) {
  // An owner that is null or not a skill list makes the cast null, and the press does nothing.
  if (auto* list = dynamic_cast<IPersonalSkillRowOwner*>(m_pOwner)) list->onSkillSelected(this);
}
