#pragma once
// The sender's pop-up of the chat window: the player's head piece, nickname and level, and the
// ways on from there: a whisper to the player, the player's card, a mail to the player and a
// friend application (after the same three local checks as the friends panel's search tab).
// The chat window opens it on the brief record its player-info request brought and carries out
// the whisper, the mail and the application itself; the pop-up neither observes the connection
// nor sends anything. It keeps a copy of the record, so a later answer that replaces the game
// state's record leaves the pop-up and its card whole.
#include <memory>
#include <string>

#include "CSimplePlayerInfoLayer.h"
#include "CSpinnerDialog.h"
#include "CUiScreen.h"
#include "IFrameHooks.h"

class CChatLayer;

class CChatPlayerInfoLayer : public CUiScreen<CChatPlayerInfoLayer>,
                             public IChatPlayerCard,
                             public IPlayerCardOwner,
                             public virtual IMenuSwitch {
public:
  static constexpr const char* CCBI = "ccbi/CChatPlayerInfoLayer.ccbi";
  static constexpr const char* SHEET = "ccbi/playercard.plist";
  static constexpr const char* DEFAULT_HEAD = "equip/tjzb0000.png";
  static constexpr int CARD_Z = 302;

  CChatPlayerInfoLayer();
  ~CChatPlayerInfoLayer() override;

  // Keeps the owner (the chat window) and a copy of the player, and fills the pop-up.
  void updateInfo(eng::Node* owner, const _BriefPlayerInfo& player) override;
  void setMenuEnable(bool enable) override;
  // The card closed: the pop-up's menus on again.
  void onPlayerCardClosed() override;

  // ---- buttons ----
  void closeCallback(eng::Ref* sender);
  void pmCallback(eng::Ref* sender);
  void detailCallback(eng::Ref* sender);
  void emailCallback(eng::Ref* sender);
  void addFriendCallback(eng::Ref* sender);
  void cfRemoveDialog(eng::Ref* sender);

  // What the pop-up shows (tests, the runner).
  const _BriefPlayerInfo* player() const { return m_pPlayer.get(); }
  eng::SpriteNode* headIcon() const { return m_pHeadIcon; }
  CSimplePlayerInfoLayer* card() const;
  bool dialogShown() const { return m_popups.dialog() != nullptr; }

  void onEnter() override;
  void bindMembers(eng::MemberBinder& binder);
  static Callbacks callbacks();
  void onNodeLoaded(eng::Node* node, eng::NodeLoader* loader) override;

private:
  CChatLayer* chatWindow() const;
  // The owner's menus on again and the pop-up gone.
  void close();
  void showHead();

  eng::Node* m_pOwner = nullptr;  // the chat window, the pop-up's parent (not retained)
  std::unique_ptr<_BriefPlayerInfo> m_pPlayer;
  eng::Retained<eng::Menu> m_mMenu;
  eng::Retained<eng::Label> m_lName;
  eng::Retained<eng::Label> m_lLevel;
  eng::SpriteNode* m_pHeadIcon = nullptr;  // a child once loaded
  CSpinnerDialog m_popups{this, CSpinnerDialog::menuOf(m_mMenu)};
};

class CChatPlayerInfoLayerLoader : public CUiLoader<CChatPlayerInfoLayerLoader, CChatPlayerInfoLayer> {};
