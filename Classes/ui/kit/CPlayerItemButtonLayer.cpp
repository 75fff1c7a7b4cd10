/*
 * Builds list rows with a button, a name, a level and an optional mark, and lays them out in a
 * vertical scroll view. CPlayerRows::inOrder turns a player list into entries, and build makes a
 * row for each usable entry. Rows are stored by the entry's position, not by where they are drawn,
 * so a caller can reorder the entries and still find a row by position. build reuses its container
 * and scroll view when called again. A press goes from the row to its owner, and selectOnly can
 * then move the selection.
 */
#include "CPlayerItemButtonLayer.h"

#include <algorithm>

#include "CConstants.h"
#include "CMyMenu.h"
#include "CTools.h"

const eng::Point CPlayerRows::VIEW_POS(0, 55);

CPlayerItemButtonLayer* CPlayerItemButtonLayer::create() { return CUiTools::createNode<CPlayerItemButtonLayer>(); }

CPlayerItemButtonLayer* CPlayerItemButtonLayer::layer(eng::Node* owner, const char* normal, const char* selected,
                                                      const char* disabled, const char* mark, const std::string& name,
                                                      int level, bool markShown, int index) {
  CPlayerItemButtonLayer* row = create();
  if (!row) return nullptr;
  row->m_pOwner = owner;
  // Set before initPlayerItem, which copies the index into the button's tag.
  row->m_iIndex = index;
  if (!row->initPlayerItem(normal, selected, disabled, mark, name, level, markShown)) return nullptr;
  return row;
}

namespace {
eng::Label* rowLabel(eng::Node* row, const std::string& text, float x) {
  eng::Label* label = eng::Label::create(text, CConstants::DEF_FONT_TYPE, CConstants::FONT_SIZE_LIST_NPC_NAME);
  label->setAnchorPoint(eng::Point(0, 0.5f));
  label->setPosition(eng::Point(x, CPlayerItemButtonLayer::TEXT_Y));
  label->setColor(eng::Color3B(0, 0, 0));
  row->addChild(label);
  return label;
}
}  // namespace

bool CPlayerItemButtonLayer::initPlayerItem(const char* normal, const char* selected, const char* disabled,
                                            const char* mark, const std::string& name, int level, bool markShown) {
  // The normal and selected frames are required; the disabled frame and the mark may be null.
  if (!normal || !selected) return false;
  // The row takes the size of its normal picture; if that frame is not in the cache the size is
  // left as it was.
  if (eng::PictureFrame* frame = eng::FrameCache::get()->frame(normal)) setContentSize(frame->originalSize());
  m_pButton = eng::MenuItemImage::createWithFrames(normal, selected, disabled ? disabled : "");
  m_pButton->setAnchorPoint(eng::Point(0, 0));
  m_pButton->setPosition(eng::Point(0, 0));
  m_pButton->setCallback(eng::MenuHandler::bind(this, ENG_SEL(CPlayerItemButtonLayer::itemCallback)));
  m_pButton->setTag(m_iIndex);
  m_pMenu = CMyMenu::create(m_pButton, nullptr);
  if (!m_pMenu) return false;
  m_pMenu->setAnchorPoint(eng::Point(0, 0));
  m_pMenu->setPosition(eng::Point(0, 0));
  addChild(m_pMenu);
  m_pName = rowLabel(this, name, NAME_X);
  m_pLevel = rowLabel(this, CTools::formatText("Lv.%d", "Lv.%d", level), LEVEL_X);
  if (mark) {
    m_pMark = eng::SpriteNode::createWithFrameName(mark);
    m_pMark->setAnchorPoint(eng::Point(1, 0.5f));
    m_pMark->setPosition(eng::Point(MARK_X, TEXT_Y));
    m_pMark->setVisible(markShown);
    addChild(m_pMark);
    // A shown mark and a disabled button go together, here and in challenge. A row built without a
    // mark frame does not have its button touched here.
    m_pButton->setEnabled(!markShown);
  }
  return true;
}

void CPlayerItemButtonLayer::onEnter() {
  eng::Layer::onEnter();
  CTools::scaleChild(this);
}

void CPlayerItemButtonLayer::setSelected(bool selected) {
  m_bSelected = selected;
  CUiTools::showSelected(m_pButton, selected);
}

void CPlayerItemButtonLayer::setMenuEnable(bool enable) {
  if (m_pMenu) m_pMenu->setEnabled(enable);
}

// Puts a row already on screen into the marked state: the mark is shown, if the row has one, and
// the button stops taking presses.
void CPlayerItemButtonLayer::challenge() {
  if (m_pMark) m_pMark->setVisible(true);
  if (m_pButton) m_pButton->setEnabled(false);
}

void CPlayerItemButtonLayer::itemCallback(eng::Ref*) {
  if (auto* owner = dynamic_cast<IPlayerItemOwner*>(m_pOwner)) owner->onPlayerItemSelected(this);
}

// ---- the list ----

std::vector<CPlayerRows::Entry> CPlayerRows::inOrder(const BriefPlayerList* players) {
  // Null players are skipped but the others keep their index in the list: a player, a null and a
  // player give positions 0 and 2. A null list gives no entries.
  std::vector<Entry> out;
  for (size_t i = 0; players && i < players->size() && out.size() < ROWS_MAX; ++i)
    if ((*players)[i]) out.push_back({static_cast<int>(i), (*players)[i], nullptr});
  return out;
}

void CPlayerRows::build(eng::Node* owner, const std::vector<Entry>& entries, size_t count) {
  // A screen below may have unloaded the sheet meanwhile (the home drops the sheets it does not know).
  if (m_style.sheet) eng::FrameCache::get()->addSheet(m_style.sheet);
  const size_t shown = std::min(entries.size(), ROWS_MAX);
  // Rows are placed from the top down, so a short list is padded at the bottom. If rows were 50
  // high and the minimum 200, three entries would give a height of 200 and rows at 150, 100 and
  // 50.
  const float height = std::max(ROW_HEIGHT * static_cast<float>(shown), m_style.minHeight);
  if (!m_pContainer) m_pContainer = eng::Layer::create();
  m_pContainer->removeAllChildrenWithCleanup(true);
  // One slot for each position, null until filled. count must exceed the highest position in the
  // entries, as an entry beyond it gets no row.
  m_rows.assign(std::min(count, ROWS_MAX), nullptr);
  float y = height - ROW_HEIGHT;
  for (size_t i = 0; i < shown; ++i) {
    const Entry& entry = entries[i];
    // A skipped entry does not lower y, so it leaves no gap between the rows.
    if (!entry.player || entry.position < 0 || static_cast<size_t>(entry.position) >= m_rows.size()) continue;
    CPlayerItemButtonLayer* row = CPlayerItemButtonLayer::layer(
        owner, entry.normal ? entry.normal : m_style.normal, m_style.selected, m_style.disabled, m_pMarkFrame,
        entry.player->nickName, entry.player->level, false, entry.position);
    if (!row) continue;
    row->getButton()->setFileId("player" + std::to_string(entry.player->id));
    row->setAnchorPoint(eng::Point(0, 0));
    row->setPosition(eng::Point(m_fRowX, y));
    m_pContainer->addChild(row);
    m_rows[static_cast<size_t>(entry.position)] = row;
    y -= ROW_HEIGHT;
  }
  m_pContainer->setAnchorPoint(eng::Point(0, 0));
  m_pContainer->setPosition(eng::Point(0, 0));
  m_pContainer->setContentSize(eng::Size(m_style.view.width, height));
  // The scroll view is made and added to the owner on the first build only; later builds refill
  // the same container.
  const bool first = !m_pScrollView;
  if (first) {
    m_pScrollView = eng::ScrollView::create(m_style.view, m_pContainer);
    m_pScrollView->setDirection(eng::ScrollDirection::Vertical);
    m_pScrollView->setPosition(m_viewPos);
    owner->addChild(m_pScrollView);
  }
  // The offset brings the top of the content into view: a view 150 high over content 400 high
  // needs -250. A rebuild sets it again only when the style asks for it.
  if (first || m_style.offsetEveryBuild)
    m_pScrollView->setContentOffset(eng::Point(0, m_style.view.height - height), false);
  m_pScrollView->setContentSize(eng::Size(m_style.view.width, height));
  // Selects the row of position 0, which need not be the topmost one when the entries were
  // reordered.
  if (CPlayerItemButtonLayer* top = row(0)) top->setSelected(true);
}

void CPlayerRows::selectOnly(CPlayerItemButtonLayer* pressed) {
  // Every row is cleared first, so at most one stays selected; a null argument leaves none.
  for (CPlayerItemButtonLayer* each : m_rows)
    if (each) each->setSelected(false);
  if (pressed) pressed->setSelected(true);
}

CPlayerItemButtonLayer* CPlayerRows::row(int position) const {
  if (position < 0 || static_cast<size_t>(position) >= m_rows.size()) return nullptr;
  return m_rows[static_cast<size_t>(position)];
}

bool CPlayerRows::holds(const CPlayerItemButtonLayer* row) const {
  // Null is ruled out first because unfilled slots are null and would match it.
  return row && std::find(m_rows.begin(), m_rows.end(), row) != m_rows.end();
}

void CPlayerRows::setMenuEnable(bool enable) {
  for (CPlayerItemButtonLayer* each : m_rows)
    if (each) each->setMenuEnable(enable);
  // Dragging is switched along with the row buttons, so a disabled list does not scroll either.
  if (m_pScrollView) m_pScrollView->setTouchEnabled(enable);
}
