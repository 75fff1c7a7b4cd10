// The five rankings, computed from the games of every account the stand-in holds: arena, level,
// wealth (ingots), experience (knowledge) and the handbook (creatures collected). Each lists at
// most kRows players, best first; ties go to the lower user id. There are no arena battles on the
// stand-in yet, so every player's arena score and season record are 0, and the arena ranking
// orders by level like the level ranking.
#include <algorithm>

#include "Handlers.h"

namespace standin {
namespace {

constexpr size_t kRows = 50;

struct Ranked {
  int64_t userId;
  int64_t key;
  int64_t tieBreak;
  const pb::PBPlayerInfo* player;
};

using Key = int64_t (*)(const pb::PBPlayerInfo& player);
int64_t byLevel(const pb::PBPlayerInfo& p) { return p.level(); }
int64_t byIngots(const pb::PBPlayerInfo& p) { return p.ingots(); }
int64_t byKnowledge(const pb::PBPlayerInfo& p) { return p.knowledge(); }
int64_t byHandbook(const pb::PBPlayerInfo& p) { return p.illustrations_size(); }

struct Ranking {
  pb::PBPayloadType answer;
  Key key;
  void (*fill)(const pb::PBPlayerInfo& player, pb::PBRanking* row);
};

void arenaColumns(const pb::PBPlayerInfo&, pb::PBRanking* row) {
  row->set_scores(0);
  row->set_currentarenaseasonwins(0);
  row->set_currentarenaseasonloses(0);
}
void ingots(const pb::PBPlayerInfo& p, pb::PBRanking* row) { row->set_ingots(p.ingots()); }
void knowledge(const pb::PBPlayerInfo& p, pb::PBRanking* row) { row->set_knowledges(p.knowledge()); }
void handbook(const pb::PBPlayerInfo& p, pb::PBRanking* row) { row->set_illustrations(p.illustrations_size()); }

const std::map<int, Ranking>& rankings() {
  static const std::map<int, Ranking> kRankings = {
      {pb::GET_ARENA_RANKINGS, {pb::RANKINGS_ARENA_RESPONSE, byLevel, arenaColumns}},
      {pb::GET_LEVEL_RANKINGS, {pb::RANKINGS_LEVEL_RESPONSE, byLevel, arenaColumns}},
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
    const pb::PBPlayerInfo& player = game->player();
    players.push_back({userId, ranking.key(player), player.exp(), &player});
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
    row->set_nickname(players[i].player->nickname());
    row->set_level(players[i].player->level());
    ranking.fill(*players[i].player, row);
  }
  r.reply(ranking.answer, pb::OK, &answer);
}

}  // namespace

void addRankingHandlers(CHandlerRegistry& registry) {
  registry.add<pb::PBRankingRequest>(pb::RANKING_REQUEST, pb::BAD_REQUEST_RESPONSE, CHandlerRegistry::GAME, &rank);
}

}  // namespace standin
