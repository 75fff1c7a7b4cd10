// The cost of replaying a battle: a 3-against-3 battle of 30 steps that uses every action and
// effect type, replayed headless on the virtual clock from its start until its result screen
// opens. Reports the busiest replay frame (each frame's cheapest time over the repetitions, so a
// frame the machine happened to interrupt does not count), the whole replay, and apart from them
// the frame that opens the result screen. Compare with BM_EngineFrame/2000/300/100.
// Goals: the busiest replay frame under 1% of a 60 fps frame (167 us) in the release build; the
// result screen opens in under 2 ms, as every screen should (ScreenOpenBench).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <limits>
#include <vector>

#include "BattleScripts.h"
#include "CBattleLayer.h"
#include "CConfig.h"
#include "CPbModel.h"
#include "CTools.h"
#include "ClientRecords.h"
#include "Harness.h"
#include "TestPaths.h"
#include "eng/FileUtils.h"

namespace {

const int kSteps = 30;
const int kMaxFrames = 60 * 300;

struct Replay {
  std::vector<double> frames;  // the microseconds of every frame before the result
  double resultUs = 0;         // the frame that opened the result screen
};

bool resultShown(eng::Scene* scene) {
  for (eng::Node* child : scene->getChildren()) {
    if (auto* battle = dynamic_cast<CBattleLayer*>(child)) return battle->getChildByTag(CBattleLayer::RESULT_TAG);
  }
  return false;
}

// One replay from the scene's start to the frame that opens the result.
Replay replayOnce() {
  eng::test::HarnessOptions options;
  options.resources = testpaths::resourcesDir();
  eng::test::Harness harness(options);
  eng::Director* director = eng::Director::get();
  director->setDesignResolutionSize(480, 320, eng::ResolutionPolicy::ShowAll);
  director->setContentScaleFactor(options.frameSize.height / 320.0f);
  director->setRelativeScaleFactor(options.frameSize.height / 640.0f);
  eng::FileUtils::get()->setResourceDirectory("ccbi/");
  CConfig::sharedConfig()->loadStringCfg(eng::FileUtils::get()->fullPath("config/string.csv").c_str(), 0);
  CTools::init();
  auto* player = new _PlayerInfo();
  player->nickName = "Ann";
  CPbModel::sharedPbModel()->setData(CPbModel::MODEL_PLAYER_INFO, player);
  CPbModel::sharedPbModel()->setData(CPbModel::MODEL_BATTLE_RESPONSE,
                                     new battlescript::pb::PBBattleResponse(battlescript::longBattle(kSteps)));
  CTools::preLoadSkillEffect();
  Replay replay;
  eng::Scene* scene = CBattleLayer::createScene();
  if (!scene) return replay;
  director->runWithScene(scene);
  harness.step(1);
  while (director->runningScene() == scene && static_cast<int>(replay.frames.size()) < kMaxFrames) {
    const auto start = std::chrono::steady_clock::now();
    harness.step(1);
    const double us = std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count();
    if (resultShown(scene)) {
      replay.resultUs = us;
      break;
    }
    replay.frames.push_back(us);
  }
  return replay;
}

void BM_BattleReplay(benchmark::State& state) {
  eng::setLogSink([](const std::string&) {});
  std::vector<double> cheapest;
  double replayUs = std::numeric_limits<double>::max();
  double resultUs = std::numeric_limits<double>::max();
  for (auto _ : state) {
    Replay replay = replayOnce();
    if (replay.resultUs <= 0) {
      state.SkipWithError("the replay never opened its result");
      break;
    }
    if (cheapest.empty()) cheapest.assign(replay.frames.size(), std::numeric_limits<double>::max());
    for (size_t i = 0; i < replay.frames.size() && i < cheapest.size(); ++i)
      cheapest[i] = std::min(cheapest[i], replay.frames[i]);
    double total = 0;
    for (double us : replay.frames) total += us;
    replayUs = std::min(replayUs, total);
    resultUs = std::min(resultUs, replay.resultUs);
  }
  eng::setLogSink(nullptr);
  const auto busiest = std::max_element(cheapest.begin(), cheapest.end());
  state.counters["frames"] = static_cast<double>(cheapest.size());
  state.counters["busiest_frame_us"] = busiest == cheapest.end() ? 0 : *busiest;
  state.counters["busiest_frame_index"] = busiest == cheapest.end() ? 0 : static_cast<double>(busiest - cheapest.begin());
  state.counters["busiest_pct_of_60fps"] = busiest == cheapest.end() ? 0 : *busiest / 16667.0 * 100.0;
  state.counters["replay_ms"] = replayUs / 1000.0;
  state.counters["mean_frame_us"] = cheapest.empty() ? 0 : replayUs / static_cast<double>(cheapest.size());
  state.counters["result_open_us"] = resultUs;
}

BENCHMARK(BM_BattleReplay)->Iterations(5)->Unit(benchmark::kMillisecond);

}  // namespace
