#pragma once
// The cell of one creature in every horizontal creature strip (the rest pen, the choosers, fusion,
// evolution, strengthening, the arena's lists): the creature's small picture and its level on a
// badge, over a button. A press is reported to the owner when it keeps a strip of its own
// (ISpriteCellOwner); the cell keeps no selection, the owner marks the chosen cell. Built in code.
#include "CUiTools.h"
#include "IFrameHooks.h"

class CMyMenu;
struct _SpriteInfo;

class CMySpriteButtonLayer : public eng::Layer {
public:
  // The sheet of the badge and the lock picture; the button's pictures are the item cell's.
  static constexpr const char* SHEET = "ccbi/spriteteam.plist";
  static constexpr const char* LEVEL_FONT = "ccbi/bmf_spritelevel.fnt";
  static constexpr const char* BADGE_FRAME = "bg_level.png";
  static constexpr const char* LOCK_FRAME = "lock.png";

  static CMySpriteButtonLayer* create();
  // A cell for the owner (not retained: a cell never outlives its owner), filled when fill is true.
  static CMySpriteButtonLayer* layer(eng::Node* owner, bool fill, _SpriteInfo* sprite, int index);

  bool init() override;
  void onEnter() override;

  // Keeps the creature and its index; fill shows it, otherwise the cell is locked and disabled.
  void updateSprite(bool fill, _SpriteInfo* sprite, int index);
  _SpriteInfo* getSpriteInfo() const { return m_pSprite; }
  int getSpriteIndex() const { return m_iIndex; }
  bool isAvaliableSelelcted() const;
  // The selected (true) or normal look, only while the button is enabled.
  void setSpriteSelected(bool selected);
  // Whether the cell takes touches at all; the button's own state stays.
  void setMenuEnable(bool enable);
  // Scales the button and its three pictures, and moves the pictures by the same factor.
  void setSpriteScale(float f);

  void spriteCallback(eng::Ref* sender);

  eng::MenuItemImage* getButton() const { return m_pButton; }
  eng::SpriteNode* getPicture() const { return m_pPicture; }
  eng::SpriteNode* getBadge() const { return m_pBadge; }
  eng::BitmapLabel* getLevelLabel() const { return m_pLevel; }

private:
  eng::Node* m_pOwner = nullptr;
  CMyMenu* m_pMenu = nullptr;
  eng::MenuItemImage* m_pButton = nullptr;
  eng::SpriteNode* m_pPicture = nullptr;
  eng::SpriteNode* m_pBadge = nullptr;
  eng::BitmapLabel* m_pLevel = nullptr;
  _SpriteInfo* m_pSprite = nullptr;
  int m_iIndex = 0;
};
