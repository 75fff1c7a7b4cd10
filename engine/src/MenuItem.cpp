/*
 * Implements the items a menu drives: a base that runs a callback, one that shows a picture for
 * its state, and a toggle that steps through sub-items. The menu calls selected, unselected and
 * activate. The picture item answers in updateLook by showing one of its child sprites and hiding
 * the others. The toggle retains its sub-items itself, has just the current one as a child, and
 * moves to the next before its callback runs.
 */
#include "eng/Log.h"
#include "eng/Menu.h"
#include "eng/SpriteNode.h"

namespace eng {

// ---- MenuItem ----

MenuItem::MenuItem() = default;

MenuItem* MenuItem::create() {
  auto* m = new MenuItem();
  return finishCreate(m, m->init());
}

bool MenuItem::init() {
  setAnchorPoint(Point(0.5f, 0.5f));
  return true;
}

// The bound handler's name wins; the declared name remains as a record of what was asked for when
// nothing is bound.
std::string MenuItem::callbackName() const { return m_handler ? m_handler.name() : m_strDeclared; }

void MenuItem::setDeclaredCallback(const std::string& name, bool unresolved) {
  m_strDeclared = name;
  m_bUnresolved = unresolved;
}

void MenuItem::activate() {
  if (!m_bEnabled || !m_handler) return;
  // The callback may remove this item or let go of its receiver, so both are held until it
  // returns.
  RefGuard holdSelf(this);
  RefGuard holdReceiver(m_handler.receiver());
  MenuHandler h = m_handler;  // the callback may replace the item's handler
  h(this);
}

// ---- MenuItemPicture ----

MenuItemPicture* MenuItemPicture::create(SpriteNode* normal, SpriteNode* selectedImage, SpriteNode* disabled) {
  auto* m = new MenuItemPicture();
  return finishCreate(m, m->initWithPictures(normal, selectedImage, disabled));
}

bool MenuItemPicture::initWithPictures(SpriteNode* normal, SpriteNode* selectedImage, SpriteNode* disabled) {
  if (!MenuItem::init()) return false;
  setNormalImage(normal);
  setSelectedImage(selectedImage);
  setDisabledImage(disabled);
  return true;
}

void MenuItemPicture::replace(SpriteNode*& slot, SpriteNode* s) {
  if (slot == s) return;
  // This also refuses a sprite that already fills another slot of the same item. The slot then
  // keeps its old picture.
  if (s && s->getParent()) {
    log("MenuItemPicture: the picture already has a parent");
    return;
  }
  // The slots are plain pointers and the child list owns the sprites, so the old one is removed
  // before its slot is overwritten.
  if (slot && slot->getParent() == this) removeChild(slot, true);
  slot = s;
  if (s) {
    s->setAnchorPoint(Point(0, 0));
    s->setPosition(0, 0);
    addChild(s);
  }
  updateLook();
}

void MenuItemPicture::setNormalImage(SpriteNode* s) {
  replace(m_pNormal, s);
  // The normal picture alone sets the size, and with it the touch area. It is read from m_pNormal,
  // not from s, because replace may have refused s.
  setContentSize(m_pNormal ? m_pNormal->getContentSize() : Size());
}

void MenuItemPicture::setSelectedImage(SpriteNode* s) { replace(m_pSelected, s); }

void MenuItemPicture::setDisabledImage(SpriteNode* s) { replace(m_pDisabled, s); }

void MenuItemPicture::setEnabled(bool on) {
  MenuItem::setEnabled(on);
  updateLook();
}

void MenuItemPicture::selected() {
  MenuItem::selected();
  updateLook();
}

void MenuItemPicture::unselected() {
  MenuItem::unselected();
  updateLook();
}

void MenuItemPicture::updateLook() {
  // The disabled picture comes first, then the selected one, then the normal one. A disabled item
  // without a disabled picture still follows its selected state, so it shows the selected picture
  // while it is highlighted.
  SpriteNode* shown = m_pNormal;
  if (!isEnabled() && m_pDisabled) {
    shown = m_pDisabled;
  } else if (isSelected() && m_pSelected) {
    shown = m_pSelected;
  }
  for (SpriteNode* s : {m_pNormal, m_pSelected, m_pDisabled}) {
    if (s) s->setVisible(s == shown);
  }
}

// ---- MenuItemImage ----

namespace {
SpriteNode* pictureFrom(const std::string& name, bool frames) {
  // An empty name means that the state has no picture, so no lookup is tried.
  if (name.empty()) return nullptr;
  return frames ? SpriteNode::createWithFrameName(name) : SpriteNode::createWithFile(name);
}
}  // namespace

MenuItemImage* MenuItemImage::create() {
  auto* m = new MenuItemImage();
  return finishCreate(m, m->initWithPictures(nullptr, nullptr, nullptr));
}

MenuItemImage* MenuItemImage::createWithFrames(const std::string& normal, const std::string& selectedImage,
                                               const std::string& disabled) {
  auto* m = new MenuItemImage();
  return finishCreate(m, m->initWithPictures(pictureFrom(normal, true), pictureFrom(selectedImage, true),
                                             pictureFrom(disabled, true)));
}

MenuItemImage* MenuItemImage::createWithFiles(const std::string& normal, const std::string& selectedImage,
                                              const std::string& disabled) {
  auto* m = new MenuItemImage();
  return finishCreate(m, m->initWithPictures(pictureFrom(normal, false), pictureFrom(selectedImage, false),
                                             pictureFrom(disabled, false)));
}

// ---- MenuItemToggle ----

std::vector<MenuItem*> MenuItemToggle::collect(MenuItem* first, va_list ap) {
  std::vector<MenuItem*> v;
  for (MenuItem* m = first; m; m = va_arg(ap, MenuItem*)) v.push_back(m);
  return v;
}

MenuItemToggle* MenuItemToggle::createWithItems(const std::vector<MenuItem*>& items) {
  auto* t = new MenuItemToggle();
  if (!t->init()) return finishCreate(t, false);
  for (MenuItem* m : items) t->addSubItem(m);
  t->setSelectedIndex(0);
  return finishCreate(t, true);
}

MenuItemToggle::~MenuItemToggle() {
  for (MenuItem* m : m_vecItems) m->release();
}

void MenuItemToggle::addSubItem(MenuItem* item) {
  // An item with a parent could not be added as a child when its turn comes.
  if (!item || item->getParent()) {
    log("MenuItemToggle::addSubItem  refused: %s", item ? "the item has a parent" : "null");
    return;
  }
  item->retain();
  m_vecItems.push_back(item);
  // The first sub-item goes on show at once; later ones wait outside the tree, kept alive by the
  // retain above.
  if (m_vecItems.size() == 1) setSelectedIndex(0);
}

MenuItem* MenuItemToggle::selectedItem() const {
  return m_uIndex < m_vecItems.size() ? m_vecItems[m_uIndex] : nullptr;
}

void MenuItemToggle::setSelectedIndex(unsigned i) {
  if (i >= m_vecItems.size()) {
    if (!m_vecItems.empty()) log("MenuItemToggle::setSelectedIndex  %u out of %zu", i, m_vecItems.size());
    return;
  }
  MenuItem* old = selectedItem();
  // Without cleanup, the sub-item keeps its actions and timers for its next turn.
  if (old && old->getParent() == this) removeChild(old, false);
  m_uIndex = i;
  MenuItem* now = m_vecItems[i];
  Size s = now->getContentSize();
  setContentSize(s);
  // Placing the anchor at its share of the size lines the sub-item up with the toggle's box: 80 by
  // 30 with an anchor of 0.5, 0.5 goes to (40, 15).
  now->setPosition(s.width * now->getAnchorPoint().x, s.height * now->getAnchorPoint().y);
  if (!now->getParent()) addChild(now);
}

void MenuItemToggle::activate() {
  if (!isEnabled() || m_vecItems.empty()) return;
  // Wraps after the last one: with three items, index 2 gives (2 + 1) % 3 = 0. The step is taken
  // even when no handler is set, as the base class checks that later.
  setSelectedIndex(static_cast<unsigned>((m_uIndex + 1) % m_vecItems.size()));
  MenuItem::activate();
}

void MenuItemToggle::selected() {
  MenuItem::selected();
  if (MenuItem* m = selectedItem()) m->selected();
}

void MenuItemToggle::unselected() {
  MenuItem::unselected();
  if (MenuItem* m = selectedItem()) m->unselected();
}

void MenuItemToggle::setEnabled(bool on) {
  MenuItem::setEnabled(on);
  // Sub-items that are not on show are set too, so they have the right state when their turn
  // comes.
  for (MenuItem* m : m_vecItems) m->setEnabled(on);
}

}  // namespace eng
