/*
 * Shows one quest as a row with its name, a mark for its kind and a finish mark. The kind decides
 * which of two tables the quest id is looked up in, so the id and the kind have to belong
 * together. updateQuest() works everything out from the quest and player records at the moment of
 * the call; progress made later shows only when it is called again. A press passes the row to its
 * owner through questCallback().
 */
#include "CMyQuestButtonLayer.h"

#include "CConfig.h"
#include "CItemLook.h"
#include "CMyMenu.h"
#include "CPbModel.h"
#include "CQuestRules.h"
#include "CTools.h"
#include "ClientRecords.h"

namespace {
const eng::Point kNamePos(62, 11);
const eng::Point kTypePos(15, 11);
const eng::Point kFinishPos(104, 11);

// Kind -> the frame of its mark (none for the festival kind).
const char* typeFrame(CConstants::QUEST_TYPE kind) {
  switch (kind) {
    case CConstants::QUEST_TYPE_NORMAL: return "quests_label_main.png";
    case CConstants::QUEST_TYPE_DAILY: return "quests_label_daily.png";
    default: return nullptr;
  }
}
}  // namespace

// Returns null for an id the table lacks, after logging it, so the result must be checked before
// use. The caller's name serves only the log entry.
const _NomalTaskCfg* CMyQuestButtonLayer::mainRow(int questId, const char* caller) {
  const _NomalTaskCfg* row = CConfig::sharedConfig()->getNomalTaskCfg(static_cast<unsigned>(questId));
  if (!row) CItemLook::logMissingRow("NomalTask", questId, caller, "quest");
  return row;
}

// Works as mainRow() does, but on the daily table; an id found only in the main table counts as
// missing here.
const _EveryDayTaskCfg* CMyQuestButtonLayer::dailyRow(int questId, const char* caller) {
  const _EveryDayTaskCfg* row = CConfig::sharedConfig()->getEveryDayTaskCfg(static_cast<unsigned>(questId));
  if (!row) CItemLook::logMissingRow("EveryDayTask", questId, caller, "quest");
  return row;
}

CMyQuestButtonLayer* CMyQuestButtonLayer::create() { return CUiTools::createNode<CMyQuestButtonLayer>(); }

CMyQuestButtonLayer* CMyQuestButtonLayer::layer(eng::Node* owner, _PlayerQuest* quest, CConstants::QUEST_TYPE kind) {
  CMyQuestButtonLayer* row = create();
  if (!row) return nullptr;
  row->m_pOwner = owner;
  row->updateQuest(quest, kind);
  return row;
}

bool CMyQuestButtonLayer::init() {
  if (!eng::Layer::init()) return false;
  eng::FrameCache::get()->addSheet(SHEET);
  setContentSize(eng::Size(WIDTH, HEIGHT));
  m_pMenuItem = eng::MenuItemImage::createWithFrames("quests_item_btn_n.png", "quests_item_btn_s.png");
  m_pMenuItem->setAnchorPoint(eng::Point(0, 0));
  m_pMenuItem->setPosition(eng::Point(0, 0));
  m_pMenuItem->setCallback(this, ENG_SEL(CMyQuestButtonLayer::questCallback));
  // A row's menu lets the list under it take a drag.
  m_pRowMenu = CMyMenu::create(m_pMenuItem, nullptr);
  if (!m_pRowMenu) return false;
  m_pRowMenu->setPosition(eng::Point(0, 0));
  addChild(m_pRowMenu);
  m_lQuestName = eng::Label::create("", CConstants::DEF_FONT_TYPE, NAME_FONT);
  m_lQuestName->setColor(eng::Color3B::BLACK);
  m_lQuestName->setPosition(kNamePos);
  addChild(m_lQuestName);
  // Created without a frame and therefore hidden; updateQuest() shows it once it has a picture.
  m_sType = eng::SpriteNode::create();
  m_sType->setPosition(kTypePos);
  m_sType->setVisible(false);
  addChild(m_sType);
  m_sFinish = eng::SpriteNode::createWithFrameName("quests_label_finish.png");
  m_sFinish->setPosition(kFinishPos);
  addChild(m_sFinish);
  return true;
}

void CMyQuestButtonLayer::onEnter() {
  eng::Layer::onEnter();
  CTools::scaleChild(this);
}

void CMyQuestButtonLayer::updateQuest(_PlayerQuest* quest, CConstants::QUEST_TYPE kind) {
  m_pQuestInfo = quest;
  m_eQuestType = kind;
  const _PlayerInfo* player = CPbModel::sharedPbModel()->player();
  // The tests run from left to right, so isDone() is reached only when both records exist. Without
  // a quest or a player the finish mark is hidden.
  m_sFinish->setVisible(quest && player && CQuestRules::isDone(*player, *quest));
  // Stays empty for a null quest or a kind without a table here. A daily quest whose id is missing
  // from its table instead reads the "unknownQuest" text and still gets the daily mark.
  std::string name;
  if (quest && kind == CConstants::QUEST_TYPE_NORMAL) {
    const _NomalTaskCfg* row = mainRow(quest->questId, "CMyQuestButtonLayer::updateQuest");
    name = row ? row->name : CConfig::sharedConfig()->getString("unknownQuest");
  } else if (quest && kind == CConstants::QUEST_TYPE_DAILY) {
    const _EveryDayTaskCfg* row = dailyRow(quest->questId, "CMyQuestButtonLayer::updateQuest");
    name = row ? row->name : CConfig::sharedConfig()->getString("unknownQuest");
  }
  m_lQuestName->setString(name);
  const char* frame = typeFrame(kind);
  // A kind without a frame leaves the old picture in place, and the next line hides it, so a row
  // changed from daily to such a kind shows no stale mark.
  if (frame) m_sType->setDisplayFrame(eng::FrameCache::get()->frame(frame));
  m_sType->setVisible(frame != nullptr);
  // What the runner's queries name.
  setFileId(quest ? "quest" + std::to_string(quest->questId) : "");
}

void CMyQuestButtonLayer::questCallback(eng::Ref*) {
  // The owner is held as a plain node and asked for its role only here; one that is not an
  // IQuestRowOwner ignores the press.
  if (auto* screen = dynamic_cast<IQuestRowOwner*>(m_pOwner)) screen->onQuestClicked(this);
}

void CMyQuestButtonLayer::setSelected(bool selected) {
  if (selected)
    m_pMenuItem->selected();
  else
    m_pMenuItem->unselected();
}

// Switches the row's menu and leaves the button's selected look as it was.
void CMyQuestButtonLayer::setMenuEnable(bool enable) { m_pRowMenu->setEnabled(enable); }
