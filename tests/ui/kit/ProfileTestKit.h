#pragma once
// Shared steps of the profile screens' flow tests over a team player: the quest screen's claims and
// hand-ins, the achievements' rewards, the player's skills and the rage panel, reached from the
// home's bar and the user frame's head, and the requests each tap sends.
#include <optional>

#include "CAchievementLayer.h"
#include "CMyAchieveItemButtonLayer.h"
#include "CMyPersonalSkillButtonLayer.h"
#include "CMyQuestButtonLayer.h"
#include "CPersonalInfoLayer.h"
#include "CPersonalSkillLayer.h"
#include "CQuestSpriteChooseLayer.h"
#include "CQuestsLayer.h"
#include "CRageSkillLayer.h"
#include "CUserFrameLayer.h"
#include "TeamTestKit.h"

namespace profiletest {

using namespace teamtest;

class ProfileFlowTest : public TeamFlowTest {
protected:
  CQuestsLayer* quests() const { return firstOf<CQuestsLayer>(scene()); }
  CAchievementLayer* achievements() const { return firstOf<CAchievementLayer>(scene()); }
  CPersonalInfoLayer* sheet() const { return firstOf<CPersonalInfoLayer>(scene()); }
  CPersonalSkillLayer* skills() const { return firstOf<CPersonalSkillLayer>(scene()); }
  CRageSkillLayer* rage() const { return firstOf<CRageSkillLayer>(scene()); }

  void back(const char* to) {
    tap("returnCallback");
    ASSERT_TRUE(pump([&] { return screen() == to; }));
    settle(2);
  }
  void openSheet() {
    tapNode(findMember(userFrame(), "m_pMiiHead"));
    ASSERT_TRUE(pump([&] { return screen() == "CPersonalInfoLayer"; }));
    settle(2);
  }
  std::optional<RecordedRequest> tapFor(eng::Node* button, pb::PBClientRequestType request) {
    if (!button) return std::nullopt;
    tapNode(button);
    settle(1);
    return nextRequest(m_game, request);
  }

  void chooseQuest(int questId) {
    for (CMyQuestButtonLayer* row : quests()->getRows())
      if (row->getQuestInfo()->questId == questId) {
        tapNode(row->getButton());
        settle(1);
      }
  }
  std::optional<RecordedRequest> claimQuest(int questId) {
    chooseQuest(questId);
    return tapFor(findCallback(scene(), "getRewardCallback"), pb::RECEIVE_QUEST_REWARD_REQUEST);
  }
  // The quest's claim with the creature at that place of the chooser handed in.
  std::optional<RecordedRequest> handIn(int questId, int creature) {
    chooseQuest(questId);
    tap("getRewardCallback");
    settle(1);
    auto* chooser = firstOf<CQuestSpriteChooseLayer>(scene());
    if (!chooser) return std::nullopt;
    tapNode(chooser->getCells().at(static_cast<size_t>(creature))->getButton());
    settle(1);
    return tapFor(findCallback(chooser, "okCallback"), pb::RECEIVE_QUEST_REWARD_REQUEST);
  }
  std::optional<RecordedRequest> claimAchievement(int id) {
    CMyAchieveItemButtonLayer* row = achievements()->rowOf(id);
    return tapFor(row ? row->getRewardButton() : nullptr, pb::RECEIVE_ACHIEVEMENT_REWARD_MAIL_REQUEST);
  }
  std::optional<RecordedRequest> learnSkill(int id) {
    for (CMyPersonalSkillButtonLayer* row : skills()->getRows())
      if (row->getSkillInfo()->skillId == id) {
        tapNode(row->getButton());
        settle(1);
      }
    return tapFor(findCallback(skills(), "learnSkillCallback"), pb::PLAYER_SKILL_MANAGEMENT_REQUEST);
  }
  // The rage panel's learn button, confirmed in its price dialog.
  std::optional<RecordedRequest> learnRage(const char* button) {
    tapNode(findMember(rage(), button));
    settle(1);
    if (!rage()->dialog()) return std::nullopt;
    return tapFor(findCallback(rage()->dialog(), "CRageSkillLayer::learnDialogOkCallback"),
                  pb::PLAYER_SKILL_MANAGEMENT_REQUEST);
  }
};

}  // namespace profiletest
