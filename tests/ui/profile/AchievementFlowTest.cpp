// The achievements screen opened from the function frame: the ten categories, each category's
// achievements with their status, claiming a reached achievement's reward (the claim kept by id,
// one at a time, credited once to the row of that id in the list shown then), refusals, an
// achievement notification and a claim whose connection ended.
#include "CAchievementLayer.h"
#include "CConfig.h"
#include "CMyAchieveButtonLayer.h"
#include "CMyAchieveItemButtonLayer.h"
#include "CPbModel.h"
#include "CProtocolClient.h"
#include "CRunTimeData.h"
#include "CTools.h"
#include "ConfigRows.h"
#include "HomeTestKit.h"

using namespace hometest;

namespace {

// Plays the achievements screen against a scripted game server: a player record is sent in, the
// screen is reached from the home by taps, and a claim is caught as a request and answered by the
// test. Results are read in two places that have to agree, the player record in the model and the
// look of the row on the screen. Choosing a category builds the rows anew, so tests ask for a row
// by its id each time and keep no pointer to one. A claim can be made just for an achievement of
// the category shown.
std::string text(const char* key) { return CConfig::sharedConfig()->getString(key); }

// An id left out of the list gets no record at all, which is a different case from a record that
// says started. Knowledge is the balance that a claimed reward is added to.
pb::PBPlayerInfo achievementPlayer(const std::vector<std::pair<int, pb::PBTaskStatus>>& records, int knowledge = 5) {
  pb::PBPlayerInfo info = player(10);
  info.set_knowledge(knowledge);
  for (const auto& record : records) {
    pb::PBPlayerAchievement* achievement = info.add_playerachievements();
    achievement->set_achievementid(record.first);
    achievement->set_status(record.second);
  }
  return info;
}

class Achievements : public HomeFlowTest {
protected:
  void openAchievements(const pb::PBPlayerInfo& info) {
    enterHome(info);
    // A fatal assertion inside a helper leaves just that helper, so without this check the taps
    // below would run on a home that never came up.
    if (HasFatalFailure()) return;
    tap("menuCallback");
    advance(0.8f);
    tap("achievementCallback");
    ASSERT_TRUE(pump([&] { return screen() == "CAchievementLayer"; }));
    settle(2);
  }
  CAchievementLayer* screenLayer() const { return firstOf<CAchievementLayer>(scene()); }
  CMyAchieveItemButtonLayer* row(int id) const { return screenLayer()->rowOf(id); }
  std::vector<int> listed() const {
    std::vector<int> ids;
    for (CMyAchieveItemButtonLayer* each : screenLayer()->getRows()) ids.push_back(each->getAchievementId());
    return ids;
  }
  void chooseCategory(int category) {
    // Categories count from 1 and their cells from 0, so category 3 is cell 2. A category of 0
    // would wrap to a huge index, which at() turns into an exception.
    tapNode(screenLayer()->getCategories().at(static_cast<size_t>(category - 1))->getButton());
    settle(1);
  }
  // Taps the row's get-reward button; the claim the game server receives, if one comes.
  std::optional<RecordedRequest> claim(int id, int maxFrames = 600) {
    // Tests that expect no request pass 30 frames instead of 600, because its absence is known
    // once the frames have run out.
    tapNode(row(id)->getRewardButton());
    return nextRequest(m_game, pb::RECEIVE_ACHIEVEMENT_REWARD_MAIL_REQUEST, maxFrames);
  }
  // Code 0 is the success answer. No body is sent, so the answer does not name the achievement and
  // the screen has to remember which one it claimed.
  void answer(const RecordedRequest& request, int code = 0,
              pb::PBPayloadType type = pb::RECEIVE_ACHIEVEMENT_REWARD_MAIL_RESPONSE) {
    replyAndSettle(m_game, request, type, nullptr, code);
  }
  // Reads the model at each call, because a new record from the server may take the place of the
  // old one. A player must have been loaded, as the pointer is not checked.
  _PlayerInfo& me() const { return *CPbModel::sharedPbModel()->player(); }
  int statusOf(int id) const {
    for (const pb::PBPlayerAchievement& record : me().achievements)
      if (record.achievementid() == id) return record.status();
    // Tells a missing record apart from every status a record can hold in these tests.
    return -1;
  }
  // What a row shows: background frame, status mark (or "button" while the reward is offered).
  std::pair<std::string, std::string> look(int id) const {
    CMyAchieveItemButtonLayer* shown = row(id);
    // The button is looked at first, so an offered reward reads as "button" even if a status mark
    // were visible too; "none" means that neither is.
    const std::string mark = shown->getRewardButton()->isVisible() ? "button"
                             : shown->getStatusMark()->isVisible() ? shown->getStatusMark()->displayFrameName()
                                                                   : "none";
    return {shown->getBackground()->displayFrameName(), mark};
  }
};

const std::pair<std::string, std::string> kUnreached{"achievement_item_bg_unreach.png", "achievement_unreach.png"};
// Reached and rewarded rows share their background, so the second half of the pair is what tells
// them apart.
const std::pair<std::string, std::string> kReached{"achievement_item_bg_reach.png", "button"};
const std::pair<std::string, std::string> kRewarded{"achievement_item_bg_reach.png", "achievement_reach.png"};

TEST_F(Achievements, TheFirstCategoryIsListedAtLoadWithEachStatus) {
  openAchievements(achievementPlayer({{1, pb::FINISHED}, {2, pb::REWARDED}, {3, pb::STARTED}}));
  ASSERT_NE(screenLayer(), nullptr);
  // The screen has made itself the client's observer.
  EXPECT_EQ(CProtocolClient::sharedProtocolClient()->getObserver(), static_cast<IObserver*>(screenLayer()));
  // Ten categories, the first at the top, none of them in the selected look.
  const auto& categories = screenLayer()->getCategories();
  ASSERT_EQ(categories.size(), 10u);
  for (size_t i = 0; i < categories.size(); ++i) {
    // Heights count upwards from the bottom: the first cell is at 9 * 35 = 315 and the tenth at 0.
    EXPECT_EQ(categories[i]->getPosition(), eng::Point(6, (9 - static_cast<float>(i)) * 35)) << i;
    EXPECT_EQ(categories[i]->getNameLabel()->getString(), text(CMyAchieveButtonLayer::nameKey(static_cast<int>(i) + 1)));
    EXPECT_FALSE(categories[i]->getButton()->isSelected()) << i;
  }
  // The view is 175 high and the ten cells take 350, so an offset of -175 shows the top of the
  // list.
  EXPECT_EQ(screenLayer()->getCategoryScrollView()->getContentOffset().y, 175.0f - 350.0f);
  // The first category is the chosen one although its button was not tapped and does not look
  // selected.
  EXPECT_EQ(screenLayer()->getSelectedCategory(), categories[0]);
  std::vector<int> riches;
  for (int id = 1; id <= 14; ++id) riches.push_back(id);
  EXPECT_EQ(listed(), riches);
  // Fourteen rows of 60 make 840, so the first row starts at 780. The view is 200 high, and the
  // offset of -640 checked next brings that row to its top.
  EXPECT_EQ(row(1)->getPosition().y, 13 * 60.0f);
  EXPECT_EQ(screenLayer()->getScrollView()->getContentOffset().y, 200.0f - 840.0f);
  const _AchievementDataCfg* first = CConfig::sharedConfig()->getAchievementDataCfg(1);
  EXPECT_EQ(row(1)->getNameLabel()->getString(), first->name);
  EXPECT_EQ(row(1)->getDescriptionLabel()->getString(), first->description);
  // The ten shown here is the amount that the claim tests expect to be added to knowledge.
  EXPECT_EQ(row(1)->getRewardLabel()->getString(), text("experience") + "+10");
  EXPECT_EQ(look(1), kReached);
  EXPECT_TRUE(row(1)->getRewardCaption()->isVisible());
  EXPECT_EQ(look(2), kRewarded);
  EXPECT_EQ(look(3), kUnreached);
  EXPECT_EQ(look(4), kUnreached);  // no record: not reached
  EXPECT_FALSE(row(4)->getRewardCaption()->isVisible());
  tap("returnCallback");
  ASSERT_TRUE(pump([&] { return screen() == "CHomeLayer"; }));
}

TEST_F(Achievements, EachCategoryListsItsIdsFromTheTop) {
  // Heights are the count times the row height of 60, as in 17 * 60 = 1020. Category 1 comes last,
  // so it is chosen by a tap after others were shown.
  const struct {
    int category, first, count;
    float height;
  } cases[] = {{6, 57, 17, 1020}, {10, 114, 8, 480}, {3, 27, 9, 540}, {1, 1, 14, 840}};
  openAchievements(achievementPlayer({}));
  for (const auto& c : cases) {
    SCOPED_TRACE(c.category);
    chooseCategory(c.category);
    CMyAchieveButtonLayer* cell = screenLayer()->getCategories().at(static_cast<size_t>(c.category - 1));
    EXPECT_EQ(screenLayer()->getSelectedCategory(), cell);
    // Compares every button with the chosen cell, so a button that stayed selected from the
    // category before fails too.
    for (CMyAchieveButtonLayer* each : screenLayer()->getCategories())
      EXPECT_EQ(each->getButton()->isSelected(), each == cell);
    ASSERT_EQ(listed().size(), static_cast<size_t>(c.count));
    EXPECT_EQ(listed().front(), c.first);
    // Ids run on without gaps within a category: 17 from 57 end at 73.
    EXPECT_EQ(listed().back(), c.first + c.count - 1);
    EXPECT_EQ(row(c.first)->getPosition().y, c.height - 60.0f);
    EXPECT_EQ(screenLayer()->getScrollView()->getContentSize().height, c.height);
    // Each choice starts at the top whatever was shown before: for category 6 the offset is 200 -
    // 1020 = -820.
    EXPECT_EQ(screenLayer()->getScrollView()->getContentOffset().y, 200.0f - c.height);
    for (int id = c.first; id < c.first + c.count; ++id) EXPECT_EQ(look(id), kUnreached) << id;
  }
}

TEST_F(Achievements, AClaimIsKeptByIdCreditedOnceAndASecondIsRefusedMeanwhile) {
  // Achievement 1 is in the first category and 15 in the second, so one claim can be answered
  // while the other's row is on the screen.
  openAchievements(achievementPlayer({{1, pb::FINISHED}, {15, pb::FINISHED}}, 5));
  auto request = claim(1);
  ASSERT_TRUE(request.has_value());
  EXPECT_EQ(request->as<pb::PBReceiveAchievementRewardMailRequest>().achievementid(), 1);
  // While the claim is out, the menu and the scrolling of the list are locked; the answer has to
  // unlock them.
  EXPECT_TRUE(screenLayer()->isWaiting());
  EXPECT_FALSE(menuEnabled("m_mMenu", screenLayer()));
  EXPECT_FALSE(screenLayer()->getScrollView()->isTouchEnabled());
  // Another claim while the first is out sends nothing.
  EXPECT_FALSE(claim(1, 30).has_value());
  EXPECT_TRUE(logged("the claim of achievement 1 is unanswered"));
  // The categories still work: the rows are built anew before the answer comes.
  chooseCategory(2);
  // Claiming a different id is refused as well: the screen allows one claim at a time, not one for
  // each achievement.
  EXPECT_FALSE(claim(15, 30).has_value());
  // The answer comes while category 2 is shown, so the reward must go to the remembered id 1 and
  // not to a row on the screen.
  answer(*request);
  EXPECT_FALSE(screenLayer()->isWaiting());
  EXPECT_TRUE(menuEnabled("m_mMenu", screenLayer()));
  // The 5 at the start and the reward of 10 make 15. The repeated answer below must leave it
  // there, and the claim of 15 then brings it to 25.
  EXPECT_EQ(me().knowledge, 5 + 10);
  EXPECT_EQ(statusOf(1), pb::REWARDED);
  EXPECT_EQ(statusOf(15), pb::FINISHED);
  EXPECT_EQ(look(15), kReached);  // the row of another id shown now stays as it was
  EXPECT_EQ(toasts().back(), text("achieveGetRewardSuccess"));
  chooseCategory(1);
  // The row of achievement 1 was not there when the answer came; it is built now from the updated
  // record.
  EXPECT_EQ(look(1), kRewarded);
  // A second answer to the same claim credits nothing.
  answer(*request);
  EXPECT_EQ(me().knowledge, 15);
  EXPECT_TRUE(logged("answers no claim"));
  // The claim of the category shown updates its row.
  chooseCategory(2);
  request = claim(15);
  ASSERT_TRUE(request.has_value());
  answer(*request);
  EXPECT_EQ(me().knowledge, 15 + 10);
  EXPECT_EQ(look(15), kRewarded);
}

TEST_F(Achievements, ARefusedClaimChangesNothing) {
  // A refusal can come as the claim's own response with an error code or as the general
  // bad-request response, and each has its own toast.
  const struct {
    pb::PBPayloadType type;
    int code;
    const char* toast;
  } cases[] = {{pb::RECEIVE_ACHIEVEMENT_REWARD_MAIL_RESPONSE, pb::BAD_REQUEST_STATE, "achieveGetRewardFail"},
               {pb::BAD_REQUEST_RESPONSE, pb::BAD_REQUEST, "badRequest"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.toast);
    // Starts each pass afresh, so that the toast, knowledge and pending claim of the first refusal
    // cannot pass for those of the second.
    restart();
    openAchievements(achievementPlayer({{3, pb::FINISHED}}, 7));
    auto request = claim(3);
    ASSERT_TRUE(request.has_value());
    answer(*request, c.code, c.type);
    EXPECT_EQ(toasts().back(), text(c.toast));
    EXPECT_EQ(me().knowledge, 7);
    EXPECT_EQ(statusOf(3), pb::FINISHED);
    EXPECT_EQ(look(3), kReached);
    EXPECT_TRUE(menuEnabled("m_mMenu", screenLayer()));
    // The refused claim must be forgotten as well, or it would block another try while the row
    // still offers the reward.
    EXPECT_FALSE(screenLayer()->claimPending());
  }
}

TEST_F(Achievements, ANotificationListsTheChosenCategoryAgainFromTheTop) {
  openAchievements(achievementPlayer({}));
  chooseCategory(2);
  // Moves the list away from the top first, so that the offset checked after the notification
  // shows a real reset.
  screenLayer()->getScrollView()->setContentOffset(eng::Point(0, -100), false);
  pb::PBAchievementNotification reached;
  reached.add_achievementid(16);
  reached.add_achievementid(57);  // of another category: recorded, not shown here
  ASSERT_TRUE(m_game.sendNotification(pb::ACHIEVEMENT_NOTIFICATION, reached));
  ASSERT_TRUE(pump([&] { return look(16) == kReached; }));
  EXPECT_EQ(statusOf(57), pb::FINISHED);
  EXPECT_EQ(listed().front(), 15);
  // Category 2 has twelve rows, 12 * 60 = 720, so its top is at 200 - 720 = -520 and no longer at
  // the -100 set above.
  EXPECT_EQ(screenLayer()->getScrollView()->getContentOffset().y, 200.0f - 720.0f);
  EXPECT_EQ(look(15), kUnreached);
}

// A push that names a rewarded achievement again leaves it rewarded, with no reward offered and
// no toast, while the one beside it that is newly reached is offered.
TEST_F(Achievements, ARewardedAchievementNamedAgainByAPushStaysRewarded) {
  openAchievements(achievementPlayer({{1, pb::REWARDED}}));
  ASSERT_EQ(look(1), kRewarded);
  pb::PBAchievementNotification reached;
  reached.add_achievementid(1);
  reached.add_achievementid(2);
  ASSERT_TRUE(m_game.sendNotification(pb::ACHIEVEMENT_NOTIFICATION, reached));
  // Both ids travel in one push, so waiting for the new look of 2 shows that the push was handled
  // before 1 is checked.
  ASSERT_TRUE(pump([&] { return look(2) == kReached; }));
  settle(2);
  EXPECT_EQ(statusOf(1), pb::REWARDED);
  EXPECT_EQ(look(1), kRewarded);
  const std::string told = CTools::formatText("achievementFinish", text("achievementFinish"),
                                              CConfig::sharedConfig()->getAchievementDataCfg(2)->name.c_str());
  // Compares the whole list of toasts, so an extra one for achievement 1 would fail here.
  EXPECT_EQ(toasts(), std::vector<std::string>{told});
}

TEST_F(Achievements, AClaimOnAConnectionThatEndedIsForgottenAndTheNewRecordIsListed) {
  CRunTimeData::sharedRunTimeData()->setDataInt64(CRunTimeData::RT_USER_ID, 501);
  openAchievements(achievementPlayer({{1, pb::FINISHED}}));
  auto request = claim(1);
  ASSERT_TRUE(request.has_value());
  EXPECT_TRUE(screenLayer()->claimPending());
  // Ends the connection with the claim unanswered, so no answer can come to clear the waiting
  // state.
  m_game.closeConnection();
  // The client connects again by itself and asks to enter the game; the claim is dropped before
  // this request is answered.
  auto enter = nextRequest(m_game, pb::ENTER_GAME_REQUEST);
  ASSERT_TRUE(enter.has_value());
  ASSERT_TRUE(pump([&] { return !screenLayer()->isWaiting(); }));
  EXPECT_FALSE(screenLayer()->claimPending());
  // The new record has achievement 1 as rewarded, as if the claim had arrived before the
  // connection ended. The screen must show what the record says without an answer to that claim.
  pb::PBPlayerInfo fresh = achievementPlayer({{1, pb::REWARDED}, {2, pb::FINISHED}});
  deliverEnterGame(&fresh, false, false);
  settle(1);
  EXPECT_TRUE(menuEnabled("m_mMenu", screenLayer()));
  EXPECT_EQ(look(1), kRewarded);
  EXPECT_EQ(look(2), kReached);
  // A claim that goes out shows that nothing of the lost one still blocks the screen.
  request = claim(2);
  ASSERT_TRUE(request.has_value());
  EXPECT_EQ(request->as<pb::PBReceiveAchievementRewardMailRequest>().achievementid(), 2);
}

}  // namespace
