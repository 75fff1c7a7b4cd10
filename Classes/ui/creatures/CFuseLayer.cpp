// The fusion tab: the creature strip and its paging, picking and clearing the two creatures, the
// bonus panel, the item requirement and the scene-file hooks. The fusion itself and its answer
// are in CFuseRequests.cpp.
#include "CFuseLayer.h"

#include <algorithm>
#include <iterator>

#include "CConfig.h"
#include "CHelpLayer.h"
#include "CItemLook.h"
#include "CMySpriteButtonLayer.h"
#include "CNotifyLayer.h"
#include "CProtocolClient.h"
#include "CSpriteLook.h"
#include "CTools.h"
#include "ConfigRows.h"

namespace {
const char* const kElementSheet = "ccbi/spriteteam.plist";

// A fusion row's five bonuses in the panel's order, with the text of each line.
struct BonusLine {
  // Key of the line's label in the config strings, not text to show as it stands.
  const char* key;
  int (*value)(const _PetMixFunctionCfg&);
};
// Paired by index with the array of labels in showBonuses, so a change of order here needs the
// same change there.
const BonusLine kBonusLines[] = {
    {"blood", [](const _PetMixFunctionCfg& r) { return r.blood; }},
    {"mana", [](const _PetMixFunctionCfg& r) { return r.mana; }},
    {"attack", [](const _PetMixFunctionCfg& r) { return r.attack; }},
    {"defense", [](const _PetMixFunctionCfg& r) { return r.defense; }},
    {"agile", [](const _PetMixFunctionCfg& r) { return r.agile; }},
};

// A frame that is not in the cache leaves the node with the picture it had.
void showFrame(eng::SpriteNode* node, const char* frame) {
  if (!node) return;
  if (eng::PictureFrame* picture = eng::FrameCache::get()->frame(frame)) node->setDisplayFrame(picture);
}

void setShown(eng::Node* node, bool shown) {
  if (node) node->setVisible(shown);
}
}  // namespace

// Undoes the registration made in onNodeLoaded, so the model keeps no pointer to a destroyed tab.
// The model itself may be gone by now, hence existing() and the null check.
CFuseLayer::~CFuseLayer() {
  if (CPbModel* model = CPbModel::existing()) model->removePlayerRecordListener(this);
}

_PlayerInfo* CFuseLayer::player() const { return CPbModel::sharedPbModel()->player(); }

// The index -1 stands for "nothing chosen" and gives null like any index past the end, so callers
// test the pointer alone. With 3 creatures, 0 to 2 are valid. The pointer belongs to the player
// record and must not be kept as if it outlived it.
_SpriteInfo* CFuseLayer::spriteAt(int index) const {
  const _PlayerInfo* me = player();
  if (!me || index < 0 || index >= static_cast<int>(me->sprites.size())) return nullptr;
  return me->sprites[static_cast<size_t>(index)];
}

// ---- the strip ----

void CFuseLayer::updateSprites() {
  // Rebuilding the strip leaves the two choices alone; the second call drops a choice whose index
  // no longer names a creature.
  genSpriteList();
  updateMajorSpriteInfo();
}

void CFuseLayer::genSpriteList() {
  const _PlayerInfo* me = player();
  if (me) m_strip.build(this, me, m_pMiiPrevPage, m_pMiiNextPage);
}

void CFuseLayer::prevPageCallback(eng::Ref*) { m_strip.pageToEnd(m_pMiiPrevPage, m_pMiiNextPage); }

void CFuseLayer::nextPageCallback(eng::Ref*) { m_strip.pageToStart(m_pMiiPrevPage, m_pMiiNextPage); }

// ---- choosing and clearing ----

void CFuseLayer::showPicture(eng::SpriteNode* node, const _SpriteInfo* sprite, const char* placeholderFrame) {
  if (!node) return;
  if (!sprite) return showFrame(node, placeholderFrame);
  const _PetDataCfg* row = CSpriteLook::petRow(sprite->creatureId, "CFuseLayer::onSpriteSelected");
  CItemLook::showPicture(node, CSpriteLook::iconPicture(row));
}

// The first tap fills the major's place and the next one the assist's. With both filled further
// taps do nothing until ccTouchBegan clears one. If only the major was cleared, the next tap picks
// a major again and the assist stays.
void CFuseLayer::onSpriteSelected(CMySpriteButtonLayer* cell) {
  if (!cell) return;
  const int index = cell->getSpriteIndex();
  _SpriteInfo* sprite = spriteAt(index);
  // The cell's own pointer must still match the list at its index. A cell built before the list
  // changed would otherwise pick a different creature.
  if (!sprite || sprite != cell->getSpriteInfo()) return;
  // One creature cannot be both major and assist.
  if (index == m_iMajorIndex || index == m_iAssistIndex) return;
  if (m_iMajorIndex < 0) {
    showPicture(m_pMajorSprite, sprite, MAJOR_FRAME);
    // The requirement is that of the level to be reached: fusion level 10 looks up row 11, while
    // level 9 asks for no item. It has to be settled before updateMajorSpriteInfo, because
    // showBonuses reads m_iItemCount to decide whether the item is shown.
    if (sprite->fuseLevel >= ITEM_FUSE_LEVEL)
      updateFusion(sprite->fuseLevel + 1);
    else
      clearItemRequirement();
    m_iMajorIndex = index;
    m_iMajorSpecies = sprite->creatureId;
    return updateMajorSpriteInfo();
  }
  if (m_iAssistIndex >= 0) return;
  // The assist leaves the team: the server takes none from the first battle slot or in training.
  if (sprite->position == 1 || sprite->inTraining)
    return CNotifyLayer::tips(CConfig::sharedConfig()->getString("spriteMismatchCondition").c_str());
  showPicture(m_pAssistSprite, sprite, ASSIST_FRAME);
  m_iAssistIndex = index;
  m_iAssistSpecies = sprite->creatureId;
  const _PetDataCfg* row = CSpriteLook::petRow(sprite->creatureId, "CFuseLayer::onSpriteSelected");
  // The name is written here because updateMajorSpriteInfo only clears the assist's widgets and
  // never fills them.
  if (m_pTtfAssistName) {
    m_pTtfAssistName->setString(row ? row->name : "?");
    m_pTtfAssistName->setVisible(true);
  }
}

// Returning true claims the touch, and the layer swallows what it claims. A tap on either picture
// is claimed even when there was no choice to clear; a tap elsewhere is passed on.
bool CFuseLayer::ccTouchBegan(eng::Touch* touch) {
  // A hidden tab leaves the touches to the tab shown.
  if (!touch || !isVisible() || m_popups.dialog() || m_popups.spinnerShown()) return false;
  const eng::Point at = convertTouchToNodeSpace(touch);
  if (CTools::isTouchedSprite(m_pMajorSprite, at)) {
    if (m_iMajorIndex >= 0) {
      // Only the index is reset; updateMajorSpriteInfo then hides the panel and puts the
      // placeholder back. The assist's choice is not touched.
      m_iMajorIndex = -1;
      updateMajorSpriteInfo();
    }
    return true;
  }
  if (!CTools::isTouchedSprite(m_pAssistSprite, at)) return false;
  if (m_iAssistIndex >= 0) {
    m_iAssistIndex = -1;
    updateMajorSpriteInfo();
  }
  return true;
}

// ---- the bonus panel and the item requirement ----

void CFuseLayer::hideMajorPanel() {
  // Hides the widgets only. The item fields keep their values, and the item's icon and count are
  // hidden along with the bonuses.
  eng::Node* const nodes[] = {m_pTtfMajorName, m_pTtfMajorName2, m_pTtfFuseLevel,  m_pTtfFuseHpPlus,
                              m_pTtfFuseMpPlus, m_pTtfFuseAtkPlus, m_pTtfFuseDefPlus, m_pTtfFuseAgPlus,
                              m_pMajorNature,  m_pFusion,        m_pTtfFusionCount};
  for (eng::Node* node : nodes) setShown(node, false);
  showFrame(m_pMajorSprite, MAJOR_FRAME);
}

// Brings the widgets in line with the two indices and resets to -1 an index that names no
// creature. It is called after every change of the choices. A valid assist is left as drawn, since
// its picture and name are set where it is picked.
void CFuseLayer::updateMajorSpriteInfo() {
  const _SpriteInfo* major = spriteAt(m_iMajorIndex);
  if (m_iMajorIndex < 0 || !major) {
    m_iMajorIndex = -1;
    hideMajorPanel();
  } else {
    showBonuses(*major);
  }
  if (m_iAssistIndex < 0 || !spriteAt(m_iAssistIndex)) {
    m_iAssistIndex = -1;
    setShown(m_pTtfAssistName, false);
    showFrame(m_pAssistSprite, ASSIST_FRAME);
  }
}

void CFuseLayer::showBonuses(const _SpriteInfo& major) {
  const _PetDataCfg* species = CSpriteLook::petRow(major.creatureId, "CFuseLayer::updateMajorSpriteInfo");
  const std::string name = species ? species->name : "?";
  eng::Label* const labels[] = {m_pTtfMajorName, m_pTtfMajorName2};
  for (eng::Label* label : labels) {
    if (!label) continue;
    label->setString(name);
    label->setVisible(true);
  }
  if (m_pTtfFuseLevel) {
    m_pTtfFuseLevel->setString(std::to_string(major.fuseLevel));
    m_pTtfFuseLevel->setVisible(true);
  }
  CConfig* config = CConfig::sharedConfig();
  // Fusion level 3 reads rows 3 and 4. A negative level counts as 0 and reads rows 0 and 1;
  // without the clamp the cast to unsigned would turn it into a huge row number.
  const _PetMixFunctionCfg* now = config->getPetMixFunctionCfg(static_cast<unsigned>(std::max(0, major.fuseLevel)));
  const _PetMixFunctionCfg* next = config->getPetMixFunctionCfg(static_cast<unsigned>(std::max(0, major.fuseLevel) + 1));
  // No row for the next level means the major is at the top, so there is nothing to fuse towards.
  if (m_pMiiFuse) m_pMiiFuse->setEnabled(next != nullptr);
  eng::Label* const lines[] = {m_pTtfFuseHpPlus, m_pTtfFuseMpPlus, m_pTtfFuseAtkPlus, m_pTtfFuseDefPlus, m_pTtfFuseAgPlus};
  const std::string nextText = config->getString("nextLevel");
  for (size_t i = 0; i < std::size(kBonusLines); ++i) {
    if (!lines[i]) continue;
    // A fusion level without its row adds nothing.
    const int current = now ? kBonusLines[i].value(*now) : 0;
    const int coming = next ? kBonusLines[i].value(*next) : 0;
    // With the format written here, a bonus of 30 now and 40 at the next level reads "label:
    // +30(next+40)", where both words come from the config strings.
    lines[i]->setString(CTools::formatText("fuseBonusLine", "%s: +%d(%s+%d)", config->getString(kBonusLines[i].key).c_str(),
                                           current, nextText.c_str(), coming));
    lines[i]->setVisible(true);
  }
  // Only the seven elements have an icon.
  const bool element = species && species->element >= 1 && species->element <= CConstants::PET_ELEMENT_COUNT;
  // Elements count from 1 and the table from 0, so element 1 takes entry 0. The range is tested
  // first because the value comes from a config row.
  if (element) showFrame(m_pMajorNature, CConstants::PET_ELEMENTS[species->element - 1]);
  setShown(m_pMajorNature, element);
  // Shows the requirement that updateFusion or clearItemRequirement left behind, so one of them
  // must have run for this major.
  const bool needsItem = m_iItemCount > 0;
  setShown(m_pFusion, needsItem);
  setShown(m_pTtfFusionCount, needsItem);
}

// With a count of 0 the test in openFuseDialog, held less than needed, cannot fail, so the fusion
// goes ahead without an item.
void CFuseLayer::clearItemRequirement() {
  setShown(m_pFusion, false);
  setShown(m_pTtfFusionCount, false);
  m_iItemId = 0;
  m_iItemCount = 0;
}

// Takes the fusion level to be reached, not the present one; callers pass the major's level plus
// one.
void CFuseLayer::updateFusion(int fuseLevel) {
  const _PetMixFunctionCfg* row = CConfig::sharedConfig()->getPetMixFunctionCfg(static_cast<unsigned>(std::max(0, fuseLevel)));
  if (!row) return;
  // A row that names no item asks for none (an earlier major's item is not carried over).
  if (row->itemId <= 0 || row->itemCount <= 0) return clearItemRequirement();
  m_iItemId = row->itemId;
  m_iItemCount = row->itemCount;
  // An item the shop table lacks is still needed: its count shows, its picture is the placeholder.
  if (!CConfig::sharedConfig()->getGoodsShelvesCfg(static_cast<unsigned>(m_iItemId)))
    CItemLook::logMissingRow("GoodsShelves", m_iItemId, "CFuseLayer::updateFusion");
  CItemLook::showPicture(m_pFusion, CItemLook::of(CConstants::ITEM_TYPE_GOODS, m_iItemId).picture);
  updateFusionCount();
  setShown(m_pFusion, true);
  setShown(m_pTtfFusionCount, true);
}

// Reads the stock afresh and writes needed/held: 2 needed and 5 in stock gives "2/5". Without an
// item the model is not asked and the stock counts as 0.
void CFuseLayer::updateFusionCount() {
  m_iItemsHeld = m_iItemId > 0 ? CPbModel::sharedPbModel()->getItemQuantity(m_iItemId) : 0;
  if (m_pTtfFusionCount) m_pTtfFusionCount->setString(std::to_string(m_iItemCount) + "/" + std::to_string(m_iItemsHeld));
}

// ---- menus and the scene-file hooks ----

void CFuseLayer::setMenuEnable(bool enable) {
  if (m_pMenu) m_pMenu->setEnabled(enable);
  m_strip.setTouchEnabled(enable);
  for (CMySpriteButtonLayer* cell : m_strip.cells()) cell->setMenuEnable(enable);
  if (auto* hub = dynamic_cast<IResearchHub*>(getParent())) hub->setMenuEnable(enable);
}

void CFuseLayer::helpCallback(eng::Ref* sender) {
  auto* button = dynamic_cast<eng::Node*>(sender);
  // The button's tag tells the help layer which help to open; a sender that is no node counts as
  // tag 0.
  CHelpLayer::createLayer(button ? button->getTag() : 0);
}

void CFuseLayer::onNodeLoaded(eng::Node*, eng::NodeLoader*) {
  // A scene that failed to bind gets no touches, no listener and no strip.
  if (!isWellFormed()) return;
  // The sheets come first, because updateSprites below looks up frames by name and finds only
  // those already in the cache.
  eng::FrameCache::get()->addSheet(SHEET);
  eng::FrameCache::get()->addSheet(kElementSheet);
  eng::FrameCache::get()->addSheet(CMySpriteButtonLayer::SHEET);
  setTouchPriority(0);
  setSwallowsTouches(true);
  setTouchEnabled(true);
  CPbModel::sharedPbModel()->addPlayerRecordListener(this);
  updateSprites();
}

void CFuseLayer::onEnter() {
  eng::Layer::onEnter();
  // The time-out gives up what the spinner waited for: its late answer changes nothing.
  m_popups.givesUp(m_pending);
  // A hidden tab entering again under the hub leaves the observer to the tab shown.
  if (isVisible()) CProtocolClient::sharedProtocolClient()->setObserver(this);
  // The stock may have changed while the tab was off stage, for example in the shop opened from
  // its own dialog.
  updateFusionCount();
  CTools::scaleChild(this);
}

void CFuseLayer::onExit() {
  CProtocolClient* client = CProtocolClient::sharedProtocolClient();
  // Another tab may have made itself the observer already; clearing it without this test would cut
  // that tab off from its replies.
  if (client->getObserver() == this) client->setObserver(nullptr);
  eng::Layer::onExit();
}

CFuseLayer::Callbacks CFuseLayer::callbacks() {
  return {ENG_SEL(CFuseLayer::prevPageCallback), ENG_SEL(CFuseLayer::nextPageCallback),
          ENG_SEL(CFuseLayer::fuseCallback), ENG_SEL(CFuseLayer::helpCallback)};
}

void CFuseLayer::bindMembers(eng::MemberBinder& binder) {
  // The strings are matched with names in the scene file, so renaming a member here means renaming
  // it there too.
  binder.bind("m_pMajorSprite", m_pMajorSprite, __LINE__);
  binder.bind("m_pAssistSprite", m_pAssistSprite, __LINE__);
  binder.bind("m_pTtfMajorName", m_pTtfMajorName, __LINE__);
  binder.bind("m_pTtfAssistName", m_pTtfAssistName, __LINE__);
  binder.bind("m_pMenu", m_pMenu, __LINE__);
  binder.bind("m_pMiiPrevPage", m_pMiiPrevPage, __LINE__);
  binder.bind("m_pMiiNextPage", m_pMiiNextPage, __LINE__);
  binder.bind("m_pMiiFuse", m_pMiiFuse, __LINE__);
  binder.bind("m_pTtfMajorName2", m_pTtfMajorName2, __LINE__);
  binder.bind("m_pTtfFuseLevel", m_pTtfFuseLevel, __LINE__);
  binder.bind("m_pTtfFuseHpPlus", m_pTtfFuseHpPlus, __LINE__);
  binder.bind("m_pTtfFuseMpPlus", m_pTtfFuseMpPlus, __LINE__);
  binder.bind("m_pTtfFuseAtkPlus", m_pTtfFuseAtkPlus, __LINE__);
  binder.bind("m_pTtfFuseDefPlus", m_pTtfFuseDefPlus, __LINE__);
  binder.bind("m_pTtfFuseAgPlus", m_pTtfFuseAgPlus, __LINE__);
  binder.bind("m_pMajorNature", m_pMajorNature, __LINE__);
  binder.bind("m_pFusion", m_pFusion, __LINE__);
  binder.bind("m_pTtfFusionCount", m_pTtfFusionCount, __LINE__);
}
