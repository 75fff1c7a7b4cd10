#pragma once
// Shared pieces of the connection tests: an observer that records what it hears, a clean
// connection stack, and the main-thread drain driven by the test thread.
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "CConfig.h"
#include "CFrameCutter.h"
#include "CConnectionUi.h"
#include "CGameData.h"
#include "CLoginModel.h"
#include "CNetwork.h"
#include "CPbModel.h"
#include "CProtocolClient.h"
#include "CRunTimeData.h"
#include "IObserver.h"
#include "TempDir.h"
#include "TestPaths.h"
#include "eng/FileUtils.h"

namespace nettest {

namespace pb = com::brisvale::vesko::zav::protocol;

struct ObserverCall {
  bool isUpdate;
  int code;         // update: the response code; notify: the event or payload type
  int payloadType;  // update only
  int lastCode;     // CPbModel::m_lastCode when the call was made
  int lastPayloadType;
};

class RecordingObserver : public IObserver {
public:
  void update(PBResponseCode code, PBPayloadType payloadType) override {
    CPbModel* model = CPbModel::sharedPbModel();
    calls.push_back({true, code, payloadType, model->m_lastCode, model->m_lastPayloadType});
  }
  void notify(int code) override {
    CPbModel* model = CPbModel::sharedPbModel();
    calls.push_back({false, code, 0, model->m_lastCode, model->m_lastPayloadType});
  }
  int notifies(int code) const {
    int count = 0;
    for (const ObserverCall& call : calls) count += !call.isUpdate && call.code == code ? 1 : 0;
    return count;
  }
  int updates(int payloadType) const {
    int count = 0;
    for (const ObserverCall& call : calls) count += call.isUpdate && call.payloadType == payloadType ? 1 : 0;
    return count;
  }
  std::vector<ObserverCall> calls;
};

// One server packet as it travels: its varint32 length, then its bytes.
inline std::string serverFrame(com::brisvale::vesko::zav::protocol::PBPayloadType type,
                               const google::protobuf::Message& body) {
  com::brisvale::vesko::zav::protocol::PBServerPacket packet;
  packet.set_payloadtype(type);
  packet.set_payloaddata(body.SerializePartialAsString());
  const std::string bytes = packet.SerializePartialAsString();
  unsigned char head[CFrameCutter::MAX_VARINT32_SIZE];
  int used = CFrameCutter::encodeVarint32(static_cast<uint32_t>(bytes.size()), head);
  return std::string(reinterpret_cast<char*>(head), static_cast<size_t>(used)) + bytes;
}

// A list of count player cards with the ids from firstId on, each named "p<id>".
inline com::brisvale::vesko::zav::protocol::PBPlayerListResponse cardsFrom(int64_t firstId, int count) {
  com::brisvale::vesko::zav::protocol::PBPlayerListResponse list;
  for (int i = 0; i < count; ++i) {
    auto* card = list.add_player();
    card->set_id(firstId + i);
    card->set_nickname("p" + std::to_string(firstId + i));
  }
  return list;
}

// The shipped tables that the game state reads (each loader reads its file once).
inline void loadTables() {
  CConfig* config = CConfig::sharedConfig();
  auto path = [](const char* file) { return std::string(testpaths::resourcesDir()) + "/config/" + file; };
  config->loadStringCfg(path("string.csv").c_str(), 0);
  config->loadGoodsShelvesCfg(path("GoodsShelvesCfg.csv").c_str());
  config->loadEquipmentMaterialCfg(path("EquipmentMaterial.csv").c_str());
  config->loadQuestsCfg(path("Quests.csv").c_str());
  config->loadNewPlayerGiftCfg(path("NewPlayerGift.csv").c_str());
  config->loadEquipmentDataCfg(path("EquipmentData.csv").c_str());
  config->loadNomalTaskCfg(path("NomalTask.csv").c_str());
  config->loadEveryDayTaskCfg(path("EveryDayTask.csv").c_str());
  config->loadAchievementDataCfg(path("AchievementData.csv").c_str());
  config->loadPetTrainingExperienceCfg(path("PetTrainingExperience.csv").c_str());
  config->loadExperienceDataCfg(path("ExperienceData.csv").c_str());
  config->loadCharacterSkillDataCfg(path("CharacterSkillData.csv").c_str());
  config->loadIllustrationCfg(path("Illustration.csv").c_str());
}

// Line 0 of the server list, the entry server, is 127.0.0.1 on the port: a list file in the folder
// is read into a fresh table store (the store is purged again by the caller when it is done).
inline void entryServerAt(const std::string& folder, int port) {
  CConfig::purgeSharedConfig();
  const std::string path = folder + "/serv_addr";
  std::ofstream(path) << "127.0.0.1," << port << "\n";
  CConfig::sharedConfig()->loadServAddr(path.c_str());
}

// Frees every connection singleton and the game state.
inline void tearDownClient() {
  CProtocolClient::purgeSharedProtocolClient();
  CNetwork::purgeSharedNetwork();
  CPbModel::purgeSharedPbModel();
  CRunTimeData::purgeSharedRunTimeData();
  CLoginModel::purgeSharedLoginModel();
  CConnectionUi::resetHooks();
}

// Frees every connection singleton and the game state, and makes the test thread the main thread:
// nothing is posted to an engine, the test drains the queue itself.
inline CProtocolClient* freshClient() {
  tearDownClient();
  CProtocolClient* client = CProtocolClient::sharedProtocolClient();
  client->setMainThreadPoster([](std::function<void()>) { return false; });
  return client;
}

// A fresh connection stack and no game data in each test, with the writable folder in a
// temporary folder of its own.
class GameStateFixture : public ::testing::Test {
protected:
  void SetUp() override {
    client = freshClient();
    model = CPbModel::sharedPbModel();
    runTime = CRunTimeData::sharedRunTimeData();
    ASSERT_FALSE(m_dir.path().empty());
    writable = m_dir.path();
    eng::FileUtils::get()->setWritablePath(writable);
    CGameData::purgeSharedGameData();
  }
  void TearDown() override {
    CGameData::purgeSharedGameData();
    tearDownClient();
  }

  CProtocolClient* client = nullptr;
  CPbModel* model = nullptr;
  CRunTimeData* runTime = nullptr;
  eng::test::TempDir m_dir{"net-state"};
  std::string writable;
};

// Runs step repeatedly until done holds; false on time-out.
inline bool pumpEvents(const std::function<bool()>& done, const std::function<void()>& step, int timeoutMs) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  for (;;) {
    step();
    if (done()) return true;
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
}

// Waits until the condition holds; false on time-out.
inline bool waitFor(const std::function<bool()>& done, int timeoutMs = 5000) {
  return pumpEvents(done, [] {}, timeoutMs);
}

// Drains the queue on the test thread until the condition holds; false on time-out.
inline bool pumpUntil(const std::function<bool()>& done, int timeoutMs = 5000) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  for (;;) {
    CProtocolClient::sharedProtocolClient()->dispatchQueued();
    if (done()) return true;
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
}

}  // namespace nettest
