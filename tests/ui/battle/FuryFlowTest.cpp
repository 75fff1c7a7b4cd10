// The fury-skill gesture over a battle that stops at a suspended action, as a player traces it:
// the checkpoints of each gesture within the hit radius, the strokes and the finger-lift rule,
// the ten-second clock, the one cast request the game server receives, the battle it answers
// with replayed on, and the ways the cast can fail (refused, unanswered, its connection gone),
// each of which leaves the battle without a result.
#include "BattleScripts.h"
#include "CBattleLayer.h"
#include "CBattleStart.h"
#include "CFurySkillLayer.h"
#include "CHomeLayer.h"
#include "CPbModel.h"
#include "CProtocolClient.h"
#include "HomeTestKit.h"
#include "eng/Texture.h"

using namespace hometest;

namespace {

using Points = std::vector<eng::Point>;

// Finger paths in the order a drag visits them. The cases below use kLeftToRight for skill 736,
// kSweep for 742 and the two lines together for 737. Their lengths match the checkpoint counts
// tested further down: 5, 5, and 5 + 4 = 9 for the X.
const Points kLeftToRight = {{87, 87}, {142, 127}, {213, 164}, {296, 190}, {363, 214}};
const Points kSweep = {{97, 155}, {163, 157}, {234, 159}, {303, 157}, {376, 163}};
const Points kFirstLine = {{331, 245}, {272, 191}, {243, 161}, {214, 137}, {155, 83}};
const Points kSecondLine = {{157, 241}, {203, 196}, {286, 119}, {327, 77}};

Points reversed(Points points) { return Points(points.rbegin(), points.rend()); }
// Takes the start of a path, to make an unfinished stroke: n = 3 of kLeftToRight ends at {213,
// 164}. n must not exceed the path's length, as nothing here checks it.
Points firstOf(const Points& points, size_t n) { return Points(points.begin(), points.begin() + static_cast<long>(n)); }

class FuryFlow : public HomeFlowTest {
protected:
  // Both lookups search the scene afresh on each call, so they give null once the layer has
  // closed. The tests rely on this to see a layer go, and so must not keep the pointer across a
  // reply.
  CBattleLayer* battle() const { return uitest::firstOf<CBattleLayer>(scene()); }
  CFurySkillLayer* fury() const { return uitest::firstOf<CFurySkillLayer>(scene()); }

  // From the home, a battle whose creature stops at the skill; true once the fury layer shows.
  bool openFury(int skillId) {
    enterHome(player(10, {{11, 12, 1}}));
    std::string error;
    // EXPECT and not ASSERT, since a fatal assertion returns without a value and this helper
    // returns a bool. Callers assert on the result instead.
    EXPECT_TRUE(CBattleStart::request(pb::EXPLOR, 2, 0, &error)) << error;
    const auto request = nextRequest(m_game, pb::BATTLE_REQUEST);
    if (!request) return false;
    // An ordinary blow takes 10 HP, then the skill comes marked SUSPENDED and without effects. The
    // replay has nothing to show for it until the server answers the cast, which is where the fury
    // layer opens.
    const pb::PBBattleResponse stopped = battlescript::script(
        battlescript::oneAgainstOne(), {{0, {{pb::COMMON_ATTACK, -1, {{1, {{pb::HP, -10}}}}}}},
                                        {0, {{pb::SKILL, skillId, {}, pb::SUSPENDED}}}});
    replyAndSettle(m_game, *request, pb::BATTLE_RESPONSE, &stopped, pb::OK);
    return pump([&] { return fury() != nullptr; }, 60 * 10);
  }
  // One drag: down away from the gesture, a move onto each point, up at the last.
  void stroke(const Points& points) {
    // The touch-down point is not tested for hits, so the first checkpoint has to be reached by a
    // move. {10, 300} is far more than 30 points from each point of the paths above and so adds no
    // hit of its own.
    Points drag = {{10, 300}};
    drag.insert(drag.end(), points.begin(), points.end());
    harness().drag(drag);
  }
  // True only while the layer is still up and has left TRACING. It is false both before the cast
  // and after the layer has closed, so it is asked before any answer is sent.
  bool sent() const { return fury() && fury()->state() != CFurySkillLayer::State::TRACING; }
  // The cast the game server received, or none.
  std::optional<RecordedRequest> cast() { return nextRequest(m_game, pb::CAST_SKILL_REQUEST, 60); }
  // Asked after cast() has taken the first request, or where none is expected, so true means a
  // request too many.
  bool anotherCast() { return m_game.awaitRequest(pb::CAST_SKILL_REQUEST, 100).has_value(); }
  // The rest of the battle as the server recomputes it: one blow, then the result.
  static pb::PBBattleResponse resumed() {
    // The blow hits the same target as the one in openFury(): 70 HP on top of the 10 already lost,
    // 80 in all. The money of 25 is what the gold checks add to the player's 1200.
    pb::PBBattleResponse battle = battlescript::script(
        battlescript::oneAgainstOne(), {{0, {{pb::COMMON_ATTACK, -1, {{1, {{pb::HP, -70}}}}}}}});
    battle.set_battleresultgrade(pb::PERFECT);
    battle.mutable_battlereward()->set_exp(40);
    battle.mutable_battlereward()->set_money(25);
    return battle;
  }
  // The result layer is recognised by its OK callback being somewhere in the scene.
  bool resultShown() const { return findCallback(scene(), "CBattleResultLayer::okCallback") != nullptr; }
  bool backHome() { return pump([&] { return screen() == "CHomeLayer"; }, 120); }
  // The record held now (a record asked again replaces it whole).
  static const _PlayerInfo& me() { return *CPbModel::sharedPbModel()->player(); }
};

// ---- tracing ----

// Strokes (each one drag) and whether the last of them completes the gesture.
struct TraceCase {
  const char* name;
  int skillId;
  std::vector<Points> strokes;
  bool completes;
  // The layer's own count, not the number of drags: the X takes two drags and counts 1, while up
  // and down twice is a single drag and counts 2.
  int strokesDone;
};

TEST_F(FuryFlow, EachGestureIsTracedByItsStrokesOverItsCheckpoints) {
  // A lift drops only what is unfinished. Three of 736's five points are forgotten, so the other
  // two complete nothing. For 737 the finished first line survives the lift, and for 742 the
  // finished first sweep stays counted as 1 while the half sweep after it is lost.
  const TraceCase cases[] = {
      {"left to right", 736, {kLeftToRight}, true, 1},
      {"right to left: the order is free", 736, {reversed(kLeftToRight)}, true, 1},
      {"two halves with a lift between", 736, {firstOf(kLeftToRight, 3), {{296, 190}, {363, 214}}}, false, 0},
      {"the X's two lines in two drags", 737, {kFirstLine, kSecondLine}, true, 1},
      {"one sweep of two", 742, {kSweep}, false, 1},
      {"two sweeps", 742, {kSweep, reversed(kSweep)}, true, 2},
      {"a lift forgets a half second sweep", 742, {kSweep, firstOf(kSweep, 3), {{303, 157}, {376, 163}}}, false, 1},
      {"up and down twice in one drag", 743, {[] {
                                               // Four points one way and the same four back make
                                               // eight moves. {222, 90} comes twice in a row, as
                                               // the end of the first pass and the start of the
                                               // second, and each pass counts as one stroke.
                                               Points twice = {{256, 238}, {240, 186}, {227, 134}, {222, 90}};
                                               Points back(twice.rbegin(), twice.rend());
                                               twice.insert(twice.end(), back.begin(), back.end());
                                               return twice;
                                             }()},
       true, 2},
  };
  for (const TraceCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case needs a new game, because the one before leaves its battle stopped, with a cast
    // unanswered or a gesture half traced.
    restart();
    ASSERT_TRUE(openFury(c.skillId));
    for (const Points& points : c.strokes) stroke(points);
    EXPECT_EQ(sent(), c.completes);
    // The layer can still be read after a completed gesture because no answer is sent here, and it
    // stays up while its cast waits.
    EXPECT_EQ(fury()->strokesDone(), c.strokesDone);
    if (!c.completes) {
      EXPECT_FALSE(anotherCast());
      continue;
    }
    const auto request = cast();
    ASSERT_TRUE(request.has_value());
    EXPECT_TRUE(request->as<pb::PBCastSkillRequest>().castok());
  }
}

TEST_F(FuryFlow, TheSkillsShareFiveGesturesEachWithItsPicture) {
  const struct {
    int skillId;
    const char* picture;
    int checkpoints;
  } cases[] = {{736, "left2right.png", 5}, {737, "skill_x.png", 9}, {738, "updown.png", 4}, {739, "circle.png", 9},
               {740, "updown.png", 4},     {741, "circle.png", 9},  {742, "leftright.png", 5}, {743, "updown.png", 4}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.skillId);
    restart();
    ASSERT_TRUE(openFury(c.skillId));
    EXPECT_EQ(fury()->checkpointCount(), c.checkpoints);
    ASSERT_NE(fury()->gesturePicture(), nullptr);
    ASSERT_NE(fury()->gesturePicture()->texture(), nullptr);
    // Only the end of the path is compared, since the resource folder in front of it depends on
    // where the tests run.
    EXPECT_NE(fury()->gesturePicture()->texture()->path().find(std::string("furyskill/") + c.picture), std::string::npos);
    EXPECT_EQ(battle()->getChildByTag(CBattleLayer::FURY_TAG), fury());
    EXPECT_EQ(fury()->getZOrder(), CBattleLayer::Z_POPUP);
  }
}

TEST_F(FuryFlow, AMoveHitsWithinThirtyPointsAndATapHitsNothing) {
  ASSERT_TRUE(openFury(736));
  // Down and up exactly on the first checkpoint, without a move between them.
  harness().touchBegin({87, 87});
  harness().touchEnd({87, 87});
  EXPECT_FALSE(fury()->hit(0)) << "the touch-down point is not tested";
  harness().touchBegin({10, 300});
  // The radius is tested on both sides of its edge, along x only: at 117.5 the finger is 30.5
  // points away and misses, at 117 it is exactly 30 away and hits, so the limit itself counts.
  harness().touchMove({87 + 30.5f, 87});
  EXPECT_FALSE(fury()->hit(0));
  harness().touchMove({87 + 30.0f, 87});
  EXPECT_TRUE(fury()->hit(0));
  harness().touchEnd({87 + 30.0f, 87});
  EXPECT_FALSE(fury()->hit(0)) << "lifting the finger forgets the hits";
}

TEST_F(FuryFlow, ASkillWithoutAGestureLeavesTheBattle) {
  // The result is not asserted, because with this skill the layer leaves the battle by itself and
  // may be gone before the helper sees it.
  openFury(735);
  EXPECT_TRUE(backHome());
  EXPECT_TRUE(logged("CFurySkillLayer::setSkillId  skill 735 has no gesture, leaving the battle"));
  EXPECT_FALSE(m_game.awaitRequest(pb::CAST_SKILL_REQUEST, 100).has_value());
}

// ---- the clock and the one cast ----

TEST_F(FuryFlow, TheClockSendsAFailedCastOnceAndALateGestureSendsNothing) {
  ASSERT_TRUE(openFury(736));
  advance(9.8f);
  EXPECT_FALSE(sent());
  // The bar shows the time left: 0.2 of 10 seconds is 2 percent, with one percent of tolerance for
  // the frame steps.
  EXPECT_NEAR(fury()->timeBar()->percentage(), 2.0f, 1.0f);
  // Brings the total to 10.1 seconds, just past the end of the clock.
  advance(0.3f);
  EXPECT_TRUE(sent());
  const auto request = cast();
  ASSERT_TRUE(request.has_value());
  EXPECT_FALSE(request->as<pb::PBCastSkillRequest>().castok());
  // A full gesture, but the layer is no longer tracing, so it must not turn the failed cast into a
  // second, successful one.
  stroke(kLeftToRight);
  EXPECT_FALSE(anotherCast());
}

TEST_F(FuryFlow, AGestureDoneBeforeTheClockEndsSendsOnlyItsCast) {
  ASSERT_TRUE(openFury(736));
  advance(9.7f);
  stroke(kLeftToRight);
  const auto request = cast();
  ASSERT_TRUE(request.has_value());
  EXPECT_TRUE(request->as<pb::PBCastSkillRequest>().castok());
  // Runs to 10.7 seconds, past the moment the clock would have ended. The completed gesture must
  // have stopped it, or a failed cast would follow the good one.
  advance(1.0f);
  EXPECT_FALSE(anotherCast());
}

// ---- the answer ----

TEST_F(FuryFlow, TheServersBattleResumesTheReplayToItsResult) {
  ASSERT_TRUE(openFury(736));
  // The fury layer takes over as observer so that the cast's answer reaches it. The battle has to
  // be given that place back when the layer closes, or later replies would miss it.
  EXPECT_EQ(CProtocolClient::sharedProtocolClient()->getObserver(), fury());
  stroke(kLeftToRight);
  const auto request = cast();
  ASSERT_TRUE(request.has_value());
  advance(1.5f);
  EXPECT_EQ(fury()->waitingLayer(), nullptr) << "an answer within two seconds shows no waiting display";
  const pb::PBBattleResponse rest = resumed();
  replyAndSettle(m_game, *request, pb::BATTLE_RESPONSE, &rest, pb::OK);
  EXPECT_EQ(fury(), nullptr);
  EXPECT_EQ(CProtocolClient::sharedProtocolClient()->getObserver(), battle());
  EXPECT_EQ(battle()->furyActionId(), -1);
  ASSERT_TRUE(pump([&] { return resultShown(); }, 60 * 10));
  EXPECT_EQ(battle()->roleHp(2), 0) << "the second part plays on the roles the first left";
  tap("CBattleResultLayer::okCallback");
  EXPECT_TRUE(backHome());
  EXPECT_EQ(CPbModel::sharedPbModel()->player()->gold, 1200 + 25);
}

TEST_F(FuryFlow, OnlyABattleAnswerToTheCastMovesTheLayer) {
  ASSERT_TRUE(openFury(736));
  // A battle answer while the gesture is traced answers no cast.
  const pb::PBBattleResponse early = resumed();
  ASSERT_TRUE(m_game.sendPacket(pb::BATTLE_RESPONSE, early, pb::OK));
  // Waits for the log line, so that the state is read after the packet was handled and not merely
  // before it arrived.
  ASSERT_TRUE(pump([&] { return logged("CFurySkillLayer::cfUpdate  reply"); }));
  EXPECT_EQ(fury()->state(), CFurySkillLayer::State::TRACING);
  stroke(kLeftToRight);
  const auto request = cast();
  ASSERT_TRUE(request.has_value());
  // Another reply while the cast waits changes nothing either.
  pb::PBChanllengeRecordsResponse records;
  ASSERT_TRUE(m_game.sendPacket(pb::CHANLLENGE_RECORDS_RESPONSE, records, pb::OK));
  settle(8);
  ASSERT_NE(fury(), nullptr);
  EXPECT_EQ(fury()->state(), CFurySkillLayer::State::SENT);
  const pb::PBBattleResponse rest = resumed();
  replyAndSettle(m_game, *request, pb::BATTLE_RESPONSE, &rest, pb::OK);
  EXPECT_EQ(fury(), nullptr);
  EXPECT_EQ(battle()->currentStep(), 0);
}

TEST_F(FuryFlow, ARefusedCastShowsTheErrorAndLeavesTheBattleWithoutAResult) {
  ASSERT_TRUE(openFury(736));
  stroke(kLeftToRight);
  const auto request = cast();
  ASSERT_TRUE(request.has_value());
  replyAndSettle(m_game, *request, pb::BATTLE_RESPONSE, nullptr, pb::BAD_REQUEST_STATE);
  ASSERT_NE(fury(), nullptr);
  EXPECT_NE(fury()->errorLayer(), nullptr);
  // The error stays readable over the battle for a while before the screen changes.
  advance(0.8f);
  EXPECT_EQ(screen(), "CBattleLayer");
  EXPECT_TRUE(backHome());
  EXPECT_FALSE(resultShown());
  // Still the starting gold: a refused cast brings no reward.
  EXPECT_EQ(CPbModel::sharedPbModel()->player()->gold, 1200);
}

TEST_F(FuryFlow, ACastWithoutAnAnswerWaitsThenLeavesTheBattle) {
  ASSERT_TRUE(openFury(736));
  stroke(kLeftToRight);
  ASSERT_TRUE(cast().has_value());
  advance(1.9f);
  EXPECT_EQ(fury()->waitingLayer(), nullptr);
  advance(0.3f);
  ASSERT_NE(fury()->waitingLayer(), nullptr) << "the caster and the waiting picture";
  EXPECT_EQ(fury()->waitingLayer()->childrenCount(), 2u);
  // Makes 46.7 seconds since the cast, still waiting. The next second takes it to 47.7, by which
  // time the wait has given up.
  advance(44.5f);
  ASSERT_NE(fury(), nullptr);
  EXPECT_NE(fury()->waitingLayer(), nullptr);
  advance(1.0f);
  EXPECT_EQ(fury()->waitingLayer(), nullptr);
  EXPECT_NE(fury()->errorLayer(), nullptr) << "no longer waiting behind a layer that takes every touch";
  EXPECT_TRUE(backHome());
  EXPECT_TRUE(logged("CFurySkillLayer::failCast  no answer came, leaving the battle"));
}

// The cast's answer after the wait gave up: the battle it carries opens nothing on the home, and
// the record the client asks again (the server counted the battle's reward) is the one it holds.
TEST_F(FuryFlow, ACastAnsweredAfterTheWaitGaveUpOpensNothingAndTheRecordIsTheServers) {
  ASSERT_TRUE(openFury(736));
  stroke(kLeftToRight);
  const auto request = cast();
  ASSERT_TRUE(request.has_value());
  // By itself this stops just short of the give-up seen in the test above. The pumping in
  // backHome() runs the remaining time.
  advance(46.5f);
  ASSERT_TRUE(backHome());
  const int dialogsBefore = dialogCount();
  pb::PBPlayerInfo server = player(10, {{11, 12, 1}});
  // The server's record already counts the 25 coins of a battle the client never showed, so the
  // two differ until the record is asked again.
  server.set_gold(me().gold + 25);
  const pb::PBBattleResponse late = resumed();
  replyAndSettle(m_game, *request, pb::BATTLE_RESPONSE, &late, pb::OK);
  EXPECT_TRUE(logged("which no screen waits for"));
  answerRecordAskedAgain(m_game, &server);
  settle(10);
  EXPECT_EQ(screen(), "CHomeLayer");
  EXPECT_EQ(battle(), nullptr);
  EXPECT_EQ(dialogCount(), dialogsBefore);
  EXPECT_EQ(me().gold, server.gold());
  ASSERT_EQ(me().sprites.size(), 1u);
  EXPECT_EQ(me().sprites[0]->level, 12);
}

TEST_F(FuryFlow, ALostConnectionLeavesTheBattle) {
  ASSERT_TRUE(openFury(736));
  stroke(kLeftToRight);
  ASSERT_TRUE(cast().has_value());
  // Closed only after the cast has arrived, so the layer is waiting for its answer and leaves on
  // the connection's notice, not on the time-out.
  m_game.closeConnection();
  EXPECT_TRUE(backHome());
  EXPECT_TRUE(logged("CFurySkillLayer::cfNotify  the connection is gone, leaving the battle"));
}

}  // namespace
