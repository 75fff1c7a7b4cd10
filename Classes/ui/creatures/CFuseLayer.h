#pragma once
// The fusion tab of the research hub: a strip of every creature of the player, from which a major
// and an assist creature are picked (tapping a picture clears that choice); the major's fusion
// level and bonuses now and at the next level; the item the next fusion needs from fusion level
// 10 on. Fusing checks the major's level, the item and the coins, asks for a confirmation and
// sends the request; an accepted fusion takes the assist, the coins and the item whether it
// succeeded or not, and a success raises the major's fusion level. The result shows in a pop-up.
//
// The request is kept with what its answer changes (both creatures by their index in the player's
// list, the coins and items confirmed), so a late answer changes the creatures it was asked for;
// a new player record forgets it.
#include "CPbModel.h"
#include "CPlaceWait.h"
#include "CRequestTickets.h"
#include "CSpinnerDialog.h"
#include "CSpriteStrip.h"
#include "CUiScreen.h"
#include "IFrameHooks.h"
#include "IObserver.h"

class CMySpriteButtonLayer;
struct _PetMixFunctionCfg;

class CFuseLayer : public CUiScreen<CFuseLayer>,
                   public IObserver,
                   public IPlayerRecordListener,
                   public IResearchTab,
                   public ISpriteCellOwner,
                   public virtual IMenuSwitch {
public:
  static constexpr const char* CCBI = "ccbi/CFuseLayer.ccbi";
  static constexpr const char* RESULT_CCBI = "ccbi/CFuseResultLayer.ccbi";
  static constexpr const char* SHOP_CCBI = "ccbi/CShopLayer.ccbi";
  static constexpr const char* SHEET = "ccbi/fusion.plist";
  static constexpr const char* MAJOR_FRAME = "research_major_sprite.png";
  static constexpr const char* ASSIST_FRAME = "research_assist_sprite.png";
  // The creature level from which a major can be fused.
  static constexpr int MAJOR_LEVEL = 20;
  // From this fusion level on the next fusion needs the item of its row.
  static constexpr int ITEM_FUSE_LEVEL = 10;

  ~CFuseLayer() override;

  // ---- what the hub and the result pop-up call ----
  void updateSprites();
  void updateTabSprites() override { updateSprites(); }
  void setMenuEnable(bool enable) override;
  void onSpriteSelected(CMySpriteButtonLayer* cell) override;

  // ---- buttons and dialogs ----
  void prevPageCallback(eng::Ref* sender);
  void nextPageCallback(eng::Ref* sender);
  void fuseCallback(eng::Ref* sender);
  void helpCallback(eng::Ref* sender);
  void confirmFuseCallback();
  void cfOpenShop();

  // ---- touches and replies ----
  bool ccTouchBegan(eng::Touch* touch) override;
  void update(PBResponseCode code, PBPayloadType payloadType) override;
  void notify(int code) override;
  void cfUpdate(float elapsed);
  void onPlayerRecordReplaced() override;

  // ---- what the tab shows (tests, the runner) ----
  int majorIndex() const { return m_iMajorIndex; }
  int assistIndex() const { return m_iAssistIndex; }
  int itemId() const { return m_iItemId; }
  int itemCount() const { return m_iItemCount; }
  const std::vector<CMySpriteButtonLayer*>& cells() const { return m_strip.cells(); }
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
  // A fusion sent and what its answer changes.
  struct Pending {
    int majorIndex = -1;
    int assistIndex = -1;
    const _SpriteInfo* major = nullptr;  // the creatures asked for, to check the indices still name them
    const _SpriteInfo* assist = nullptr;
    int cost = 0;       // coins confirmed
    int itemId = 0;     // item taken, 0 for none
    int itemCount = 0;
  };

  _PlayerInfo* player() const;
  _SpriteInfo* spriteAt(int index) const;
  void genSpriteList();
  void updateMajorSpriteInfo();
  void showBonuses(const _SpriteInfo& major);
  void hideMajorPanel();
  void updateFusion(int fuseLevel);
  void updateFusionCount();
  void clearItemRequirement();
  void showPicture(eng::SpriteNode* node, const _SpriteInfo* sprite, const char* placeholderFrame);
  // The dialog of the first requirement the fusion does not meet, or the confirmation.
  void openFuseDialog(const _SpriteInfo& major, const _PetMixFunctionCfg* row);
  void applyFusion(const Pending& pending, bool success);
  // The fusion by the creatures' places, once the places are in step (CPlaceWait): after a new
  // record the two are chosen again at their new places (false: what was confirmed no longer holds).
  bool pickAgain(int majorIndex, int assistIndex, int fuseLevel, int cost);
  void sendFusion(int cost);
  void showResult();

  eng::Retained<eng::SpriteNode> m_pMajorSprite;
  eng::Retained<eng::SpriteNode> m_pAssistSprite;
  eng::Retained<eng::Label> m_pTtfMajorName;
  eng::Retained<eng::Label> m_pTtfAssistName;
  eng::Retained<eng::Menu> m_pMenu;
  eng::Retained<eng::MenuItemImage> m_pMiiPrevPage;
  eng::Retained<eng::MenuItemImage> m_pMiiNextPage;
  eng::Retained<eng::MenuItemImage> m_pMiiFuse;
  eng::Retained<eng::Label> m_pTtfMajorName2;
  eng::Retained<eng::Label> m_pTtfFuseLevel;
  eng::Retained<eng::Label> m_pTtfFuseHpPlus;
  eng::Retained<eng::Label> m_pTtfFuseMpPlus;
  eng::Retained<eng::Label> m_pTtfFuseAtkPlus;
  eng::Retained<eng::Label> m_pTtfFuseDefPlus;
  eng::Retained<eng::Label> m_pTtfFuseAgPlus;
  eng::Retained<eng::SpriteNode> m_pMajorNature;
  eng::Retained<eng::SpriteNode> m_pFusion;
  eng::Retained<eng::Label> m_pTtfFusionCount;

  CSpriteStrip m_strip{{eng::Point(48, 180), 75.0f, 61.0f, 7.0f, "fuse"}};
  int m_iMajorIndex = -1;
  int m_iAssistIndex = -1;
  int m_iMajorSpecies = -1;
  int m_iAssistSpecies = -1;
  int m_iItemId = 0;
  int m_iItemCount = 0;
  int m_iItemsHeld = 0;
  int m_iConfirmedCost = 0;
  CSpinnerDialog m_popups{this, [this](bool enabled) { setMenuEnable(enabled); }};
  CPlaceWait m_wait{m_popups, "CFuseLayer"};
  CRequestTickets<Pending> m_pending;
  CReplyInbox m_replies;
};

class CFuseLayerLoader : public CUiLoader<CFuseLayerLoader, CFuseLayer> {};

// The pop-up of a fusion's outcome over the fusion tab; OK gives the tab its menus back.
class CFuseResultLayer : public CUiScreen<CFuseResultLayer> {
public:
  static constexpr const char* FAIL_TITLE_BG = "result_fail.png";
  static constexpr const char* FAIL_TITLE_TEXT = "research_fuse_fail.png";

  void okCallback(eng::Ref* sender);
  void onEnter() override;
  void bindMembers(eng::MemberBinder& binder);
  static Callbacks callbacks();
  void onNodeLoaded(eng::Node* node, eng::NodeLoader* loader) override;

private:
  eng::Retained<eng::SpriteNode> m_pTitleBg;
  eng::Retained<eng::SpriteNode> m_pTitleText;
  eng::Retained<eng::Label> m_pFuseContent;
};

class CFuseResultLayerLoader : public CUiLoader<CFuseResultLayerLoader, CFuseResultLayer> {};
