#pragma once
// The pop-up laid over the adventure map (and, while there is no map, over the home) for one
// place: its title, an exploration battle, the place's named opponents, a capture battle (from
// player level 10) and the close button. A battle asked for here opens when the server's answer
// to this chooser's own request comes; any other reply, and an answer to a request the chooser no
// longer waits for, opens nothing.
#include "CSpinnerDialog.h"
#include "CFeatureLinks.h"
#include "CUiScreen.h"
#include "IObserver.h"
#include "client.pb.h"

class CGuideSign;

class CAdventureTypeChooseLayer : public CUiScreen<CAdventureTypeChooseLayer>, public IObserver {
public:
  static constexpr const char* CCBI = "ccbi/CAdventureTypeChooseLayer.ccbi";
  static constexpr const char* NPC_LIST_CCBI = "ccbi/CChooseNpcLayer.ccbi";
  // Where the map (or the home) lays the chooser.
  static constexpr int TAG = CFeatureLinks::ADVENTURE_CHOOSER_TAG;
  static constexpr int Z = 304;
  static constexpr int CAPTURE_LEVEL = 10;
  static constexpr int FIRST_PLACE = 1;
  static constexpr int LAST_PLACE = 6;

  // Reads the chooser, shows the place's title and lays it over the parent; null (logged) when
  // the scene file does not read.
  static CAdventureTypeChooseLayer* openOver(eng::Node* parent, int sceneId, const char* caller);
  // The chooser over the parent for the place chosen last, the first place when none is.
  static eng::Node* openForLastPlace(eng::Node* parent, const char* caller);

  // The title picture of the place (1 to 6); another id leaves the picture as it is.
  void updateTitle(int sceneId);

  void adventureCallback(eng::Ref* sender);
  void fightCallback(eng::Ref* sender);
  void captureCallback(eng::Ref* sender);
  void closeCallback(eng::Ref* sender);
  void cfRemoveDialog(eng::Ref* sender);

  void update(PBResponseCode code, PBPayloadType payloadType) override;
  void notify(int code) override;
  void cfUpdate(float elapsed);
  void cfNotify(float elapsed);

  CGuideSign* getGuideSign();
  void updateGuideState();

  // What the chooser shows and waits for (tests, the runner).
  // A battle request is out and still waited for (not given up at its time-out).
  bool waitingForBattle() const;
  bool spinnerShown() const { return m_popups.spinnerShown(); }
  eng::SpriteNode* title() const { return m_sPlaceName; }

  void onEnter() override;
  void onExit() override;
  void bindMembers(eng::MemberBinder& binder);
  static Callbacks callbacks();

private:
  void askBattle(com::brisvale::vesko::zav::protocol::PBBattleType type);
  void switchParentMenus(bool enable);
  void pointAt(eng::MenuItem* onlyEnabled);

  eng::Retained<eng::SpriteNode> m_sPlaceName;
  eng::Retained<eng::Menu> m_pMenu;
  eng::Retained<eng::MenuItemImage> m_pMiiFight;
  eng::Retained<eng::MenuItemImage> m_pMiiCapture;
  CSpinnerDialog m_popups{this, CSpinnerDialog::menuOf(m_pMenu)};
  eng::Retained<CGuideSign> m_pGuideSign;
  CReplyInbox m_replies;
};

class CAdventureTypeChooseLayerLoader : public CUiLoader<CAdventureTypeChooseLayerLoader, CAdventureTypeChooseLayer> {};
