// The chat window with a full history (100 messages, every other one with two item links) over
// the ticker that opens it: opening the window (its scene file read, its hundred lines laid out)
// and taking one new message in (into the history, the oldest out with its line, the new line
// in the window and in the ticker under it). Goal: each under 2 ms of CPU in the release build.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "CChatFrameLayer.h"
#include "CChatHistory.h"
#include "CChatLayer.h"
#include "CConfig.h"
#include "CPbModel.h"
#include "CTools.h"
#include "CUiKit.h"
#include "ClientRecords.h"
#include "Harness.h"
#include "TestPaths.h"
#include "eng/FileUtils.h"

namespace {

const int kHistory = 100;

std::shared_ptr<_ChatMessage> message(int i) {
  auto chat = std::make_shared<_ChatMessage>();
  chat->messageType = i % 3 == 0 ? 2 : 1;  // a whisper now and then
  chat->sender = "Bob";
  chat->senderId = 88;
  chat->message = "message number " + std::to_string(i);
  if (i % 2 == 0) {
    chat->message += " with [a] and [b]";
    for (int id : {2, 101}) {
      auto* item = new _ItemInfo();
      item->itemId = id;
      item->itemCount = 1;
      chat->items.push_back(item);
    }
  }
  return chat;
}

// The game as the chat screens need it: the tables of the link names, a player, a full history,
// and the ticker on the running scene.
class ChatScene {
public:
  ChatScene() : m_harness(options()) {
    eng::Director* director = eng::Director::get();
    director->setDesignResolutionSize(480, 320, eng::ResolutionPolicy::ShowAll);
    eng::FileUtils::get()->setResourceDirectory("ccbi/");
    CConfig* config = CConfig::sharedConfig();
    auto path = [](const char* file) { return eng::FileUtils::get()->fullPath(std::string("config/") + file); };
    config->loadStringCfg(path("string.csv").c_str(), 0);
    config->loadGoodsShelvesCfg(path("GoodsShelvesCfg.csv").c_str());
    config->loadEquipmentDataCfg(path("EquipmentData.csv").c_str());
    CTools::init();
    auto* player = new _PlayerInfo();
    player->nickName = "Ann";
    player->playerId = 77;
    player->worldChatSwitch = player->privateChatSwitch = true;
    CPbModel::sharedPbModel()->setData(CPbModel::MODEL_PLAYER_INFO, player);
    for (int i = 0; i < kHistory; ++i) CChatHistory::append(message(i));
    eng::Scene* scene = eng::Scene::create();
    m_pTicker = dynamic_cast<CChatFrameLayer*>(CUiKit::addPanel("ChatBench", scene, CChatFrameLayer::CCBI,
                                                                CUiKit::loadersFor({"CChatFrameLayer"})));
    director->runWithScene(scene);
    m_harness.step(1);
  }
  CChatFrameLayer* ticker() const { return m_pTicker; }
  CChatLayer* window() const { return dynamic_cast<CChatLayer*>(m_pTicker ? m_pTicker->chatWindow() : nullptr); }
  void step() { m_harness.step(1); }

private:
  static eng::test::HarnessOptions options() {
    eng::test::HarnessOptions out;
    out.resources = testpaths::resourcesDir();
    return out;
  }
  eng::test::Harness m_harness;
  CChatFrameLayer* m_pTicker = nullptr;
};

void BM_ChatWindowOpen(benchmark::State& state) {
  eng::setLogSink([](const std::string&) {});
  ChatScene game;
  for (auto _ : state) {
    game.ticker()->chatSelectCallback(nullptr);
    state.PauseTiming();
    if (!game.window() || game.window()->lines().size() != static_cast<size_t>(kHistory)) {
      state.SkipWithError("the window did not open with its lines");
      break;
    }
    game.window()->closeCallback(nullptr);
    game.step();
    state.ResumeTiming();
  }
  eng::setLogSink(nullptr);
}

void BM_ChatWindowAppend(benchmark::State& state) {
  eng::setLogSink([](const std::string&) {});
  ChatScene game;
  game.ticker()->chatSelectCallback(nullptr);
  CChatLayer* window = game.window();
  int next = kHistory;
  for (auto _ : state) {
    if (!window) {
      state.SkipWithError("no window");
      break;
    }
    CChatHistory::incoming().push_back(message(next++));
    window->cfGetChatMessage(0);
    state.PauseTiming();
    game.step();  // the frame's end frees what the append let go
    state.ResumeTiming();
  }
  if (window && (window->lines().size() > static_cast<size_t>(kHistory) || CChatHistory::history().size() != 100u))
    state.SkipWithError("the history passed its cap");
  eng::setLogSink(nullptr);
}

BENCHMARK(BM_ChatWindowOpen)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ChatWindowAppend)->Unit(benchmark::kMicrosecond);

}  // namespace
