// What a battle screen waits for, whichever screen is open: a request given up at its spinner's
// time-out, its screen closed and opened again and the request sent anew, and a request the
// server refuses with the plain refusal. The late answer completes nothing of the new request
// (no battle, no fight counted, the new spinner stays); the new request's own answer, or its own
// refusal, is what the player sees, once; after a plain refusal the next battle opens.
#include <functional>
#include <vector>

#include "ArenaTestKit.h"
#include "CBattleStart.h"
#include "CFurySkillLayer.h"
#include "CUiTools.h"

using namespace arenatest;

namespace {

const std::vector<Rival> kTwoRivals = {{201, "Bo"}, {202, "Cy"}};

class BattleReopen : public ArenaAdventure {
protected:
  CFurySkillLayer* fury() const { return firstOf<CFurySkillLayer>(scene()); }
  _ArenaInfo* arena() const {
    return static_cast<_ArenaInfo*>(CPbModel::sharedPbModel()->getData(CPbModel::MODEL_ARENA_INFO));
  }

  void chooseRival(size_t row) {
    tapNode(tab()->rivalRows().row(row)->getButton());
    settle(2);
  }
  // A battle whose creature stops at the fury skill; the cast the player then traces is sent.
  std::optional<RecordedRequest> castFury() {
    std::string error;
    EXPECT_TRUE(CBattleStart::request(pb::EXPLOR, 2, 0, &error)) << error;
    const auto request = nextRequest(m_game, pb::BATTLE_REQUEST);
    if (!request) return std::nullopt;
    const pb::PBBattleResponse stopped = battlescript::script(
        battlescript::oneAgainstOne(), {{0, {{pb::COMMON_ATTACK, -1, {{1, {{pb::HP, -10}}}}}}},
                                        {0, {{pb::SKILL, 736, {}, pb::SUSPENDED}}}});
    replyAndSettle(m_game, *request, pb::BATTLE_RESPONSE, &stopped, pb::OK);
    if (!pump([&] { return fury() != nullptr; }, 600)) return std::nullopt;
    harness().drag({{10, 300}, {87, 87}, {142, 127}, {213, 164}, {296, 190}, {363, 214}});
    return nextRequest(m_game, pb::CAST_SKILL_REQUEST, 60);
  }
  // From the home, the chooser's exploration answered: true once its battle scene runs.
  bool battleFromTheChooser() {
    tap("CHomeLayer::goCallback");
    if (!pump([&] { return chooser() != nullptr; })) return false;
    settle(2);
    const auto request = ask("adventureCallback");
    return request && answer(*request, battleOf(pb::VICTORY, 0, 0));
  }
};

// The first fight given up, the arena closed and opened, a fight with the second rival: the first
// fight's late answer opens nothing and counts nothing; the second's own answer (a battle, or a
// refusal told once) is what the player sees.
TEST_F(BattleReopen, AnArenaFightGivenUpThenTheArenaOpenedAgainShowsOnlyTheSecondFightsOwnAnswer) {
  const struct {
    const char* name;
    int code;  // the second fight's answer: 0 a battle, else its refusal
  } cases[] = {{"the second fight fought", 0}, {"the second fight refused", pb::BAD_REQUEST_STATE}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    restart();
    enterHome(player(20, {{11, 20, 1}}));
    openArena(kTwoRivals);
    ASSERT_NE(tab(), nullptr);
    const auto first = fight();
    ASSERT_TRUE(first);
    EXPECT_EQ(first->as<pb::PBBattleRequest>().rivalplayerid(), 201);
    advance(CUiTools::SPINNER_TIMEOUT + 0.1f);
    ASSERT_NE(tab(), nullptr);
    EXPECT_FALSE(tab()->isWaiting());
    leaveArena();
    openArena(kTwoRivals);  // which asks the own record again
    ASSERT_NE(tab(), nullptr);
    chooseRival(1);
    const auto second = fight();
    ASSERT_TRUE(second);
    EXPECT_EQ(second->as<pb::PBBattleRequest>().rivalplayerid(), 202);
    pb::PBBattleResponse late;
    late.set_battleresultgrade(pb::VICTORY);
    replyAndSettle(m_game, *first, pb::BATTLE_RESPONSE, &late, 0);
    settle(10);
    EXPECT_EQ(screen(), "CArenaBgLayer");
    ASSERT_NE(tab(), nullptr) << "the late fight opened a battle";
    EXPECT_TRUE(tab()->isWaiting());
    EXPECT_EQ(frame()->unanswered(), 1u);
    ASSERT_NE(arena(), nullptr);
    EXPECT_EQ(arena()->todayArenaFightCount, 0);
    EXPECT_EQ(dialogCount(), 0);
    EXPECT_TRUE(logged("which no screen waits for"));
    pb::PBBattleResponse own;
    own.set_battleresultgrade(pb::NARROW_VICTORY);
    replyAndSettle(m_game, *second, pb::BATTLE_RESPONSE, c.code == 0 ? &own : nullptr, c.code);
    if (c.code == 0) {
      EXPECT_TRUE(pump([&] { return screen() == "CBattleLayer"; }));
      EXPECT_EQ(arena()->todayArenaFightCount, 1);
      EXPECT_EQ(CRunTimeData::sharedRunTimeData()->getDataInt(CRunTimeData::RT_BATTLE_TYPE), pb::ARENA_FIGHT);
      continue;
    }
    EXPECT_EQ(screen(), "CArenaBgLayer");
    EXPECT_EQ(dialogCount(), 1);
    // A fight refused in a state the client did not know is the server's cool-down.
    EXPECT_EQ(dialogText(), CConfig::sharedConfig()->getString(c.code == pb::BAD_REQUEST_STATE
                                                                   ? "arenaCoolingDown"
                                                                   : CUiTools::refusalKey(c.code)));
    EXPECT_FALSE(tab()->isWaiting());
    EXPECT_EQ(arena()->todayArenaFightCount, 0);
  }
}

// The server refuses a battle request, or a fury cast, with the plain refusal: the wait ends, and
// the next battle asked from the chooser opens.
TEST_F(BattleReopen, APlainRefusalEndsTheWaitAndTheNextBattleOpens) {
  const struct {
    const char* name;
    std::function<void()> refuse;
  } cases[] = {
      {"a battle from the chooser",
       [this] {
         openChooser(player(12, {{11, 12, 1}}));
         const auto request = ask("adventureCallback");
         ASSERT_TRUE(request);
         replyAndSettle(m_game, *request, pb::BAD_REQUEST_RESPONSE, nullptr, pb::BAD_REQUEST);
         settle(10);
         EXPECT_EQ(battle(), nullptr);
         ASSERT_NE(chooser(), nullptr);
         EXPECT_FALSE(chooser()->spinnerShown());
         EXPECT_FALSE(chooser()->waitingForBattle());
         EXPECT_TRUE(chooserMenuEnabled());
         tapChooser("closeCallback");
         settle(2);
       }},
      {"a fury cast",
       [this] {
         enterHome(player(10, {{11, 12, 1}}));
         const auto cast = castFury();
         ASSERT_TRUE(cast);
         replyAndSettle(m_game, *cast, pb::BAD_REQUEST_RESPONSE, nullptr, pb::BAD_REQUEST);
         ASSERT_NE(fury(), nullptr);
         EXPECT_NE(fury()->errorLayer(), nullptr) << "the cast's wait ended as a refused cast's";
         EXPECT_EQ(fury()->waitingLayer(), nullptr);
         EXPECT_TRUE(pump([&] { return screen() == "CHomeLayer"; }, 120));
         settle(10);
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    restart();
    c.refuse();
    if (HasFatalFailure()) return;
    EXPECT_TRUE(battleFromTheChooser());
  }
}

}  // namespace
