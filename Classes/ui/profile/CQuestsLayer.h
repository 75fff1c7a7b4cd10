#pragma once
// The quest screen: the player's quests of one kind (main, daily; the festival tab stays shut) in
// a list, the chosen quest's giver, target, progress and rewards, and the claim button for a
// quest that is done. A quest that asks for a creature hands one in through the creature
// chooser. When the server takes a claim the screen credits the rewards, takes what was handed
// in, drops the quest and builds its list again.
//
// The server's status of a quest is never overwritten: whether a quest is done is worked out for
// the display (CQuestRules), and a rewarded quest is neither listed nor claimed again. A claim is
// credited once, for the answer to its own ticket: a claim given up at its spinner's time-out, or
// left owed by a screen closed since, credits nothing here.
#include <optional>
#include <string>
#include <vector>

#include "CConstants.h"
#include "CMyQuestButtonLayer.h"
#include "CPbModel.h"
#include "CPlaceWait.h"
#include "CRequestTickets.h"
#include "CSpinnerDialog.h"
#include "CUiScreen.h"
#include "IFrameHooks.h"
#include "IObserver.h"

class CDialogLayer;
class CGuideSign;
struct _PlayerQuest;

class CQuestsLayer : public CUiScreen<CQuestsLayer>,
                     public IObserver,
                     public IMenuSwitch,
                     public IQuestRowOwner,
                     public IPlayerRecordListener {
public:
  static constexpr const char* CCBI = "ccbi/CQuestsLayer.ccbi";
  static constexpr const char* SHEET = CMyQuestButtonLayer::SHEET;
  static constexpr const char* CHOOSER_CCBI = "ccbi/CQuestSpriteChooseLayer.ccbi";
  static constexpr float ROW_STEP = 26.0f;
  static constexpr float ROW_X = 7.0f;
  static constexpr float VIEW_WIDTH = 130.0f;
  static constexpr float VIEW_HEIGHT = 175.0f;
  // The most rows one tab shows.
  static constexpr int ROWS_MAX = static_cast<int>(CPbModel::MAX_QUESTS);
  static constexpr int REWARD_SLOTS = 4;
  // Guide 2 passes through this screen at these steps.
  static constexpr int GUIDE_QUESTS = 2;
  static constexpr int GUIDE_STEP_RETURN = 2;
  static constexpr int GUIDE_STEP_CLAIM = 9;
  static constexpr float GUIDE_HOME_DELAY = 3.0f;

  CQuestsLayer();
  ~CQuestsLayer() override;

  // ---- what other screens and the rows call ----
  void setMenuEnable(bool enable) override;
  void updateQuestList(CConstants::QUEST_TYPE kind);
  void updateQuestInfo(_PlayerQuest* quest);
  void setQuestInfoVisible(bool visible);
  void onQuestClicked(CMyQuestButtonLayer* row) override;
  // The chooser's pick fits the quest: the claim goes out with that creature.
  void onQuestSpriteClicked(IQuestSpriteChooser* chooser);
  // The chooser closes (with or without a pick): the menus work again.
  void onSpriteChooserClosed();

  // ---- buttons ----
  void normalQuestsCallback(eng::Ref* sender);
  void dailyQuestsCallback(eng::Ref* sender);
  void festQuestCallback(eng::Ref* sender);
  void getRewardCallback(eng::Ref* sender);
  void returnCallback(eng::Ref* sender);
  void helpCallback(eng::Ref* sender);
  void onDialogOkCallback(eng::Ref* sender);
  void onDialogCancelCallback(eng::Ref* sender);

  // ---- replies ----
  void update(PBResponseCode code, PBPayloadType payloadType) override;
  void notify(int code) override;
  void cfUpdate(float elapsed);
  void cfDelayUpdateQuestsList(float elapsed);
  void cfDelayShowGuideSign(float elapsed);
  void cfDelayGuideBack2Home(float elapsed);
  // A new player record: the rows and the chooser pointed into the old one; the list is built
  // again and a claim still unanswered credits nothing locally (the new record is the server's).
  void onPlayerRecordReplaced() override;

  // ---- what the screen shows (tests, the runner) ----
  CConstants::QUEST_TYPE getQuestType() const { return m_nQuestType; }
  const std::vector<CMyQuestButtonLayer*>& getRows() const { return m_pQuestButtons; }
  CMyQuestButtonLayer* getSelectedRow() const { return m_pSelectedQuest; }
  eng::ScrollView* getScrollView() const { return m_pScrollView; }
  eng::SpriteNode* getNpc() const { return m_sNpc; }
  eng::SpriteNode* getRewardIcon(int slot) const { return m_sRewardIcons[static_cast<size_t>(slot)]; }
  bool isWaiting() const { return m_popups.spinnerShown(); }
  bool claimPending() const { return !m_claims.empty(); }

  void onEnter() override;
  void onExit() override;
  void bindMembers(eng::MemberBinder& binder);
  static Callbacks callbacks();
  void onNodeLoaded(eng::Node* node, eng::NodeLoader* loader) override;

private:
  // Whether the screen's buttons are off: a claim's spinner, the bag-full dialog or the chooser shows.
  bool menusLocked() const { return m_popups.spinnerShown() || m_pDialogLayer || m_pChooser; }
  // A claim sent and what its answer credits.
  struct Claim {
    int questId = 0;
    CConstants::QUEST_TYPE kind = CConstants::QUEST_TYPE_OTHER;
    int spriteIndex = -1;       // the creature handed in, or -1
    int rowIndex = 0;           // the row claimed and the list's offset then, for the list built after
    int offsetY = 0;
    bool creditLocally = true;  // false once the player record was replaced meanwhile
  };

  // The list.
  void layOutRows(int count, float height);
  void restoreSelection(int index, int offsetY, float height);
  void selectTab(CConstants::QUEST_TYPE kind);
  void rebuildKeepingSelection();
  void showMainQuest(const _PlayerInfo& player, const _PlayerQuest& quest);
  void showDailyQuest(const _PlayerInfo& player, const _PlayerQuest& quest);
  // What the panel shows of a main and a daily quest alike.
  struct QuestTexts {
    int npcId;
    std::string name, description, targetText;
    int progress, target;
  };
  void showCommon(const QuestTexts& texts, bool claimable);
  void showNpc(int npcId);
  void showReward(int slot, const char* frame, const std::string& text);
  // Claims.
  void claimMain(const _PlayerInfo& player, const _PlayerQuest& quest);
  void openBagFullDialog();
  void closeDialog();
  void openSpriteChooser(int targetType, int targetId);
  void closeSpriteChooser();
  void sendClaim(int questId, int spriteIndex);
  // A claim handing in a creature by its place, once the places are in step (CPlaceWait).
  void claimWithCreature(int questId, int spriteIndex);
  void finishClaim(const CReplyInbox::Reply& reply);
  void creditClaim(const Claim& claim);
  void creditMain(const Claim& claim);
  void finishGuide();
  std::vector<eng::Node*> questInfoNodes() const;

  eng::Retained<eng::Menu> m_mMenu;
  eng::Retained<eng::MenuItemImage> m_pMiiReturn;
  eng::Retained<eng::MenuItemImage> m_mNormalQuests;
  eng::Retained<eng::MenuItemImage> m_mDailyQuests;
  eng::Retained<eng::MenuItemImage> m_mFestQuests;
  eng::Retained<eng::MenuItemImage> m_mNormalQuestsLabel;
  eng::Retained<eng::MenuItemImage> m_mDailyQuestsLabel;
  eng::Retained<eng::MenuItemImage> m_mFestQuestsLabel;
  eng::Retained<eng::MenuItemImage> m_mGetReward;
  eng::Retained<eng::SpriteNode> m_sIconBg;
  eng::Retained<eng::SpriteNode> m_sFirstRewardBg;
  eng::Retained<eng::SpriteNode> m_sSecondRewardBg;
  eng::Retained<eng::SpriteNode> m_sThirdRewardBg;
  eng::Retained<eng::SpriteNode> m_sFourthRewardBg;
  eng::Retained<eng::SpriteNode> m_sGetRewardLabel;
  eng::Retained<eng::Label> m_lName;
  eng::Retained<eng::Label> m_lTarget;
  eng::Retained<eng::Label> m_lSchedule;
  eng::Retained<eng::Label> m_lDescription;
  eng::Retained<eng::Label> m_lScene;
  eng::Retained<eng::Label> m_lFirstRewardLabel;
  eng::Retained<eng::Label> m_lSecondRewardLabel;
  eng::Retained<eng::Label> m_lThirdRewardLabel;
  eng::Retained<eng::Label> m_lFourthRewardLabel;
  eng::Retained<eng::Label> m_lFightTarget;

  eng::Point m_ptNpc{258, 184};
  eng::Point m_ptRewards[REWARD_SLOTS] = {{246, 118}, {326, 118}, {246, 78}, {326, 78}};
  eng::SpriteNode* m_sNpc = nullptr;                     // child of the screen
  eng::SpriteNode* m_sRewardIcons[REWARD_SLOTS] = {};    // children of the screen
  CConstants::QUEST_TYPE m_nQuestType = CConstants::QUEST_TYPE_NORMAL;
  std::vector<CMyQuestButtonLayer*> m_pQuestButtons;    // children of the container
  eng::Layer* m_pQuestContainer = nullptr;               // child of the scroll view
  eng::ScrollView* m_pScrollView = nullptr;              // child of the screen
  CMyQuestButtonLayer* m_pSelectedQuest = nullptr;
  int m_nSelectedQuestId = 0;                            // the quest of the selected row, 0 for none
  // Where a rebuilt list puts its selection and offset.
  int m_nSelectedIndex = 0;
  int m_nOffsetY = 0;
  CRequestTickets<Claim> m_claims;                       // the claims sent and not yet answered
  CDialogLayer* m_pDialogLayer = nullptr;                // the bag-full dialog, a child while shown
  eng::Node* m_pChooser = nullptr;                       // the creature chooser, a child while shown
  CGuideSign* m_pGuideSign = nullptr;                    // child of the screen once made
  CSpinnerDialog m_popups{this, [this](bool enabled) { setMenuEnable(enabled); }};
  CPlaceWait m_wait{m_popups, "CQuestsLayer"};
  CReplyInbox m_replies;
};

class CQuestsLayerLoader : public CUiLoader<CQuestsLayerLoader, CQuestsLayer> {};
