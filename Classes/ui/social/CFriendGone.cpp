/*
 * Takes a friend out of the shared friend list and the friend counts of the model, and tells the
 * player when a refused request showed that the friendship is over. Both refusal entries look the
 * card up, pass its id to drop and end in tell, so the tip appears even when no card was held.
 */
#include "CFriendGone.h"

#include <algorithm>

#include "CPbModel.h"
#include "CTools.h"
#include "CUiTools.h"
#include "eng/Log.h"

namespace {
CPbModel* model() { return CPbModel::sharedPbModel(); }
BriefPlayerList* friends() { return static_cast<BriefPlayerList*>(model()->getData(CPbModel::MODEL_FRIEND_LIST)); }

template <class Test>
_BriefPlayerInfo* findFriend(Test test) {
  BriefPlayerList* list = friends();
  if (!list) return nullptr;
  auto found = std::find_if(list->begin(), list->end(), [&](const _BriefPlayerInfo* card) { return card && test(*card); });
  return found == list->end() ? nullptr : *found;
}
}  // namespace

bool CFriendGone::drop(int64_t playerId) {
  _BriefPlayerInfo* card = findFriend([playerId](const _BriefPlayerInfo& c) { return c.id == playerId; });
  if (!card) return false;
  if (auto* count = static_cast<_FriendCount*>(model()->getData(CPbModel::MODEL_FRIEND_COUNT))) {
    // Both counts stop at 0: a total of 0 gives max(0, -1) = 0. They are settled while the card is
    // still on the list, because its online flag is needed and the card is not read after its
    // removal.
    count->totalCount = std::max(0, count->totalCount - 1);
    if (card->online) count->onlineCount = std::max(0, count->onlineCount - 1);
  }
  model()->removeBriefPlayer(CPbModel::MODEL_FRIEND_LIST, card);
  return true;
}

void CFriendGone::refused(int64_t playerId) {
  const _BriefPlayerInfo* card = findFriend([playerId](const _BriefPlayerInfo& c) { return c.id == playerId; });
  // Copied before drop, so the name outlives the card's place on the list. Without a card it stays
  // empty and tell shows the tip that names nobody.
  const std::string nickName = card ? card->nickName : std::string();
  drop(playerId);
  tell(nickName);
}

void CFriendGone::refusedByName(const std::string& nickName) {
  const _BriefPlayerInfo* card = findFriend([&](const _BriefPlayerInfo& c) { return c.nickName == nickName; });
  if (card) drop(card->id);
  tell(nickName);
}

void CFriendGone::tell(const std::string& nickName) {
  eng::log("CFriendGone  \"%.40s\" is no friend any more", nickName.c_str());
  if (nickName.empty()) return uikit::tips("friendGone");
  uikit::tips(CTools::formatString("notFriendAnyMore", nickName.c_str()));
}
