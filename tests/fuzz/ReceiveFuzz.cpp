// The bytes a game server writes on the connection: cut into frames, decoded on the receive path
// and dispatched into the game state, as the connection does, with what the screens do to that
// state between the packets and a read of every slot the screens read after each dispatch, so that
// a pointer left dangling in the state shows.
//
// Input: byte 0 the mode (bit 7: the connection is the entry server's and the login phase's answers
// are expected; bits 0-6 choose the first screen action and seed the draw of the later ones), byte 1
// the chunk size, then the stream, fed chunk by chunk with a dispatch and one screen action after
// each chunk.
#include <algorithm>
#include <functional>
#include <vector>

#include "CConnectionUi.h"
#include "CGameData.h"
#include "CLoginModel.h"
#include "CNetwork.h"
#include "CPbModel.h"
#include "CProtocolClient.h"
#include "CRunTimeData.h"
#include "FuzzSupport.h"
#include "ReceiveActions.h"
#include "eng/FileUtils.h"
#include "server.pb.h"

namespace pb = com::brisvale::vesko::zav::protocol;

namespace {

constexpr size_t kMaxChunks = 64;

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

// What the dispatch may expect: the login phase's answers on the entry server, or the game's
// counted answers (a guide's start, the smithy's) on a game server, a few of each.
void expectAnswers(CProtocolClient* client, bool loginPhase) {
  std::vector<int> asked;
  for (int i = 0; i < 4; ++i) {
    if (loginPhase) {
      asked.insert(asked.end(), {pb::UPDATE_REQUEST, pb::LOGIN_REQUEST, pb::SERVER_LIST_REQUEST});
    } else {
      asked.insert(asked.end(), {pb::GUIDE_START_REQUEST, pb::EQUIPT_MANAGEMENT_REQUEST});
    }
  }
  CProtocolClient::TestSeam::asked(*client, loginPhase, asked);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzzsupport::quiet();
  fuzzsupport::loadGameTables();
  eng::FileUtils::get()->setWritablePath(fuzzsupport::folder() + "writable/");
  CProtocolClient* client = freshClient();
  CConnectionUi::setIllustrationTip([](int) {});
  if (size < 2) return 0;
  const bool loginPhase = (data[0] & 0x80) != 0;
  unsigned actions = data[0] & 0x7f;
  unsigned draw = actions;  // draws the later chunks' actions, so that any action may follow any other
  expectAnswers(client, loginPhase);
  const uint8_t* stream = data + 2;
  const size_t length = size - 2;
  const size_t chunk = std::max<size_t>(1 + data[1], (length + kMaxChunks - 1) / kMaxChunks);
  for (size_t at = 0; at < length; at += chunk) {
    const size_t n = std::min(chunk, length - at);
    CProtocolClient::messageReceived(stream + at, static_cast<int>(n));
    client->dispatchQueued();
    receivefuzz::readEverySlot();
    receivefuzz::screenAction(actions, at);
    draw = draw * 1103515245u + 12345u;
    actions = draw >> 16;  // the next chunk's action
    receivefuzz::readEverySlot();
  }
  CConnectionUi::resetHooks();
  return 0;
}
