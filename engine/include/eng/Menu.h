#pragma once
// Button menus and their items: picture buttons, image buttons, toggles and radio menus.
#include <cstdarg>
#include <string>
#include <vector>

#include "eng/Layer.h"
#include "eng/Selector.h"

namespace eng {

class SpriteNode;

class MenuItem : public Node {
public:
  static MenuItem* create();
  bool init() override;

  virtual void setEnabled(bool on) { m_bEnabled = on; }
  bool isEnabled() const { return m_bEnabled; }
  // The selected look; code may force it.
  virtual void selected() { m_bSelected = true; }
  virtual void unselected() { m_bSelected = false; }
  bool isSelected() const { return m_bSelected; }

  template <class T, class C>
  void setCallback(T* r, Sel<void (C::*)(Ref*)> s) {
    setCallback(MenuHandler::bind(r, s));
  }
  void setCallback(const MenuHandler& h) { m_handler = h; }
  const MenuHandler& callback() const { return m_handler; }
  // The handler's name, or the name a scene file declared when nothing resolved it.
  std::string callbackName() const;
  void setDeclaredCallback(const std::string& name, bool unresolved);
  bool isCallbackUnresolved() const { return m_bUnresolved && !m_handler; }
  // Calls the callback with the item as sender, when enabled and it has one.
  virtual void activate();

protected:
  MenuItem();

private:
  MenuHandler m_handler;
  std::string m_strDeclared;
  bool m_bEnabled = true;
  bool m_bSelected = false;
  bool m_bUnresolved = false;
};

// A picture button: normal, selected and disabled pictures as children at (0, 0).
class MenuItemPicture : public MenuItem {
public:
  static MenuItemPicture* create(SpriteNode* normal, SpriteNode* selectedImage = nullptr,
                                 SpriteNode* disabled = nullptr);
  bool initWithPictures(SpriteNode* normal, SpriteNode* selectedImage, SpriteNode* disabled);

  SpriteNode* normalImage() const { return m_pNormal; }
  SpriteNode* selectedImage() const { return m_pSelected; }
  SpriteNode* disabledImage() const { return m_pDisabled; }
  void setNormalImage(SpriteNode* s);
  void setSelectedImage(SpriteNode* s);
  void setDisabledImage(SpriteNode* s);

  void setEnabled(bool on) override;
  void selected() override;
  void unselected() override;

protected:
  MenuItemPicture() = default;
  void updateLook();

private:
  void replace(SpriteNode*& slot, SpriteNode* s);
  SpriteNode* m_pNormal = nullptr;
  SpriteNode* m_pSelected = nullptr;
  SpriteNode* m_pDisabled = nullptr;
};

// An image button whose pictures come from frame names or files (placeholders apply).
class MenuItemImage : public MenuItemPicture {
public:
  static MenuItemImage* createWithFrames(const std::string& normal, const std::string& selectedImage,
                                         const std::string& disabled = "");
  static MenuItemImage* createWithFiles(const std::string& normal, const std::string& selectedImage,
                                        const std::string& disabled = "");
  static MenuItemImage* create();

protected:
  MenuItemImage() = default;
};

// Holds several items, shows the one at its index; each press moves to the next, then calls.
class MenuItemToggle : public MenuItem {
public:
  template <class T, class C>
  static MenuItemToggle* create(T* r, Sel<void (C::*)(Ref*)> s, MenuItem* first, ...) {
    va_list ap;
    va_start(ap, first);
    std::vector<MenuItem*> items = collect(first, ap);
    va_end(ap);
    MenuItemToggle* t = createWithItems(items);
    if (t) t->setCallback(MenuHandler::bind(r, s));
    return t;
  }
  static MenuItemToggle* createWithItems(const std::vector<MenuItem*>& items);
  ~MenuItemToggle() override;

  unsigned selectedIndex() const { return m_uIndex; }
  void setSelectedIndex(unsigned i);  // no callback
  MenuItem* selectedItem() const;
  const std::vector<MenuItem*>& subItems() const { return m_vecItems; }
  void addSubItem(MenuItem* item);

  void activate() override;
  void selected() override;
  void unselected() override;
  void setEnabled(bool on) override;

protected:
  MenuItemToggle() = default;
  static std::vector<MenuItem*> collect(MenuItem* first, va_list ap);

private:
  std::vector<MenuItem*> m_vecItems;
  unsigned m_uIndex = 0;
};

class Menu : public Layer {
public:
  static constexpr int kTouchPriority = kMenuTouchPriority;

  static Menu* create();
  static Menu* create(MenuItem* first, ...);  // null-terminated
  static Menu* createWithItems(const std::vector<MenuItem*>& items);
  bool init() override;
  virtual bool initWithItems(const std::vector<MenuItem*>& items);

  void setEnabled(bool on) { m_bEnabled = on; }
  bool isEnabled() const { return m_bEnabled; }

  ~Menu() override;
  bool ccTouchBegan(Touch* touch) override;
  void ccTouchMoved(Touch* touch) override;
  void ccTouchEnded(Touch* touch) override;
  void ccTouchCancelled(Touch* touch) override;
  void onExit() override;

  // The visible, enabled item under a world point, topmost first; null when none.
  MenuItem* itemAt(const Point& world) const;
  MenuItem* trackedItem() const { return m_pTracked; }

protected:
  Menu() = default;
  // How an item's press is carried out (the radio menu keeps one item selected).
  virtual void activateItem(MenuItem* item);
  // The look of an item the finger leaves.
  virtual void releaseLook(MenuItem* item);

private:
  void setTracked(MenuItem* item);
  MenuItem* m_pTracked = nullptr;  // retained while tracked
  bool m_bEnabled = true;
};

// A menu in which one item stays selected.
class RadioMenu : public Menu {
public:
  static RadioMenu* create();
  static RadioMenu* create(MenuItem* first, ...);  // null-terminated
  static RadioMenu* createWithItems(const std::vector<MenuItem*>& items);

  // Unselects the selected item and selects the first item, without a callback.
  void reset();
  MenuItem* selectedItem() const { return m_pSelected; }
  void select(MenuItem* item);  // no callback

protected:
  RadioMenu() = default;
  void activateItem(MenuItem* item) override;
  void releaseLook(MenuItem* item) override;

private:
  MenuItem* m_pSelected = nullptr;  // retained
public:
  ~RadioMenu() override;
};

}  // namespace eng
