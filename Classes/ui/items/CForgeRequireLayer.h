#pragma once
// The pop-up over the forge that lists the materials still missing for the chosen piece: one row
// per missing material in slot order, with its picture, name and how many more are needed. Its
// OK button closes it and gives the forge its buttons back. It sends nothing.
#include <array>

#include "CUiScreen.h"

struct _EquipmentDataCfg;

class CForgeRequireLayer : public CUiScreen<CForgeRequireLayer> {
public:
  static constexpr int ROWS = 5;

  // Fills the rows for a piece (none for null).
  void updateUi(const _EquipmentDataCfg* piece);
  void addRequire(int row, int itemId, int need);
  // Rows 0-4; other indices do nothing.
  void hideRequire(int row);
  void hideAllRequire();
  void okCallback(eng::Ref* sender);

  eng::SpriteNode* getIcon(int row) const { return m_arrIcons.at(static_cast<size_t>(row)); }
  eng::BitmapLabel* getCount(int row) const { return m_arrCounts.at(static_cast<size_t>(row)); }
  eng::Label* getName(int row) const { return names().at(static_cast<size_t>(row)); }
  eng::SpriteNode* getBackground(int row) const { return backgrounds().at(static_cast<size_t>(row)); }

  void onEnter() override;
  void bindMembers(eng::MemberBinder& binder);
  static Callbacks callbacks();
  void onNodeLoaded(eng::Node* node, eng::NodeLoader* loader) override;

private:
  std::array<eng::Label*, ROWS> names() const;
  std::array<eng::SpriteNode*, ROWS> backgrounds() const;

  eng::Retained<eng::Menu> m_mMenu;
  eng::Retained<eng::SpriteNode> m_sFirstRequireBg;
  eng::Retained<eng::SpriteNode> m_sSecondRequireBg;
  eng::Retained<eng::SpriteNode> m_sThirdRequireBg;
  eng::Retained<eng::SpriteNode> m_sFourthRequireBg;
  eng::Retained<eng::SpriteNode> m_sFifthRequireBg;
  eng::Retained<eng::Label> m_lFirstRequireName;
  eng::Retained<eng::Label> m_lSecondRequireName;
  eng::Retained<eng::Label> m_lThirdRequireName;
  eng::Retained<eng::Label> m_lFourthRequireName;
  eng::Retained<eng::Label> m_lFifthRequireName;

  std::array<eng::SpriteNode*, ROWS> m_arrIcons{};  // children once made
  std::array<eng::BitmapLabel*, ROWS> m_arrCounts{};
};

class CForgeRequireLayerLoader : public CUiLoader<CForgeRequireLayerLoader, CForgeRequireLayer> {};
