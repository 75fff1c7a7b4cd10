// Achievements: a reached achievement's reward (its knowledge points in the achievement table)
// claimed once. The riches achievements follow the coins the player holds (our own rule): they
// are counted when the player enters the game and before each claim, and those newly reached
// are told to the player.
#include "Handlers.h"

namespace standin {
namespace {

constexpr int kRichesFirst = 1;
constexpr int kRichesLast = 14;
constexpr int64_t kRichesFirstCoins = 1000;  // doubled for each later one

pb::PBPlayerAchievement* achievementOf(pb::PBPlayerInfo* player, int achievementId) {
  for (pb::PBPlayerAchievement& achievement : *player->mutable_playerachievements())
    if (achievement.achievementid() == achievementId) return &achievement;
  return nullptr;
}

void claim(CRequest& r, const pb::PBReceiveAchievementRewardMailRequest& request) {
  pb::PBPlayerInfo* player = r.player();
  const std::vector<int> reached = reachAchievements(player);
  if (!reached.empty()) {
    pb::PBAchievementNotification told;
    for (int id : reached) told.add_achievementid(id);
    r.pushTo(r.session().playingUser, makePacket(pb::ACHIEVEMENT_NOTIFICATION, pb::OK, &told));
  }
  pb::PBPlayerAchievement* achievement = achievementOf(player, request.achievementid());
  const _AchievementDataCfg* row =
      r.rules().tables().getAchievementDataCfg(static_cast<unsigned>(request.achievementid()));
  if (!achievement || !row) return r.reply(pb::RECEIVE_ACHIEVEMENT_REWARD_MAIL_RESPONSE, pb::BAD_PARAMETER_ID_NOT_EXSIT);
  if (achievement->status() != pb::FINISHED) {
    return r.reply(pb::RECEIVE_ACHIEVEMENT_REWARD_MAIL_RESPONSE, pb::BAD_REQUEST_STATE);
  }
  achievement->set_status(pb::REWARDED);
  player->set_knowledge(CGameRules::saturated(static_cast<int64_t>(player->knowledge()) + row->rewardKnowledge));
  r.reply(pb::RECEIVE_ACHIEVEMENT_REWARD_MAIL_RESPONSE, pb::OK);
}

}  // namespace

std::vector<int> reachAchievements(pb::PBPlayerInfo* player) {
  std::vector<int> reached;
  int64_t coins = kRichesFirstCoins;
  for (int id = kRichesFirst; id <= kRichesLast && player->gold() >= coins; ++id, coins *= 2) {
    pb::PBPlayerAchievement* achievement = achievementOf(player, id);
    if (achievement && achievement->status() != pb::STARTED) continue;
    if (!achievement) {
      if (player->playerachievements_size() >= CGameStore::MAX_LIST) break;
      achievement = player->add_playerachievements();
      achievement->set_achievementid(id);
    }
    achievement->set_status(pb::FINISHED);
    reached.push_back(id);
  }
  return reached;
}

void addAchievementHandlers(CHandlerRegistry& registry) {
  registry.add<pb::PBReceiveAchievementRewardMailRequest>(pb::RECEIVE_ACHIEVEMENT_REWARD_MAIL_REQUEST,
                                                          pb::RECEIVE_ACHIEVEMENT_REWARD_MAIL_RESPONSE,
                                                          CHandlerRegistry::GAME, &claim);
}

}  // namespace standin
