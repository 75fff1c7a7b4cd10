// The one list of the game server's feature groups: a new group adds its line here.
#include "Handlers.h"

namespace standin {

void addAllHandlers(CHandlerRegistry& registry) {
  static void (*const kGroups[])(CHandlerRegistry&) = {
      addEntryHandlers,
      addEnterHandlers,
      addHomeHandlers,
      addMailHandlers,
      addChatHandlers,
      addFriendHandlers,
      addBattleHandlers,
      addItemHandlers,
      addQuestHandlers,
      addTeamHandlers,
      addCaptureHandlers,
      addRankingHandlers,
      addPlayerSkillHandlers,
      addAchievementHandlers,
      addSkillHandlers,
      addGiftHandlers,
      addTrainingHandlers,
      addQuickBattleHandlers,
      addArenaHandlers,
  };
  for (auto group : kGroups) group(registry);
}

}  // namespace standin
