#pragma once
// The creature chooser: a pop-up strip of the player's creatures with paging arrows, from which
// one is picked either to start its basic training (opened by a training column) or to be given
// an experience item (opened by the bag's use button). It is the connection's observer while it
// is open and hands the observer back to its opener when it closes.
//
// A request is kept with the creature it names (its index in the player's list) and the item; an
// answer changes the game state only for the request it answers, and a new player record builds
// the strip again from it and forgets what was asked.
#include <vector>

#include "CPbModel.h"
#include "CPlaceWait.h"
#include "CRequestTickets.h"
#include "CSpinnerDialog.h"
#include "CUiScreen.h"
#include "IFrameHooks.h"
#include "IObserver.h"

class CMySpriteButtonLayer;

class CSpriteChooseLayer : public CUiScreen<CSpriteChooseLayer>,
                           public IObserver,
                           public IPlayerRecordListener,
                           public ISpriteChooser,
                           public ISpriteCellOwner,
                           public IMenuSwitch {
public:
  enum CHOOSE_PURPOSE { CHOOSE_TRAINING_SPRITE = 0, CHOOSE_ITEM_USE_SPRITE = 1 };
  static constexpr float CELL_WIDTH = 66.0f;
  static constexpr int CELLS_SHOWN = 6;
  static constexpr float VIEW_WIDTH = 410.0f;
  static constexpr float VIEW_HEIGHT = 75.0f;
  static constexpr float STRIP_HEIGHT = 61.0f;
  static constexpr float CELL_Y = 7.0f;
  static const eng::Point VIEW_POS;
  // The most cells the strip holds, whatever the player record holds.
  static constexpr int CELLS_MAX = 200;
  // A basic training lasts three hours; a creature starts at most five a day.
  static constexpr int TRAINING_MS = 10800000;
  static constexpr int DAILY_TRAININGS = 5;
  // Above this level a creature takes no training and no experience item.
  static constexpr int LEVEL_MAX = 69;

  // The experience an experience item gives, 0 for any other item.
  static int itemExperience(int itemId);

  ~CSpriteChooseLayer() override;

  // ---- what the openers and the cells call ----
  void updateSpriteLayer(int purpose, int first, int second) override;
  void onSpriteSelected(CMySpriteButtonLayer* cell) override;
  void setMenuEnable(bool enable) override;

  // ---- buttons and dialogs ----
  void leftCallback(eng::Ref* sender);
  void rightCallback(eng::Ref* sender);
  void closeCallback(eng::Ref* sender);
  void usePropsOkCallback(eng::Ref* sender);
  void usePropsCloseCallback(eng::Ref* sender);

  // ---- replies ----
  void update(PBResponseCode code, PBPayloadType payloadType) override;
  void notify(int code) override;
  void cfUpdate(float elapsed);
  void onPlayerRecordReplaced() override;

  // ---- what the chooser shows (tests, the runner) ----
  const std::vector<CMySpriteButtonLayer*>& cells() const { return m_vecCells; }
  CMySpriteButtonLayer* chosenCell() const { return m_pChosen; }
  int purpose() const { return m_ePurpose; }
  eng::ScrollView* scrollView() const { return m_pScrollView; }
  eng::Layer* strip() const { return m_pContainer; }
  CDialogLayer* dialog() const { return m_pDialog; }
  bool isWaiting() const { return m_popups.spinnerShown(); }
  size_t pendingCount() const { return m_pending.size(); }

  void onEnter() override;
  void onExit() override;
  void bindMembers(eng::MemberBinder& binder);
  static Callbacks callbacks();
  void onNodeLoaded(eng::Node* node, eng::NodeLoader* loader) override;

private:
  enum class Ask { TRAIN, USE };
  struct Pending {
    Ask ask = Ask::TRAIN;
    int spriteIndex = -1;
    int itemId = 0;
  };
  typedef void (CSpriteChooseLayer::*Finish)(const Pending& pending);

  // The chosen cell's index when it still names that creature of the player's list, else -1.
  int chosenIndex() const;
  void buildStrip(int width);
  void applyGuide();
  void pickForTraining(CMySpriteButtonLayer* cell);
  void pickForItem(CMySpriteButtonLayer* cell);
  void openDialog(const std::string& text, bool confirm);
  void closeDialog();
  // Whether a request may go out now; keepRequest keeps the one that went out, with the spinner.
  bool beginRequest();
  bool keepRequest(CRequestTickets<Pending>::Ticket ticket, const Pending& pending);
  // The requests by the creature's place, once the places are in step (CPlaceWait).
  void sendTraining(int index);
  void sendItemUse(int index, int itemId);
  void finish(const CReplyInbox::Reply& reply);
  void trainSuccess(const Pending& pending);
  void useSuccess(const Pending& pending);
  void close();

  eng::Retained<eng::Menu> m_mMenu;
  eng::Retained<eng::MenuItemImage> m_mLeft;
  eng::Retained<eng::MenuItemImage> m_mRight;

  CMySpriteButtonLayer* m_pChosen = nullptr;
  std::vector<CMySpriteButtonLayer*> m_vecCells;  // children of the container
  eng::Layer* m_pContainer = nullptr;             // child of the scroll view once made
  eng::ScrollView* m_pScrollView = nullptr;       // child of the chooser once made
  CHOOSE_PURPOSE m_ePurpose = CHOOSE_TRAINING_SPRITE;
  int m_iFirst = 0;   // the training column (kept for refills only)
  int m_iSecond = 0;  // the item to use
  CSpinnerDialog m_popups{this, [this](bool enabled) { setMenuEnable(enabled); }};
  CDialogLayer* m_pDialog = nullptr;  // a child while shown
  CPlaceWait m_wait{m_popups, "CSpriteChooseLayer"};
  CRequestTickets<Pending> m_pending;
  CReplyInbox m_replies;
};

class CSpriteChooseLayerLoader : public CUiLoader<CSpriteChooseLayerLoader, CSpriteChooseLayer> {};
