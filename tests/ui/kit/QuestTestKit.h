#pragma once
// Shared set-up of the quest screens' flow tests: a player record with quests, items and
// creatures, the quest screen opened from the function frame, and finders for its rows, labels,
// buttons and the claims the game server receives.
#include <algorithm>
#include <string>
#include <vector>

#include "CConfig.h"
#include "CMyQuestButtonLayer.h"
#include "CPbModel.h"
#include "CQuestsLayer.h"
#include "HomeTestKit.h"

namespace questtest {

using namespace hometest;

inline std::string text(const char* key) { return CConfig::sharedConfig()->getString(key); }

struct QuestSpec {
  int questId;
  int progress;
  pb::PBTaskStatus status;
};

// A level-1 player without experience, with the quests, the quest items (id, count) and creatures.
inline pb::PBPlayerInfo questPlayer(const std::vector<QuestSpec>& quests,
                                    const std::vector<std::pair<int, int>>& questItems = {},
                                    const std::vector<SpriteSpec>& sprites = {}) {
  pb::PBPlayerInfo info = player(1, sprites);
  for (const QuestSpec& spec : quests) {
    pb::PBPlayerQuest* quest = info.add_playerquests();
    quest->set_questid(spec.questId);
    quest->set_processcount(spec.progress);
    quest->set_status(spec.status);
  }
  for (const auto& stack : questItems) {
    pb::PBItemInfo* item = info.add_playerquestitems();
    item->set_itemid(stack.first);
    item->set_itemcount(stack.second);
  }
  return info;
}

class QuestFlowTest : public HomeFlowTest {
protected:
  // The home with the player, then the quest screen from the function frame's bar.
  void openQuests(const pb::PBPlayerInfo& info) {
    enterHome(info);
    if (HasFatalFailure()) return;
    tap("menuCallback");
    advance(0.8f);
    tap("missionCallback");
    ASSERT_TRUE(pump([&] { return screen() == "CQuestsLayer"; }));
    settle(2);
  }
  CQuestsLayer* quests() const { return firstOf<CQuestsLayer>(scene()); }
  // The quest ids of the rows, top first.
  std::vector<int> listed() const {
    std::vector<int> out;
    for (CMyQuestButtonLayer* each : quests()->getRows()) out.push_back(each->getQuestInfo()->questId);
    return out;
  }
  CMyQuestButtonLayer* row(int questId) const {
    for (CMyQuestButtonLayer* each : quests()->getRows())
      if (each->getQuestInfo()->questId == questId) return each;
    return nullptr;
  }
  int selectedQuest() const {
    CMyQuestButtonLayer* selected = quests()->getSelectedRow();
    return selected ? selected->getQuestInfo()->questId : 0;
  }
  void choose(int questId) {
    ASSERT_NE(row(questId), nullptr) << questId;
    tapNode(row(questId)->getButton());
    settle(1);
  }
  std::string label(const char* member) const {
    auto* node = dynamic_cast<eng::Label*>(findMember(quests(), member));
    return node ? node->getString() : "(none)";
  }
  bool shown(const char* member) const {
    eng::Node* node = findMember(quests(), member);
    return node && node->isVisible();
  }
  // Taps the claim button; the claim the game server receives, if one comes within the frames.
  std::optional<RecordedRequest> claim(int maxFrames = 600) {
    tap("getRewardCallback");
    return nextRequest(m_game, pb::RECEIVE_QUEST_REWARD_REQUEST, maxFrames);
  }
  void answer(const RecordedRequest& request, int code = 0,
              pb::PBPayloadType type = pb::RECEIVE_QUEST_REWARD_RESPONSE) {
    replyAndSettle(m_game, request, type, nullptr, code);
  }
  // Frames until a toast with the text shows (rising toasts queue behind each other).
  bool toastShows(const std::string& wanted) {
    return pump([&] {
      const std::vector<std::string> shown = toasts();
      return std::find(shown.begin(), shown.end(), wanted) != shown.end();
    }, 300);
  }
  _PlayerInfo& me() const { return *CPbModel::sharedPbModel()->player(); }
  // The statuses of the record's quests, in list order.
  std::vector<int> statuses() const {
    std::vector<int> out;
    for (const _PlayerQuest* quest : me().quests) out.push_back(quest->status);
    return out;
  }
};

}  // namespace questtest
