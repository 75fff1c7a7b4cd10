// The research hub's tabs as the screen pattern gives them: a request whose spinner timed out is
// given up but owed, the tab's buttons work again, the late answer reaches no screen and changes
// nothing, and the request asked after the time-out is changed by its own answer alone. One table
// over the tabs.
#include <functional>
#include <optional>
#include <vector>

#include "CMyStrengthenItemLayer.h"
#include "CSpriteStrengthenLayer.h"
#include "ResearchTestKit.h"

using namespace researchtest;

namespace {

const int kRune = 6;

class GivenUp : public ResearchFlowTest {
protected:
  CSpriteStrengthenLayer* strengthenTab() const { return firstOf<CSpriteStrengthenLayer>(scene()); }
};

struct TabCase {
  const char* name;
  std::function<void()> open;
  // One tap that asks the server; its request.
  std::function<std::optional<RecordedRequest>()> ask;
  pb::PBPayloadType answer;
  std::function<bool()> waiting;
  // What the answer changes, read from the game state.
  std::function<std::vector<int>()> state;
  std::vector<int> before, after;
};

TEST_F(GivenUp, EachTabsLateAnswerToARequestGivenUpChangesNothingAndTheNextGetsItsOwn) {
  const TabCase cases[] = {
      {"hard training",
       [this] { openHub(withExp(researchPlayer(12, kTeam, 2, 300, {{kRune, 3}}, {{1, 600000}}), 1, 1040)); },
       [this] {
         tap("strengthenTrainCallback");
         return trainRequest();
       },
       pb::SPRITE_TRAINING_HARD_RESPONSE, [this] { return train()->isWaiting(); },
       [this] { return std::vector<int>{creature(1).exp, held(kRune)}; }, {1040, 3}, {1290, 2}},
      {"attribute strengthening",
       [this] {
         pb::PBPlayerInfo info = researchPlayer(25, kTeam, 2, 300, {{kRune, 2}});
         info.set_gold(600);
         openHub(info);
         tap("strengthenCallback");
         settle(1);
       },
       [this] {
         tapNode(strengthenTab()->row(CConstants::STRENGTHEN_ATK)->getButton());
         settle(1);
         return nextRequest(m_game, pb::SPRITE_MANAGEMENT_REQUEST);
       },
       pb::SPRITE_ENFORCE_RESPONSE, [this] { return strengthenTab()->isWaiting(); },
       [this] {
         return std::vector<int>{creature(0).enforceLevelAtk, static_cast<int>(me().gold), held(kRune)};
       },
       {0, 600, 2}, {1, 100, 1}},
  };
  for (const TabCase& c : cases) {
    SCOPED_TRACE(c.name);
    restart();
    c.open();
    std::optional<RecordedRequest> first = c.ask();
    ASSERT_TRUE(first.has_value());
    EXPECT_TRUE(c.waiting());
    advance(CUiTools::SPINNER_TIMEOUT + 0.1f);
    EXPECT_FALSE(c.waiting());
    std::optional<RecordedRequest> second = c.ask();
    ASSERT_TRUE(second.has_value());
    EXPECT_TRUE(c.waiting());
    answer(*first, c.answer);
    EXPECT_EQ(c.state(), c.before);
    EXPECT_TRUE(c.waiting());
    // The dispatch knows the answer's entry as given up: no screen is told of it.
    EXPECT_TRUE(logged(pb::PBPayloadType_Name(c.answer) + " answers ticket"));
    EXPECT_TRUE(logged("which no screen waits for: nothing is opened"));
    answer(*second, c.answer);
    EXPECT_EQ(c.state(), c.after);
    EXPECT_FALSE(c.waiting());
  }
}

}  // namespace
