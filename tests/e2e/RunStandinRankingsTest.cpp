// The stand-in's five rankings, over real sockets: computed from the games of every account it
// holds (accounts without a game are left out), best first with ties to the older account, each
// in its own answer with its own columns.
#include <gtest/gtest.h>

#include "StandinPlayer.h"

namespace {

using namespace runtest;

pb::PBRankingRequest rankingRequest(pb::PBRankingOperation operation) {
  pb::PBRankingRequest request;
  request.set_operation(operation);
  return request;
}

pb::PBExpandRequest penRequest() {
  pb::PBExpandRequest request;
  request.set_operation(pb::EXPAND_SPRITE_REST);
  return request;
}

std::vector<std::string> names(const pb::PBRankingsResponse& ranking) {
  std::vector<std::string> out;
  for (const pb::PBRanking& row : ranking.rankings()) out.push_back(row.nickname());
  return out;
}

TEST(RunStandinRankings, EveryRankingListsThePlayersWithAGameBestFirst) {
  TempDir dir;
  Standin server;
  // Written for players who start with 300 ingots.
  const std::string data = dataVariant(dir.path(), [](Json::Value& d) { d["player"]["ingots"] = 300; });
  ASSERT_TRUE(server.start(dir / "state", dir.path(), data)) << server.log();
  StandinPlayer ann(server), bob(server), cy(server), idle(server);
  ASSERT_TRUE(ann.join());
  ASSERT_TRUE(bob.join());
  ASSERT_TRUE(cy.join());
  ASSERT_TRUE(idle.registerQuickly());  // an account that never entered the game
  // Ann buys a place in the rest pen: 100 of her 300 ingots.
  expectAnswers(ann, {ask("a place in the pen", pb::EXPAND_REQUEST, penRequest(), pb::EXPAND_SPRITE_REST_RESPONSE,
                          pb::OK)});
  const std::string a = ann.player.nickname(), b = bob.player.nickname(), c = cy.player.nickname();

  struct Case {
    pb::PBRankingOperation operation;
    pb::PBPayloadType answer;
    std::vector<std::string> order;
  };
  const Case cases[] = {
      {pb::GET_ARENA_RANKINGS, pb::RANKINGS_ARENA_RESPONSE, {a, b, c}},
      {pb::GET_LEVEL_RANKINGS, pb::RANKINGS_LEVEL_RESPONSE, {a, b, c}},
      {pb::GET_FURTUNE_RANKINGS, pb::RANKINGS_FURTUNE_RESPONSE, {b, c, a}},
      {pb::GET_KNOWLEDGE_RANKINGS, pb::RANKINGS_KNOWLEDGE_RESPONSE, {a, b, c}},
      {pb::GET_ILLUSTRATION_RANKINGS, pb::RANKINGS_ILLUSTRATION_RESPONSE, {a, b, c}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(pb::PBRankingOperation_Name(k.operation));
    auto replies = expectAnswers(cy, {ask("the ranking", pb::RANKING_REQUEST, rankingRequest(k.operation), k.answer,
                                          pb::OK)});
    ASSERT_EQ(replies.size(), 1u);
    const auto ranking = bodyOf<pb::PBRankingsResponse>(replies[0]);
    EXPECT_EQ(names(ranking), k.order);
    ASSERT_EQ(ranking.rankings_size(), 3);
    const pb::PBRanking& first = ranking.rankings(0);
    EXPECT_EQ(first.level(), 25);  // the starting player's
    switch (k.operation) {
      case pb::GET_FURTUNE_RANKINGS:
        EXPECT_EQ(first.ingots(), 300);
        EXPECT_EQ(ranking.rankings(2).ingots(), 200);
        break;
      case pb::GET_KNOWLEDGE_RANKINGS: EXPECT_EQ(first.knowledges(), 10); break;
      case pb::GET_ILLUSTRATION_RANKINGS: EXPECT_EQ(first.illustrations(), 3); break;  // the starting handbook lacks the fox
      default:
        // Nobody fought in the arena: every score and season record is 0.
        EXPECT_TRUE(first.has_scores());
        EXPECT_EQ(first.scores(), 0);
        EXPECT_EQ(first.currentarenaseasonwins(), 0);
        EXPECT_EQ(first.currentarenaseasonloses(), 0);
        break;
    }
  }
  EXPECT_EQ(server.stop(), 0) << server.log();
}

}  // namespace
