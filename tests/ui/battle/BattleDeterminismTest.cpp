// The replay is a function of the battle script, the seed and the frame: two replays of one
// script with one seed show the same tree at every frame, headless on the virtual clock.
#include <functional>

#include "BattleTestKit.h"
#include "CPbModel.h"
#include "ClientRecords.h"

using namespace battletest;

namespace {

class BattleDeterminism : public BattleFlowTest {
protected:
  // The hash of the tree dump at every frame of one replay from its start to its end.
  std::vector<size_t> replay(long seed) {
    m_pHarness.reset();
    eng::test::HarnessOptions options;
    options.seed = seed;
    startHarness(options);
    loadScreenText();
    withPopups();
    auto* player = new _PlayerInfo();
    player->nickName = "Ann";
    player->level = 15;
    auto* helmet = new _PlayerEquipment();
    helmet->itemId = 101;
    helmet->equipped = true;
    player->equipments.push_back(helmet);
    CPbModel::sharedPbModel()->setData(CPbModel::MODEL_PLAYER_INFO, player);
    hold(longBattle(30));
    std::vector<size_t> frames;
    if (!openBattle()) return frames;
    const std::hash<std::string> hash;
    for (int frame = 0; frame < 60 * 200 && !battle()->getChildByTag(CBattleLayer::RESULT_TAG); ++frame) {
      frames.push_back(hash(harness().dump()));
      harness().step(1);
    }
    return frames;
  }
};

TEST_F(BattleDeterminism, OneScriptAndOneSeedReplayTheSameTreeAtEveryFrame) {
  const std::vector<size_t> first = replay(7);
  const std::vector<size_t> second = replay(7);
  ASSERT_GT(first.size(), 60u * 30);
  EXPECT_LT(first.size(), 60u * 200) << "the replay reached its result";
  ASSERT_EQ(first.size(), second.size());
  for (size_t frame = 0; frame < first.size(); ++frame)
    ASSERT_EQ(first[frame], second[frame]) << "frame " << frame;
  // The random choices come from the seed: another seed shakes and scatters differently.
  EXPECT_NE(replay(8), first);
}

}  // namespace
