// The rankings, as a player uses them: opened from the home's function frame, the arena tab asks
// for its list and shows it with medals for the first three places; each tab asks once and
// keeps its rows, a new rankings screen builds from the lists held, a list comes in as at most
// two hundred rows, a refusal or a lost connection leaves the tab to ask again, and logging out
// forgets every ranking.
#include "CConfig.h"
#include "CFunctionFrameLayer.h"
#include "CPbModel.h"
#include "CProtocolClient.h"
#include "CRankItemLayer.h"
#include "CRankLayer.h"
#include "CSetLayer.h"
#include "HomeTestKit.h"

using namespace hometest;

namespace {

// Drives the rankings screen against a scripted game server: a test opens the screen, takes the
// request a tab sends, answers it with rows built from plain entries, then reads back the texts,
// row positions and menu state. The request has to be taken first, because the reply is made to
// that recorded request. Tables indexed by tab pick the button to tap and the type of answer. The
// lists end up in the shared CPbModel, which outlives a screen, so some tests go home and open the
// rankings again to see what is asked anew.
std::string text(const char* key) { return CConfig::sharedConfig()->getString(key); }

// Filled by position, so the order of the fields matters. Entries that stop after value keep 0
// wins and 0 losses, which the level tab shows as a record of 0 and 0.
struct Entry {
  std::string name;
  int level;
  int value;  // the score (arena, level) or the ranking's value
  int wins = 0;
  int losses = 0;
};

// Sets only the value field that belongs to the tab, so a tab reading another tab's field would
// find it unset and fail the text checks. Player ids count up from 1 in list order, and the
// entries are sent in the order given, without sorting.
pb::PBRankingsResponse rankingOf(const std::vector<Entry>& entries, CRankLayer::Tab tab) {
  pb::PBRankingsResponse answer;
  int64_t id = 1;
  for (const Entry& e : entries) {
    pb::PBRanking* row = answer.add_rankings();
    row->set_playerid(id++);
    row->set_nickname(e.name);
    row->set_level(e.level);
    // Arena and level share a case because both show a score with a win and loss record; the other
    // tabs carry a single value.
    switch (tab) {
      case CRankLayer::TAB_ARENA:
      case CRankLayer::TAB_LEVEL:
        row->set_scores(e.value);
        row->set_currentarenaseasonwins(e.wins);
        row->set_currentarenaseasonloses(e.losses);
        break;
      case CRankLayer::TAB_WEALTH: row->set_ingots(e.value); break;
      case CRankLayer::TAB_EXPERIENCE: row->set_knowledges(e.value); break;
      default: row->set_illustrations(e.value); break;
    }
  }
  return answer;
}

// Values fall by one per row, so the list is already in ranking order, and levels cycle from 40
// down to 1. Row 0 is p0, level 40, value 1000; row 45 is p45, level 40 - 5 = 35, value 955.
std::vector<Entry> numbered(int count) {
  std::vector<Entry> out;
  for (int i = 0; i < count; ++i) out.push_back({"p" + std::to_string(i), 40 - i % 40, 1000 - i});
  return out;
}

// Indexed by CRankLayer::Tab in answer(), so the order must match the enum; a swapped pair would
// send one tab's rows under another tab's type.
const pb::PBPayloadType kAnswers[] = {pb::RANKINGS_ARENA_RESPONSE, pb::RANKINGS_LEVEL_RESPONSE,
                                      pb::RANKINGS_FURTUNE_RESPONSE, pb::RANKINGS_KNOWLEDGE_RESPONSE,
                                      pb::RANKINGS_ILLUSTRATION_RESPONSE};
// Also indexed by tab, in choose(), and bound to the same order.
const char* const kTabCallbacks[] = {"arenaCallback", "levelCallback", "wealthCallback", "experienceCallback",
                                     "illustratedCallback"};
// Walked as a whole after the logout, not indexed by tab; a new ranking slot has to be added here
// to be checked there.
const CPbModel::Model_Data_Type kSlots[] = {CPbModel::MODEL_RANK_ARENA, CPbModel::MODEL_RANK_LEVEL,
                                            CPbModel::MODEL_RANK_WEALTH, CPbModel::MODEL_RANK_EXPERIENCE,
                                            CPbModel::MODEL_RANK_ILLUSTRATED};

class Rankings : public HomeFlowTest {
protected:
  // The function frame's bar slid open, then its rankings button.
  void openRankings() {
    // A test may come here a second time after returning home, so the bar is tapped only when it
    // is not open yet. The 0.8 seconds let it finish sliding before its button is tapped.
    if (!functionFrame()->isOpen()) {
      tap("menuCallback");
      advance(0.8f);
    }
    tap("rankCallback");
    // A failed ASSERT leaves only this helper, not the test that called it, so the test's next
    // lines still run.
    ASSERT_TRUE(pump([&] { return screen() == "CRankLayer"; }));
    settle(1);
  }
  CRankLayer* ranks() const { return firstOf<CRankLayer>(scene()); }
  // Gives an empty optional when no request comes within maxFrames. Tests that expect silence pass
  // 20, so they need not sit through the full 600 frames.
  std::optional<RecordedRequest> rankRequest(int maxFrames = 600) {
    return nextRequest(m_game, pb::RANKING_REQUEST, maxFrames);
  }
  // The rows are sent even when code is a refusal, so a tab that stays unbuilt shows that the code
  // decided, not a missing body.
  void answer(const RecordedRequest& request, CRankLayer::Tab tab, const std::vector<Entry>& entries, int code = 0) {
    const pb::PBRankingsResponse body = rankingOf(entries, tab);
    replyAndSettle(m_game, request, kAnswers[tab], &body, code);
  }
  void choose(CRankLayer::Tab tab) {
    tap(kTabCallbacks[tab]);
    settle(1);
  }
  // Null if the node at that place is not a CRankItemLayer.
  CRankItemLayer* row(CRankLayer::Tab tab, size_t i) const {
    return dynamic_cast<CRankItemLayer*>(ranks()->rows(tab).at(i));
  }
  std::vector<float> rowHeights(CRankLayer::Tab tab) const {
    std::vector<float> out;
    for (eng::Node* each : ranks()->rows(tab)) out.push_back(each->getPositionY());
    return out;
  }
  // Asks isBuilt() first, so the scroll view of a tab that has no list yet is not touched.
  bool shown(CRankLayer::Tab tab) const { return ranks()->isBuilt(tab) && ranks()->scrollView(tab)->isVisible(); }
  bool backgroundShown(const char* member) const { return findMember(ranks(), member)->isVisible(); }
};

TEST_F(Rankings, TheArenaTabAsksForItsListAndShowsItWithMedals) {
  enterHome(player(10));
  openRankings();
  auto request = rankRequest();
  ASSERT_TRUE(request.has_value());
  EXPECT_EQ(request->as<pb::PBRankingRequest>().operation(), pb::GET_ARENA_RANKINGS);
  // While the answer is pending the menu is off, so another tab cannot be chosen until the reply
  // or the end of the wait.
  EXPECT_TRUE(ranks()->isWaiting());
  EXPECT_FALSE(menuEnabled("m_pMenu", ranks()));
  EXPECT_TRUE(backgroundShown("m_pRtArenaLayer"));
  EXPECT_FALSE(backgroundShown("m_pRtLevelLayer"));

  answer(*request, CRankLayer::TAB_ARENA,
         {{"Ayla", 30, 1500, 12, 3}, {"Bren", 28, 1400, 9, 4}, {"Cato", 27, 1300, 8, 8}, {"Dara", 20, 900, 2, 7}});
  EXPECT_FALSE(ranks()->isWaiting());
  EXPECT_TRUE(menuEnabled("m_pMenu", ranks()));
  ASSERT_EQ(ranks()->rows(CRankLayer::TAB_ARENA).size(), 4u);
  EXPECT_TRUE(shown(CRankLayer::TAB_ARENA));
  // The texts run rank, name, level, score, record; the rank comes from the place in the list,
  // since the answer carries none.
  EXPECT_EQ(row(CRankLayer::TAB_ARENA, 0)->texts(),
            (std::vector<std::string>{"1", "Ayla", "30", "1500", "12" + text("win") + "/3" + text("lost")}));
  EXPECT_EQ(row(CRankLayer::TAB_ARENA, 3)->texts()[0], "4");
  // Gold, silver and bronze beside the first three ranks; the fourth has only its rank.
  const char* const medals[] = {"gold_medal.png", "silver_medal.png", "bronze_medal.png"};
  for (size_t i = 0; i < 3; ++i) {
    ASSERT_NE(row(CRankLayer::TAB_ARENA, i)->getMedal(), nullptr);
    EXPECT_EQ(row(CRankLayer::TAB_ARENA, i)->getMedal()->displayFrameName(), medals[i]);
  }
  EXPECT_EQ(row(CRankLayer::TAB_ARENA, 3)->getMedal(), nullptr);
  // A 19-high bar: a step of 26 from the top of a list no lower than the view.
  EXPECT_EQ(rowHeights(CRankLayer::TAB_ARENA), (std::vector<float>{139, 113, 87, 61}));
  // Four rows need only 4 * 26 = 104, so the content keeps the view's height of 165 and the first
  // row sits at 165 - 26 = 139.
  EXPECT_EQ(ranks()->scrollView(CRankLayer::TAB_ARENA)->getContentSize(), eng::Size(330, 165));
  EXPECT_EQ(ranks()->scrollView(CRankLayer::TAB_ARENA)->getContentOffset(), eng::Point(0, 0));
  EXPECT_EQ(row(CRankLayer::TAB_ARENA, 0)->getPosition(), eng::Point(25, 139));
}

TEST_F(Rankings, EachTabAsksOnceAndKeepsItsRows) {
  enterHome(player(10));
  openRankings();
  // The arena tab asks as soon as the screen opens, so its request is answered before the other
  // tabs are tried.
  answer(*rankRequest(), CRankLayer::TAB_ARENA, numbered(3));

  struct TabCase {
    CRankLayer::Tab tab;
    pb::PBRankingOperation operation;
    const char* background;
    std::vector<std::string> firstRow;
  };
  // The level tab expects five texts because its rows carry the record; the rest expect four.
  const TabCase cases[] = {
      {CRankLayer::TAB_LEVEL, pb::GET_LEVEL_RANKINGS, "m_pRtLevelLayer",
       {"1", "p0", "40", "1000", "0" + text("win") + "/0" + text("lost")}},
      {CRankLayer::TAB_WEALTH, pb::GET_FURTUNE_RANKINGS, "m_pRtWealthLayer", {"1", "p0", "40", "1000"}},
      {CRankLayer::TAB_EXPERIENCE, pb::GET_KNOWLEDGE_RANKINGS, "m_pRtExperienceLayer", {"1", "p0", "40", "1000"}},
      {CRankLayer::TAB_ILLUSTRATED, pb::GET_ILLUSTRATION_RANKINGS, "m_pRtIllustratedLayer", {"1", "p0", "40", "1000"}},
  };
  for (const TabCase& c : cases) {
    SCOPED_TRACE(c.background);
    choose(c.tab);
    EXPECT_TRUE(backgroundShown(c.background));
    EXPECT_FALSE(backgroundShown("m_pRtArenaLayer"));
    EXPECT_FALSE(shown(CRankLayer::TAB_ARENA));
    auto request = rankRequest();
    ASSERT_TRUE(request.has_value());
    EXPECT_EQ(request->as<pb::PBRankingRequest>().operation(), c.operation);
    answer(*request, c.tab, numbered(8));
    EXPECT_TRUE(shown(c.tab));
    EXPECT_EQ(row(c.tab, 0)->texts(), c.firstRow);
    // Eight rows need 8 * 26 = 208, more than the view's 165, so positions count down from 208 -
    // 26 = 182 to 0.
    EXPECT_EQ(rowHeights(c.tab), (std::vector<float>{182, 156, 130, 104, 78, 52, 26, 0}));
    // An offset of 165 - 208 = -43 lines the top of the content up with the top of the view, so
    // the list opens at rank 1.
    EXPECT_EQ(ranks()->scrollView(c.tab)->getContentOffset(), eng::Point(0, 165 - 208));
  }
  // Chosen again, every tab shows what it has, alone and without asking.
  for (int tab = CRankLayer::TAB_ARENA; tab < CRankLayer::TAB_COUNT; ++tab) {
    choose(static_cast<CRankLayer::Tab>(tab));
    for (int other = 0; other < CRankLayer::TAB_COUNT; ++other)
      EXPECT_EQ(shown(static_cast<CRankLayer::Tab>(other)), other == tab) << tab << " " << other;
  }
  // Five choices in a row have left no request behind, so every tab was shown from the rows it
  // already had.
  EXPECT_FALSE(rankRequest(20).has_value());

  // A new rankings screen builds the arena tab from the list held, and the others when chosen.
  tap("returnCallback");
  ASSERT_TRUE(pump([&] { return screen() == "CHomeLayer"; }));
  openRankings();
  EXPECT_TRUE(shown(CRankLayer::TAB_ARENA));
  // Three rows here and eight for wealth are the counts answered earlier, which ties each tab to
  // its own list.
  EXPECT_EQ(ranks()->rows(CRankLayer::TAB_ARENA).size(), 3u);
  choose(CRankLayer::TAB_WEALTH);
  EXPECT_EQ(ranks()->rows(CRankLayer::TAB_WEALTH).size(), 8u);
  EXPECT_FALSE(rankRequest(20).has_value());
}

TEST_F(Rankings, AnEmptyListIsAnEmptyTabThatANewScreenAsksForAgain) {
  enterHome(player(10));
  openRankings();
  answer(*rankRequest(), CRankLayer::TAB_ARENA, {});
  EXPECT_TRUE(shown(CRankLayer::TAB_ARENA));
  EXPECT_TRUE(ranks()->rows(CRankLayer::TAB_ARENA).empty());
  EXPECT_EQ(ranks()->scrollView(CRankLayer::TAB_ARENA)->getContentSize(), eng::Size(330, 165));
  choose(CRankLayer::TAB_LEVEL);
  answer(*rankRequest(), CRankLayer::TAB_LEVEL, numbered(1));
  choose(CRankLayer::TAB_ARENA);
  // Within the same screen an empty tab counts as built, so choosing it again sends nothing.
  EXPECT_FALSE(rankRequest(20).has_value());
  tap("returnCallback");
  ASSERT_TRUE(pump([&] { return screen() == "CHomeLayer"; }));
  openRankings();
  // A new screen does not take an empty list as one it holds, unlike the three-row list that is
  // reused without asking.
  auto again = rankRequest();
  ASSERT_TRUE(again.has_value());
  EXPECT_EQ(again->as<pb::PBRankingRequest>().operation(), pb::GET_ARENA_RANKINGS);
}

TEST_F(Rankings, ALongListBuildsTwoHundredRows) {
  enterHome(player(10));
  openRankings();
  answer(*rankRequest(), CRankLayer::TAB_ARENA, numbered(450));
  // The game state keeps the first two hundred of what came, and the tab shows them.
  EXPECT_EQ(static_cast<RankArenaList*>(CPbModel::sharedPbModel()->getData(CPbModel::MODEL_RANK_ARENA))->size(),
            CPbModel::MAX_RANK_ROWS);
  ASSERT_EQ(ranks()->rows(CRankLayer::TAB_ARENA).size(), static_cast<size_t>(CRankLayer::ROWS_MAX));
  EXPECT_EQ(row(CRankLayer::TAB_ARENA, 199)->texts()[0], "200");
  // The content is 200 * 26 = 5200 high, so the last row, index 199, ends exactly at the bottom.
  EXPECT_EQ(row(CRankLayer::TAB_ARENA, 199)->getPositionY(), 0.0f);
  EXPECT_EQ(ranks()->scrollView(CRankLayer::TAB_ARENA)->getContentSize(), eng::Size(330, 200 * 26));
  EXPECT_TRUE(logged("ranking of 450 rows, keeping 200"));
}

TEST_F(Rankings, ARefusalOrALostConnectionLeavesTheTabToAskAgain) {
  enterHome(player(10));
  openRankings();
  answer(*rankRequest(), CRankLayer::TAB_ARENA, numbered(2));
  choose(CRankLayer::TAB_WEALTH);
  answer(*rankRequest(), CRankLayer::TAB_WEALTH, numbered(5), pb::BAD_REQUEST);
  EXPECT_FALSE(ranks()->isWaiting());
  EXPECT_TRUE(menuEnabled("m_pMenu", ranks()));
  EXPECT_FALSE(ranks()->isBuilt(CRankLayer::TAB_WEALTH));
  // Going by way of the arena tab, which is built and does not ask, makes the next request the
  // wealth tab's own.
  choose(CRankLayer::TAB_ARENA);
  choose(CRankLayer::TAB_WEALTH);
  // The request is taken before the connection closes, so the loss falls while the tab is waiting.
  ASSERT_TRUE(rankRequest().has_value());
  EXPECT_TRUE(ranks()->isWaiting());
  // The game server goes away before it answers: the spinner goes and the dialog says so.
  m_game.closeConnection();
  ASSERT_TRUE(pump([&] { return dialogCount() == 1; }));
  EXPECT_FALSE(ranks()->isWaiting());
  EXPECT_EQ(dialogText(), text("cannotConnectServer"));
  // The spinner is gone, yet the menu stays off until the dialog is closed with its button.
  EXPECT_FALSE(menuEnabled("m_pMenu", ranks()));
  tapNode(findMember(scene(), "m_pMenuItemOk"));
  settle(1);
  EXPECT_EQ(dialogCount(), 0);
  EXPECT_TRUE(menuEnabled("m_pMenu", ranks()));
  EXPECT_FALSE(ranks()->isBuilt(CRankLayer::TAB_WEALTH));
}

TEST_F(Rankings, AListThatComesForAnotherTabWaitsHiddenUntilItIsChosen) {
  enterHome(player(10));
  openRankings();
  // Both requests are kept in variables, so the arena one can be answered after the level tab has
  // asked.
  auto arena = rankRequest();
  ASSERT_TRUE(arena.has_value());
  // No answer within the spinner's time: the player goes on to another tab, which asks.
  advance(46);
  EXPECT_FALSE(ranks()->isWaiting());
  choose(CRankLayer::TAB_LEVEL);
  auto level = rankRequest();
  ASSERT_TRUE(level.has_value());
  // The late arena list builds its tab but does not cover the level tab, whose spinner stays.
  answer(*arena, CRankLayer::TAB_ARENA, numbered(4));
  EXPECT_TRUE(ranks()->isBuilt(CRankLayer::TAB_ARENA));
  EXPECT_FALSE(shown(CRankLayer::TAB_ARENA));
  // An answer for one tab must not end the wait of another; the level tab waits until its own list
  // comes.
  EXPECT_TRUE(ranks()->isWaiting());
  answer(*level, CRankLayer::TAB_LEVEL, numbered(2));
  EXPECT_TRUE(shown(CRankLayer::TAB_LEVEL));
  choose(CRankLayer::TAB_ARENA);
  EXPECT_TRUE(shown(CRankLayer::TAB_ARENA));
  EXPECT_FALSE(rankRequest(20).has_value());
}

TEST_F(Rankings, LoggingOutForgetsEveryRankingAndTheArenaRivals) {
  enterHome(player(10));
  CPbModel* model = CPbModel::sharedPbModel();
  // The slots are filled directly, without opening the rankings. Each one needs a list first,
  // since a slot that was empty from the start would pass the null check without proving anything.
  model->setData(CPbModel::MODEL_RANK_ARENA, new RankArenaList{new _RankItemArena()});
  model->setData(CPbModel::MODEL_RANK_LEVEL, new RankLevelList{new _RankItemLevel()});
  model->setData(CPbModel::MODEL_RANK_WEALTH, new RankWealthList{new _RankItemWealth()});
  model->setData(CPbModel::MODEL_RANK_EXPERIENCE, new RankExperienceList{new _RankItemExperience()});
  model->setData(CPbModel::MODEL_RANK_ILLUSTRATED, new RankIllustratedList{new _RankItemIllustrated()});
  model->setData(CPbModel::MODEL_ARENA_RIVAL_LIST, new BriefPlayerList{new _BriefPlayerInfo()});
  tap("menuCallback");
  advance(0.8f);
  tap("setCallback");
  settle(1);
  CSetLayer* settings = firstOf<CSetLayer>(scene());
  ASSERT_NE(settings, nullptr);
  tapNode(findCallback(settings, "logoutCallback"));
  advance(1.6f);
  EXPECT_EQ(screen(), "CLoginScene");
  for (CPbModel::Model_Data_Type slot : kSlots) EXPECT_EQ(model->getData(slot), nullptr) << slot;
  EXPECT_EQ(model->getData(CPbModel::MODEL_ARENA_RIVAL_LIST), nullptr);  // another account's arena offers its own
}

}  // namespace
