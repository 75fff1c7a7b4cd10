#pragma once
// The list cell of one equipment slot: a piece with its picture and reinforcement level, or, in
// the row of worn slots, the slot's own picture while nothing is worn there. A press goes to the
// screen that made it. Built in code, without a scene file.
#include "CUiTools.h"
#include "IFrameHooks.h"

class CMyEquipButtonLayer : public eng::Layer {
public:
  static constexpr int SLOT_COUNT = 6;  // 0 head, 1 coat, 2 trousers, 3 weapon, 4 necklace, 5 card

  static CMyEquipButtonLayer* create();
  // A cell for the owner of a slot (its tag), worn or not, filled with the piece or empty.
  static CMyEquipButtonLayer* layer(eng::Node* owner, int slotType, bool worn, bool hasEquip, _PlayerEquipment* equip);

  bool init() override;
  void onEnter() override;

  void updateEquip(int slotType, bool hasEquip, _PlayerEquipment* equip);
  // Empty: no piece, tag -1, not worn, the button off, picture and level hidden.
  void clearEquip();
  void setMenuEnable(bool enable);
  // Shows the button selected or not; nothing while it is disabled.
  void setEquipSelected(bool selected);
  bool isAvaliableSelelcted() const;
  _PlayerEquipment* getEquipInfo() const { return m_pEquip; }
  int getEquipType() const { return m_iSlotType; }
  bool isWorn() const { return m_bWorn; }

  void equipCallback(eng::Ref* sender);

  eng::MenuItemImage* getButton() const { return m_pButton; }
  eng::SpriteNode* getIcon() const { return m_pIcon; }
  eng::Label* getLevelLabel() const { return m_pLevel; }


private:
  eng::Node* m_pOwner = nullptr;  // not retained
  eng::Menu* m_pMenu = nullptr;
  eng::MenuItemImage* m_pButton = nullptr;
  eng::SpriteNode* m_pIcon = nullptr;
  eng::Label* m_pLevel = nullptr;
  int m_iSlotType = 0;
  _PlayerEquipment* m_pEquip = nullptr;
  // The piece's table id and level the cell shows (itemId -1: no piece shown).
  struct _Shown {
    int itemId = -1;
    int level = 0;
  } m_shown;
  bool m_bWorn = false;
};
