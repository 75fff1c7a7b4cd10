#pragma once
// The evolution tab of the research hub: a strip of every creature of the player; the creature
// chosen shows its species' full picture and name and, when the species evolves, the species it
// becomes as a black silhouette under "???", the level it needs and the one item evolution takes.
// The evolve button sends the request (or, without the item, offers the shop); an accepted
// evolution takes the item and gives the creature its new species. The tab ends the evolution
// guide (12).
//
// The request is kept with the creature it names (its index and record), so the answer changes
// that creature even when another cell was chosen meanwhile; a new player record forgets it.
#include "CPbModel.h"
#include "CPlaceWait.h"
#include "CRequestTickets.h"
#include "CSpinnerDialog.h"
#include "CSpriteStrip.h"
#include "CUiScreen.h"
#include "IFrameHooks.h"
#include "IObserver.h"

class CGuideSign;
class CMySpriteButtonLayer;
class CShaderSprite;
struct _PetDataCfg;

class CSpriteEvolutionLayer : public CUiScreen<CSpriteEvolutionLayer>,
                              public IObserver,
                              public IPlayerRecordListener,
                              public IResearchTab,
                              public ISpriteCellOwner,
                              public virtual IMenuSwitch {
public:
  static constexpr const char* CCBI = "ccbi/CSpriteEvolutionLayer.ccbi";
  static constexpr const char* SHOP_CCBI = "ccbi/CShopLayer.ccbi";
  static constexpr const char* SILHOUETTE_START = "sprite/yanmao2.png";
  // The box a full picture is fitted into.
  static constexpr float PICTURE_WIDTH = 240.0f;
  static constexpr float PICTURE_HEIGHT = 180.0f;
  static constexpr int EVOLUTION_GUIDE = 12;

  ~CSpriteEvolutionLayer() override;

  // The scale that fits a picture of the size into the box (times the display's relative scale
  // when it must shrink).
  static float fitScale(const eng::Size& picture);

  // ---- what the hub calls ----
  void updateSpriteLayer();
  void updateTabSprites() override { updateSpriteLayer(); }
  void setMenuEnable(bool enable) override;
  void onSpriteSelected(CMySpriteButtonLayer* cell) override;
  void updateEvolutionLayer(_SpriteInfo* sprite);
  CGuideSign* getGuideSign();

  // ---- buttons and dialogs ----
  void leftCallback(eng::Ref* sender);
  void rightCallback(eng::Ref* sender);
  void evolutionCallback(eng::Ref* sender);
  void helpCallback(eng::Ref* sender);
  void onDialogOkCallback();

  // ---- replies and timers ----
  void update(PBResponseCode code, PBPayloadType payloadType) override;
  void notify(int code) override;
  void cfUpdate(float elapsed);
  void cfDelayGuideBack2Home(float elapsed);
  void onPlayerRecordReplaced() override;

  // ---- what the tab shows (tests, the runner) ----
  const std::vector<CMySpriteButtonLayer*>& cells() const { return m_strip.cells(); }
  CMySpriteButtonLayer* selectedCell() const { return m_pSelected; }
  CShaderSprite* silhouette() const { return m_pSilhouette; }
  eng::SpriteNode* itemIcon() const { return m_pItemIcon; }
  eng::ScrollView* scrollView() const { return m_strip.scrollView(); }
  CDialogLayer* dialog() const { return m_popups.dialog(); }
  bool isWaiting() const { return m_popups.spinnerShown(); }
  size_t pendingCount() const { return m_pending.size(); }

  void onEnter() override;
  void onExit() override;
  void bindMembers(eng::MemberBinder& binder);
  static Callbacks callbacks();
  void onNodeLoaded(eng::Node* node, eng::NodeLoader* loader) override;

private:
  // An evolution sent: the creature by its index and record.
  struct Pending {
    int spriteIndex = -1;
    const _SpriteInfo* sprite = nullptr;
  };

  _PlayerInfo* player() const;
  // The request by the creature's place, once the places are in step (CPlaceWait).
  void sendEvolution(int index);
  _SpriteInfo* spriteAt(int index) const;
  void showFitted(eng::SpriteNode* node, const _PetDataCfg* row);
  void showCannotEvolve(const _PetDataCfg& row);
  void showRequirement(const _SpriteInfo& sprite, const _PetDataCfg& row, const _PetDataCfg& evolved);
  void evolveSucceeded(const Pending& pending);
  void endGuide();

  eng::Retained<eng::Menu> m_mMenu;
  eng::Retained<eng::MenuItemImage> m_mLeft;
  eng::Retained<eng::MenuItemImage> m_mRight;
  eng::Retained<eng::MenuItemImage> m_mEvolution;
  eng::Retained<eng::Label> m_lName;
  eng::Retained<eng::Label> m_lDstName;
  eng::Retained<eng::Label> m_lEvolveRequireLabel;
  eng::Retained<eng::Label> m_lLevelRequire;
  eng::Retained<eng::Label> m_lPropsRequire;
  eng::Retained<eng::SpriteNode> m_sHead;

  CShaderSprite* m_pSilhouette = nullptr;  // children once made
  eng::SpriteNode* m_pItemIcon = nullptr;
  CSpriteStrip m_strip{{eng::Point(48, 183), 70.0f, 70.0f, 4.0f, "evolve"}};
  CMySpriteButtonLayer* m_pSelected = nullptr;
  CGuideSign* m_pGuideSign = nullptr;
  CSpinnerDialog m_popups{this, [this](bool enabled) { setMenuEnable(enabled); }};
  CPlaceWait m_wait{m_popups, "CSpriteEvolutionLayer"};
  CRequestTickets<Pending> m_pending;
  CReplyInbox m_replies;
};

class CSpriteEvolutionLayerLoader : public CUiLoader<CSpriteEvolutionLayerLoader, CSpriteEvolutionLayer> {};
