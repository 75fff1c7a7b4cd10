// A tap whose request names creatures by their place while the record asked again has not come:
// the request does not go out; the tap waits under the screen's spinner, and once the record has
// come and replaced the client's it goes out by the places the creatures have in it (the record
// moved them), and its answer changes those creatures. The record not coming within the spinner's
// time-out gives the wait up: nothing is sent, even when the record comes later. A creature gone
// from the new record is asked for by no request. One table over the pen, the fusion, training,
// strengthening and evolution.
#include <functional>
#include <optional>
#include <vector>

#include "CFuseLayer.h"
#include "CMySpriteButtonLayer.h"
#include "CMyStrengthenItemLayer.h"
#include "CProtocolClient.h"
#include "CRecordResync.h"
#include "CSpriteEvolutionLayer.h"
#include "CSpriteRestColumnLayer.h"
#include "CSpriteStrengthenLayer.h"
#include "CUiTools.h"
#include "ResearchTestKit.h"

using namespace researchtest;

namespace {

const int kEvolveStone = 4;
const int kRune = 6;

struct WaitCase {
  const char* name;
  pb::PBPlayerInfo first, moved;  // the record held, and the one the server sends again
  std::function<void(const pb::PBPlayerInfo&)> open;
  std::function<void()> tap;  // what the player does; its request would go out at once
  std::function<bool()> waiting;
  pb::PBClientRequestType type;
  // The request's places, read from it; expected by the moved record.
  std::function<std::vector<int>(const RecordedRequest&)> places;
  std::vector<int> expected;
  pb::PBPayloadType answer;
  std::function<std::vector<int>()> state;  // what the answer changed, by the moved record
  std::vector<int> after;
};

class RecordWait : public ResearchFlowTest {
protected:
  CSpriteRestColumnLayer* pen() const { return firstOf<CSpriteRestColumnLayer>(scene()); }
  CFuseLayer* fuse() const { return firstOf<CFuseLayer>(scene()); }
  CSpriteEvolutionLayer* evolution() const { return firstOf<CSpriteEvolutionLayer>(scene()); }
  CSpriteStrengthenLayer* strengthen() const { return firstOf<CSpriteStrengthenLayer>(scene()); }
  // The record asked again, as after an answer that no screen waited for; not answered yet.
  void recordAskedAgain() {
    CProtocolClient* client = CProtocolClient::sharedProtocolClient();
    client->resync().askAgain(*client, CRecordResync::RECORD, "a request given up");
    ASSERT_TRUE(client->recordBehind());
  }
  // A fresh engine, the case's screen on its first record, the record asked again and the tap.
  void tapWhileBehind(const WaitCase& c) {
    restart();
    c.open(c.first);
    recordAskedAgain();
    c.tap();
  }
  bool idle(pb::PBClientRequestType type) { return !nextRequest(m_game, type, 20).has_value(); }
  int indexOf(int creatureId) const {
    for (size_t i = 0; i < me().sprites.size(); ++i)
      if (me().sprites[i]->creatureId == creatureId) return static_cast<int>(i);
    return -1;
  }
  std::vector<WaitCase> cases() {
    const auto creatureRequest = [](const RecordedRequest& request) {
      const auto& body = request.as<pb::PBSpriteManagementRequest>();
      const int second = body.has_secondspriteindex() ? body.secondspriteindex() : -1;
      return std::vector<int>{body.operation(), body.spriteindex(), second};
    };
    pb::PBPlayerInfo training = withExp(researchPlayer(12, kTeam, 2, 300, {{kRune, 3}}, {{1, 600000}}), 1, 1040);
    // A creature of another kind now stands before the one in training.
    pb::PBPlayerInfo trainingMoved =
        withExp(researchPlayer(12, {{11, 12, 1}, {41, 5, 0}, {31, 5, 0}}, 2, 300, {{kRune, 3}}, {{2, 600000}}), 2, 1040);
    pb::PBPlayerInfo strengthening = researchPlayer(25, kTeam, 2, 300, {{kRune, 2}});
    strengthening.set_gold(600);
    pb::PBPlayerInfo strengtheningMoved = researchPlayer(25, {{41, 5, 0}, {11, 12, 1}, {31, 5, 0}, {41, 5, 0}}, 2, 300,
                                                         {{kRune, 2}});
    strengtheningMoved.set_gold(600);
    return {
        {"a release",
         teamPlayer(12, {{41, 5, 0}, {11, 12, 1}, {31, 8, 2}, {51, 7, 0}}, 3, 10),
         // The first resting creature is gone (the request given up released it).
         teamPlayer(12, {{11, 12, 1}, {31, 8, 2}, {51, 7, 0}}, 3, 10),
         [this](const pb::PBPlayerInfo& info) {
           openTeam(info);
           tap("restColumnCallback");
           settle(2);
         },
         [this] {
           pickCell(pen()->cells(), 1);
           tap("freeCaptiveCallback");
           settle(1);
           okDialog();
         },
         [this] { return pen()->isWaiting(); }, pb::SPRITE_MANAGEMENT_REQUEST, creatureRequest, {pb::ABANDON, 2, -1},
         pb::SPRITE_ABANDON_RESPONSE,
         [this] { return std::vector<int>{static_cast<int>(me().sprites.size()), indexOf(51)}; }, {2, -1}},
        {"a fusion",
         researchPlayer(24, {{11, 12, 1}, {31, 5, 0}, {21, 20, 0}}),
         // A creature caught meanwhile stands first: both move one place on.
         researchPlayer(24, {{41, 5, 0}, {11, 12, 1}, {31, 5, 0}, {21, 20, 0}}),
         [this](const pb::PBPlayerInfo& info) {
           openHub(info);
           pressTab("CResearchLayer::fuseCallback");
         },
         [this] {
           pickCell(fuse()->cells(), 2);
           pickCell(fuse()->cells(), 1);
           tap("CFuseLayer::fuseCallback");
           settle(1);
           okDialog();
         },
         [this] { return fuse()->isWaiting(); }, pb::SPRITE_MANAGEMENT_REQUEST, creatureRequest, {pb::FUSE, 3, 2},
         pb::SPRITE_FUSE_RESPONSE,
         [this] {
           return std::vector<int>{static_cast<int>(me().sprites.size()), indexOf(31),
                                   creature(indexOf(21)).fuseLevel};
         },
         {3, -1, 1}},
        {"a hard training", training, trainingMoved, [this](const pb::PBPlayerInfo& info) { openHub(info); },
         [this] {
           tap("strengthenTrainCallback");
           settle(1);
         },
         [this] { return train()->isWaiting(); }, pb::SPRITE_TRAINING_REQUEST,
         [](const RecordedRequest& request) {
           const auto& body = request.as<pb::PBSpriteTrainingRequest>();
           return std::vector<int>{body.operation(), body.spriteindex()};
         },
         {pb::HARD_TRAINING, 2}, pb::SPRITE_TRAINING_HARD_RESPONSE,
         [this] { return std::vector<int>{creature(2).exp, held(kRune)}; }, {1290, 2}},
        {"an attribute strengthening", strengthening, strengtheningMoved,
         [this](const pb::PBPlayerInfo& info) {
           openHub(info);
           pressTab("strengthenCallback");
         },
         [this] {
           tapNode(strengthen()->row(CConstants::STRENGTHEN_ATK)->getButton());
           settle(1);
         },
         [this] { return strengthen()->isWaiting(); }, pb::SPRITE_MANAGEMENT_REQUEST, creatureRequest,
         {pb::ENFORCE, 1, -1}, pb::SPRITE_ENFORCE_RESPONSE,
         [this] {
           return std::vector<int>{creature(1).enforceLevelAtk, creature(0).enforceLevelAtk, static_cast<int>(me().gold),
                                   held(kRune)};
         },
         {1, 0, 100, 1}},
        {"an evolution of one of two of a species",
         researchPlayer(24, {{11, 12, 1}, {21, 19, 0}, {21, 20, 0}}, 2, 300, {{kEvolveStone, 2}}),
         researchPlayer(24, {{41, 5, 0}, {11, 12, 1}, {21, 19, 0}, {21, 20, 0}}, 2, 300, {{kEvolveStone, 2}}),
         [this](const pb::PBPlayerInfo& info) {
           openHub(info);
           pressTab("CResearchLayer::evolutionCallback");
         },
         [this] {
           pickCell(evolution()->cells(), 2);
           tap("CSpriteEvolutionLayer::evolutionCallback");
           settle(1);
         },
         [this] { return evolution()->isWaiting(); }, pb::SPRITE_MANAGEMENT_REQUEST, creatureRequest,
         {pb::EVOLVE, 3, -1}, pb::SPRITE_EVOLVE_RESPONSE,
         [this] { return std::vector<int>{creature(3).creatureId, creature(2).creatureId, held(kEvolveStone)}; },
         {22, 21, 1}},
    };
  }
};

TEST_F(RecordWait, ATapWhileTheRecordIsBehindWaitsAndGoesOutByThePlacesOfTheNewRecord) {
  for (const WaitCase& c : cases()) {
    SCOPED_TRACE(c.name);
    tapWhileBehind(c);
    EXPECT_TRUE(idle(c.type)) << "sent while the places may name other creatures";
    EXPECT_TRUE(c.waiting());
    EXPECT_TRUE(logged("the record asked again has not come: the tap waits for it"));

    answerRecordAskedAgain(m_game, &c.moved);
    const std::optional<RecordedRequest> request = nextRequest(m_game, c.type);
    ASSERT_TRUE(request.has_value()) << "the tap did not go out after the record";
    EXPECT_EQ(c.places(*request), c.expected);
    EXPECT_TRUE(c.waiting());
    EXPECT_TRUE(idle(c.type)) << "sent twice";

    pb::PBSpriteFuseResponse fused;
    fused.set_success(true);
    replyAndSettle(m_game, *request, c.answer, c.answer == pb::SPRITE_FUSE_RESPONSE ? &fused : nullptr, 0);
    settle(2);
    EXPECT_EQ(c.state(), c.after);
    EXPECT_FALSE(c.waiting());
  }
}

TEST_F(RecordWait, ARecordThatDoesNotComeInTimeGivesTheWaitUpAndNothingIsSent) {
  for (const WaitCase& c : cases()) {
    SCOPED_TRACE(c.name);
    tapWhileBehind(c);
    EXPECT_TRUE(c.waiting());
    advance(CUiTools::SPINNER_TIMEOUT + 0.1f);
    EXPECT_FALSE(c.waiting());
    EXPECT_TRUE(logged("the tap waited for is given up, nothing is sent"));
    // The record coming late replaces the client's, and the tap given up stays so.
    answerRecordAskedAgain(m_game, &c.moved);
    EXPECT_TRUE(idle(c.type));
    EXPECT_FALSE(c.waiting());
  }
}

TEST_F(RecordWait, ACreatureGoneFromTheNewRecordIsAskedForByNoRequest) {
  restart();
  openTeam(teamPlayer(12, {{41, 5, 0}, {11, 12, 1}, {31, 8, 2}, {51, 7, 0}}, 3, 10));
  tap("restColumnCallback");
  settle(2);
  recordAskedAgain();
  pickCell(pen()->cells(), 1);
  tap("freeCaptiveCallback");
  settle(1);
  okDialog();
  EXPECT_TRUE(pen()->waitsForRecord());
  const pb::PBPlayerInfo without = teamPlayer(12, {{41, 5, 0}, {11, 12, 1}, {31, 8, 2}}, 3, 10);
  answerRecordAskedAgain(m_game, &without);
  EXPECT_TRUE(idle(pb::SPRITE_MANAGEMENT_REQUEST));
  EXPECT_TRUE(logged("a creature picked is gone from the new record: nothing is sent"));
  EXPECT_FALSE(pen()->waitsForRecord());
  EXPECT_FALSE(pen()->isWaiting());
  // The pen shows the new list.
  ASSERT_EQ(pen()->cells().size(), 1u);
  EXPECT_EQ(pen()->cells()[0]->getSpriteIndex(), 0);
}

}  // namespace
