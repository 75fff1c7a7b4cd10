// Attribute strengthening in the research hub, as a player uses it: the tab opens from level 25
// with the first creature's panel and five rows for the next levels, a row's button raises its
// attribute once the server agrees (coins and the item taken, the panel's bonus shown), shortages
// open their dialogs without a request, the top level locks its row, and the bonus texts follow
// the value rule (below 1.0 a share in percent, otherwise an amount) whatever the level.
#include <filesystem>
#include <fstream>

#include "CMySpriteButtonLayer.h"
#include "CSpriteStrengthenLayer.h"
#include "CTools.h"
#include "ResearchTestKit.h"

using namespace researchtest;

namespace {

const int kRune = 6;

class AttributeStrengthen : public ResearchFlowTest {
protected:
  // The hub at level 25 with the tab chosen; the player's coins and runes as given.
  void openTab(pb::PBPlayerInfo info, int gold, int runes) {
    info.set_gold(gold);
    if (runes > 0) {
      pb::PBItemInfo* item = info.add_playercommodities();
      item->set_itemid(kRune);
      item->set_itemcount(runes);
    }
    openHub(info);
    pressTab("strengthenCallback");
    ASSERT_NE(tab(), nullptr);
  }
  CSpriteStrengthenLayer* tab() const { return firstOf<CSpriteStrengthenLayer>(scene()); }
  CMyStrengthenItemLayer* row(CConstants::STRENGTHEN_TYPE kind) const { return tab()->row(kind); }
  std::string panel(const char* member) const { return label(member, tab()); }
  void pressRow(CConstants::STRENGTHEN_TYPE kind) {
    tapNode(row(kind)->getButton());
    settle(1);
  }
  std::optional<RecordedRequest> strengthenRequest() { return nextRequest(m_game, pb::SPRITE_MANAGEMENT_REQUEST); }
  static std::string line(const char* key, int value, const std::string& bonus = "") {
    return text(key) + ": " + std::to_string(value) + (bonus.empty() ? "" : " " + bonus);
  }
};

pb::PBPlayerInfo level25(const std::vector<SpriteSpec>& sprites = kTeam) { return researchPlayer(25, sprites); }

TEST_F(AttributeStrengthen, ATabOfFiveRowsRaisesAnAttributeOnceTheServerAgrees) {
  openTab(level25(), 600, 2);
  EXPECT_EQ(hub()->shownTab(), CResearchLayer::TAB_STRENGTHEN);
  EXPECT_EQ(observer(), static_cast<IObserver*>(tab()));
  ASSERT_EQ(tab()->cells().size(), 3u);
  EXPECT_EQ(tab()->selectedCell(), tab()->cells().front());
  _SpriteInfo* first = me().sprites.at(0);
  EXPECT_EQ(panel("m_lLevel"), "Lv.12");
  EXPECT_EQ(panel("m_lAttack"), line("attack", CTools::getPetAttack(first)));
  EXPECT_EQ(panel("m_lFuse"), line("fuse", 0));
  // Five rows for level 1, each with the level-1 costs (500 coins, one rune).
  for (int k = 0; k < CMyStrengthenItemLayer::KIND_COUNT; ++k) {
    SCOPED_TRACE(k);
    const auto kind = static_cast<CConstants::STRENGTHEN_TYPE>(k);
    EXPECT_EQ(row(kind)->levelLabel()->getString(), "Lv.1");
    EXPECT_EQ(row(kind)->coinLabel()->getString(), text("coin") + ":500");
    EXPECT_EQ(row(kind)->itemLabel()->getString(), text("goods") + ":" +
                                                       CConfig::sharedConfig()->getGoodsShelvesCfg(kRune)->name + "x1");
    EXPECT_TRUE(row(kind)->getButton()->isEnabled());
  }
  EXPECT_EQ(row(CConstants::STRENGTHEN_ATK)->bonusLabel()->getString(), text("attack") + text("upperlimit") + "+2%");
  EXPECT_EQ(row(CConstants::STRENGTHEN_AG)->bonusLabel()->getString(), text("agile") + text("upperlimit") + "+1%");

  pressRow(CConstants::STRENGTHEN_ATK);
  auto request = strengthenRequest();
  ASSERT_TRUE(request);
  const auto& asked = request->as<pb::PBSpriteManagementRequest>();
  EXPECT_EQ(asked.operation(), pb::ENFORCE);
  EXPECT_EQ(asked.spriteindex(), 0);
  EXPECT_EQ(asked.attributetype(), pb::ATTRIBUTE_ATK);
  EXPECT_TRUE(tab()->isWaiting());
  EXPECT_FALSE(menuEnabled("m_mMenu", tab()));
  // Nothing changes before the answer.
  EXPECT_EQ(first->enforceLevelAtk, 0);
  EXPECT_EQ(me().gold, 600);
  answer(*request, pb::SPRITE_ENFORCE_RESPONSE);
  EXPECT_FALSE(tab()->isWaiting());
  EXPECT_TRUE(menuEnabled("m_mMenu", tab()));
  EXPECT_TRUE(toastShown(text("strengthenAttrSuccess")));
  EXPECT_EQ(first->enforceLevelAtk, 1);
  EXPECT_EQ(first->enforceLevelDef, 0);
  EXPECT_EQ(me().gold, 100);
  EXPECT_EQ(held(kRune), 1);
  EXPECT_EQ(panel("m_lAttack"), line("attack", CTools::getPetAttack(first), "( + 2% )"));
  EXPECT_EQ(panel("m_lDefence"), line("defense", CTools::getPetDefense(first)));
  EXPECT_EQ(row(CConstants::STRENGTHEN_ATK)->levelLabel()->getString(), "Lv.2");
  EXPECT_EQ(row(CConstants::STRENGTHEN_ATK)->coinLabel()->getString(), text("coin") + ":1000");
  EXPECT_EQ(row(CConstants::STRENGTHEN_DEF)->levelLabel()->getString(), "Lv.1");
}

TEST_F(AttributeStrengthen, ARefusalOrABadRequestChangesNothing) {
  struct Case {
    pb::PBPayloadType type;
    int code;
    const char* toast;
  };
  const Case kCases[] = {{pb::SPRITE_ENFORCE_RESPONSE, pb::BAD_REQUEST_NOT_ENOUGH_MONEY, "strengthenAttrFail"},
                         {pb::BAD_REQUEST_RESPONSE, pb::BAD_REQUEST, "badRequest"}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.toast);
    restart();
    openTab(level25(), 600, 2);
    pressRow(CConstants::STRENGTHEN_HP);
    auto request = strengthenRequest();
    ASSERT_TRUE(request);
    answer(*request, c.type, c.code);
    EXPECT_TRUE(toastShown(text(c.toast)));
    EXPECT_EQ(me().sprites.at(0)->enforceLevelHp, 0);
    EXPECT_EQ(me().gold, 600);
    EXPECT_EQ(held(kRune), 2);
    EXPECT_FALSE(tab()->isWaiting());
    EXPECT_TRUE(row(CConstants::STRENGTHEN_HP)->getButton()->isEnabled());
  }
}

TEST_F(AttributeStrengthen, ShortagesOpenTheirDialogsAndSendNothing) {
  struct Case {
    int gold, runes;
    const char* dialog;  // null: the request goes out
  };
  // Coins are checked first: one coin short shows the coin dialog even without the rune.
  const Case kCases[] = {{500, 1, nullptr}, {499, 0, "coinlackCannotStrengthen"}, {500, 0, "lackrunes"}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(std::to_string(c.gold) + " coins, " + std::to_string(c.runes) + " runes");
    restart();
    openTab(level25(), c.gold, c.runes);
    pressRow(CConstants::STRENGTHEN_MP);
    if (!c.dialog) {
      EXPECT_TRUE(strengthenRequest());
      continue;
    }
    EXPECT_EQ(dialogText(), text(c.dialog));
    EXPECT_FALSE(menuEnabled("m_mMenu", tab()));
    EXPECT_TRUE(noRequest(pb::SPRITE_MANAGEMENT_REQUEST));
  }
  // The rune dialog's OK leads to the shop; back from it the tab is usable again.
  dialogButton("m_pMenuItemOk");
  ASSERT_TRUE(pump([&] { return screen() == "CShopLayer"; }));
  eng::Director::get()->popScene();
  ASSERT_TRUE(pump([&] { return screen() == "CResearchLayer"; }));
  settle(2);
  EXPECT_EQ(observer(), static_cast<IObserver*>(tab()));
  EXPECT_TRUE(menuEnabled("m_mMenu", tab()));
}

TEST_F(AttributeStrengthen, TheTopLevelLocksItsRow) {
  pb::PBPlayerInfo info = level25();
  info.mutable_sprites(0)->set_enforceleveldef(34);
  openTab(info, 20000, 10);
  CMyStrengthenItemLayer* defense = row(CConstants::STRENGTHEN_DEF);
  EXPECT_EQ(defense->levelLabel()->getString(), "Lv.35");
  EXPECT_EQ(defense->coinLabel()->getString(), text("coin") + ":17500");
  EXPECT_EQ(panel("m_lDefence"), line("defense", CTools::getPetDefense(me().sprites.at(0)), "( + 68% )"));
  pressRow(CConstants::STRENGTHEN_DEF);
  auto request = strengthenRequest();
  ASSERT_TRUE(request);
  answer(*request, pb::SPRITE_ENFORCE_RESPONSE);
  EXPECT_EQ(me().sprites.at(0)->enforceLevelDef, 35);
  EXPECT_EQ(defense->levelLabel()->getString(), "Lv.35");
  EXPECT_EQ(defense->bonusLabel()->getString(), text("strengthenlimit"));
  EXPECT_FALSE(defense->coinLabel()->isVisible());
  EXPECT_FALSE(defense->getButton()->isEnabled());
  EXPECT_EQ(me().gold, 2500);
  EXPECT_EQ(held(kRune), 2);
}

TEST_F(AttributeStrengthen, BonusTextsFollowTheValueNotTheLevel) {
  // A table that does not follow the level convention: amounts at high levels, shares at low ones.
  const std::string table = ::testing::TempDir() + "PetAttributeStrengthen.csv";
  std::ofstream(table, std::ios::trunc) << "1,0,30,5%,0.5%,12,1%,500,1,6\n"
                                           "16,0,40%,25,10%,3000,2,800,1,6\n";
  // Loaded first, so the shipped table is not read over it.
  CConfig::sharedConfig()->loadPetAttributeStrengthenCfg(table.c_str());
  pb::PBPlayerInfo info = level25();
  info.mutable_sprites(0)->set_enforcelevelatk(15);
  info.mutable_sprites(0)->set_enforcelevelhp(0);
  openTab(info, 20000, 10);
  // Level 1: attack 30 an amount, defense 5 %, blood 12 an amount.
  const std::string limit = text("upperlimit");
  EXPECT_EQ(row(CConstants::STRENGTHEN_DEF)->bonusLabel()->getString(), text("defense") + limit + "+5%");
  EXPECT_EQ(row(CConstants::STRENGTHEN_HP)->bonusLabel()->getString(), text("blood") + limit + "+12");
  // Level 16: attack 40 % (a share), agility 2 an amount.
  EXPECT_EQ(row(CConstants::STRENGTHEN_ATK)->levelLabel()->getString(), "Lv.16");
  EXPECT_EQ(row(CConstants::STRENGTHEN_ATK)->bonusLabel()->getString(), text("attack") + limit + "+40%");
}

TEST_F(AttributeStrengthen, TheArrowsStartOffUpToEightCreatures) {
  for (int count : {8, 9}) {
    SCOPED_TRACE(count);
    restart();
    std::vector<SpriteSpec> team{{11, 12, 1}};
    while (static_cast<int>(team.size()) < count) team.push_back({31, 5, 0});
    openTab(level25(team), 600, 1);
    EXPECT_FALSE(dynamic_cast<eng::MenuItem*>(findMember(tab(), "m_mRight"))->isEnabled());
    EXPECT_EQ(dynamic_cast<eng::MenuItem*>(findMember(tab(), "m_mLeft"))->isEnabled(), count > 8);
    // Another creature chosen: its panel and rows.
    tapNode(tab()->cells().at(1)->getButton());
    settle(1);
    EXPECT_EQ(tab()->selectedCell(), tab()->cells().at(1));
    EXPECT_EQ(panel("m_lLevel"), "Lv.5");
  }
}

TEST_F(AttributeStrengthen, AnAnswerAfterANewRecordChangesNothing) {
  openTab(level25(), 600, 2);
  pressRow(CConstants::STRENGTHEN_ATK);
  auto request = strengthenRequest();
  ASSERT_TRUE(request);
  // A new record arrives (a reconnect): what was asked of the old one is forgotten.
  pb::PBPlayerInfo again = level25();
  again.set_gold(600);
  pb::PBItemInfo* runes = again.add_playercommodities();
  runes->set_itemid(kRune);
  runes->set_itemcount(2);
  deliverEnterGame(&again, false, false);
  settle(2);
  EXPECT_FALSE(tab()->isWaiting());
  EXPECT_EQ(tab()->pendingCount(), 0u);
  EXPECT_EQ(tab()->cells().size(), 3u);
  answer(*request, pb::SPRITE_ENFORCE_RESPONSE);
  EXPECT_TRUE(logged("SPRITE_ENFORCE_RESPONSE answers ticket 2, which no screen waits for"));
  EXPECT_EQ(me().sprites.at(0)->enforceLevelAtk, 0);
  EXPECT_EQ(me().gold, 600);
  EXPECT_EQ(held(kRune), 2);
  EXPECT_TRUE(row(CConstants::STRENGTHEN_ATK)->getButton()->isEnabled());
}

TEST_F(AttributeStrengthen, AMemberOfTheWrongKindLeavesTheTabUnopened) {
  openHub(level25());
  std::filesystem::create_directories(eng::FileUtils::get()->downloadPath() + "ccbi");
  std::ofstream(eng::FileUtils::get()->downloadPath() + "ccbi/CSpriteStrengthenLayer.ccbi")
      << R"({"format":1,"root":{"kind":"Layer","class":"CSpriteStrengthenLayer","children":[)"
         R"({"kind":"Sprite","member":"m_lName"}]}})";
  pressTab("strengthenCallback");
  EXPECT_EQ(tab(), nullptr);
  EXPECT_EQ(dialogCount(), 0);
  EXPECT_TRUE(logged("CResearchLayer::strengthenCallback  screen missing: ccbi/CSpriteStrengthenLayer.ccbi"));
}

}  // namespace
