/*
 * Builds a category cell whose two button looks lie on the same spot in one menu, with one of them
 * shown at a time. layer() stores the owner before it fills in the category through
 * updateAchieveInfo(), which works on children made by init(). A press on either look reaches
 * achieveCallback(), which hands the whole cell to the owner, so the category travels with the
 * cell.
 */
#include "CMyAchieveButtonLayer.h"

#include "CConfig.h"
#include "CMyMenu.h"
#include "CTools.h"
#include "IAchievementOwner.h"

namespace {
// The order is the category numbering, shifted by one: category 1 reads "achieve_riches" and
// category 10 "achieve_friend". Moving an entry renames a category.
const char* const kNameKeys[CMyAchieveButtonLayer::CATEGORIES] = {
    "achieve_riches", "achieve_quests", "achieve_illustrated", "achieve_sprite",     "achieve_personal",
    "achieve_equip",  "achieve_strengthen", "achieve_fight",   "achieve_challenge", "achieve_friend"};
const float kNameFont = 15.0f;

eng::MenuItemImage* makeButton(CMyAchieveButtonLayer* cell, const char* normal, const char* selected) {
  eng::MenuItemImage* item = eng::MenuItemImage::createWithFrames(normal, selected);
  item->setAnchorPoint(eng::Point(0, 0));
  item->setPosition(eng::Point(0, 0));
  item->setCallback(cell, ENG_SEL(CMyAchieveButtonLayer::achieveCallback));
  return item;
}
}  // namespace

const char* CMyAchieveButtonLayer::nameKey(int category) {
  // Both ends are checked before the index is formed: 10 reads kNameKeys[9], while 0 and 11 give
  // null.
  return category >= 1 && category <= CATEGORIES ? kNameKeys[category - 1] : nullptr;
}

CMyAchieveButtonLayer* CMyAchieveButtonLayer::create() { return CUiTools::createNode<CMyAchieveButtonLayer>(); }

CMyAchieveButtonLayer* CMyAchieveButtonLayer::layer(eng::Node* owner, bool firstLook, int category) {
  CMyAchieveButtonLayer* cell = create();
  if (!cell) return nullptr;
  cell->m_pOwner = owner;
  cell->updateAchieveInfo(firstLook, category);
  return cell;
}

bool CMyAchieveButtonLayer::init() {
  if (!eng::Layer::init()) return false;
  eng::FrameCache::get()->addSheet(IAchievementOwner::SHEET);
  setContentSize(eng::Size(WIDTH, HEIGHT));
  m_pMenuItem = makeButton(this, "btn_c_bg.png", "btn_c_bg_s.png");
  m_pAltMenuItem = makeButton(this, "btn_d_bg.png", "btn_d_bg_s.png");
  m_pAltMenuItem->setVisible(false);
  // A cell's menu lets the list under it take a drag.
  m_pRowMenu = CMyMenu::create(m_pMenuItem, m_pAltMenuItem, nullptr);
  if (!m_pRowMenu) return false;
  m_pRowMenu->setPosition(eng::Point(0, 0));
  addChild(m_pRowMenu);
  m_lCategoryName = eng::Label::create("", CConstants::DEF_FONT_TYPE, kNameFont);
  m_lCategoryName->setColor(eng::Color3B::BLACK);
  m_lCategoryName->setPosition(eng::Point(74, 15));
  addChild(m_lCategoryName);
  m_sNew = eng::SpriteNode::createWithFrameName("label_new.png");
  m_sNew->setPosition(eng::Point(130, 15));
  m_sNew->setVisible(false);
  addChild(m_sNew);
  return true;
}

void CMyAchieveButtonLayer::onEnter() {
  eng::Layer::onEnter();
  CTools::scaleChild(this);
}

void CMyAchieveButtonLayer::updateAchieveInfo(bool firstLook, int category) {
  m_pMenuItem->setVisible(firstLook);
  m_pAltMenuItem->setVisible(!firstLook);
  // A category outside 1 to 10 has no key, so the label keeps the text it had.
  if (const char* key = nameKey(category)) m_lCategoryName->setString(CConfig::sharedConfig()->getString(key));
  m_nAchievementType = category;
  setFileId("category" + std::to_string(category));  // what the runner's queries name
}

// The hidden button is marked too, so the cell still looks selected if updateAchieveInfo() later
// swaps the looks.
void CMyAchieveButtonLayer::setAchieveSelected(bool selected) {
  for (eng::MenuItemImage* item : {m_pMenuItem, m_pAltMenuItem}) {
    if (selected)
      item->selected();
    else
      item->unselected();
  }
}

void CMyAchieveButtonLayer::setMenuEnable(bool enable) { m_pRowMenu->setEnabled(enable); }

void CMyAchieveButtonLayer::achieveCallback(eng::Ref*) {
  // The cast gives null for a null owner or one of another kind, and the press is then ignored.
  if (auto* screen = dynamic_cast<IAchievementOwner*>(m_pOwner)) screen->onAchieveSelected(this);
}
