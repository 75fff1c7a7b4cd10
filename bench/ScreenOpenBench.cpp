// Opening every screen, pop-up and cell the loader registry knows, one after the other, over the
// home of a player with a record of realistic size: a bag of 0, 40, 200 or 500 cells (the cap, the
// argument), 14 creatures, 100 chat lines, 30 mails and 100 friends, all taken in through the
// receive path as the game server sends them.
// Each screen is timed from the open call to the end of its first drawn frame, in CPU time of the
// main thread, the cheapest of the repetitions; the bench prints every screen's time and reports
// the median and the slowest. Goals (release build), at every size of the bag: every screen under
// 2 ms, the median under 0.5 ms, the cost growing no faster than the cells shown.
#include <benchmark/benchmark.h>
#include <time.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <map>
#include <string>
#include <vector>

#include "CConfig.h"
#include "CFrameCutter.h"
#include "CHomeLayer.h"
#include "CPbModel.h"
#include "CProtocolClient.h"
#include "CTools.h"
#include "CUiKit.h"
#include "Harness.h"
#include "PlayerRecords.h"
#include "TestPaths.h"
#include "eng/FileUtils.h"

namespace {

namespace pb = com::brisvale::vesko::zav::protocol;

constexpr int kRepetitions = 5;
constexpr int kProfileRepetitions = 200;
constexpr int kPanelZ = 1000;

double cpuMicros() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) * 1e6 + static_cast<double>(now.tv_nsec) / 1e3;
}

std::string frame(pb::PBPayloadType type, const google::protobuf::Message& body) {
  pb::PBServerPacket packet;
  packet.set_payloadtype(type);
  packet.set_code(pb::OK);
  packet.set_payloaddata(body.SerializePartialAsString());
  const std::string bytes = packet.SerializePartialAsString();
  unsigned char head[CFrameCutter::MAX_VARINT32_SIZE];
  const int used = CFrameCutter::encodeVarint32(static_cast<uint32_t>(bytes.size()), head);
  return std::string(reinterpret_cast<char*>(head), static_cast<size_t>(used)) + bytes;
}

// 14 creatures (4 fighting, 10 resting) and a bag of the given full cells: up to 40 commodities,
// materials and equipment, then more equipment.
pb::PBPlayerInfo fullRecord(int cells) {
  const int creatures[] = {11, 12, 13, 21, 22, 23, 31, 32, 33, 41, 42, 43, 51, 52};
  std::vector<playerrecord::SpriteSpec> sprites;
  for (int i = 0; i < 14; ++i) sprites.push_back({creatures[i], 10 + i, i < 4 ? i + 1 : 0});
  pb::PBPlayerInfo info = playerrecord::player(30, sprites);
  info.set_bagcapacity(std::max(40, cells));
  if (cells <= 0) return info;
  const int commodities[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 14, 15, 16, 17, 18, 19, 20, 21, 22, 27, 28};
  for (int id : commodities) playerrecord::addMaterial(info, id, 5);
  for (int id : {71, 72, 73, 74, 75, 76, 77}) playerrecord::addMaterial(info, id, 20);
  const int equipment[] = {101, 102, 103, 104, 105, 111, 112, 114, 121, 122};
  for (int i = 0; i < 10; ++i) playerrecord::addEquipment(info, equipment[i], 7000 + i, i < 3);
  for (int i = 40; i < cells; ++i) playerrecord::addEquipment(info, equipment[i % 10], 7000 + i, false);
  return info;
}

std::string socialFrames() {
  pb::PBPlayerListResponse friends;
  for (int i = 0; i < 100; ++i) {
    pb::PBBriefPlayerInfo* card = friends.add_player();
    card->set_id(20000 + i);
    card->set_nickname("friend" + std::to_string(i));
    card->set_level(10 + i % 40);
    card->set_hp(100), card->set_mp(50), card->set_ag(10), card->set_def(10), card->set_atk(10);
    card->set_online(i % 3 == 0);
    card->set_friendaddswitch(true);
    card->set_friendfightswitch(true);
  }
  friends.set_totalcount(100);
  friends.set_onlinecount(34);
  pb::PBMailGetResponse mails;
  for (int i = 0; i < 30; ++i) {
    pb::PBMail* mail = mails.add_mail();
    mail->set_id(500 + i);
    mail->set_type(static_cast<pb::PBMailType>(i % 3));
    mail->set_sendernickname("friend" + std::to_string(i));
    mail->set_title("A letter " + std::to_string(i));
    mail->set_content("Greetings from the road, number " + std::to_string(i));
    mail->set_status(pb::UNPICK);
    mail->set_opened(i % 2 == 0);
    if (i % 4 == 0) {
      pb::PBItemInfo* item = mail->add_attachment();
      item->set_itemid(2);
      item->set_itemcount(1);
    }
  }
  pb::PBChatNotification chat;
  for (int i = 0; i < 100; ++i) {
    pb::PBChatMessage* line = chat.add_message();
    line->set_messagetype(i % 5 == 0 ? pb::WHISPER : pb::WORLD);
    line->set_message("chat line number " + std::to_string(i) + (i % 2 == 0 ? " with [a]" : ""));
    line->set_sender("friend" + std::to_string(i % 7));
    line->set_senderid(20000 + i % 7);
    if (i % 2 == 0) {
      pb::PBItemInfo* item = line->add_item();
      item->set_itemid(2);
      item->set_itemcount(1);
    }
  }
  return frame(pb::FRIEND_LIST_RESPONSE, friends) + frame(pb::MAIL_GET_RESPONSE, mails) +
         frame(pb::CHAT_NOTIFICATION, chat);
}

void receive(const std::string& bytes) {
  CProtocolClient::messageReceived(reinterpret_cast<const unsigned char*>(bytes.data()),
                                   static_cast<int>(bytes.size()));
  CProtocolClient::sharedProtocolClient()->dispatchQueued();
}

// The home of the full record as the running scene, the game's tables loaded.
class HomeOfAFullRecord {
public:
  explicit HomeOfAFullRecord(int cells) : m_harness(options()) {
    eng::Director* director = eng::Director::get();
    director->setDesignResolutionSize(480, 320, eng::ResolutionPolicy::ShowAll);
    director->setContentScaleFactor(640 / 320.0f);
    director->setRelativeScaleFactor(1.0f);
    eng::FileUtils::get()->setResourceDirectory("ccbi/");
    CConfig* config = CConfig::sharedConfig();
    config->loadStringCfg(eng::FileUtils::get()->fullPath("config/string.csv").c_str(), 0);
    for (const CConfig::TableFile& table : CConfig::tableFiles())
      (config->*table.load)(eng::FileUtils::get()->fullPath(std::string("config/") + table.file).c_str());
    CTools::init();
    CProtocolClient::sharedProtocolClient()->setMainThreadPoster([](std::function<void()>) { return false; });
    pb::PBEnterGameResponse enter;
    enter.set_initplayerguideneeded(false);
    *enter.mutable_playerinfo() = fullRecord(cells);
    receive(frame(pb::ENTER_GAME_RESPONSE, enter) + socialFrames());
    m_pScene = CHomeLayer::createScene();
    if (m_pScene) director->runWithScene(m_pScene);
    m_harness.step(3);
  }
  bool ready() const { return m_pScene != nullptr && CPbModel::sharedPbModel()->player() != nullptr; }

  // The CPU microseconds from the open call to the end of the first frame it is drawn in; a
  // negative time when the file holds nothing.
  // A file that holds other screens' classes too (a frame and its tabs) gets the loaders of every
  // registered class.
  double open(const std::string& className, bool everyLoader) {
    const std::string file = "ccbi/" + className + ".ccbi";
    const double start = cpuMicros();
    CUiKit::Loaders loaders = CUiKit::loadersFor({className.c_str()});
    if (everyLoader) {
      static const std::vector<std::string> s_vecNames = CUiKit::registeredClasses();  // the loaders keep the names
      for (const std::string& other : s_vecNames) {
        if (other == className) continue;
        for (const auto& entry : CUiKit::loadersFor({other.c_str()})) loaders.push_back(entry);
      }
    }
    eng::Node* panel = CUiKit::addPanel("ScreenOpenBench", m_pScene, file, loaders, kPanelZ);
    if (panel) m_harness.step(1);
    const double us = cpuMicros() - start;
    if (!panel) return -1;
    panel->removeFromParentAndCleanup(true);
    m_harness.step(1);
    return us;
  }

private:
  static eng::test::HarnessOptions options() {
    eng::test::HarnessOptions packaged;  // the packaged resources, the default frame
    packaged.resources = testpaths::resourcesDir();
    return packaged;
  }

  eng::test::Harness m_harness;
  eng::Scene* m_pScene = nullptr;
};

// The registered classes with a scene file of their own.
// SCREEN_BENCH_ONLY=NAME keeps the one class, opened more often, to profile it alone.
std::vector<std::string> screenClasses() {
  const char* only = getenv("SCREEN_BENCH_ONLY");
  std::vector<std::string> out;
  for (const std::string& name : CUiKit::registeredClasses()) {
    if (only && name != only) continue;
    if (eng::FileUtils::get()->isFileExist("ccbi/" + name + ".ccbi")) out.push_back(name);
  }
  return out;
}

void BM_ScreenOpen(benchmark::State& state) {
  // SCREEN_BENCH_LOG=1 shows the game's log, to see why a screen opened nothing.
  const bool showLog = getenv("SCREEN_BENCH_LOG") != nullptr;
  eng::setLogSink([showLog](const std::string& line) {
    if (showLog) fprintf(stderr, "%s\n", line.c_str());
  });
  const int cells = static_cast<int>(state.range(0));
  const int repetitions = getenv("SCREEN_BENCH_ONLY") ? kProfileRepetitions : kRepetitions;
  std::map<std::string, double> cheapest;
  for (auto _ : state) {
    HomeOfAFullRecord home(cells);
    if (!home.ready()) {
      state.SkipWithError("the home of the full record did not run");
      break;
    }
    for (int rep = 0; rep < repetitions; ++rep) {
      for (const std::string& name : screenClasses()) {
        double us = home.open(name, false);
        if (us < 0) us = home.open(name, true);
        auto it = cheapest.emplace(name, std::numeric_limits<double>::max()).first;
        it->second = us < 0 ? -1 : std::min(it->second, us);
      }
    }
  }
  eng::setLogSink(nullptr);
  std::vector<std::pair<double, std::string>> times;
  for (const auto& [name, us] : cheapest) {
    if (us >= 0) times.emplace_back(us, name);
    else fprintf(stderr, "cells %3d screen %-28s opened nothing\n", cells, name.c_str());
  }
  std::sort(times.begin(), times.end());
  for (const auto& [us, name] : times) fprintf(stderr, "cells %3d screen %-28s %8.1f us\n", cells, name.c_str(), us);
  if (times.empty()) return;
  state.counters["screens"] = static_cast<double>(times.size());
  state.counters["median_us"] = times[times.size() / 2].first;
  state.counters["slowest_us"] = times.back().first;
  state.SetLabel("slowest " + times.back().second);
}

BENCHMARK(BM_ScreenOpen)->ArgName("cells")->Arg(0)->Arg(40)->Arg(200)->Arg(500)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
