// The five rankings, computed from the games of every account the stand-in holds: arena, level,
// wealth (ingots), experience (knowledge) and the handbook (creatures collected). Each lists at
// most kRows players, best first; ties go to the lower user id. The arena ranking orders by the
// season's arena score (HandlersArena.cpp) and shows the season's wins and losses; the level
// ranking shows no arena record.
#include <algorithm>

#include "Handlers.h"

namespace standin {
namespace {

constexpr size_t kRows = 50;

struct Ranked {
  int64_t userId;
  int64_t key;
  int64_t tieBreak;
  const PBGameRecord* game;
};

using Key = int64_t (*)(const PBGameRecord& game);
int64_t byArenaScore(const PBGameRecord& g) { return g.arena().seasonscore(); }
int64_t byLevel(const PBGameRecord& g) { return g.player().level(); }
int64_t byIngots(const PBGameRecord& g) { return g.player().ingots(); }
int64_t byKnowledge(const PBGameRecord& g) { return g.player().knowledge(); }
int64_t byHandbook(const PBGameRecord& g) { return g.player().illustrations_size(); }

struct Ranking {
  pb::PBPayloadType answer;
  Key key;
  void (*fill)(const PBGameRecord& game, pb::PBRanking* row);
};

void arenaColumns(const PBGameRecord& g, pb::PBRanking* row) {
  row->set_scores(g.arena().seasonscore());
  row->set_currentarenaseasonwins(g.arena().seasonwins());
  row->set_currentarenaseasonloses(g.arena().seasonlosses());
}
void noArena(const PBGameRecord&, pb::PBRanking* row) {
  row->set_scores(0);
  row->set_currentarenaseasonwins(0);
  row->set_currentarenaseasonloses(0);
}
void ingots(const PBGameRecord& g, pb::PBRanking* row) { row->set_ingots(g.player().ingots()); }
void knowledge(const PBGameRecord& g, pb::PBRanking* row) { row->set_knowledges(g.player().knowledge()); }
void handbook(const PBGameRecord& g, pb::PBRanking* row) { row->set_illustrations(g.player().illustrations_size()); }

const std::map<int, Ranking>& rankings() {
  static const std::map<int, Ranking> kRankings = {
      {pb::GET_ARENA_RANKINGS, {pb::RANKINGS_ARENA_RESPONSE, byArenaScore, arenaColumns}},
      {pb::GET_LEVEL_RANKINGS, {pb::RANKINGS_LEVEL_RESPONSE, byLevel, noArena}},
      {pb::GET_FURTUNE_RANKINGS, {pb::RANKINGS_FURTUNE_RESPONSE, byIngots, ingots}},
      {pb::GET_KNOWLEDGE_RANKINGS, {pb::RANKINGS_KNOWLEDGE_RESPONSE, byKnowledge, knowledge}},
      {pb::GET_ILLUSTRATION_RANKINGS, {pb::RANKINGS_ILLUSTRATION_RESPONSE, byHandbook, handbook}},
  };
  return kRankings;
}

void rank(CRequest& r, const pb::PBRankingRequest& request) {
  auto it = rankings().find(request.operation());
  if (it == rankings().end()) return r.refuse(pb::BAD_PARAMETER);
  const Ranking& ranking = it->second;
  std::vector<Ranked> players;
  for (int64_t userId : r.server().accounts.userIds()) {
    // The asking player's own game as this request sees it; every other as kept.
    const PBGameRecord* game = userId == r.session().playingUser ? r.game() : r.server().games.find(userId);
    if (!game || game->player().nickname().empty()) continue;
    players.push_back({userId, ranking.key(*game), game->player().exp(), game});
  }
  const size_t shown = std::min(kRows, players.size());
  std::partial_sort(players.begin(), players.begin() + static_cast<std::ptrdiff_t>(shown), players.end(),
                    [](const Ranked& a, const Ranked& b) {
                      if (a.key != b.key) return a.key > b.key;
                      if (a.tieBreak != b.tieBreak) return a.tieBreak > b.tieBreak;
                      return a.userId < b.userId;
                    });
  pb::PBRankingsResponse answer;
  for (size_t i = 0; i < shown; ++i) {
    pb::PBRanking* row = answer.add_rankings();
    row->set_playerid(players[i].userId);
    row->set_nickname(players[i].game->player().nickname());
    row->set_level(players[i].game->player().level());
    ranking.fill(*players[i].game, row);
  }
  r.reply(ranking.answer, pb::OK, &answer);
}

}  // namespace

void addRankingHandlers(CHandlerRegistry& registry) {
  registry.add<pb::PBRankingRequest>(pb::RANKING_REQUEST, pb::BAD_REQUEST_RESPONSE, CHandlerRegistry::GAME, &rank);
}

}  // namespace standin
