// The creature screens closed and opened again while a request of the old screen is owed: its
// spinner timed out, the player left and came back and asked again. The late answer to the first
// request changes the record as the server says but opens nothing of the new screen (no outcome
// shown, the new spinner stays), and the second request's own answer, or its refusal, is what the
// player sees, once. One table over the research hub's tabs and the team's panels.
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "CFuseLayer.h"
#include "CMySpriteButtonLayer.h"
#include "CMyStrengthenItemLayer.h"
#include "CSkillLayer.h"
#include "CSpriteEvolutionLayer.h"
#include "CSpriteRestColumnLayer.h"
#include "CSpriteStrengthenLayer.h"
#include "CTools.h"
#include "CUiTools.h"
#include "ResearchTestKit.h"

using namespace researchtest;

namespace {

const int kEvolveStone = 4;
const int kRune = 6;

class CreatureReopen : public ResearchFlowTest {
protected:
  // ---- the screens, from the home and back ----
  void reopenHub() {
    tap("researchCallback");
    ASSERT_TRUE(pump([&] { return screen() == "CResearchLayer"; }));
    settle(2);
  }
  void reopenTeam() {
    tap("spriteTreeCallback");
    ASSERT_TRUE(pump([&] { return screen() == "CSpriteLayer"; }));
    settle(2);
  }
  // The home asks again for the NPC records of a player without any; the server answers it before
  // anything asked later (a later plain refusal would otherwise answer it).
  void backHome() {
    const int asked = m_game.countRequests(pb::CHALLENGE_RECORDS_REQUEST);
    tap("returnCallback");
    ASSERT_TRUE(pump([&] { return screen() == "CHomeLayer"; }));
    settle(1);
    if (pump([&] { return m_game.countRequests(pb::CHALLENGE_RECORDS_REQUEST) > asked; }, 30))
      replyAndSettle(m_game, m_game.requestsOf(pb::CHALLENGE_RECORDS_REQUEST).back(), pb::CHANLLENGE_RECORDS_RESPONSE);
  }
  CFuseLayer* fuse() const { return firstOf<CFuseLayer>(scene()); }
  CSpriteEvolutionLayer* evolution() const { return firstOf<CSpriteEvolutionLayer>(scene()); }
  CSpriteStrengthenLayer* strengthen() const { return firstOf<CSpriteStrengthenLayer>(scene()); }
  CSpriteRestColumnLayer* pen() const { return firstOf<CSpriteRestColumnLayer>(scene()); }
  CSkillLayer* skills() const { return firstOf<CSkillLayer>(scene()); }
  // The skills of the second slot's creature, from its second skill button.
  void openSkills() {
    tapSlot(1);
    press("m_mSecondSkill");
    ASSERT_TRUE(pump([&] { return screen() == "CSkillLayer"; }));
    settle(1);
    ASSERT_NE(skills(), nullptr);
  }
  void skillsBackToTeam() {
    tap("returnCallback");
    ASSERT_TRUE(pump([&] { return screen() == "CSpriteLayer"; }));
    settle(1);
  }

  // ---- the asks ----
  std::optional<RecordedRequest> askFusion() {
    pickCell(fuse()->cells(), 2);
    pickCell(fuse()->cells(), 1);
    tap("CFuseLayer::fuseCallback");
    settle(1);
    okDialog();
    return nextRequest(m_game, pb::SPRITE_MANAGEMENT_REQUEST);
  }
  std::optional<RecordedRequest> askEvolution() {
    pickCell(evolution()->cells(), 2);
    tap("CSpriteEvolutionLayer::evolutionCallback");
    settle(1);
    return nextRequest(m_game, pb::SPRITE_MANAGEMENT_REQUEST);
  }
  std::optional<RecordedRequest> askStrengthening() {
    tapNode(strengthen()->row(CConstants::STRENGTHEN_ATK)->getButton());
    settle(1);
    return nextRequest(m_game, pb::SPRITE_MANAGEMENT_REQUEST);
  }
  std::optional<RecordedRequest> askLearning() {
    tapNode(findCallback(skills(), "learnSkillCallback"));
    settle(1);
    return nextRequest(m_game, pb::SPRITE_SKILL_MANAGEMENT_REQUEST);
  }
  std::optional<RecordedRequest> askHardTraining() {
    tap("strengthenTrainCallback");
    settle(1);
    return trainRequest();
  }
  // The pen's button by its callback, the slots' by its member (three share the callback).
  std::optional<RecordedRequest> askExpand(const char* callback, const char* member) {
    if (member)
      press(member);
    else
      tap(callback);
    settle(1);
    okDialog();
    return nextRequest(m_game, pb::EXPAND_REQUEST);
  }

  // An answer (the fusion's with its body: a success).
  void reply(const RecordedRequest& request, pb::PBPayloadType type, int code) {
    pb::PBSpriteFuseResponse fused;
    fused.set_success(true);
    const bool body = type == pb::SPRITE_FUSE_RESPONSE && code == 0;
    replyAndSettle(m_game, request, type, body ? &fused : nullptr, code);
  }
  // What the player is shown of an outcome: toasts, the fusion's result pop-up, a dialog.
  std::vector<std::string> outcomes() const {
    std::vector<std::string> out = toasts();
    for (CFuseResultLayer* result : allOf<CFuseResultLayer>(scene()))
      if (auto* content = dynamic_cast<eng::Label*>(findMember(result, "m_pFuseContent")))
        out.push_back(content->getString());
    if (dialogCount() > 0) out.push_back(dialogText());
    return out;
  }
};

struct Answer {
  pb::PBPayloadType type;
  int code;
};

struct ReopenCase {
  const char* name;
  std::function<void()> open;    // the screen from the home, the first time
  std::function<void()> reopen;  // and again, from the home
  std::function<std::optional<RecordedRequest>()> ask;
  std::function<bool()> waiting;
  Answer late, own;  // the first request's answer, the second's
  // What the answers change, read from the game state: before any, after the late one's record
  // change (the server's record is the model's), after the second's.
  std::function<std::vector<int>()> state;
  std::vector<int> before, after;
  std::function<std::string()> seen;  // what the second's answer shows
  std::function<void()> close;        // the way out of the screen; none: back to the home
};

TEST_F(CreatureReopen, ALateAnswerToARequestOfAScreenClosedSinceCompletesNothingOfTheNewOne) {
  const pb::PBPlayerInfo fusePlayer = researchPlayer(24, {{11, 12, 1}, {31, 5, 0}, {21, 20, 0}});
  const auto openFuse = [this] {
    pressTab("CResearchLayer::fuseCallback");
    ASSERT_NE(fuse(), nullptr);
  };
  const auto fuseState = [this] {
    return std::vector<int>{static_cast<int>(me().sprites.size()), me().sprites.back()->fuseLevel};
  };
  const auto openEvolution = [this] {
    pressTab("CResearchLayer::evolutionCallback");
    ASSERT_NE(evolution(), nullptr);
  };
  const auto openStrengthen = [this] {
    pressTab("strengthenCallback");
    ASSERT_NE(strengthen(), nullptr);
  };
  const auto openPen = [this] {
    tap("restColumnCallback");
    settle(2);
    ASSERT_NE(pen(), nullptr);
  };
  pb::PBPlayerInfo strengthenPlayer = researchPlayer(25, kTeam, 2, 300, {{kRune, 2}});
  strengthenPlayer.set_gold(600);
  // The water bubble of slot 2 with its water strike not learnt; coins and runes for it.
  pb::PBPlayerInfo skillPlayer = teamPlayer(12, {{11, 12, 1}, {31, 8, 2}});
  skillPlayer.set_gold(5000);
  addSkills(skillPlayer, 0, {{302, true, 2}, {306, false, 1}});
  addSkills(skillPlayer, 1, {{321, true, 1}, {326, false, 0}, {737, true, 1}});
  pb::PBItemInfo* runes = skillPlayer.add_playercommodities();
  runes->set_itemid(kRune);
  runes->set_itemcount(10);
  const std::vector<SpriteSpec> toEvolve = {{11, 12, 1}, {21, 19, 0}, {21, 20, 0}};
  const ReopenCase cases[] = {
      {"a fusion",
       [&] {
         openHub(fusePlayer);
         openFuse();
       },
       [&] {
         reopenHub();
         openFuse();
       },
       [this] { return askFusion(); }, [this] { return fuse()->isWaiting(); },
       {pb::SPRITE_FUSE_RESPONSE, 0}, {pb::SPRITE_FUSE_RESPONSE, 0}, fuseState, {3, 0}, {2, 1},
       [] { return CTools::formatString("fuseSuccessContent", "青藤灵"); }, nullptr},
      {"a fusion refused after a late success",
       [&] {
         openHub(fusePlayer);
         openFuse();
       },
       [&] {
         reopenHub();
         openFuse();
       },
       [this] { return askFusion(); }, [this] { return fuse()->isWaiting(); },
       {pb::SPRITE_FUSE_RESPONSE, 0}, {pb::BAD_REQUEST_RESPONSE, pb::BAD_REQUEST_NOT_ENOUGH_MONEY}, fuseState,
       {3, 0}, {3, 0}, [] { return text("ccoinlack"); }, nullptr},
      {"an evolution after a late refusal",
       [&] {
         openHub(researchPlayer(24, toEvolve, 2, 300, {{kEvolveStone, 2}}));
         openEvolution();
       },
       [&] {
         reopenHub();
         openEvolution();
       },
       [this] { return askEvolution(); }, [this] { return evolution()->isWaiting(); },
       {pb::BAD_REQUEST_RESPONSE, pb::BAD_REQUEST}, {pb::SPRITE_EVOLVE_RESPONSE, 0},
       [this] { return std::vector<int>{creature(2).creatureId, held(kEvolveStone)}; }, {21, 2}, {22, 1},
       [] { return text("evolveSuccess"); }, nullptr},
      {"an attribute strengthening",
       [&] {
         openHub(strengthenPlayer);
         openStrengthen();
       },
       [&] {
         reopenHub();
         openStrengthen();
       },
       [this] { return askStrengthening(); }, [this] { return strengthen()->isWaiting(); },
       {pb::SPRITE_ENFORCE_RESPONSE, 0}, {pb::SPRITE_ENFORCE_RESPONSE, 0},
       [this] {
         return std::vector<int>{creature(0).enforceLevelAtk, static_cast<int>(me().gold), held(kRune)};
       },
       {0, 600, 2}, {1, 100, 1}, [] { return text("strengthenAttrSuccess"); }, nullptr},
      {"a hard training",
       [this] { openHub(withExp(researchPlayer(12, kTeam, 2, 300, {{kRune, 3}}, {{1, 600000}}), 1, 1040)); },
       [this] { reopenHub(); }, [this] { return askHardTraining(); }, [this] { return train()->isWaiting(); },
       {pb::SPRITE_TRAINING_HARD_RESPONSE, 0}, {pb::SPRITE_TRAINING_HARD_RESPONSE, 0},
       [this] { return std::vector<int>{creature(1).exp, held(kRune)}; }, {1040, 3}, {1290, 2},
       [] { return CTools::formatString("spriteTrainStrenSuccess", 250); }, nullptr},
      {"a battle slot opened",
       [this] { openTeam(teamPlayer(5, {{11, 6, 1}}, 2, 10, 600)); }, [this] { reopenTeam(); },
       [this] { return askExpand(nullptr, "m_m20Open"); },
       [this] { return slots()->isWaiting(); }, {pb::EXPAND_SPRITE_BATTLE_RESPONSE, 0},
       {pb::EXPAND_SPRITE_BATTLE_RESPONSE, 0},
       [this] { return std::vector<int>{static_cast<int>(me().ingots), me().battleSpriteCapacity}; }, {600, 2},
       {100, 3},
       [] { return text("spriteColumnExpandSuccess"); }, nullptr},
      {"the rest pen enlarged",
       [&] {
         openTeam(teamPlayer(12, {{11, 12, 1}, {41, 5, 0}}, 3, 9, 150));
         openPen();
       },
       [&] {
         reopenTeam();
         openPen();
       },
       [this] { return askExpand("expandCallback", nullptr); }, [this] { return pen()->isWaiting(); },
       {pb::EXPAND_SPRITE_REST_RESPONSE, 0}, {pb::EXPAND_SPRITE_REST_RESPONSE, 0},
       [this] { return std::vector<int>{static_cast<int>(me().ingots), me().restSpriteCapacity}; }, {150, 9}, {50, 10},
       [] { return text("spriteRestExpandSuccess"); }, nullptr},
      {"a skill learnt, the skills screen left for the team",
       [&] {
         openTeam(skillPlayer);
         openSkills();
       },
       [this] { openSkills(); }, [this] { return askLearning(); }, [this] { return skills()->isWaiting(); },
       {pb::SPRITE_SKILL_LEARN_RESPONSE, 0}, {pb::SPRITE_SKILL_LEARN_RESPONSE, 0},
       [this] { return std::vector<int>{static_cast<int>(me().gold), held(kRune)}; }, {5000, 10}, {4200, 8},
       [] { return CTools::formatString("spriteSkillLearnSuccess", "水流冲击I"); },
       [this] { skillsBackToTeam(); }},
  };
  for (const ReopenCase& c : cases) {
    SCOPED_TRACE(c.name);
    restart();
    c.open();
    std::optional<RecordedRequest> first = c.ask();
    ASSERT_TRUE(first.has_value());
    EXPECT_TRUE(c.waiting());
    advance(CUiTools::SPINNER_TIMEOUT + 0.1f);
    EXPECT_FALSE(c.waiting());
    if (c.close)
      c.close();
    else
      backHome();
    c.reopen();
    std::optional<RecordedRequest> second = c.ask();
    ASSERT_TRUE(second.has_value());
    EXPECT_TRUE(c.waiting());
    EXPECT_EQ(c.state(), c.before);

    reply(*first, c.late.type, c.late.code);
    settle(2);
    EXPECT_TRUE(logged("which no screen waits for: nothing is opened"));
    EXPECT_EQ(c.state(), c.before);
    EXPECT_TRUE(outcomes().empty()) << testing::PrintToString(outcomes());
    EXPECT_TRUE(c.waiting());

    reply(*second, c.own.type, c.own.code);
    EXPECT_TRUE(pump([&] { return !outcomes().empty(); }, 30));
    EXPECT_EQ(c.state(), c.after);
    EXPECT_EQ(outcomes(), std::vector<std::string>{c.seen()});
    EXPECT_FALSE(c.waiting());
  }
}

}  // namespace
