#pragma once
// The achievements screen: ten fixed categories on the left and, on the right, every achievement
// of the chosen category with its name, text, reward and status. A reached achievement offers
// its reward; when the server grants it the player's knowledge grows by the reward and the
// achievement shows as rewarded.
//
// A claim is kept by the achievement's id, not by its row: the rows are built again whenever a
// category is chosen or an achievement notification comes, so the answer finds its row by id in
// the list shown then (or none). One claim at a time: another is refused while one is unanswered,
// and a connection that ends forgets it.
#include <optional>
#include <vector>

#include "CPbModel.h"
#include "CRequestTickets.h"
#include "CSpinnerDialog.h"
#include "CUiScreen.h"
#include "IAchievementOwner.h"
#include "IFrameHooks.h"
#include "IObserver.h"

class CMyAchieveButtonLayer;
class CMyAchieveItemButtonLayer;
struct _AchievementDataCfg;

class CAchievementLayer : public CUiScreen<CAchievementLayer>,
                          public IObserver,
                          public IMenuSwitch,
                          public IAchievementOwner,
                          public IPlayerRecordListener {
public:
  static constexpr const char* CCBI = "ccbi/CAchievementLayer.ccbi";
  static constexpr const char* SHEET = IAchievementOwner::SHEET;
  static constexpr float CATEGORY_STEP = 35.0f;
  static constexpr float CATEGORY_VIEW_WIDTH = 160.0f;
  static constexpr float CATEGORY_VIEW_HEIGHT = 175.0f;
  static constexpr float ROW_STEP = 60.0f;
  static constexpr float ROW_X = 10.0f;
  static constexpr float VIEW_WIDTH = 230.0f;
  static constexpr float VIEW_HEIGHT = 200.0f;

  // The achievement ids of a category (1 to 10): the first id and how many; {0, 0} for any other.
  struct Range {
    int first;
    int count;
  };
  static Range rangeOf(int category);

  CAchievementLayer();
  ~CAchievementLayer() override;

  // ---- what the cells and rows call ----
  void setMenuEnable(bool enable) override;
  void updateAchieveItemLayer(CMyAchieveButtonLayer* category);
  void onAchieveSelected(CMyAchieveButtonLayer* category) override;
  void onGetRewardClicked(CMyAchieveItemButtonLayer* row) override;

  // ---- buttons ----
  void returnCallback(eng::Ref* sender);
  void helpCallback(eng::Ref* sender);

  // ---- the connection ----
  void update(PBResponseCode code, PBPayloadType payloadType) override;
  void notify(int code) override;
  void cfUpdate(float elapsed);
  void cfDelayUpdateAchieveItem(float elapsed);
  // A new player record (a reconnect): the category shown is listed again from it.
  void onPlayerRecordReplaced() override;

  // ---- what the screen shows (tests, the runner) ----
  const std::vector<CMyAchieveButtonLayer*>& getCategories() const { return m_pCategoryButtons; }
  const std::vector<CMyAchieveItemButtonLayer*>& getRows() const { return m_pItemButtons; }
  CMyAchieveButtonLayer* getSelectedCategory() const { return m_pSelectedCategory; }
  CMyAchieveItemButtonLayer* rowOf(int achievementId) const;
  eng::ScrollView* getScrollView() const { return m_pItemScrollView; }
  eng::ScrollView* getCategoryScrollView() const { return m_pCategoryScrollView; }
  bool isWaiting() const { return m_popups.spinnerShown(); }
  bool claimPending() const { return !m_claimIds.empty(); }

  void onEnter() override;
  void onExit() override;
  void bindMembers(eng::MemberBinder& binder);
  static Callbacks callbacks();
  void onNodeLoaded(eng::Node* node, eng::NodeLoader* loader) override;

private:
  void buildCategories();
  void finishClaim(const CReplyInbox::Reply& reply);
  void creditClaim(int achievementId);

  eng::Retained<eng::Menu> m_mMenu;

  std::vector<CMyAchieveButtonLayer*> m_pCategoryButtons;  // children of the category container
  CMyAchieveButtonLayer* m_pSelectedCategory = nullptr;
  eng::Layer* m_pCategoryContainer = nullptr;              // child of the category scroll view
  eng::ScrollView* m_pCategoryScrollView = nullptr;        // child of the screen
  std::vector<CMyAchieveItemButtonLayer*> m_pItemButtons;  // children of the row container
  eng::Layer* m_pItemContainer = nullptr;                  // child of the row scroll view
  eng::ScrollView* m_pItemScrollView = nullptr;            // child of the screen
  CRequestTickets<int> m_claimIds;                         // the achievements claimed and not yet answered
  CSpinnerDialog m_popups{this, [this](bool enabled) { setMenuEnable(enabled); }};
  CReplyInbox m_replies;
};

class CAchievementLayerLoader : public CUiLoader<CAchievementLayerLoader, CAchievementLayer> {};
