// The bytes a game server writes on the connection: cut into frames, decoded on the receive path
// and dispatched into the game state, as the connection does. The first byte chooses where the
// stream is split into two chunks, so frames also cross chunk ends.
#include <functional>

#include "CConnectionUi.h"
#include "CGameData.h"
#include "CLoginModel.h"
#include "CNetwork.h"
#include "CPbModel.h"
#include "CProtocolClient.h"
#include "CRunTimeData.h"
#include "FuzzSupport.h"
#include "eng/FileUtils.h"

namespace {

// A fresh client and game state, with the test thread as the main thread.
CProtocolClient* freshClient() {
  CProtocolClient::purgeSharedProtocolClient();
  CPbModel::purgeSharedPbModel();
  CRunTimeData::purgeSharedRunTimeData();
  CLoginModel::purgeSharedLoginModel();
  CGameData::purgeSharedGameData();
  CProtocolClient* client = CProtocolClient::sharedProtocolClient();
  client->setMainThreadPoster([](std::function<void()>) { return false; });
  return client;
}

void feed(const uint8_t* data, size_t size) {
  if (size > 0) CProtocolClient::messageReceived(data, static_cast<int>(size));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzzsupport::quiet();
  fuzzsupport::loadGameTables();
  eng::FileUtils::get()->setWritablePath(fuzzsupport::folder() + "writable/");
  CProtocolClient* client = freshClient();
  if (size == 0) return 0;
  const size_t split = 1 + data[0] % size;
  feed(data + 1, split - 1);
  feed(data + split, size - split);
  client->dispatchQueued();
  return 0;
}
