#pragma once
// One attribute row of the attribute-strengthening tab: the attribute's icon, the next strengthen
// level with its bonus, its coin and item costs and a strengthen button, which reports to the
// tab that made the row. At the top level the row shows the limit and its button goes off.
// Built in code.
#include <string>

#include "CConstants.h"
#include "CUiTools.h"

class CMyMenu;
struct _PetAttributeStrengthenCfg;
struct _SpriteInfo;

// What the tab asks of its rows' owner: a press on a row's button.
class CMyStrengthenItemLayer;
class IStrengthenRowOwner {
public:
  virtual ~IStrengthenRowOwner() = default;
  virtual void onStrengthenClicked(CMyStrengthenItemLayer* row) = 0;
};

// One attribute as the strengthening screens read and write it. The creature record keeps its five
// levels in the order HP, MP, DEF, ATK, AG while the kinds run HP, MP, ATK, DEF, AG: every mapping
// goes through this table.
struct _StrengthenKind {
  CConstants::STRENGTHEN_TYPE kind;
  const char* textKey;
  const char* iconFrame;
  int _SpriteInfo::*level;
  float _PetAttributeStrengthenCfg::*column;
  int (*stat)(_SpriteInfo*);
};

class CMyStrengthenItemLayer : public eng::Layer {
public:
  static constexpr int KIND_COUNT = 5;
  static constexpr int LEVEL_MAX = 35;
  static constexpr const char* SHEET = "ccbi/strengthen.plist";
  static constexpr float WIDTH = 86.0f;
  static constexpr float HEIGHT = 143.0f;

  // The kind's row of the table, null for a value outside the five.
  static const _StrengthenKind* kindOf(int kind);
  // A bonus of the strengthen table as the screens show it: a value below 1.0 is a share of the
  // base (in whole percent), any other an amount (cut to a whole number).
  static bool isFlat(float value) { return value >= 1.0f; }
  static int shownAmount(float value);

  static CMyStrengthenItemLayer* create();
  // A row for the owner (not retained: a row never outlives its owner) filled for the level.
  static CMyStrengthenItemLayer* layer(eng::Node* owner, CConstants::STRENGTHEN_TYPE kind, int level);

  bool init() override;
  void onEnter() override;

  // Fills the row for a strengthen level (below 1 counts as 1; above 35 the limit).
  void updateStrengthenInfo(int level);
  void setMenuEnable(bool enable);
  void strengthenCallback(eng::Ref* sender);

  CConstants::STRENGTHEN_TYPE getSpriteStrengthenType() const { return m_eKind; }
  int getSpriteStrengthenLevel() const { return m_iLevel; }
  const _PetAttributeStrengthenCfg* tableRow() const { return m_pRow; }
  eng::MenuItemImage* getButton() const { return m_pButton; }
  eng::SpriteNode* getIcon() const { return m_pIcon; }
  // The texts: level, title, bonus, requirement, coins, item.
  eng::Label* levelLabel() const { return m_pLevel; }
  eng::Label* titleLabel() const { return m_pTitle; }
  eng::Label* bonusLabel() const { return m_pBonus; }
  eng::Label* requireLabel() const { return m_pRequire; }
  eng::Label* coinLabel() const { return m_pCoin; }
  eng::Label* itemLabel() const { return m_pItem; }

private:
  void showLimit();
  eng::Label* addLabel(float fontSize, const eng::Size& box, const eng::Point& at, bool white = false);

  eng::Node* m_pOwner = nullptr;
  CMyMenu* m_pMenu = nullptr;
  eng::MenuItemImage* m_pButton = nullptr;
  eng::SpriteNode* m_pIcon = nullptr;
  eng::Label* m_pLevel = nullptr;
  eng::Label* m_pTitle = nullptr;
  eng::Label* m_pBonus = nullptr;
  eng::Label* m_pRequire = nullptr;
  eng::Label* m_pCoin = nullptr;
  eng::Label* m_pItem = nullptr;
  CConstants::STRENGTHEN_TYPE m_eKind = CConstants::STRENGTHEN_HP;
  const _PetAttributeStrengthenCfg* m_pRow = nullptr;  // the table's, not owned
  int m_iLevel = 0;
};
