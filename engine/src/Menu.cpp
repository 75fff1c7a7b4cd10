/*
 * Turns touches on a layer into highlights and activations of the menu items that are its direct
 * children. ccTouchBegan claims a touch that lands on an item and keeps that item, retained, in
 * m_pTracked; moves shift the highlight, and the end of the touch activates whichever item is
 * tracked then. Leaving the stage drops it. RadioMenu overrides activateItem and releaseLook so
 * that the last chosen item keeps its selected look.
 */
#include "eng/Menu.h"

#include "eng/Log.h"

namespace eng {
namespace {
std::vector<MenuItem*> collectItems(MenuItem* first, va_list ap) {
  std::vector<MenuItem*> v;
  // Null is the only stop, so each argument list has to end with one. A null first gives an empty
  // list.
  for (MenuItem* m = first; m; m = va_arg(ap, MenuItem*)) v.push_back(m);
  return v;
}
}  // namespace

// ---- Menu ----

Menu* Menu::create() { return createWithItems({}); }

Menu* Menu::create(MenuItem* first, ...) {
  va_list ap;
  va_start(ap, first);
  std::vector<MenuItem*> items = collectItems(first, ap);
  va_end(ap);
  return createWithItems(items);
}

Menu* Menu::createWithItems(const std::vector<MenuItem*>& items) {
  auto* m = new Menu();
  return finishCreate(m, m->initWithItems(items));
}

bool Menu::init() { return initWithItems({}); }

bool Menu::initWithItems(const std::vector<MenuItem*>& items) {
  if (!Layer::init()) return false;
  setPosition(0, 0);
  setAnchorPoint(Point(0, 0));
  setTouchPriority(kTouchPriority);
  setSwallowsTouches(true);
  setTouchEnabled(true);
  for (MenuItem* item : items) addChild(item);
  return true;
}

Menu::~Menu() {
  if (m_pTracked) m_pTracked->release();
}

void Menu::setTracked(MenuItem* item) { assignRetained(m_pTracked, item); }

MenuItem* Menu::itemAt(const Point& world) const {
  const auto& kids = getChildren();
  // Node keeps children in rising z-order, so walking backwards finds the topmost item first where
  // two overlap.
  for (auto it = kids.rbegin(); it != kids.rend(); ++it) {
    auto* item = dynamic_cast<MenuItem*>(*it);
    if (!item || !item->isVisible() || !item->isEnabled()) continue;
    Point local = item->convertToNodeSpace(world);
    if (Rect(Point(), item->getContentSize()).containsPoint(local)) return item;
  }
  return nullptr;
}

bool Menu::ccTouchBegan(Touch* touch) {
  if (!isRunning() || !m_bEnabled || !isVisibleInTree()) return false;
  MenuItem* item = itemAt(touch->getLocation());
  if (!item) return false;
  setTracked(item);
  item->selected();
  return true;
}

void Menu::ccTouchMoved(Touch* touch) {
  MenuItem* item = itemAt(touch->getLocation());
  if (item == m_pTracked) return;
  // selected() runs before the menu takes its own reference to the new item, so the guard keeps it
  // alive until then.
  RefGuard hold(item);
  if (m_pTracked) releaseLook(m_pTracked);
  if (item) item->selected();
  setTracked(item);
}

void Menu::ccTouchEnded(Touch*) {
  MenuItem* item = m_pTracked;
  if (!item) return;
  RefGuard hold(item);
  // Cleared before the callback runs, so a callback that tears down the menu finds no touch in
  // progress. The guard replaces the reference given up here.
  setTracked(nullptr);
  releaseLook(item);
  if (m_bEnabled && item->isEnabled() && item->isVisible()) activateItem(item);
}

void Menu::ccTouchCancelled(Touch*) {
  if (MenuItem* item = m_pTracked) {
    RefGuard hold(item);
    setTracked(nullptr);
    releaseLook(item);
  }
}

void Menu::onExit() {
  setTracked(nullptr);
  Layer::onExit();
}

void Menu::activateItem(MenuItem* item) { item->activate(); }

void Menu::releaseLook(MenuItem* item) { item->unselected(); }

// ---- RadioMenu ----

RadioMenu* RadioMenu::create() { return createWithItems({}); }

RadioMenu* RadioMenu::create(MenuItem* first, ...) {
  va_list ap;
  va_start(ap, first);
  std::vector<MenuItem*> items = collectItems(first, ap);
  va_end(ap);
  return createWithItems(items);
}

RadioMenu* RadioMenu::createWithItems(const std::vector<MenuItem*>& items) {
  auto* m = new RadioMenu();
  return finishCreate(m, m->initWithItems(items));
}

RadioMenu::~RadioMenu() {
  if (m_pSelected) m_pSelected->release();
}

void RadioMenu::select(MenuItem* item) {
  // Choosing the current item again leaves its look alone, and a null item just clears the choice.
  if (m_pSelected && m_pSelected != item) m_pSelected->unselected();
  assignRetained(m_pSelected, item);
  if (item) item->selected();
}

void RadioMenu::reset() {
  if (m_pSelected) m_pSelected->unselected();
  assignRetained(m_pSelected, static_cast<MenuItem*>(nullptr));
  for (Node* c : getChildren()) {
    if (auto* item = dynamic_cast<MenuItem*>(c)) {
      select(item);
      return;
    }
  }
}

void RadioMenu::activateItem(MenuItem* item) {
  // The choice is made first, so the item's callback already sees the new one.
  select(item);
  item->activate();
}

void RadioMenu::releaseLook(MenuItem* item) {
  // The chosen item stays highlighted when a finger slides off it.
  if (item != m_pSelected) item->unselected();
}

}  // namespace eng
