// The battle requests answered late, when no screen waits for them: an exploration battle from the
// chooser and an arena fight. No battle opens of the late answer; the record asked again is the
// server's (the battle's coins) and the client holds it; the arena's refused retry shows its
// refusal once (the chooser tells none).
#include <optional>

#include "AdventureTestKit.h"
#include "CArenaBgLayer.h"
#include "CArenaLayer.h"
#include "LateAnswerTestKit.h"

using namespace lateanswer;

namespace {

using adventuretest::battleOf;

class BattleLateAnswer : public LateAnswerFlow<adventuretest::Adventure> {
protected:
  void openGo() {
    tap("CHomeLayer::goCallback");
    ASSERT_TRUE(pump([&] { return chooser() != nullptr; }));
    settle(2);
  }
  void closeGo() {
    tapChooser("closeCallback");
    settle(2);
  }

  CArenaBgLayer* frame() const { return firstOf<CArenaBgLayer>(scene()); }
  CArenaLayer* tab() const { return frame() ? frame()->arenaTab() : nullptr; }
  // The home's arena button; its first request answered with one rival.
  void openArena() {
    tap("arenaCallback");
    ASSERT_TRUE(pump([&] { return screen() == "CArenaBgLayer"; }));
    std::optional<RecordedRequest> request = nextRequest(m_game, pb::ARENA_REQUEST);
    ASSERT_TRUE(request);
    pb::PBArenaInfoResponse body;
    body.set_lastseasonrank(-1);
    body.set_currentseasonrank(12);
    pb::PBBriefPlayerInfo* rival = body.add_player();
    rival->set_id(201);
    rival->set_nickname("Bo");
    rival->set_level(20);
    rival->add_battlesprite(11);
    rival->add_battlespritelevel(18);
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

pb::PBPlayerInfo fighter(int gold) {
  pb::PBPlayerInfo info = player(20, {{11, 20, 1}});
  info.set_gold(gold);
  return info;
}

TEST_F(BattleLateAnswer, TheRecordAskedAgainAfterALateAnswerIsTheOneTheClientHolds) {
  const pb::PBBattleResponse won = battleOf(pb::VICTORY, 0, 300);
  runAll({
      {"an exploration battle", fighter(1200), [this] { openGo(); }, [this] { return ask("adventureCallback"); },
       [this] { closeGo(); }, pb::BATTLE_RESPONSE, &won, 0, nullptr, fighter(1500)},
      {"an arena fight", fighter(1200), [this] { openArena(); }, [this] { return fight(); },
       [this] { leaveArena(); }, pb::BATTLE_RESPONSE, &won, pb::BAD_REQUEST_STATE,
       [] { return said("arenaCoolingDown"); }, fighter(1500)},
  });
}

}  // namespace
