#pragma once
// The list cell of one bag entry: an item of any kind with its picture and stack count, or a
// piece of equipment with its picture and reinforcement level. The cell is a button; a press
// goes to the screen that made it (the bag, the item chooser, a mail tab), which decides what it
// means. The cell is built in code, without a scene file.
#include "CUiTools.h"
#include "IFrameHooks.h"

class CMyItemButtonLayer;
class CMyMenu;
struct _ItemInfo;

// A screen that makes item cells and decides what a press means (the bag, the item chooser); a
// mail tab, which holds cells of attachments, is an IAttachmentOwner instead.
class IItemCellOwner {
public:
  virtual ~IItemCellOwner() = default;
  virtual void onItemClickCallback(CMyItemButtonLayer* cell) = 0;
};

// The nodes both list cells build in code: a button over the cell in its menu, a picture and a
// label at the cell's corner.
struct _CellParts {
  eng::Menu* menu = nullptr;
  eng::MenuItemImage* button = nullptr;
  eng::SpriteNode* icon = nullptr;
  eng::Label* label = nullptr;
};

class CMyItemButtonLayer : public eng::Layer, public IItemCell {
public:
  // The sheet of the cell pictures (and of the equipment cell's).
  static constexpr const char* SHEET = "ccbi/item.plist";
  static constexpr float WIDTH = 61.0f;
  static constexpr float HEIGHT = 63.0f;

  static CMyItemButtonLayer* create();
  // A cell for the owner, filled; not yet added anywhere.
  static CMyItemButtonLayer* layer(eng::Node* owner, int itemType, int itemId, int count, _PlayerEquipment* equip);
  // A cell of a mail attachment or an item link: the kind from the item id, and a piece of
  // equipment shown by its id and strengthening level, with no record of its own.
  static CMyItemButtonLayer* attachment(eng::Node* owner, const _ItemInfo& item);
  // The item chooser's cell maker.
  static eng::Node* makeCell(eng::Node* owner, int itemType, int itemId, int count, _PlayerEquipment* equip) {
    return layer(owner, itemType, itemId, count, equip);
  }
  // Builds the parts into a cell: the button (disabled until filled) calling press, in a menu
  // made by makeMenu, the hidden picture and the hidden label with its first text.
  static _CellParts buildParts(eng::Layer* cell, const eng::MenuHandler& press,
                               eng::Menu* (*makeMenu)(eng::MenuItem* button), const std::string& labelText);

  bool init() override;
  void onEnter() override;

  // Fills the cell: kind (CConstants::ITEM_TYPE), id, count and, for equipment, the piece.
  void updateItem(int itemType, int itemId, int count, _PlayerEquipment* equip);
  void setMenuEnable(bool enable) override;
  void setItemSelected(bool selected) override;
  int getItemId() const override { return m_iItemId; }
  int getItemCount() const override { return m_iCount; }
  _PlayerEquipment* getEquipInfo() const override { return m_pEquip; }
  int getItemType() const override { return m_iItemType; }
  int getReinforceLevel() const { return m_iLevel; }

  void itemCallback(eng::Ref* sender);

  eng::MenuItemImage* getButton() const { return m_pButton; }
  eng::SpriteNode* getIcon() const { return m_pIcon; }
  eng::Label* getCountLabel() const { return m_pCount; }


private:
  void blank();
  void show(int itemType, int itemId, int count, int level);

  eng::Node* m_pOwner = nullptr;  // not retained: a cell never outlives its owner
  CMyMenu* m_pMenu = nullptr;
  eng::MenuItemImage* m_pButton = nullptr;
  eng::SpriteNode* m_pIcon = nullptr;
  eng::Label* m_pCount = nullptr;
  int m_iItemId = 0;
  int m_iCount = 0;
  _PlayerEquipment* m_pEquip = nullptr;
  int m_iLevel = 0;
  int m_iItemType = 5;  // CConstants::ITEM_TYPE_NONE
};
