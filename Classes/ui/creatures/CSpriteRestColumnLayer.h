#pragma once
// The rest pen tab of the creature team: the resting creatures as a strip of cells with paging
// arrows and the count against the pen's places, and for the cell last picked the creature's
// details and equipped skills. The picked creature is sent into the first free open battle slot
// or released for good (after a confirmation), the pen is enlarged for ingots up to its most
// places, and a skill slot opens the creature skills screen.
//
// Each request is kept with what its answer changes (the creature by its index in the player's
// list, the slot it goes to); an answer changes the game state only for the request it answers,
// and a new player record forgets what was asked of the old one. Opened by the team screen, or
// by any screen through the registry ("CSpriteRestColumnLayer"), whose menus it switches with its
// own when that screen answers IMenuSwitch.
#include <array>
#include <vector>

#include "CPbModel.h"
#include "CPlaceWait.h"
#include "CRequestTickets.h"
#include "CSpinnerDialog.h"
#include "CSpriteSkillArea.h"
#include "CUiScreen.h"
#include "IFrameHooks.h"
#include "IObserver.h"

class CMySpriteButtonLayer;
class CSpriteInfoLayer;

class CSpriteRestColumnLayer : public CUiScreen<CSpriteRestColumnLayer>,
                               public IObserver,
                               public IPlayerRecordListener,
                               public ISpriteTeamPanel,
                               public ISpriteCellOwner {
public:
  static constexpr const char* CCBI = "ccbi/CSpriteRestColumnLayer.ccbi";
  static constexpr const char* SKILL_CCBI = "ccbi/CSkillLayer.ccbi";
  static constexpr const char* SHEET = "ccbi/restpen.plist";
  static constexpr const char* FREE_OK_FRAME = "label_freecaptive.png";
  static constexpr int SLOT_COUNT = 4;
  static constexpr float CELL_WIDTH = 66.0f;
  static constexpr int CELLS_SHOWN = 6;
  static constexpr float VIEW_WIDTH = 386.0f;
  static constexpr float VIEW_HEIGHT = 78.0f;
  static constexpr float STRIP_HEIGHT = 61.0f;
  // The most places a pen has, and the ingots one more place costs.
  static constexpr int PLACES_MAX = 10;
  static constexpr int PLACE_PRICE = 100;
  // The most cells the strip shows, whatever the player record holds.
  static constexpr int CELLS_MAX = 64;
  static const eng::Point VIEW_POS;

  ~CSpriteRestColumnLayer() override;

  // ---- what the creature team screen and other screens call ----
  void updateSpritesLayer() override;
  void updateSkillInfo() override;
  void updateGuideState() override;
  void updateRageSkill(const std::string& text) override;
  void setMenuEnable(bool enable) override;
  void onSpriteSelected(CMySpriteButtonLayer* cell) override;
  void setSpriteInfoVisible(bool visible);
  // The first free open battle position (1-4), kept for the send, or -1.
  int findFightPosition();
  bool findFightPositionIsUsed(int position) const;

  // ---- buttons and dialogs ----
  void skillCallback(eng::Ref* sender);
  void fightCallback(eng::Ref* sender);
  void freeCaptiveCallback(eng::Ref* sender);
  void expandCallback(eng::Ref* sender);
  void leftCallback(eng::Ref* sender);
  void rightCallback(eng::Ref* sender);
  void fcDialogOkCallback(eng::Ref* sender);
  void fcDialogCloseCallback(eng::Ref* sender);
  void expandDialogOkCallback(eng::Ref* sender);
  void expandDialogCloseCallback(eng::Ref* sender);

  // ---- replies ----
  void update(PBResponseCode code, PBPayloadType payloadType) override;
  void notify(int code) override;
  void cfUpdate(float elapsed);
  void onPlayerRecordReplaced() override;

  // ---- what the panel shows (tests, the runner) ----
  const std::vector<CMySpriteButtonLayer*>& cells() const { return m_vecCells; }
  CMySpriteButtonLayer* selectedCell() const { return m_pSelected; }
  int restingCount() const { return m_iRestingCount; }
  int fightPosition() const { return m_iFightPosition; }
  eng::ScrollView* scrollView() const { return m_pScrollView; }
  eng::Layer* strip() const { return m_pStrip; }
  CSpriteInfoLayer* spriteInfo() const { return m_spriteInfo; }
  const CSpriteSkillArea& skillArea() const { return m_skills; }
  bool isWaiting() const { return m_popups.spinnerShown(); }
  size_t pendingCount() const { return m_pending.size(); }
  // A tap waits for the record asked again before its request goes out.
  bool waitsForRecord() const { return m_wait.waiting(); }

  void onEnter() override;
  void onExit() override;
  void bindMembers(eng::MemberBinder& binder);
  static Callbacks callbacks();
  void onNodeLoaded(eng::Node* node, eng::NodeLoader* loader) override;

private:
  enum class Ask { FIGHT, RELEASE, EXPAND };
  // A request sent and what its answer changes.
  struct Pending {
    Ask ask = Ask::FIGHT;
    int spriteIndex = -1;  // the creature, by its index in the player's list
    int position = 0;      // the battle position asked for
  };
  typedef void (CSpriteRestColumnLayer::*Finish)(const Pending& pending);

  _PlayerInfo* player() const;
  // The selected creature's index when the selection still names a resting creature of the
  // player, else -1.
  int selectedIndex() const;
  void buildStrip(int width);
  void showCount();
  // Sends nothing and answers false while a request is waiting or too many are unanswered.
  // Whether a request may go out now; keepRequest keeps the one that went out, with the spinner.
  bool beginRequest();
  bool keepRequest(CRequestTickets<Pending>::Ticket ticket, const Pending& pending);
  // The requests by the creature's place, once the places are in step (CPlaceWait).
  void sendFight(int index);
  void sendRelease(int index);
  void closeDialog(CDialogLayer*& dialog);
  void finish(const CReplyInbox::Reply& reply);
  void fightSuccess(const Pending& pending);
  void releaseSuccess(const Pending& pending);
  void expandSuccess(const Pending& pending);
  void refused(const Pending& pending);
  void rebuildTeam();
  void endRequest(const char* toastKey);

  eng::Retained<eng::Menu> m_mMenu;
  eng::Retained<CSpriteInfoLayer> m_spriteInfo;
  eng::Retained<eng::SpriteNode> m_sSkillBackground;
  eng::Retained<eng::SpriteNode> m_sFightLabel;
  eng::Retained<eng::SpriteNode> m_sFreeCaptiveLabel;
  std::array<eng::Retained<eng::MenuItemImage>, SLOT_COUNT> m_arrSkillButtons;
  eng::Retained<eng::MenuItemImage> m_mFight;
  eng::Retained<eng::MenuItemImage> m_mFreeCaptive;
  eng::Retained<eng::MenuItemImage> m_mLeft;
  eng::Retained<eng::MenuItemImage> m_mRight;
  std::array<eng::Retained<eng::SpriteNode>, SLOT_COUNT> m_arrUnEquipMarks;
  eng::Retained<eng::Label> m_lRestColumnNum;

  CSpriteSkillArea m_skills;
  std::vector<CMySpriteButtonLayer*> m_vecCells;  // children of the strip
  CMySpriteButtonLayer* m_pSelected = nullptr;
  int m_iRestingCount = 0;
  eng::Layer* m_pStrip = nullptr;            // the scroll view's container
  eng::ScrollView* m_pScrollView = nullptr;  // child once made
  CDialogLayer* m_pReleaseDialog = nullptr;  // children while shown
  CDialogLayer* m_pExpandDialog = nullptr;
  CSpinnerDialog m_popups{this, [this](bool enabled) { setMenuEnable(enabled); }};
  CPlaceWait m_wait{m_popups, "CSpriteRestColumnLayer"};
  int m_iFightPosition = -1;
  CRequestTickets<Pending> m_pending;
  CReplyInbox m_replies;
};

class CSpriteRestColumnLayerLoader : public CUiLoader<CSpriteRestColumnLayerLoader, CSpriteRestColumnLayer> {};
