// The arena: each player's record (kept in the game as `arena`, made at the first arena request),
// the rivals offered, the daily and the season reward, and an arena fight's costs and scores.
//
// Rivals: the other accounts with a game and a creature in a battle slot, closest in level first
// (then the older account), five at a time; a list asked for again moves on by five. When fewer
// than three accounts can be offered, NPCs of the NPC table with a team fill the list up to three,
// as generated rivals (id GENERATED_BASE + NPC id) who take no friend requests and keep no record.
// Days are UTC days; a season is a block of 14 days. A day's fights earn coins (10 a win, 2 a
// loss) paid as the next day's reward; a season's score (5 a win, 1 a loss, and for the rival 1
// when they lose, 5 when they win) earns 20 coins a point as the next season's reward.
#include <algorithm>

#include "Handlers.h"

namespace standin {
namespace {

constexpr int64_t kDayMs = 86400000;
constexpr int64_t kSeasonDays = 14;
constexpr int64_t kCoolDownMs = 600000;
constexpr int kFreeFights = 20;
constexpr size_t kRivals = 5;
constexpr size_t kMinRivals = 3;
constexpr int kSeasonCoinsPerPoint = 20;
constexpr int kNpcIdMax = 999;
constexpr int kCastleGuard = 11;  // his challenge is the fury skill's; he is no arena rival

int64_t dayOf(int64_t ms) { return ms / kDayMs; }
int add(int value, int delta) { return static_cast<int>(std::clamp<int64_t>(int64_t{value} + delta, 0, INT32_MAX)); }

bool generated(int64_t id) { return id > kArenaGeneratedBase && id <= kArenaGeneratedBase + kNpcIdMax; }

// The day and the season move on: yesterday's reward is the day's coins when the day before was
// the last one counted, and a season that ended pays its score.
void roll(PBArenaRecord* arena, int64_t nowMs) {
  const int64_t day = dayOf(nowMs);
  if (!arena->has_day()) {
    arena->set_day(day);
    arena->set_season(day / kSeasonDays);
    arena->set_lastseasonrank(-1);
    return;
  }
  if (day != arena->day()) {
    arena->set_yesterdayreward(day == arena->day() + 1 ? arena->todayreward() : 0);
    arena->set_yesterdayrewardreceived(false);
    arena->set_todayreward(0);
    arena->set_todayfights(0);
    arena->set_todaymaxstreak(0);
    arena->set_day(day);
  }
  const int64_t season = day / kSeasonDays;
  if (season != arena->season()) {
    arena->set_lastseasonreward(season == arena->season() + 1 ? add(0, int64_t{arena->seasonscore()} * kSeasonCoinsPerPoint) : 0);
    arena->set_lastseasonrewardreceived(false);
    arena->set_lastseasonrank(-1);
    arena->set_seasonscore(0);
    arena->set_seasonwins(0);
    arena->set_seasonlosses(0);
    arena->set_season(season);
  }
}

PBArenaRecord* arenaOf(CRequest& r) {
  PBArenaRecord* arena = r.game()->mutable_arena();
  roll(arena, wallClockMs());
  return arena;
}

const PBGameRecord* gameOf(CRequest& r, int64_t userId) {
  return userId == r.session().playingUser ? r.game() : r.server().games.find(userId);
}

bool fights(const pb::PBPlayerInfo& player) {
  return std::any_of(player.sprites().begin(), player.sprites().end(),
                     [](const pb::PBSpriteInfo& s) { return s.position() >= 1 && s.position() <= 4; });
}

// The season rank among the accounts that scored this season (1 the best), or -1.
int seasonRankOf(CRequest& r, int64_t userId) {
  const PBGameRecord* own = gameOf(r, userId);
  if (!own || own->arena().seasonscore() < 1) return -1;
  int rank = 1;
  for (int64_t other : r.server().accounts.userIds()) {
    const PBGameRecord* game = other == userId ? nullptr : gameOf(r, other);
    if (!game || game->arena().season() != own->arena().season()) continue;
    const int score = game->arena().seasonscore();
    if (score > own->arena().seasonscore() || (score == own->arena().seasonscore() && other < userId)) ++rank;
  }
  return rank;
}

void addCard(CRequest& r, int64_t id, pb::PBArenaInfoResponse* answer) {
  pb::PBBriefPlayerInfo* card = answer->add_player();
  if (generated(id)) {
    const _NpcDataCfg* npc = r.rules().tables().getNpcDataCfg(static_cast<unsigned>(id - kArenaGeneratedBase));
    if (!npc) return;
    pb::PBPlayerInfo figure;  // the card of a player of the NPC's name and level, without creatures
    figure.set_nickname(npc->name);
    figure.set_level(std::max(1, npc->level));
    *card = r.rules().briefOf(figure, false);
    card->set_id(id);
    for (int species : {npc->petId1, npc->petId2, npc->petId3}) {
      if (species <= 0) continue;
      card->add_battlesprite(species);
      card->add_battlespritelevel(std::max(1, npc->level));
    }
    card->set_seasonrank(-1);
    return;
  }
  const PBGameRecord* game = gameOf(r, id);
  if (!game) return;
  *card = r.rules().briefOf(game->player(), r.server().hub.isOnline(id));
  card->set_id(id);
  card->set_seasonwinfight(game->arena().seasonwins());
  card->set_seasonlosefight(game->arena().seasonlosses());
  card->set_seasonscore(game->arena().seasonscore());
  card->set_seasonrank(seasonRankOf(r, id));
}

// A new rival list into the record, moved on by the record's refreshes.
void pickRivals(CRequest& r, PBArenaRecord* arena) {
  const int64_t self = r.session().playingUser;
  const int level = r.player()->level();
  std::vector<std::pair<int, int64_t>> candidates;
  for (int64_t id : r.server().accounts.userIds()) {
    const PBGameRecord* game = id == self ? nullptr : r.server().games.find(id);
    if (!game || game->player().nickname().empty() || !fights(game->player())) continue;
    candidates.emplace_back(std::abs(game->player().level() - level), id);
  }
  std::sort(candidates.begin(), candidates.end());
  arena->clear_rivals();
  const size_t count = std::min(kRivals, candidates.size());
  const size_t start = candidates.empty() ? 0 : (static_cast<size_t>(arena->refreshes()) * kRivals) % candidates.size();
  for (size_t i = 0; i < count; ++i) arena->add_rivals(candidates[(start + i) % candidates.size()].second);
  for (int id = 1; id <= kNpcIdMax && static_cast<size_t>(arena->rivals_size()) < kMinRivals; ++id) {
    const _NpcDataCfg* npc = r.rules().tables().getNpcDataCfg(static_cast<unsigned>(id));
    if (npc && id != kCastleGuard && (npc->petId1 > 0 || npc->petId2 > 0 || npc->petId3 > 0))
      arena->add_rivals(kArenaGeneratedBase + id);
  }
}

void fillRecord(CRequest& r, const PBArenaRecord& arena, pb::PBArenaInfoResponse* answer) {
  answer->set_lastseasonrank(arena.lastseasonrank());
  answer->set_currentseasonscore(arena.seasonscore());
  answer->set_currentseasonrank(seasonRankOf(r, r.session().playingUser));
  answer->set_lastseasonreward(arena.lastseasonreward());
  answer->set_currentseasonremainingdays(static_cast<int>(kSeasonDays - arena.day() % kSeasonDays));
  answer->set_todaymaxstreaking(arena.todaymaxstreak());
  answer->set_currentstreaking(arena.streak());
  answer->set_yesterdayreward(arena.yesterdayreward());
  answer->set_todayarenafightcount(arena.todayfights());
  answer->set_yesterdayrewardreceived(arena.yesterdayrewardreceived());
  answer->set_lastseasonrewardreceived(arena.lastseasonrewardreceived());
  answer->set_currentseasonreward(add(0, int64_t{arena.seasonscore()} * kSeasonCoinsPerPoint));
  answer->set_todayreward(arena.todayreward());
}

void arenaInfo(CRequest& r, const pb::PBArenaRequest&) {
  PBArenaRecord* arena = arenaOf(r);
  if (arena->rivals_size() == 0) pickRivals(r, arena);
  pb::PBArenaInfoResponse answer;
  fillRecord(r, *arena, &answer);
  for (int64_t id : arena->rivals()) addCard(r, id, &answer);
  r.reply(pb::ARENA_INFO_RESPONSE, pb::OK, &answer);
}

void refreshRivals(CRequest& r, const pb::PBArenaRequest&) {
  PBArenaRecord* arena = arenaOf(r);
  arena->set_refreshes(arena->refreshes() + 1);
  pickRivals(r, arena);
  pb::PBArenaInfoResponse cards;  // the same cards, sent as a player list
  for (int64_t id : arena->rivals()) addCard(r, id, &cards);
  pb::PBPlayerListResponse answer;
  *answer.mutable_player() = cards.player();
  r.reply(pb::REFRESH_RIVAL_LIST_RESPONSE, pb::OK, &answer);
}

// Yesterday's reward or the last season's, paid once.
void payReward(CRequest& r, pb::PBPayloadType answer, bool season) {
  PBArenaRecord* arena = arenaOf(r);
  const int amount = season ? arena->lastseasonreward() : arena->yesterdayreward();
  const bool taken = season ? arena->lastseasonrewardreceived() : arena->yesterdayrewardreceived();
  if (taken || amount < 1) return r.reply(answer, pb::BAD_REQUEST_STATE);
  if (season)
    arena->set_lastseasonrewardreceived(true);
  else
    arena->set_yesterdayrewardreceived(true);
  r.player()->set_gold(add(r.player()->gold(), amount));
  r.reply(answer, pb::OK);
}

void dailyReward(CRequest& r, const pb::PBArenaRequest&) { payReward(r, pb::RECEIVE_DAILY_REWARD_RESPONSE, false); }
void seasonReward(CRequest& r, const pb::PBArenaRequest&) { payReward(r, pb::RECEIVE_SEASON_REWARD_RESPONSE, true); }

void arena(CRequest& r, const pb::PBArenaRequest& request) {
  static const std::map<int, OperationHandler<pb::PBArenaRequest>> kOperations = {
      {pb::ARENA_INFO, arenaInfo},
      {pb::REFRESH_RIVAL_LIST, refreshRivals},
      {pb::RECEIVE_DAILY_REWARD, dailyReward},
      {pb::RECEIVE_SEASON_REWARD, seasonReward},
  };
  answerOperation(r, request, request.operation(), kOperations);
}

// The price of one prop when none is held: its shop row's ingots (price type 1) or coins.
pb::PBResponseCode payProp(CRequest& r, int itemId) {
  if (r.rules().takeItems(r.player(), itemId, 1) == pb::OK) return pb::OK;
  const _GoodsShelvesCfg* row = r.rules().tables().getGoodsShelvesCfg(static_cast<unsigned>(itemId));
  if (!row) return pb::BAD_REQUEST_STATE;
  return row->priceType == 1 ? CGameRules::spendIngots(r.player(), row->ingotPrice)
                             : CGameRules::spendGold(r.player(), row->moneyPrice);
}

}  // namespace

pb::PBResponseCode beginArenaFight(CRequest& r, int64_t rivalId, int* npcId, const pb::PBPlayerInfo** rival) {
  PBArenaRecord* arena = arenaOf(r);
  const auto& offered = arena->rivals();
  if (std::find(offered.begin(), offered.end(), rivalId) == offered.end()) return pb::BAD_PARAMETER_ID_NOT_EXSIT;
  *npcId = 0;
  *rival = nullptr;
  if (generated(rivalId)) {
    *npcId = static_cast<int>(rivalId - kArenaGeneratedBase);
  } else {
    const PBGameRecord* game = r.server().games.find(rivalId);
    if (!game || !fights(game->player())) return pb::BAD_PARAMETER_ID_NOT_EXSIT;
    *rival = &game->player();
  }
  const int64_t now = wallClockMs();
  if (arena->has_lastfightat() && now - arena->lastfightat() < kCoolDownMs && now >= arena->lastfightat()) {
    pb::PBResponseCode code = r.rules().takeItems(r.player(), kArenaQuickProp, 1);
    if (code != pb::OK) return pb::BAD_REQUEST_STATE;  // the cool-down runs and no prop skips it
  }
  if (arena->todayfights() >= kFreeFights) {
    pb::PBResponseCode code = payProp(r, kArenaChallengeProp);
    if (code != pb::OK) return code;
  }
  return pb::OK;
}

void settleArenaFight(CRequest& r, int64_t rivalId, bool won) {
  PBArenaRecord* arena = arenaOf(r);
  arena->set_lastfightat(wallClockMs());
  arena->set_todayfights(add(arena->todayfights(), 1));
  arena->set_seasonscore(add(arena->seasonscore(), won ? 5 : 1));
  arena->set_todayreward(add(arena->todayreward(), won ? 10 : 2));
  arena->set_streak(won ? add(arena->streak(), 1) : 0);
  arena->set_todaymaxstreak(std::max(arena->todaymaxstreak(), arena->streak()));
  (won ? arena->set_seasonwins(add(arena->seasonwins(), 1)) : arena->set_seasonlosses(add(arena->seasonlosses(), 1)));
  PBGameRecord* other = generated(rivalId) ? nullptr : r.gameOf(rivalId);
  if (!other) return;
  PBArenaRecord* theirs = other->mutable_arena();
  roll(theirs, wallClockMs());
  theirs->set_seasonscore(add(theirs->seasonscore(), won ? 1 : 5));
  (won ? theirs->set_seasonlosses(add(theirs->seasonlosses(), 1)) : theirs->set_seasonwins(add(theirs->seasonwins(), 1)));
}

void addArenaHandlers(CHandlerRegistry& registry) {
  registry.add<pb::PBArenaRequest>(pb::ARENA_REQUEST, pb::BAD_REQUEST_RESPONSE, CHandlerRegistry::GAME, &arena);
}

}  // namespace standin
