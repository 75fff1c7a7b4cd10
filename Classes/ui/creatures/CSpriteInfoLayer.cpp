/*
 * Fills a creature's detail panel from two sources: the player's own creature record and the
 * configuration row of its species. onNodeLoaded must run first, since it makes the experience bar
 * and its text and hides everything. updateSpriteInfo then remembers the creature's index, sets
 * picture, texts and bar, and shows the parts that apply. That index is what rageSkillCallback
 * leaves in the run-time data for the rage-skill screen. The menus of the host and of this panel
 * stay off while that screen is open, and updateRageSkill takes a changed name back into the
 * label.
 */
#include "CSpriteInfoLayer.h"

#include <algorithm>

#include "CConfig.h"
#include "CItemLook.h"
#include "CPbModel.h"
#include "CRunTimeData.h"
#include "CSpriteLook.h"
#include "CTools.h"
#include "CUiKit.h"
#include "IFrameHooks.h"
#include "eng/Texture.h"

namespace {
// Shared by the bar and the numbers on it, so moving it moves both.
const eng::Point kExpAt(195, 50);
const float kExpBarScale = 0.75f;
const float kExpFont = 6.0f;
const eng::Color3B kExpColour(255, 127, 0);

using uikit::text;

// "HP: 120": a value line under its string-table caption.
std::string valueLine(const char* key, int value) { return text(key) + ": " + std::to_string(value); }

void setText(eng::Label* label, const std::string& value) {
  if (label) label->setString(value);
}

// The screen whose menus the rage-skill screen covers: the panel's parent, or the parent's parent
// for a panel laid on a tab of its host.
ISpriteInfoHost* hostOf(eng::Node* panel) {
  // A panel without a parent, or one whose parent and grandparent are no hosts, gives null, and
  // rageSkillCallback then switches just the panel's own menu.
  eng::Node* parent = panel->getParent();
  if (auto* host = dynamic_cast<ISpriteInfoHost*>(parent)) return host;
  return parent ? dynamic_cast<ISpriteInfoHost*>(parent->getParent()) : nullptr;
}
}  // namespace

void CSpriteInfoLayer::onEnter() {
  eng::Layer::onEnter();
  CTools::scaleChild(this);
}

void CSpriteInfoLayer::onNodeLoaded(eng::Node*, eng::NodeLoader*) {
  if (!isWellFormed()) return;  // its host is not opened
  // The sheet has to be registered before a picture is asked for by its frame name.
  eng::FrameCache::get()->addSheet(SHEET);
  eng::SpriteNode* bar = eng::SpriteNode::createWithFrameName("exp_progress.png");
  m_pExpBar = bar ? eng::ProgressBar::create(bar) : nullptr;
  // A missing frame leaves the panel without a bar but otherwise working, because each later use
  // of m_pExpBar checks for null.
  if (m_pExpBar) {
    m_pExpBar->setType(eng::ProgressType::Bar);
    // Held at the left edge and changing in width alone, the bar fills from left to right.
    m_pExpBar->setMidpoint(eng::Point(0, 0));
    m_pExpBar->setBarChangeRate(eng::Point(1, 0));
    m_pExpBar->setScale(kExpBarScale);
    m_pExpBar->setPosition(kExpAt);
    m_pExpBar->setPercentage(100);
    addChild(m_pExpBar);
  }
  m_pExpText = eng::Label::create("", CConstants::DEF_FONT_TYPE, kExpFont);
  m_pExpText->setColor(kExpColour);
  m_pExpText->setPosition(kExpAt);
  addChild(m_pExpText);
  // Called after the bar and the text exist, so both are hidden too until the first creature is
  // shown.
  setInfoVisable(false);
  if (m_lRageskill) m_lRageskill->setVisible(false);
  if (m_mRageSkill) m_mRageSkill->setVisible(false);
}

void CSpriteInfoLayer::setMenuEnable(bool enable) {
  if (m_mMenu) m_mMenu->setEnabled(enable);
}

void CSpriteInfoLayer::setInfoVisable(bool visible) {
  // The special-species mark and the two rage-skill parts are left out on purpose: whether they
  // show depends on the creature, and updateSpriteInfo decides it.
  for (eng::Node* node :
       {static_cast<eng::Node*>(m_sPreview), static_cast<eng::Node*>(m_sNature), static_cast<eng::Node*>(m_sExpBg),
        static_cast<eng::Node*>(m_lNum), static_cast<eng::Node*>(m_lName), static_cast<eng::Node*>(m_lLevel),
        static_cast<eng::Node*>(m_lBlood), static_cast<eng::Node*>(m_lMana), static_cast<eng::Node*>(m_lAttack),
        static_cast<eng::Node*>(m_lDefense), static_cast<eng::Node*>(m_lAgile), static_cast<eng::Node*>(m_lFuse),
        static_cast<eng::Node*>(m_lExp), static_cast<eng::Node*>(m_pExpBar), static_cast<eng::Node*>(m_pExpText)})
    if (node) node->setVisible(visible);
}

void CSpriteInfoLayer::updateSpriteInfo(_SpriteInfo* sprite, int index) {
  if (!sprite) return;
  m_iIndex = index;
  // The row may be null for an unknown species. The parts that need it then fall back, for
  // instance to the "unknownSprite" name.
  const _PetDataCfg* row = CSpriteLook::petRow(sprite->creatureId, "CSpriteInfoLayer::updateSpriteInfo");
  if (m_sPreview) {
    CItemLook::showPicture(m_sPreview, CSpriteLook::bodyPicture(row));
    const eng::Size size = m_sPreview->texture() ? m_sPreview->texture()->contentSize() : eng::Size();
    float scale = 1.0f;
    // A picture too large in either direction shrinks by the smaller ratio and keeps its
    // proportions. At 480 by 270 the ratios are 240 / 480 = 0.5 and 180 / 270 = 0.67, so 0.5 is
    // taken and multiplied by the director's factor. A picture that fits, or has no texture, keeps
    // scale 1.
    if (size.width > PREVIEW_WIDTH || size.height > PREVIEW_HEIGHT)
      scale = std::min(PREVIEW_WIDTH / size.width, PREVIEW_HEIGHT / size.height) *
              eng::Director::get()->relativeScaleFactor();
    m_sPreview->setScale(scale);
  }
  // Elements count from 1, so element 1 takes PET_ELEMENTS[0]. The range check keeps a bad
  // configuration value from reading outside the table.
  if (row && row->element >= 1 && row->element <= CConstants::PET_ELEMENT_COUNT && m_sNature)
    m_sNature->setDisplayFrame(eng::FrameCache::get()->frame(CConstants::PET_ELEMENTS[row->element - 1]));
  if (m_sDragon) m_sDragon->setVisible(row && row->isSpecial);
  showTexts(sprite, row);
  showExperience(sprite);
  setInfoVisable(true);
  // Both are cleared before showRageSkill, which can only turn them on. Otherwise the previous
  // creature's rage skill would stay on the panel.
  if (m_lRageskill) m_lRageskill->setVisible(false);
  if (m_mRageSkill) m_mRageSkill->setVisible(false);
  showRageSkill(*sprite);
}

void CSpriteInfoLayer::showTexts(_SpriteInfo* sprite, const _PetDataCfg* row) {
  // Without a row the creature's own id is shown, and a negative one becomes 0 so that the
  // unsigned cast does not turn it into a huge number.
  setText(m_lNum, "No." + std::to_string(row ? row->id : static_cast<unsigned>(std::max(0, sprite->creatureId))));
  setText(m_lName, row ? row->name : text("unknownSprite"));
  setText(m_lLevel, "Lv." + std::to_string(sprite->level));
  setText(m_lBlood, valueLine("blood", CTools::getPetBlood(sprite)));
  setText(m_lMana, valueLine("mana", CTools::getPetMana(sprite)));
  setText(m_lAttack, valueLine("attack", CTools::getPetAttack(sprite)));
  setText(m_lDefense, valueLine("defense", CTools::getPetDefense(sprite)));
  setText(m_lAgile, valueLine("agile", CTools::getPetAgile(sprite)));
  setText(m_lFuse, valueLine("fuse", sprite->fuseLevel));
}

void CSpriteInfoLayer::showExperience(_SpriteInfo* sprite) {
  // The level is raised to at least 0 before the unsigned cast. A level without a row needs 0
  // experience here, which leaves the bar empty and avoids a division by zero.
  const _ExperienceDataCfg* level = CConfig::sharedConfig()->getExperienceDataCfg(static_cast<unsigned>(std::max(0, sprite->level)));
  const int need = level ? level->petExp : 0;
  const int shown = CTools::getPetDisplayExp(sprite);
  if (m_pExpText) m_pExpText->setString(std::to_string(shown) + " / " + std::to_string(need));
  // 50 of 200 gives 5000 / 200 = 25 percent, and 1 of 3 gives 33, since the division is whole. The
  // product is made in long long because 100 times an experience above about 21 million no longer
  // fits an int.
  if (m_pExpBar)
    m_pExpBar->setPercentage(need > 0 ? static_cast<float>(static_cast<long long>(shown) * 100 / need) : 0.0f);
}

void CSpriteInfoLayer::showRageSkill(const _SpriteInfo& sprite) {
  for (const _SpriteSkill* skill : sprite.skills) {
    if (!skill) continue;
    const _PetSkillsCfg* row = CConfig::sharedConfig()->getPetSkillsCfg(static_cast<unsigned>(skill->skillId));
    if (!row || row->skillType != CSpriteLook::SKILL_RAGE) continue;
    if (m_mRageSkill) m_mRageSkill->setVisible(true);
    // Knowing a rage skill is enough for the button, but the name appears just for an active one.
    // With several active the last in the list wins.
    if (skill->active && m_lRageskill) {
      m_lRageskill->setString(row->name);
      m_lRageskill->setVisible(true);
    }
  }
}

void CSpriteInfoLayer::updateRageSkill(const std::string& name) {
  setText(m_lRageskill, name);
  // Hidden while no rage skill was equipped when the creature was shown.
  if (m_lRageskill) m_lRageskill->setVisible(true);
}

void CSpriteInfoLayer::rageSkillCallback(eng::Ref*) {
  ISpriteInfoHost* host = hostOf(this);
  if (host) host->setMenuEnable(false);
  // Needed for a panel without a host, whose menu nobody else switches.
  setMenuEnable(false);
  CRunTimeData* rt = CRunTimeData::sharedRunTimeData();
  // The flag and the index are written before the screen is loaded, so that it can read them while
  // it opens.
  rt->setDataBool(CRunTimeData::RT_RAGE_SKILL_FOR_SPRITE, true);
  rt->setDataInt(CRunTimeData::RT_RAGE_SKILL_SPRITE_INDEX, m_iIndex);
  if (CUiKit::addPanel("CSpriteInfoLayer::rageSkillCallback", getParent(), RAGE_SKILL_CCBI,
                       CUiKit::loadersFor({"CRageSkillLayer"})))
    return;
  // Nothing opened, so nothing will give the menus back.
  if (host)
    host->setMenuEnable(true);
  else
    setMenuEnable(true);
}

CSpriteInfoLayer::Callbacks CSpriteInfoLayer::callbacks() { return {ENG_SEL(CSpriteInfoLayer::rageSkillCallback)}; }

void CSpriteInfoLayer::bindMembers(eng::MemberBinder& binder) {
  // Each string is the name a node carries in the scene file and must match it. The experience bar
  // and its text are not bound, as onNodeLoaded makes them.
  binder.bind("m_sPreview", m_sPreview, __LINE__);
  binder.bind("m_sDragon", m_sDragon, __LINE__);
  binder.bind("m_sNature", m_sNature, __LINE__);
  binder.bind("m_sExpBg", m_sExpBg, __LINE__);
  binder.bind("m_mMenu", m_mMenu, __LINE__);
  binder.bind("m_mRageSkill", m_mRageSkill, __LINE__);
  binder.bind("m_lNum", m_lNum, __LINE__);
  binder.bind("m_lName", m_lName, __LINE__);
  binder.bind("m_lLevel", m_lLevel, __LINE__);
  binder.bind("m_lBlood", m_lBlood, __LINE__);
  binder.bind("m_lMana", m_lMana, __LINE__);
  binder.bind("m_lAttack", m_lAttack, __LINE__);
  binder.bind("m_lDefense", m_lDefense, __LINE__);
  binder.bind("m_lAgile", m_lAgile, __LINE__);
  binder.bind("m_lFuse", m_lFuse, __LINE__);
  binder.bind("m_lExp", m_lExp, __LINE__);
  binder.bind("m_lRageskill", m_lRageskill, __LINE__);
}
