#pragma once
// The button menu of every list cell. It takes touches after the scroll or table view that
// holds the cell (priority 1 instead of the menus' -128), so a list can be dragged from a cell.
#include <vector>

#include "CUiTools.h"

class CMyMenu : public eng::Menu {
public:
  static constexpr int TOUCH_PRIORITY = 1;

  // The buttons up to a null pointer; null when the menu cannot be initialised.
  static CMyMenu* create(eng::MenuItem* first, ...);
  static CMyMenu* createWithItems(const std::vector<eng::MenuItem*>& items);

  void registerWithTouchDispatcher() override;

protected:
  CMyMenu() = default;
};
