#pragma once
// One row of the quest list: a button with the quest's name, a mark of its kind (main or daily)
// and a mark shown while the quest is done. A press goes to the quest screen that made the row.
// The row is built in code, without a scene file. It only reads the quest: whether it is done is
// worked out from the server's status, the bag and the creatures, never written back.
#include "CConstants.h"
#include "CUiTools.h"

class CMyMenu;
class CMyQuestButtonLayer;
struct _EveryDayTaskCfg;
struct _NomalTaskCfg;
struct _PlayerQuest;

// The quest screen as its rows see it: told of the row pressed.
class IQuestRowOwner {
public:
  virtual ~IQuestRowOwner() = default;
  virtual void onQuestClicked(CMyQuestButtonLayer* row) = 0;
};

class CMyQuestButtonLayer : public eng::Layer {
public:
  static constexpr const char* SHEET = "ccbi/quests.plist";
  static constexpr float WIDTH = 115.0f;
  static constexpr float HEIGHT = 22.0f;
  static constexpr float NAME_FONT = 10.0f;

  // The table row of a main or daily quest; null, with one log line per quest naming the caller,
  // when the table has none.
  static const _NomalTaskCfg* mainRow(int questId, const char* caller);
  static const _EveryDayTaskCfg* dailyRow(int questId, const char* caller);

  static CMyQuestButtonLayer* create();
  // A row for the owner showing the quest of the kind; not yet added anywhere.
  static CMyQuestButtonLayer* layer(eng::Node* owner, _PlayerQuest* quest, CConstants::QUEST_TYPE kind);

  bool init() override;
  void onEnter() override;

  void updateQuest(_PlayerQuest* quest, CConstants::QUEST_TYPE kind);
  void questCallback(eng::Ref* sender);
  void setSelected(bool selected);
  void setMenuEnable(bool enable);
  _PlayerQuest* getQuestInfo() const { return m_pQuestInfo; }
  CConstants::QUEST_TYPE getQuestType() const { return m_eQuestType; }

  // What the row shows (tests, the runner).
  eng::MenuItemImage* getButton() const { return m_pMenuItem; }
  eng::Label* getNameLabel() const { return m_lQuestName; }
  eng::SpriteNode* getTypeMark() const { return m_sType; }
  eng::SpriteNode* getFinishMark() const { return m_sFinish; }

private:
  eng::Node* m_pOwner = nullptr;  // not retained: a row never outlives its owner
  CMyMenu* m_pRowMenu = nullptr;
  eng::MenuItemImage* m_pMenuItem = nullptr;
  eng::SpriteNode* m_sType = nullptr;
  eng::SpriteNode* m_sFinish = nullptr;
  eng::Label* m_lQuestName = nullptr;
  _PlayerQuest* m_pQuestInfo = nullptr;  // an entry of the player record, not owned
  CConstants::QUEST_TYPE m_eQuestType = CConstants::QUEST_TYPE_OTHER;
};
