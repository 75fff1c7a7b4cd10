#pragma once
// One category cell of the achievements screen: a button with the category's name. A press goes
// to the achievements screen that made the cell (IAchievementOwner). Built in code, without a
// scene file.
#include "CUiTools.h"

class CMyMenu;

class CMyAchieveButtonLayer : public eng::Layer {
public:
  static constexpr float WIDTH = 148.0f;
  static constexpr float HEIGHT = 29.0f;
  static constexpr int CATEGORIES = 10;

  // The string-table key of a category's name (1 to 10), or null.
  static const char* nameKey(int category);

  static CMyAchieveButtonLayer* create();
  // A cell for the owner: the first look (true) or the other one, showing category k.
  static CMyAchieveButtonLayer* layer(eng::Node* owner, bool firstLook, int category);

  bool init() override;
  void onEnter() override;

  void updateAchieveInfo(bool firstLook, int category);
  void setAchieveSelected(bool selected);
  void setMenuEnable(bool enable);
  void achieveCallback(eng::Ref* sender);
  int getAchievementType() const { return m_nAchievementType; }

  // What the cell shows (tests, the runner).
  eng::MenuItemImage* getButton() const { return m_pMenuItem; }
  eng::MenuItemImage* getAltButton() const { return m_pAltMenuItem; }
  eng::Label* getNameLabel() const { return m_lCategoryName; }

private:
  eng::Node* m_pOwner = nullptr;  // not retained: a cell never outlives its owner
  CMyMenu* m_pRowMenu = nullptr;
  eng::MenuItemImage* m_pMenuItem = nullptr;
  eng::MenuItemImage* m_pAltMenuItem = nullptr;
  eng::Label* m_lCategoryName = nullptr;
  eng::SpriteNode* m_sNew = nullptr;
  int m_nAchievementType = 0;
};
