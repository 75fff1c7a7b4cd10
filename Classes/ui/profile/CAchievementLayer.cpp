/*
 * Lists achievements by category and credits a claimed reward to the local player record. Choosing
 * a category cell rebuilds the rows from the config table joined with the player's statuses; a
 * row's claim sends a request whose ticket is kept until the reply. update() queues replies and a
 * scheduled cfUpdate() handles them: finishClaim() turns the ticket back into an achievement id,
 * and creditClaim() changes the player and the row in view. onNodeLoaded() builds both lists, and
 * replies reach the screen while it is the protocol client's observer, set in onEnter() and
 * cleared in onExit().
 */
#include "CAchievementLayer.h"

#include <algorithm>

#include "CConfig.h"
#include "CHelpLayer.h"
#include "CItemLook.h"
#include "CMyAchieveButtonLayer.h"
#include "CMyAchieveItemButtonLayer.h"
#include "CNotifyLayer.h"
#include "CProtocolClient.h"
#include "CStatMath.h"
#include "CTools.h"
#include "ConfigRows.h"

namespace pb = com::brisvale::vesko::zav::protocol;

namespace {
const eng::Point kCategoryViewAt(40, 48);
const eng::Point kItemViewAt(225, 48);
const float kCategoryX = 6.0f;

// The achievement ids of each category, in order: first id and count.
const CAchievementLayer::Range kRanges[CMyAchieveButtonLayer::CATEGORIES] = {
    {1, 14}, {15, 12}, {27, 9}, {36, 13}, {49, 8}, {57, 17}, {74, 13}, {87, 15}, {102, 12}, {114, 8}};

using uikit::tips;

// A missing table row is logged and returned as null; the list still builds a row for that id and
// passes the null on.
const _AchievementDataCfg* tableRow(int achievementId) {
  const _AchievementDataCfg* row = CConfig::sharedConfig()->getAchievementDataCfg(static_cast<unsigned>(achievementId));
  if (!row) CItemLook::logMissingRow("AchievementData", achievementId, "CAchievementLayer", "achievement");
  return row;
}
}  // namespace

CAchievementLayer::CAchievementLayer() = default;

CAchievementLayer::~CAchievementLayer() {
  // existing() may give null, and then there is nothing to unregister from. Otherwise the listener
  // added in onNodeLoaded() must go, or the model would keep a pointer to a destroyed screen.
  if (CPbModel* model = CPbModel::existing()) model->removePlayerRecordListener(this);
}

CAchievementLayer::Range CAchievementLayer::rangeOf(int category) {
  // The test keeps category - 1 inside the table. The ranges follow one another without gaps from
  // 1 to 121, so changing one count shifts the first id of the categories after it. For example,
  // category 3 gives {27, 9}, ids 27 to 35, and category 4 starts at 36.
  if (category < 1 || category > CMyAchieveButtonLayer::CATEGORIES) return {0, 0};
  return kRanges[category - 1];
}

void CAchievementLayer::setMenuEnable(bool enable) {
  // The null tests let this run before the menu is bound or the first listing has made the scroll
  // view.
  if (m_mMenu) m_mMenu->setEnabled(enable);
  if (m_pItemScrollView) m_pItemScrollView->setTouchEnabled(enable);
}

// ---- the lists ----

void CAchievementLayer::buildCategories() {
  if (!m_pCategoryContainer) m_pCategoryContainer = eng::Layer::create();
  m_pCategoryContainer->removeAllChildrenWithCleanup(true);
  // These are raw pointers to the children just removed, so both must be emptied together.
  m_pCategoryButtons.clear();
  const int count = CMyAchieveButtonLayer::CATEGORIES;
  // Ten cells of 35 make 350, twice the 175 of the view; the maximum keeps the content from being
  // shorter than the view.
  const float height = std::max(CATEGORY_VIEW_HEIGHT, CATEGORY_STEP * static_cast<float>(count));
  for (int i = 0; i < count; ++i) {
    CMyAchieveButtonLayer* cell = CMyAchieveButtonLayer::layer(this, true, i + 1);
    if (!cell) continue;
    cell->setAnchorPoint(eng::Point(0, 0));
    // y grows upwards, so the index is reversed: category 1 sits at 9 * 35 = 315 and category 10
    // at 0. A cell that could not be created leaves its slot empty.
    cell->setPosition(eng::Point(kCategoryX, static_cast<float>(count - 1 - i) * CATEGORY_STEP));
    m_pCategoryContainer->addChild(cell);
    m_pCategoryButtons.push_back(cell);
  }
  m_pCategoryContainer->setAnchorPoint(eng::Point(0, 0));
  m_pCategoryContainer->setPosition(eng::Point(0, 0));
  m_pCategoryContainer->setContentSize(eng::Size(CATEGORY_VIEW_WIDTH, height));
  if (!m_pCategoryScrollView) {
    m_pCategoryScrollView =
        eng::ScrollView::create(eng::Size(CATEGORY_VIEW_WIDTH, CATEGORY_VIEW_HEIGHT), m_pCategoryContainer);
    // 175 - 350 = -175 brings the top of the content into view. It is set at creation, so building
    // the cells again would not move the scroll position.
    m_pCategoryScrollView->setContentOffset(eng::Point(0, CATEGORY_VIEW_HEIGHT - height), false);
    m_pCategoryScrollView->setDirection(eng::ScrollDirection::Vertical);
    m_pCategoryScrollView->setPosition(kCategoryViewAt);
    addChild(m_pCategoryScrollView);
  }
  m_pCategoryScrollView->setContentSize(eng::Size(CATEGORY_VIEW_WIDTH, height));
}

void CAchievementLayer::updateAchieveItemLayer(CMyAchieveButtonLayer* category) {
  const _PlayerInfo* player = CPbModel::sharedPbModel()->player();
  // The statuses as they stand now; the rows keep only ids and table rows.
  const std::vector<pb::PBPlayerAchievement> held = player ? player->achievements : std::vector<pb::PBPlayerAchievement>();
  if (!m_pItemContainer) m_pItemContainer = eng::Layer::create();
  m_pItemContainer->removeAllChildrenWithCleanup(true);
  m_pItemButtons.clear();
  // A null category becomes 0, whose range is empty, so the list is cleared and no row is made.
  const Range range = rangeOf(category ? category->getAchievementType() : 0);
  // Category 1 has 14 rows, so its height is 14 * 60 = 840; its first row then stands at 13 * 60 =
  // 780 and its last at 0.
  const float height = range.count > 0 ? std::max(VIEW_HEIGHT, ROW_STEP * static_cast<float>(range.count)) : 0.0f;
  for (int i = 0; i < range.count; ++i) {
    const int id = range.first + i;
    CMyAchieveItemButtonLayer* row = CMyAchieveItemButtonLayer::layer(this, id, tableRow(id));
    if (!row) continue;
    row->setAnchorPoint(eng::Point(0, 0));
    row->setPosition(eng::Point(ROW_X, static_cast<float>(range.count - 1 - i) * ROW_STEP));
    m_pItemContainer->addChild(row);
    m_pItemButtons.push_back(row);
    // The player's records are searched by id. An achievement without a record keeps the look its
    // row was built with.
    auto record = std::find_if(held.begin(), held.end(),
                               [id](const pb::PBPlayerAchievement& a) { return a.achievementid() == id; });
    if (record != held.end()) row->updateAchievementStatus(record->status());
  }
  m_pItemContainer->setAnchorPoint(eng::Point(0, 0));
  m_pItemContainer->setPosition(eng::Point(0, 0));
  m_pItemContainer->setContentSize(eng::Size(VIEW_WIDTH, height));
  if (!m_pItemScrollView) {
    m_pItemScrollView = eng::ScrollView::create(eng::Size(VIEW_WIDTH, VIEW_HEIGHT), m_pItemContainer);
    m_pItemScrollView->setDirection(eng::ScrollDirection::Vertical);
    m_pItemScrollView->setPosition(kItemViewAt);
    addChild(m_pItemScrollView);
  }
  // Every listing shows the top of the list.
  m_pItemScrollView->setContentOffset(eng::Point(0, VIEW_HEIGHT - height), false);
  m_pItemScrollView->setContentSize(eng::Size(VIEW_WIDTH, height));
}

void CAchievementLayer::onAchieveSelected(CMyAchieveButtonLayer* category) {
  // The old look is cleared before the null test, so a null category unmarks the cells but leaves
  // the remembered category and its rows alone.
  for (CMyAchieveButtonLayer* each : m_pCategoryButtons) each->setAchieveSelected(false);
  if (!category) return;
  category->setAchieveSelected(true);
  m_pSelectedCategory = category;
  updateAchieveItemLayer(category);
}

CMyAchieveItemButtonLayer* CAchievementLayer::rowOf(int achievementId) const {
  for (CMyAchieveItemButtonLayer* row : m_pItemButtons)
    if (row->getAchievementId() == achievementId) return row;
  return nullptr;
}

// ---- claiming ----

void CAchievementLayer::onGetRewardClicked(CMyAchieveItemButtonLayer* row) {
  if (!row) return;
  // newest() is dereferenced in the log, which is sound because claimPending() has just shown that
  // a claim is kept.
  if (claimPending()) {
    eng::log("CAchievementLayer::onGetRewardClicked  the claim of achievement %d is unanswered, not sending another",
             *m_claimIds.newest());
    return;
  }
  const int achievementId = row->getAchievementId();
  // Room for a ticket is checked before the request goes out, because a claim sent without a kept
  // ticket could not be matched to its answer.
  if (!CRequestTickets<int>::roomFor("CAchievementLayer")) return;
  // The ticket of the request is stored with the achievement id. If it is not kept, the menu stays
  // enabled and no spinner appears.
  if (!m_claimIds.keep(CProtocolClient::sharedProtocolClient()->achievementManage(achievementId), achievementId))
    return;
  setMenuEnable(false);
  m_popups.showSpinner();
}

void CAchievementLayer::update(PBResponseCode code, PBPayloadType payloadType) {
  // The reply is queued, not handled inside the client's call. Several may gather before
  // cfUpdate() runs; it takes them all in one loop.
  m_replies.push(payloadType, code);
  scheduleOnce(ENG_SEL(CAchievementLayer::cfUpdate), 0);
}

void CAchievementLayer::notify(int code) {
  if (code == pb::ACHIEVEMENT_NOTIFICATION) {
    scheduleOnce(ENG_SEL(CAchievementLayer::cfDelayUpdateAchieveItem), 0);
    return;
  }
  // A claim sent on a connection that ended is never answered.
  m_claimIds.onConnectionEvent(code);
  // With no claim left to wait for, the spinner has no reason to stay. While a claim survives the
  // event, it remains.
  if (m_claimIds.empty() && m_popups.spinnerShown()) m_popups.removeSpinner();
}

void CAchievementLayer::cfUpdate(float) {
  for (const CReplyInbox::Reply& reply : m_replies.take()) finishClaim(reply);
}

void CAchievementLayer::cfDelayUpdateAchieveItem(float) { updateAchieveItemLayer(m_pSelectedCategory); }

void CAchievementLayer::onPlayerRecordReplaced() { updateAchieveItemLayer(m_pSelectedCategory); }

void CAchievementLayer::finishClaim(const CReplyInbox::Reply& reply) {
  // A bad-request reply passes this filter too, since it may be the answer to a claim; the ticket
  // decides whether it is.
  if (reply.payloadType != pb::RECEIVE_ACHIEVEMENT_REWARD_MAIL_RESPONSE && reply.payloadType != pb::BAD_REQUEST_RESPONSE)
    return;
  // Only the answer to a claim still waited for (its ticket) credits.
  const std::optional<int> asked = m_claimIds.take(reply.ticket);
  if (!asked) {
    eng::log("CAchievementLayer::cfUpdate  reply %d (code %d) answers no claim", reply.payloadType, reply.code);
    return;
  }
  const int achievementId = *asked;
  if (m_popups.spinnerShown()) m_popups.removeSpinner();
  // The spinner goes and the menu returns before the outcome is looked at, so a refused claim
  // leaves the screen usable as well.
  setMenuEnable(true);
  if (reply.payloadType == pb::BAD_REQUEST_RESPONSE) return tips("badRequest");
  if (reply.code != pb::OK) return tips("achieveGetRewardFail");
  tips("achieveGetRewardSuccess");
  creditClaim(achievementId);
}

// The reward is the table's, credited once: an achievement already rewarded adds nothing.
void CAchievementLayer::creditClaim(int achievementId) {
  _PlayerInfo* player = CPbModel::sharedPbModel()->player();
  if (!player) return;
  const _AchievementDataCfg* row =
      CConfig::sharedConfig()->getAchievementDataCfg(static_cast<unsigned>(achievementId));
  // The record is changed in place, so a later rebuild of the rows also shows the achievement as
  // rewarded. Without a table row the status still changes but no knowledge is added.
  for (pb::PBPlayerAchievement& record : player->achievements) {
    if (record.achievementid() != achievementId) continue;
    if (record.status() != pb::REWARDED) {
      if (row) player->knowledge = statmath::addSaturated(player->knowledge, row->rewardKnowledge);
      record.set_status(pb::REWARDED);
    }
    // rowOf() gives null when another category is listed by now; the credit above does not depend
    // on it.
    if (CMyAchieveItemButtonLayer* shown = rowOf(achievementId)) shown->updateAchievementStatus(record.status());
  }
}

// ---- buttons ----

void CAchievementLayer::returnCallback(eng::Ref*) { eng::Director::get()->popScene(); }

void CAchievementLayer::helpCallback(eng::Ref* sender) {
  auto* button = dynamic_cast<eng::Node*>(sender);
  // The button's tag selects the help shown; a sender that is not a node gives 0.
  CHelpLayer::createLayer(button ? button->getTag() : 0);
}

// ---- entering and the scene-file hooks ----

void CAchievementLayer::onEnter() {
  eng::Layer::onEnter();
  // The time-out gives up what the spinner waited for: its late answer changes nothing.
  m_popups.givesUp(m_claimIds);
  CTools::scaleChild(this);
  CProtocolClient::sharedProtocolClient()->setObserver(this);
}

void CAchievementLayer::onExit() {
  CProtocolClient* client = CProtocolClient::sharedProtocolClient();
  // Another observer may have been set since onEnter(), and clearing it here would cut that one
  // off from its replies.
  if (client->getObserver() == this) client->setObserver(nullptr);
  eng::Layer::onExit();
}

CAchievementLayer::Callbacks CAchievementLayer::callbacks() {
  return {ENG_SEL(CAchievementLayer::returnCallback), ENG_SEL(CAchievementLayer::helpCallback)};
}

void CAchievementLayer::bindMembers(eng::MemberBinder& binder) { binder.bind("m_mMenu", m_mMenu, __LINE__); }

void CAchievementLayer::onNodeLoaded(eng::Node*, eng::NodeLoader*) {
  if (!isWellFormed()) return;  // not opened: its openers drop it
  eng::FrameCache::get()->addSheet(SHEET);
  CPbModel::sharedPbModel()->addPlayerRecordListener(this);
  buildCategories();
  // The first category is listed without a cell taking the selected look.
  m_pSelectedCategory = m_pCategoryButtons.empty() ? nullptr : m_pCategoryButtons.front();
  updateAchieveItemLayer(m_pSelectedCategory);
}
