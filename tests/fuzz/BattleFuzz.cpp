// A battle reply's body as a game server could send it: dispatched as the receive path does, then
// played by the game's own battle scene (the shipped scene file, tables and result and fury
// screens) on the virtual clock until its result or fury pop-up shows, its scene ends or a bound of
// frames is reached.
#include "CBattleLayer.h"
#include "CConfig.h"
#include "CDialogLayer.h"
#include "CMessageHandler.h"
#include "CPbModel.h"
#include "CProtocolClient.h"
#include "CTools.h"
#include "CUiTools.h"
#include "FuzzSupport.h"
#include "Harness.h"
#include "eng/Director.h"
#include "eng/FileUtils.h"
#include "server.pb.h"

namespace pb = com::brisvale::vesko::zav::protocol;

namespace {

constexpr int kMaxFrames = 60 * 120;  // two minutes of the virtual clock

bool battleShown(eng::Scene* scene) {
  eng::Director* director = eng::Director::get();
  if (director->runningScene() != scene) return true;
  for (eng::Node* child : scene->getChildren()) {
    auto* layer = dynamic_cast<CBattleLayer*>(child);
    if (layer && (layer->getChildByTag(CBattleLayer::RESULT_TAG) || layer->getChildByTag(CBattleLayer::FURY_TAG)))
      return true;
  }
  return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzzsupport::quiet();
  eng::test::HarnessOptions options;
  options.resources = FUZZ_RESOURCES_DIR;
  options.writable = fuzzsupport::folder() + "battle-writable/";
  options.keepWritable = true;
  eng::test::Harness harness(options);
  fuzzsupport::quiet();
  eng::Director* director = eng::Director::get();
  director->setDesignResolutionSize(480, 320, eng::ResolutionPolicy::ShowAll);
  director->setContentScaleFactor(options.frameSize.height / 320.0f);
  director->setRelativeScaleFactor(options.frameSize.height / 640.0f);
  eng::FileUtils::get()->setResourceDirectory("ccbi/");
  fuzzsupport::loadGameTables(true);  // the engine's start purged the game's tables
  CTools::init();
  CDialogLayer::installConnectionUi();

  auto* player = new _PlayerInfo();
  player->nickName = "Ann";
  CPbModel::sharedPbModel()->setData(CPbModel::MODEL_PLAYER_INFO, player);
  pb::PBServerPacket packet;
  packet.set_payloadtype(pb::BATTLE_RESPONSE);
  packet.set_payloaddata(reinterpret_cast<const char*>(data), size);
  CProtocolClient::sharedProtocolClient()->getMessageHandler()->messageProc(packet);
  if (!CPbModel::sharedPbModel()->getData(CPbModel::MODEL_BATTLE_RESPONSE)) return 0;

  CTools::preLoadSkillEffect();
  eng::Scene* scene = CBattleLayer::createScene();
  if (!scene) return 0;
  director->runWithScene(scene);
  harness.step(1);  // the scene starts running
  for (int frame = 0; frame < kMaxFrames && !battleShown(scene); ++frame) harness.step(1);
  return 0;
}
