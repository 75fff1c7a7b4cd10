// The creature hand-in of a quest: the chooser opened from the claim button of a creature quest,
// its strip and paging arrows, the stats of the creature picked, a creature that does not fit, and
// the claim with the index of one that does, whose answer takes that creature from the record.
#include "CMySpriteButtonLayer.h"
#include "CProtocolClient.h"
#include "CTools.h"
#include "CQuestSpriteChooseLayer.h"
#include "QuestTestKit.h"

using namespace questtest;

namespace {

class QuestHandIn : public QuestFlowTest {
protected:
  // The quest screen on the creature quest, its claim pressed: the chooser.
  void openChooser(int questId, const std::vector<SpriteSpec>& sprites) {
    openQuests(questPlayer({{questId, 0, pb::STARTED}}, {}, sprites));
    if (HasFatalFailure()) return;
    EXPECT_FALSE(claim(30).has_value());
    ASSERT_NE(chooser(), nullptr);
  }
  CQuestSpriteChooseLayer* chooser() const { return firstOf<CQuestSpriteChooseLayer>(scene()); }
  eng::MenuItem* button(const char* member) const {
    return dynamic_cast<eng::MenuItem*>(findMember(chooser(), member));
  }
  void pick(int index) {
    tapNode(chooser()->getCells().at(static_cast<size_t>(index))->getButton());
    settle(1);
  }
  void page(const char* callback) {
    tapNode(findCallback(chooser(), callback));
    advance(0.3f);  // the strip's move
  }
  float offset() const { return chooser()->getScrollView()->getContentOffset().x; }
  std::string chooserLabel(const char* member) const {
    auto* node = dynamic_cast<eng::Label*>(findMember(chooser(), member));
    return node && node->isVisible() ? node->getString() : "(hidden)";
  }
};

struct PagingCase {
  const char* callback;
  float offset;
  bool left, right;
};

TEST_F(QuestHandIn, TheStripPagesOneCellAtATimeToItsEndsAndNoFurther) {
  // Three creatures fill the strip: nothing to page.
  openChooser(3, {{11, 5, 1}, {21, 2, 0}, {31, 3, 0}});
  EXPECT_EQ(chooser()->getScrollView()->getContentSize().width, 210.0f);
  EXPECT_FALSE(button("m_mLeft")->isEnabled());
  EXPECT_FALSE(button("m_mRight")->isEnabled());
  EXPECT_FALSE(button("m_mOk")->isEnabled());
  EXPECT_FALSE(findMember(chooser(), "m_sNature")->isVisible());
  EXPECT_EQ(chooserLabel("m_lName"), "(hidden)");
  tap("closeCallback");
  settle(1);
  EXPECT_EQ(chooser(), nullptr);
  EXPECT_TRUE(menuEnabled("m_mMenu", quests()));
  EXPECT_FALSE(nextRequest(m_game, pb::RECEIVE_QUEST_REWARD_REQUEST, 30).has_value());

  restart();
  openChooser(3, {{11, 5, 1}, {21, 2, 0}, {31, 3, 0}, {41, 4, 0}});
  EXPECT_EQ(chooser()->getScrollView()->getContentSize().width, 264.0f);
  EXPECT_TRUE(button("m_mLeft")->isEnabled());
  EXPECT_FALSE(button("m_mRight")->isEnabled());
  const PagingCase steps[] = {{"leftCallback", -66.0f, true, true},
                              {"leftCallback", -66.0f, false, true},
                              {"rightCallback", 0.0f, true, true},
                              {"rightCallback", 0.0f, true, false}};
  for (const PagingCase& step : steps) {
    SCOPED_TRACE(step.callback);
    page(step.callback);
    EXPECT_EQ(offset(), step.offset);
    EXPECT_EQ(button("m_mLeft")->isEnabled(), step.left);
    EXPECT_EQ(button("m_mRight")->isEnabled(), step.right);
  }
  // From where a drag left the strip a step is one cell, never past either end.
  chooser()->getScrollView()->setContentOffset(eng::Point(-30, 0), false);
  page("leftCallback");
  EXPECT_EQ(offset(), -66.0f);
  chooser()->getScrollView()->setContentOffset(eng::Point(-30, 0), false);
  page("rightCallback");
  EXPECT_EQ(offset(), 0.0f);
}

TEST_F(QuestHandIn, ACreatureThatDoesNotFitSaysSoAndOneThatFitsIsHandedIn) {
  openChooser(3, {{11, 12, 1}, {31, 8, 2}, {11, 3, 0}});
  EXPECT_FALSE(menuEnabled("m_mMenu", quests()));
  EXPECT_EQ(CProtocolClient::sharedProtocolClient()->getObserver(), static_cast<IObserver*>(quests()));
  pick(1);
  EXPECT_TRUE(button("m_mOk")->isEnabled());
  EXPECT_TRUE(chooser()->getCells()[1]->getButton()->isSelected());
  EXPECT_EQ(chooserLabel("m_lName"), "水泡泡");
  EXPECT_EQ(chooserLabel("m_lLevel"), "Lv.8");
  EXPECT_EQ(chooserLabel("m_lBlood"), text("blood") + ": " + std::to_string(CTools::getPetBlood(me().sprites[1])));
  tap("okCallback");
  settle(1);
  EXPECT_EQ(chooser(), nullptr);
  EXPECT_TRUE(logged("宠物不符合任务要求"));
  EXPECT_TRUE(toastShows(text("spriteMismatchCondition")));
  EXPECT_TRUE(menuEnabled("m_mMenu", quests()));
  EXPECT_FALSE(nextRequest(m_game, pb::RECEIVE_QUEST_REWARD_REQUEST, 30).has_value());

  // The resting one of the same species, at another level, fits.
  EXPECT_FALSE(claim(30).has_value());
  ASSERT_NE(chooser(), nullptr);
  pick(2);
  EXPECT_FALSE(chooser()->getCells()[1]->getButton()->isSelected());
  tap("okCallback");
  auto request = nextRequest(m_game, pb::RECEIVE_QUEST_REWARD_REQUEST);
  ASSERT_TRUE(request.has_value());
  EXPECT_EQ(request->as<pb::PBReceiveQuestRewardRequest>().questid(), 3);
  EXPECT_EQ(request->as<pb::PBReceiveQuestRewardRequest>().spriteindex(), 2);
  EXPECT_TRUE(logged("宠物符合任务要求"));
  EXPECT_EQ(chooser(), nullptr);
  EXPECT_TRUE(quests()->isWaiting());
  answer(*request);
  ASSERT_EQ(me().sprites.size(), 2u);
  EXPECT_EQ(me().sprites[0]->level, 12);
  EXPECT_EQ(me().sprites[1]->creatureId, 31);
  EXPECT_EQ(CPbModel::sharedPbModel()->getItemQuantity(30), 3);
  EXPECT_TRUE(listed().empty());
}

TEST_F(QuestHandIn, AQuestOfAScenesCreaturesTakesAnyOfThemAndCloseGivesTheMenusBack) {
  openChooser(6, {{41, 3, 0}, {52, 3, 0}});
  pick(0);
  tap("okCallback");
  settle(1);
  EXPECT_TRUE(logged("宠物不符合任务要求-场景"));
  EXPECT_FALSE(nextRequest(m_game, pb::RECEIVE_QUEST_REWARD_REQUEST, 30).has_value());
  EXPECT_FALSE(claim(30).has_value());
  pick(1);
  tap("okCallback");
  auto request = nextRequest(m_game, pb::RECEIVE_QUEST_REWARD_REQUEST);
  ASSERT_TRUE(request.has_value());
  EXPECT_EQ(request->as<pb::PBReceiveQuestRewardRequest>().spriteindex(), 1);
  EXPECT_TRUE(logged("宠物符合任务要求-场景"));

  // Without a fitting creature there is nothing to hand in: no claim button, no chooser.
  restart();
  openQuests(questPlayer({{6, 0, pb::FINISHED}}, {}, {{41, 3, 0}}));
  EXPECT_FALSE(shown("m_mGetReward"));
  EXPECT_FALSE(claim(30).has_value());
  EXPECT_EQ(chooser(), nullptr);
}

TEST_F(QuestHandIn, ANewPlayerRecordClosesTheChooser) {
  openChooser(3, {{11, 5, 1}, {11, 2, 0}});
  pb::PBPlayerInfo fresh = questPlayer({{3, 0, pb::STARTED}}, {}, {{11, 5, 1}});
  deliverEnterGame(&fresh, false, false);
  settle(1);
  EXPECT_EQ(chooser(), nullptr);
  EXPECT_TRUE(menuEnabled("m_mMenu", quests()));
  EXPECT_EQ(listed(), std::vector<int>{3});
}

}  // namespace

namespace {

// While the record asked again after an answer no screen waited for has not come, the creature's
// place may name another on the server: the hand-in waits under the quest screen's spinner and
// goes out once the record came, by the place the creature picked has in it (another of its
// species stands elsewhere there).
TEST_F(QuestHandIn, AHandInWhileTheRecordIsBehindGoesOutByTheCreaturesPlaceInTheNewRecord) {
  openChooser(3, {{11, 12, 1}, {31, 8, 2}, {11, 3, 0}});
  CProtocolClient* client = CProtocolClient::sharedProtocolClient();
  client->resync().askAgain(*client, CRecordResync::RECORD, "a request given up");
  pick(2);
  tap("okCallback");
  settle(1);
  EXPECT_FALSE(nextRequest(m_game, pb::RECEIVE_QUEST_REWARD_REQUEST, 30).has_value());
  EXPECT_TRUE(quests()->isWaiting());
  const pb::PBPlayerInfo moved =
      questPlayer({{3, 0, pb::STARTED}}, {}, {{41, 5, 0}, {11, 12, 1}, {31, 8, 2}, {11, 3, 0}});
  answerRecordAskedAgain(m_game, &moved);
  auto request = nextRequest(m_game, pb::RECEIVE_QUEST_REWARD_REQUEST);
  ASSERT_TRUE(request.has_value());
  EXPECT_EQ(request->as<pb::PBReceiveQuestRewardRequest>().questid(), 3);
  EXPECT_EQ(request->as<pb::PBReceiveQuestRewardRequest>().spriteindex(), 3);
  EXPECT_TRUE(quests()->isWaiting());
  answer(*request);
  ASSERT_EQ(me().sprites.size(), 3u);
  EXPECT_EQ(me().sprites[1]->level, 12);
  EXPECT_EQ(me().sprites[2]->creatureId, 31);
  EXPECT_FALSE(quests()->isWaiting());
}

}  // namespace
