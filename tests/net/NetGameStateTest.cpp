// The run-time values, the game-state slots with their ownership, the login-phase store, the
// millisecond clock and the building of the player record.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "CGameData.h"
#include "NetTestSupport.h"
#include "eng/FileUtils.h"
#include "eng/MonotonicClock.h"
#include "eng/Time.h"

namespace {

namespace pb = com::brisvale::vesko::zav::protocol;

// Gives the tests the runTime and model pointers that come from the base fixture. The tables are
// loaded first and the base set-up runs after them, so a subclass or a new step has to keep that
// order.
class NetGameState : public nettest::GameStateFixture {
protected:
  void SetUp() override {
    nettest::loadTables();
    GameStateFixture::SetUp();
  }
};

// ---- run-time values ----

TEST_F(NetGameState, FreshValuesReadAsMissing) {
  // Walks the keys as plain integers and casts each one back to the enum. A key placed after
  // RT_FRIEND_ADD_PLAYER_ID would go unchecked until the upper bound is moved.
  for (int key = CRunTimeData::RT_USER_ID; key <= CRunTimeData::RT_FRIEND_ADD_PLAYER_ID; ++key) {
    auto k = static_cast<CRunTimeData::RT_Data_Type>(key);
    // This is INT_MIN, written as a subtraction because 2147483648 does not fit an int before the
    // minus applies. The 64-bit getter is expected to give the same 32-bit minimum, not the
    // smallest int64_t.
    EXPECT_EQ(runTime->getDataInt(k), -2147483647 - 1);
    EXPECT_EQ(runTime->getDataInt64(k), -2147483647 - 1);
    EXPECT_FALSE(runTime->getDataBool(k));
    EXPECT_EQ(runTime->getDataString(k), "");
    EXPECT_EQ(runTime->getDataPoint(k), nullptr);
  }
}

TEST_F(NetGameState, ErasedUserIdReadsAsNotLoggedIn) {
  runTime->setDataInt64(CRunTimeData::RT_USER_ID, 5);
  // The value went in through the 64-bit setter and leaves through eraseInt, so both work on the
  // same stored number. What remains is the missing value, which is negative, and a test for below
  // zero is enough to detect it.
  runTime->eraseInt(CRunTimeData::RT_USER_ID);
  EXPECT_LT(runTime->getDataInt64(CRunTimeData::RT_USER_ID), 0);
}

TEST_F(NetGameState, WideIdsAreKeptWhole) {
  const int64_t id = (int64_t{1} << 40) + 7;
  runTime->setDataInt64(CRunTimeData::RT_FRIEND_ADD_PLAYER_ID, id);
  EXPECT_EQ(runTime->getDataInt64(CRunTimeData::RT_FRIEND_ADD_PLAYER_ID), id);
  // The int getter keeps only the low 32 bits: 2^40 + 7 reads as 7. Ids therefore have to be read
  // with getDataInt64.
  EXPECT_EQ(runTime->getDataInt(CRunTimeData::RT_FRIEND_ADD_PLAYER_ID), 7);
}

TEST_F(NetGameState, KindsUnderOneKeyAreIndependent) {
  runTime->setDataInt(CRunTimeData::RT_GUIDE_ID, 4);
  runTime->setDataBool(CRunTimeData::RT_GUIDE_ID, true);
  // Only the bool under this key may go. If the kinds shared one entry, the 4 stored above would
  // vanish with it.
  runTime->eraseBool(CRunTimeData::RT_GUIDE_ID);
  EXPECT_EQ(runTime->getDataInt(CRunTimeData::RT_GUIDE_ID), 4);
}

TEST_F(NetGameState, OwnedListsAreFreedAndOthersAreNot) {
  // The key takes ownership of the list, so the test deletes neither this one nor its replacement.
  runTime->setDataPoint(CRunTimeData::RT_UNDONE_GUIDES, new CRunTimeData::IntList{2, 3});
  runTime->setDataPoint(CRunTimeData::RT_UNDONE_GUIDES, new CRunTimeData::IntList{4});  // frees the first
  runTime->setDataPoint(CRunTimeData::RT_SKILL_EFFECT_SOUNDS, new CRunTimeData::StringList{"a"});
  runTime->setDataPoint(CRunTimeData::RT_SKILL_EFFECT_SOUNDS, nullptr);  // ignored
  ASSERT_NE(runTime->getDataPoint(CRunTimeData::RT_SKILL_EFFECT_SOUNDS), nullptr);
  _BriefPlayerInfo rival;
  // The rival is a borrowed pointer, here to an object on the stack. Were this key treated like
  // the list keys, replacing or erasing it would delete stack memory.
  runTime->setDataPoint(CRunTimeData::RT_BATTLE_RIVAL, &rival);
  _BriefPlayerInfo other;
  runTime->setDataPoint(CRunTimeData::RT_BATTLE_RIVAL, &other);  // frees nothing
  runTime->erasePoint(CRunTimeData::RT_BATTLE_RIVAL);
  auto* guides = static_cast<CRunTimeData::IntList*>(runTime->getDataPoint(CRunTimeData::RT_UNDONE_GUIDES));
  EXPECT_EQ(*guides, CRunTimeData::IntList{4});
}

// ---- slots ----

TEST_F(NetGameState, EmptySlotsAndNullStores) {
  EXPECT_EQ(model->getData(CPbModel::MODEL_ARENA_INFO), nullptr);
  // Erasing a slot that holds nothing has to be harmless.
  model->erase(CPbModel::MODEL_ARENA_INFO);
  _ArenaInfo* arena = new _ArenaInfo();
  model->setData(CPbModel::MODEL_ARENA_INFO, arena);
  // The null store must not free arena, because the next line hands the same pointer in again and
  // the test then compares it with what the slot holds.
  model->setData(CPbModel::MODEL_ARENA_INFO, nullptr);
  model->setData(CPbModel::MODEL_ARENA_INFO, arena);  // the same object again is not freed
  EXPECT_EQ(model->getData(CPbModel::MODEL_ARENA_INFO), arena);
  model->erase(CPbModel::MODEL_ARENA_INFO);
  EXPECT_EQ(model->getData(CPbModel::MODEL_ARENA_INFO), nullptr);
}

TEST_F(NetGameState, ReplacingThePlayerFreesEverythingItHeld) {
  // Fills one heap record of each kind that the player owns through a pointer, including a skill
  // nested inside a creature, so a container forgotten in the clean-up shows up as a leak.
  _PlayerInfo* first = new _PlayerInfo();
  first->commodities[1] = new _ItemInfo();
  first->equipments.push_back(new _PlayerEquipment());
  first->quests.push_back(new _PlayerQuest());
  first->skills.push_back(new _PlayerSkill());
  _SpriteInfo* sprite = new _SpriteInfo();
  sprite->skills.push_back(new _SpriteSkill());
  first->sprites.push_back(sprite);
  model->setData(CPbModel::MODEL_PLAYER_INFO, first);
  model->setData(CPbModel::MODEL_PLAYER_INFO, new _PlayerInfo());  // the leak checker sees the rest
  // By now first is freed and serves only as an address to compare. The new player was allocated
  // while the old one still existed, so the two addresses cannot coincide.
  EXPECT_NE(model->player(), first);
}

TEST_F(NetGameState, RemovingACardClearsTheRivalThatPointedAtIt) {
  BriefPlayerList* friends = new BriefPlayerList{new _BriefPlayerInfo(), new _BriefPlayerInfo()};
  model->setData(CPbModel::MODEL_FRIEND_LIST, friends);
  // The rival points into the friend list and does not own the card, so it is valid only as long
  // as the list keeps that card.
  runTime->setDataPoint(CRunTimeData::RT_BATTLE_RIVAL, friends->at(1));
  model->removeBriefPlayer(CPbModel::MODEL_FRIEND_LIST, friends->at(0));
  EXPECT_NE(runTime->getDataPoint(CRunTimeData::RT_BATTLE_RIVAL), nullptr);
  // The first removal moved the second card to index 0, so the same expression now names the
  // rival. Freeing it without clearing the run-time value would leave a dangling pointer there.
  model->removeBriefPlayer(CPbModel::MODEL_FRIEND_LIST, friends->at(0));
  EXPECT_EQ(runTime->getDataPoint(CRunTimeData::RT_BATTLE_RIVAL), nullptr);
  EXPECT_TRUE(friends->empty());
}

TEST_F(NetGameState, ConnectedFlag) {
  EXPECT_FALSE(model->isConnect());
  model->connect();
  EXPECT_TRUE(model->isConnect());
  model->disconnect();
  EXPECT_FALSE(model->isConnect());
}

TEST_F(NetGameState, MillisecondClockWrapsWithoutOverflow) {
  eng::setClockMode(eng::ClockMode::Virtual);
  // 4,294,966,000 ms lies 1,296 below 2^32 = 4,294,967,296, so as a signed 32-bit number it reads
  // -1296.
  eng::setTimeOfDay(4294966, 0);  // 1,296 ms before the 32-bit wrap
  int before = CPbModel::millisecondNow();
  // 4,294,968,500 ms is 1,204 past the wrap. The distance between the two readings is 1204 -
  // (-1296) = 2500, the true elapsed time, although the counter wrapped in between.
  eng::setTimeOfDay(4294968, 500000);
  int after = CPbModel::millisecondNow();
  EXPECT_EQ(before, -1296);
  EXPECT_EQ(after, 1204);
  EXPECT_EQ(CPbModel::millisecondsBetween(before, after), 2500);
}

// ---- the login-phase store ----

TEST_F(NetGameState, LoginStoreReplacesAndFrees) {
  CLoginModel* store = CLoginModel::sharedLoginModel();
  store->setLoginResponse(new pb::PBLoginResponse());
  auto* second = new pb::PBLoginResponse();
  store->setLoginResponse(second);
  EXPECT_EQ(store->m_pLoginResponse, second);
  // The store is shared, so the field may hold a response from earlier use. It is emptied by hand
  // to let the setter start from null; without the reset on the next line the setter would meet a
  // freed pointer.
  delete store->m_pUpdateResponse;
  store->m_pUpdateResponse = nullptr;
  store->setUpdateResponse(new pb::PBUpdateResponse());
  EXPECT_NE(store->m_pUpdateResponse, nullptr);
}

// ---- the player record ----

pb::PBItemInfo item(int id, int count) {
  pb::PBItemInfo entry;
  entry.set_itemid(id);
  entry.set_itemcount(count);
  return entry;
}

// The id is 64 bits wide so that a test can pass a value no int can hold. The piece is never
// bound, and only worn varies its state.
pb::PBPlayerEquipment piece(int itemId, int64_t id, bool worn) {
  pb::PBPlayerEquipment equipment;
  equipment.set_itemid(itemId);
  equipment.set_equiptid(id);
  equipment.set_equipt(worn);
  equipment.set_binded(false);
  return equipment;
}

TEST_F(NetGameState, PlayerItemsAreMergedAndCountedInBagSlots) {
  pb::PBPlayerInfo message;
  *message.add_playercommodities() = item(1, 3);
  *message.add_playercommodities() = item(1, 4);  // the same goods again: one stack
  *message.add_playercommodities() = item(2, 0);  // nothing held: no stack
  *message.add_playercommodities() = item(2, -5);
  *message.add_playermaterials() = item(70, 25);
  *message.add_playergiftbags() = item(194, 2);
  // The record is built from the message and placed in the player slot, where model->player()
  // finds it. The message stays with the test.
  parsePlayerInfo(&message);
  _PlayerInfo* player = model->player();
  ASSERT_NE(player, nullptr);
  // Goods 1 arrive as 3 and 4 and form one stack of 7. Goods 2 arrive with 0 and -5, and neither
  // count may create an entry.
  ASSERT_EQ(player->commodities.size(), 1u);
  EXPECT_EQ(player->commodities[1]->itemCount, 7);
  EXPECT_EQ(player->materials[70]->itemCount, 25);
  EXPECT_EQ(player->giftBags[194]->itemCount, 2);
  // The 7 commodities share one slot, the 25 materials need two, and the 2 gift bags take one slot
  // each, which makes 5.
  EXPECT_EQ(player->bagUsed, 1 + 2 + 2);
}

TEST_F(NetGameState, UnwornEquipmentTakesBagSlots) {
  pb::PBPlayerInfo message;
  *message.add_playerequipments() = piece(101, 1, true);
  *message.add_playerequipments() = piece(102, int64_t{1} << 45, false);
  *message.add_playerequipments() = piece(103, 3, false);
  parsePlayerInfo(&message);
  _PlayerInfo* player = model->player();
  // Piece 101 is worn and takes no room; 102 and 103 take one slot each.
  EXPECT_EQ(player->bagUsed, 2);
  // Worn pieces stay in the same list in message order, so index 1 is piece 102. Its id of 2^45
  // would be lost in an int.
  EXPECT_EQ(player->equipments[1]->equipId, int64_t{1} << 45);
}

TEST_F(NetGameState, QuestsBeyondTheCapAreNotKept) {
  pb::PBPlayerInfo message;
  // Ids count up from 1, so the last id kept equals the cap. That shows the first entries are kept
  // and the five surplus ones at the end are dropped.
  for (int id = 1; id <= static_cast<int>(CPbModel::MAX_QUESTS) + 5; ++id) {
    pb::PBPlayerQuest* quest = message.add_playerquests();
    quest->set_questid(id);
    quest->set_processcount(0);
    quest->set_status(pb::STARTED);
  }
  parsePlayerInfo(&message);
  _PlayerInfo* player = model->player();
  ASSERT_EQ(player->quests.size(), CPbModel::MAX_QUESTS);
  EXPECT_EQ(player->quests.back()->questId, static_cast<int>(CPbModel::MAX_QUESTS));
}

TEST_F(NetGameState, SkillsAndAchievementsBeyondTheirCapsAreNotKept) {
  pb::PBPlayerInfo message;
  for (int id = 1; id <= static_cast<int>(CPbModel::MAX_SKILLS) + 5; ++id) {
    pb::PBPlayerSkill* skill = message.add_playerskills();
    skill->set_skillid(id);
    skill->set_active(false);
    skill->set_level(0);
    skill->set_hidden(false);
  }
  // Both lists overflow in the same message, so each cap has to be applied by itself.
  for (int id = 1; id <= static_cast<int>(CPbModel::MAX_ACHIEVEMENTS) + 5; ++id) {
    pb::PBPlayerAchievement* achievement = message.add_playerachievements();
    achievement->set_achievementid(id);
    achievement->set_status(pb::STARTED);
  }
  parsePlayerInfo(&message);
  _PlayerInfo* player = model->player();
  ASSERT_EQ(player->skills.size(), CPbModel::MAX_SKILLS);
  EXPECT_EQ(player->skills.back()->skillId, static_cast<int>(CPbModel::MAX_SKILLS));
  ASSERT_EQ(player->achievements.size(), CPbModel::MAX_ACHIEVEMENTS);
  EXPECT_EQ(player->achievements.back().achievementid(), static_cast<int>(CPbModel::MAX_ACHIEVEMENTS));
}

TEST_F(NetGameState, AbsentFieldsTakeTheirDefaults) {
  pb::PBPlayerInfo message;
  message.set_nickname("ann");
  parsePlayerInfo(&message);
  _PlayerInfo* player = model->player();
  // An absent flag means received, the opposite of the four switches below, which are off when
  // absent.
  EXPECT_TRUE(player->newbieGiftBagReceived);
  EXPECT_EQ(player->lastWorldChatTime, 0);
  EXPECT_FALSE(player->privateChatSwitch || player->worldChatSwitch || player->friendAddSwitch ||
               player->friendFightSwitch);
}

TEST_F(NetGameState, PresentFieldsAreCopied) {
  eng::setClockMode(eng::ClockMode::Virtual);
  // The two clocks are set to different values, 1,000 s and 7,000 s, so each expected time below
  // reveals which clock was read.
  eng::setTimeOfDay(1000, 0);
  eng::setMonotonicMicros(int64_t{7000} * 1000000);  // training times are on the monotonic clock
  pb::PBPlayerInfo message;
  message.set_worldchatcooldowntime(4000);
  message.set_friendaddswitch(true);
  message.set_newbiegiftbagreceived(false);
  message.set_undoguides("2,5,9");
  message.set_remainfriendfightcount(3);
  pb::PBSpriteInfo* sprite = message.add_sprites();
  sprite->set_creatureid(11);
  // The held field is an int and keeps the low 32 bits, so 2^32 + 250 becomes 250.
  sprite->set_remaintrainingtime((int64_t{1} << 32) + 250);
  sprite->add_skills()->set_skillid(40);
  parsePlayerInfo(&message);
  _PlayerInfo* player = model->player();
  // The cooldown is subtracted from the time of day in milliseconds: 1,000,000 - 4,000 = 996,000.
  EXPECT_EQ(player->lastWorldChatTime, 1000 * 1000 - 4000);
  EXPECT_TRUE(player->friendAddSwitch);
  EXPECT_FALSE(player->newbieGiftBagReceived);
  EXPECT_EQ(player->remainFriendFightCount, 3);
  ASSERT_EQ(player->sprites.size(), 1u);
  EXPECT_EQ(player->sprites[0]->remainTrainingTime, 250);
  // 7,000,000,000 microseconds on the monotonic clock are 7,000,000 ms; the time of day would have
  // given 1,000,000.
  EXPECT_EQ(player->sprites[0]->receiveTime, 7000 * 1000);
  ASSERT_EQ(player->sprites[0]->skills.size(), 1u);
  // The guide text is split into integers and kept among the run-time values, not in the player
  // record.
  auto* guides = static_cast<CRunTimeData::IntList*>(runTime->getDataPoint(CRunTimeData::RT_UNDONE_GUIDES));
  ASSERT_NE(guides, nullptr);
  EXPECT_EQ(*guides, (CRunTimeData::IntList{2, 5, 9}));
}

TEST_F(NetGameState, AnotherPlayerClearsTheSavedNpcResults) {
  CGameData* save = CGameData::sharedGameData();
  save->setPlayerId(10);
  save->setNpcBattleRecord(1, 3);
  pb::PBPlayerInfo message;
  message.set_playerid(10);
  parsePlayerInfo(&message);
  EXPECT_EQ(save->getNpcBattleRecordSize(), 1);
  // The low 32 bits of this id are again 10, so a comparison narrowed to int would take it for the
  // same player and keep the old results.
  message.set_playerid((int64_t{1} << 34) + 10);
  parsePlayerInfo(&message);
  EXPECT_EQ(save->getNpcBattleRecordSize(), 0);
  EXPECT_EQ(save->getPlayerId(), (int64_t{1} << 34) + 10);
}

TEST_F(NetGameState, CardsWithoutSeasonFieldsAndWithMissingLevels) {
  pb::PBBriefPlayerInfo message;
  message.set_id(-3);
  message.add_battlesprite(5);
  message.add_battlesprite(6);
  // Levels are matched to creatures by position. Creature 5 gets 20, and creature 6 finds no entry
  // and gets 0.
  message.add_battlespritelevel(20);  // no level for the second creature
  BriefPlayerList list;
  addBriefPlayer(&message, &list);
  // A null message or a null list adds nothing, so the list still holds one card.
  addBriefPlayer(nullptr, &list);
  addBriefPlayer(&message, nullptr);
  ASSERT_EQ(list.size(), 1u);
  _BriefPlayerInfo* card = list[0];
  EXPECT_EQ(card->id, -3);
  // Without season fields the rank is -1, while wins, losses and score are 0.
  EXPECT_EQ(card->seasonRank, -1);
  EXPECT_EQ(card->seasonWinFight + card->seasonLoseFight + card->seasonScore, 0);
  ASSERT_EQ(card->battleSprites.size(), 2u);
  EXPECT_EQ(card->battleSprites[0]->level, 20);
  EXPECT_EQ(card->battleSprites[1]->level, 0);
  // The list is local and holds raw pointers, so no slot frees these cards.
  freeRecords(list);
}

TEST_F(NetGameState, ACardKeepsAtMostItsBoundOfWornPiecesSkillsAndBattleCreatures) {
  pb::PBBriefPlayerInfo message;
  message.set_id(9);
  // The surplus of 40 makes each of the three lists overflow. A level goes with every creature, so
  // the bound alone decides how many are kept.
  const int sent = static_cast<int>(BRIEF_PLAYER_LIST_MAX) + 40;
  for (int i = 0; i < sent; ++i) {
    message.add_equiptedequipment(100 + i);
    message.add_skill(i);
    message.add_battlesprite(i);
    message.add_battlespritelevel(1);
  }
  // The caller owns the card that is returned; the unique_ptr frees it.
  std::unique_ptr<_BriefPlayerInfo> card(makeBriefPlayer(message));
  EXPECT_EQ(card->equippedEquipment.size(), BRIEF_PLAYER_LIST_MAX);
  EXPECT_EQ(card->equippedEquipment.front(), 100);
  EXPECT_EQ(card->skills.size(), BRIEF_PLAYER_LIST_MAX);
  EXPECT_EQ(card->battleSprites.size(), BRIEF_PLAYER_LIST_MAX);
}

}  // namespace
