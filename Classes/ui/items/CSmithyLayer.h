#pragma once
// The smithy: a full screen with two tabs, forging and strengthening, the tab buttons and the
// return button. The home opens it on the forging tab; the bag and the equipment details open it
// on the strengthening tab with a piece chosen. Leaving pops its scene and tells the character
// sheet or the bag below that the player comes back. The tab shown observes the connection.
#include "CUiScreen.h"
#include "IFrameHooks.h"

class CSmithyLayer : public CUiScreen<CSmithyLayer>, public ISmithy, public IMenuSwitch {
public:
  static constexpr const char* CCBI = "ccbi/CSmithyLayer.ccbi";
  static constexpr const char* FORGE_CCBI = "ccbi/CForgeLayer.ccbi";
  static constexpr const char* STRENGTHEN_CCBI = "ccbi/CStrengthenLayer.ccbi";

  void forgeCallback(eng::Ref* sender);
  // Shows the strengthening tab, reading it the first time.
  void strengthenCallback(eng::Ref* sender) override;
  // Chooses the piece of that instance id on the strengthening tab; nothing without the tab.
  void strengthenEquip(int64_t equipId) override;
  void returnCallback(eng::Ref* sender);
  // The tab buttons and the return button.
  void setMenuEnable(bool enable) override;

  eng::Node* getForgeTab() const { return m_pForge; }
  eng::Node* getStrengthenTab() const { return m_pStrengthen; }

  void onEnter() override;
  void bindMembers(eng::MemberBinder& binder);
  static Callbacks callbacks();
  void onNodeLoaded(eng::Node* node, eng::NodeLoader* loader) override;

private:
  // The look of the tab buttons and the highlight for the tab shown.
  void showTabButtons(bool forge);

  eng::Retained<eng::SpriteNode> m_sTopBtnBg;
  eng::Retained<eng::Menu> m_mMenu;
  eng::Retained<eng::MenuItemImage> m_mForge;
  eng::Retained<eng::MenuItemImage> m_mStrengthen;

  eng::Node* m_pForge = nullptr;       // children of the smithy once read
  eng::Node* m_pStrengthen = nullptr;
};

class CSmithyLayerLoader : public CUiLoader<CSmithyLayerLoader, CSmithyLayer> {};
