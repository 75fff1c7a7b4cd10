// The battle requests answered late, when no screen waits for them: an exploration battle from the
// chooser, a cage used on the capture screen and an arena fight. Nothing opens of the late answer;
// the record asked again is the server's (the battle's coins, the creature caught) and the client
// holds it; a refused retry shows its refusal once (the chooser tells none: no retry there).
#include <optional>

#include "ArenaTestKit.h"
#include "BagTestKit.h"
#include "CCaptureLayer.h"
#include "LateAnswerTestKit.h"

using namespace lateanswer;

namespace {

using adventuretest::battleOf;

const int kWild = 12;        // an ordinary creature
const int kWoodenCage = 30;  // the first cage offered

class BattleLateAnswer : public LateAnswerFlow<arenatest::ArenaAdventure> {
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

  // A won capture battle against the wild creature; its result's OK shows the capture screen.
  CCaptureLayer* capture() const { return firstOf<CCaptureLayer>(scene()); }
  void openCapture() {
    CRunTimeData::sharedRunTimeData()->setDataInt(CRunTimeData::RT_BATTLE_SCENE_ID, 1);
    openGo();
    if (HasFatalFailure()) return;
    const std::optional<RecordedRequest> request = ask("captureCallback");
    ASSERT_TRUE(request.has_value());
    pb::PBBattleResponse won = battleOf(pb::VICTORY, 0, 0);
    won.set_capturetarget(kWild);
    ASSERT_TRUE(answer(*request, won));
    ASSERT_TRUE(untilResult());
    tapNode(findCallback(result(), "okCallback"));
    ASSERT_TRUE(pump([&] { return capture() != nullptr; }, 60));
    settle(2);
  }
  std::optional<RecordedRequest> useCage() {
    tapNode(findMember(capture(), "m_pMiiUseProp1"));
    return nextRequest(m_game, pb::CAPTURE_REQUEST);
  }
  void closeCapture() {
    tapNode(findCallback(capture(), "closeCallback"));
    settle(2);
  }
};

pb::PBPlayerInfo fighter(int gold) {
  pb::PBPlayerInfo info = player(20, {{11, 20, 1}});
  info.set_gold(gold);
  return info;
}

pb::PBCaptureResponse granted() {
  pb::PBCaptureResponse answer;
  answer.set_capturesucess(true);
  pb::PBSpriteInfo* caught = answer.mutable_capturedsprite();
  caught->set_creatureid(kWild);
  caught->set_position(0);
  caught->set_level(25);
  for (auto set : {&pb::PBSpriteInfo::set_exp, &pb::PBSpriteInfo::set_enforcelevelhp,
                   &pb::PBSpriteInfo::set_enforcelevelmp, &pb::PBSpriteInfo::set_enforceleveldef,
                   &pb::PBSpriteInfo::set_enforcelevelatk, &pb::PBSpriteInfo::set_enforcelevelag,
                   &pb::PBSpriteInfo::set_fuselevel, &pb::PBSpriteInfo::set_dailytrainingcount})
    (caught->*set)(0);
  caught->set_intraining(false);
  return answer;
}

// The hunter of the capture: one creature in battle, the cages given, and the creature caught.
pb::PBPlayerInfo hunter(int cages, bool caught) {
  std::vector<SpriteSpec> sprites = {{11, 12, 1}};
  if (caught) sprites.push_back({kWild, 25, 0});
  pb::PBPlayerInfo info = player(12, sprites);
  if (cages > 0) bagtest::addStacks(info.mutable_playercommodities(), {{kWoodenCage, cages}});
  return info;
}

TEST_F(BattleLateAnswer, TheRecordAskedAgainAfterALateAnswerIsTheOneTheClientHolds) {
  const pb::PBBattleResponse won = battleOf(pb::VICTORY, 0, 300);
  const pb::PBCaptureResponse caught = granted();
  runAll({
      {"an exploration battle", fighter(1200), [this] { openGo(); }, [this] { return ask("adventureCallback"); },
       [this] { closeGo(); }, pb::BATTLE_RESPONSE, &won, 0, nullptr, fighter(1500)},
      {"a cage used", hunter(1, false), [this] { openCapture(); }, [this] { return useCage(); },
       [this] { closeCapture(); }, pb::CAPTURE_RESPONSE, &caught, pb::BAD_REQUEST_STATE,
       [] { return said("captureFail"); }, hunter(0, true)},
      {"an arena fight", fighter(1200), [this] { openArena({{201, "Bo"}}); }, [this] { return fight(); },
       [this] { leaveArena(); }, pb::BATTLE_RESPONSE, &won, pb::BAD_REQUEST_STATE,
       [] { return said("arenaCoolingDown"); }, fighter(1500)},
  });
}

}  // namespace
