/*
 * Lets the player pick one of their creatures to hand in for a quest. The owner says through
 * updateRequire what is asked for; loading builds a scrolling strip with one cell per creature,
 * and tapping a cell makes it the pick and shows its stats. OK tests the pick against the quest's
 * rule, passes it to the quest screen only if it fits, and closes the chooser either way.
 */
#include "CQuestSpriteChooseLayer.h"

#include <algorithm>

#include "CConfig.h"
#include "CMySpriteButtonLayer.h"
#include "CNotifyLayer.h"
#include "CPbModel.h"
#include "CQuestRules.h"
#include "CQuestsLayer.h"
#include "CSpriteLook.h"
#include "CTools.h"

namespace {
const eng::Point kViewPos(132, 175);

using uikit::text;

// "HP: 120": a stat's name and value.
std::string stat(const char* key, int value) { return text(key) + ": " + std::to_string(value); }

// The log line of a hand-in checked: by kind of requirement, fitting or not.
const char* checkLine(IQuestSpriteChooser::REQUIRESPRITE require, bool fits) {
  if (require == IQuestSpriteChooser::REQUIRESPRITE_SCENE) return fits ? "宠物符合任务要求-场景" : "宠物不符合任务要求-场景";
  return fits ? "宠物符合任务要求" : "宠物不符合任务要求";
}
}  // namespace

// ---- set-up and the strip ----

void CQuestSpriteChooseLayer::updateRequire(eng::Node* owner, REQUIRESPRITE require, int creatureId, int sceneId) {
  // Only stores the demand, which is read when OK is pressed, so it may be set after the strip was
  // built. Of the two ids, pickFits uses just the one that goes with the kind of requirement.
  m_pOwner = owner;
  m_eRequire = require;
  m_nCreatureId = creatureId;
  m_nSceneId = sceneId;
}

void CQuestSpriteChooseLayer::buildStrip() {
  _PlayerInfo* player = CPbModel::sharedPbModel()->player();
  // No player counts as no creatures, which also keeps the loop below from touching a null player.
  const int held = player ? static_cast<int>(player->sprites.size()) : 0;
  const int count = std::min(held, CELLS_MAX);
  if (held > CELLS_MAX) eng::log("CQuestSpriteChooseLayer  %d creatures, showing %d", held, CELLS_MAX);
  if (!m_pSpriteContainer) m_pSpriteContainer = eng::Layer::create();
  m_pSpriteContainer->removeAllChildrenWithCleanup(true);
  m_pSpriteButtons.clear();
  // The picked cell was just removed with the others, so the pick must not outlive it.
  m_pSelectedSprite = nullptr;
  float width = CELL_WIDTH * static_cast<float>(count);
  // Tested on the cells' own width, before it is raised to the view's: the arrow is on only when
  // some cells lie outside the view. The right arrow starts off because the strip stands at its
  // start.
  if (m_mLeft) m_mLeft->setEnabled(width > VIEW_WIDTH);
  if (m_mRight) m_mRight->setEnabled(false);
  width = std::max(width, VIEW_WIDTH);
  for (int i = 0; i < count; ++i) {
    // The index handed over is the creature's place in the player record. A cell that could not be
    // made leaves a gap, but the others still give the right index.
    CMySpriteButtonLayer* cell = CMySpriteButtonLayer::layer(this, true, player->sprites[static_cast<size_t>(i)], i);
    if (!cell) continue;
    cell->setPosition(eng::Point(CELL_WIDTH * static_cast<float>(i), 0));
    cell->setFileId("sprite" + std::to_string(i));  // what the runner's queries name
    m_pSpriteContainer->addChild(cell);
    m_pSpriteButtons.push_back(cell);
  }
  m_pSpriteContainer->setAnchorPoint(eng::Point(0, 0));
  m_pSpriteContainer->setPosition(eng::Point(0, 0));
  m_pSpriteContainer->setContentSize(eng::Size(width, VIEW_HEIGHT));
  if (!m_pScrollView) {
    m_pScrollView = eng::ScrollView::create(eng::Size(VIEW_WIDTH, VIEW_HEIGHT), m_pSpriteContainer);
    m_pScrollView->setDirection(eng::ScrollDirection::Horizontal);
    m_pScrollView->setPosition(kViewPos);
    addChild(m_pScrollView);
  }
  m_pScrollView->setContentSize(eng::Size(width, VIEW_HEIGHT));
  // Back to the start, which is the position the arrows were set for above.
  m_pScrollView->setContentOffset(eng::Point(0, 0), false);
}

void CQuestSpriteChooseLayer::moveStrip(float offsetX) {
  if (m_pScrollView) m_pScrollView->setContentOffset(eng::Point(offsetX, 0), true);
}

// Towards the strip's end, one cell at a time from wherever it stands; at the end its last cells.
void CQuestSpriteChooseLayer::leftCallback(eng::Ref*) {
  const int n = static_cast<int>(m_pSpriteButtons.size());
  // The offset is 0 at the start and falls as the strip moves on: -2 means two cells have passed
  // out of view. It may be a fraction after a drag.
  const float cells = m_pScrollView ? m_pScrollView->getContentOffset().x / CELL_WIDTH : 0;
  // The strip's end: its last cells in view (never past it, also from a position dragged to).
  const float end = std::min(0.0f, CELL_WIDTH * static_cast<float>(CELLS_SHOWN - n));
  // If 4 cells fit and 6 are held, the end is at -2. From -1.5 a step would lead to -2.5, and the
  // max holds it at -2.
  if (cells > static_cast<float>(CELLS_SHOWN - n)) {
    moveStrip(std::max(end, (cells - 1) * CELL_WIDTH));
    // Both arrows stay on even when this step reaches the end; the next press finds nothing left
    // to show and turns this one off below.
    for (eng::MenuItemImage* arrow : {m_mLeft.get(), m_mRight.get()})
      if (arrow) arrow->setEnabled(true);
    return;
  }
  // A strip shorter than the view also lands here: with 3 cells where 4 fit, end is 0 and both
  // arrows go off.
  moveStrip(end);
  if (m_mRight) m_mRight->setEnabled(n > CELLS_SHOWN);
  if (m_mLeft) m_mLeft->setEnabled(false);
}

// Back towards the strip's start, one cell at a time; at the start its first cells.
void CQuestSpriteChooseLayer::rightCallback(eng::Ref*) {
  const int n = static_cast<int>(m_pSpriteButtons.size());
  const float cells = m_pScrollView ? m_pScrollView->getContentOffset().x / CELL_WIDTH : 0;
  if (cells < 0) {
    // The min stops the strip at its start: from -0.5 a step would give 0.5, which becomes 0.
    moveStrip(std::min(0.0f, (cells + 1) * CELL_WIDTH));
    for (eng::MenuItemImage* arrow : {m_mLeft.get(), m_mRight.get()})
      if (arrow) arrow->setEnabled(true);
    return;
  }
  moveStrip(0);
  if (m_mLeft) m_mLeft->setEnabled(n > CELLS_SHOWN);
  if (m_mRight) m_mRight->setEnabled(false);
}

// ---- picking ----

void CQuestSpriteChooseLayer::onSpriteSelected(CMySpriteButtonLayer* cell) {
  for (CMySpriteButtonLayer* each : m_pSpriteButtons) each->setSpriteSelected(false);
  // A null cell only clears the highlights; the pick and the OK button stay as they were.
  if (!cell) return;
  m_pSelectedSprite = cell;
  cell->setSpriteSelected(true);
  updateSpriteInfo(cell->getSpriteInfo());
  // OK is off from loading until the first pick.
  if (m_mOk) m_mOk->setEnabled(true);
}

const _SpriteInfo* CQuestSpriteChooseLayer::pickedSprite() const {
  return m_pSelectedSprite ? m_pSelectedSprite->getSpriteInfo() : nullptr;
}

int CQuestSpriteChooseLayer::pickedSpriteIndex() const {
  return m_pSelectedSprite ? m_pSelectedSprite->getSpriteIndex() : -1;
}

std::vector<eng::Node*> CQuestSpriteChooseLayer::statLabels() const {
  // Used to show and hide the stats together; a new stat needs its label here and its text in
  // updateSpriteInfo.
  return {m_lName, m_lLevel, m_lBlood, m_lMana, m_lAttack, m_lDefense, m_lAgile};
}

void CQuestSpriteChooseLayer::updateSpriteInfo(_SpriteInfo* sprite) {
  for (eng::Node* label : statLabels())
    if (label) label->setVisible(sprite != nullptr);
  if (!sprite) return;
  // May be null for a creature without a config row; the name then reads as unknown while the
  // other stats are still shown.
  const _PetDataCfg* species = CSpriteLook::petRow(sprite->creatureId, "CQuestSpriteChooseLayer::updateSpriteInfo");
  const struct {
    eng::Label* label;
    std::string text;
  } lines[] = {{m_lName, species ? species->name : text("unknownSprite")},
               {m_lLevel, "Lv." + std::to_string(sprite->level)},
               {m_lBlood, stat("blood", CTools::getPetBlood(sprite))},
               {m_lMana, stat("mana", CTools::getPetMana(sprite))},
               {m_lAttack, stat("attack", CTools::getPetAttack(sprite))},
               {m_lDefense, stat("defense", CTools::getPetDefense(sprite))},
               {m_lAgile, stat("agile", CTools::getPetAgile(sprite))}};
  for (const auto& line : lines)
    if (line.label) line.label->setString(line.text);
}

// ---- handing in and closing ----

bool CQuestSpriteChooseLayer::pickFits() const {
  const _SpriteInfo* sprite = pickedSprite();
  if (!sprite) return false;
  // Any requirement other than the scene kind is tested by species.
  if (m_eRequire == REQUIRESPRITE_SCENE) return CQuestRules::creatureFits(*sprite, CQuestRules::TARGET_SCENE, m_nSceneId);
  return CQuestRules::creatureFits(*sprite, CQuestRules::TARGET_SPECIES, m_nCreatureId);
}

void CQuestSpriteChooseLayer::okCallback(eng::Ref*) {
  if (!m_pSelectedSprite) return;
  const bool fits = pickFits();
  // The text goes through "%s" so that it is not itself read as a format.
  eng::log("%s", checkLine(m_eRequire, fits));
  if (!fits) CNotifyLayer::tips(text("spriteMismatchCondition").c_str());
  auto* screen = dynamic_cast<CQuestsLayer*>(m_pOwner);
  // Told before close(), because the screen is handed this layer to read the pick from and closing
  // may remove it.
  if (fits && screen) screen->onQuestSpriteClicked(this);
  close();
}

void CQuestSpriteChooseLayer::closeCallback(eng::Ref*) { close(); }

void CQuestSpriteChooseLayer::close() {
  // A quest screen is left to do the closing itself; under any other owner the chooser removes
  // itself. Nothing here may use the layer after either way.
  if (auto* screen = dynamic_cast<CQuestsLayer*>(m_pOwner)) return screen->onSpriteChooserClosed();
  removeFromParentAndCleanup(true);
}

void CQuestSpriteChooseLayer::setMenuEnable(bool enable) {
  if (m_mMenu) m_mMenu->setEnabled(enable);
}

// ---- scene-file hooks ----

void CQuestSpriteChooseLayer::onEnter() {
  eng::Layer::onEnter();
  CTools::scaleChild(this);
}

CQuestSpriteChooseLayer::Callbacks CQuestSpriteChooseLayer::callbacks() {
  // Filled by position, right before left; swapping two entries would still compile but exchange
  // the buttons.
  return {ENG_SEL(CQuestSpriteChooseLayer::rightCallback), ENG_SEL(CQuestSpriteChooseLayer::leftCallback),
          ENG_SEL(CQuestSpriteChooseLayer::closeCallback), ENG_SEL(CQuestSpriteChooseLayer::okCallback)};
}

void CQuestSpriteChooseLayer::bindMembers(eng::MemberBinder& binder) {
  // The strings are the names the binder looks for, so they must stay the same even if a member is
  // renamed.
  binder.bind("m_mMenu", m_mMenu, __LINE__);
  binder.bind("m_mLeft", m_mLeft, __LINE__);
  binder.bind("m_mRight", m_mRight, __LINE__);
  binder.bind("m_mOk", m_mOk, __LINE__);
  binder.bind("m_sNature", m_sNature, __LINE__);
  binder.bind("m_lName", m_lName, __LINE__);
  binder.bind("m_lLevel", m_lLevel, __LINE__);
  binder.bind("m_lBlood", m_lBlood, __LINE__);
  binder.bind("m_lMana", m_lMana, __LINE__);
  binder.bind("m_lAttack", m_lAttack, __LINE__);
  binder.bind("m_lDefense", m_lDefense, __LINE__);
  binder.bind("m_lAgile", m_lAgile, __LINE__);
}

void CQuestSpriteChooseLayer::onNodeLoaded(eng::Node*, eng::NodeLoader*) {
  if (!isWellFormed()) return;  // not opened: its openers drop it
  // The strip shows the record as it is at loading. The stats stay hidden and OK stays off until a
  // cell is picked.
  buildStrip();
  if (m_sNature) m_sNature->setVisible(false);
  updateSpriteInfo(nullptr);
  if (m_mOk) m_mOk->setEnabled(false);
}
