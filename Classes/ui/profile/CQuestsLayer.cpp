// The quest list, its tabs, the detail panel and the scene-file hooks of the quest screen.
#include "CQuestsLayer.h"

#include <algorithm>

#include "CAnimateFactory.h"
#include "CConfig.h"
#include "CGuideSign.h"
#include "CItemLook.h"
#include "CMyQuestButtonLayer.h"
#include "CProtocolClient.h"
#include "CQuestRules.h"
#include "CRunTimeData.h"
#include "CTools.h"

namespace {
// Builds the quest screen and keeps list, selection and detail panel in step. updateQuestList is
// the centre: it filters the player's quests by kind, makes the rows, lays them out and restores
// the selection, and onQuestClicked then fills the panel from the row's quest. The selected index,
// scroll offset and quest id outlive the rows, which are made anew at each rebuild, so callers set
// the index and offset before calling it. onNodeLoaded must have made the giver and reward
// pictures before the first list is built. onEnter and onExit take and give back the connection
// and run the guide's steps.
const float kViewX = 60.0f;
const float kViewY = 52.0f;
const float kRewardScale = 0.5f;
// The bound itself is still small: 100 ingots show the small icon, 101 the big one.
const int kIngotsBigAbove = 100;

using uikit::text;

// "name x5": a reward's name and amount.
std::string amount(const std::string& name, int count) { return name + " x" + std::to_string(count); }

// Read afresh at each call, as the claim and return handlers change the guide while this screen is
// open.
int guideId() { return CRunTimeData::sharedRunTimeData()->getDataInt(CRunTimeData::RT_GUIDE_ID); }
int guideStep() { return CRunTimeData::sharedRunTimeData()->getDataInt(CRunTimeData::RT_GUIDE_STEP); }

// Skips null nodes, so callers can pass members that were never bound or made.
template <class T>
void show(T* node, bool visible) {
  if (node) node->setVisible(visible);
}
}  // namespace

CQuestsLayer::CQuestsLayer() = default;

CQuestsLayer::~CQuestsLayer() {
  // Uses existing() and allows for null, since the screen may be destroyed when there is no model
  // left to unregister from.
  if (CPbModel* model = CPbModel::existing()) model->removePlayerRecordListener(this);
}

// Each row has buttons of its own, so locking the menu alone would leave the rows open to presses;
// scrolling is locked with them. Rows made later are handled in updateQuestList.
void CQuestsLayer::setMenuEnable(bool enable) {
  if (m_mMenu) m_mMenu->setEnabled(enable);
  for (CMyQuestButtonLayer* row : m_pQuestButtons)
    if (row) row->setMenuEnable(enable);
  if (m_pScrollView) m_pScrollView->setTouchEnabled(enable);
}

// ---- the list ----

void CQuestsLayer::updateQuestList(CConstants::QUEST_TYPE kind) {
  m_nQuestType = kind;
  _PlayerInfo* player = CPbModel::sharedPbModel()->player();
  std::vector<_PlayerQuest*> quests;
  if (player) {
    for (_PlayerQuest* quest : player->quests) {
      if (!quest || !CQuestRules::isListed(*quest) || CTools::getQuestType(quest->questId) != kind) continue;
      // The limit counts the quests that passed the filter, not all the player's quests; those
      // beyond it are left out in the record's order.
      if (static_cast<int>(quests.size()) >= ROWS_MAX) break;
      quests.push_back(quest);
    }
  }
  // Made once; the scroll view made in the same call holds it.
  if (!m_pQuestContainer) m_pQuestContainer = eng::Layer::create();
  // The old rows may be destroyed here, so the selected row and the row list are emptied right
  // after, before anything can reach a row through them.
  m_pQuestContainer->removeAllChildrenWithCleanup(true);
  m_pSelectedQuest = nullptr;
  m_pQuestButtons.clear();
  // A quest whose row cannot be made is skipped, so the list holds no null, and a row's index can
  // differ from its quest's place in the vector above.
  for (_PlayerQuest* quest : quests)
    if (CMyQuestButtonLayer* row = CMyQuestButtonLayer::layer(this, quest, kind)) m_pQuestButtons.push_back(row);
  // Rows made while the buttons are off stay off with them.
  if (menusLocked())
    for (CMyQuestButtonLayer* row : m_pQuestButtons) row->setMenuEnable(false);
  const int count = static_cast<int>(m_pQuestButtons.size());
  // Never lower than the view, which keeps the top offset, VIEW_HEIGHT - height, at 0 or below.
  const float height = std::max(VIEW_HEIGHT, ROW_STEP * static_cast<float>(count));
  // Must come before restoreSelection, which scrolls the view that the first layout makes.
  layOutRows(count, height);
  restoreSelection(m_nSelectedIndex, m_nOffsetY, height);
}

void CQuestsLayer::layOutRows(int count, float height) {
  // Positions count from the bottom, so y comes down to height - ROW_STEP * (i + 1). With three
  // rows and a height of three steps, row 0 stands at two steps, row 1 at one and row 2 at 0.
  for (int i = 0; i < count; ++i) {
    CMyQuestButtonLayer* row = m_pQuestButtons[static_cast<size_t>(i)];
    // The first quest stands at the top, whether the list fills the view or not.
    const float y = height - VIEW_HEIGHT + (VIEW_HEIGHT - ROW_STEP) - ROW_STEP * static_cast<float>(i);
    row->setAnchorPoint(eng::Point(0, 0));
    row->setContentSize(eng::Size(CMyQuestButtonLayer::WIDTH, CMyQuestButtonLayer::HEIGHT));
    row->setPosition(eng::Point(ROW_X, y));
    // The tag is the row's index in m_pQuestButtons; onQuestClicked and sendClaim read it back.
    row->setTag(i);
    m_pQuestContainer->addChild(row);
  }
  m_pQuestContainer->setAnchorPoint(eng::Point(0, 0));
  m_pQuestContainer->setContentSize(eng::Size(CMyQuestButtonLayer::WIDTH, height));
  m_pQuestContainer->setPosition(eng::Point(0, 0));
  // Made only on the first build. Later builds reuse the view with the same container and just
  // change the content height below.
  if (!m_pScrollView) {
    m_pScrollView = eng::ScrollView::create(eng::Size(VIEW_WIDTH, VIEW_HEIGHT), m_pQuestContainer);
    m_pScrollView->setContentOffset(eng::Point(0, 0), false);
    m_pScrollView->setDirection(eng::ScrollDirection::Vertical);
    m_pScrollView->setPosition(eng::Point(kViewX, kViewY));
    addChild(m_pScrollView);
  }
  m_pScrollView->setContentSize(eng::Size(VIEW_WIDTH, height));
}

// Selects the row at the index (none when there is no such row) and scrolls to the offset: the
// top of the list for the first row, else the offset kept within the list.
void CQuestsLayer::restoreSelection(int index, int offsetY, float height) {
  const int count = static_cast<int>(m_pQuestButtons.size());
  m_nSelectedIndex = std::max(0, index);
  // Also the path of an empty list: index 0 with 0 rows is out of range. The id is set to 0 so
  // that a later rebuild does not look for a quest that was not chosen.
  if (m_nSelectedIndex >= count) {
    setQuestInfoVisible(false);
    m_pSelectedQuest = nullptr;
    m_nSelectedQuestId = 0;
    m_nSelectedIndex = 0;
    if (m_pScrollView) m_pScrollView->setContentOffset(eng::Point(0, VIEW_HEIGHT - height), false);
    return;
  }
  onQuestClicked(m_pQuestButtons[static_cast<size_t>(m_nSelectedIndex)]);
  // The offset at which the first row is seen; 0 shows the end of the list. With a view of 200 and
  // a list of 500 the top is -300, so an offset of -350 becomes -300 and one of 40 becomes 0.
  const int top = static_cast<int>(VIEW_HEIGHT - height);
  m_nOffsetY = m_nSelectedIndex == 0 ? top : std::max(top, std::min(offsetY, 0));
  m_pScrollView->setContentOffset(eng::Point(0, static_cast<float>(m_nOffsetY)), false);
}

// A null row only clears the highlights; the selected row, index, id and panel stay as they were.
void CQuestsLayer::onQuestClicked(CMyQuestButtonLayer* row) {
  for (CMyQuestButtonLayer* each : m_pQuestButtons) each->setSelected(false);
  if (!row) return;
  row->setSelected(true);
  m_pSelectedQuest = row;
  m_nSelectedIndex = row->getTag();
  // The id is what finds the quest again after a rebuild, when its index may have moved.
  m_nSelectedQuestId = row->getQuestInfo() ? row->getQuestInfo()->questId : 0;
  updateQuestInfo(row->getQuestInfo());
}

// ---- tabs ----

void CQuestsLayer::selectTab(CConstants::QUEST_TYPE kind) {
  // Pairs each tab with its title image, as both must change their look together.
  const struct {
    CConstants::QUEST_TYPE kind;
    eng::MenuItemImage* tab;
    eng::MenuItemImage* title;
  } tabs[] = {{CConstants::QUEST_TYPE_NORMAL, m_mNormalQuests, m_mNormalQuestsLabel},
              {CConstants::QUEST_TYPE_DAILY, m_mDailyQuests, m_mDailyQuestsLabel},
              {CConstants::QUEST_TYPE_OTHER, m_mFestQuests, m_mFestQuestsLabel}};
  for (const auto& each : tabs) {
    // A disabled tab keeps its look, and so does its title; this is the case for the festival tab,
    // disabled in onNodeLoaded.
    if (!each.tab || !each.tab->isEnabled()) continue;
    for (eng::MenuItemImage* item : {each.tab, each.title}) {
      if (!item) continue;
      if (each.kind == kind)
        item->selected();
      else
        item->unselected();
    }
  }
  // Reset before the rebuild, which would otherwise select the row index and offset of the tab
  // just left.
  m_nOffsetY = 0;
  m_nSelectedIndex = 0;
  // Hidden first because the rebuild shows the panel only when a row is selected and its quest can
  // be shown.
  setQuestInfoVisible(false);
  updateQuestList(kind);
}

void CQuestsLayer::normalQuestsCallback(eng::Ref*) { selectTab(CConstants::QUEST_TYPE_NORMAL); }
void CQuestsLayer::dailyQuestsCallback(eng::Ref*) { selectTab(CConstants::QUEST_TYPE_DAILY); }
void CQuestsLayer::festQuestCallback(eng::Ref*) { selectTab(CConstants::QUEST_TYPE_OTHER); }

// ---- the detail panel ----

std::vector<eng::Node*> CQuestsLayer::questInfoNodes() const {
  // The fourth reward slot is left out on purpose: setQuestInfoVisible hides it apart from these.
  // Entries may be null.
  return {m_sIconBg,           m_sFirstRewardBg,     m_sSecondRewardBg,   m_sThirdRewardBg, m_sGetRewardLabel,
          m_mGetReward,        m_lName,              m_lTarget,           m_lSchedule,      m_lDescription,
          m_lFightTarget,      m_lScene,             m_lFirstRewardLabel, m_lSecondRewardLabel,
          m_lThirdRewardLabel, m_sNpc,               m_sRewardIcons[0],   m_sRewardIcons[1], m_sRewardIcons[2]};
}

void CQuestsLayer::setQuestInfoVisible(bool visible) {
  // Showing brings back the claim button and three reward slots whatever the quest, so callers
  // hide what does not apply afterwards.
  for (eng::Node* node : questInfoNodes()) show(node, visible);
  // The fourth reward slot is never used.
  for (eng::Node* node : {static_cast<eng::Node*>(m_sFourthRewardBg), static_cast<eng::Node*>(m_lFourthRewardLabel),
                          static_cast<eng::Node*>(m_sRewardIcons[3])})
    show(node, false);
}

void CQuestsLayer::updateQuestInfo(_PlayerQuest* quest) {
  const _PlayerInfo* player = CPbModel::sharedPbModel()->player();
  // Leaves the panel untouched, still showing what it showed before.
  if (!quest || !player) return;
  switch (CTools::getQuestType(quest->questId)) {
    case CConstants::QUEST_TYPE_NORMAL: showMainQuest(*player, *quest); break;
    case CConstants::QUEST_TYPE_DAILY: showDailyQuest(*player, *quest); break;
    default: break;
  }
}

void CQuestsLayer::showNpc(int npcId) {
  const _NpcDataCfg* giver = CConfig::sharedConfig()->getNpcDataCfg(static_cast<unsigned>(npcId));
  // Stays empty when the giver has no row or its image name fails the check. showPicture is called
  // even then, so that a missing picture is dealt with there.
  std::string path;
  if (!giver)
    CItemLook::logMissingRow("NpcData", npcId, "CQuestsLayer::updateQuestInfo");
  else if (CTools::checkResName(giver->image, true, "CQuestsLayer::updateQuestInfo"))
    path = std::string(CConfig::FOLDER_NPC) + giver->image + CConstants::EXT_PNG;
  CItemLook::showPicture(m_sNpc, path);
}

// A null frame leaves the icon alone, for a picture the caller has already set, as showMainQuest
// does for the item. The slot is not checked and must be from 0 to REWARD_SLOTS - 1.
void CQuestsLayer::showReward(int slot, const char* frame, const std::string& label) {
  eng::SpriteNode* icon = m_sRewardIcons[slot];
  if (icon && frame) icon->setDisplayFrame(eng::FrameCache::get()->frame(frame));
  eng::Label* labels[REWARD_SLOTS] = {m_lFirstRewardLabel, m_lSecondRewardLabel, m_lThirdRewardLabel,
                                      m_lFourthRewardLabel};
  if (labels[slot]) labels[slot]->setString(label);
}

void CQuestsLayer::showCommon(const QuestTexts& texts, bool claimable) {
  showNpc(texts.npcId);
  if (m_lName) m_lName->setString(texts.name);
  if (m_lDescription) m_lDescription->setString(texts.description);
  // Set before the target label, whose position is worked out from the width of this text. With
  // the progress at x 300 and 40 wide, the target goes to x 260.
  if (m_lSchedule)
    m_lSchedule->setString("(" + std::to_string(texts.progress) + "/" + std::to_string(texts.target) + ")");
  if (m_lTarget) {
    m_lTarget->setString(CTools::formatString("questTarget", texts.targetText.c_str()));
    // The target text ends where the progress begins.
    if (m_lSchedule)
      m_lTarget->setPosition(eng::Point(m_lSchedule->getPosition().x - m_lSchedule->getContentSize().width,
                                        m_lTarget->getPosition().y));
  }
  // The order matters: this shows the claim button too, and the next two lines then hide it again
  // for a quest that cannot be claimed.
  setQuestInfoVisible(true);
  show(m_mGetReward.get(), claimable);
  show(m_sGetRewardLabel.get(), claimable);
}

void CQuestsLayer::showMainQuest(const _PlayerInfo& player, const _PlayerQuest& quest) {
  const _NomalTaskCfg* row = CMyQuestButtonLayer::mainRow(quest.questId, "CQuestsLayer::updateQuestInfo");
  // With no config row there is nothing to show, and hiding the panel keeps the former quest's
  // texts from standing under this one.
  if (!row) return setQuestInfoVisible(false);
  const CConfig* config = CConfig::sharedConfig();
  const _SceneInformationCfg* scene =
      row->targetSceneId != 0 ? config->getSceneInformationCfg(static_cast<unsigned>(row->targetSceneId)) : nullptr;
  // Set to an empty text when there is no scene, since the label is shown again for each quest and
  // would still carry the last one's.
  if (m_lScene) m_lScene->setString(scene ? CTools::formatString("targetScene", scene->name.c_str()) : "");
  if (m_lFightTarget)
    m_lFightTarget->setString(row->fightTarget.empty() ? ""
                                                       : CTools::formatString("questFightTarget", row->fightTarget.c_str()));
  const _ItemLook goods = CItemLook::of(CConstants::ITEM_TYPE_GOODS, row->rewardItemId);
  // The item picture is set directly, so showReward gets no frame for slot 0; coins and exp use
  // fixed frames.
  CItemLook::showPicture(m_sRewardIcons[0], goods.picture);
  showReward(0, nullptr, amount(goods.name, row->rewardItemCount));
  showReward(1, "reward_coin_icon.png", amount(text("coin"), row->rewardMoney));
  showReward(2, "reward_exp_icon.png", amount(text("exp"), row->rewardExp));
  showCommon({row->npcId, row->name, row->description, row->targetText, CQuestRules::shownProgress(player, quest),
              row->targetCount},
             CQuestRules::isClaimable(player, quest));
}

void CQuestsLayer::showDailyQuest(const _PlayerInfo& player, const _PlayerQuest& quest) {
  const _EveryDayTaskCfg* row = CMyQuestButtonLayer::dailyRow(quest.questId, "CQuestsLayer::updateQuestInfo");
  if (!row) return setQuestInfoVisible(false);
  // These two are main-quest texts. They are emptied, not hidden, because showCommon makes both
  // labels visible.
  for (eng::Label* label : {m_lScene.get(), m_lFightTarget.get()})
    if (label) label->setString("");
  showReward(0, row->rewardIngots > kIngotsBigAbove ? "ingots_icon_big.png" : "ingots_icon_small.png",
             amount(text("ingot"), row->rewardIngots));
  // Has to run before the loop below: it shows three reward slots, and the loop then hides the
  // second and third.
  showCommon({row->npcId, row->name, row->description, row->targetText, CQuestRules::shownProgress(player, quest),
              row->targetCount},
             CQuestRules::isClaimable(player, quest));
  // Only the first reward slot is used.
  for (eng::Node* node : {static_cast<eng::Node*>(m_sSecondRewardBg), static_cast<eng::Node*>(m_sThirdRewardBg),
                          static_cast<eng::Node*>(m_lSecondRewardLabel), static_cast<eng::Node*>(m_lThirdRewardLabel),
                          static_cast<eng::Node*>(m_sRewardIcons[1]), static_cast<eng::Node*>(m_sRewardIcons[2])})
    show(node, false);
}

// ---- entering and the guide ----

void CQuestsLayer::onEnter() {
  eng::Layer::onEnter();
  // The time-out gives up what the spinner waited for: its late answer changes nothing.
  m_popups.givesUp(m_claims);
  CTools::scaleChild(this);
  // Repeated although onNodeLoaded sets it too: onExit gives the connection up when another scene
  // covers this one, and on the way back only onEnter runs.
  CProtocolClient::sharedProtocolClient()->setObserver(this);
  if (guideId() != GUIDE_QUESTS) return;
  // Marks two places on the screen with pulsing frames and leaves the return button as the one to
  // press.
  if (guideStep() == GUIDE_STEP_RETURN) {
    const float f = eng::Director::get()->relativeScaleFactor();
    const struct {
      eng::Point at;
      float scaleX, scaleY;
    } frames[] = {{eng::Point(400, 235), f * 1.1f, 1.0f}, {eng::Point(400, 157), 1.0f, f * 1.3f}};
    for (const auto& each : frames) {
      eng::SpriteNode* frame = eng::SpriteNode::createWithFrameName("guide_frame1.png");
      frame->setPosition(each.at);
      frame->setScaleX(each.scaleX);
      frame->setScaleY(each.scaleY);
      // Without the animation the frame is still added and stands still.
      if (eng::Action* animation = CAnimateFactory::getAnimateByName("guide_frame")) frame->runAction(animation);
      addChild(frame);
    }
    CTools::enableMenuItemExcept(m_mMenu, m_pMiiReturn, false);
    // The sign comes a second later; cfDelayShowGuideSign reads the step again then.
    scheduleOnce(ENG_SEL(CQuestsLayer::cfDelayShowGuideSign), 1.0f);
  } else if (guideStep() == GUIDE_STEP_CLAIM) {
    CTools::enableMenuItemExcept(m_mMenu, m_mGetReward, false);
    scheduleOnce(ENG_SEL(CQuestsLayer::cfDelayShowGuideSign), 1.0f);
  }
}

void CQuestsLayer::onExit() {
  CProtocolClient* client = CProtocolClient::sharedProtocolClient();
  // Another screen may already have registered itself before this one leaves; clearing without the
  // check would cut that screen off.
  if (client->getObserver() == this) client->setObserver(nullptr);
  eng::Layer::onExit();
}

void CQuestsLayer::cfDelayShowGuideSign(float) {
  // The sign is made once and only placed again on later entries.
  if (!m_pGuideSign) {
    m_pGuideSign = CGuideSign::create();
    if (!m_pGuideSign) return;
    addChild(m_pGuideSign);
  }
  if (guideStep() == GUIDE_STEP_RETURN && m_pMiiReturn) {
    // Turned half round for the return button only; at the claim button its rotation is not
    // touched.
    m_pGuideSign->setRotation(180);
    m_pGuideSign->setPosition(m_pMiiReturn->getPosition());
  } else if (guideStep() == GUIDE_STEP_CLAIM && m_mGetReward) {
    m_pGuideSign->setPosition(m_mGetReward->getPosition());
  }
}

// ---- scene-file hooks ----

CQuestsLayer::Callbacks CQuestsLayer::callbacks() {
  // Filled by position, so the order must match the fields of Callbacks: the daily tab stands
  // before the normal one. A swap would compile and connect the wrong buttons.
  return {ENG_SEL(CQuestsLayer::dailyQuestsCallback), ENG_SEL(CQuestsLayer::normalQuestsCallback),
          ENG_SEL(CQuestsLayer::festQuestCallback),   ENG_SEL(CQuestsLayer::getRewardCallback),
          ENG_SEL(CQuestsLayer::returnCallback),      ENG_SEL(CQuestsLayer::helpCallback)};
}

// Each string is the name looked up in the scene file, so renaming a member here needs its string
// to stay as that file has it. The giver's picture and the reward icons are missing on purpose, as
// onNodeLoaded makes them.
void CQuestsLayer::bindMembers(eng::MemberBinder& binder) {
  binder.bind("m_mMenu", m_mMenu, __LINE__);
  binder.bind("m_pMiiReturn", m_pMiiReturn, __LINE__);
  binder.bind("m_mNormalQuests", m_mNormalQuests, __LINE__);
  binder.bind("m_mDailyQuests", m_mDailyQuests, __LINE__);
  binder.bind("m_mFestQuests", m_mFestQuests, __LINE__);
  binder.bind("m_mNormalQuestsLabel", m_mNormalQuestsLabel, __LINE__);
  binder.bind("m_mDailyQuestsLabel", m_mDailyQuestsLabel, __LINE__);
  binder.bind("m_mFestQuestsLabel", m_mFestQuestsLabel, __LINE__);
  binder.bind("m_mGetReward", m_mGetReward, __LINE__);
  binder.bind("m_sIconBg", m_sIconBg, __LINE__);
  binder.bind("m_sFirstRewardBg", m_sFirstRewardBg, __LINE__);
  binder.bind("m_sSecondRewardBg", m_sSecondRewardBg, __LINE__);
  binder.bind("m_sThirdRewardBg", m_sThirdRewardBg, __LINE__);
  binder.bind("m_sFourthRewardBg", m_sFourthRewardBg, __LINE__);
  binder.bind("m_sGetRewardLabel", m_sGetRewardLabel, __LINE__);
  binder.bind("m_lName", m_lName, __LINE__);
  binder.bind("m_lTarget", m_lTarget, __LINE__);
  binder.bind("m_lSchedule", m_lSchedule, __LINE__);
  binder.bind("m_lDescription", m_lDescription, __LINE__);
  binder.bind("m_lScene", m_lScene, __LINE__);
  binder.bind("m_lFirstRewardLabel", m_lFirstRewardLabel, __LINE__);
  binder.bind("m_lSecondRewardLabel", m_lSecondRewardLabel, __LINE__);
  binder.bind("m_lThirdRewardLabel", m_lThirdRewardLabel, __LINE__);
  binder.bind("m_lFourthRewardLabel", m_lFourthRewardLabel, __LINE__);
  binder.bind("m_lFightTarget", m_lFightTarget, __LINE__);
}

void CQuestsLayer::onNodeLoaded(eng::Node*, eng::NodeLoader*) {
  if (!isWellFormed()) return;  // not opened: its openers drop it
  CProtocolClient::sharedProtocolClient()->setObserver(this);
  // Undone in the destructor and not in onExit, so new records still reach the list while another
  // scene covers this one.
  CPbModel::sharedPbModel()->addPlayerRecordListener(this);
  eng::FrameCache::get()->addSheet(SHEET);
  // The festival tab cannot be opened.
  for (eng::MenuItemImage* item : {m_mFestQuests.get(), m_mFestQuestsLabel.get()})
    if (item) item->setEnabled(false);
  // Made before the first updateQuestList below, which selects a row and so sets this picture.
  m_sNpc = eng::SpriteNode::create();
  m_sNpc->setAnchorPoint(eng::Point(0.5f, 0.5f));
  m_sNpc->setPosition(m_ptNpc);
  m_sNpc->setVisible(false);
  addChild(m_sNpc);
  for (int slot = 0; slot < REWARD_SLOTS; ++slot) {
    eng::SpriteNode* icon = eng::SpriteNode::create();
    icon->setAnchorPoint(eng::Point(0.5f, 0.5f));
    icon->setScale(kRewardScale);
    // Hidden until a quest is shown; the fourth icon is made as well but stays hidden.
    icon->setVisible(false);
    icon->setPosition(m_ptRewards[slot]);
    addChild(icon);
    m_sRewardIcons[slot] = icon;
  }
  setQuestInfoVisible(false);
  for (eng::MenuItemImage* item : {m_mNormalQuests.get(), m_mNormalQuestsLabel.get()})
    if (item) item->selected();
  // Comes last, because selecting the first row writes to the labels, pictures and icons prepared
  // above. With no main quests the panel stays hidden.
  updateQuestList(CConstants::QUEST_TYPE_NORMAL);
}
