// A fusion answered late, when no screen waits for it: the record asked again is the server's and
// the client holds it (the assist gone, the major's fusion level and the coins); the late answer
// shows nothing, a refused retry shows its refusal once.
#include <optional>
#include <vector>

#include "CFuseLayer.h"
#include "CMySpriteButtonLayer.h"
#include "LateAnswerTestKit.h"
#include "ResearchTestKit.h"

using namespace lateanswer;

namespace {

using researchtest::researchPlayer;

class CreaturesLateAnswer : public LateAnswerFlow<researchtest::ResearchFlowTest> {
protected:
  void prepare() override { loadAllTables(); }

  CFuseLayer* fuse() const { return firstOf<CFuseLayer>(scene()); }
  void openFusion() {
    tap("researchCallback");
    ASSERT_TRUE(pump([&] { return screen() == "CResearchLayer"; }));
    settle(2);
    pressTab("CResearchLayer::fuseCallback");
    ASSERT_NE(fuse(), nullptr);
  }
  void pickCell(size_t index) {
    ASSERT_LT(index, fuse()->cells().size());
    tapNode(fuse()->cells()[index]->getButton());
    settle(1);
  }
  // The major from the third cell, the assist from the second, confirmed.
  std::optional<RecordedRequest> askFusion() {
    pickCell(2);
    pickCell(1);
    tap("CFuseLayer::fuseCallback");
    settle(1);
    tapNode(findMember(firstOf<CDialogLayer>(scene()), "m_pMenuItemOk"));
    settle(1);
    return nextRequest(m_game, pb::SPRITE_MANAGEMENT_REQUEST);
  }
  void backHome() {
    tap("returnCallback");
    ASSERT_TRUE(pump([&] { return screen() == "CHomeLayer"; }));
    settle(1);
  }
};

TEST_F(CreaturesLateAnswer, TheRecordAskedAgainAfterAFusionAnsweredLateIsTheOneTheClientHolds) {
  const pb::PBPlayerInfo before = researchPlayer(24, {{11, 12, 1}, {31, 5, 0}, {21, 20, 0}});
  pb::PBPlayerInfo fused = researchPlayer(24, {{11, 12, 1}, {21, 20, 0}});
  fused.mutable_sprites(1)->set_fuselevel(1);
  fused.set_gold(200);
  pb::PBSpriteFuseResponse success;
  success.set_success(true);
  runAll({
      {"a fusion", before, [this] { openFusion(); }, [this] { return askFusion(); }, [this] { backHome(); },
       pb::SPRITE_FUSE_RESPONSE, &success, pb::BAD_REQUEST_NOT_ENOUGH_MONEY, [] { return said("ccoinlack"); },
       fused},
  });
}

}  // namespace
