// The quest screen opened from the function frame: which quests are listed and which are done,
// worked out without touching the server's status; the detail panel of a main and a daily quest;
// the list's geometry and selection; claiming a reward with the claim the server receives and
// the rewards credited once; refusals, the bag-full dialog and the guide's end on this screen.
#include <algorithm>

#include "CDialogLayer.h"
#include "CGuideSign.h"
#include "CHomeLayer.h"
#include "CProtocolClient.h"
#include "CRunTimeData.h"
#include "CStorageLayer.h"
#include "CTools.h"
#include "QuestTestKit.h"
#include "Touchable.h"
#include "eng/Texture.h"

using namespace questtest;

namespace {

// Adds nothing to the shared fixture. Having its own name groups these tests apart from the
// hand-in tests built on the same helpers.
class Quests : public QuestFlowTest {};

// A player record and what the screen should make of it. Being listed and being done are separate
// results: a quest can be listed without being done, while a rewarded one is not listed at all.
struct DoneCase {
  const char* name;
  QuestSpec quest;
  // Pairs of item id and quantity, so {60, 1} is one piece of item 60.
  std::vector<std::pair<int, int>> questItems;
  std::vector<SpriteSpec> sprites;
  bool listed, done;
  // Null for a quest that is not listed. The loop leaves such a case before this is compared.
  const char* progress;
};

TEST_F(Quests, DoneIsReadFromTheServersStatusTheBagAndTheCreaturesAndNeverWrittenBack) {
  // Three rules are covered. Quest 1 goes by the server's status alone. Quest 2 needs the status
  // finished and its item in the bag, so a started one with the letter shows (1/1) and still is
  // not done. Quests 3 and 6 go by the creatures held, whether the status is started or finished.
  // Rewarded overrides all of this and removes the quest.
  const DoneCase cases[] = {
      {"finished by the server", {1, 1, pb::FINISHED}, {}, {}, true, true, "(1/1)"},
      {"started", {1, 0, pb::STARTED}, {}, {}, true, false, "(0/1)"},
      {"rewarded", {1, 1, pb::REWARDED}, {}, {}, false, false, nullptr},
      {"item quest finished, letter held", {2, 1, pb::FINISHED}, {{60, 1}}, {}, true, true, "(1/1)"},
      {"item quest finished, letter given away", {2, 1, pb::FINISHED}, {}, {}, true, false, "(0/1)"},
      {"item quest started, letter held", {2, 0, pb::STARTED}, {{60, 1}}, {}, true, false, "(1/1)"},
      {"creature quest started, creature held", {3, 0, pb::STARTED}, {}, {{21, 2, 0}, {11, 5, 1}}, true, true, "(1/1)"},
      {"creature quest finished, no such creature", {3, 0, pb::FINISHED}, {}, {{21, 2, 0}}, true, false, "(0/1)"},
      {"creature quest rewarded, creature held", {3, 0, pb::REWARDED}, {}, {{11, 5, 1}}, false, false, nullptr},
      {"scene quest, a forest creature held", {6, 0, pb::STARTED}, {}, {{41, 3, 0}, {52, 3, 0}}, true, true, "(1/1)"},
      {"scene quest, none of its creatures", {6, 0, pb::FINISHED}, {}, {{41, 3, 0}}, true, false, "(0/1)"},
  };
  for (const DoneCase& c : cases) {
    SCOPED_TRACE(c.name);
    restart();
    // The daily quest 101 goes into each record as a control: it must not show up among the main
    // quests, and its status must stay as sent.
    openQuests(questPlayer({c.quest, {101, 0, pb::STARTED}}, c.questItems, c.sprites));
    ASSERT_NE(quests(), nullptr);
    EXPECT_EQ(listed(), c.listed ? std::vector<int>{c.quest.questId} : std::vector<int>{});
    // The server's word stays as it came.
    EXPECT_EQ(statuses(), (std::vector<int>{c.quest.status, pb::STARTED}));
    // With no row there is nothing selected and the panel is hidden. The case ends here because
    // the checks below look up the quest's row and read its progress text.
    if (!c.listed) {
      EXPECT_EQ(quests()->getSelectedRow(), nullptr);
      EXPECT_FALSE(shown("m_lName"));
      EXPECT_FALSE(shown("m_mGetReward"));
      continue;
    }
    EXPECT_EQ(selectedQuest(), c.quest.questId);
    // The finish mark, the claim button and the button's label must agree, as all three follow
    // from the same decision.
    EXPECT_EQ(row(c.quest.questId)->getFinishMark()->isVisible(), c.done);
    EXPECT_EQ(shown("m_mGetReward"), c.done);
    EXPECT_EQ(shown("m_sGetRewardLabel"), c.done);
    EXPECT_EQ(label("m_lSchedule"), c.progress);
  }
}

TEST_F(Quests, TheDetailPanelShowsTheGiverTargetPlaceFightAndRewards) {
  // One main and two daily quests, so each tab has something to list and something to leave out.
  openQuests(questPlayer({{1, 1, pb::FINISHED}, {103, 0, pb::STARTED}, {104, 1, pb::FINISHED}}));
  EXPECT_EQ(CProtocolClient::sharedProtocolClient()->getObserver(), static_cast<IObserver*>(quests()));
  EXPECT_TRUE(findMember(quests(), "m_mNormalQuests")->isVisible());
  EXPECT_TRUE(dynamic_cast<eng::MenuItem*>(findMember(quests(), "m_mNormalQuests"))->isSelected());
  // The third tab is present but cannot be chosen.
  EXPECT_FALSE(dynamic_cast<eng::MenuItem*>(findMember(quests(), "m_mFestQuests"))->isEnabled());
  EXPECT_EQ(listed(), std::vector<int>{1});
  const _NomalTaskCfg* quest = CConfig::sharedConfig()->getNomalTaskCfg(1);
  EXPECT_EQ(row(1)->getNameLabel()->getString(), quest->name);
  EXPECT_EQ(row(1)->getTypeMark()->displayFrameName(), "quests_label_main.png");
  EXPECT_EQ(label("m_lName"), quest->name);
  EXPECT_EQ(label("m_lDescription"), quest->description);
  EXPECT_EQ(label("m_lTarget"), CTools::formatString("questTarget", quest->targetText.c_str()));
  EXPECT_EQ(label("m_lScene"), CTools::formatString("targetScene", "晨曦城堡"));
  EXPECT_EQ(label("m_lFightTarget"), CTools::formatString("questFightTarget", quest->fightTarget.c_str()));
  // The reward labels are filled from the first slot on: an item, then coins, then experience.
  // Quest 1 has three rewards, so the fourth label and its background must both be hidden.
  EXPECT_EQ(label("m_lFirstRewardLabel"), "初级经验药水 x2");
  EXPECT_EQ(label("m_lSecondRewardLabel"), text("coin") + " x500");
  EXPECT_EQ(label("m_lThirdRewardLabel"), text("exp") + " x100");
  EXPECT_FALSE(shown("m_sFourthRewardBg"));
  EXPECT_FALSE(shown("m_lFourthRewardLabel"));
  EXPECT_NE(quests()->getNpc()->texture()->path().find("npc/npc_11.png"), std::string::npos);
  EXPECT_EQ(quests()->getRewardIcon(1)->displayFrameName(), "reward_coin_icon.png");
  // The target text ends where the progress begins.
  auto* schedule = dynamic_cast<eng::Label*>(findMember(quests(), "m_lSchedule"));
  // The target's position depends on the width of the progress text, so it has to be set after
  // that text is.
  EXPECT_EQ(findMember(quests(), "m_lTarget")->getPosition().x,
            schedule->getPosition().x - schedule->getContentSize().width);

  // Daily quests: ingots only; 100 is the small pile, 101 the big one.
  tap("dailyQuestsCallback");
  // Switching the tab rebuilds the rows and selects the first one, 103, without another tap.
  settle(1);
  EXPECT_EQ(quests()->getQuestType(), CConstants::QUEST_TYPE_DAILY);
  EXPECT_EQ(listed(), (std::vector<int>{103, 104}));
  EXPECT_EQ(row(103)->getTypeMark()->displayFrameName(), "quests_label_daily.png");
  EXPECT_EQ(selectedQuest(), 103);
  EXPECT_EQ(label("m_lFirstRewardLabel"), text("ingot") + " x100");
  EXPECT_EQ(quests()->getRewardIcon(0)->displayFrameName(), "ingots_icon_small.png");
  EXPECT_EQ(label("m_lScene"), "");
  EXPECT_FALSE(shown("m_lSecondRewardLabel"));
  // 103 is only started, so it cannot be claimed. 104 is finished and offers the button once
  // chosen.
  EXPECT_FALSE(shown("m_mGetReward"));
  choose(104);
  EXPECT_EQ(quests()->getRewardIcon(0)->displayFrameName(), "ingots_icon_big.png");
  EXPECT_TRUE(shown("m_mGetReward"));
  // Selection is exclusive, so choosing a row has to release the one selected before.
  EXPECT_FALSE(row(103)->getButton()->isSelected());
  EXPECT_TRUE(row(104)->getButton()->isSelected());

  tap("returnCallback");
  ASSERT_TRUE(pump([&] { return screen() == "CHomeLayer"; }));
}

TEST_F(Quests, RowsStandFromTheTopAndAnEmptyTabShowsNoPanel) {
  // The counts sit on both sides of the point where the list outgrows its view. Six rows of 26
  // take 156 and fit into 175, while seven take 182. Zero checks the empty tab.
  for (int count : {0, 6, 7}) {
    SCOPED_TRACE(count);
    restart();
    std::vector<QuestSpec> specs;
    for (int id = 1; id <= count; ++id) specs.push_back({id, 0, pb::STARTED});
    openQuests(questPlayer(specs));
    const float height = count == 7 ? 182.0f : 175.0f;
    EXPECT_EQ(quests()->getScrollView()->getContentSize().height, height);
    // The offset is 0 when the rows fit and 175 - 182 = -7 for seven rows. Without it a taller
    // list would open with its first row partly cut off.
    EXPECT_EQ(quests()->getScrollView()->getContentOffset().y, 175.0f - height);  // the top shows
    for (int i = 0; i < count; ++i)
      EXPECT_EQ(quests()->getRows()[static_cast<size_t>(i)]->getPosition().y, height - 26.0f - 26.0f * i) << i;
    // The ids start at 1, so the first row is quest 1, and 0 stands for no selection.
    EXPECT_EQ(selectedQuest(), count == 0 ? 0 : 1);
    EXPECT_EQ(shown("m_lName"), count > 0);
    EXPECT_EQ(shown("m_mGetReward"), false);
    // None of these quests is done, so pressing for a claim must send nothing, with rows or
    // without.
    EXPECT_FALSE(claim(30).has_value());
  }
}

TEST_F(Quests, ClaimingSendsTheQuestCreditsTheRewardsOnceAndSelectsTheRowAbove) {
  // The quests are deliberately out of id order, to show that the list keeps the record's order.
  // Quest 1 stands third, so it has a row above it to select after the claim.
  pb::PBPlayerInfo info = questPlayer({{4, 0, pb::STARTED}, {7, 0, pb::STARTED}, {1, 1, pb::FINISHED},
                                       {8, 0, pb::STARTED}, {101, 0, pb::STARTED}});
  info.set_exp(50);
  openQuests(info);
  EXPECT_EQ(listed(), (std::vector<int>{4, 7, 1, 8}));
  choose(1);
  // Taken before the claim, since the rebuilt list is expected to shift by one row from here. The
  // cast makes both arguments of std::min below the same type.
  const int offsetBefore = static_cast<int>(quests()->getScrollView()->getContentOffset().y);
  auto request = claim();
  ASSERT_TRUE(request.has_value());
  EXPECT_EQ(request->as<pb::PBReceiveQuestRewardRequest>().questid(), 1);
  // Only a creature hand-in carries an index, and quest 1 asks for no creature.
  EXPECT_FALSE(request->as<pb::PBReceiveQuestRewardRequest>().has_spriteindex());
  EXPECT_TRUE(quests()->isWaiting());
  EXPECT_FALSE(menuEnabled("m_mMenu", quests()));
  // A second press while the claim is out sends nothing.
  EXPECT_FALSE(claim(30).has_value());

  answer(*request);
  EXPECT_FALSE(quests()->isWaiting());
  EXPECT_TRUE(menuEnabled("m_mMenu", quests()));
  // The answer's rewards are credited by the client: 500 coins, two of item 2 and 100 experience.
  // 50 + 100 = 150 experience also lifts the player to level 2, which brings the second toast.
  EXPECT_EQ(me().gold, 1200 + 500);
  EXPECT_EQ(me().exp, 150);
  EXPECT_EQ(me().level, 2);
  EXPECT_EQ(CPbModel::sharedPbModel()->getItemQuantity(2), 2);
  EXPECT_EQ(listed(), (std::vector<int>{4, 7, 8}));
  // Quest 1 was at index 2, and the selection goes to index 1, quest 7, not to quest 8, which
  // moved up into its place.
  EXPECT_EQ(selectedQuest(), 7);
  // One row less shifts the offset up by 26, but never above 0. Four rows fit in the view, so it
  // was 0 before and min(0, 26) keeps it there.
  EXPECT_EQ(quests()->getScrollView()->getContentOffset().y, std::min(0, offsetBefore + 26));
  EXPECT_TRUE(toastShows(text("getRewardSuccess")));
  EXPECT_TRUE(toastShows(CTools::formatString("playerUpgradedto", "Ann", 2)));

  // A second answer to the same claim credits nothing.
  answer(*request);
  // Crediting twice would give 2200 coins and four of item 2. The log line shows that the answer
  // was recognised as belonging to no open claim.
  EXPECT_EQ(me().gold, 1700);
  EXPECT_EQ(CPbModel::sharedPbModel()->getItemQuantity(2), 2);
  EXPECT_TRUE(logged("answers no claim"));
}

TEST_F(Quests, AnItemQuestTakesItsItemsAndADailyQuestPaysIngots) {
  openQuests(questPlayer({{2, 1, pb::FINISHED}, {103, 1, pb::FINISHED}}, {{60, 1}}));
  // No row is chosen first: the only main quest is already selected when the screen opens.
  auto request = claim();
  ASSERT_TRUE(request.has_value());
  EXPECT_EQ(request->as<pb::PBReceiveQuestRewardRequest>().questid(), 2);
  answer(*request);
  // The claim uses up the item the quest asked for and, in the same step, adds the rewards, five
  // of item 6 and 300 coins.
  EXPECT_EQ(CPbModel::sharedPbModel()->getItemQuantity(60), 0);
  EXPECT_EQ(CPbModel::sharedPbModel()->getItemQuantity(6), 5);
  EXPECT_EQ(me().gold, 1200 + 300);
  EXPECT_TRUE(listed().empty());
  // Claiming the last quest of a tab leaves it empty, and the panel must not keep showing the
  // quest that is gone.
  EXPECT_FALSE(shown("m_lName"));

  tap("dailyQuestsCallback");
  settle(1);
  request = claim();
  ASSERT_TRUE(request.has_value());
  EXPECT_EQ(request->as<pb::PBReceiveQuestRewardRequest>().questid(), 103);
  answer(*request);
  // The 35 ingots the player starts with plus the 100 of quest 103.
  EXPECT_EQ(me().ingots, 35 + 100);
  // Claimed quests are removed from the record itself, not merely marked as rewarded and filtered
  // out of the list.
  EXPECT_EQ(me().quests.size(), 0u);
}

// The answer a refused claim gets and the key of the toast it should bring.
struct RefusalCase {
  const char* name;
  // A refusal may arrive as the claim's own response with an error code or as the general bad
  // request response. Both have to end the wait.
  pb::PBPayloadType type;
  int code;
  const char* toast;
};

TEST_F(Quests, ARefusedClaimChangesNothingAndSaysSo) {
  const RefusalCase cases[] = {
      {"refused", pb::RECEIVE_QUEST_REWARD_RESPONSE, pb::BAD_REQUEST_STATE, "questGetRewardFail"},
      {"bag full at the server", pb::RECEIVE_QUEST_REWARD_RESPONSE, pb::BAD_REQUEST_NO_BAG_SPACE, "storgeFullaClean"},
      {"bad request", pb::BAD_REQUEST_RESPONSE, pb::BAD_REQUEST, "badRequest"},
  };
  for (const RefusalCase& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh game for each case keeps a toast from the previous one from passing as this one's.
    restart();
    openQuests(questPlayer({{1, 1, pb::FINISHED}}));
    auto request = claim();
    ASSERT_TRUE(request.has_value());
    // Here the code comes before the type, the reverse of the order in the table.
    answer(*request, c.code, c.type);
    EXPECT_FALSE(quests()->isWaiting());
    EXPECT_TRUE(menuEnabled("m_mMenu", quests()));
    EXPECT_EQ(me().gold, 1200);
    EXPECT_EQ(listed(), std::vector<int>{1});
    // The quest stays finished in the record and listed on screen, so the player can try the claim
    // again.
    EXPECT_EQ(statuses(), std::vector<int>{pb::FINISHED});
    EXPECT_TRUE(toastShows(text(c.toast)));
  }
}

TEST_F(Quests, AFullBagAsksToMakeRoomBeforeAMainQuestIsClaimed) {
  // Two stacks in a bag of capacity 2 leave no place for the item that quest 1 pays.
  pb::PBPlayerInfo info = questPlayer({{1, 1, pb::FINISHED}}, {{60, 20}, {61, 20}});
  info.set_bagcapacity(2);
  openQuests(info);
  // The bag is checked before anything is sent, so the dialog appears and no request reaches the
  // server.
  EXPECT_FALSE(claim(30).has_value());
  // Fatal, because the lines below read the dialog's text and tap its buttons.
  ASSERT_EQ(dialogCount(), 1);
  EXPECT_NE(dialogText().find(text("storgeFullaClean")), std::string::npos);
  EXPECT_FALSE(menuEnabled("m_mMenu", quests()));
  tapNode(findMember(firstOf<CDialogLayer>(scene()), "m_pMenuItemClose"));
  settle(1);
  EXPECT_EQ(dialogCount(), 0);
  // Closing the dialog has to give the menus back, and the claim must be able to raise the dialog
  // again afterwards.
  EXPECT_TRUE(menuEnabled("m_mMenu", quests()));
  // Asked again, it leads to the bag.
  EXPECT_FALSE(claim(30).has_value());
  tapNode(findMember(firstOf<CDialogLayer>(scene()), "m_pMenuItemOk"));
  ASSERT_TRUE(pump([&] { return screen() == "CStorageLayer"; }));
  EXPECT_EQ(firstOf<CStorageLayer>(scene())->getTag(), CStorageLayer::TAG);
  // Back from the bag the quest screen observes again.
  tap("returnCallback");
  ASSERT_TRUE(pump([&] { return screen() == "CQuestsLayer"; }));
  settle(1);
  // The bag may have become the observer while it was open. The quest screen has to register again
  // to hear the answers to later claims.
  EXPECT_EQ(CProtocolClient::sharedProtocolClient()->getObserver(), static_cast<IObserver*>(quests()));
}

TEST_F(Quests, ANotificationKeepsTheChosenQuestAndANewRecordCreditsNothingTwice) {
  openQuests(questPlayer({{1, 1, pb::FINISHED}, {4, 0, pb::STARTED}}));
  // The choice is moved off the first row, because a rebuild that simply selected the first row
  // would otherwise go unnoticed.
  choose(4);
  // A new quest arrives in front of nothing: the quest chosen stays chosen.
  pb::PBQuestNotification arrival;
  // The push names a quest the record does not have yet, so it has to be added, not just updated.
  pb::PBQuestProgress* progress = arrival.add_questprogress();
  progress->set_questid(5);
  progress->set_progress(0);
  ASSERT_TRUE(m_game.sendPacket(pb::QUEST_NOTIFICATION, &arrival, 0));
  // A push answers no request, so the test waits until the list has grown to three rows.
  ASSERT_TRUE(pump([&] { return listed().size() == 3; }));
  EXPECT_EQ(listed(), (std::vector<int>{1, 4, 5}));
  EXPECT_EQ(selectedQuest(), 4);

  // A claim is out when a reconnect brings a new record: the answer credits nothing locally.
  choose(1);
  auto request = claim();
  ASSERT_TRUE(request.has_value());
  pb::PBPlayerInfo fresh = questPlayer({{1, 1, pb::FINISHED}, {4, 0, pb::STARTED}});
  // The new record already holds the claim's 500 coins: 1200 + 500 = 1700, as if the server had
  // paid before the connection came back.
  fresh.set_gold(1700);
  deliverEnterGame(&fresh, false, false);
  settle(1);
  // The new record replaces the old one as a whole, so quest 5, which came only by the push, is
  // gone.
  EXPECT_EQ(listed(), (std::vector<int>{1, 4}));
  answer(*request);
  // Paying locally as well would give 2200. The same holds for item 2, which stays at 0 because
  // the new record had none. The claimed quest still leaves the list.
  EXPECT_EQ(me().gold, 1700);
  EXPECT_EQ(CPbModel::sharedPbModel()->getItemQuantity(2), 0);
  EXPECT_EQ(listed(), std::vector<int>{4});
}

// A quest push while a claim's spinner shows rebuilds the rows off, as the spinner left them; the
// answer turns them on again.
TEST_F(Quests, RowsRebuiltByAPushUnderTheClaimsSpinnerStayOff) {
  openQuests(questPlayer({{1, 1, pb::FINISHED}, {4, 0, pb::STARTED}}));
  choose(1);
  auto request = claim();
  ASSERT_TRUE(request.has_value());
  ASSERT_TRUE(quests()->isWaiting());
  // Counts the rows that would really react to a touch, by looking for their callback in the dump
  // of touchable nodes. A row can be visible and still be off, so visibility alone would not show
  // this.
  auto rowsOffered = [&] {
    int offered = 0;
    for (const std::string& line : eng::test::touchableLines(scene()))
      if (line.find("CMyQuestButtonLayer::questCallback") != std::string::npos) ++offered;
    return offered;
  };
  EXPECT_EQ(rowsOffered(), 0);
  pb::PBQuestNotification arrival;
  pb::PBQuestProgress* progress = arrival.add_questprogress();
  progress->set_questid(5);
  progress->set_progress(0);
  ASSERT_TRUE(m_game.sendPacket(pb::QUEST_NOTIFICATION, &arrival, 0));
  ASSERT_TRUE(pump([&] { return listed().size() == 3; }));
  settle(1);
  // The push must not end the wait for the claim, as the two have nothing to do with each other.
  ASSERT_TRUE(quests()->isWaiting());
  EXPECT_EQ(rowsOffered(), 0);
  // The rows are new objects after the push, so they are fetched again and each is tapped to show
  // that none of them reacts.
  for (CMyQuestButtonLayer* each : quests()->getRows()) {
    tapNode(each->getButton());
    settle(1);
  }
  EXPECT_EQ(selectedQuest(), 1);  // no tap went through
  answer(*request);
  EXPECT_FALSE(quests()->isWaiting());
  EXPECT_EQ(listed(), (std::vector<int>{4, 5}));
  // Quest 1 is gone, and both remaining rows must be on again, including the one that was created
  // while the spinner showed.
  EXPECT_EQ(rowsOffered(), 2);
}

TEST_F(Quests, AClaimOnAConnectionThatEndedIsForgottenAndCanBeSentAgain) {
  CRunTimeData::sharedRunTimeData()->setDataInt64(CRunTimeData::RT_USER_ID, 501);
  openQuests(questPlayer({{1, 1, pb::FINISHED}}));
  auto request = claim();
  ASSERT_TRUE(request.has_value());
  // The open claim is tracked apart from the spinner, so both are checked before the connection
  // ends.
  EXPECT_TRUE(quests()->claimPending());
  // The game server drops the connection before it answers; the automatic reconnect enters again.
  m_game.closeConnection();
  // The client enters the game again by itself: no tap comes between the closed connection and
  // this request.
  auto enter = nextRequest(m_game, pb::ENTER_GAME_REQUEST);
  ASSERT_TRUE(enter.has_value());
  // The wait must end although the claim will never be answered. The claim is forgotten at this
  // point already, before the new record arrives.
  ASSERT_TRUE(pump([&] { return !quests()->isWaiting(); }));
  EXPECT_FALSE(quests()->claimPending());
  // The server's record still has the quest as finished, so the claim was not carried out and may
  // be repeated.
  pb::PBPlayerInfo fresh = questPlayer({{1, 1, pb::FINISHED}});
  deliverEnterGame(&fresh, false, false);
  settle(1);
  EXPECT_TRUE(menuEnabled("m_mMenu", quests()));
  EXPECT_EQ(listed(), std::vector<int>{1});
  request = claim();
  ASSERT_TRUE(request.has_value());
  EXPECT_EQ(request->as<pb::PBReceiveQuestRewardRequest>().questid(), 1);
}

TEST_F(Quests, TheQuestGuideFirstPointsAtTheWayBack) {
  enterHome(questPlayer({{1, 1, pb::FINISHED}}));
  // The guide is set up only after the home screen is reached and before the quest screen opens,
  // because opening that screen is what moves the step on, here from 1 to 2.
  CTools::setUndoGuides("2");
  CRunTimeData::sharedRunTimeData()->setDataInt(CRunTimeData::RT_GUIDE_ID, 2);
  CRunTimeData::sharedRunTimeData()->setDataInt(CRunTimeData::RT_GUIDE_STEP, 1);
  tap("menuCallback");
  // Gives the function frame time to open before its quest entry is tapped.
  advance(0.8f);
  tap("missionCallback");
  ASSERT_TRUE(pump([&] { return screen() == "CQuestsLayer"; }));
  EXPECT_EQ(guideStep(), 2);
  // At this step the return button is the one menu item left on, so the player cannot stray from
  // the guide, even though a finished quest is waiting.
  EXPECT_EQ(enabledItems("m_mMenu", quests()), std::vector<std::string>{"m_pMiiReturn"});
  // The sign is not there at once, so it is looked for only after this delay.
  advance(1.1f);
  CGuideSign* sign = firstOf<CGuideSign>(quests());
  ASSERT_NE(sign, nullptr);
  EXPECT_EQ(sign->getRotation(), 180.0f);
  EXPECT_EQ(sign->getPosition(), findMember(quests(), "m_pMiiReturn")->getPosition());
  tap("returnCallback");
  ASSERT_TRUE(pump([&] { return screen() == "CHomeLayer"; }));
  // Leaving the screen by the button the sign points at completes the step, from 2 to 3.
  EXPECT_EQ(guideStep(), 3);
}

TEST_F(Quests, TheQuestGuideEndsWithTheClaimAndGoesHome) {
  enterHome(questPlayer({{1, 1, pb::FINISHED}}));
  CTools::setUndoGuides("2");
  CRunTimeData::sharedRunTimeData()->setDataInt(CRunTimeData::RT_GUIDE_ID, 2);
  // With the guide at step 8 the same way in leads to step 9, where the claim is asked for instead
  // of the way back.
  CRunTimeData::sharedRunTimeData()->setDataInt(CRunTimeData::RT_GUIDE_STEP, 8);
  tap("menuCallback");
  advance(0.8f);
  tap("missionCallback");
  ASSERT_TRUE(pump([&] { return screen() == "CQuestsLayer"; }));
  EXPECT_EQ(guideStep(), 9);
  // Only the claim button, with the hand on it.
  EXPECT_EQ(enabledItems("m_mMenu", quests()), std::vector<std::string>{"m_mGetReward"});
  advance(1.1f);
  CGuideSign* sign = firstOf<CGuideSign>(quests());
  ASSERT_NE(sign, nullptr);
  EXPECT_EQ(sign->getPosition(), findMember(quests(), "m_mGetReward")->getPosition());
  auto request = claim();
  ASSERT_TRUE(request.has_value());
  answer(*request);
  // The answer to the claim, not the press, ends the guide: the current guide goes to 0 and guide
  // 2 no longer counts as unfinished.
  EXPECT_EQ(guideId(), 0);
  EXPECT_FALSE(CTools::checkGuideUnFinish(2));
  settle(2);
  EXPECT_EQ(prompts(), std::vector<std::string>{text("guideGotReward")});
  // No button is pressed here. The quest screen returns home by itself once the closing prompt has
  // been up for about three seconds.
  advance(3.1f);
  EXPECT_EQ(screen(), "CHomeLayer");
}

}  // namespace
