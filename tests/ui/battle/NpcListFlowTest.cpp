// The NPC challenge list a player opens from the adventure chooser's challenge button: the place's
// NPCs as rows with their stars, the chosen NPC's details, a challenge asked for the chosen NPC and
// its battle, and back from it the row's stars following the new best grade; the guide's steps.
#include "AdventureTestKit.h"
#include "CChooseNpcLayer.h"
#include "CGameData.h"
#include "CGuideSign.h"
#include "CNpcItemButtonLayer.h"

using namespace adventuretest;

namespace {

class NpcList : public Adventure {
protected:
  void SetUp() override {
    Adventure::SetUp();
    CConfig::sharedConfig()->loadPetDataCfg(
        eng::FileUtils::get()->fullPath(std::string(CConfig::FOLDER_CONFIG) + "PetData.csv").c_str());
  }
  CChooseNpcLayer* list() const { return firstOf<CChooseNpcLayer>(scene()); }
  // The chooser of the place, then (once the game is entered, with the player's NPC grades and
  // guide step set by `before`) its challenge button: the list of the place's NPCs.
  void openList(int sceneId, const std::function<void()>& before = {}) {
    CRunTimeData::sharedRunTimeData()->setDataInt(CRunTimeData::RT_BATTLE_SCENE_ID, sceneId);
    openChooser(player(12, {{11, 12, 1}}));
    if (before) before();
    tapChooser("fightCallback");
    ASSERT_TRUE(pump([&] { return list() != nullptr && screen() == "CChooseNpcLayer"; }));
    settle(2);
  }
  CNpcItemButtonLayer* row(size_t i) const { return list()->cells().at(i); }
  void tapRow(size_t i) { tapNode(row(i)->getButton()); }
  std::string text(const char* member) const {
    auto* label = dynamic_cast<eng::Label*>(findMember(list(), member));
    return label ? label->getString() : "(no " + std::string(member) + ")";
  }
  // The picture file a picture member shows, from the resource folder on.
  std::string picture(const char* member) const {
    auto* node = dynamic_cast<eng::SpriteNode*>(findMember(list(), member));
    const std::string path = node && node->texture() ? node->texture()->path() : "";
    const size_t cut = path.rfind('/', path.rfind('/') - 1);
    return cut == std::string::npos ? path : path.substr(cut + 1);
  }
  bool shown(const char* member) const { return findMember(list(), member)->isVisible(); }
  std::vector<std::string> stars(size_t i) const {
    std::vector<std::string> out;
    for (int s = 0; s < CNpcItemButtonLayer::STARS; ++s) out.push_back(row(i)->starFrame(s));
    return out;
  }
  // The battle button: the request the server then holds.
  std::optional<RecordedRequest> challenge() {
    tapNode(findCallback(list(), "battleCallback"));
    return nextRequest(m_game, pb::BATTLE_REQUEST);
  }
};

const std::string kWon = CNpcItemButtonLayer::STAR_WON;
const std::string kNot = CNpcItemButtonLayer::STAR;

TEST_F(NpcList, TheCastlesThreeNpcsShowWithTheirStarsAndTheFirstIsChosen) {
  openList(1, [] {
    CGameData::sharedGameData()->setNpcBattleRecord(12, 2);
    CGameData::sharedGameData()->setNpcBattleRecord(13, 3);
  });
  EXPECT_EQ(CProtocolClient::sharedProtocolClient()->getObserver(), static_cast<IObserver*>(list()));
  ASSERT_EQ(list()->cells().size(), 3u);
  // Three rows in a list raised to its least height: the first at the top, each next one lower.
  EXPECT_EQ(list()->container()->getContentSize().height, 170.0f);
  EXPECT_EQ(row(0)->getPosition(), eng::Point(30, 138));
  EXPECT_EQ(row(1)->getPosition(), eng::Point(30, 106));
  EXPECT_EQ(row(2)->getPosition(), eng::Point(30, 74));
  EXPECT_EQ(row(0)->getNameLabel()->getString(), "城堡守卫·汤姆");
  EXPECT_EQ(row(1)->getLevelLabel()->getString(), "Lv.5");
  EXPECT_EQ(stars(0), (std::vector<std::string>{kNot, kNot, kNot}));
  EXPECT_EQ(stars(1), (std::vector<std::string>{kWon, kWon, kNot}));
  EXPECT_EQ(stars(2), (std::vector<std::string>{kWon, kWon, kWon}));
  EXPECT_EQ(list()->selectedIndex(), 0);
  EXPECT_TRUE(row(0)->getButton()->isSelected());
  EXPECT_EQ(text("m_pTtfNpcName"), "城堡守卫·汤姆");
  EXPECT_EQ(text("m_pTtfNpcLevel"), "Lv.1");
  EXPECT_EQ(text("m_pTtfNpcIntro"), "晨曦城堡的挑战者。等级1。");
  EXPECT_EQ(picture("m_pNpcIcon"), "npc/npc_11.png");
}

TEST_F(NpcList, TheChosenNpcsCreaturesFillTheirSlotsAndItsSlotCountKeepsEmptyOnes) {
  openList(1);
  const struct {
    size_t row;
    std::vector<bool> slots;  // m_pSprite1..4 shown
  } cases[] = {{2, {true, true, true, false}},    // three creatures; the fourth slot never has one
               {1, {true, true, true, false}},    // two creatures, the third slot kept as it was
               {0, {true, true, false, false}},   // one creature, the second kept, the third hidden
               {1, {true, true, false, false}}};  // two again: the third stays hidden
  for (const auto& c : cases) {
    SCOPED_TRACE(c.row);
    tapRow(c.row);
    settle(1);
    EXPECT_EQ(list()->selectedIndex(), static_cast<int>(c.row));
    for (size_t other = 0; other < 3; ++other) EXPECT_EQ(row(other)->getButton()->isSelected(), other == c.row);
    const char* slots[] = {"m_pSprite1", "m_pSprite2", "m_pSprite3", "m_pSprite4"};
    for (size_t s = 0; s < 4; ++s) EXPECT_EQ(shown(slots[s]), c.slots[s]) << slots[s];
  }
  // The lieutenant's first creature is species 21's icon.
  tapRow(1);
  settle(1);
  EXPECT_EQ(picture("m_pSprite1"), "sprite/pet_21_s.png");
  EXPECT_EQ(picture("m_pNpcIcon"), "npc/npc_12.png");
  EXPECT_EQ(text("m_pTtfNpcLevel"), "Lv.5");
}

TEST_F(NpcList, AChallengeOfTheChosenNpcOpensItsBattleAndTheRowShowsTheNewBestGrade) {
  openList(1, [] { CGameData::sharedGameData()->setNpcBattleRecord(12, 1); });
  tapRow(1);
  settle(1);
  const auto request = challenge();
  ASSERT_TRUE(request.has_value());
  const auto& body = request->as<pb::PBBattleRequest>();
  EXPECT_EQ(body.battletype(), pb::CHALLENGE);
  EXPECT_EQ(body.npcid(), 12);
  EXPECT_EQ(CRunTimeData::sharedRunTimeData()->getDataInt(CRunTimeData::RT_BATTLE_NPC_ID), 12);
  EXPECT_EQ(list()->gradeBeforeBattle(), 1);
  EXPECT_TRUE(list()->spinnerShown());
  EXPECT_FALSE(menuEnabled("m_pMenu", list()));
  // While it waits, no other row can be chosen and no second challenge goes out.
  tapRow(2);
  tapNode(findCallback(list(), "battleCallback"));
  EXPECT_FALSE(nextRequest(m_game, pb::BATTLE_REQUEST, 10).has_value());
  EXPECT_EQ(list()->selectedIndex(), 1);
  ASSERT_TRUE(answer(*request, battleOf(pb::PERFECT, 0, 0)));
  ASSERT_TRUE(untilResult());
  leaveResult();
  ASSERT_TRUE(pump([&] { return screen() == "CChooseNpcLayer"; }));
  settle(2);
  EXPECT_EQ(stars(1), (std::vector<std::string>{kWon, kWon, kWon}));
  EXPECT_EQ(CProtocolClient::sharedProtocolClient()->getObserver(), static_cast<IObserver*>(list()));
  EXPECT_TRUE(menuEnabled("m_pMenu", list()));
  // A lost battle leaves the stars as they are.
  const auto again = challenge();
  ASSERT_TRUE(again.has_value());
  ASSERT_TRUE(answer(*again, battleOf(pb::FAIL, 0, 0)));
  ASSERT_TRUE(untilResult());
  leaveResult();
  ASSERT_TRUE(pump([&] { return screen() == "CChooseNpcLayer"; }));
  settle(2);
  EXPECT_EQ(stars(1), (std::vector<std::string>{kWon, kWon, kWon}));
  // The return button goes back to the chooser over the home, which observes again.
  tapNode(findCallback(list(), "returnCallback"));
  ASSERT_TRUE(pump([&] { return screen() == "CHomeLayer"; }));
  settle(2);
  ASSERT_NE(chooser(), nullptr);
  EXPECT_EQ(CProtocolClient::sharedProtocolClient()->getObserver(), static_cast<IObserver*>(chooser()));
}

TEST_F(NpcList, ARefusedChallengeFreesTheListAndAnotherAnswerOpensNothing) {
  openList(1);
  const auto request = challenge();
  ASSERT_TRUE(request.has_value());
  // An answer of another kind is not this list's.
  const pb::PBBattleResponse battle = battleOf(pb::VICTORY, 0, 0);
  replyAndSettle(m_game, *request, pb::BATTLE_RESPONSE, nullptr, pb::BAD_REQUEST);
  EXPECT_FALSE(list()->spinnerShown());
  EXPECT_FALSE(list()->waitingForBattle());
  EXPECT_TRUE(menuEnabled("m_pMenu", list()));
  settle(10);
  EXPECT_EQ(screen(), "CChooseNpcLayer");
  // A battle arriving unasked opens nothing.
  ASSERT_TRUE(m_game.sendPacket(pb::BATTLE_RESPONSE, battle, pb::OK));
  settle(30);
  EXPECT_EQ(screen(), "CChooseNpcLayer");
}

TEST_F(NpcList, AChallengeGivenUpAtItsTimeOutStaysOwedAndItsLateAnswerOpensNothing) {
  openList(1);
  const auto first = challenge();  // the first row: NPC 11
  ASSERT_TRUE(first.has_value());
  EXPECT_EQ(first->as<pb::PBBattleRequest>().npcid(), 11);
  advance(CUiTools::SPINNER_TIMEOUT + 0.1f);
  EXPECT_FALSE(list()->spinnerShown());
  EXPECT_TRUE(menuEnabled("m_pMenu", list()));
  EXPECT_FALSE(list()->waitingForBattle());
  // The buttons work again: the player chooses NPC 12 and challenges it.
  tapRow(1);
  settle(1);
  const auto second = challenge();
  ASSERT_TRUE(second.has_value());
  EXPECT_EQ(second->as<pb::PBBattleRequest>().npcid(), 12);
  EXPECT_TRUE(list()->spinnerShown());
  // NPC 11's answer comes late: it is known as its own and opens nothing.
  const pb::PBBattleResponse late = battleOf(pb::PERFECT, 0, 0);
  replyAndSettle(m_game, *first, pb::BATTLE_RESPONSE, &late, pb::OK);
  settle(10);
  EXPECT_EQ(screen(), "CChooseNpcLayer");
  EXPECT_EQ(battle(), nullptr);
  ASSERT_NE(list(), nullptr) << "the late answer opened a battle, which closed the list";
  EXPECT_TRUE(list()->spinnerShown());
  EXPECT_TRUE(list()->waitingForBattle());
  EXPECT_EQ(CRunTimeData::sharedRunTimeData()->getDataInt(CRunTimeData::RT_BATTLE_NPC_ID), 12);
  // NPC 12's own answer opens its battle, and its grade is kept as NPC 12's.
  ASSERT_TRUE(answer(*second, battleOf(pb::NARROW_VICTORY, 0, 0)));
  ASSERT_TRUE(untilResult());
  leaveResult();
  ASSERT_TRUE(pump([&] { return screen() == "CChooseNpcLayer"; }));
  settle(2);
  EXPECT_EQ(CGameData::sharedGameData()->getNpcBattleRecord(12), pb::NARROW_VICTORY);
  EXPECT_EQ(CGameData::sharedGameData()->getNpcBattleRecord(11), 0);
  EXPECT_EQ(stars(1), (std::vector<std::string>{kWon, kNot, kNot}));
  EXPECT_EQ(stars(0), (std::vector<std::string>{kNot, kNot, kNot}));
}

TEST_F(NpcList, AnExplorationGivenUpOnTheChooserIsOwedToTheListAboveIt) {
  CRunTimeData::sharedRunTimeData()->setDataInt(CRunTimeData::RT_BATTLE_SCENE_ID, 1);
  openChooser(player(12, {{11, 12, 1}}));
  const auto explore = ask("adventureCallback");
  ASSERT_TRUE(explore.has_value());
  advance(CUiTools::SPINNER_TIMEOUT + 0.1f);
  tapChooser("fightCallback");
  ASSERT_TRUE(pump([&] { return list() != nullptr && screen() == "CChooseNpcLayer"; }));
  settle(2);
  const auto request = challenge();
  ASSERT_TRUE(request.has_value());
  // The exploration's answer reaches the list, which knows it for the chooser's and opens nothing.
  const pb::PBBattleResponse late = battleOf(pb::PERFECT, 0, 0);
  replyAndSettle(m_game, *explore, pb::BATTLE_RESPONSE, &late, pb::OK);
  settle(10);
  EXPECT_EQ(screen(), "CChooseNpcLayer");
  EXPECT_TRUE(list()->spinnerShown());
  ASSERT_TRUE(answer(*request, battleOf(pb::VICTORY, 0, 0)));
  EXPECT_EQ(CRunTimeData::sharedRunTimeData()->getDataInt(CRunTimeData::RT_BATTLE_TYPE), pb::CHALLENGE);
  ASSERT_TRUE(untilResult());
  leaveResult();
  ASSERT_TRUE(pump([&] { return screen() == "CChooseNpcLayer"; }));
  EXPECT_EQ(CGameData::sharedGameData()->getNpcBattleRecord(11), pb::VICTORY);
}

TEST_F(NpcList, TheGuideLeadsFromTheFirstRowToTheBattleAndBackToTheReturnButton) {
  openList(1, [] {
    CRunTimeData* rt = CRunTimeData::sharedRunTimeData();
    rt->setDataInt(CRunTimeData::RT_GUIDE_ID, 2);
    rt->setDataInt(CRunTimeData::RT_GUIDE_STEP, 5);
  });
  CGuideSign* sign = firstOf<CGuideSign>(list());
  ASSERT_NE(sign, nullptr);
  EXPECT_EQ(sign->getPosition(), eng::Point(75, 197));
  EXPECT_FALSE(menuEnabled("m_pMenu", list()));
  EXPECT_FALSE(row(1)->getButton()->isEnabled() && firstOf<eng::Menu>(row(1))->isEnabled());
  tapRow(0);
  settle(1);
  EXPECT_EQ(guideStep(), 6);
  EXPECT_EQ(enabledItems("m_pMenu", list()), (std::vector<std::string>{"m_pMiiBattle"}));
  EXPECT_EQ(sign->getPosition(), findMember(list(), "m_pMiiBattle")->getPosition());
  const auto request = challenge();
  ASSERT_TRUE(request.has_value());
  EXPECT_EQ(guideStep(), 7);
  ASSERT_TRUE(answer(*request, battleOf(pb::VICTORY, 0, 0)));
  ASSERT_TRUE(untilResult());
  leaveResult();
  ASSERT_TRUE(pump([&] { return screen() == "CChooseNpcLayer"; }));
  settle(2);
  EXPECT_FALSE(sign->isVisible());
  EXPECT_FALSE(menuEnabled("m_pMenu", list()));
  advance(CChooseNpcLayer::GUIDE_RETURN_DELAY + 0.1f);
  EXPECT_TRUE(sign->isVisible());
  EXPECT_EQ(sign->getRotation(), 180.0f);
  EXPECT_EQ(sign->getPosition(), findMember(list(), "m_pMiiReturn")->getPosition());
  EXPECT_EQ(enabledItems("m_pMenu", list()), (std::vector<std::string>{"m_pMiiReturn"}));
  tapNode(findCallback(list(), "returnCallback"));
  EXPECT_EQ(guideStep(), 8);
}

}  // namespace
