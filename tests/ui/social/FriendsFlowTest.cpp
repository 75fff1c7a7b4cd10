// The friends panel, as a player uses it: it slides in from the social frame and asks the first
// page of friends, lists them online first with the counts and the fights used, shows the selected
// friend on its card, pages until every friend is held, toggles the own switches, fights, deletes,
// whispers to and mails a friend, and answers applications; each answer acts on the request it
// answers (the friend, the applier, the switch value it named), whatever is selected by then.
#include <algorithm>

#include "CChatLayer.h"
#include "CConfig.h"
#include "CTools.h"
#include "CUiTools.h"
#include "CDialogLayer.h"
#include "CEmailNewLayer.h"
#include "CFriendApplyLayer.h"
#include "CFriendAddLayer.h"
#include "CFriendLayer.h"
#include "CFriendListLayer.h"
#include "CHomeLayer.h"
#include "CPbModel.h"
#include "CPlayerPose.h"
#include "CProtocolClient.h"
#include "CSocialFrameLayer.h"
#include "HomeTestKit.h"
#include "Touchable.h"

using namespace hometest;

namespace {

std::string text(const char* key) { return CConfig::sharedConfig()->getString(key); }

pb::PBBriefPlayerInfo brief(int64_t id, const std::string& nick, bool online, bool fights = true,
                            std::vector<int> equipment = {}) {
  pb::PBBriefPlayerInfo out;
  out.set_id(id);
  out.set_nickname(nick);
  out.set_level(static_cast<int>(id % 50) + 1);
  out.set_hp(300);
  out.set_mp(120);
  out.set_ag(14);
  out.set_def(21);
  out.set_atk(33);
  out.set_online(online);
  out.set_friendaddswitch(true);
  out.set_friendfightswitch(fights);
  for (int piece : equipment) out.add_equiptedequipment(piece);
  return out;
}

pb::PBPlayerListResponse page(const std::vector<pb::PBBriefPlayerInfo>& players, int total, int online) {
  pb::PBPlayerListResponse out;
  for (const auto& p : players) *out.add_player() = p;
  out.set_totalcount(total);
  out.set_onlinecount(online);
  return out;
}

class Friends : public HomeFlowTest {
protected:
  static pb::PBPlayerInfo ann(int fightsLeft = 2) {
    pb::PBPlayerInfo info = player(12, {{11, 12, 1}});
    info.set_friendaddswitch(true);
    info.set_friendfightswitch(true);
    info.set_remainfriendfightcount(fightsLeft);
    return info;
  }
  // The home, its social frame opened and the friends panel slid in; the first page asked.
  std::optional<RecordedRequest> openPanel(const pb::PBPlayerInfo& info) {
    enterHome(info);
    tap("socialCallback");
    advance(0.6f);
    tap("friendCallback");
    advance(0.8f);
    return friendRequest();
  }
  CFriendLayer* panel() const { return firstOf<CFriendLayer>(scene()); }
  CFriendListLayer* list() const { return panel()->getFriendListLayer(); }
  std::optional<RecordedRequest> friendRequest(int frames = 600) {
    return nextRequest(m_game, pb::FRIEND_REQUEST, frames);
  }
  void answer(const RecordedRequest& request, pb::PBPayloadType type, const google::protobuf::Message* body = nullptr,
              int code = 0) {
    replyAndSettle(m_game, request, type, body, code);
  }
  void answerPage(const RecordedRequest& request, const std::vector<pb::PBBriefPlayerInfo>& players, int total,
                  int online) {
    const pb::PBPlayerListResponse body = page(players, total, online);
    answer(request, pb::FRIEND_LIST_RESPONSE, &body);
  }
  std::string label(eng::Node* root, const char* member) const {
    auto* node = dynamic_cast<eng::Label*>(findMember(root, member));
    return node ? node->getString() : "<none>";
  }
  // The nicknames of the rows from the top of the list down.
  std::vector<std::string> shownRows(const CPlayerRows& rows) const {
    std::vector<CPlayerItemButtonLayer*> shown;
    for (CPlayerItemButtonLayer* row : rows.rows())
      if (row) shown.push_back(row);
    std::sort(shown.begin(), shown.end(),
              [](auto* a, auto* b) { return a->getPosition().y > b->getPosition().y; });
    std::vector<std::string> out;
    for (CPlayerItemButtonLayer* row : shown) out.push_back(row->getNameLabel()->getString());
    return out;
  }
  void pressRow(const CPlayerRows& rows, int position) {
    ASSERT_NE(rows.row(position), nullptr);
    tapNode(rows.row(position)->getButton());
    settle(1);
  }
  void press(eng::Node* root, const char* callback) {
    eng::Node* button = findCallback(root, callback);
    ASSERT_NE(button, nullptr) << callback;
    tapNode(button);
    settle(1);
  }
  void dialogButton(const char* member) {
    tapNode(findMember(firstOf<CDialogLayer>(scene()), member));
    settle(1);
  }
  BriefPlayerList* held(CPbModel::Model_Data_Type slot) const {
    return static_cast<BriefPlayerList*>(CPbModel::sharedPbModel()->getData(slot));
  }
  std::vector<int64_t> ids(CPbModel::Model_Data_Type slot) const {
    std::vector<int64_t> out;
    if (const BriefPlayerList* cards = held(slot))
      for (const _BriefPlayerInfo* card : *cards) out.push_back(card->id);
    return out;
  }
  _FriendCount count() const {
    auto* c = static_cast<_FriendCount*>(CPbModel::sharedPbModel()->getData(CPbModel::MODEL_FRIEND_COUNT));
    return c ? *c : _FriendCount{-1, -1};
  }
  _PlayerInfo& me() const { return *CPbModel::sharedPbModel()->player(); }
  // The panel opened on three friends: Bea offline, Cal and Dot online.
  void openOnThree() {
    auto first = openPanel(ann());
    ASSERT_TRUE(first);
    answerPage(*first, {brief(201, "Bea", false), brief(202, "Cal", true, false), brief(203, "Dot", true)}, 3, 2);
  }
};

TEST_F(Friends, ThePanelSlidesInAsksTheFirstPageAndListsTheFriendsOnlineFirst) {
  auto first = openPanel(ann());
  ASSERT_TRUE(first);
  const auto& body = first->as<pb::PBFriendRequest>();
  EXPECT_EQ(body.operation(), pb::FRIEND_LIST);
  EXPECT_EQ(body.page(), 0);
  EXPECT_FALSE(body.has_playerid());
  EXPECT_FALSE(body.has_switchvalue());
  ASSERT_NE(panel(), nullptr);
  EXPECT_EQ(panel()->getTag(), CSocialFrameLayer::FRIEND_TAG);
  EXPECT_EQ(panel()->getPositionX(), 0);
  EXPECT_EQ(CProtocolClient::sharedProtocolClient()->getObserver(), static_cast<IObserver*>(panel()));
  EXPECT_FALSE(menuEnabled("m_pMenu", home()));
  EXPECT_TRUE(list()->isWaiting());
  EXPECT_EQ(label(panel(), "m_pTtfPlayerLevel"), "Lv.0");  // the empty card

  answerPage(*first, {brief(201, "Bea", false), brief(202, "Cal", true), brief(203, "Dot", true)}, 3, 2);
  EXPECT_FALSE(list()->isWaiting());
  EXPECT_EQ(shownRows(list()->rows()), (std::vector<std::string>{"Cal", "Dot", "Bea"}));
  EXPECT_EQ(list()->rows().row(1)->getPosition(), eng::Point(72, 138));
  EXPECT_EQ(list()->rows().row(0)->getPosition(), eng::Point(72, 64));
  EXPECT_TRUE(list()->rows().row(0)->isSelected());
  EXPECT_EQ(list()->getSelection(), 0);
  EXPECT_EQ(label(list(), "m_pTtfOlCount"), "2/3");
  EXPECT_EQ(label(list(), "m_pTtfBattleCount"), text("countOfBattleWithFriend") + ": 3/5");
  EXPECT_EQ(label(panel(), "m_pTtfPlayerName"), "Bea");
  EXPECT_EQ(label(panel(), "m_pTtfPlayerHp"), text("blood") + ": 300");
  EXPECT_FALSE(friendRequest(20));  // every friend is held

  // A press on a row shows that friend; the tab shown again keeps it.
  pressRow(list()->rows(), 2);
  EXPECT_EQ(label(panel(), "m_pTtfPlayerName"), "Dot");
  EXPECT_TRUE(list()->rows().row(2)->isSelected());
  EXPECT_FALSE(list()->rows().row(0)->isSelected());
  press(panel(), "friendListCallback");
  EXPECT_EQ(label(panel(), "m_pTtfPlayerName"), "Dot");

  // Closing slides it out and gives the home its menus and the connection back.
  press(panel(), "hideCallback");
  advance(0.8f);
  EXPECT_EQ(panel(), nullptr);
  EXPECT_TRUE(menuEnabled("m_pMenu", home()));
  EXPECT_EQ(CProtocolClient::sharedProtocolClient()->getObserver(), static_cast<IObserver*>(home()));
  // Opened again, it draws the friends the game state holds at once and asks the first page
  // behind them, without the spinner: Bea removed the friendship meanwhile, and goes.
  tap("friendCallback");
  advance(0.8f);
  EXPECT_EQ(shownRows(list()->rows()), (std::vector<std::string>{"Cal", "Dot", "Bea"}));
  auto again = friendRequest(20);
  ASSERT_TRUE(again);
  EXPECT_EQ(again->as<pb::PBFriendRequest>().operation(), pb::FRIEND_LIST);
  EXPECT_EQ(again->as<pb::PBFriendRequest>().page(), 0);
  EXPECT_FALSE(list()->isWaiting());
  answerPage(*again, {brief(202, "Cal", true), brief(203, "Dot", false)}, 2, 1);
  EXPECT_EQ(shownRows(list()->rows()), (std::vector<std::string>{"Cal", "Dot"}));
  EXPECT_EQ(label(list(), "m_pTtfOlCount"), "1/2");
  EXPECT_FALSE(friendRequest(20));
}

TEST_F(Friends, ThePanelClosedAsTheHomeIsCoveredAsksNothingWhenTheHomeComesBack) {
  openOnThree();
  // Hidden, and the home's go button pressed while the panel still slides away: the panel's slide
  // waits under the map, and the home's coming back enters it again on its way out.
  press(panel(), "hideCallback");
  tap("CHomeLayer::goCallback");
  ASSERT_TRUE(pump([&] { return screen() == "CMapOneLayer"; }));
  settle(2);
  tap("CMapOneLayer::homeCallback");
  ASSERT_TRUE(pump([&] { return screen() == "CHomeLayer"; }));
  EXPECT_FALSE(friendRequest(20));
  advance(0.8f);
  EXPECT_EQ(panel(), nullptr);
  EXPECT_TRUE(menuEnabled("m_pMenu", home()));
}

struct PagingCase {
  const char* name;
  int total;
  std::vector<int> pageSizes;   // friends of each page answered, new ids unless repeated
  bool secondRepeatsFirst;      // the second page holds the first page's friends again
  std::vector<int> pagesAsked;  // the pages asked after the first
  size_t held;
};

TEST_F(Friends, PagingStopsWhenThePagesCoverTheTotalOrAPageAddsNoFriend) {
  const PagingCase cases[] = {
      {"25 friends in three pages", 25, {10, 10, 5}, false, {1, 2}, 25},
      {"a page that adds nobody", 25, {10, 0}, false, {1}, 10},
      {"a page of friends held already", 25, {10, 10}, true, {1}, 10},
      {"a total the pages asked cover", 12, {10, 1}, false, {1}, 11},
  };
  for (const PagingCase& c : cases) {
    SCOPED_TRACE(c.name);
    restart();
    auto request = openPanel(ann());
    ASSERT_TRUE(request);
    std::vector<int> asked;
    int64_t next = 300;
    for (size_t p = 0; p < c.pageSizes.size(); ++p) {
      if (p > 0) {
        request = friendRequest(60);
        ASSERT_TRUE(request);
        asked.push_back(request->as<pb::PBFriendRequest>().page());
      }
      std::vector<pb::PBBriefPlayerInfo> players;
      const int64_t from = p == 1 && c.secondRepeatsFirst ? 300 : next;
      for (int i = 0; i < c.pageSizes[p]; ++i) players.push_back(brief(from + i, "F" + std::to_string(from + i), true));
      next = std::max(next, from + c.pageSizes[p]);
      answerPage(*request, players, c.total, c.total);
    }
    EXPECT_FALSE(friendRequest(20));
    EXPECT_EQ(asked, c.pagesAsked);
    EXPECT_EQ(ids(CPbModel::MODEL_FRIEND_LIST).size(), c.held);
  }
}

TEST_F(Friends, ADeletionRemovesTheFriendItsRequestNamedWhateverIsSelectedWhenTheAnswerComes) {
  openOnThree();
  pressRow(list()->rows(), 1);  // Cal, online
  press(list(), "deleteFriendCallback");
  EXPECT_EQ(dialogText(), text("confirmDeleteFriend"));
  EXPECT_FALSE(menuEnabled("m_pMenu", list()));
  dialogButton("m_pMenuItemOk");
  auto request = friendRequest();
  ASSERT_TRUE(request);
  EXPECT_EQ(request->as<pb::PBFriendRequest>().operation(), pb::DELETE_FRIEND);
  EXPECT_EQ(request->as<pb::PBFriendRequest>().playerid(), 202);
  // Another friend selected before the answer: Cal still goes.
  list()->onPlayerItemSelected(list()->rows().row(2));
  answer(*request, pb::DELETE_FRIEND_RESPONSE);
  EXPECT_EQ(ids(CPbModel::MODEL_FRIEND_LIST), (std::vector<int64_t>{201, 203}));
  EXPECT_EQ(count().totalCount, 2);
  EXPECT_EQ(count().onlineCount, 1);
  EXPECT_EQ(label(list(), "m_pTtfOlCount"), "1/2");
  EXPECT_EQ(label(panel(), "m_pTtfPlayerName"), "Bea");
  EXPECT_TRUE(menuEnabled("m_pMenu", list()));

  // A refused deletion changes nothing; deleting the last friends empties the list and the card.
  press(list(), "deleteFriendCallback");
  dialogButton("m_pMenuItemOk");
  request = friendRequest();
  ASSERT_TRUE(request);
  answer(*request, pb::DELETE_FRIEND_RESPONSE, nullptr, pb::BAD_REQUEST_STATE);
  EXPECT_EQ(ids(CPbModel::MODEL_FRIEND_LIST).size(), 2u);
  for (int64_t id : {201, 203}) {
    press(list(), "deleteFriendCallback");
    dialogButton("m_pMenuItemOk");
    request = friendRequest();
    ASSERT_TRUE(request);
    EXPECT_EQ(request->as<pb::PBFriendRequest>().playerid(), id);
    answer(*request, pb::DELETE_FRIEND_RESPONSE);
  }
  EXPECT_EQ(count().totalCount, 0);
  EXPECT_EQ(count().onlineCount, 0);
  EXPECT_EQ(label(list(), "m_pTtfOlCount"), "0/0");
  EXPECT_EQ(list()->getSelection(), -1);
  EXPECT_EQ(label(panel(), "m_pTtfPlayerName"), "");
  press(list(), "deleteFriendCallback");
  EXPECT_EQ(dialogCount(), 0);
}

// The delete question holds the friend it asked about: a friend added under it redraws the list
// (whose selection goes back to the first row) and OK still removes the friend asked about; a
// friend no longer held makes OK a toast that sends nothing.
TEST_F(Friends, TheDeleteQuestionActsOnTheFriendItAskedAboutWhateverIsRedrawnUnderIt) {
  const struct {
    const char* name;
    bool stillHeld;
  } cases[] = {{"a friend is added under the question", true}, {"the friend is gone meanwhile", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    restart();
    openOnThree();
    pressRow(list()->rows(), 2);  // Dot, online
    press(list(), "deleteFriendCallback");
    ASSERT_EQ(dialogText(), text("confirmDeleteFriend"));
    if (c.stillHeld) {
      pb::PBFriendApplicationResultNotification result;
      *result.mutable_player() = brief(204, "Eli", true);
      result.set_operation(pb::APPROVE);
      m_game.sendPacket(pb::FRIEND_APPLICATION_RESULT_NOTIFICATION, result);
      ASSERT_TRUE(pump([&] { return shownRows(list()->rows()).size() == 4; }));
    } else {
      BriefPlayerList* friends = held(CPbModel::MODEL_FRIEND_LIST);
      CPbModel::sharedPbModel()->removeBriefPlayer(CPbModel::MODEL_FRIEND_LIST, (*friends)[2]);
      list()->updateList();
    }
    dialogButton("m_pMenuItemOk");
    if (!c.stillHeld) {
      EXPECT_TRUE(pump([&] {
        const std::vector<std::string> now = toasts();
        return std::find(now.begin(), now.end(), text("friendGone")) != now.end();
      }, 300));
      EXPECT_FALSE(friendRequest(60).has_value());
      EXPECT_EQ(ids(CPbModel::MODEL_FRIEND_LIST), (std::vector<int64_t>{201, 202}));
      EXPECT_TRUE(menuEnabled("m_pMenu", list()));
      continue;
    }
    auto request = friendRequest();
    ASSERT_TRUE(request);
    EXPECT_EQ(request->as<pb::PBFriendRequest>().operation(), pb::DELETE_FRIEND);
    EXPECT_EQ(request->as<pb::PBFriendRequest>().playerid(), 203);
    answer(*request, pb::DELETE_FRIEND_RESPONSE);
    EXPECT_EQ(ids(CPbModel::MODEL_FRIEND_LIST), (std::vector<int64_t>{201, 202, 204}));
  }
}

TEST_F(Friends, TheSwitchesTakeTheValueTheirRequestAskedForWhenTheServerAgrees) {
  openOnThree();
  press(list(), "switchBattleCallback");
  auto request = friendRequest();
  ASSERT_TRUE(request);
  EXPECT_EQ(request->as<pb::PBFriendRequest>().operation(), pb::FRIEND_FIGHT_SWITCH);
  EXPECT_FALSE(request->as<pb::PBFriendRequest>().switchvalue());
  EXPECT_TRUE(list()->isWaiting());
  // The record turned off meanwhile (a new record from the server): the answer sets what was asked.
  me().friendFightSwitch = false;
  answer(*request, pb::FRIEND_FIGHT_SWITCH_RESPONSE);
  EXPECT_FALSE(me().friendFightSwitch);
  auto* picture = dynamic_cast<eng::SpriteNode*>(findMember(list(), "m_pBattleSwitch"));
  EXPECT_EQ(picture->displayFrameName(), "lable_friend_battle_open.png");

  press(list(), "switchAddFriendCallback");
  request = friendRequest();
  ASSERT_TRUE(request);
  EXPECT_EQ(request->as<pb::PBFriendRequest>().operation(), pb::FRIEND_ADD_SWITCH);
  EXPECT_FALSE(request->as<pb::PBFriendRequest>().switchvalue());
  answer(*request, pb::FRIEND_ADD_SWITCH_RESPONSE, nullptr, pb::BAD_REQUEST);
  EXPECT_TRUE(me().friendAddSwitch);  // refused: unchanged
  press(list(), "switchAddFriendCallback");
  request = friendRequest();
  ASSERT_TRUE(request);
  answer(*request, pb::FRIEND_ADD_SWITCH_RESPONSE);
  EXPECT_FALSE(me().friendAddSwitch);
}

TEST_F(Friends, AFriendFightStartsTheBattleAndRefusalsAndUsedUpFightsSendNothing) {
  openOnThree();
  // The applications tab was opened once: it asks again when the panel comes back from the battle.
  press(panel(), "applyListCallback");
  auto applications = friendRequest();
  ASSERT_TRUE(applications);
  answer(*applications, pb::FRIEND_APPLICATION_LIST_RESPONSE);
  press(panel(), "friendListCallback");
  pressRow(list()->rows(), 1);  // Cal refuses fights
  EXPECT_FALSE(dynamic_cast<eng::MenuItem*>(findMember(list(), "m_pMiiBattle"))->isEnabled());
  list()->battleCallback(nullptr);
  settle(1);
  EXPECT_EQ(dialogText(), CTools::formatString("closeFightSwitch", "Cal"));
  EXPECT_FALSE(friendRequest(20));
  dialogButton("m_pMenuItemClose");
  EXPECT_TRUE(menuEnabled("m_pMenu", list()));

  pressRow(list()->rows(), 2);  // Dot accepts
  press(list(), "battleCallback");
  auto request = nextRequest(m_game, pb::BATTLE_REQUEST);
  ASSERT_TRUE(request);
  EXPECT_EQ(request->as<pb::PBBattleRequest>().battletype(), pb::FRIEND_FIGHT);
  EXPECT_EQ(request->as<pb::PBBattleRequest>().rivalplayerid(), 203);
  EXPECT_FALSE(request->as<pb::PBBattleRequest>().has_sceneid());
  pb::PBBattleResponse battle;
  battle.set_battleresultgrade(pb::VICTORY);
  answer(*request, pb::BATTLE_RESPONSE, &battle);
  EXPECT_TRUE(pump([&] { return screen() == "CBattleLayer"; }));
  EXPECT_EQ(me().remainFriendFightCount, 1);
  // The battle over, the panel observes again with its menus free.
  eng::Director::get()->popScene();
  ASSERT_TRUE(pump([&] { return screen() == "CHomeLayer"; }));
  settle(2);
  EXPECT_EQ(CProtocolClient::sharedProtocolClient()->getObserver(), static_cast<IObserver*>(panel()));
  applications = friendRequest();
  ASSERT_TRUE(applications);
  EXPECT_EQ(applications->as<pb::PBFriendRequest>().operation(), pb::FRIEND_APPLICATION_LIST);
  answer(*applications, pb::FRIEND_APPLICATION_LIST_RESPONSE);
  for (const std::string& frame : eng::FrameCache::get()->missingFrames()) EXPECT_EQ(frame.find("friend"), std::string::npos);
  EXPECT_TRUE(menuEnabled("m_pMenu", list()));
  EXPECT_TRUE(menuEnabled("m_mMenu", panel()));
  EXPECT_EQ(label(list(), "m_pTtfBattleCount"), text("countOfBattleWithFriend") + ": 4/5");
  const eng::Point close = eng::test::tapPoint(findCallback(panel(), "hideCallback"));
  EXPECT_EQ(close, eng::Point(455, 295)) << panel()->getPositionX() << "," << panel()->getPositionY();
  press(panel(), "hideCallback");
  advance(0.8f);
  EXPECT_EQ(panel(), nullptr);
}

TEST_F(Friends, WithNoFightsLeftTheFightButtonIsOffAndTheListIsScaledAllTheSame) {
  eng::Director::get()->setRelativeScaleFactor(1.5f);
  auto first = openPanel(ann(0));
  ASSERT_TRUE(first);
  answerPage(*first, {brief(203, "Dot", true)}, 1, 1);
  EXPECT_TRUE(list()->isScaled());
  EXPECT_FALSE(dynamic_cast<eng::MenuItem*>(findMember(list(), "m_pMiiBattle"))->isEnabled());
  list()->battleCallback(nullptr);
  EXPECT_FALSE(nextRequest(m_game, pb::BATTLE_REQUEST, 20));
}

struct AnswerCase {
  pb::PBFriendApplicationOperation answer;
  std::vector<int64_t> friendsAfter;
  int totalAfter, onlineAfter;
};

TEST_F(Friends, AnAnsweredApplicationIsTheOneItsRequestNamedWhateverIsSelectedWhenTheAnswerComes) {
  const AnswerCase cases[] = {
      {pb::APPROVE, {201, 401}, 2, 2},
      {pb::REFUSE, {201}, 1, 1},
      {pb::IGNORE, {201}, 1, 1},
  };
  for (const AnswerCase& c : cases) {
    SCOPED_TRACE(c.answer);
    restart();
    auto first = openPanel(ann());
    ASSERT_TRUE(first);
    answerPage(*first, {brief(201, "Bea", true)}, 1, 1);
    // Two applications come as a notification while the tab was never opened.
    const pb::PBPlayerListResponse appliers = page({brief(401, "Eve", true), brief(402, "Fay", false)}, 2, 0);
    m_game.sendPacket(pb::FRIEND_APPLICATION_NOTIFICATION, appliers);
    ASSERT_TRUE(pump([&] { return ids(CPbModel::MODEL_FRIEND_APPLICATION_LIST).size() == 2; }));
    press(panel(), "applyListCallback");
    CFriendApplyLayer* tab = panel()->getFriendApplyLayer();
    ASSERT_NE(tab, nullptr);
    EXPECT_FALSE(friendRequest(20));  // held: no request
    EXPECT_EQ(shownRows(tab->rows()), (std::vector<std::string>{"Eve", "Fay"}));
    EXPECT_EQ(label(panel(), "m_pTtfPlayerName"), "Eve");
    static const char* const kButtons[] = {"ignoreCallback", "agreeCallback", "rejectCallback"};
    press(tab, kButtons[c.answer]);
    auto request = friendRequest();
    ASSERT_TRUE(request);
    EXPECT_EQ(request->as<pb::PBFriendRequest>().operation(), pb::HANDLE_FRIEND_APPLY);
    EXPECT_EQ(request->as<pb::PBFriendRequest>().playerid(), 401);
    EXPECT_EQ(request->as<pb::PBFriendRequest>().applicationoperation(), c.answer);
    tab->onPlayerItemSelected(tab->rows().row(1));  // Fay selected before the answer
    answer(*request, pb::HANDLE_FRIEND_APPLICATION_RESPONSE);
    EXPECT_EQ(ids(CPbModel::MODEL_FRIEND_APPLICATION_LIST), std::vector<int64_t>{402});
    EXPECT_EQ(ids(CPbModel::MODEL_FRIEND_LIST), c.friendsAfter);
    EXPECT_EQ(count().totalCount, c.totalAfter);
    EXPECT_EQ(count().onlineCount, c.onlineAfter);
    press(panel(), "friendListCallback");
    EXPECT_EQ(shownRows(list()->rows()).size(), c.friendsAfter.size());
  }
}

TEST_F(Friends, NotificationsRedrawTheTabTheyConcernByTheirOwnKind) {
  openOnThree();
  press(panel(), "applyListCallback");
  auto request = friendRequest();
  ASSERT_TRUE(request);
  EXPECT_EQ(request->as<pb::PBFriendRequest>().operation(), pb::FRIEND_APPLICATION_LIST);
  answer(*request, pb::FRIEND_APPLICATION_LIST_RESPONSE);
  CFriendApplyLayer* tab = panel()->getFriendApplyLayer();
  EXPECT_TRUE(shownRows(tab->rows()).empty());
  // The last reply was the applications' list: each notification still goes by its own kind.
  m_game.sendPacket(pb::FRIEND_APPLICATION_NOTIFICATION, page({brief(401, "Eve", true)}, 1, 1));
  ASSERT_TRUE(pump([&] { return shownRows(tab->rows()).size() == 1; }));
  pb::PBFriendApplicationResultNotification result;
  *result.mutable_player() = brief(402, "Fay", true);
  result.set_operation(pb::APPROVE);
  m_game.sendPacket(pb::FRIEND_APPLICATION_RESULT_NOTIFICATION, result);
  ASSERT_TRUE(pump([&] { return shownRows(list()->rows()).size() == 4; }));
  EXPECT_EQ(label(list(), "m_pTtfOlCount"), "3/4");
  EXPECT_EQ(dialogCount(), 0);
}

TEST_F(Friends, AnApplicationGoesToTheSelectedPlayerAfterTheLocalChecks) {
  openOnThree();
  press(panel(), "addFriendCallback");
  CFriendAddLayer* tab = panel()->getFriendAddLayer();
  ASSERT_NE(tab, nullptr);
  ASSERT_NE(tab->getEditBoxNickname(), nullptr);
  auto request = friendRequest();
  ASSERT_TRUE(request);
  EXPECT_EQ(request->as<pb::PBFriendRequest>().operation(), pb::SEARCH_PLAYER);
  EXPECT_EQ(request->as<pb::PBFriendRequest>().keyword(), "");
  pb::PBBriefPlayerInfo self = brief(77, "Ann", true);
  pb::PBBriefPlayerInfo closed = brief(501, "Gus", true);
  closed.set_friendaddswitch(false);
  const pb::PBPlayerListResponse result = page({self, closed, brief(203, "Dot", true), brief(502, "Hal", true)}, 4, 4);
  answer(*request, pb::SEARCH_PLAYER_RESPONSE, &result);
  EXPECT_EQ(shownRows(tab->rows()), (std::vector<std::string>{"Ann", "Gus", "Dot", "Hal"}));
  const std::pair<int, const char*> refusals[] = {{0, "cannotAddMyself"}, {1, "refuseToBeFriend"}, {2, "alreadyIsYourFriend"}};
  for (const auto& refusal : refusals) {
    pressRow(tab->rows(), refusal.first);
    press(tab, "addFriendCallback");
    EXPECT_EQ(dialogText(), text(refusal.second));
    EXPECT_FALSE(friendRequest(20));
    dialogButton("m_pMenuItemClose");
  }
  pressRow(tab->rows(), 3);
  press(tab, "addFriendCallback");
  request = friendRequest();
  ASSERT_TRUE(request);
  EXPECT_EQ(request->as<pb::PBFriendRequest>().operation(), pb::ADD_FRIEND);
  EXPECT_EQ(request->as<pb::PBFriendRequest>().playerid(), 502);
  answer(*request, pb::ADD_FRIEND_RESPONSE, nullptr, pb::BAD_REQUEST_APPLICATION_SENT);
  ASSERT_FALSE(toasts().empty());
  EXPECT_EQ(toasts().back(), text("applyHasSent"));
  // Typed and searched: the keyword goes out.
  tab->getEditBoxNickname()->setText("Hal");
  press(tab, "searchCallback");
  request = friendRequest();
  ASSERT_TRUE(request);
  EXPECT_EQ(request->as<pb::PBFriendRequest>().keyword(), "Hal");
}

TEST_F(Friends, MailAndWhisperGoToTheSelectedFriend) {
  openOnThree();
  pressRow(list()->rows(), 2);
  press(list(), "emailCallback");
  CEmailNewLayer* composer = firstOf<CEmailNewLayer>(panel());
  ASSERT_NE(composer, nullptr);
  EXPECT_FALSE(menuEnabled("m_mMenu", panel()));
  EXPECT_EQ(allOf<eng::EditBox>(composer).front()->getText(), "Dot");
  press(composer, "cancelCallback");
  EXPECT_TRUE(menuEnabled("m_mMenu", panel()));
  EXPECT_EQ(CProtocolClient::sharedProtocolClient()->getObserver(), static_cast<IObserver*>(panel()));

  // The whisper closes the panel and opens the chat window on a whisper to the friend.
  press(list(), "privateTalkCallback");
  ASSERT_TRUE(pump([&] { return firstOf<CChatLayer>(scene()) != nullptr; }));
  CChatLayer* chat = firstOf<CChatLayer>(scene());
  ASSERT_NE(chat->getReceiverInput(), nullptr);
  EXPECT_EQ(chat->getReceiverInput()->getText(), "Dot");
  advance(0.8f);
  EXPECT_EQ(panel(), nullptr);
}

}  // namespace

namespace {

// The search tab's rows after each search, from the top of the list, and an empty result.
TEST_F(Friends, EverySearchListsItsPlayersFromTheTopAndAnEmptyOneLeavesTheEmptyCard) {
  openOnThree();
  press(panel(), "addFriendCallback");
  CFriendAddLayer* tab = panel()->getFriendAddLayer();
  ASSERT_NE(tab, nullptr);
  const struct {
    std::vector<pb::PBBriefPlayerInfo> found;
    float height;
    std::vector<float> rowsY;
    float offsetY;
  } searches[] = {
      {{brief(501, "Gus", true), brief(502, "Hal", true)}, 110, {73, 36}, 0},
      {{brief(501, "Gus", true), brief(502, "Hal", true), brief(503, "Ivy", false)}, 111, {74, 37, 0}, -1},
      {{}, 110, {}, 0},
  };
  for (const auto& s : searches) {
    SCOPED_TRACE(s.found.size());
    auto request = friendRequest();
    ASSERT_TRUE(request);
    EXPECT_EQ(request->as<pb::PBFriendRequest>().operation(), pb::SEARCH_PLAYER);
    const pb::PBPlayerListResponse result = page(s.found, static_cast<int>(s.found.size()), 0);
    answer(*request, pb::SEARCH_PLAYER_RESPONSE, &result);
    const CPlayerRows& rows = tab->rows();
    EXPECT_EQ(rows.container()->getContentSize().height, s.height);
    std::vector<float> ys;
    for (CPlayerItemButtonLayer* row : rows.rows()) ys.push_back(row->getPosition().y);
    EXPECT_EQ(ys, s.rowsY);
    EXPECT_EQ(rows.scrollView()->getContentOffset(), eng::Point(0, s.offsetY));
    EXPECT_EQ(tab->getSelection(), s.found.empty() ? -1 : 0);
    EXPECT_EQ(label(panel(), "m_pTtfPlayerName"), s.found.empty() ? "" : "Gus");
    // The list scrolled away before the next search.
    rows.scrollView()->setContentOffset(eng::Point(0, -40));
    press(tab, "searchCallback");
  }
  // The last search found nobody: the add button sends nothing.
  auto pending = friendRequest();
  ASSERT_TRUE(pending);
  answer(*pending, pb::SEARCH_PLAYER_RESPONSE);
  press(tab, "addFriendCallback");
  EXPECT_FALSE(friendRequest(20));
  EXPECT_EQ(dialogCount(), 0);
}

// A search answer of more players than the game keeps: the first hundred are listed.
TEST_F(Friends, ASearchAnswerIsCappedAtAHundredPlayers) {
  openOnThree();
  press(panel(), "addFriendCallback");
  auto request = friendRequest();
  ASSERT_TRUE(request);
  std::vector<pb::PBBriefPlayerInfo> many;
  for (int i = 0; i < 150; ++i) many.push_back(brief(1000 + i, "P" + std::to_string(i), true));
  const pb::PBPlayerListResponse result = page(many, 150, 150);
  answer(*request, pb::SEARCH_PLAYER_RESPONSE, &result);
  EXPECT_EQ(ids(CPbModel::MODEL_SEARCH_PLAYER_LIST).size(), BRIEF_PLAYERS_MAX);
  EXPECT_EQ(panel()->getFriendAddLayer()->rows().rows().size(), BRIEF_PLAYERS_MAX);
  EXPECT_EQ(ids(CPbModel::MODEL_SEARCH_PLAYER_LIST).back(), 1099);
  EXPECT_TRUE(logged("addBriefPlayer  150 players sent, keeping 100"));
}

// The shop opened from the home while the panel still slides out: back from it, the home has its
// menus and the connection, and the panel on its way out asks nothing.
TEST_F(Friends, AScenePushedWhileThePanelSlidesOutGivesBackAnUnlockedHome) {
  auto first = openPanel(ann());
  ASSERT_TRUE(first);
  answerPage(*first, {}, 0, 0);  // no friends: a list tab entered again would ask once more
  press(panel(), "hideCallback");
  ASSERT_TRUE(panel()->closing());
  EXPECT_TRUE(menuEnabled("m_pMenu", home()));
  tapNode(findMember(home(), "m_pMiiShop"));
  ASSERT_TRUE(pump([&] { return screen() == "CShopLayer"; }));
  tap("returnCallback");
  ASSERT_TRUE(pump([&] { return screen() == "CHomeLayer"; }));
  settle(2);
  EXPECT_TRUE(menuEnabled("m_pMenu", home()));
  EXPECT_EQ(CProtocolClient::sharedProtocolClient()->getObserver(), static_cast<IObserver*>(home()));
  EXPECT_FALSE(friendRequest(20));
  advance(0.8f);
  EXPECT_EQ(panel(), nullptr);
  EXPECT_TRUE(menuEnabled("m_pMenu", home()));
}

// A search answer that no search asked for replaces the result under the tab: the add button
// still goes to the player selected, found by id, and to nobody when the new result lacks them.
TEST_F(Friends, AnApplicationGoesToThePlayerSelectedEvenAfterTheResultWasReplacedUnasked) {
  openOnThree();
  press(panel(), "addFriendCallback");
  CFriendAddLayer* tab = panel()->getFriendAddLayer();
  auto request = friendRequest();
  ASSERT_TRUE(request);
  const pb::PBPlayerListResponse result = page({brief(501, "Gus", true), brief(502, "Hal", true)}, 2, 2);
  answer(*request, pb::SEARCH_PLAYER_RESPONSE, &result);
  pressRow(tab->rows(), 1);
  ASSERT_EQ(label(panel(), "m_pTtfPlayerName"), "Hal");
  const struct {
    std::vector<pb::PBBriefPlayerInfo> unasked;
    int64_t appliedTo;  // 0: nothing sent
  } cases[] = {
      {{brief(502, "Hal", true), brief(503, "Ivy", true)}, 502},  // Hal moved to the top
      {{brief(501, "Gus", true), brief(504, "Jon", true)}, 0},    // Hal gone; Jon now at Hal's place
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.appliedTo);
    m_game.sendPacket(pb::SEARCH_PLAYER_RESPONSE, page(c.unasked, 2, 2));
    const int64_t last = c.unasked.back().id();
    ASSERT_TRUE(pump([&] { return ids(CPbModel::MODEL_SEARCH_PLAYER_LIST).back() == last; }));
    settle(2);
    press(tab, "addFriendCallback");
    auto sent = friendRequest(c.appliedTo ? 600 : 20);
    ASSERT_EQ(sent.has_value(), c.appliedTo != 0);
    if (!sent) continue;
    EXPECT_EQ(sent->as<pb::PBFriendRequest>().operation(), pb::ADD_FRIEND);
    EXPECT_EQ(sent->as<pb::PBFriendRequest>().playerid(), c.appliedTo);
    answer(*sent, pb::ADD_FRIEND_RESPONSE);
  }
}

// Back over the panel from another scene (a friend fight), the applications tab asks for its list
// again while a deletion goes out from the friend list: the list keeps waiting until the answer to
// its own request, which removes the friend.
TEST_F(Friends, ATabWaitsForTheAnswerToItsOwnRequestNotToAnotherTabs) {
  openOnThree();
  press(panel(), "applyListCallback");
  auto applications = friendRequest();
  ASSERT_TRUE(applications);
  answer(*applications, pb::FRIEND_APPLICATION_LIST_RESPONSE);
  press(panel(), "friendListCallback");
  harness().director().pushScene(eng::Scene::create());
  settle(2);
  harness().director().popScene();
  settle(2);
  applications = friendRequest();
  ASSERT_TRUE(applications);
  EXPECT_EQ(applications->as<pb::PBFriendRequest>().operation(), pb::FRIEND_APPLICATION_LIST);
  pressRow(list()->rows(), 1);  // Cal
  press(list(), "deleteFriendCallback");
  dialogButton("m_pMenuItemOk");
  auto deletion = friendRequest();
  ASSERT_TRUE(deletion);
  answer(*applications, pb::FRIEND_APPLICATION_LIST_RESPONSE);
  EXPECT_TRUE(list()->isWaiting());
  EXPECT_FALSE(menuEnabled("m_pMenu", list()));
  answer(*deletion, pb::DELETE_FRIEND_RESPONSE);
  EXPECT_FALSE(list()->isWaiting());
  EXPECT_EQ(ids(CPbModel::MODEL_FRIEND_LIST), (std::vector<int64_t>{201, 203}));
  EXPECT_EQ(label(list(), "m_pTtfOlCount"), "1/2");
}

// A request whose tab spinner timed out is given up but owed (the connection's, no longer the
// panel's): the tab's buttons work again, the late answer reaches no screen and removes, lists and
// tells nothing, and the request asked since gets its own answer.
TEST_F(Friends, TheLateAnswerOfATabsRequestGivenUpChangesNothingAndTheNextGetsItsOwn) {
  const struct {
    const char* name;
    pb::PBPayloadType late;
    int lateCode;
  } cases[] = {{"the deletion taken late", pb::DELETE_FRIEND_RESPONSE, 0},
               {"the deletion refused late", pb::DELETE_FRIEND_RESPONSE, pb::BAD_REQUEST_NOT_FRIEND},
               {"refused plainly late", pb::BAD_REQUEST_RESPONSE, pb::BAD_REQUEST}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    restart();
    openOnThree();
    const auto remove = [&](int row) {
      pressRow(list()->rows(), row);
      press(list(), "deleteFriendCallback");
      dialogButton("m_pMenuItemOk");
      return friendRequest();
    };
    auto first = remove(1);  // Cal
    ASSERT_TRUE(first);
    EXPECT_TRUE(list()->isWaiting());
    advance(CUiTools::SPINNER_TIMEOUT + 0.1f);
    EXPECT_FALSE(list()->isWaiting());
    EXPECT_TRUE(menuEnabled("m_pMenu", list()));
    EXPECT_EQ(panel()->pendingCount(), 0u);
    auto second = remove(2);  // Dot
    ASSERT_TRUE(second);
    EXPECT_EQ(second->as<pb::PBFriendRequest>().playerid(), 203);
    const size_t toastsBefore = toasts().size();
    answer(*first, c.late, nullptr, c.lateCode);
    EXPECT_EQ(ids(CPbModel::MODEL_FRIEND_LIST), (std::vector<int64_t>{201, 202, 203}));
    EXPECT_EQ(toasts().size(), toastsBefore);
    EXPECT_TRUE(list()->isWaiting());
    EXPECT_TRUE(logged("which no screen waits for"));
    answer(*second, pb::DELETE_FRIEND_RESPONSE);
    EXPECT_EQ(ids(CPbModel::MODEL_FRIEND_LIST), (std::vector<int64_t>{201, 202}));
    EXPECT_FALSE(list()->isWaiting());
    EXPECT_TRUE(menuEnabled("m_pMenu", list()));
    EXPECT_EQ(panel()->pendingCount(), 0u);
  }
}

// The other player removed the friendship (no notice tells the client): a fight or a deletion
// of them is refused "not a friend", in the answer of its own type or plainly, also a retry whose
// first try was given up and came late. The player is told the friend is gone, the friend goes
// from the list and the count, and the friend list is asked again; its answer drops every friend
// the server no longer lists and draws the panel again.
TEST_F(Friends, ARefusalNotAFriendTellsTheFriendIsGoneAndAsksTheListAgain) {
  const struct {
    const char* name;
    bool fight;               // a fight of Dot, else a deletion of Dot
    pb::PBPayloadType reply;  // the refusal's type
    bool retry;               // the first deletion given up, its late answer taken before the retry's
  } cases[] = {{"a fight", true, pb::BATTLE_RESPONSE, false},
               {"a deletion", false, pb::DELETE_FRIEND_RESPONSE, false},
               {"a deletion refused plainly", false, pb::BAD_REQUEST_RESPONSE, false},
               {"a retried deletion", false, pb::DELETE_FRIEND_RESPONSE, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    restart();
    openOnThree();
    pressRow(list()->rows(), 2);  // Dot, online
    const auto askOnce = [&]() -> std::optional<RecordedRequest> {
      if (c.fight) {
        press(list(), "battleCallback");
        return nextRequest(m_game, pb::BATTLE_REQUEST);
      }
      press(list(), "deleteFriendCallback");
      dialogButton("m_pMenuItemOk");
      return friendRequest();
    };
    auto request = askOnce();
    ASSERT_TRUE(request);
    if (c.retry) {
      advance(CUiTools::SPINNER_TIMEOUT + 0.1f);
      auto retried = askOnce();
      ASSERT_TRUE(retried);
      answer(*request, pb::DELETE_FRIEND_RESPONSE);  // late: it reaches no screen
      EXPECT_EQ(ids(CPbModel::MODEL_FRIEND_LIST), (std::vector<int64_t>{201, 202, 203}));
      request = retried;
    }
    answer(*request, c.reply, nullptr, pb::BAD_REQUEST_NOT_FRIEND);
    const std::vector<std::string> told = toasts();
    EXPECT_NE(std::find(told.begin(), told.end(), CTools::formatString("notFriendAnyMore", "Dot")), told.end());
    EXPECT_EQ(ids(CPbModel::MODEL_FRIEND_LIST), (std::vector<int64_t>{201, 202}));
    EXPECT_EQ(count().totalCount, 2);
    EXPECT_EQ(count().onlineCount, 1);
    EXPECT_EQ(label(list(), "m_pTtfOlCount"), "1/2");
    EXPECT_EQ(shownRows(list()->rows()), (std::vector<std::string>{"Cal", "Bea"}));
    EXPECT_FALSE(list()->isWaiting());
    EXPECT_TRUE(menuEnabled("m_pMenu", list()));
    EXPECT_EQ(screen(), "CHomeLayer");  // no battle
    EXPECT_EQ(me().remainFriendFightCount, 2);
    // The list asked again (once); Bea removed the friendship too.
    auto again = friendRequest();
    ASSERT_TRUE(again);
    EXPECT_EQ(again->as<pb::PBFriendRequest>().operation(), pb::FRIEND_LIST);
    EXPECT_EQ(again->as<pb::PBFriendRequest>().page(), 0);
    answerPage(*again, {brief(202, "Cal", true, false)}, 1, 1);
    EXPECT_EQ(ids(CPbModel::MODEL_FRIEND_LIST), (std::vector<int64_t>{202}));
    EXPECT_EQ(shownRows(list()->rows()), (std::vector<std::string>{"Cal"}));
    EXPECT_EQ(label(list(), "m_pTtfOlCount"), "1/1");
    EXPECT_FALSE(friendRequest(20));
  }
}

// The search tab the same way: the late search lists nothing, the next search lists its own.
TEST_F(Friends, ASearchGivenUpAtItsTimeOutListsNothingAndTheNextListsItsOwn) {
  openOnThree();
  press(panel(), "addFriendCallback");
  CFriendAddLayer* tab = panel()->getFriendAddLayer();
  ASSERT_NE(tab, nullptr);
  auto first = friendRequest();
  ASSERT_TRUE(first);
  EXPECT_EQ(first->as<pb::PBFriendRequest>().operation(), pb::SEARCH_PLAYER);
  advance(CUiTools::SPINNER_TIMEOUT + 0.1f);
  EXPECT_FALSE(tab->isWaiting());
  press(tab, "searchCallback");
  auto second = friendRequest();
  ASSERT_TRUE(second);
  EXPECT_TRUE(tab->isWaiting());
  const pb::PBPlayerListResponse late = page({brief(501, "Gus", true)}, 1, 1);
  answer(*first, pb::SEARCH_PLAYER_RESPONSE, &late);
  EXPECT_TRUE(tab->isWaiting());
  EXPECT_TRUE(shownRows(tab->rows()).empty());
  const pb::PBPlayerListResponse own = page({brief(502, "Hal", true), brief(503, "Ivy", true)}, 2, 2);
  answer(*second, pb::SEARCH_PLAYER_RESPONSE, &own);
  EXPECT_FALSE(tab->isWaiting());
  EXPECT_EQ(shownRows(tab->rows()), (std::vector<std::string>{"Hal", "Ivy"}));
}

}  // namespace
