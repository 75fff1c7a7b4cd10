/*
 * Builds a button cell with a picture, a badge and a level label, and switches it between a locked
 * and a filled state. init makes the nodes once; updateSprite then changes only frames, text and
 * visibility, so a cell can be refilled without being rebuilt. The button's enabled flag tells the
 * other methods whether the cell is filled. A press goes from the button through spriteCallback to
 * the owner.
 */
#include "CMySpriteButtonLayer.h"

#include <string>

#include "CItemLook.h"
#include "CMyItemButtonLayer.h"
#include "CMyMenu.h"
#include "CSpriteLook.h"
#include "CTools.h"
#include "ClientRecords.h"

namespace {
const eng::Point kPicturePos(30, 31);
const eng::Point kBadgePos(46, 12);
const eng::Point kCentre(0.5f, 0.5f);

eng::SpriteNode* hiddenFrame(const char* frame, const eng::Point& at) {
  eng::SpriteNode* node = eng::SpriteNode::createWithFrameName(frame);
  if (!node) return nullptr;
  node->setAnchorPoint(kCentre);
  node->setPosition(at);
  node->setVisible(false);
  return node;
}
}  // namespace

CMySpriteButtonLayer* CMySpriteButtonLayer::create() { return CUiTools::createNode<CMySpriteButtonLayer>(); }

CMySpriteButtonLayer* CMySpriteButtonLayer::layer(eng::Node* owner, bool fill, _SpriteInfo* sprite, int index) {
  CMySpriteButtonLayer* cell = create();
  if (!cell) return nullptr;
  cell->m_pOwner = owner;
  // Without fill the cell stays as init left it, disabled with its picture, badge and level
  // hidden, and the given creature and index are not stored.
  if (fill) cell->updateSprite(true, sprite, index);
  return cell;
}

bool CMySpriteButtonLayer::init() {
  if (!eng::Layer::init()) return false;
  // Both sheets have to be in the cache before the nodes below ask for their frames by name.
  eng::FrameCache::get()->addSheet(CMyItemButtonLayer::SHEET);
  eng::FrameCache::get()->addSheet(SHEET);
  setContentSize(eng::Size(CMyItemButtonLayer::WIDTH, CMyItemButtonLayer::HEIGHT));
  m_pButton = eng::MenuItemImage::createWithFrames("bg_blue.png", "bg_blue_s.png", "bg_goods.png");
  if (!m_pButton) return false;
  m_pButton->setAnchorPoint(eng::Point(0, 0));
  m_pButton->setPosition(eng::Point(0, 0));
  m_pButton->setCallback(this, ENG_SEL(CMySpriteButtonLayer::spriteCallback));
  m_pButton->setEnabled(false);
  m_pMenu = CMyMenu::create(m_pButton, nullptr);
  m_pPicture = hiddenFrame(LOCK_FRAME, kPicturePos);
  m_pBadge = hiddenFrame(BADGE_FRAME, kBadgePos);
  m_pLevel = eng::BitmapLabel::create("00", LEVEL_FONT);
  if (!m_pMenu || !m_pPicture || !m_pBadge || !m_pLevel) return false;
  m_pMenu->setPosition(eng::Point(0, 0));
  m_pLevel->setAnchorPoint(kCentre);
  m_pLevel->setPosition(kBadgePos);
  m_pLevel->setVisible(false);
  // The label over the badge, both over the picture and the button.
  addChild(m_pMenu);
  addChild(m_pPicture);
  addChild(m_pBadge);
  addChild(m_pLevel);
  return true;
}

void CMySpriteButtonLayer::onEnter() {
  eng::Layer::onEnter();
  CTools::scaleChild(this);
}

void CMySpriteButtonLayer::updateSprite(bool fill, _SpriteInfo* sprite, int index) {
  // Stored before the check, so a locked cell still reports the creature and index it was given.
  m_pSprite = sprite;
  m_iIndex = index;
  if (!fill || !sprite) {
    m_pButton->setEnabled(false);
    m_pPicture->setDisplayFrame(eng::FrameCache::get()->frame(LOCK_FRAME));
    m_pBadge->setVisible(false);
    m_pLevel->setVisible(false);
    return;
  }
  // A species the tables do not hold shows the placeholder picture; the cell stays usable.
  const _PetDataCfg* row = CSpriteLook::petRow(sprite->creatureId, "CMySpriteButtonLayer::updateSprite");
  m_pButton->setEnabled(true);
  CItemLook::showPicture(m_pPicture, CSpriteLook::iconPicture(row));
  m_pBadge->setVisible(true);
  m_pLevel->setString(std::to_string(sprite->level));
  m_pLevel->setVisible(true);
}

bool CMySpriteButtonLayer::isAvaliableSelelcted() const { return m_pButton->isEnabled(); }

void CMySpriteButtonLayer::setSpriteSelected(bool selected) {
  // A locked cell is left alone, so marking it cannot replace its disabled look.
  if (!m_pButton->isEnabled()) return;
  if (selected)
    m_pButton->selected();
  else
    m_pButton->unselected();
}

void CMySpriteButtonLayer::setMenuEnable(bool enable) { m_pMenu->setEnabled(enable); }

void CMySpriteButtonLayer::setSpriteScale(float f) {
  // The button sits at the origin and needs only the scale. The other nodes must move too, or they
  // would drift off the smaller button: at 0.5 a badge at (46, 12) goes to (23, 6).
  m_pButton->setScale(f);
  for (eng::Node* node : {static_cast<eng::Node*>(m_pPicture), static_cast<eng::Node*>(m_pBadge),
                          static_cast<eng::Node*>(m_pLevel)}) {
    node->setScale(f);
    const eng::Point at = node->getPosition();
    node->setPosition(eng::Point(at.x * f, at.y * f));
  }
}

void CMySpriteButtonLayer::spriteCallback(eng::Ref*) {
  // An owner that is null or does not implement the interface makes the cast null, and the press
  // does nothing.
  if (auto* owner = dynamic_cast<ISpriteCellOwner*>(m_pOwner)) owner->onSpriteSelected(this);
}
