/*
 * Builds one list row in code: a picture button in its own menu, a name, a level text and a line
 * of stars. The static layer() stores the owner and the index before initItem() runs, because the
 * button's tag and the row's file id are made from the index. A press goes from the button to
 * itemCallback(), which hands the row itself to the owner. The stars can be changed later through
 * updateStars() without rebuilding the row.
 */
#include "CNpcItemButtonLayer.h"

#include "CMyMenu.h"
#include "CTools.h"

namespace {
const eng::Point kNameAt(4, 11);
const eng::Point kLevelAt(85, 11);
const float kStarX = 47.0f;
// The stars stand at x 47, 61 and 75, between the name at 4 and the level at 85.
const float kStarStep = 14.0f;
const float kStarY = 11.0f;

eng::Label* makeLabel(const std::string& text, const eng::Point& at) {
  eng::Label* label = eng::Label::create(text, CConstants::DEF_FONT_TYPE, CConstants::FONT_SIZE_LIST_NPC_NAME);
  label->setColor(eng::Color3B::BLACK);
  // Anchored at the left edge and mid height, so a longer text grows to the right from its x.
  label->setAnchorPoint(eng::Point(0, 0.5f));
  label->setPosition(at);
  return label;
}
}  // namespace

std::string CNpcItemButtonLayer::levelText(int level) { return "Lv." + std::to_string(level); }

CNpcItemButtonLayer* CNpcItemButtonLayer::create() { return CUiTools::createNode<CNpcItemButtonLayer>(); }

CNpcItemButtonLayer* CNpcItemButtonLayer::layer(eng::Node* owner, const char* normal, const char* selected,
                                                const char* disabled, const std::string& name, int level, int grade,
                                                int index) {
  CNpcItemButtonLayer* cell = create();
  if (!cell) return nullptr;
  cell->m_pOwner = owner;
  cell->m_iIndex = index;
  if (!cell->initItem(normal, selected, disabled, name, level, grade)) return nullptr;
  return cell;
}

bool CNpcItemButtonLayer::initItem(const char* normal, const char* selected, const char* disabled,
                                   const std::string& name, int level, int grade) {
  eng::FrameCache* frames = eng::FrameCache::get();
  // Only the normal frame decides whether the sheet is loaded; the selected and disabled frames
  // are not looked up here.
  if (!frames->hasFrame(normal)) frames->addSheet(SHEET);
  eng::PictureFrame* look = frames->frame(normal);
  if (!look) return false;
  setContentSize(look->originalSize());
  m_pButton = eng::MenuItemImage::createWithFrames(normal, selected, disabled ? disabled : "");
  m_pButton->setAnchorPoint(eng::Point(0, 0));
  m_pButton->setPosition(eng::Point(0, 0));
  m_pButton->setCallback(this, ENG_SEL(CNpcItemButtonLayer::itemCallback));
  m_pButton->setTag(m_iIndex);
  // The row's menu lets the list under it take a drag.
  m_pMenu = CMyMenu::create(m_pButton, nullptr);
  if (!m_pMenu) return false;
  m_pMenu->setAnchorPoint(eng::Point(0, 0));
  m_pMenu->setPosition(eng::Point(0, 0));
  addChild(m_pMenu);
  m_lName = makeLabel(name, kNameAt);
  addChild(m_lName);
  m_lLevel = makeLabel(levelText(level), kLevelAt);
  addChild(m_lLevel);
  updateStars(grade);
  setFileId("npc" + std::to_string(m_iIndex));  // what the runner's queries name
  return true;
}

void CNpcItemButtonLayer::onEnter() {
  eng::Layer::onEnter();
  CTools::scaleChild(this);
}

// Star i is won when i is below the grade: grade 2 gives won, won, plain. A grade of 0 or less
// wins none, one above 3 wins all three.
void CNpcItemButtonLayer::updateStars(int grade) {
  for (int i = 0; i < STARS; ++i) {
    const char* frame = i < grade ? STAR_WON : STAR;
    if (m_pStars[i]) {
      // A star already made only changes its picture, and keeps the old one when the frame is not
      // found.
      if (eng::PictureFrame* picture = eng::FrameCache::get()->frame(frame)) m_pStars[i]->setDisplayFrame(picture);
      continue;
    }
    m_pStars[i] = eng::SpriteNode::createWithFrameName(frame);
    // A star that could not be made stays null, so the next call tries to make it again.
    if (!m_pStars[i]) continue;
    m_pStars[i]->setPosition(eng::Point(kStarX + kStarStep * static_cast<float>(i), kStarY));
    addChild(m_pStars[i]);
  }
}

std::string CNpcItemButtonLayer::starFrame(int i) const {
  return i >= 0 && i < STARS && m_pStars[i] ? m_pStars[i]->displayFrameName() : "";
}

void CNpcItemButtonLayer::setSelected(bool selected) {
  if (selected)
    m_pButton->selected();
  else
    m_pButton->unselected();
}

// Needs a row returned by layer(): create() alone leaves the menu null.
void CNpcItemButtonLayer::setMenuEnable(bool enable) { m_pMenu->setEnabled(enable); }

void CNpcItemButtonLayer::itemCallback(eng::Ref*) {
  // The owner is held as a plain node, so a null owner or one that is no INpcRowOwner makes the
  // press do nothing.
  if (auto* list = dynamic_cast<INpcRowOwner*>(m_pOwner)) list->onNpcItemSelected(this);
}
