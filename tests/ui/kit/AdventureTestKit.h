#pragma once
// Shared set-up of the adventure flow tests: the home of a player and its go button, the chooser
// over it, battle answers with their rewards, the battle scene replayed to its result, and the
// result's OK.
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "BattleScripts.h"
#include "CAdventureTypeChooseLayer.h"
#include "CBattleLayer.h"
#include "CBattleResultLayer.h"
#include "CConfig.h"
#include "CHomeLayer.h"
#include "CPbModel.h"
#include "CProtocolClient.h"
#include "CRunTimeData.h"
#include "HomeTestKit.h"
#include "eng/Texture.h"

namespace adventuretest {

using namespace hometest;

// One reward item: id, count, and the discarded part (-1: none given).
using RewardItem = std::tuple<int, int, int>;

// A battle of one creature a side without steps, with its grade and rewards.
pb::PBBattleResponse battleOf(pb::PBBattleResultGrade grade, int exp, int money,
                              const std::vector<RewardItem>& items = {});

class Adventure : public HomeFlowTest {
protected:
  void SetUp() override;
  void TearDown() override;

  CAdventureTypeChooseLayer* chooser() const { return firstOf<CAdventureTypeChooseLayer>(scene()); }
  CBattleLayer* battle() const { return firstOf<CBattleLayer>(scene()); }
  CBattleResultLayer* result() const { return firstOf<CBattleResultLayer>(scene()); }
  // The home of the player, then its go button: the chooser over the home.
  void openChooser(const pb::PBPlayerInfo& info);
  void tapChooser(const char* callback) { tapNode(findCallback(chooser(), callback)); }
  // Taps the chooser's button; the battle request the server then holds.
  std::optional<RecordedRequest> ask(const char* callback);
  // Answers the request with the battle; true once the battle scene runs.
  bool answer(const RecordedRequest& request, const pb::PBBattleResponse& battle);
  // A packet from the game server that no request of the test asked for, once the client read it.
  void deliver(pb::PBPayloadType type, const google::protobuf::Message& body);
  // The replay to its end: true once the result shows.
  bool untilResult();
  // The result's OK, and frames until the battle scene has gone.
  void leaveResult();
  bool homeMenuEnabled() const { return menuEnabled("m_pMenu", home()); }
  bool chooserMenuEnabled() const { return menuEnabled("m_pMenu", chooser()); }
  std::string resultText(const char* member) const;
  _PlayerInfo& me() const { return *CPbModel::sharedPbModel()->player(); }
};

}  // namespace adventuretest
