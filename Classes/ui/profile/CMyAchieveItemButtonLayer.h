#pragma once
// One achievement row of the achievements screen: its name, text and reward, its status mark and,
// while it is reached and not yet rewarded, the get-reward button, which goes to the screen that
// made the row (IAchievementOwner). The row knows its achievement by id; an id the table lacks
// shows a placeholder.
#include "CUiTools.h"
#include "commons.pb.h"

class CMyMenu;
struct _AchievementDataCfg;

class CMyAchieveItemButtonLayer : public eng::Layer {
public:
  static constexpr float WIDTH = 209.0f;
  static constexpr float HEIGHT = 55.0f;

  static CMyAchieveItemButtonLayer* create();
  // A row for the owner showing the achievement (its table row may be null).
  static CMyAchieveItemButtonLayer* layer(eng::Node* owner, int achievementId, const _AchievementDataCfg* row);

  bool init() override;
  void onEnter() override;

  void updateAchievementInfo(int achievementId, const _AchievementDataCfg* row);
  void updateAchievementStatus(int status);  // a PBTaskStatus; any other value changes nothing
  void getRewardCallback(eng::Ref* sender);
  void setMenuEnable(bool enable);
  int getAchievementId() const { return m_nAchievementId; }
  const _AchievementDataCfg* getAchievementData() const { return m_pAchievementData; }

  // What the row shows (tests, the runner).
  eng::MenuItemImage* getRewardButton() const { return m_pMenuItem; }
  eng::SpriteNode* getBackground() const { return m_sItemBg; }
  eng::SpriteNode* getStatusMark() const { return m_sStatus; }
  eng::SpriteNode* getRewardCaption() const { return m_sGetReward; }
  eng::Label* getNameLabel() const { return m_lAchieveName; }
  eng::Label* getRewardLabel() const { return m_lAchieveReward; }
  eng::Label* getDescriptionLabel() const { return m_lAchieveDesc; }

private:
  eng::Node* m_pOwner = nullptr;  // not retained: a row never outlives its owner
  eng::SpriteNode* m_sItemBg = nullptr;
  CMyMenu* m_pRowMenu = nullptr;
  eng::MenuItemImage* m_pMenuItem = nullptr;
  eng::SpriteNode* m_sGetReward = nullptr;
  eng::SpriteNode* m_sStatus = nullptr;
  eng::Label* m_lAchieveName = nullptr;
  eng::Label* m_lAchieveReward = nullptr;
  eng::Label* m_lAchieveDesc = nullptr;
  int m_nAchievementId = 0;
  const _AchievementDataCfg* m_pAchievementData = nullptr;  // a table row, not owned
};
