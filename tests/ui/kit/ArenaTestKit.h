#pragma once
// Shared steps of the arena's flow tests over the adventure kit's home: the arena from the home's
// button with its first request answered by the rivals given, a fight with the rival chosen, and
// the way back to the home.
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "AdventureTestKit.h"
#include "CArenaBgLayer.h"
#include "CArenaLayer.h"

namespace arenatest {

using namespace adventuretest;

// A rival of the arena's list: id and nickname (level 20, one creature of level 18).
using Rival = std::pair<int64_t, const char*>;

class ArenaAdventure : public Adventure {
protected:
  CArenaBgLayer* frame() const { return firstOf<CArenaBgLayer>(scene()); }
  CArenaLayer* tab() const { return frame() ? frame()->arenaTab() : nullptr; }

  // The home's arena button; the arena's first request answered with the rivals.
  void openArena(const std::vector<Rival>& rivals) {
    tap("arenaCallback");
    ASSERT_TRUE(pump([&] { return screen() == "CArenaBgLayer"; }));
    std::optional<RecordedRequest> request = nextRequest(m_game, pb::ARENA_REQUEST);
    ASSERT_TRUE(request);
    pb::PBArenaInfoResponse body;
    body.set_lastseasonrank(-1);
    body.set_currentseasonrank(12);
    for (const Rival& each : rivals) {
      pb::PBBriefPlayerInfo* rival = body.add_player();
      rival->set_id(each.first);
      rival->set_nickname(each.second);
      rival->set_level(20);
      rival->add_battlesprite(11);
      rival->add_battlespritelevel(18);
    }
    replyAndSettle(m_game, *request, pb::ARENA_INFO_RESPONSE, &body, 0);
    ASSERT_NE(tab(), nullptr);
  }
  std::optional<RecordedRequest> fight() {
    tap("challengeCallback");
    return nextRequest(m_game, pb::BATTLE_REQUEST);
  }
  void leaveArena() {
    tap("CArenaBgLayer::returnCallback");
    ASSERT_TRUE(pump([&] { return screen() == "CHomeLayer"; }));
    settle(2);
  }
};

}  // namespace arenatest
