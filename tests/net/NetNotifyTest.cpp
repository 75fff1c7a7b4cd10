// The server's notifications: their effect on the player record and the slots, their toasts, and
// the observer call that follows each one.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "CMessageHandler.h"
#include "CTools.h"
#include "NetTestSupport.h"
#include "eng/Log.h"

namespace {

namespace pb = com::brisvale::vesko::zav::protocol;
using nettest::RecordingObserver;

// Runs the message handler without a network. Each test feeds it packets through dispatch and then
// looks at three places: the model's slots, the observer's recorded calls, and the lists that the
// interface hooks fill with toasts, pop-ups and kick-outs.
class NetNotify : public ::testing::Test {
protected:
  void SetUp() override {
    nettest::loadTables();
    client = nettest::freshClient();
    client->setObserver(&observer);
    handler = client->getMessageHandler();
    model = CPbModel::sharedPbModel();
    // The four hooks capture this and write to the members below, so they may run only while the
    // fixture is alive.
    CConnectionUi::setFixedToast([this](const std::string& text) { fixedToasts.push_back(text); });
    CConnectionUi::setRisingToast([this](const std::string& text) { risingToasts.push_back(text); });
    CConnectionUi::setIllustrationTip([this](int id) { popUps.push_back(id); });
    CConnectionUi::setKickOutDialog([this] { ++kickOuts; });
  }
  void TearDown() override { nettest::tearDownClient(); }

  // Wraps the body in a server packet and calls the handler directly, past the frame cutter and
  // the queue. The partial serializer is used because bodies here may lack required fields, which
  // the ordinary one checks for.
  void dispatch(pb::PBPayloadType type, const google::protobuf::Message& body) {
    pb::PBServerPacket packet;
    packet.set_payloadtype(type);
    packet.set_payloaddata(body.SerializePartialAsString());
    handler->messageProc(packet);
  }
  // Stores an empty player and returns a pointer that the slot owns. It is valid until the slot is
  // replaced or erased, so calling this again invalidates the earlier pointer and the quests and
  // creatures under it.
  _PlayerInfo* holdPlayer() {
    _PlayerInfo* player = new _PlayerInfo();
    model->setData(CPbModel::MODEL_PLAYER_INFO, player);
    return player;
  }
  // Expected texts are looked up by key, so the tests do not depend on the wording in the tables.
  static std::string text(const char* key) { return CConfig::sharedConfig()->getString(key); }
  static pb::PBQuestNotification questProgress(int questId, int progress) {
    pb::PBQuestNotification quest;
    auto* entry = quest.add_questprogress();
    entry->set_questid(questId);
    entry->set_progress(progress);
    return quest;
  }
  // Builds an unopened mail and leaves its status unset, which the mail test relies on when it
  // checks the status given to a notified mail.
  static pb::PBMail mail(int64_t id, pb::PBMailType type) {
    pb::PBMail m;
    m.set_id(id);
    m.set_type(type);
    m.set_content("c");
    m.set_opened(false);
    return m;
  }

  RecordingObserver observer;
  CProtocolClient* client = nullptr;
  CMessageHandler* handler = nullptr;
  CPbModel* model = nullptr;
  // Finished quests are announced here; achievements, new mail and friend answers go to
  // risingToasts.
  std::vector<std::string> fixedToasts;
  std::vector<std::string> risingToasts;
  // Holds the handbook entry id of each pop-up, in the order shown.
  std::vector<int> popUps;
  int kickOuts = 0;
};

TEST_F(NetNotify, QuestFinishesWhenItsProgressReachesTheTarget) {
  struct Case {
    int questId;
    const char* table;
  };
  // Quest 1 is looked up in the main quest table and 101 in the daily one, so both lookups behind
  // a finished quest are exercised.
  for (const Case& c : {Case{1, "main"}, Case{101, "daily"}}) {
    SCOPED_TRACE(c.table);
    fixedToasts.clear();
    // Each pass starts with a new player, and storing it frees the previous one together with its
    // quest.
    _PlayerInfo* player = holdPlayer();
    _PlayerQuest* quest = new _PlayerQuest();
    quest->questId = c.questId;
    player->quests.push_back(quest);
    CConfig* config = CConfig::sharedConfig();
    // Target and name are read from the tables, so the test still holds when the quest data
    // changes.
    int target = c.questId == 1 ? config->getNomalTaskCfg(1)->targetCount : config->getEveryDayTaskCfg(101)->targetCount;
    std::string name = c.questId == 1 ? config->getNomalTaskCfg(1)->name : config->getEveryDayTaskCfg(101)->name;
    ASSERT_GE(target, 1);
    // With a target of 1, one step below would be progress 0, which starts or restarts a quest and
    // is not an ordinary step.
    if (target > 1) {
      dispatch(pb::QUEST_NOTIFICATION, questProgress(c.questId, target - 1));
      EXPECT_EQ(quest->status, pb::STARTED);
      EXPECT_TRUE(fixedToasts.empty());
    }
    dispatch(pb::QUEST_NOTIFICATION, questProgress(c.questId, target));
    EXPECT_EQ(quest->progress, target);
    EXPECT_EQ(quest->status, pb::FINISHED);
    ASSERT_EQ(fixedToasts.size(), 1u);
    EXPECT_EQ(fixedToasts[0], CTools::formatText("questFinish", text("questFinish"), name.c_str()));
    // The line above compares two results of the same formatter and would still pass if both
    // lacked the name, so its presence is checked separately.
    EXPECT_NE(fixedToasts[0].find(name), std::string::npos);
  }
}

TEST_F(NetNotify, QuestProgressZeroStartsOrRestartsAQuest) {
  _PlayerInfo* player = holdPlayer();
  dispatch(pb::QUEST_NOTIFICATION, questProgress(1, 3));  // not held: ignored
  EXPECT_TRUE(player->quests.empty());
  // Progress 0 for a quest not held adds it, unlike the 3 above.
  dispatch(pb::QUEST_NOTIFICATION, questProgress(1, 0));
  ASSERT_EQ(player->quests.size(), 1u);
  // The quest is set to finished by hand, so the next progress 0 has something to reset. It has to
  // reuse the entry: the list stays at one quest, back at 0 and started.
  player->quests[0]->progress = 5;
  player->quests[0]->status = pb::FINISHED;
  dispatch(pb::QUEST_NOTIFICATION, questProgress(1, 0));
  ASSERT_EQ(player->quests.size(), 1u);
  EXPECT_EQ(player->quests[0]->progress, 0);
  EXPECT_EQ(player->quests[0]->status, pb::STARTED);
  // The observer hears of all three notices, the ignored one included.
  EXPECT_EQ(observer.notifies(pb::QUEST_NOTIFICATION), 3);
}

TEST_F(NetNotify, ProgressNeverMakesARewardedQuestClaimableAndNewQuestsStopAtTheCap) {
  _PlayerInfo* player = holdPlayer();
  _PlayerQuest* rewarded = new _PlayerQuest();
  rewarded->questId = 1;
  rewarded->progress = 1;
  rewarded->status = pb::REWARDED;
  player->quests.push_back(rewarded);
  // A rewarded quest must not fall back to finished, since its reward could then be claimed a
  // second time. No toast may appear either.
  dispatch(pb::QUEST_NOTIFICATION, questProgress(1, 1));
  EXPECT_EQ(rewarded->status, pb::REWARDED);
  EXPECT_TRUE(fixedToasts.empty());
  // A restart is the server's word: the quest begins again.
  dispatch(pb::QUEST_NOTIFICATION, questProgress(1, 0));
  EXPECT_EQ(rewarded->status, pb::STARTED);

  // Fills the list up to the cap directly. The loop ends on the size of the list, and id only
  // keeps the quest ids distinct, from 1002 upwards.
  for (int id = 2; player->quests.size() < CPbModel::MAX_QUESTS; ++id) {
    player->quests.push_back(new _PlayerQuest());
    player->quests.back()->questId = 1000 + id;
  }
  // Progress 0 for quest 5, which is not held, would normally add it; at the cap it is dropped,
  // yet the observer is still called.
  dispatch(pb::QUEST_NOTIFICATION, questProgress(5, 0));
  EXPECT_EQ(player->quests.size(), CPbModel::MAX_QUESTS);
  EXPECT_EQ(observer.notifies(pb::QUEST_NOTIFICATION), 3);
}

TEST_F(NetNotify, AchievementsAreMarkedFinishedWithAToastEach) {
  _PlayerInfo* player = holdPlayer();
  // Achievement 1 is held and only changes its status. The other two ids in the notice are not
  // held and get appended, which gives three entries.
  pb::PBPlayerAchievement held;
  held.set_achievementid(1);
  held.set_status(pb::STARTED);
  player->achievements.push_back(held);
  pb::PBAchievementNotification done;
  done.add_achievementid(1);
  done.add_achievementid(2);
  done.add_achievementid(999999);  // no table row: marked, no toast
  dispatch(pb::ACHIEVEMENT_NOTIFICATION, done);
  ASSERT_EQ(player->achievements.size(), 3u);
  for (const auto& achievement : player->achievements) EXPECT_EQ(achievement.status(), pb::FINISHED);
  // Toasts follow the order of the ids: 1 and 2 have table rows and 999999 has none, so the second
  // toast belongs to achievement 2.
  ASSERT_EQ(risingToasts.size(), 2u);
  std::string name = CConfig::sharedConfig()->getAchievementDataCfg(2)->name;
  EXPECT_EQ(risingToasts[1], CTools::formatText("achievementFinish", text("achievementFinish"), name.c_str()));
  // At the cap a new id is not taken; one held is still marked.
  for (int id = 10; player->achievements.size() < CPbModel::MAX_ACHIEVEMENTS; ++id) {
    // Indexes 0 to 2 are already taken, so the first filler, 1010, lands at index 3, where it is
    // checked below.
    player->achievements.emplace_back();
    player->achievements.back().set_achievementid(1000 + id);
    player->achievements.back().set_status(pb::STARTED);
  }
  pb::PBAchievementNotification more;
  more.add_achievementid(3);
  more.add_achievementid(1010);
  dispatch(pb::ACHIEVEMENT_NOTIFICATION, more);
  EXPECT_EQ(player->achievements.size(), CPbModel::MAX_ACHIEVEMENTS);
  // The last filler is still started, so id 3 neither joined the list nor took over its last
  // entry.
  EXPECT_EQ(player->achievements.back().status(), pb::STARTED);
  EXPECT_EQ(player->achievements[3].status(), pb::FINISHED);
}

TEST_F(NetNotify, HandbookEntriesAreAddedOnceAndTheLastNewOneIsShown) {
  _PlayerInfo* player = holdPlayer();
  player->illustrations = {5};
  pb::PBIllustrationNotification entries;
  // Of the four ids sent, 5 is already held, the second 8 repeats the first, and 99999 is unknown
  // to the handbook. Only one 8 is added, and a single pop-up shows it.
  entries.add_illustrations(5);
  entries.add_illustrations(8);
  entries.add_illustrations(8);
  entries.add_illustrations(99999);  // no handbook entry: not taken, nor shown
  dispatch(pb::ILLUSTRATION_NOTIFICATION, entries);
  EXPECT_EQ(player->illustrations, (std::vector<int>{5, 8}));
  EXPECT_EQ(popUps, (std::vector<int>{8}));
  // Drops 99999 and leaves 5, 8, 8, all of them held by now.
  entries.mutable_illustrations()->RemoveLast();
  dispatch(pb::ILLUSTRATION_NOTIFICATION, entries);  // all held already: no pop-up
  EXPECT_EQ(player->illustrations, (std::vector<int>{5, 8}));
  EXPECT_EQ(popUps, (std::vector<int>{8}));
  // Erasing the slot frees the record, so player must not be read from here on. Without a player
  // nothing pops up, but the third notice still reaches the observer.
  model->erase(CPbModel::MODEL_PLAYER_INFO);
  dispatch(pb::ILLUSTRATION_NOTIFICATION, entries);
  EXPECT_EQ(popUps.size(), 1u);
  EXPECT_EQ(observer.notifies(pb::ILLUSTRATION_NOTIFICATION), 3);
}

TEST_F(NetNotify, MailNotificationsKeepThirtyMailsPerCategory) {
  // 29 leaves room for exactly one more system mail, and 30 is already the limit.
  for (int held : {29, 30}) {
    SCOPED_TRACE(held);
    EmailList* mails = new EmailList();
    // Held newest first: system mails held-1 .. 0, then a trade mail below the oldest of them.
    for (int i = held - 1; i >= 0; --i) mails->push_back(makePlayerEmail(mail(i, pb::SYSTEM), 0));
    // The trade mail sits at the very end on purpose. Trimming by position in the whole list would
    // remove it, while trimming by category has to pass over it and drop system mail 0.
    mails->push_back(makePlayerEmail(mail(500, pb::TRADE), 0));
    // The slot owns the list from here, and in the second pass this frees the first list. The test
    // keeps reading through mails, so the handler has to change the list in place.
    model->setData(CPbModel::MODEL_MAIL_LIST, mails);
    pb::PBMailNotification arrived;
    *arrived.add_mail() = mail(1000, pb::SYSTEM);
    // A new capture in each pass keeps the log lines of one pass out of the count for the next.
    eng::LogCapture log;
    dispatch(pb::MAIL_NOTIFICATION, arrived);
    int system = 0;
    for (const _PlayerEmail* m : *mails) system += m->type == pb::SYSTEM ? 1 : 0;
    EXPECT_EQ(system, 30);
    EXPECT_EQ(mails->front()->id, 1000);
    EXPECT_EQ(mails->front()->status, pb::PICKED);  // a notified mail without a status
    // The new mail goes in front and moves the former newest, id held - 1, to index 1.
    EXPECT_EQ((*mails)[1]->id, held - 1);
    const bool oldestHeld =
        std::any_of(mails->begin(), mails->end(), [](const _PlayerEmail* m) { return m->id == 0; });
    // 29 + 1 = 30 fits and mail 0 stays; 30 + 1 = 31 is one too many, so mail 0 is dropped and
    // logged.
    EXPECT_EQ(oldestHeld, held == 29);
    EXPECT_EQ(log.count("mails a category held, the oldest (0) dropped"), held == 30 ? 1 : 0);
    EXPECT_EQ(mails->back()->id, 500);
  }
}

TEST_F(NetNotify, MailBeforeTheMailboxWasOpenedIsNotStoredButAnnounced) {
  pb::PBMailNotification arrived;
  *arrived.add_mail() = mail(1, pb::MESSAGE);
  dispatch(pb::MAIL_NOTIFICATION, arrived);
  // The slot stays null and no list is created for the new mail. Code that reads it has to tell a
  // mailbox not yet loaded from an empty one.
  EXPECT_EQ(model->getData(CPbModel::MODEL_MAIL_LIST), nullptr);
  ASSERT_EQ(risingToasts.size(), 1u);
  EXPECT_EQ(risingToasts[0], text("emailNew"));
}

TEST_F(NetNotify, IncomingChatHoldsAtMost100Messages) {
  for (int i = 0; i < 102; ++i) {
    pb::PBChatNotification chat;
    auto* message = chat.add_message();
    message->set_messagetype(pb::WORLD);
    message->set_message(std::to_string(i));
    dispatch(pb::CHAT_NOTIFICATION, chat);
    // Fetched after each dispatch, because the slot is empty before the first message arrives.
    auto* incoming = static_cast<ChatMessageList*>(model->getData(CPbModel::MODEL_CHAT_INCOMING));
    EXPECT_EQ(incoming->size(), std::min(i + 1, 100)) << i;
  }
  auto* incoming = static_cast<ChatMessageList*>(model->getData(CPbModel::MODEL_CHAT_INCOMING));
  ASSERT_EQ(incoming->size(), 100u);
  // 102 messages with room for 100 push out the two oldest, "0" and "1", so the front is "2".
  EXPECT_EQ(incoming->front()->message, "2");
  EXPECT_EQ(incoming->back()->message, "101");
}

TEST_F(NetNotify, TrumpetMessagesAreSharedAndOutliveTheQueue) {
  pb::PBChatNotification chat;
  auto* trumpet = chat.add_message();
  trumpet->set_messagetype(pb::TRUMPET);
  trumpet->set_message("sale!");
  trumpet->set_sender("bob");
  // An id of 2^32 + 2 would shrink to 2 if it passed through an int anywhere.
  trumpet->set_senderid((int64_t{1} << 32) + 2);
  trumpet->add_item()->set_itemid(7);
  trumpet->mutable_item(0)->set_itemcount(1);
  dispatch(pb::CHAT_NOTIFICATION, chat);
  auto* incoming = static_cast<ChatMessageList*>(model->getData(CPbModel::MODEL_CHAT_INCOMING));
  auto* queue = static_cast<ChatMessageList*>(model->getData(CPbModel::MODEL_TRUMPET_QUEUE));
  ASSERT_EQ(incoming->size(), 1u);
  ASSERT_EQ(queue->size(), 1u);
  // Both lists hold shared pointers to one record, so leaving one list does not end the record's
  // life in the other.
  EXPECT_EQ(incoming->front().get(), queue->front().get());
  const _ChatMessage& message = *incoming->front();
  EXPECT_EQ(message.senderId, (int64_t{1} << 32) + 2);
  ASSERT_EQ(message.items.size(), 1u);
  // Neither field was sent: an item without them counts as bound and has reinforce level -1.
  EXPECT_TRUE(message.items[0]->bound);
  EXPECT_EQ(message.items[0]->reinforceLevel, -1);
  // The marquee takes it off the queue; the chat still reads it. Trimming the incoming list
  // while the marquee holds it leaves the marquee's copy alive.
  std::shared_ptr<_ChatMessage> shown = queue->front();
  queue->pop_front();
  EXPECT_EQ(incoming->front()->message, "sale!");
  // Both lists have let go by now, and shown alone keeps the record alive.
  incoming->clear();
  EXPECT_EQ(shown->message, "sale!");
  model->erase(CPbModel::MODEL_TRUMPET_QUEUE);
}

TEST_F(NetNotify, FriendApplicationsAreAppendedOncePerPlayer) {
  pb::PBFriendApplicationNotification applied;
  pb::PBBriefPlayerInfo* applier = applied.add_applier();
  // applier points at the single entry inside applied, so each later change to it edits the
  // message that is sent next.
  applier->set_id(77);
  applier->set_nickname("amy");
  dispatch(pb::FRIEND_APPLICATION_NOTIFICATION, applied);
  applier->set_nickname("amy2");  // the same player again: the newer card takes the old one's place
  dispatch(pb::FRIEND_APPLICATION_NOTIFICATION, applied);
  applier->set_id(78);
  applier->set_nickname("bo");
  dispatch(pb::FRIEND_APPLICATION_NOTIFICATION, applied);
  auto* list = static_cast<BriefPlayerList*>(model->getData(CPbModel::MODEL_FRIEND_APPLICATION_LIST));
  ASSERT_NE(list, nullptr);
  ASSERT_EQ(list->size(), 2u);
  // The newer card for player 77 keeps the old position, and player 78 is appended behind it.
  EXPECT_EQ(list->at(0)->nickName, "amy2");
  EXPECT_EQ(list->at(1)->nickName, "bo");
}

TEST_F(NetNotify, FriendApplicationAnswers) {
  pb::PBFriendApplicationResultNotification answer;
  answer.mutable_player()->set_id(8);
  answer.mutable_player()->set_nickname("amy");
  answer.mutable_player()->set_online(true);
  answer.set_operation(pb::APPROVE);
  dispatch(pb::FRIEND_APPLICATION_RESULT_NOTIFICATION, answer);  // the friend list was never loaded
  // An approval does not create the friend list, but its toast is shown all the same.
  EXPECT_EQ(model->getData(CPbModel::MODEL_FRIEND_LIST), nullptr);
  ASSERT_EQ(risingToasts.size(), 1u);
  EXPECT_EQ(risingToasts[0], "amy " + text("agreeAddFriend"));

  model->setData(CPbModel::MODEL_FRIEND_LIST, new BriefPlayerList());
  // The slot will own the counter, and the test goes on reading it through this pointer.
  _FriendCount* count = new _FriendCount();
  count->totalCount = 3;
  count->onlineCount = 1;
  model->setData(CPbModel::MODEL_FRIEND_COUNT, count);
  dispatch(pb::FRIEND_APPLICATION_RESULT_NOTIFICATION, answer);
  EXPECT_EQ(static_cast<BriefPlayerList*>(model->getData(CPbModel::MODEL_FRIEND_LIST))->size(), 1u);
  // The friend is new and online, so both numbers rise by one: 3 to 4 and 1 to 2.
  EXPECT_EQ(count->totalCount, 4);
  EXPECT_EQ(count->onlineCount, 2);
  dispatch(pb::FRIEND_APPLICATION_RESULT_NOTIFICATION, answer);  // a friend already held is not counted again
  EXPECT_EQ(static_cast<BriefPlayerList*>(model->getData(CPbModel::MODEL_FRIEND_LIST))->size(), 1u);
  EXPECT_EQ(count->totalCount, 4);

  answer.set_operation(pb::REFUSE);
  // A refusal only shows its toast; the friend and both counts stay as they were.
  dispatch(pb::FRIEND_APPLICATION_RESULT_NOTIFICATION, answer);
  EXPECT_EQ(risingToasts.back(), "amy " + text("rejectAddFriend"));
  EXPECT_EQ(count->totalCount, 4);
}

TEST_F(NetNotify, FinishedTrainingAddsItsExperienceToCreaturesInRange) {
  _PlayerInfo* player = holdPlayer();
  pb::PBSpriteInfo sprite;
  sprite.set_level(1);
  sprite.set_intraining(true);
  model->addSprite(&sprite);
  sprite.set_level(999);  // no training row for this level
  // The same message is reused for the second creature, so the first must have been built as its
  // own record and stay at level 1.
  model->addSprite(&sprite);
  int gained = CConfig::sharedConfig()->getPetTrainingExperienceCfg(1)->trainExp;
  pb::PBSpriteTrainingFinishedNotification finished;
  // With two creatures held, 2 and -1 are outside the list and have to be skipped, not used as
  // indexes.
  for (int index : {0, 1, 2, -1}) finished.add_spriteindex(index);
  dispatch(pb::SPRITE_TRAINING_FINISHED_NOTIFICATION, finished);
  EXPECT_FALSE(player->sprites[0]->inTraining);
  EXPECT_EQ(player->sprites[0]->exp, gained);
  // No table row means no experience to pay, and the creature is left in training with its
  // experience at 0.
  EXPECT_TRUE(player->sprites[1]->inTraining);
  EXPECT_EQ(player->sprites[1]->exp, 0);
  EXPECT_EQ(observer.notifies(pb::SPRITE_TRAINING_FINISHED_NOTIFICATION), 1);
}

// A training finished at once was paid when it was finished: the server's later notice of its end
// pays only creatures still training.
TEST_F(NetNotify, FinishedTrainingPaysOnlyACreatureStillTraining) {
  _PlayerInfo* player = holdPlayer();
  pb::PBSpriteInfo sprite;
  sprite.set_level(1);
  sprite.set_exp(40);
  // Index 0 stands for a creature already paid and index 1 for one still training. Both start at
  // 40, so any extra payment shows.
  sprite.set_intraining(false);  // quick-trained
  model->addSprite(&sprite);
  sprite.set_intraining(true);
  model->addSprite(&sprite);
  const int gained = CConfig::sharedConfig()->getPetTrainingExperienceCfg(1)->trainExp;
  pb::PBSpriteTrainingFinishedNotification finished;
  for (int index : {0, 1}) finished.add_spriteindex(index);
  eng::LogCapture log;
  dispatch(pb::SPRITE_TRAINING_FINISHED_NOTIFICATION, finished);
  EXPECT_EQ(player->sprites[0]->exp, 40);
  EXPECT_EQ(player->sprites[1]->exp, 40 + gained);
  EXPECT_FALSE(player->sprites[1]->inTraining);
  // Only index 0 is logged as not training; index 1 was paid. That payment also ended its
  // training, which is why the repeated notice below adds nothing.
  EXPECT_EQ(log.count("is not training"), 1);
  // The same notice again pays nobody twice.
  dispatch(pb::SPRITE_TRAINING_FINISHED_NOTIFICATION, finished);
  EXPECT_EQ(player->sprites[1]->exp, 40 + gained);
}

TEST_F(NetNotify, LoggedInElsewhereDropsTheObserverAndShowsTheKickOut) {
  pb::PBSystemEventNotification announcement;
  announcement.set_eventtype(pb::ANNOUNCEMENT);
  announcement.set_message("maintenance at noon");
  dispatch(pb::SYSTEM_EVENT_NOTIFICATION, announcement);
  EXPECT_EQ(kickOuts, 0);
  // An announcement reaches the observer in the ordinary way and sets the count that the second
  // half compares with.
  EXPECT_EQ(observer.notifies(pb::SYSTEM_EVENT_NOTIFICATION), 1);

  pb::PBSystemEventNotification elsewhere;
  elsewhere.set_eventtype(pb::LOGIN_BY_OTHER);
  dispatch(pb::SYSTEM_EVENT_NOTIFICATION, elsewhere);
  EXPECT_EQ(kickOuts, 1);
  EXPECT_EQ(client->getObserver(), nullptr);
  // The count is still 1: the observer was dropped before the closing call, so it never hears of
  // the login elsewhere.
  EXPECT_EQ(observer.notifies(pb::SYSTEM_EVENT_NOTIFICATION), 1);
}

TEST_F(NetNotify, AnEmptyOrUnknownSystemEventIsLoggedAndLogsNobodyOut) {
  for (const std::string& body : {std::string(), std::string("\x08\x07", 2)}) {  // no type; type 7
    SCOPED_TRACE(body.size());
    eng::LogCapture log;
    // The packet is built by hand because dispatch takes a message object, and here the raw body
    // matters.
    pb::PBServerPacket packet;
    packet.set_payloadtype(pb::SYSTEM_EVENT_NOTIFICATION);
    packet.set_payloaddata(body);
    handler->messageProc(packet);
    EXPECT_EQ(kickOuts, 0);
    // An event type that is absent or unknown must not be taken for a login elsewhere, so the
    // observer stays registered and is still notified, once per body.
    EXPECT_EQ(client->getObserver(), &observer);
    EXPECT_EQ(log.count("system event without a known type ignored"), 1);
  }
  EXPECT_EQ(observer.notifies(pb::SYSTEM_EVENT_NOTIFICATION), 2);
}

TEST_F(NetNotify, ANotificationWhoseBodyDoesNotParseChangesNothing) {
  _PlayerInfo* player = holdPlayer();
  // A player and an empty mail list are in place, so a handler that carried on after the failed
  // parse would have somewhere to write.
  model->setData(CPbModel::MODEL_MAIL_LIST, new EmailList());
  for (pb::PBPayloadType kind : {pb::MAIL_NOTIFICATION, pb::QUEST_NOTIFICATION, pb::CHAT_NOTIFICATION,
                                 pb::SYSTEM_EVENT_NOTIFICATION}) {
    SCOPED_TRACE(kind);
    eng::LogCapture log;
    pb::PBServerPacket packet;
    packet.set_payloadtype(kind);
    // The length byte promises five bytes and only two follow, so the parse has to fail. The
    // literal is split because "\x05ab" would be read as one long hex escape.
    packet.set_payloaddata(std::string("\x0a\x05" "ab", 4));
    handler->messageProc(packet);
    EXPECT_EQ(log.count("does not parse"), 1);
  }
  // A body that does not parse ends the handling before the observer call, unlike a parsed notice
  // whose content is ignored.
  EXPECT_TRUE(observer.calls.empty());
  EXPECT_TRUE(risingToasts.empty());
  EXPECT_EQ(kickOuts, 0);
  EXPECT_TRUE(static_cast<EmailList*>(model->getData(CPbModel::MODEL_MAIL_LIST))->empty());
  EXPECT_EQ(model->getData(CPbModel::MODEL_CHAT_INCOMING), nullptr);
  EXPECT_TRUE(player->quests.empty());
}

TEST_F(NetNotify, EveryNotificationEndsWithNotifyNotUpdate) {
  // The system event is left out of this list; the two system event tests above cover its observer
  // calls.
  const pb::PBPayloadType kinds[] = {
      pb::QUEST_NOTIFICATION,          pb::ACHIEVEMENT_NOTIFICATION, pb::ILLUSTRATION_NOTIFICATION,
      pb::MAIL_NOTIFICATION,           pb::CHAT_NOTIFICATION,        pb::FRIEND_APPLICATION_NOTIFICATION,
      pb::FRIEND_APPLICATION_RESULT_NOTIFICATION, pb::SPRITE_TRAINING_FINISHED_NOTIFICATION,
  };
  holdPlayer();
  for (pb::PBPayloadType kind : kinds) {
    pb::PBServerPacket packet;
    packet.set_payloadtype(kind);
    // No payload is set, so each body is empty and parses to a message without entries. The
    // closing call must come even when there was nothing to do.
    handler->messageProc(packet);
    ASSERT_FALSE(observer.calls.empty());
    EXPECT_FALSE(observer.calls.back().isUpdate) << kind;
    EXPECT_EQ(observer.calls.back().code, kind);
  }
  // One call for each of the eight kinds, so no handler notifies twice.
  EXPECT_EQ(observer.calls.size(), 8u);
}

}  // namespace
