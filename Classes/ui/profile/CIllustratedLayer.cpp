/*
 * Shows the handbook entries the player has collected, on a creature page and an equipment page,
 * and a short pop-up for a new entry. The shell loads a page when its tab is first shown and
 * afterwards switches visibility. A page asks the grid's collected() for entries of its kinds and
 * build() for their cells; a tapped cell calls its page back, which marks it through select() and
 * fills the labels and large picture. The pop-up works apart from the pages: tips() stores an id,
 * and a timer builds the layer, which removes itself later.
 */
#include "CIllustratedLayer.h"

#include <algorithm>

#include "CConfig.h"
#include "CItemLook.h"
#include "CMyMenu.h"
#include "CPbModel.h"
#include "CProtocolClient.h"
#include "CTools.h"
#include "ConfigRows.h"

namespace {
// These values are compared with illustrationType in the config table, so they must follow the
// table's numbering.
enum { KIND_EQUIPMENT = 1, KIND_CREATURE = 2, KIND_SUIT = 3, KIND_RARE_CREATURE = 4 };
const eng::Point kSpriteTabMark(147, 320);
const eng::Point kEquipTabMark(227, 320);
const eng::Point kViewAt(33, 41);
const eng::Point kSpritePictureAt(404, 100);
const eng::Point kEquipPictureAt(404, 110);
const float kCellX = 5.0f;
const float kCellTop = 54.0f;
const float kCellScale = 0.75f;
const eng::Size kCellSize(61, 63);

// "sprite/pet_11.png": a picture of a folder by a table's bare name; empty when the name is unusable.
std::string picturePath(const char* folder, const std::string& name, const char* caller) {
  // An unusable name gives an empty path, which the callers take as an order to hide the picture.
  if (name.empty() || !CTools::checkResName(name, true, caller)) return "";
  return folder + name + CConstants::EXT_PNG;
}

void setShown(eng::Label* label, const std::string& text, bool shown) {
  if (!label) return;
  label->setString(text);
  label->setVisible(shown);
}

void showLarge(eng::SpriteNode* picture, const std::string& path) {
  if (!picture) return;
  // Hiding matters when a picture is already showing: otherwise the one of the entry chosen before
  // would stay beside the new text.
  if (path.empty()) {
    picture->setVisible(false);
    return;
  }
  CItemLook::showPicture(picture, path);
}
}  // namespace

// ---- the grid ----

std::vector<const _IllustrationCfg*> CIllustratedGrid::collected(std::initializer_list<int> kinds) {
  std::vector<const _IllustrationCfg*> out;
  const _PlayerInfo* player = CPbModel::sharedPbModel()->player();
  if (!player) return out;
  for (int id : player->illustrations) {
    // Ids of 0 or less are dropped before the cast, which would turn -1 into 4294967295. MAX_CELLS
    // limits the entries accepted, not the ids looked at, so ids of other kinds use up no places.
    if (id <= 0 || out.size() >= MAX_CELLS) continue;
    const _IllustrationCfg* entry = CConfig::sharedConfig()->getIllustrationCfg(static_cast<unsigned>(id));
    if (!entry) {
      CItemLook::logMissingRow("Illustration", id, "CIllustratedGrid::collected", "handbook entry");
      continue;
    }
    // Entries keep the order of the player's list, and an id held twice gives two cells.
    if (std::find(kinds.begin(), kinds.end(), entry->illustrationType) != kinds.end()) out.push_back(entry);
  }
  return out;
}

void CIllustratedGrid::build(eng::Node* page, const std::vector<const _IllustrationCfg*>& entries, bool equipment) {
  // Container and scroll view are made on the first build and reused after that, so a grid belongs
  // to the page it was first built for.
  if (!m_pContainer) {
    m_pContainer = eng::Layer::create();
    m_pContainer->setAnchorPoint(eng::Point(0, 0));
  }
  m_pContainer->removeAllChildrenWithCleanup(true);
  // The cells were children of the container; their raw pointers must not outlive the removal
  // above, because select() walks this list.
  m_vecCells.clear();
  const int n = static_cast<int>(entries.size());
  // Rounds up so that a partly filled last row counts: with 4 columns, 9 entries would give (9 +
  // 3) / 4 = 3 rows, and 0 entries give 0.
  const int rows = (n + COLUMNS - 1) / COLUMNS;
  // With few or no entries the content is still as tall as the view, which makes the offset at the
  // end 0.
  const float height = std::max(rows * ROW_HEIGHT, VIEW_HEIGHT);
  for (int i = 0; i < n; ++i) {
    // A page that is not an IIllustratedPage gives a null owner, and its cells then ignore taps.
    auto* owner = dynamic_cast<IIllustratedPage*>(page);
    CMyIllustratedButtonLayer* cell = CMyIllustratedButtonLayer::layer(owner, entries[static_cast<size_t>(i)], equipment);
    if (!cell) continue;
    cell->setAnchorPoint(eng::Point(0, 0));
    // The remainder picks the column and the whole division the row, counted down from the top.
    // With 4 columns, entry 5 would be in column 1 of row 1, one ROW_STEP below the first row,
    // whose cells stand at height - 54.
    cell->setPosition(eng::Point((i % COLUMNS) * CELL_WIDTH + kCellX, height - (i / COLUMNS) * ROW_STEP - kCellTop));
    m_pContainer->addChild(cell);
    m_vecCells.push_back(cell);
  }
  m_pContainer->setPosition(eng::Point(0, 0));
  m_pContainer->setContentSize(eng::Size(VIEW_WIDTH, height));
  if (!m_pScrollView) {
    m_pScrollView = eng::ScrollView::create(eng::Size(VIEW_WIDTH, VIEW_HEIGHT), m_pContainer);
    m_pScrollView->setDirection(eng::ScrollDirection::Vertical);
    m_pScrollView->setPosition(kViewAt);
    page->addChild(m_pScrollView);
  }
  m_pScrollView->setContentSize(eng::Size(VIEW_WIDTH, height));
  // The first rows sit at the top of the container: the view opens on them.
  m_pScrollView->setContentOffset(eng::Point(0, VIEW_HEIGHT - height), false);
}

void CIllustratedGrid::select(CMyIllustratedButtonLayer* chosen) {
  // Sets the look of all cells in one pass, so at most one stays marked; a null choice unmarks
  // them all.
  for (CMyIllustratedButtonLayer* cell : m_vecCells) cell->setIllustratedSelected(cell == chosen);
}

eng::SpriteNode* CIllustratedGrid::makePicture(eng::Node* page, const eng::Point& at) {
  // One sprite serves all choices of the page. It stays hidden until an entry is chosen, and a
  // later call returns it without using the new position.
  if (!m_pPicture) {
    m_pPicture = eng::SpriteNode::create();
    m_pPicture->setPosition(at);
    m_pPicture->setVisible(false);
    page->addChild(m_pPicture);
  }
  return m_pPicture;
}

// ---- the shell ----

void CIllustratedLayer::showTab(bool sprites) {
  if (m_mSprite) sprites ? m_mSprite->selected() : m_mSprite->unselected();
  if (m_mEquip) sprites ? m_mEquip->unselected() : m_mEquip->selected();
  if (m_sTopBtnBg) m_sTopBtnBg->setPosition(sprites ? kSpriteTabMark : kEquipTabMark);
  // This is a reference to the member, so the page loaded below is stored in the layer. If loading
  // fails the member stays null and the next press of the tab tries again.
  eng::Node*& shown = sprites ? m_pSpritePage : m_pEquipPage;
  eng::Node* hidden = sprites ? m_pEquipPage : m_pSpritePage;
  if (!shown) {
    shown = sprites ? CUiTools::readNode(CSpriteIllustratedLayer::CCBI,
                                         {{"CSpriteIllustratedLayer", CSpriteIllustratedLayerLoader::loader()}}, this)
                    : CUiTools::readNode(CEquipIllustratedLayer::CCBI,
                                         {{"CEquipIllustratedLayer", CEquipIllustratedLayerLoader::loader()}}, this);
    if (shown) addChild(shown);
  }
  // A page already loaded is shown as it was left, with its chosen entry, because switching tabs
  // does not build its grid again.
  if (shown) shown->setVisible(true);
  if (hidden) hidden->setVisible(false);
}

void CIllustratedLayer::spriteCallback(eng::Ref*) { showTab(true); }

void CIllustratedLayer::equipCallback(eng::Ref*) { showTab(false); }

void CIllustratedLayer::returnCallback(eng::Ref*) { eng::Director::get()->popScene(); }

void CIllustratedLayer::onEnter() {
  eng::Layer::onEnter();
  CTools::scaleChild(this);
  CProtocolClient::sharedProtocolClient()->setObserver(this);
}

CIllustratedLayer::Callbacks CIllustratedLayer::callbacks() {
  return {ENG_SEL(CIllustratedLayer::returnCallback), ENG_SEL(CIllustratedLayer::spriteCallback),
          ENG_SEL(CIllustratedLayer::equipCallback)};
}

void CIllustratedLayer::bindMembers(eng::MemberBinder& binder) {
  binder.bind("m_mMenu", m_mMenu, __LINE__);
  binder.bind("m_mSprite", m_mSprite, __LINE__);
  binder.bind("m_mEquip", m_mEquip, __LINE__);
  binder.bind("m_sTopBtnBg", m_sTopBtnBg, __LINE__);
}

void CIllustratedLayer::onNodeLoaded(eng::Node*, eng::NodeLoader*) {
  if (!isWellFormed()) return;
  // Opens on the creature tab; the equipment page is not loaded until its tab is pressed.
  showTab(true);
}

// ---- the creature page ----

void CSpriteIllustratedLayer::updateIllustrated() {
  // Ordinary and rare creatures share one grid. The false makes the cells take their pictures from
  // the sprite folder.
  m_grid.build(this, CIllustratedGrid::collected({KIND_CREATURE, KIND_RARE_CREATURE}), false);
}

void CSpriteIllustratedLayer::onIllustratedSelected(CMyIllustratedButtonLayer* cell) {
  const _IllustrationCfg* entry = cell ? cell->getIllustrationData() : nullptr;
  // Leaves before anything changes, so a cell without an entry does not disturb the current
  // choice.
  if (!entry) return;
  m_grid.select(cell);
  setShown(m_lName, entry->name, true);
  setShown(m_lDescription, entry->description, true);
  // The large picture comes from the creature's own row, found by targetId, while the cell uses
  // the image of the entry. Without that row the name and text still appear and the picture is
  // hidden.
  const _PetDataCfg* row = CConfig::sharedConfig()->getPetDataCfg(static_cast<unsigned>(entry->targetId));
  showLarge(m_grid.picture(),
            row ? picturePath("sprite/", row->iconImage, "CSpriteIllustratedLayer::updateIllustratedInfo") : "");
}

void CSpriteIllustratedLayer::onEnter() {
  eng::Layer::onEnter();
  CTools::scaleChild(this);
}

void CSpriteIllustratedLayer::bindMembers(eng::MemberBinder& binder) {
  binder.bind("m_lName", m_lName, __LINE__);
  binder.bind("m_lDescription", m_lDescription, __LINE__);
}

void CSpriteIllustratedLayer::onNodeLoaded(eng::Node*, eng::NodeLoader*) {
  setShown(m_lName, "", false);
  setShown(m_lDescription, "", false);
  // The sprite is made ahead of the cells, since choosing one draws into it.
  m_grid.makePicture(this, kSpritePictureAt);
  updateIllustrated();
}

// ---- the equipment page ----

void CEquipIllustratedLayer::updateIllustrated(bool equipment) {
  // The flag picks the kind listed, single pieces or suits. The true is fixed because both kinds
  // keep their pictures in the equip folder.
  m_grid.build(this, CIllustratedGrid::collected({equipment ? KIND_EQUIPMENT : KIND_SUIT}), true);
}

void CEquipIllustratedLayer::onIllustratedSelected(CMyIllustratedButtonLayer* cell) {
  const _IllustrationCfg* entry = cell ? cell->getIllustrationData() : nullptr;
  if (!entry) return;
  m_grid.select(cell);
  setShown(m_lName, entry->name, true);
  setShown(m_lDescription, entry->description, true);
  // The level and the large picture come from this row, the name and text from the entry.
  const _EquipmentDataCfg* row = CConfig::sharedConfig()->getEquipmentDataCfg(static_cast<unsigned>(entry->targetId));
  // Without its equipment row an entry shows no level, as the page does before any choice: never
  // the level of the entry chosen before it.
  if (row)
    setShown(m_lRequireLevel, CTools::formatString("requireEquipLevel", row->requiredLevel), true);
  else
    setShown(m_lRequireLevel, "", false);
  showLarge(m_grid.picture(), row ? picturePath("equip/", row->icon, "CEquipIllustratedLayer::updateIllustratedInfo") : "");
}

void CEquipIllustratedLayer::showSubTab(bool equipment) {
  if (m_mEquip) equipment ? m_mEquip->selected() : m_mEquip->unselected();
  if (m_mSuit) equipment ? m_mSuit->unselected() : m_mSuit->selected();
  // The rebuild below discards the cells and the choice with them, so the details of that choice
  // are cleared as well.
  for (eng::Label* label : {m_lName.get(), m_lDescription.get(), m_lRequireLevel.get()}) setShown(label, "", false);
  if (eng::SpriteNode* picture = m_grid.picture()) picture->setVisible(false);
  updateIllustrated(equipment);
}

void CEquipIllustratedLayer::equipCallback(eng::Ref*) { showSubTab(true); }

void CEquipIllustratedLayer::suitCallback(eng::Ref*) { showSubTab(false); }

void CEquipIllustratedLayer::onEnter() {
  eng::Layer::onEnter();
  CTools::scaleChild(this);
}

CEquipIllustratedLayer::Callbacks CEquipIllustratedLayer::callbacks() {
  return {ENG_SEL(CEquipIllustratedLayer::equipCallback), ENG_SEL(CEquipIllustratedLayer::suitCallback)};
}

void CEquipIllustratedLayer::bindMembers(eng::MemberBinder& binder) {
  binder.bind("m_mMenu", m_mMenu, __LINE__);
  binder.bind("m_mEquip", m_mEquip, __LINE__);
  binder.bind("m_mSuit", m_mSuit, __LINE__);
  binder.bind("m_lName", m_lName, __LINE__);
  binder.bind("m_lDescription", m_lDescription, __LINE__);
  binder.bind("m_lRequireLevel", m_lRequireLevel, __LINE__);
}

void CEquipIllustratedLayer::onNodeLoaded(eng::Node*, eng::NodeLoader*) {
  m_grid.makePicture(this, kEquipPictureAt);
  // Lists single pieces first, through the same path as a press of that sub-tab, so the labels
  // start hidden.
  showSubTab(true);
}

// ---- the cell ----

CMyIllustratedButtonLayer* CMyIllustratedButtonLayer::layer(IIllustratedPage* owner, const _IllustrationCfg* entry,
                                                              bool equipment) {
  CMyIllustratedButtonLayer* cell = create();
  if (!cell) return nullptr;
  cell->m_pOwner = owner;
  // create() has to succeed first, because the update writes to the button and picture that init()
  // makes.
  cell->updateIllustrated(entry, equipment);
  return cell;
}

bool CMyIllustratedButtonLayer::init() {
  if (!eng::Layer::init()) return false;
  // The button and the picture are both scaled to 0.75 from the lower left corner, so they stay
  // aligned inside the cell.
  setContentSize(kCellSize);
  m_pButton = eng::MenuItemImage::createWithFrames("bg_blue.png", "bg_blue_s.png", "bg_goods.png");
  m_pButton->setCallback(this, ENG_SEL(CMyIllustratedButtonLayer::illustratedCallback));
  m_pButton->setAnchorPoint(eng::Point(0, 0));
  m_pButton->setPosition(eng::Point(0, 0));
  m_pButton->setScale(kCellScale);
  CMyMenu* menu = CMyMenu::create(m_pButton, nullptr);
  if (!menu) return false;
  menu->setAnchorPoint(eng::Point(0, 0));
  menu->setPosition(eng::Point(0, 0));
  addChild(menu);
  m_pPicture = eng::SpriteNode::create();
  m_pPicture->setAnchorPoint(eng::Point(0, 0));
  m_pPicture->setPosition(eng::Point(0, 0));
  m_pPicture->setScale(kCellScale);
  addChild(m_pPicture);
  return true;
}

void CMyIllustratedButtonLayer::updateIllustrated(const _IllustrationCfg* entry, bool equipment) {
  // Stored even when null: the pages read it back through getIllustrationData() and ignore a cell
  // that has none.
  m_pEntry = entry;
  if (!entry) return;
  m_pButton->setEnabled(true);
  m_pButton->setFileId("entry" + std::to_string(entry->id));  // what the runner's queries name
  // Without a usable image the cell hides its picture but keeps its button, so the entry can still
  // be chosen.
  const std::string path = picturePath(equipment ? "equip/" : "sprite/", entry->image, "CMyIllustratedButtonLayer");
  if (path.empty())
    m_pPicture->setVisible(false);
  else
    CItemLook::showPicture(m_pPicture, path);
}

void CMyIllustratedButtonLayer::setIllustratedSelected(bool selected) {
  selected ? m_pButton->selected() : m_pButton->unselected();
}

void CMyIllustratedButtonLayer::illustratedCallback(eng::Ref*) {
  // The cell does not mark itself. The page does it through the grid, which also unmarks the cell
  // chosen before.
  if (m_pOwner) m_pOwner->onIllustratedSelected(this);
}

void CMyIllustratedButtonLayer::onEnter() {
  eng::Layer::onEnter();
  CTools::scaleChild(this);
}

// ---- the new-entry pop-up ----

int CIllustratedNotifyLayer::m_illustratedId = 0;

void CIllustratedNotifyLayer::tips(int illustratedId) {
  // One static slot holds the id until the timer fires, so a second call before then replaces the
  // first id.
  m_illustratedId = illustratedId;
  eng::Scene* scene = eng::Director::get()->runningScene();
  if (!scene) {
    eng::log("CIllustratedNotifyLayer::tips  no running scene for entry %d", illustratedId);
    return;
  }
  // No pop-up exists yet, so the running scene is the timer's target. The scheduled method must
  // therefore work with static members alone, as cfDelayShowTips() does.
  eng::Director::get()->scheduler()->scheduleOnce(
      eng::TimerHandler::fn(ENG_SEL(CIllustratedNotifyLayer::cfDelayShowTips)), scene, 0, false);
}

void CIllustratedNotifyLayer::cfDelayShowTips(float) {
  CIllustratedNotifyLayer* layer = createLayer(m_illustratedId);
  // The time-out is started here and not in createLayer(), so a pop-up made by calling
  // createLayer() directly stays until something else removes it.
  if (layer) layer->scheduleOnce(ENG_SEL(CIllustratedNotifyLayer::cfTimeout), SHOWN_SECONDS);
}

CIllustratedNotifyLayer* CIllustratedNotifyLayer::createLayer(int illustratedId) {
  eng::Scene* scene = eng::Director::get()->runningScene();
  // An id of 0 or less is not looked up and counts as an unknown entry, which also keeps a
  // negative value out of the unsigned cast.
  const _IllustrationCfg* entry =
      illustratedId > 0 ? CConfig::sharedConfig()->getIllustrationCfg(static_cast<unsigned>(illustratedId)) : nullptr;
  if (!scene || !entry) {
    // An entry the table does not hold has nothing to show.
    eng::log("CIllustratedNotifyLayer::createLayer  no handbook entry %d", illustratedId);
    return nullptr;
  }
  auto* layer = CUiTools::readLayer<CIllustratedNotifyLayer>(
      CCBI, {{"CIllustratedNotifyLayer", CIllustratedNotifyLayerLoader::loader()}}, scene);
  if (!layer || !layer->isWellFormed()) return nullptr;
  // The kind picks the folder: a suit, kind 3, reads from equip/ and a rare creature, kind 4, from
  // sprite/. Any other kind gives an empty path, so the text appears without a picture.
  const bool equipment = entry->illustrationType == KIND_EQUIPMENT || entry->illustrationType == KIND_SUIT;
  const bool creature = entry->illustrationType == KIND_CREATURE || entry->illustrationType == KIND_RARE_CREATURE;
  const std::string path =
      equipment || creature ? picturePath(equipment ? "equip/" : "sprite/", entry->image, "CIllustratedNotifyLayer") : "";
  if (layer->m_pPicture) showLarge(layer->m_pPicture, path);
  if (layer->m_lContent) layer->m_lContent->setString(CTools::formatString("illustratedReach", entry->name.c_str()));
  // The layer joins the scene after its text and picture are set; a layer that is not well formed
  // has been dropped before this.
  scene->addChild(layer);
  return layer;
}

// Takes the pop-up out of its scene and stops its timers, so the layer must not be used after this
// call.
void CIllustratedNotifyLayer::cfTimeout(float) { removeFromParentAndCleanup(true); }

void CIllustratedNotifyLayer::onEnter() {
  eng::Layer::onEnter();
  CTools::scaleChild(this);
}

void CIllustratedNotifyLayer::bindMembers(eng::MemberBinder& binder) { binder.bind("m_lContent", m_lContent, __LINE__); }

void CIllustratedNotifyLayer::onNodeLoaded(eng::Node*, eng::NodeLoader*) {
  // The picture is made in code, while the label is bound from the scene file. It stays hidden
  // until createLayer() has a path for it.
  m_pPicture = eng::SpriteNode::create();
  m_pPicture->setPosition(eng::Point(160, 224));
  m_pPicture->setScale(0.5f);
  m_pPicture->setVisible(false);
  addChild(m_pPicture);
}
