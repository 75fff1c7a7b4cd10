/*
 * Draws the strengthening tab from the player record and remembers the chosen piece by its id, not
 * by pointer, so a replaced record is simply searched again. A refresh runs through updatePanel():
 * the strip is fitted to the record first, then the chosen piece's labels are filled or cleared.
 * m_vecCells runs parallel to the record's pieces, and an entry stays null until cellAt() builds
 * it. onNodeLoaded() makes the labels, lucky-rune buttons and strip that the later calls fill, and
 * onEnter() reads everything again. The chosen id and the count of lucky runes placed are the
 * state an attempt is sent from.
 */
#include "CStrengthenLayer.h"

#include <algorithm>
#include <cmath>

#include "CConfig.h"
#include "CGuideSign.h"
#include "CItemLook.h"
#include "CMyEquipButtonLayer.h"
#include "CProtocolClient.h"
#include "CRunTimeData.h"
#include "CTools.h"
#include "ConfigRows.h"

namespace {
const float kFontSize = 13;
const float kIconScale = 0.75f;
const float kCellGap = 10;
// The width of one column, used for the content width and to find the columns in view. makeCell()
// works out its step from the cell's own size, so the two must agree: a cell 61 wide gives 61 *
// 0.75 + 10 = 55.75.
const float kColumnStep = 55.75f;
const float kContainerHeight = 117.5f;
const eng::Point kViewPos(268, 126);
const eng::Point kPieceIconPos(132, 164);
const eng::Point kRunesHeldPos(311, 58);
const eng::Point kLuckyHeldPos(416, 58);
const eng::Point kRuneNeedPos(151, 212);
const eng::Point kRuneHavePos(139, 212);
// Indexed together with m_arrLucky and the sprites m_sLuckRunes1 to m_sLuckRunes3, so the order
// here must follow theirs.
const eng::Point kLuckyPlaces[CStrengthenLayer::MAX_LUCKY] = {{132, 102}, {194, 164}, {70, 164}};
// The pictures the tab lays out itself: where, and the file stem under the item pictures.
struct _Picture {
  eng::Point at;
  const char* stem;
};
const _Picture kPictures[] = {{{132, 226}, "str17"}, {{292, 72}, "str17"}, {{397, 72}, "str20"}};
const char* const kLuckyStem = "str20";
const int kEquipGuide = 3;

CRunTimeData* rt() { return CRunTimeData::sharedRunTimeData(); }

std::string propsPicture(const char* stem) {
  return std::string(CConfig::FOLDER_PROPS) + stem + CConstants::EXT_PNG;
}

void show(eng::Node* node, bool visible) {
  if (node) node->setVisible(visible);
}

// Also makes the label visible, which is how a line hidden by clearChoice() or at loading comes
// back with its next text.
void setText(eng::Label* label, const std::string& text) {
  if (!label) return;
  label->setString(text);
  label->setVisible(true);
}

// The anchor is the middle of the right edge, so a longer text grows to the left and the given
// point stays its right end. moveRuneHave() relies on this.
eng::Label* addLabel(eng::Node* parent, const char* text, const eng::Point& at) {
  eng::Label* label = eng::Label::create(text, CConstants::DEF_FONT_TYPE, kFontSize);
  label->setColor(eng::Color3B::WHITE);
  label->setAnchorPoint(eng::Point(1, 0.5f));
  label->setPosition(at);
  parent->addChild(label);
  return label;
}

std::string times(const char* prefix, int count) { return prefix + std::to_string(count); }
}  // namespace

// The listener and the delegate are plain pointers to this tab, so both are taken back here before
// they dangle. existing() may return null, in which case there is no registration to undo.
CStrengthenLayer::~CStrengthenLayer() {
  if (CPbModel* model = CPbModel::existing()) model->removePlayerRecordListener(this);
  if (m_pScrollView) m_pScrollView->setDelegate(nullptr);
}

// ---- the strip of pieces ----

void CStrengthenLayer::updateEquipLayer() {
  // Fits the strip to the record and may be called at any time. Without a record the count is 0:
  // the strip is emptied, but the container and scroll view are still made.
  const _PlayerInfo* player = CPbModel::sharedPbModel()->player();
  const size_t count = player ? player->equipments.size() : 0;
  const eng::Point offset = m_pScrollView ? m_pScrollView->getContentOffset() : eng::Point(0, 0);
  if (!m_pContainer) m_pContainer = eng::Layer::create();
  // The cells already in the strip show the pieces again in place; only the difference in count
  // is dropped, and the cells near the view made.
  while (m_vecCells.size() > count) {
    // Cells go from the back, so those left keep their index and therefore their place. The vector
    // holds bare pointers, so each cell must leave the container as well.
    if (m_vecCells.back()) m_vecCells.back()->removeFromParentAndCleanup(true);
    m_vecCells.pop_back();
  }
  m_vecCells.resize(count, nullptr);
  for (size_t i = 0; i < count; ++i)
    if (m_vecCells[i]) showPiece(i);
  // Two cells share a column and an odd count rounds up. 7 pieces need 4 columns and floor(4 *
  // 55.75 + 4) = 227; 6 pieces need 3, which gives 171 and is raised to the view's 210.
  const int columns = static_cast<int>((count + 1) / 2);
  const float width = std::max(VIEW_WIDTH, std::floor(static_cast<float>(columns) * kColumnStep + 4));
  m_pContainer->setContentSize(eng::Size(width < VIEW_WIDTH + 1 ? VIEW_WIDTH : width, kContainerHeight));
  m_pContainer->setPosition(eng::Point(0, 0));
  // Made on the first call only; later calls reuse it and just set the new content size.
  if (!m_pScrollView) {
    m_pScrollView = eng::ScrollView::create(eng::Size(VIEW_WIDTH, VIEW_HEIGHT), m_pContainer);
    m_pScrollView->setDirection(eng::ScrollDirection::Horizontal);
    m_pScrollView->setPosition(kViewPos);
    m_pScrollView->setDelegate(this);
    addChild(m_pScrollView);
  }
  m_pScrollView->setContentSize(m_pContainer->getContentSize());
  // A strip built again stays where the player had dragged it, as far as it still reaches.
  const float leftmost = m_pScrollView->minContainerOffset().x;
  // std::clamp needs its lower bound not above the upper one, hence the min() with 0 for a strip
  // that has nothing to scroll.
  m_pScrollView->setContentOffset(eng::Point(std::clamp(offset.x, std::min(leftmost, 0.0f), 0.0f), 0), false);
  buildNearView();
  updateStrengthenItemHave();
}

// Needs the cell at that index to exist and a record that reaches the index: updateEquipLayer()
// tests for the cell and cellAt() stores it first. The selection mark is cleared here, so
// showChosen() has to run after a refresh to set it again.
void CStrengthenLayer::showPiece(size_t index) {
  _PlayerEquipment* piece = CPbModel::sharedPbModel()->player()->equipments[index];
  CMyEquipButtonLayer* cell = m_vecCells[index];
  cell->updateEquip(-1, true, piece);
  cell->setEquipSelected(false);
  cell->setFileId("piece" + std::to_string(piece->equipId));
  // Cells can be built while the menus are locked, for example by the refresh after an answer, and
  // would otherwise take taps early.
  cell->setMenuEnable(!m_mMenu || m_mMenu->isEnabled());  // locked with the tab
}

CMyEquipButtonLayer* CStrengthenLayer::makeCell(size_t index) {
  CMyEquipButtonLayer* cell = CMyEquipButtonLayer::layer(this, -1, false, false, nullptr);
  if (!cell) return nullptr;
  const eng::Size size = cell->getContentSize();
  cell->setScale(kIconScale);
  cell->setAnchorPoint(eng::Point(0, 0));
  // Fills column by column with even indexes in the upper row: index 4 is the upper cell of column
  // 2, index 5 the one below it.
  cell->setPosition(eng::Point(static_cast<float>(index / 2) * (size.width * kIconScale + kCellGap) + 4,
                               static_cast<float>(1 - index % 2) * (size.height * kIconScale + kCellGap) + 3));
  return cell;
}

// Builds on demand, so callers must expect null: for an index outside the strip, before the
// container exists, or when the record no longer has a piece there.
CMyEquipButtonLayer* CStrengthenLayer::cellAt(size_t index) {
  if (index >= m_vecCells.size() || !m_pContainer) return nullptr;
  if (m_vecCells[index]) return m_vecCells[index];
  // The record may have changed since the strip was laid out (it is laid out again on entry).
  const _PlayerInfo* player = CPbModel::sharedPbModel()->player();
  if (!player || index >= player->equipments.size() || !player->equipments[index]) return nullptr;
  CMyEquipButtonLayer* cell = makeCell(index);
  if (!cell) return nullptr;
  // Stored before showPiece(), which finds its cell through m_vecCells.
  m_vecCells[index] = cell;
  showPiece(index);
  m_pContainer->addChild(cell);
  return cell;
}

// The columns the offset shows, and CELLS_AROUND cells on each side of them.
void CStrengthenLayer::buildNearView() {
  if (!m_pScrollView) return;
  // The offset is 0 at the left end and negative once scrolled. At -1200 the first column is 21,
  // so first is 42; 4 columns give shown = 8, and cells 6 to 85 are built.
  const int first = 2 * static_cast<int>(-m_pScrollView->getContentOffset().x / kColumnStep);
  const int shown = 2 * (static_cast<int>(VIEW_WIDTH / kColumnStep) + 1);
  // Both ends are held at 0 before the cast to size_t, because a negative number would turn into a
  // huge index. A strip pulled past its left end makes first negative.
  const size_t from = static_cast<size_t>(std::max(0, first - CELLS_AROUND));
  const size_t to = std::min(m_vecCells.size(), static_cast<size_t>(std::max(0, first + shown + CELLS_AROUND)));
  for (size_t i = from; i < to; ++i) cellAt(i);
}

void CStrengthenLayer::didScroll(eng::ScrollView* view) {
  if (view == m_pScrollView) buildNearView();
}

void CStrengthenLayer::updateStrengthenItemHave() {
  const CPbModel* model = CPbModel::sharedPbModel();
  const int runes = model->getItemQuantity(RUNE);
  if (m_pRunesHeld) m_pRunesHeld->setString(times("x", runes));
  if (m_pRuneHave) m_pRuneHave->setString(times("x ", runes));
  if (m_pLuckyHeld) m_pLuckyHeld->setString(times("x", model->getItemQuantity(LUCKY_RUNE)));
  moveRuneHave();
}

// The strip comes first because the chosen piece is shown from its refreshed cell. The lucky runes
// placed are kept as far as they are still held; a piece gone from the record clears the choice.
void CStrengthenLayer::updatePanel() {
  updateEquipLayer();
  if (CMyEquipButtonLayer* cell = cellOf(m_llChosenId))
    showChosen(cell, m_iLuckyPlaced);
  else
    clearChoice();
}

// The cells show the record's pieces in its order: the piece's index names its cell.
size_t CStrengthenLayer::pieceIndex(int64_t equipId) const {
  // A negative id means no choice and matches nothing. The search stops at the shorter of strip
  // and record, so the result is valid for both even when the record has changed since the strip
  // was laid out.
  const _PlayerInfo* player = CPbModel::sharedPbModel()->player();
  if (equipId < 0 || !player) return NO_PIECE;
  for (size_t i = 0; i < m_vecCells.size() && i < player->equipments.size(); ++i)
    if (player->equipments[i] && player->equipments[i]->equipId == equipId) return i;
  return NO_PIECE;
}

CMyEquipButtonLayer* CStrengthenLayer::cellOf(int64_t equipId) {
  const size_t index = pieceIndex(equipId);
  return index == NO_PIECE ? nullptr : cellAt(index);
}

// Looked up anew on each call, so do not keep the pointer across a change of the record.
_PlayerEquipment* CStrengthenLayer::getChosenEquip() const {
  const size_t index = pieceIndex(m_llChosenId);
  return index == NO_PIECE ? nullptr : CPbModel::sharedPbModel()->player()->equipments[index];
}

// The row describes the level aimed at, not the one reached: a +0 piece reads row 1 and a +19
// piece row 20. A +20 piece has no next row, and callers take null as nothing to pay.
const _StrengthenDataCfg* CStrengthenLayer::nextRow() const {
  const _PlayerEquipment* piece = getChosenEquip();
  if (!piece || piece->reinforceLevel < 0 || piece->reinforceLevel >= MAX_LEVEL) return nullptr;
  return CConfig::sharedConfig()->getStrengthenDataCfg(static_cast<unsigned>(piece->reinforceLevel + 1));
}

// ---- the piece chosen ----

void CStrengthenLayer::onEquipSelected(CMyEquipButtonLayer* cell) {
  // Choosing by hand starts with no lucky runes, unlike updatePanel(), which passes on the number
  // already placed.
  if (cell && cell->getEquipInfo()) showChosen(cell, 0);
}

void CStrengthenLayer::onEquipSelectedById(int64_t equipId) {
  if (CMyEquipButtonLayer* cell = cellOf(equipId)) onEquipSelected(cell);
}

// The cell must hold a piece. The id is stored first because nextRow() and showSuccessRate() find
// the piece through it.
void CStrengthenLayer::showChosen(CMyEquipButtonLayer* cell, int lucky) {
  const _PlayerEquipment* piece = cell->getEquipInfo();
  m_llChosenId = piece->equipId;
  if (m_pMiiStrengthen) m_pMiiStrengthen->setEnabled(true);
  for (CMyEquipButtonLayer* each : m_vecCells)
    if (each) each->setEquipSelected(false);
  cell->setEquipSelected(true);
  const _ItemLook look = CItemLook::of(CConstants::ITEM_TYPE_EQUIP, piece->itemId);
  setText(m_lEquipName, "+" + std::to_string(piece->reinforceLevel) + look.name);
  CItemLook::showPicture(m_pPieceIcon, look.picture);
  // Clipped to what is held and to the three places: with 3 placed and 1 held, 1 stays. This
  // precedes showSuccessRate(), which picks its text by the count.
  placeLucky(std::clamp(std::min(lucky, CPbModel::sharedPbModel()->getItemQuantity(LUCKY_RUNE)), 0, MAX_LUCKY));
  const _StrengthenDataCfg* row = nextRow();
  if (!row) {
    // At the top there is nothing to pay: no costs or chance of another piece stay shown.
    show(m_lRequire, false);
    show(m_lSuccessrate, false);
    if (m_pRuneNeed) m_pRuneNeed->setString("/0");
    return moveRuneHave();
  }
  showSuccessRate();
  if (m_pRuneNeed) m_pRuneNeed->setString(times("/", row->runeCost));
  moveRuneHave();
  const _PlayerInfo* player = CPbModel::sharedPbModel()->player();
  setText(m_lRequire, CConfig::sharedConfig()->getString("coinneed") + std::to_string(row->coinCost) + "/" +
                          std::to_string(player ? player->gold : 0));
}

// Besides the button, this resets the id to -1, so getChosenEquip() and nextRow() give null until
// the next choice.
void CStrengthenLayer::clearChoice() {
  for (CMyEquipButtonLayer* each : m_vecCells)
    if (each) each->setEquipSelected(false);
  show(m_pPieceIcon, false);
  if (m_pRuneNeed) m_pRuneNeed->setString("/0");
  moveRuneHave();
  m_llChosenId = -1;
  placeLucky(0);
  show(m_lRequire, false);
  show(m_lSuccessrate, false);
  if (m_pMiiStrengthen) m_pMiiStrengthen->setEnabled(false);
  if (m_lEquipName) m_lEquipName->setString("");
}

void CStrengthenLayer::clickEquipCallback(eng::Ref*) { clearChoice(); }

// The first places in order hold the lucky runes placed; the others show their empty place.
void CStrengthenLayer::placeLucky(int count) {
  // Closes gaps: with a count of 2 the first two places are filled, whichever ones were filled
  // before.
  m_iLuckyPlaced = count;
  const std::array<eng::SpriteNode*, MAX_LUCKY> places{m_sLuckRunes1, m_sLuckRunes2, m_sLuckRunes3};
  for (size_t i = 0; i < MAX_LUCKY; ++i) {
    show(m_arrLucky[i], static_cast<int>(i) < count);
    show(places[i], static_cast<int>(i) >= count);
  }
}

void CStrengthenLayer::showSuccessRate() {
  const _StrengthenDataCfg* row = nextRow();
  if (!row) return;
  // One text per number of lucky runes, so none placed reads text11 and three read text14.
  const std::array<const std::string*, MAX_LUCKY + 1> texts{&row->text11, &row->text12, &row->text13, &row->text14};
  setText(m_lSuccessrate, *texts[static_cast<size_t>(std::clamp(m_iLuckyPlaced, 0, MAX_LUCKY))]);
}

// The runes held stand just left of the slash and the runes needed.
void CStrengthenLayer::moveRuneHave() {
  // Must follow each change of the needed text, since its width moves the left edge. With the
  // right end at 151 and a text 12 wide, the held count ends at 139.
  if (m_pRuneHave && m_pRuneNeed)
    m_pRuneHave->setPositionX(m_pRuneNeed->getPositionX() - m_pRuneNeed->getContentSize().width);
}

// ---- lucky runes ----

void CStrengthenLayer::addRunesCallback(eng::Ref*) {
  if (m_iLuckyPlaced < MAX_LUCKY) {
    // Compares with the count after adding: with 2 placed, a third needs 3 held. Nothing is taken
    // from the record here; the runes are only spent when an attempt is answered.
    if (CPbModel::sharedPbModel()->getItemQuantity(LUCKY_RUNE) < m_iLuckyPlaced + 1) {
      openBuyDialog("lackLuckyRunes");
    } else {
      const std::array<eng::SpriteNode*, MAX_LUCKY> places{m_sLuckRunes1, m_sLuckRunes2, m_sLuckRunes3};
      // Takes the first free place rather than the one after the count, because taking off a rune
      // can leave a gap. With places 1 and 3 filled, the next rune goes to place 2.
      for (size_t i = 0; i < MAX_LUCKY; ++i) {
        if (m_arrLucky[i]->isVisible()) continue;
        m_arrLucky[i]->setVisible(true);
        show(places[i], false);
        break;
      }
      ++m_iLuckyPlaced;
      showSuccessRate();
    }
  }
  if (rt()->getDataInt(CRunTimeData::RT_GUIDE_ID) == kEquipGuide) {
    rt()->setDataInt(CRunTimeData::RT_GUIDE_STEP, 4);
    updateGuideState();
  }
}

// The place is found by comparing button pointers, and the same index names the empty-place sprite
// to show again. The other runes stay where they are.
void CStrengthenLayer::luckyRunesCallback(eng::Ref* sender) {
  auto* button = dynamic_cast<eng::MenuItemImage*>(sender);
  const auto at = std::find(m_arrLucky.begin(), m_arrLucky.end(), button);
  if (!button || at == m_arrLucky.end()) return;
  const std::array<eng::SpriteNode*, MAX_LUCKY> places{m_sLuckRunes1, m_sLuckRunes2, m_sLuckRunes3};
  button->setVisible(false);
  show(places[static_cast<size_t>(at - m_arrLucky.begin())], true);
  if (m_iLuckyPlaced > 0) --m_iLuckyPlaced;
  showSuccessRate();
}

// ---- menus and the guide ----

void CStrengthenLayer::setMenuEnable(bool enable) {
  // The lock covers the parent's menus, both menus of this tab, the cells and the dragging
  // together. m_popups is given this method too, so a caller that wants the menus locked after
  // removing the spinner must lock them afterwards.
  if (auto* smithy = dynamic_cast<IMenuSwitch*>(getParent())) smithy->setMenuEnable(enable);
  if (m_mMenu) m_mMenu->setEnabled(enable);
  if (m_pLuckyMenu) m_pLuckyMenu->setEnabled(enable);
  for (CMyEquipButtonLayer* cell : m_vecCells)
    if (cell) cell->setMenuEnable(enable);
  if (m_pScrollView) m_pScrollView->setTouchEnabled(enable);
}

CGuideSign* CStrengthenLayer::getGuideSign() {
  if (!m_pGuideSign) m_pGuideSign = CGuideSign::parkedOn(this);
  return m_pGuideSign;
}

void CStrengthenLayer::updateGuideState() {
  // Does nothing unless the equipment guide runs. Step 3 points at the button that adds a lucky
  // rune and step 4 at the one that strengthens; at other steps only the lucky runes' menu is
  // locked.
  if (rt()->getDataInt(CRunTimeData::RT_GUIDE_ID) != kEquipGuide) return;
  if (m_pLuckyMenu) m_pLuckyMenu->setEnabled(false);
  const int step = rt()->getDataInt(CRunTimeData::RT_GUIDE_STEP);
  eng::MenuItemImage* next = step == 3 ? m_pMiiAddRunes.get() : step == 4 ? m_pMiiStrengthen.get() : nullptr;
  if (!next) return;
  // Choosing enables the strengthen button, so it has to come before the call that sets the whole
  // menu for the guide.
  if (step == 3) onEquipSelected(cellAt(0));
  if (m_mMenu) m_mMenu->setEnabled(true);
  CTools::enableMenuItemExcept(m_mMenu, next, false);
  if (CGuideSign* sign = getGuideSign()) sign->setPosition(next->getPosition());
}

// ---- scene-file hooks ----

void CStrengthenLayer::onEnter() {
  eng::Layer::onEnter();
  // The time-out gives up what the spinner waited for: its late answer changes nothing.
  m_popups.givesUp(m_pending);
  updatePanel();
  updateGuideState();
  CTools::scaleChild(this);
  // The hidden tab leaves the connection to the tab shown.
  if (isVisible()) CProtocolClient::sharedProtocolClient()->setObserver(this);
}

void CStrengthenLayer::onExit() {
  CProtocolClient* client = CProtocolClient::sharedProtocolClient();
  // Another screen may already have made itself the observer, and its registration must not be
  // cleared.
  if (client->getObserver() == this) client->setObserver(nullptr);
  eng::Layer::onExit();
}

// Only the handlers of the scene file's buttons. The lucky runes' handler is bound in buildNodes()
// and the dialog's in openBuyDialog().
CStrengthenLayer::Callbacks CStrengthenLayer::callbacks() {
  return {ENG_SEL(CStrengthenLayer::clickEquipCallback), ENG_SEL(CStrengthenLayer::addRunesCallback),
          ENG_SEL(CStrengthenLayer::strengthenCallback), ENG_SEL(CStrengthenLayer::buyRunesCallback),
          ENG_SEL(CStrengthenLayer::buyLuckyRunesCallback)};
}

void CStrengthenLayer::bindMembers(eng::MemberBinder& binder) {
  binder.bind("m_mMenu", m_mMenu, __LINE__);
  binder.bind("m_lEquipName", m_lEquipName, __LINE__);
  binder.bind("m_lRequire", m_lRequire, __LINE__);
  binder.bind("m_lSuccessrate", m_lSuccessrate, __LINE__);
  binder.bind("m_sLuckRunes1", m_sLuckRunes1, __LINE__);
  binder.bind("m_sLuckRunes2", m_sLuckRunes2, __LINE__);
  binder.bind("m_sLuckRunes3", m_sLuckRunes3, __LINE__);
  binder.bind("m_pMiiAddRunes", m_pMiiAddRunes, __LINE__);
  binder.bind("m_pMiiStrengthen", m_pMiiStrengthen, __LINE__);
}

void CStrengthenLayer::buildNodes() {
  for (const _Picture& each : kPictures) {
    eng::SpriteNode* picture = eng::SpriteNode::create();
    CItemLook::showPicture(picture, propsPicture(each.stem));
    picture->setPosition(each.at);
    picture->setScale(kIconScale);
    addChild(picture);
  }
  m_pRunesHeld = addLabel(this, "", kRunesHeldPos);
  m_pLuckyHeld = addLabel(this, "", kLuckyHeldPos);
  m_pRuneNeed = addLabel(this, "/0", kRuneNeedPos);
  m_pRuneHave = addLabel(this, "", kRuneHavePos);
  m_pPieceIcon = eng::SpriteNode::create();
  m_pPieceIcon->setPosition(kPieceIconPos);
  m_pPieceIcon->setScale(kIconScale);
  m_pPieceIcon->setVisible(false);
  addChild(m_pPieceIcon);
  const float scale = kIconScale * eng::Director::get()->relativeScaleFactor();
  std::vector<eng::MenuItem*> buttons;
  for (size_t i = 0; i < MAX_LUCKY; ++i) {
    eng::MenuItemImage* button = eng::MenuItemImage::createWithFiles(propsPicture(kLuckyStem), propsPicture(kLuckyStem));
    button->setCallback(eng::MenuHandler::bind(this, ENG_SEL(CStrengthenLayer::luckyRunesCallback)));
    button->setTag(static_cast<int>(i) + 1);
    button->setPosition(kLuckyPlaces[i]);
    button->setScale(scale);
    button->setVisible(false);
    m_arrLucky[i] = button;
    buttons.push_back(button);
  }
  // A menu apart from m_mMenu, so the guide can lock the placed runes alone. It sits at the
  // origin, which lets kLuckyPlaces be given in the tab's own coordinates.
  m_pLuckyMenu = eng::Menu::createWithItems(buttons);
  m_pLuckyMenu->setPosition(eng::Point(0, 0));
  m_pLuckyMenu->setAnchorPoint(eng::Point(0, 0));
  addChild(m_pLuckyMenu);
}

void CStrengthenLayer::onNodeLoaded(eng::Node*, eng::NodeLoader*) {
  if (!isWellFormed()) return;  // not opened: its opener drops it
  CPbModel::sharedPbModel()->addPlayerRecordListener(this);
  show(m_lEquipName, false);
  if (m_pMiiStrengthen) m_pMiiStrengthen->setEnabled(false);
  // Comes before updateEquipLayer(), which writes the held counts into the labels made here and
  // skips those that are still null.
  buildNodes();
  show(m_lRequire, false);
  show(m_lSuccessrate, false);
  updateEquipLayer();
}
