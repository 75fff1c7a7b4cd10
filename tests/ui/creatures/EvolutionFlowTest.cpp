// The research hub's evolution tab as a player uses it: a creature chosen from the strip shows its
// species and, when it evolves, the silhouette of the next species under "???" with the level and
// item lines; the evolve button needs the level, asks for the missing item through the shop, and
// an accepted evolution takes the item and gives the creature its next species. The silhouette is
// drawn black with the picture's alpha by a program of its own.
#include <algorithm>

#include "CMySpriteButtonLayer.h"
#include "CGuideSign.h"
#include "CRunTimeData.h"
#include "CShaderSprite.h"
#include "CSpriteEvolutionLayer.h"
#include "CTools.h"
#include "ResearchTestKit.h"
#include "eng/Director.h"
#include "eng/Shader.h"

using namespace researchtest;

namespace {

// Plays the evolution tab through taps and a server the test answers for: a player is built, the
// tab opened, a creature picked by index and the evolve button pressed. The request is held until
// the test answers it, so the state in between can be checked, then the nodes and the player
// record after it. One index serves throughout, for the strip's cell, the record's creature and
// the request's sprite index. The fitting and drawing tests open only the home screen and call the
// code directly.
const int kEvolveStone = 4;

class Evolution : public ResearchFlowTest {
protected:
  // The fatal assertion returns from this helper only, not from the test that called it.
  void openEvolution(const pb::PBPlayerInfo& info) {
    openHub(info);
    pressTab("CResearchLayer::evolutionCallback");
    ASSERT_NE(tab(), nullptr);
  }
  CSpriteEvolutionLayer* tab() const { return firstOf<CSpriteEvolutionLayer>(scene()); }
  // A negative index becomes a huge size_t and fails the bounds check before any cell is touched.
  void pick(int index) {
    ASSERT_LT(static_cast<size_t>(index), tab()->cells().size());
    tapNode(tab()->cells()[static_cast<size_t>(index)]->getButton());
    settle(1);
  }
  // A missing node, one that is no label and an invisible one all read "(hidden)", so the tables
  // below can expect absence as a plain string.
  std::string label(const char* member) const {
    auto* node = dynamic_cast<eng::Label*>(findMember(tab(), member));
    return node && node->isVisible() ? node->getString() : "(hidden)";
  }
  bool evolveEnabled() const { return dynamic_cast<eng::MenuItem*>(findMember(tab(), "m_mEvolution"))->isEnabled(); }
  std::optional<RecordedRequest> evolveRequest() { return nextRequest(m_game, pb::SPRITE_MANAGEMENT_REQUEST); }
};

// Each entry starts with species and level. Indices 1 and 2 are the same species at 19 and 20, one
// on each side of its required level 20; index 3 is a last form.
const std::vector<SpriteSpec> kTeamToEvolve = {{11, 12, 1}, {21, 19, 0}, {21, 20, 0}, {13, 50, 0}};

struct ShownCase {
  int index;
  std::string name, dstName, levelLine, itemLine;
  bool silhouette, enabled;
};

// Nothing is selected when the tab opens, so the name is hidden and the button off. The level line
// reads own(needed) and the item line needed/held: "19(20)" keeps the button off, while "20(20)"
// turns it on even with "x1/0", because a missing item is only dealt with at the press.
TEST_F(Evolution, AChosenCreatureShowsWhatItBecomesAndWhatItNeeds) {
  openEvolution(researchPlayer(24, kTeamToEvolve));
  EXPECT_EQ(observer(), static_cast<IObserver*>(tab()));
  EXPECT_EQ(label("m_lName"), "(hidden)");
  EXPECT_FALSE(evolveEnabled());
  const std::string level = text("level"), props = text("props");
  const ShownCase cases[] = {
      {1, "青藤灵", "???", level + ":19(20)", props + ":进化石x1/0", true, false},
      {2, "青藤灵", "???", level + ":20(20)", props + ":进化石x1/0", true, true},
      // The last form: its name and picture, the limit text, no silhouette and no item line.
      {3, "金角圣兽", "(hidden)", text("evolvelimit"), "(hidden)", false, false},
  };
  for (const ShownCase& c : cases) {
    SCOPED_TRACE(c.index);
    pick(c.index);
    EXPECT_EQ(tab()->selectedCell(), tab()->cells()[static_cast<size_t>(c.index)]);
    EXPECT_EQ(label("m_lName"), c.name);
    EXPECT_EQ(label("m_lDstName"), c.dstName);
    EXPECT_EQ(label("m_lLevelRequire"), c.levelLine);
    EXPECT_EQ(label("m_lPropsRequire"), c.itemLine);
    EXPECT_EQ(tab()->silhouette()->isVisible(), c.silhouette);
    EXPECT_EQ(evolveEnabled(), c.enabled);
  }
  // The silhouette showed the next species' picture, drawn by its own linked program.
  pick(2);
  // Creature 2 had to be picked again, since the table's last case hides the silhouette. Species
  // 21 becomes 22, hence pet_22.
  EXPECT_EQ(tab()->silhouette()->fileName(), "sprite/pet_22.png");
  ASSERT_NE(tab()->silhouette()->shaderProgram(), nullptr);
  EXPECT_TRUE(tab()->silhouette()->shaderProgram()->isLinked());
}

TEST_F(Evolution, WithoutTheItemTheButtonOffersTheShopAndSendsNothing) {
  openEvolution(researchPlayer(24, kTeamToEvolve));
  pick(2);
  tap("CSpriteEvolutionLayer::evolutionCallback");
  settle(1);
  EXPECT_EQ(dialogText(), CTools::formatString("lackEvolutionItem", "进化石"));
  EXPECT_FALSE(menuEnabled("m_mMenu", tab()));
  // A second press opens no second dialog (the menu is off, the call is refused too).
  tab()->evolutionCallback(nullptr);
  // The callback was called directly because a tap cannot get through the disabled menu.
  EXPECT_EQ(dialogCount(), 1);
  // Closing the dialog gives the menu back, so the same press can open it again below, where OK
  // leads to the shop.
  dialogButton("m_pMenuItemClose");
  EXPECT_EQ(dialogCount(), 0);
  EXPECT_TRUE(menuEnabled("m_mMenu", tab()));
  EXPECT_TRUE(noRequest(pb::SPRITE_MANAGEMENT_REQUEST));
  tap("CSpriteEvolutionLayer::evolutionCallback");
  settle(1);
  dialogButton("m_pMenuItemOk");
  EXPECT_TRUE(pump([&] { return screen() == "CShopLayer"; }));
}

TEST_F(Evolution, AnAcceptedEvolutionTakesTheItemAndGivesTheNextSpecies) {
  // Two stones are held and one is needed: the line reads "x1/2", and one is left after the
  // answer.
  openEvolution(researchPlayer(24, kTeamToEvolve, 2, 300, {{kEvolveStone, 2}}));
  pick(2);
  EXPECT_EQ(label("m_lPropsRequire"), text("props") + ":进化石x1/2");
  tap("CSpriteEvolutionLayer::evolutionCallback");
  auto request = evolveRequest();
  ASSERT_TRUE(request);
  EXPECT_EQ(request->as<pb::PBSpriteManagementRequest>().operation(), pb::EVOLVE);
  EXPECT_EQ(request->as<pb::PBSpriteManagementRequest>().spriteindex(), 2);
  EXPECT_TRUE(tab()->isWaiting());
  EXPECT_FALSE(menuEnabled("m_mMenu", tab()));
  EXPECT_TRUE(menuEnabled("m_mMenu", hub()));  // the tab locks only its own menus
  // Another cell chosen meanwhile: the answer still changes the creature asked for.
  pick(1);
  answer(*request, pb::SPRITE_EVOLVE_RESPONSE);
  EXPECT_FALSE(tab()->isWaiting());
  EXPECT_TRUE(toastShown(text("evolveSuccess")));
  EXPECT_EQ(creature(2).creatureId, 22);
  EXPECT_EQ(creature(2).level, 20);
  // Creature 1 is the selected one when the answer arrives; it would have changed here if the
  // answer went by the selection.
  EXPECT_EQ(creature(1).creatureId, 21);
  EXPECT_EQ(held(kEvolveStone), 1);
  // The evolved creature shows its new species' own requirement.
  pick(2);
  EXPECT_EQ(label("m_lName"), "青藤守卫");
  EXPECT_EQ(label("m_lLevelRequire"), text("level") + ":20(40)");
  // One stone is still held, so it is level 20 against the new requirement of 40 that keeps the
  // button off.
  EXPECT_FALSE(evolveEnabled());
}

// A refusal comes either as the evolve response with an error code or as the general bad-request
// response, and each has its own toast. The one stone held lets the request go out at all, and its
// count shows that nothing was taken.
TEST_F(Evolution, ARefusalOrABadRequestShowsItsToastAndChangesNothing) {
  const struct {
    pb::PBPayloadType type;
    int code;
    const char* toast;
  } cases[] = {{pb::SPRITE_EVOLVE_RESPONSE, pb::BAD_REQUEST_NOT_ENOUGH_ITEMS, "evolveFail"},
               {pb::BAD_REQUEST_RESPONSE, pb::BAD_REQUEST, "badRequest"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.toast);
    restart();
    openEvolution(researchPlayer(24, kTeamToEvolve, 2, 300, {{kEvolveStone, 1}}));
    pick(2);
    tap("CSpriteEvolutionLayer::evolutionCallback");
    auto request = evolveRequest();
    ASSERT_TRUE(request);
    answer(*request, c.type, c.code);
    EXPECT_TRUE(toastShown(text(c.toast)));
    EXPECT_EQ(creature(2).creatureId, 21);
    EXPECT_EQ(held(kEvolveStone), 1);
    EXPECT_TRUE(menuEnabled("m_mMenu", tab()));
  }
}

TEST_F(Evolution, TheEvolutionGuideEndsWithItsPromptAndReturnsHome) {
  openHub(researchPlayer(24, kTeamToEvolve, 2, 300, {{kEvolveStone, 1}}));
  CRunTimeData* rt = CRunTimeData::sharedRunTimeData();
  // Guide 12 is marked undone and made the current one before the tab opens; the accepted
  // evolution must clear both.
  CTools::setUndoGuides("12");
  rt->setDataInt(CRunTimeData::RT_GUIDE_ID, 12);
  rt->setDataString(CRunTimeData::RT_GUIDE_SPRITE_NAME, "青藤灵");
  pressTab("CResearchLayer::evolutionCallback");
  ASSERT_NE(tab(), nullptr);
  pick(2);
  ASSERT_NE(tab()->getGuideSign(), nullptr);
  EXPECT_EQ(tab()->getGuideSign()->getPosition(), findMember(tab(), "m_mEvolution")->getPosition());
  tap("CSpriteEvolutionLayer::evolutionCallback");
  auto request = evolveRequest();
  ASSERT_TRUE(request);
  answer(*request, pb::SPRITE_EVOLVE_RESPONSE);
  EXPECT_EQ(guideId(), 0);
  EXPECT_FALSE(CTools::checkGuideUnFinish(12));
  // The prompt uses the name stored at the start, although the creature has its next species' name
  // by now.
  EXPECT_EQ(prompts().back(), CTools::formatString("guidePetEvolveEnd", "青藤灵"));
  advance(4.5f);
  EXPECT_TRUE(pump([&] { return screen() == "CHomeLayer"; }));
}

// Halving 480x360 gives 240x180, and that factor is multiplied by the director's relative scale.
// 200x150 is smaller than that and stays at exactly 1.0: it is neither enlarged nor multiplied.
TEST_F(Evolution, APictureIsFittedIntoItsBox) {
  loadAllTables();
  enterHome(researchPlayer(24, kTeamToEvolve));
  const float relative = eng::Director::get()->relativeScaleFactor();
  EXPECT_FLOAT_EQ(CSpriteEvolutionLayer::fitScale(eng::Size(480, 360)), 0.5f * relative);
  EXPECT_FLOAT_EQ(CSpriteEvolutionLayer::fitScale(eng::Size(200, 150)), 1.0f);
}

TEST_F(Evolution, TheSilhouetteDrawsItsQuadWithItsOwnBlackProgram) {
  loadAllTables();
  enterHome(researchPlayer(24, kTeamToEvolve));
  CShaderSprite* node = CShaderSprite::create("sprite/pet_22.png");
  ASSERT_NE(node, nullptr);
  const std::string fragment = node->shaderProgram()->fragmentSource();
  // Colour is constant black and only alpha comes from the texture, which leaves the picture's
  // outline.
  EXPECT_NE(fragment.find("vec4(0.0, 0.0, 0.0, texture2D(u_texture, v_texCoord).a)"), std::string::npos);
  // GLSL ES has no default float precision in fragment shaders, so the source must declare one.
  EXPECT_NE(fragment.find("precision mediump float"), std::string::npos);
  EXPECT_EQ(node->shaderProgram()->vertexSource(), eng::ShaderProgram::kPositionTextureColorVertex);
  const std::vector<std::pair<std::string, int>> bound = {{"a_position", 0}, {"a_color", 1}, {"a_texCoord", 2}};
  EXPECT_EQ(node->shaderProgram()->boundAttributes(), bound);
  // Emptying the log keeps draws made by the home screen from satisfying the search below; the
  // draw counter is compared with its earlier value instead.
  eng::gl::clearCalls();
  const int before = eng::gl::drawCalls();
  node->draw();
  const std::vector<std::string>& calls = eng::gl::calls();
  // The logged arguments are mode, first vertex and count: 5 is GL_TRIANGLE_STRIP, so four
  // vertices make the quad.
  EXPECT_NE(std::find(calls.begin(), calls.end(), "drawArrays 5 0 4"), calls.end());
  EXPECT_EQ(eng::gl::drawCalls(), before + 1);
}

TEST_F(Evolution, ANewRecordForgetsTheEvolutionAskedOfTheOldOne) {
  openEvolution(researchPlayer(24, kTeamToEvolve, 2, 300, {{kEvolveStone, 1}}));
  pick(2);
  tap("CSpriteEvolutionLayer::evolutionCallback");
  auto request = evolveRequest();
  ASSERT_TRUE(request);
  // The new record equals the old one, so any difference after the late answer can only come from
  // that answer.
  const pb::PBPlayerInfo again = researchPlayer(24, kTeamToEvolve, 2, 300, {{kEvolveStone, 1}});
  deliverEnterGame(&again, false, false);
  settle(2);
  EXPECT_FALSE(tab()->isWaiting());
  EXPECT_EQ(tab()->pendingCount(), 0u);
  EXPECT_EQ(tab()->selectedCell(), nullptr);
  ASSERT_EQ(tab()->cells().size(), 4u);
  // Compares addresses: the rebuilt cell must point into the new record, not at a creature of the
  // replaced one.
  EXPECT_EQ(tab()->cells()[2]->getSpriteInfo(), &creature(2));
  answer(*request, pb::SPRITE_EVOLVE_RESPONSE);
  EXPECT_EQ(creature(2).creatureId, 21);
  EXPECT_EQ(held(kEvolveStone), 1);
}

}  // namespace
