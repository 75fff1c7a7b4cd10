#pragma once
// One row of the NPC challenge list: the NPC's name, level and best grade as up to three won
// stars on a button. A press goes to the list that made the row. Built in code.
#include <string>

#include "CUiTools.h"

class CMyMenu;
class CNpcItemButtonLayer;

// The NPC list as its rows see it: told of the row pressed.
class INpcRowOwner {
public:
  virtual ~INpcRowOwner() = default;
  virtual void onNpcItemSelected(CNpcItemButtonLayer* cell) = 0;
};

class CNpcItemButtonLayer : public eng::Layer {
public:
  static constexpr const char* SHEET = "ccbi/npclist.plist";
  static constexpr const char* STAR_WON = "battle_star_win.png";
  static constexpr const char* STAR = "battle_star.png";
  static constexpr int STARS = 3;

  static CNpcItemButtonLayer* create();
  // A row for the owner; the disabled frame may be null. Null when its frames are missing.
  static CNpcItemButtonLayer* layer(eng::Node* owner, const char* normal, const char* selected, const char* disabled,
                                    const std::string& name, int level, int grade, int index);

  // "Lv.5": a level as the row and the list show it.
  static std::string levelText(int level);

  void onEnter() override;

  void updateStars(int grade);
  void setSelected(bool selected);
  void setMenuEnable(bool enable);
  int getIndex() const { return m_iIndex; }
  void itemCallback(eng::Ref* sender);

  // What the row shows (tests, the runner).
  eng::MenuItemImage* getButton() const { return m_pButton; }
  eng::Label* getNameLabel() const { return m_lName; }
  eng::Label* getLevelLabel() const { return m_lLevel; }
  // The frame of star i (0..2), empty before the stars are made.
  std::string starFrame(int i) const;

private:
  bool initItem(const char* normal, const char* selected, const char* disabled, const std::string& name, int level,
                int grade);

  eng::Node* m_pOwner = nullptr;  // not retained: a row never outlives its owner
  CMyMenu* m_pMenu = nullptr;
  eng::MenuItemImage* m_pButton = nullptr;
  eng::Label* m_lName = nullptr;
  eng::Label* m_lLevel = nullptr;
  eng::SpriteNode* m_pStars[STARS] = {nullptr, nullptr, nullptr};
  int m_iIndex = -1;
};
