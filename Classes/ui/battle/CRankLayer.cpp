/*
 * Shows one of five rankings at a time, building rows from the lists in the shared model and
 * asking the server when the model holds none. Choosing a tab leads to buildTab() or to ask(),
 * which keeps the request's ticket with its tab and puts up the spinner. The answer enters through
 * update(), waits in a queue, and cfUpdate() matches its ticket to a tab before buildTab() reads
 * the model. The kTabs table ties each tab to its operation, model slot, answer type and row
 * maker, so one path serves them all. Connection events run from notify() to cfNotify(), which
 * takes the spinner down.
 */
#include "CRankLayer.h"

#include <algorithm>

#include "CConfig.h"
#include "CProtocolClient.h"
#include "CRankItemLayer.h"
#include "CTools.h"

namespace pb = com::brisvale::vesko::zav::protocol;

namespace {
const eng::Point kViewPos(60, 48);

using uikit::text;

template <class TItem>
const std::vector<TItem*>* listOf(const void* held) {
  // The model hands its lists out untyped and this cast checks nothing, so TItem must be the type
  // stored in the slot.
  return static_cast<const std::vector<TItem*>*>(held);
}

template <class TItem>
size_t heldCount(const void* held) {
  // A slot with no list counts as 0, the same as an empty list.
  return held ? listOf<TItem>(held)->size() : 0;
}

// One row per entry of the held list, at most CRankLayer::ROWS_MAX of them; rank i + 1 for row i.
template <class TItem, class TMake>
std::vector<eng::Node*> rowsFrom(const void* held, const char* ranking, TMake make) {
  std::vector<eng::Node*> out;
  if (!held) return out;
  const std::vector<TItem*>& list = *listOf<TItem>(held);
  if (list.size() > static_cast<size_t>(CRankLayer::ROWS_MAX))
    eng::log("CRankLayer  the %s ranking holds %zu rows, showing the first %d", ranking, list.size(),
             CRankLayer::ROWS_MAX);
  for (const TItem* item : list) {
    // The limit counts rows made, not entries read, so null entries do not use it up.
    if (out.size() >= static_cast<size_t>(CRankLayer::ROWS_MAX)) break;
    if (!item) continue;
    // Taken from the rows made so far, so a skipped entry leaves no gap: for A, null, B the rows
    // get indexes 0 and 1 and ranks 1 and 2.
    const int index = static_cast<int>(out.size());
    if (eng::Node* row = make(index, *item)) out.push_back(row);
  }
  return out;
}

std::vector<eng::Node*> arenaRows(eng::Node* owner, const void* held) {
  return rowsFrom<_RankItemArena>(held, "arena", [owner](int i, const _RankItemArena& r) {
    return CRankItemArenaLayer::layer(owner, i, i + 1, r.nickname.c_str(), r.level, r.scores,
                                      r.currentArenaSeasonWins, r.currentArenaSeasonLoses);
  });
}

std::vector<eng::Node*> levelRows(eng::Node* owner, const void* held) {
  return rowsFrom<_RankItemLevel>(held, "level", [owner](int i, const _RankItemLevel& r) {
    return CRankItemLevelLayer::layer(owner, i, i + 1, r.nickname.c_str(), r.level, r.scores,
                                      r.currentArenaSeasonWins, r.currentArenaSeasonLoses);
  });
}

std::vector<eng::Node*> wealthRows(eng::Node* owner, const void* held) {
  return rowsFrom<_RankItemWealth>(held, "wealth", [owner](int i, const _RankItemWealth& r) {
    return CRankItemWealthLayer::layer(owner, i, i + 1, r.nickname.c_str(), r.level, r.ingots);
  });
}

std::vector<eng::Node*> experienceRows(eng::Node* owner, const void* held) {
  return rowsFrom<_RankItemExperience>(held, "experience", [owner](int i, const _RankItemExperience& r) {
    return CRankItemExperienceLayer::layer(owner, i, i + 1, r.nickname.c_str(), r.level, r.knowledges);
  });
}

std::vector<eng::Node*> illustratedRows(eng::Node* owner, const void* held) {
  return rowsFrom<_RankItemIllustrated>(held, "handbook", [owner](int i, const _RankItemIllustrated& r) {
    return CRankItemIllustratedLayer::layer(owner, i, i + 1, r.nickname.c_str(), r.level, r.illustrations);
  });
}

// What each tab asks for, where its list is held, the answer that brings it and its rows.
struct TabInfo {
  pb::PBRankingOperation operation;
  // Read by both holdsRows() and buildTab(), so the check and the rows come from the same list.
  CPbModel::Model_Data_Type slot;
  int payloadType;
  // Each slot holds its own item type, so the count and the row maker are functions for that type;
  // both must fit the slot.
  size_t (*held)(const void* list);
  std::vector<eng::Node*> (*rows)(eng::Node* owner, const void* list);
};

// The tab number is the index, so the entries must stay in the order of the Tab enum.
const TabInfo kTabs[CRankLayer::TAB_COUNT] = {
    {pb::GET_ARENA_RANKINGS, CPbModel::MODEL_RANK_ARENA, pb::RANKINGS_ARENA_RESPONSE, heldCount<_RankItemArena>,
     arenaRows},
    {pb::GET_LEVEL_RANKINGS, CPbModel::MODEL_RANK_LEVEL, pb::RANKINGS_LEVEL_RESPONSE, heldCount<_RankItemLevel>,
     levelRows},
    {pb::GET_FURTUNE_RANKINGS, CPbModel::MODEL_RANK_WEALTH, pb::RANKINGS_FURTUNE_RESPONSE,
     heldCount<_RankItemWealth>, wealthRows},
    {pb::GET_KNOWLEDGE_RANKINGS, CPbModel::MODEL_RANK_EXPERIENCE, pb::RANKINGS_KNOWLEDGE_RESPONSE,
     heldCount<_RankItemExperience>, experienceRows},
    {pb::GET_ILLUSTRATION_RANKINGS, CPbModel::MODEL_RANK_ILLUSTRATED, pb::RANKINGS_ILLUSTRATION_RESPONSE,
     heldCount<_RankItemIllustrated>, illustratedRows},
};

int tabOfPayload(int payloadType) {
  for (int tab = 0; tab < CRankLayer::TAB_COUNT; ++tab)
    if (kTabs[tab].payloadType == payloadType) return tab;
  // Payloads that belong to no tab give -1, the bad-request answer among them.
  return -1;
}

}  // namespace

std::vector<eng::Node*> CRankLayer::arenaRows(eng::Node* owner) {
  // The leading colons reach the two-argument function of this file; without them the member of
  // the same name would hide it.
  return ::arenaRows(owner, CPbModel::sharedPbModel()->getData(CPbModel::MODEL_RANK_ARENA));
}

float CRankLayer::rowStep() {
  eng::FrameCache::get()->addSheet(CRankItemLayer::SHEET);
  eng::PictureFrame* bar = eng::FrameCache::get()->frame(CRankItemLayer::BAR_FRAME);
  // A bar 20 high gives a step of 27. With the bar's frame missing only the gap of 7 is left.
  return (bar ? bar->originalSize().height : 0.0f) + ROW_GAP;
}

// ---- tabs ----

void CRankLayer::setMenuEnable(bool enable) {
  if (m_pMenu) m_pMenu->setEnabled(enable);
}

// Sets the look alone: one button selected and one background visible. Parts that are not bound
// are skipped.
void CRankLayer::showTabLook(int tab) {
  for (int each = 0; each < TAB_COUNT; ++each) {
    const auto t = static_cast<size_t>(each);
    if (eng::MenuItemImage* button = m_arrButtons[t]) {
      if (each == tab)
        button->selected();
      else
        button->unselected();
    }
    if (m_arrBackgrounds[t]) m_arrBackgrounds[t]->setVisible(each == tab);
  }
}

void CRankLayer::chooseTab(int tab) {
  // Set before anything is built, because buildTab() shows or hides the scroll view by it.
  m_iShownTab = tab;
  showTabLook(tab);
  for (int each = 0; each < TAB_COUNT; ++each)
    if (eng::ScrollView* scroll = m_views[static_cast<size_t>(each)].scroll) scroll->setVisible(each == tab);
  // A tab with a scroll view is only shown again, neither rebuilt nor asked for.
  if (!isBuilt(tab)) buildOrAsk(tab);
}

void CRankLayer::arenaCallback(eng::Ref*) { chooseTab(TAB_ARENA); }
void CRankLayer::levelCallback(eng::Ref*) { chooseTab(TAB_LEVEL); }
void CRankLayer::wealthCallback(eng::Ref*) { chooseTab(TAB_WEALTH); }
void CRankLayer::experienceCallback(eng::Ref*) { chooseTab(TAB_EXPERIENCE); }
void CRankLayer::illustratedCallback(eng::Ref*) { chooseTab(TAB_ILLUSTRATED); }

void CRankLayer::returnCallback(eng::Ref*) {
  // The menu goes off first, so a second press cannot pop another scene.
  setMenuEnable(false);
  eng::Director::get()->popScene();
}

bool CRankLayer::holdsRows(int tab) const {
  const TabInfo& info = kTabs[tab];
  return info.held(CPbModel::sharedPbModel()->getData(info.slot)) > 0;
}

void CRankLayer::buildOrAsk(int tab) {
  if (holdsRows(tab))
    buildTab(tab);
  else
    ask(tab);
}

// When nothing can be asked now, the tab stays unbuilt, and choosing it again tries again.
void CRankLayer::ask(int tab) {
  // One request at a time: the menus stay off while the spinner is up.
  if (m_popups.spinnerShown() || !CRequestTickets<int>::roomFor("CRankLayer")) return;
  const CRequestLedger::Ticket ticket = CProtocolClient::sharedProtocolClient()->rankOpt(kTabs[tab].operation);
  // The spinner goes up only for a ticket that was kept; the answer to any other could not be
  // matched in cfUpdate() and would not take it down.
  if (!m_asks.keep(ticket, tab)) return;
  m_waitingTicket = ticket;
  m_popups.showSpinner();
}

// ---- rows ----

void CRankLayer::genArenaList() { buildTab(TAB_ARENA); }
// Like its neighbours, rebuilds from the held list without asking, even when the tab is already
// built.
void CRankLayer::genLevelList() { buildTab(TAB_LEVEL); }
void CRankLayer::genWealthList() { buildTab(TAB_WEALTH); }
void CRankLayer::genExperienceList() { buildTab(TAB_EXPERIENCE); }
void CRankLayer::genIllustratedList() { buildTab(TAB_ILLUSTRATED); }

// Also serves a rebuild: container and scroll view are kept and only the rows are replaced. A
// missing or empty list still gets its scroll view, so the tab counts as built and is not asked
// for again by this screen.
void CRankLayer::buildTab(int tab) {
  TabView& view = m_views[static_cast<size_t>(tab)];
  const TabInfo& info = kTabs[tab];
  if (!view.container) {
    view.container = eng::Layer::create();
  }
  // The old rows leave the container here, so the pointers in view.rows must not be used until the
  // next line replaces them.
  view.container->removeAllChildrenWithCleanup(true);
  view.rows = info.rows(this, CPbModel::sharedPbModel()->getData(info.slot));
  layOut(this, kViewPos, view, rowStep());
  // A list that comes for a tab not shown waits hidden until its tab is chosen.
  view.scroll->setVisible(tab == m_iShownTab);
}

void CRankLayer::layOut(eng::Node* owner, const eng::Point& viewPos, TabView& view, float step) {
  const float count = static_cast<float>(view.rows.size());
  float height = count * step;
  // Rows are placed by their lower edge, counting up from the container's bottom. Ten rows at step
  // 27 make a height of 270; the first row sits at 243 and the last at 0.
  float y = (count - 1) * step;
  // A short list is stretched to the view so that its rows hang from the top: three rows at step
  // 27 need 81, so the height becomes 165 and they sit at 138, 111 and 84.
  if (height < VIEW_HEIGHT) {
    height = VIEW_HEIGHT;
    y = VIEW_HEIGHT - step;
  }
  for (eng::Node* row : view.rows) {
    row->setAnchorPoint(eng::Point(0, 0));
    row->setPosition(eng::Point(ROW_X, y));
    view.container->addChild(row);
    y -= step;
  }
  view.container->setAnchorPoint(eng::Point(0, 0));
  view.container->setPosition(eng::Point(0, 0));
  view.container->setContentSize(eng::Size(VIEW_WIDTH, height));
  // The first offset lines the list's top up with the view's top: a height of 270 gives 165 - 270
  // = -105, and a list as high as the view gives 0.
  if (!view.scroll) {
    view.scroll = eng::ScrollView::create(eng::Size(VIEW_WIDTH, VIEW_HEIGHT), view.container);
    view.scroll->setDirection(eng::ScrollDirection::Vertical);
    // The top of the list.
    view.scroll->setContentOffset(eng::Point(0, VIEW_HEIGHT - height), false);
    view.scroll->setPosition(viewPos);
    owner->addChild(view.scroll);
  }
  // Set on every call, as a rebuilt list may have another number of rows.
  view.scroll->setContentSize(eng::Size(VIEW_WIDTH, height));
}

// ---- replies and connection events ----

void CRankLayer::update(PBResponseCode code, PBPayloadType payloadType) {
  // A bad-request answer names no ranking but may refuse a request of this screen, so it is let
  // through and its ticket decides later.
  if (tabOfPayload(payloadType) < 0 && payloadType != pb::BAD_REQUEST_RESPONSE) return;
  // Replies are queued because more than one may arrive before the scheduled call, which then
  // handles them all.
  m_replies.push(payloadType, code);
  scheduleOnce(ENG_SEL(CRankLayer::cfUpdate), 0);
}

void CRankLayer::cfUpdate(float) {
  for (const CReplyInbox::Reply& reply : m_replies.take()) {
    // Only the answer to a request of this screen (its ticket) is taken, for the tab it asked for.
    const std::optional<int> asked = m_asks.take(reply.ticket);
    if (!asked) {
      eng::log("CRankLayer::cfUpdate  ranking %d (code %d) was not asked for", reply.payloadType, reply.code);
      continue;
    }
    const int tab = *asked;
    // The time-out sets the waiting ticket to 0, so a late answer does not match. If ticket 5
    // times out and ticket 6 is asked, the answer to 5 leaves the spinner of 6 up.
    if (reply.ticket == m_waitingTicket) {
      m_waitingTicket = 0;
      if (m_popups.spinnerShown()) m_popups.removeSpinner();
    } else {
      eng::log("CRankLayer::cfUpdate  ranking %d (code %d) answers a request whose spinner timed out", reply.payloadType,
               reply.code);
    }
    // A refusal leaves the tab unbuilt, to ask again when chosen; a list given up at its spinner's
    // time-out is its tab's all the same, built hidden.
    if (reply.code == pb::OK && tabOfPayload(reply.payloadType) == tab) buildTab(tab);
  }
}

void CRankLayer::notify(int code) {
  // A new connection counts as well as a lost one, since either means the earlier connection is
  // over.
  if (code != NOTIFY_CONNECTED && code != NOTIFY_CONNECT_TIMEOUT && code != NOTIFY_DISCONNECTED) return;
  // What was asked on the connection that ended is never answered.
  m_waitingTicket = 0;
  m_asks.onConnectionEvent(code);
  scheduleOnce(ENG_SEL(CRankLayer::cfNotify), 0);
}

void CRankLayer::cfNotify(float) {
  // The spinner goes for all three events, because its request will get no answer; the unbuilt tab
  // can then be chosen again.
  if (m_popups.spinnerShown()) m_popups.removeSpinner();
  // Looks at the connection as it is now, not at the code that came: if it is back by this call,
  // no dialog is shown.
  if (CPbModel::sharedPbModel()->isConnect()) return;
  m_popups.showDialog(text("cannotConnectServer"), "cfRemoveDialog", CDialogLayer::TIPS_TITLE);
}

// ---- scene-file hooks ----

void CRankLayer::onEnter() {
  eng::Layer::onEnter();
  // The time-out frees the buttons; the request stays this screen's, so its late list builds its
  // tab hidden and covers none asked since.
  m_popups.setOnTimeOut([this] { m_waitingTicket = 0; });
  // The screen must be the observer before the request below goes out, or its answer would not
  // reach update().
  CProtocolClient::sharedProtocolClient()->setObserver(this);
  // Entering again with the arena tab built asks for nothing; the other tabs wait until they are
  // chosen.
  if (!isBuilt(TAB_ARENA)) buildOrAsk(TAB_ARENA);
  CTools::scaleChild(this);
}

void CRankLayer::onExit() {
  CProtocolClient* client = CProtocolClient::sharedProtocolClient();
  // Another screen may have become the observer already, and clearing it then would cut that
  // screen off from its replies.
  if (client->getObserver() == this) client->setObserver(nullptr);
  eng::Layer::onExit();
}

CRankLayer::Callbacks CRankLayer::callbacks() {
  return {ENG_SEL(CRankLayer::arenaCallback),      ENG_SEL(CRankLayer::levelCallback),
          ENG_SEL(CRankLayer::wealthCallback),     ENG_SEL(CRankLayer::experienceCallback),
          ENG_SEL(CRankLayer::illustratedCallback), ENG_SEL(CRankLayer::returnCallback)};
}

void CRankLayer::bindMembers(eng::MemberBinder& binder) {
  binder.bind("m_pMenu", m_pMenu, __LINE__);
  // Buttons and backgrounds go into arrays at their tab's number, which lets showTabLook() and
  // chooseTab() loop over them.
  binder.bind("m_pMiiArena", m_arrButtons[TAB_ARENA], __LINE__);
  binder.bind("m_pMiiLevel", m_arrButtons[TAB_LEVEL], __LINE__);
  binder.bind("m_pMiiWealth", m_arrButtons[TAB_WEALTH], __LINE__);
  binder.bind("m_pMiiExperience", m_arrButtons[TAB_EXPERIENCE], __LINE__);
  binder.bind("m_pMiiIllustrated", m_arrButtons[TAB_ILLUSTRATED], __LINE__);
  binder.bind("m_pRtArenaLayer", m_arrBackgrounds[TAB_ARENA], __LINE__);
  binder.bind("m_pRtLevelLayer", m_arrBackgrounds[TAB_LEVEL], __LINE__);
  binder.bind("m_pRtWealthLayer", m_arrBackgrounds[TAB_WEALTH], __LINE__);
  binder.bind("m_pRtExperienceLayer", m_arrBackgrounds[TAB_EXPERIENCE], __LINE__);
  binder.bind("m_pRtIllustratedLayer", m_arrBackgrounds[TAB_ILLUSTRATED], __LINE__);
}

void CRankLayer::onNodeLoaded(eng::Node*, eng::NodeLoader*) {
  if (!isWellFormed()) return;  // not opened: its openers drop it
  // Only the look is set while loading; the rows are built or asked for in onEnter().
  showTabLook(TAB_ARENA);
}
