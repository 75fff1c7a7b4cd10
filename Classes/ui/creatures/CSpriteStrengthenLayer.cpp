// The attribute-strengthening tab: the creature strip and its paging, the panel of the chosen
// creature, its five attribute rows and the scene-file hooks.
#include "CSpriteStrengthenLayer.h"

#include <algorithm>
#include <cstdio>

#include "CConfig.h"
#include "CMySpriteButtonLayer.h"
#include "CProtocolClient.h"
#include "CSpriteLook.h"
#include "CTools.h"
#include "ClientRecords.h"
#include "ConfigRows.h"

namespace {
// Both paging callbacks use this one set of cell measures, so it must agree with the CELL_WIDTH
// steps by which updateSprites places the cells.
const CStripPaging kPaging{CSpriteStrengthenLayer::CELL_WIDTH, CSpriteStrengthenLayer::CELLS_SHOWN};
const eng::Point kStripPos(34, 206);
const eng::Point kRowsPos(175, 48);
const float kCellY = 2.5f;
const float kRowY = 1.0f;
const float kCellScale = 0.75f;

using uikit::text;

void setShown(eng::Node* node, bool shown) {
  if (node) node->setVisible(shown);
}

// Lays the content out from the origin at its size in a horizontal view of the tab, made on first
// use at the position; the view.
eng::ScrollView* showInView(eng::Node* tab, eng::Layer* content, eng::ScrollView* view, const eng::Size& viewSize,
                            const eng::Size& size, const eng::Point& at) {
  content->setAnchorPoint(eng::Point(0, 0));
  content->setPosition(eng::Point(0, 0));
  content->setContentSize(size);
  // The view is made once and reused afterwards. The caller must store the returned pointer and
  // pass it in next time, or a second view would be added to the tab.
  if (!view) {
    view = eng::ScrollView::create(viewSize, content);
    view->setContentOffset(eng::Point(0, 0), false);
    view->setDirection(eng::ScrollDirection::Horizontal);
    view->setPosition(at);
    tab->addChild(view);
  }
  // Set on a reused view as well, because the content may have grown or shrunk since the view was
  // made.
  view->setContentSize(size);
  return view;
}

// One attribute line of the panel: the value, and the bonus of the level reached when it has one.
std::string attributeLine(const _StrengthenKind& kind, _SpriteInfo* sprite) {
  const std::string name = text(kind.textKey);
  const int value = kind.stat(sprite);
  // The level is read through the member pointer of the kind, which lets one function serve all
  // five attributes.
  const int reached = sprite->*(kind.level);
  // Level 0 has no bonus row, so the line shows the value alone. The test also keeps a negative
  // level from turning into a huge unsigned key.
  const _PetAttributeStrengthenCfg* row =
      reached >= 1 ? CConfig::sharedConfig()->getPetAttributeStrengthenCfg(static_cast<unsigned>(reached)) : nullptr;
  char line[160];
  if (!row) {
    std::snprintf(line, sizeof line, "%s: %d", name.c_str(), value);
  } else {
    const float bonus = row->*(kind.column);
    char shown[48];
    // Both formats take a single int: an amount of 20 reads "( + 20 )" when flat and "( + 20% )"
    // when it is a percentage.
    std::snprintf(shown, sizeof shown, CMyStrengthenItemLayer::isFlat(bonus) ? "( + %d )" : "( + %d%% )",
                  CMyStrengthenItemLayer::shownAmount(bonus));
    std::snprintf(line, sizeof line, "%s: %d %s", name.c_str(), value, shown);
  }
  // snprintf cuts a long line at a byte, which can fall inside a multi-byte character, so the text
  // goes through cutUtf8 with 159, the most bytes the buffer can hold before its end mark.
  return CUiTools::cutUtf8(line, sizeof line - 1);
}
}  // namespace

CSpriteStrengthenLayer::~CSpriteStrengthenLayer() {
  // Undoes the registration made in onNodeLoaded. existing() can answer null, and then there is no
  // list to leave.
  if (CPbModel* model = CPbModel::existing()) model->removePlayerRecordListener(this);
}

// Rows are stored in the order of their kind numbers, so the number is the index. Null when it is
// out of range or the rows are not built.
CMyStrengthenItemLayer* CSpriteStrengthenLayer::row(int kind) const {
  if (kind < 0 || kind >= static_cast<int>(m_vecRows.size())) return nullptr;
  return m_vecRows[static_cast<size_t>(kind)];
}

// Checks the index and the pointer against each other before trusting the selection. If cell 3 is
// picked and creature 1 then leaves the list, place 3 holds another creature or none, and the
// answer is null. The index is written only on success.
_SpriteInfo* CSpriteStrengthenLayer::selectedSprite(int* index) const {
  const _PlayerInfo* me = CPbModel::sharedPbModel()->player();
  if (!me || !m_pSelected || !m_pSelected->getSpriteInfo()) return nullptr;
  const int i = m_pSelected->getSpriteIndex();
  if (i < 0 || i >= static_cast<int>(me->sprites.size()) || me->sprites[static_cast<size_t>(i)] != m_pSelected->getSpriteInfo())
    return nullptr;
  if (index) *index = i;
  return me->sprites[static_cast<size_t>(i)];
}

// ---- the strip ----

void CSpriteStrengthenLayer::hidePanel() {
  // The casts bring the differing member types to the one type the list in braces needs; members
  // the scene file did not fill are null and skipped by setShown.
  for (eng::Node* node : {static_cast<eng::Node*>(m_sNature), static_cast<eng::Node*>(m_lName),
                          static_cast<eng::Node*>(m_lLevel), static_cast<eng::Node*>(m_lBlood),
                          static_cast<eng::Node*>(m_lMana), static_cast<eng::Node*>(m_lAttack),
                          static_cast<eng::Node*>(m_lDefence), static_cast<eng::Node*>(m_lAgile),
                          static_cast<eng::Node*>(m_lFuse)})
    setShown(node, false);
}

void CSpriteStrengthenLayer::updateSprites() {
  // Hidden first, since selecting a creature at the end shows the panel again; with no creatures
  // it stays hidden.
  hidePanel();
  if (!m_pStrip) m_pStrip = eng::Layer::create();
  m_pStrip->removeAllChildrenWithCleanup(true);
  // The cells were children of the strip and have just been removed, so the list and the selection
  // must be dropped with them or they would point at dead nodes.
  m_vecCells.clear();
  m_pSelected = nullptr;
  const _PlayerInfo* me = CPbModel::sharedPbModel()->player();
  for (size_t i = 0; me && i < me->sprites.size(); ++i) {
    // Counts the cells made, not the list entries, so an entry whose cell failed does not use up
    // the limit.
    if (static_cast<int>(m_vecCells.size()) >= CELLS_MAX) {
      eng::log("CSpriteStrengthenLayer::updateSprites  more than %d creatures, the rest not shown", CELLS_MAX);
      break;
    }
    // The cell keeps the creature's index in the player's list, which can differ from its place in
    // the strip: if the cell for creature 2 fails, creature 3 stands in place 2 but still carries
    // index 3. selectedSprite depends on the list index.
    CMySpriteButtonLayer* cell = CMySpriteButtonLayer::layer(this, true, me->sprites[i], static_cast<int>(i));
    if (!cell) continue;
    cell->setPosition(eng::Point(CELL_WIDTH * static_cast<float>(m_vecCells.size()), kCellY));
    cell->setSpriteScale(kCellScale);
    cell->getButton()->setFileId("strengthen" + std::to_string(m_vecCells.size()));
    m_pStrip->addChild(cell);
    m_vecCells.push_back(cell);
  }
  buildStrip();
  if (!m_vecCells.empty()) onSpriteSelected(m_vecCells.front());
}

void CSpriteStrengthenLayer::buildStrip() {
  if (m_mRight) m_mRight->setEnabled(false);
  float width = static_cast<float>(static_cast<int>(CELL_WIDTH * static_cast<float>(m_vecCells.size())));
  // Paging makes sense only when the cells are wider together than the view; a strip that just
  // fits leaves both arrows off.
  if (m_mLeft) m_mLeft->setEnabled(width > STRIP_WIDTH);
  // The content is at least as wide as the view, even with few cells or none.
  width = std::max(width, STRIP_WIDTH);
  m_pStripView = showInView(this, m_pStrip, m_pStripView, eng::Size(STRIP_WIDTH, STRIP_HEIGHT),
                            eng::Size(width, STRIP_HEIGHT), kStripPos);
}

void CSpriteStrengthenLayer::leftCallback(eng::Ref*) {
  kPaging.pageLeft(m_pStripView, m_mLeft, m_mRight, static_cast<int>(m_vecCells.size()));
}

void CSpriteStrengthenLayer::rightCallback(eng::Ref*) {
  kPaging.pageRight(m_pStripView, m_mLeft, m_mRight, static_cast<int>(m_vecCells.size()));
}

void CSpriteStrengthenLayer::onSpriteSelected(CMySpriteButtonLayer* cell) {
  // The search compares pointers without following them, so a cell from an earlier strip is turned
  // away before it is used.
  if (!cell || std::find(m_vecCells.begin(), m_vecCells.end(), cell) == m_vecCells.end()) return;
  for (CMySpriteButtonLayer* each : m_vecCells) each->setSpriteSelected(false);
  m_pSelected = cell;
  cell->setSpriteSelected(true);
  // The creature is looked up again from the record; if it no longer matches, the cell stays
  // marked but the panel and rows are left as they were.
  _SpriteInfo* sprite = selectedSprite(nullptr);
  if (!sprite) return;
  updateSpriteInfo(sprite);
  updateStrengthenInfo(sprite);
}

// ---- the panel and the rows ----

void CSpriteStrengthenLayer::updateSpriteInfo(_SpriteInfo* sprite) {
  if (!sprite) return;
  const _PetDataCfg* species = CSpriteLook::petRow(sprite->creatureId, "CSpriteStrengthenLayer::updateSpriteInfo");
  // An unknown species counts as element 0, which has no picture.
  const int element = species ? species->element : 0;
  if (m_sNature) {
    // Elements count from 1 and the table from 0, so element 1 takes entry 0. Values outside the
    // table give no frame.
    eng::PictureFrame* frame = element >= 1 && element <= CConstants::PET_ELEMENT_COUNT
                                   ? eng::FrameCache::get()->frame(CConstants::PET_ELEMENTS[element - 1])
                                   : nullptr;
    if (frame) m_sNature->setDisplayFrame(frame);
    // Hidden without a frame, so the picture of the creature shown before does not remain.
    m_sNature->setVisible(frame != nullptr);
  }
  if (m_lName) {
    m_lName->setString(species ? species->name : text("unknownSprite"));
    m_lName->setVisible(true);
  }
  char line[64];
  std::snprintf(line, sizeof line, "Lv.%d", sprite->level);
  if (m_lLevel) {
    m_lLevel->setString(line);
    m_lLevel->setVisible(true);
  }
  // Index k picks both the label and the kind from kindOf, so the order here must follow that of
  // the kinds.
  eng::Label* const lines[CMyStrengthenItemLayer::KIND_COUNT] = {m_lBlood, m_lMana, m_lAttack, m_lDefence, m_lAgile};
  for (int k = 0; k < CMyStrengthenItemLayer::KIND_COUNT; ++k) {
    const _StrengthenKind* kind = CMyStrengthenItemLayer::kindOf(k);
    if (!lines[k] || !kind) continue;
    lines[k]->setString(attributeLine(*kind, sprite));
    lines[k]->setVisible(true);
  }
  if (m_lFuse) {
    // The word is held to 40 bytes so the number survives: 40 plus 2 for the colon and space plus
    // at most 11 for a 32-bit int is 53, which fits in 64. The cut may split a character, hence
    // cutUtf8 on the result.
    std::snprintf(line, sizeof line, "%s: %d", text("fuse").substr(0, 40).c_str(), sprite->fuseLevel);
    m_lFuse->setString(CUiTools::cutUtf8(line, sizeof line - 1));
    m_lFuse->setVisible(true);
  }
}

void CSpriteStrengthenLayer::updateStrengthenInfo(_SpriteInfo* sprite) {
  if (!sprite) return;
  if (!m_pRows) m_pRows = eng::Layer::create();
  m_pRows->removeAllChildrenWithCleanup(true);
  m_vecRows.clear();
  for (int k = 0; k < CMyStrengthenItemLayer::KIND_COUNT; ++k) {
    const _StrengthenKind* kind = CMyStrengthenItemLayer::kindOf(k);
    // A row is made for the level after the one reached: a creature at level 3 gets the row for
    // level 4.
    CMyStrengthenItemLayer* each = kind ? CMyStrengthenItemLayer::layer(this, kind->kind, sprite->*(kind->level) + 1) : nullptr;
    // All rows or none: a missing row would shift the later ones, and row(kind) would return the
    // wrong attribute. After the clear it returns null for any kind.
    if (!each) {
      eng::log("CSpriteStrengthenLayer::updateStrengthenInfo  row %d not made", k);
      m_vecRows.clear();
      m_pRows->removeAllChildrenWithCleanup(true);
      return;
    }
    each->setAnchorPoint(eng::Point(0, 0));
    each->setPosition(eng::Point(ROW_STEP * static_cast<float>(k), kRowY));
    each->getButton()->setFileId(std::string("strengthenRow") + std::to_string(k));
    m_pRows->addChild(each);
    m_vecRows.push_back(each);
  }
  m_pRowsView = showInView(this, m_pRows, m_pRowsView, eng::Size(ROWS_VIEW_WIDTH, ROWS_HEIGHT),
                           eng::Size(ROWS_WIDTH, ROWS_HEIGHT), kRowsPos);
}

// Refreshes a single row in place from the creature's current level, so the level must be raised
// before the call. Nothing happens without a row, a kind entry or a valid selection.
void CSpriteStrengthenLayer::updateStrengthenInfo(CConstants::STRENGTHEN_TYPE kind) {
  CMyStrengthenItemLayer* shown = row(kind);
  const _StrengthenKind* entry = CMyStrengthenItemLayer::kindOf(kind);
  _SpriteInfo* sprite = selectedSprite(nullptr);
  if (shown && entry && sprite) shown->updateStrengthenInfo(sprite->*(entry->level) + 1);
}

// Cells and rows are switched one by one, and the two views stop scrolling too. The arrows' own
// enabled state is not touched, so turning the menu back on keeps what paging last set.
void CSpriteStrengthenLayer::setMenuEnable(bool enable) {
  if (m_mMenu) m_mMenu->setEnabled(enable);
  for (CMySpriteButtonLayer* cell : m_vecCells) cell->setMenuEnable(enable);
  if (m_pStripView) m_pStripView->setTouchEnabled(enable);
  for (CMyStrengthenItemLayer* each : m_vecRows) each->setMenuEnable(enable);
  if (m_pRowsView) m_pRowsView->setTouchEnabled(enable);
}

// ---- the scene-file hooks ----

void CSpriteStrengthenLayer::onNodeLoaded(eng::Node*, eng::NodeLoader*) {
  // A layer that is not well formed gets no cells and does not register as a listener.
  if (!isWellFormed()) return;
  // Both sheets are added before updateSprites, which builds the cells and rows.
  eng::FrameCache::get()->addSheet(CMyStrengthenItemLayer::SHEET);
  eng::FrameCache::get()->addSheet(CMySpriteButtonLayer::SHEET);
  CPbModel::sharedPbModel()->addPlayerRecordListener(this);
  updateSprites();
}

void CSpriteStrengthenLayer::onEnter() {
  eng::Layer::onEnter();
  // The time-out gives up what the spinner waited for: its late answer changes nothing.
  m_popups.givesUp(m_pending);
  CTools::scaleChild(this);
  // A hidden tab entering again under the hub leaves the observer to the tab shown.
  if (isVisible()) CProtocolClient::sharedProtocolClient()->setObserver(this);
}

void CSpriteStrengthenLayer::onExit() {
  CProtocolClient* client = CProtocolClient::sharedProtocolClient();
  // Cleared only if this tab is still the observer; another tab may have taken the place already
  // and must keep it.
  if (client->getObserver() == this) client->setObserver(nullptr);
  eng::Layer::onExit();
}

CSpriteStrengthenLayer::Callbacks CSpriteStrengthenLayer::callbacks() {
  return {ENG_SEL(CSpriteStrengthenLayer::leftCallback), ENG_SEL(CSpriteStrengthenLayer::rightCallback)};
}

// The strings are the names the members are bound by, so they have to match the scene file;
// renaming the C++ member alone does not change the binding.
void CSpriteStrengthenLayer::bindMembers(eng::MemberBinder& binder) {
  binder.bind("m_mMenu", m_mMenu, __LINE__);
  binder.bind("m_mLeft", m_mLeft, __LINE__);
  binder.bind("m_mRight", m_mRight, __LINE__);
  binder.bind("m_sNature", m_sNature, __LINE__);
  binder.bind("m_lName", m_lName, __LINE__);
  binder.bind("m_lLevel", m_lLevel, __LINE__);
  binder.bind("m_lBlood", m_lBlood, __LINE__);
  binder.bind("m_lMana", m_lMana, __LINE__);
  binder.bind("m_lAttack", m_lAttack, __LINE__);
  binder.bind("m_lDefence", m_lDefence, __LINE__);
  binder.bind("m_lAgile", m_lAgile, __LINE__);
  binder.bind("m_lFuse", m_lFuse, __LINE__);
}
