// Every list of the game state that the server can grow without being asked, pushed past its cap
// frame by frame through the receive path: after each frame the list is within its cap, the
// frame's work on the screen (pop-ups, toasts) does not grow with it, and answers that no request
// asked for change nothing.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "CFrameCutter.h"
#include "NetTestSupport.h"
#include "eng/Log.h"

namespace {

namespace pb = com::brisvale::vesko::zav::protocol;

// The index k runs from 0 to 3. The first frame must already fill a list to its cap, and the other
// three push on a full one.
constexpr int kFrames = 4;

std::string frame(pb::PBPayloadType type, const google::protobuf::Message& body) { return nettest::serverFrame(type, body); }

CPbModel* state() { return CPbModel::sharedPbModel(); }
_PlayerInfo* player() { return state()->player(); }

// List must be the type the slot really holds, since the static_cast checks nothing. An empty slot
// counts as 0, so a list that was not made fails the comparison with its cap instead of crashing.
template <class List>
size_t slotSize(CPbModel::Model_Data_Type slot) {
  const List* list = static_cast<const List*>(state()->getData(slot));
  return list ? list->size() : 0;
}

pb::PBPlayerListResponse cards(int first, int count) { return nettest::cardsFrom(first, count); }

// Player ids start again at 0 in every call, so a later ranking frame brings the same rows as the
// first. The list must then stay at its cap, neither growing nor shrinking.
pb::PBRankingsResponse rankings(int count) {
  pb::PBRankingsResponse response;
  for (int i = 0; i < count; ++i) {
    pb::PBRanking* row = response.add_rankings();
    row->set_playerid(i);
    row->set_nickname("r");
    row->set_level(1);
  }
  return response;
}

// A player record holding one list of n entries, the k-th frame's own.
pb::PBEnterGameResponse record(const std::function<void(pb::PBPlayerInfo*)>& fill) {
  pb::PBEnterGameResponse response;
  response.set_initplayerguideneeded(false);
  pb::PBPlayerInfo* info = response.mutable_playerinfo();
  info->set_nickname("me");
  // More than four frames of 5000 items carry together, so that the bag's capacity does not stand
  // in for the cap under test.
  info->set_bagcapacity(100000);
  fill(info);
  return response;
}

// One list: the frame that grows it (k counts the frames, so each brings new entries), its size
// and its cap.
struct PushedList {
  const char* name;
  std::function<std::string(int k)> frameOf;
  std::function<size_t()> size;
  size_t cap;
};

// The handbook's cap is the number of ids below 100000 for which the tables have an entry, each
// adding 1. Unknown ids in a frame must therefore not be kept, and known ones only once.
size_t handbookEntries() {
  size_t count = 0;
  for (unsigned id = 0; id < 100000; ++id) count += CConfig::sharedConfig()->getIllustrationCfg(id) != nullptr;
  return count;
}

// Call it only once the tables are loaded: the handbook caps are worked out here from their
// entries.
std::vector<PushedList> pushedLists() {
  std::vector<PushedList> lists;
  lists.push_back({"quests",
                   [](int k) {
                     pb::PBQuestNotification n;
                     for (int i = 0; i < 20000; ++i) {
                       pb::PBQuestProgress* q = n.add_questprogress();
                       // Frame 0 carries ids 0 to 19999 and frame 1 ids 20000 to 39999. As no id
                       // comes twice, dropping duplicates would not be enough to hold the list
                       // within its cap.
                       q->set_questid(k * 20000 + i);
                       q->set_progress(0);
                     }
                     return frame(pb::QUEST_NOTIFICATION, n);
                   },
                   [] { return player()->quests.size(); }, CPbModel::MAX_QUESTS});
  lists.push_back({"achievements",
                   [](int k) {
                     pb::PBAchievementNotification n;
                     for (int i = 0; i < 20000; ++i) n.add_achievementid(k * 20000 + i);
                     return frame(pb::ACHIEVEMENT_NOTIFICATION, n);
                   },
                   [] { return player()->achievements.size(); }, CPbModel::MAX_ACHIEVEMENTS});
  lists.push_back({"handbook",
                   [](int k) {
                     pb::PBIllustrationNotification n;
                     // Every third entry is a low id that comes back in each frame: i = 3 gives 1,
                     // i = 19998 gives 6666. The others are numbered by frame, so frame 1 has
                     // 20001 and 20002 between them. The size must equal the table's count in
                     // spite of the repeats.
                     for (int i = 0; i < 20000; ++i) n.add_illustrations(i % 3 == 0 ? i / 3 : k * 20000 + i);
                     return frame(pb::ILLUSTRATION_NOTIFICATION, n);
                   },
                   [] { return player()->illustrations.size(); }, handbookEntries()});
  lists.push_back({"mails",
                   [](int k) {
                     pb::PBMailNotification n;
                     // The types take turns, so a frame of 300 mails has 100 of each. The size
                     // expected is two categories' worth, although three types are sent.
                     const pb::PBMailType types[] = {pb::SYSTEM, pb::TRADE, pb::MESSAGE};
                     for (int i = 0; i < 300; ++i) {
                       pb::PBMail* mail = n.add_mail();
                       mail->set_id(k * 300 + i);
                       mail->set_type(types[i % 3]);
                       mail->set_content("m");
                     }
                     return frame(pb::MAIL_NOTIFICATION, n);
                   },
                   [] { return slotSize<EmailList>(CPbModel::MODEL_MAIL_LIST); }, 2 * MAX_MAILS_PER_CATEGORY});
  // One frame feeds two lists, so both entries below share it. Even i gives a WORLD message and
  // odd i a TRUMPET one, 1000 of each. The messages carry no id, hence k is not used.
  auto chat = [](int) {
    pb::PBChatNotification n;
    for (int i = 0; i < 2000; ++i) {
      pb::PBChatMessage* message = n.add_message();
      message->set_messagetype(i % 2 ? pb::TRUMPET : pb::WORLD);
      message->set_message("x");
    }
    return frame(pb::CHAT_NOTIFICATION, n);
  };
  // This cap is written out as a number, so it has to be changed by hand along with the chat
  // list's bound.
  lists.push_back({"chat", chat, [] { return slotSize<ChatMessageList>(CPbModel::MODEL_CHAT_INCOMING); }, 100});
  lists.push_back({"trumpets", chat, [] { return slotSize<ChatMessageList>(CPbModel::MODEL_TRUMPET_QUEUE); },
                   CPbModel::MAX_TRUMPETS});
  // Only a guide start request is entered before each frame, so this answer has to be taken
  // although nothing asked for it.
  lists.push_back({"friends", [](int k) { return frame(pb::FRIEND_LIST_RESPONSE, cards(k * 1000, 1000)); },
                   [] { return slotSize<BriefPlayerList>(CPbModel::MODEL_FRIEND_LIST); }, CPbModel::MAX_FRIENDS});
  lists.push_back({"applications",
                   [](int k) { return frame(pb::FRIEND_APPLICATION_NOTIFICATION, cards(k * 1000, 1000)); },
                   [] { return slotSize<BriefPlayerList>(CPbModel::MODEL_FRIEND_APPLICATION_LIST); },
                   CPbModel::MAX_FRIEND_APPLICATIONS});
  lists.push_back({"search results", [](int k) { return frame(pb::SEARCH_PLAYER_RESPONSE, cards(k * 1000, 1000)); },
                   [] { return slotSize<BriefPlayerList>(CPbModel::MODEL_SEARCH_PLAYER_LIST); }, BRIEF_PLAYERS_MAX});
  lists.push_back({"rivals", [](int k) { return frame(pb::REFRESH_RIVAL_LIST_RESPONSE, cards(k * 1000, 1000)); },
                   [] { return slotSize<BriefPlayerList>(CPbModel::MODEL_ARENA_RIVAL_LIST); }, BRIEF_PLAYERS_MAX});
  lists.push_back({"arena ranking", [](int) { return frame(pb::RANKINGS_ARENA_RESPONSE, rankings(3000)); },
                   [] { return slotSize<RankArenaList>(CPbModel::MODEL_RANK_ARENA); }, CPbModel::MAX_RANK_ROWS});
  lists.push_back({"level ranking", [](int) { return frame(pb::RANKINGS_LEVEL_RESPONSE, rankings(3000)); },
                   [] { return slotSize<RankLevelList>(CPbModel::MODEL_RANK_LEVEL); }, CPbModel::MAX_RANK_ROWS});
  lists.push_back({"wealth ranking", [](int) { return frame(pb::RANKINGS_FURTUNE_RESPONSE, rankings(3000)); },
                   [] { return slotSize<RankWealthList>(CPbModel::MODEL_RANK_WEALTH); }, CPbModel::MAX_RANK_ROWS});
  lists.push_back({"knowledge ranking", [](int) { return frame(pb::RANKINGS_KNOWLEDGE_RESPONSE, rankings(3000)); },
                   [] { return slotSize<RankExperienceList>(CPbModel::MODEL_RANK_EXPERIENCE); },
                   CPbModel::MAX_RANK_ROWS});
  lists.push_back({"handbook ranking",
                   [](int) { return frame(pb::RANKINGS_ILLUSTRATION_RESPONSE, rankings(3000)); },
                   [] { return slotSize<RankIllustratedList>(CPbModel::MODEL_RANK_ILLUSTRATED); },
                   CPbModel::MAX_RANK_ROWS});
  // The guide's start as asked for, once a frame; the equipment of the record as well.
  lists.push_back({"equipment",
                   [](int k) {
                     pb::PBGuideStartResponse start;
                     for (int i = 0; i < 2000; ++i) {
                       pb::PBPlayerEquipment* piece = start.add_playerequipment();
                       piece->set_itemid(131);
                       piece->set_equiptid(k * 2000 + i);
                       piece->set_equipt(false);
                     }
                     return frame(pb::GUIDE_START_RESPONSE, start);
                   },
                   [] { return player()->equipments.size(); }, CPbModel::MAX_EQUIPMENT});
  lists.push_back({"equipment of the record",
                   [](int k) {
                     return frame(pb::ENTER_GAME_RESPONSE, record([k](pb::PBPlayerInfo* info) {
                                    for (int i = 0; i < 2000; ++i) {
                                      pb::PBPlayerEquipment* piece = info->add_playerequipments();
                                      piece->set_itemid(131);
                                      piece->set_equiptid(k * 2000 + i);
                                    }
                                  }));
                   },
                   [] { return player()->equipments.size(); }, CPbModel::MAX_EQUIPMENT});
  lists.push_back({"items",
                   [](int k) {
                     return frame(pb::ENTER_GAME_RESPONSE, record([k](pb::PBPlayerInfo* info) {
                                    for (int i = 0; i < 5000; ++i) {
                                      pb::PBItemInfo* item = info->add_playercommodities();
                                      // Each entry has an item id of its own, so none can be added
                                      // to a stack already there: every one asks for a new stack.
                                      item->set_itemid(k * 5000 + i);
                                      item->set_itemcount(1);
                                    }
                                  }));
                   },
                   [] { return player()->commodities.size(); }, CPbModel::MAX_ITEM_STACKS});
  lists.push_back({"creatures",
                   [](int) {
                     return frame(pb::ENTER_GAME_RESPONSE, record([](pb::PBPlayerInfo* info) {
                                    // All creatures have the same creature id and the frames are
                                    // identical, so the expected size is reached only if the list
                                    // keeps repeats.
                                    for (int i = 0; i < 2000; ++i) info->add_sprites()->set_creatureid(11);
                                  }));
                   },
                   [] { return player()->sprites.size(); }, CPbModel::MAX_SPRITES});
  lists.push_back({"handbook of the record",
                   [](int k) {
                     return frame(pb::ENTER_GAME_RESPONSE, record([k](pb::PBPlayerInfo* info) {
                                    // Odd i gives the ids 0 to 99 over and over: i = 1 and i = 201
                                    // both give 0, so each comes 100 times in one record. Even i
                                    // gives ids numbered by frame. A repeated id must count once.
                                    for (int i = 0; i < 20000; ++i) info->add_illustrations(i % 2 ? (i / 2) % 100 : k * 20000 + i);
                                  }));
                   },
                   [] { return player()->illustrations.size(); }, handbookEntries()});
  lists.push_back({"battle steps",
                   [](int) {
                     pb::PBBattleResponse battle;
                     auto* steps = battle.mutable_battleppocedure();
                     for (int i = 0; i < 20000; ++i) steps->add_battlesteps()->set_creatureindex(i % 6);
                     return frame(pb::BATTLE_RESPONSE, battle);
                   },
                   [] {
                     // The slot holds the whole battle answer and not a list, so the steps are
                     // counted inside the stored message. The cap must have been applied to that
                     // message itself.
                     auto* battle = static_cast<pb::PBBattleResponse*>(state()->getData(CPbModel::MODEL_BATTLE_RESPONSE));
                     return battle ? static_cast<size_t>(battle->battleppocedure().battlesteps_size()) : 0;
                   },
                   static_cast<size_t>(CPbModel::MAX_BATTLE_STEPS)});
  return lists;
}

class NetPushedLists : public nettest::GameStateFixture {
protected:
  void SetUp() override {
    nettest::loadTables();
    GameStateFixture::SetUp();
    // The hooks only count, and all three share one counter, so the test's bound applies to their
    // sum. freshGame sets them again, as it goes through SetUp.
    CConnectionUi::setIllustrationTip([this](int) { ++screenWork; });
    CConnectionUi::setRisingToast([this](const std::string&) { ++screenWork; });
    CConnectionUi::setFixedToast([this](const std::string&) { ++screenWork; });
  }
  // TearDown comes before SetUp to keep the pairs matched: the framework has already run SetUp
  // before the test body and will run TearDown after it. An almost empty record then enters the
  // game, so that player() is there for the size functions.
  void freshGame() {
    TearDown();
    SetUp();
    pb::PBEnterGameResponse response = record([](pb::PBPlayerInfo*) {});
    receive(frame(pb::ENTER_GAME_RESPONSE, response));
    state()->setData(CPbModel::MODEL_MAIL_LIST, new EmailList());
    // Cleared last, so that anything shown on entering the game is not counted as a frame's work.
    screenWork = 0;
  }
  void receive(const std::string& bytes) {
    CProtocolClient::messageReceived(reinterpret_cast<const unsigned char*>(bytes.data()), static_cast<int>(bytes.size()));
    // Taking the bytes in and acting on them are two steps; without the second the tests would
    // read the state too early.
    client->dispatchQueued();
  }

  int screenWork = 0;  // pop-ups and toasts the frames asked for
};

TEST_F(NetPushedLists, EachListStaysWithinItsCapFrameAfterFrame) {
  for (const PushedList& list : pushedLists()) {
    SCOPED_TRACE(list.name);
    freshGame();
    // With a cap of 0 an empty list would pass the comparison below and prove nothing.
    ASSERT_GT(list.cap, 0u);
    for (int k = 0; k < kFrames; ++k) {
      // An answer uses up its request, so one is entered anew for each frame; otherwise the
      // guide's start would be dropped from the second frame on.
      CProtocolClient::TestSeam::asked(*client, false, {pb::GUIDE_START_REQUEST});
      const std::string bytes = list.frameOf(k);
      // A longer frame would run into the cutter's own bound, and the list's cap would not be what
      // is tested.
      ASSERT_LE(bytes.size(), static_cast<size_t>(CFrameCutter::MAX_PENDING));
      const int workBefore = screenWork;
      receive(bytes);
      EXPECT_EQ(CProtocolClient::TestSeam::queued(*client), 0u);
      // Fatal, because several of the size functions read through player() without checking it.
      ASSERT_NE(player(), nullptr);
      // Equal, not merely at most: a frame refused as a whole would leave the list short and must
      // fail here too.
      EXPECT_EQ(list.size(), list.cap) << "frame " << k;
      // A frame asks the screen for a bounded amount of work, whatever its length: the handbook
      // one pop-up, each quest or achievement of the tables at most one toast.
      EXPECT_LE(screenWork - workBefore, 200) << "frame " << k;
    }
  }
}

// An answer counts only if a request of the fitting type is owed, and it uses that request up. A
// forge answer therefore adds nothing after a guide start request, and one piece after an
// equipment request, however many copies follow.
TEST_F(NetPushedLists, ForgeAndGuideStartAnswersThatNoRequestAskedForChangeNothing) {
  pb::PBGuideStartResponse start;
  pb::PBPlayerEquipment* piece = start.add_playerequipment();
  piece->set_itemid(131);
  piece->set_equiptid(7);
  start.set_gold(50);
  pb::PBEquiptForgeResponse forge;
  forge.set_itemid(131);
  forge.set_equiptid(8);
  struct Case {
    const char* name;
    std::string bytes;
    int request;  // the request type asked for first, 0 for none
    // The one number, 0 or 1, is expected of the pieces owned, the bag places used and the
    // observer's calls alike.
    size_t pieces;
  };
  const Case cases[] = {
      {"guide start unasked", frame(pb::GUIDE_START_RESPONSE, start), 0, 0},
      {"forge unasked", frame(pb::EQUIPT_FORGE_RESPONSE, forge), 0, 0},
      {"forge asked by a guide start", frame(pb::EQUIPT_FORGE_RESPONSE, forge), pb::GUIDE_START_REQUEST, 0},
      {"guide start asked", frame(pb::GUIDE_START_RESPONSE, start), pb::GUIDE_START_REQUEST, 1},
      {"forge asked", frame(pb::EQUIPT_FORGE_RESPONSE, forge), pb::EQUIPT_MANAGEMENT_REQUEST, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    freshGame();
    nettest::RecordingObserver observer;
    client->setObserver(&observer);
    std::vector<int> asked;
    if (c.request) asked.push_back(c.request);
    CProtocolClient::TestSeam::asked(*client, false, asked);
    // Twenty answers to one request: only the first is applied.
    std::string burst;
    for (int i = 0; i < 20; ++i) burst += c.bytes;
    eng::LogCapture log;
    receive(burst);
    EXPECT_EQ(player()->equipments.size(), c.pieces);
    EXPECT_EQ(player()->bagUsed, static_cast<int>(c.pieces));
    EXPECT_EQ(observer.calls.size(), c.pieces);
    // Expected in the asked cases too, as 19 of the 20 copies find no request left.
    EXPECT_TRUE(log.contains("not asked for, dropped"));
    // The observer ends with this pass of the loop, so the client must let go of it before the
    // next freshGame or the final TearDown. The checks above are EXPECT, which do not leave the
    // test early and skip this line.
    client->setObserver(nullptr);
  }
}

}  // namespace
