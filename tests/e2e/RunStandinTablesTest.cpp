// The stand-in's starting player, challenge records and guide gifts against the shipped game
// tables: every id the data file names must be a row the game can look up.
#include <gtest/gtest.h>

#include <json/json.h>

#include "CConfig.h"
#include "RunProcess.h"

namespace {

using namespace runtest;

// T must be the message type that belongs to the packet's payload type, because nothing here
// compares the two.
template <class T>
T bodyOf(const pb::PBServerPacket& packet) {
  T message;
  message.ParseFromString(packet.payloaddata());
  return message;
}

// Two connections are used in turn: registering on the entry port yields the user id and token,
// which the game port then takes to enter. The records request needs that entered connection.
TEST(RunStandinTables, DemoPlayerNamesRowsOfTheShippedTables) {
  TempDir dir;
  Standin server;
  ASSERT_TRUE(server.start(dir / "state", dir.path())) << server.log();
  GameClient entry(server.entry);
  pb::PBRegistRequest regist;
  regist.set_mac("mac_address");
  auto login = bodyOf<pb::PBLoginResponse>(*entry.call(pb::REGIST_REQUEST, regist));
  pb::PBEnterGameRequest request;
  request.set_userid(login.userid());
  request.set_token(login.token());
  GameClient game(server.game);
  auto reply = game.call(pb::ENTER_GAME_REQUEST, request);
  // Stops the test here, since the next line dereferences the reply.
  ASSERT_TRUE(reply);
  // Held by value: playerinfo() refers into the temporary response, which is gone after this
  // statement, so a reference would dangle.
  pb::PBPlayerInfo player = bodyOf<pb::PBEnterGameResponse>(*reply).playerinfo();
  auto records = bodyOf<pb::PBChanllengeRecordsResponse>(*game.call(pb::CHALLENGE_RECORDS_REQUEST));

  CConfig tables;
  std::string config = std::string(testpaths::resourcesDir()) + "/config/";
  // Works for loaders with this one signature. The joined path is a temporary that lives until the
  // loader returns, so its c_str() stays valid for the call.
  auto load = [&](void (CConfig::*loader)(const char*), const char* file) { (tables.*loader)((config + file).c_str()); };
  load(&CConfig::loadPetDataCfg, "PetData.csv");
  load(&CConfig::loadPetSkillsCfg, "PetSkills.csv");
  load(&CConfig::loadCharacterSkillDataCfg, "CharacterSkillData.csv");
  load(&CConfig::loadGoodsShelvesCfg, "GoodsShelvesCfg.csv");
  load(&CConfig::loadEquipmentMaterialCfg, "EquipmentMaterial.csv");
  load(&CConfig::loadQuestsCfg, "Quests.csv");
  load(&CConfig::loadEquipmentDataCfg, "EquipmentData.csv");
  load(&CConfig::loadNomalTaskCfg, "NomalTask.csv");
  load(&CConfig::loadEveryDayTaskCfg, "EveryDayTask.csv");
  load(&CConfig::loadIllustrationCfg, "Illustration.csv");
  load(&CConfig::loadAchievementDataCfg, "AchievementData.csv");
  load(&CConfig::loadNpcDataCfg, "NpcData.csv");

  // EXPECT rather than ASSERT, so one run reports each missing id instead of stopping at the
  // first. An empty list passes without a check.
  for (const auto& sprite : player.sprites()) {
    EXPECT_TRUE(tables.getPetDataCfg(sprite.creatureid())) << sprite.creatureid();
    for (const auto& skill : sprite.skills()) EXPECT_TRUE(tables.getPetSkillsCfg(skill.skillid())) << skill.skillid();
  }
  for (const auto& skill : player.playerskills()) {
    EXPECT_TRUE(tables.getCharacterSkillDataCfg(skill.skillid())) << skill.skillid();
  }
  for (const auto& item : player.playercommodities()) EXPECT_TRUE(tables.getGoodsShelvesCfg(item.itemid()));
  for (const auto& item : player.playermaterials()) EXPECT_TRUE(tables.getEquipmentMaterialCfg(item.itemid()));
  for (const auto& item : player.playerquestitems()) EXPECT_TRUE(tables.getQuestsCfg(item.itemid()));
  for (const auto& e : player.playerequipments()) EXPECT_TRUE(tables.getEquipmentDataCfg(e.itemid())) << e.itemid();
  // A quest id may come from either task table, so a row in one is enough.
  for (const auto& q : player.playerquests()) {
    EXPECT_TRUE(tables.getNomalTaskCfg(q.questid()) || tables.getEveryDayTaskCfg(q.questid())) << q.questid();
  }
  for (int id : player.illustrations()) EXPECT_TRUE(tables.getIllustrationCfg(id)) << id;
  for (const auto& a : player.playerachievements()) EXPECT_TRUE(tables.getAchievementDataCfg(a.achievementid()));
  // Without this, an empty answer would pass the loop below unchecked.
  ASSERT_GE(records.records_size(), 1);
  for (const auto& r : records.records()) EXPECT_TRUE(tables.getNpcDataCfg(r.npcid())) << r.npcid();

  // The gifts are read from the data file itself, not from a server reply.
  Json::Value data;
  std::istringstream in(readFile(standinDataFile()));
  ASSERT_TRUE(Json::parseFromStream(Json::CharReaderBuilder(), in, &data, nullptr));
  ASSERT_GE(data["guideGifts"].size(), 1u);
  // A gift may lack either list: a missing key reads as null, and looping over null runs zero
  // times.
  for (const Json::Value& guide : data["guideGifts"]) {
    for (const Json::Value& item : guide["gift"]["itemPacket"]) {
      // A missing itemId converts to 0 and is looked up as 0.
      unsigned id = item["itemId"].asUInt();
      // An item packet doesn't say which kind of item it holds, so a row in one of the three item
      // tables will do.
      EXPECT_TRUE(tables.getGoodsShelvesCfg(id) || tables.getEquipmentMaterialCfg(id) || tables.getQuestsCfg(id)) << id;
    }
    for (const Json::Value& piece : guide["gift"]["playerEquipment"]) {
      EXPECT_TRUE(tables.getEquipmentDataCfg(piece["itemId"].asUInt()));
    }
  }
}

}  // namespace
