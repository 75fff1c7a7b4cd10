#pragma once
// The forge's list rows, built in code: a suit row that folds open onto the sub-rows of its
// pieces, and the sub-row of one piece. A press goes to the forge that made them.
#include <array>

#include "CUiTools.h"

struct _EquipmentDataCfg;
class CMyMenu;
class CMySuitButtonLayer;
class CMySuitSubButtonLayer;

// The forge as its rows see it: told of the suit row pressed (by its index in the list) and of
// the piece's sub-row pressed.
class ISuitRowOwner {
public:
  virtual ~ISuitRowOwner() = default;
  virtual void onSuitButtonSelected(CMySuitButtonLayer* row, int index) = 0;
  virtual void onSuitSubButtonSelected(CMySuitSubButtonLayer* sub) = 0;
};

class CMySuitSubButtonLayer : public eng::Layer {
public:
  static constexpr float WIDTH = 148.0f;
  static constexpr float HEIGHT = 29.0f;

  static CMySuitSubButtonLayer* create() { return CUiTools::createNode<CMySuitSubButtonLayer>(); }
  // A sub-row for the piece of a suit; null for a piece without a row.
  static CMySuitSubButtonLayer* layer(eng::Node* owner, const _EquipmentDataCfg* piece, const _EquipmentDataCfg* suit);

  bool init() override;
  void onEnter() override;
  const _EquipmentDataCfg* getEquipData() const { return m_pPiece; }
  const _EquipmentDataCfg* getSuitData() const { return m_pSuit; }
  void setSelected(bool selected);
  void setMenuEnable(bool enable);
  void equipCallback(eng::Ref* sender);
  eng::MenuItemImage* getButton() const { return m_pButton; }

private:
  eng::Node* m_pOwner = nullptr;  // not retained
  CMyMenu* m_pMenu = nullptr;     // children
  eng::MenuItemImage* m_pButton = nullptr;
  eng::Label* m_pName = nullptr;
  eng::SpriteNode* m_pPart = nullptr;
  const _EquipmentDataCfg* m_pPiece = nullptr;  // table rows
  const _EquipmentDataCfg* m_pSuit = nullptr;
};

class CMySuitButtonLayer : public eng::Layer {
public:
  static constexpr int PIECES = 5;
  static constexpr float WIDTH = 148.0f;
  static constexpr float HEIGHT = 32.0f;
  static constexpr float OPEN_HEIGHT = 148.0f;

  static CMySuitButtonLayer* create() { return CUiTools::createNode<CMySuitButtonLayer>(); }
  static CMySuitButtonLayer* layer(eng::Node* owner, int index, const _EquipmentDataCfg* suit);

  bool init() override;
  void onEnter() override;
  // Folded open (the pieces shown) or shut, with the button's look.
  void setSelected(bool selected);
  bool getSelected() const { return m_bSelected; }
  void setSubSelected(bool selected);
  void setMenuEnable(bool enable);
  void setSubMenuEnable(int index, bool enable);
  void setUnfoldSuit(bool unfold);
  void suitCallback(eng::Ref* sender);

  int getIndex() const { return m_iIndex; }
  const _EquipmentDataCfg* getSuitData() const { return m_pSuit; }
  // The sub-row of a piece 0-4, null where the suit has no such piece.
  CMySuitSubButtonLayer* getSubRow(int index) const;
  eng::MenuItemImage* getButton() const { return m_pButton; }

private:
  void updateSubEquip();

  eng::Node* m_pOwner = nullptr;  // not retained
  CMyMenu* m_pMenu = nullptr;     // children
  eng::MenuItemImage* m_pButton = nullptr;
  eng::Label* m_pName = nullptr;
  const _EquipmentDataCfg* m_pSuit = nullptr;  // a table row
  std::array<CMySuitSubButtonLayer*, PIECES> m_arrSubRows{};  // children
  int m_iIndex = 0;
  bool m_bSelected = false;
};
