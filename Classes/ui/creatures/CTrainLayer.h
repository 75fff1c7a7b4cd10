#pragma once
// The training tab of the research hub: four training columns showing the creatures in
// training, soonest done first, the selected one's details and remaining time counted down each
// second, and three actions on it: quick training (done now for one time crystal), hard training
// (experience at once for runes) and rest (out of training). An empty column opens the creature
// chooser, which starts a training; closed columns carry locks, one opening at player level 30,
// the others bought for ingots.
//
// Each request is kept with what its answer changes (the creature by its index in the player's
// list, the price and capacity of a column bought); an answer changes the game state only for the
// request it answers, and a new player record forgets what was asked of the old one.
#include <array>
#include <string>

#include "CPbModel.h"
#include "CPlaceWait.h"
#include "CRequestTickets.h"
#include "CSpinnerDialog.h"
#include "CUiScreen.h"
#include "IFrameHooks.h"
#include "IObserver.h"
#include "ITrainChooserOwner.h"

class CDialogLayer;
class CGuideSign;
class CSpriteInfoLayer;

class CTrainLayer : public CUiScreen<CTrainLayer>,
                    public IObserver,
                    public IPlayerRecordListener,
                    public IResearchTab,
                    public ISpriteInfoHost,
                    public ITrainChooserOwner {
public:
  static constexpr const char* CCBI = "ccbi/CTrainLayer.ccbi";
  static constexpr const char* CHOOSER_CCBI = "ccbi/CSpriteChooseLayer.ccbi";
  static constexpr const char* SHOP_CCBI = "ccbi/CShopLayer.ccbi";
  static constexpr int COLUMN_COUNT = 4;
  static constexpr int QUICK_ITEM = 11;  // the time crystal
  static constexpr int RUNE_ITEM = 6;
  // Above this level a creature takes no more training.
  static constexpr int LEVEL_MAX = 69;
  // The player level at which the level lock's column opens.
  static constexpr int COLUMN_LEVEL = 30;

  // The ingot offer for one more column at a capacity and player level, from the offer table:
  // price 0 (and no word) where the table has none.
  struct Offer {
    int price;
    const char* wordKey;
  };
  static Offer columnOffer(int capacity, int playerLevel);
  // Milliseconds of training the creature has left at the clock reading `now`, counted with the
  // game state's wrapping arithmetic, so a wrap of the clock makes no jump.
  static int remainingMs(const _SpriteInfo& sprite, int now);
  // The countdown's text: hours, minutes and seconds without leading zeros.
  static std::string timeText(int remaining);

  ~CTrainLayer() override;

  // ---- what the hub, the chooser and the detail panel call ----
  void onUpdateTrainSprite() override;
  void updateTabSprites() override { onUpdateTrainSprite(); }
  void setMenuEnable(bool enable) override;
  void updateRageSkill(const std::string& text) override;
  void returnFromSpriteChoose() override;
  CGuideSign* getGuideSign() override;
  void updateGuideState();
  void updateTrainItemHave();
  // The local end of training of the creature in the column (no experience: the server's
  // notification brings it).
  void removeSpriteFromTrain(int column);

  // ---- buttons and dialogs ----
  void addTrainCallback(eng::Ref* sender);
  void openColumn30Callback(eng::Ref* sender);
  void openColumnCallback(eng::Ref* sender);
  void fastTrainCallback(eng::Ref* sender);
  void strengthenTrainCallback(eng::Ref* sender);
  void restCallback(eng::Ref* sender);
  void helpCallback(eng::Ref* sender);
  void btDialogOkCallback(eng::Ref* sender);
  void btDialogCloseCallback(eng::Ref* sender);
  void ocDialogOkCallback(eng::Ref* sender);
  void ocDialogCloseCallback(eng::Ref* sender);

  // ---- timers and replies ----
  void updateTrainTime(float elapsed);
  void cfDelayBack2Home(float elapsed);
  void cfUpdate(float elapsed);
  void update(PBResponseCode code, PBPayloadType payloadType) override;
  void notify(int code) override;
  void onPlayerRecordReplaced() override;

  // ---- what the tab shows (tests, the runner) ----
  int selectedColumn() const { return m_iSelectedColumn; }
  int selectedSprite() const { return m_iSelectedSprite; }
  int remaining() const { return m_iRemaining; }
  int offerPrice() const { return m_offer.price; }
  eng::SpriteNode* columnPicture(int column) const { return m_arrPictures[static_cast<size_t>(column)]; }
  eng::BitmapLabel* columnLevel(int column) const { return m_arrLevels[static_cast<size_t>(column)]; }
  CDialogLayer* buyDialog() const { return m_pBuyDialog; }
  CDialogLayer* columnDialog() const { return m_pColumnDialog; }
  CSpriteInfoLayer* spriteInfo() const { return m_spriteInfoLayer; }
  bool isWaiting() const { return m_popups.spinnerShown(); }
  size_t pendingCount() const { return m_pending.size(); }

  void onEnter() override;
  void onExit() override;
  void bindMembers(eng::MemberBinder& binder);
  static Callbacks callbacks();
  void onNodeLoaded(eng::Node* node, eng::NodeLoader* loader) override;

private:
  enum class Ask { QUICK, HARD, REST, EXPAND };
  // A request sent and what its answer changes.
  struct Pending {
    Ask ask = Ask::QUICK;
    int spriteIndex = -1;  // the creature, by its index in the player's list
    int column = -1;       // the column it trained in
    int price = 0;         // ingots of the column bought, 0 when the offer table had none
  };
  typedef void (CTrainLayer::*Finish)(const Pending& pending);

  _PlayerInfo* player() const;
  // The creature at an index of the player's list, or null.
  _SpriteInfo* spriteAt(int index) const;
  void buildColumnNodes();
  void setColumns(const _PlayerInfo& me);
  void fillColumns(const _PlayerInfo& me);
  void selectColumn(eng::MenuItemImage* button, int column);
  eng::MenuItemImage* columnButton(int column) const;
  void openChooser(int column);
  void openBuyDialog(const char* key);
  void closeDialog(CDialogLayer*& dialog);
  void moveSign(eng::Node* onto);
  // Sends nothing and answers false while a request is waiting or too many are unanswered.
  // Whether a request may go out now; keepRequest keeps the one that went out, with the spinner.
  bool beginRequest();
  // A training request by the creature's place, once the places are in step (CPlaceWait).
  void sendTraining(Ask ask);
  bool keepRequest(CRequestTickets<Pending>::Ticket ticket, const Pending& pending);
  void finish(const CReplyInbox::Reply& reply);
  void endRequest(const char* toastKey);
  void quickSuccess(const Pending& pending);
  void hardSuccess(const Pending& pending);
  void restSuccess(const Pending& pending);
  void expandSuccess(const Pending& pending);
  void refused(const Pending& pending);

  eng::Retained<eng::Menu> m_mMenu;
  std::array<eng::Retained<eng::MenuItemImage>, COLUMN_COUNT> m_arrColumns;
  eng::Retained<eng::MenuItemImage> m_m30Open;
  eng::Retained<eng::MenuItemImage> m_mVcoinOpen1;
  eng::Retained<eng::MenuItemImage> m_mVcoinOpen2;
  eng::Retained<eng::Layer> m_trainInfoLayer;
  eng::Retained<eng::Label> m_lTrainInfoCrystal;
  eng::Retained<eng::Label> m_lTrainInfoRunes;
  eng::Retained<eng::Menu> m_mSubMenu;
  eng::Retained<eng::MenuItemImage> m_mFastTrain;
  eng::Retained<eng::MenuItemImage> m_mStrengthenTrain;
  eng::Retained<eng::MenuItemImage> m_mRest;
  eng::Retained<eng::SpriteNode> m_lFastTrainLabel;
  eng::Retained<eng::SpriteNode> m_lStrengthenTrainLabel;
  eng::Retained<eng::SpriteNode> m_lRestLabel;
  eng::Retained<eng::BitmapLabel> m_lTerminateTime;
  eng::Retained<eng::Layer> m_tipsLayer;
  eng::Retained<CSpriteInfoLayer> m_spriteInfoLayer;

  CDialogLayer* m_pBuyDialog = nullptr;     // children while shown
  CDialogLayer* m_pColumnDialog = nullptr;
  std::array<eng::SpriteNode*, COLUMN_COUNT> m_arrPictures{};  // children; tag: the creature's index
  std::array<eng::SpriteNode*, COLUMN_COUNT> m_arrBadges{};
  std::array<eng::BitmapLabel*, COLUMN_COUNT> m_arrLevels{};
  eng::Point m_ptLevelLock;  // where the scene file put the level lock
  int m_iRemaining = 0;
  int m_iSelectedColumn = -1;
  int m_iSelectedSprite = -1;
  CSpinnerDialog m_popups{this, [this](bool enabled) { setMenuEnable(enabled); }};
  CGuideSign* m_pGuideSign = nullptr;  // a child once made
  int m_iReselectColumn = 0;
  Offer m_offer{0, nullptr};
  CPlaceWait m_wait{m_popups, "CTrainLayer"};
  CRequestTickets<Pending> m_pending;
  CReplyInbox m_replies;
};

class CTrainLayerLoader : public CUiLoader<CTrainLayerLoader, CTrainLayer> {};
