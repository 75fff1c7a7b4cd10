#pragma once
// The battle tab of the creature team: the four battle slots with their creatures and levels, and
// for the slot last tapped the creature's details and equipped skills. A creature is dragged from
// one slot onto another to move it there (or to swap two creatures), the shown creature is sent to
// the rest pen, closed slots are opened for ingots, and a skill slot opens the creature skills
// screen. A tap on an empty slot turns to the rest pen tab.
//
// Each request is kept with what its answer changes (the creature by its index in the player's
// list, where it comes from and where it goes); an answer changes the game state only for the
// request it answers, and a new player record forgets what was asked of the old one.
#include <array>

#include "CPbModel.h"
#include "CPlaceWait.h"
#include "CRequestTickets.h"
#include "CSpinnerDialog.h"
#include "CSpriteSkillArea.h"
#include "CUiScreen.h"
#include "IFrameHooks.h"
#include "IObserver.h"

class CGuideSign;
class CSpriteInfoLayer;

class CSpriteFightColumnLayer : public CUiScreen<CSpriteFightColumnLayer>,
                                public IObserver,
                                public IPlayerRecordListener,
                                public ISpriteTeamPanel {
public:
  static constexpr const char* CCBI = "ccbi/CSpriteFightColumnLayer.ccbi";
  static constexpr const char* SKILL_CCBI = "ccbi/CSkillLayer.ccbi";
  static constexpr int SLOT_COUNT = 4;
  static constexpr int TOUCH_PRIORITY = -256;
  // A drop nearer than this to a slot's centre lands on that slot.
  static constexpr float DROP_RADIUS = 40.0f;
  // Ingots one more battle slot costs, whichever opening button was pressed.
  static constexpr int OPEN_PRICE = 500;
  // The level from which a creature's skills can be managed.
  static constexpr int SKILL_LEVEL = 5;
  // The slot centres, in the panel's space.
  static const eng::Point SLOT_CENTRES[SLOT_COUNT];

  ~CSpriteFightColumnLayer() override;

  // ---- what the creature team screen and other screens call ----
  void updateSpritesLayer() override;
  void updateSkillInfo() override;
  void updateGuideState() override;
  void updateRageSkill(const std::string& text) override;
  void setMenuEnable(bool enable) override;
  void addSpriteToColumn(_SpriteInfo* sprite, int index);
  void removeSpriteFromColumn(int slot);
  void setSpriteInfoVisible(bool visible);
  CGuideSign* getGuideSign();

  // ---- buttons and dialogs ----
  void spriteColumnCallback(eng::Ref* sender);
  void openColumnCallback(eng::Ref* sender);
  void skillCallback(eng::Ref* sender);
  void restCallback(eng::Ref* sender);
  void expandDialogOkCallback(eng::Ref* sender);
  void expandDialogCloseCallback(eng::Ref* sender);
  void cfDelayEndGuide(float elapsed);

  // ---- the drag ----
  bool ccTouchBegan(eng::Touch* touch) override;
  void ccTouchMoved(eng::Touch* touch) override;
  void ccTouchEnded(eng::Touch* touch) override;
  void ccTouchCancelled(eng::Touch* touch) override;

  // ---- replies ----
  void update(PBResponseCode code, PBPayloadType payloadType) override;
  void notify(int code) override;
  void cfUpdate(float elapsed);
  void onPlayerRecordReplaced() override;

  // ---- what the panel shows (tests, the runner) ----
  _SpriteInfo* getSlotSprite(int slot) const { return m_arrSlotSprites[static_cast<size_t>(slot)]; }
  eng::SpriteNode* getSlotPicture(int slot) const { return m_arrPictures[static_cast<size_t>(slot)]; }
  eng::BitmapLabel* getSlotLevel(int slot) const { return m_arrLevels[static_cast<size_t>(slot)]; }
  eng::SpriteNode* getDragPicture() const { return m_pDrag; }
  int getDragSource() const { return m_iDragSource; }
  int getSelectedSlot() const { return m_iSelected; }
  const CSpriteSkillArea& skillArea() const { return m_skills; }
  CSpriteInfoLayer* spriteInfo() const { return m_spriteInfo; }
  bool isWaiting() const { return m_popups.spinnerShown(); }
  size_t pendingCount() const { return m_pending.size(); }

  void onEnter() override;
  void onExit() override;
  void bindMembers(eng::MemberBinder& binder);
  static Callbacks callbacks();
  void onNodeLoaded(eng::Node* node, eng::NodeLoader* loader) override;

private:
  enum class Ask { MOVE, REST, OPEN };
  // A request sent and what its answer changes.
  struct Pending {
    Ask ask = Ask::MOVE;
    int spriteIndex = -1;  // the creature moved, by its index in the player's list
    int from = 0;          // its position when asked
    int to = 0;            // the position asked for (0 the rest pen)
  };
  typedef void (CSpriteFightColumnLayer::*Finish)(const Pending& pending);

  void buildNodes();
  void showOpenings(int capacity);
  void openLevelSlots(_PlayerInfo& player);
  int capacity() const;
  _PlayerInfo* player() const;
  void selectSlot(int slot);
  void showTip(const char* key);
  void tipsDialogCallback(eng::Ref* sender);
  // Sends nothing and answers false while a request is waiting or too many are unanswered.
  // Whether a request may go out now; keepRequest keeps the one that went out, with the spinner.
  bool beginRequest();
  bool keepRequest(CRequestTickets<Pending>::Ticket ticket, const Pending& pending);
  // The requests by the creature's place, once the places are in step (CPlaceWait).
  void sendMove(int index, int to);
  void sendRest(int index);
  void cancelDrag();
  void finish(const CReplyInbox::Reply& reply);
  void restSuccess(const Pending& pending);
  void restFail(const Pending& pending);
  void columnExpandSuccess(const Pending& pending);
  void columnExpandFail(const Pending& pending);
  void badRequest(const Pending& pending);
  void rebuildTeam();
  void pointAt(eng::Node* node);

  eng::Retained<eng::Menu> m_mMenu;
  eng::Retained<eng::Menu> m_mSkillMenu;
  eng::Retained<CSpriteInfoLayer> m_spriteInfo;
  eng::Retained<eng::Layer> m_skillLayer;
  eng::Retained<eng::SpriteNode> m_sSpriteSecondColumnLabel;
  eng::Retained<eng::SpriteNode> m_sSpriteThridColumnLabel;
  eng::Retained<eng::SpriteNode> m_sSpriteFourthColumnLabel;
  eng::Retained<eng::SpriteNode> m_sSkillBackground;
  eng::Retained<eng::SpriteNode> m_sRestLabel;
  std::array<eng::Retained<eng::MenuItemImage>, SLOT_COUNT> m_arrSkillButtons;
  eng::Retained<eng::MenuItemImage> m_mRest;
  std::array<eng::Retained<eng::MenuItemImage>, SLOT_COUNT> m_arrSlotButtons;
  eng::Retained<eng::MenuItemImage> m_m10Open;
  eng::Retained<eng::MenuItemImage> m_m20Open;
  eng::Retained<eng::MenuItemImage> m_mVcoinOpen;
  std::array<eng::Retained<eng::SpriteNode>, SLOT_COUNT> m_arrUnEquipMarks;

  std::array<_SpriteInfo*, SLOT_COUNT> m_arrSlotSprites{};  // into the player record, not owned
  int m_iSelected = 0;
  bool m_bInfoShown = false;
  std::array<eng::SpriteNode*, SLOT_COUNT> m_arrPictures{};  // children; tag = list index, -1 empty
  std::array<eng::SpriteNode*, SLOT_COUNT> m_arrBadges{};
  std::array<eng::BitmapLabel*, SLOT_COUNT> m_arrLevels{};
  CSpriteSkillArea m_skills;
  CDialogLayer* m_pOpenDialog = nullptr;  // the slot-opening dialog, a child while shown
  CSpinnerDialog m_popups{this, [this](bool enabled) { setMenuEnable(enabled); }};
  CGuideSign* m_pGuideSign = nullptr;  // child at z 304 once made
  eng::SpriteNode* m_pDrag = nullptr;  // the picture under the finger; tag = the dragged creature's index
  int m_iDragSource = -1;              // position 1-4 dragged from, -1 none
  int m_iDropTarget = 0;
  CPlaceWait m_wait{m_popups, "CSpriteFightColumnLayer"};
  CRequestTickets<Pending> m_pending;
  CReplyInbox m_replies;
};

class CSpriteFightColumnLayerLoader : public CUiLoader<CSpriteFightColumnLayerLoader, CSpriteFightColumnLayer> {};
