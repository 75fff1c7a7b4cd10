/*
 * Builds a menu from its buttons and registers it for touches at its own priority. The variadic
 * form only gathers the buttons up to the null and hands them on, so both makers share one path.
 */
#include "CMyMenu.h"

#include <cstdarg>

CMyMenu* CMyMenu::create(eng::MenuItem* first, ...) {
  std::vector<eng::MenuItem*> items;
  va_list ap;
  va_start(ap, first);
  for (eng::MenuItem* item = first; item; item = va_arg(ap, eng::MenuItem*)) items.push_back(item);
  va_end(ap);
  return createWithItems(items);
}

CMyMenu* CMyMenu::createWithItems(const std::vector<eng::MenuItem*>& items) {
  CMyMenu* menu = new CMyMenu();
  if (!menu->initWithItems(items)) {
    delete menu;
    return nullptr;
  }
  menu->setTouchPriority(TOUCH_PRIORITY);
  menu->autorelease();
  return menu;
}

void CMyMenu::registerWithTouchDispatcher() {
  eng::Director::get()->touchDispatcher()->addTargetedHandler(this, TOUCH_PRIORITY, true);
}
