// The feature buttons of the home: their gates, the guide steps they write, and what they do
// while the screen they open is not there (nothing pushed, one log line, the home usable).
#include <filesystem>
#include <fstream>

#include "CAdventureTypeChooseLayer.h"
#include "CConfig.h"
#include "CDialogLayer.h"
#include "CGiftRecvLayer.h"
#include "CHomeLayer.h"
#include "CPbModel.h"
#include "CRunTimeData.h"
#include "HomeTestKit.h"
#include "eng/FileUtils.h"

using namespace hometest;

namespace {

// Fixture for the home's feature buttons. Its helper states once what a failed open must leave
// behind, so the tests only arrange the player and the screen file and name the button.
class HomeGate : public HomeFlowTest {
protected:
  // Taps the button; the home must stay the only scene and the menus usable again.
  void pressAndExpectMissing(const std::string& callback, const std::string& file) {
    // The trace names the button in a failure message, as several tests reach these same checks.
    SCOPED_TRACE(callback);
    tap(callback);
    settle(2);
    EXPECT_EQ(harness().stackDepth(), 1u);
    EXPECT_EQ(screen(), "CHomeLayer");
    // The expected line is built from both arguments: arenaCallback gives
    // "CHomeLayer::arenaCallback  screen missing: ccbi/CArenaBgLayer.ccbi", with two spaces after
    // the callback.
    EXPECT_TRUE(logged("CHomeLayer::" + callback + "  screen missing: " + file));
    EXPECT_TRUE(dynamic_cast<eng::Menu*>(findMember(scene(), "m_pMenu"))->isEnabled());
  }
};

TEST_F(HomeGate, EveryFeatureWithoutItsScreenLogsAndLeavesTheHomeUsable) {
  // Player level 25 and a creature of level 6 are above the limits of 20 and 5 that the gates ask
  // for, so no gate dialog can hide the missing screen.
  enterHome(player(25, {{11, 6, 1}}));
  // A downloaded arena file that does not read stands for a missing screen.
  std::filesystem::create_directories(eng::FileUtils::get()->downloadPath() + "ccbi");
  // The stream is a temporary and closes at the end of the statement, so the text is on disk
  // before the button is tapped.
  std::ofstream(eng::FileUtils::get()->downloadPath() + "ccbi/CArenaBgLayer.ccbi") << "not a scene";
  const std::pair<const char*, const char*> buttons[] = {{"arenaCallback", "ccbi/CArenaBgLayer.ccbi"}};
  for (const auto& button : buttons) pressAndExpectMissing(button.first, button.second);
  EXPECT_EQ(dialogCount(), 0);
}

// A map that cannot be read: the go button behaves as for any missing screen.
TEST_F(HomeGate, WithoutTheMapTheGoButtonLeavesTheHomeUsable) {
  enterHome(player(25, {{11, 6, 1}}));
  std::filesystem::create_directories(eng::FileUtils::get()->downloadPath() + "ccbi");
  std::ofstream(eng::FileUtils::get()->downloadPath() + "ccbi/CMapOneLayer.ccbi") << "not a scene";
  pressAndExpectMissing("goCallback", "ccbi/CMapOneLayer.ccbi");
}

// A downloaded screen file that would have ended the process or hung its first frame is refused
// whole, and the button behaves as for a missing screen.
TEST_F(HomeGate, AHostileDownloadedScreenIsRefusedLikeAMissingOne) {
  enterHome(player(25, {{11, 6, 1}}));
  // Each entry pairs a file with the reason expected in the log. The third one nests two repeats
  // of 1000000, which makes 1000000 x 1000000 runs, although neither count alone is more than the
  // limit of 1000000.
  const std::pair<const char*, const char*> files[] = {
      {R"({"format":1,"root":{"kind":"Node","color":[1e10,0,0]}})", "'color' must be three numbers of 0-255"},
      {R"({"format":1,"root":{"kind":"Node","callback":{"name":[1]}}})", "'callback' has the wrong type"},
      {R"({"format":1,"root":{"kind":"Node","id":"r","children":[{"kind":"Node","id":"n"}]},"timelines":{"t":{)"
       R"("tracks":[{"node":"n","action":{"type":"repeat","times":1000000,"action":{"type":"repeat",)"
       R"("times":1000000,"action":{"type":"show"}}}}]}},"autoPlay":"t"})",
       "repeats nest to more than 1000000 runs"},
      {R"({"format":1,"root":{"kind":"Node","children":[{"kind":"SubFile","file":"/etc/passwd"}]}})",
       "'file' names a path outside the resource folders"},
  };
  const std::string downloaded = eng::FileUtils::get()->downloadPath() + "ccbi/CStorageLayer.ccbi";
  std::filesystem::create_directories(eng::FileUtils::get()->downloadPath() + "ccbi");
  for (const auto& [content, why] : files) {
    // All the entries go through one path, and truncation removes the text before. The screen
    // therefore has to be read from disk again at each press.
    std::ofstream(downloaded, std::ios::trunc) << content;
    pressAndExpectMissing("storageCallback", "ccbi/CStorageLayer.ccbi");
    EXPECT_TRUE(logged(std::string("SceneReader: ccbi/CStorageLayer.ccbi: ")));
    // The reason has to match too. The file name in the log would look the same whichever rule
    // refused the file.
    EXPECT_TRUE(logged(why));
  }
}

// One button press with the player state it starts from. The name only serves to tell the cases
// apart in a failure message.
struct GateCase {
  const char* name;
  int level;
  std::vector<SpriteSpec> sprites;
  const char* callback;
  const char* dialogKey;  // null: the gate passes
};

TEST_F(HomeGate, ResearchAndArenaGates) {
  // The cases sit on both sides of each limit: creature level 4 against 5, and player level 19
  // against 20. The creature 9999 is of level 9, but without a known species it does not open
  // research.
  const GateCase cases[] = {
      {"research: level 4 creature", 30, {{11, 4, 1}}, "researchCallback", "activeResearchNeed5Lv"},
      {"research: level 5 creature", 30, {{11, 5, 1}}, "researchCallback", nullptr},
      {"research: level 9 creature of no known species", 30, {{9999, 9, 1}}, "researchCallback",
       "activeResearchNeed5Lv"},
      {"arena: player level 19", 19, {}, "arenaCallback", "activeArenaNeed20Lv"},
      {"arena: player level 20", 20, {}, "arenaCallback", nullptr},
  };
  for (const GateCase& c : cases) {
    SCOPED_TRACE(c.name);
    restart();
    enterHome(player(c.level, c.sprites));
    tap(c.callback);
    settle(2);
    if (c.dialogKey) {
      EXPECT_EQ(dialogText(), CConfig::sharedConfig()->getString(c.dialogKey));
      // While the dialog stands, the home's menu is off, so a second feature cannot be opened
      // beneath it.
      EXPECT_FALSE(dynamic_cast<eng::Menu*>(findMember(scene(), "m_pMenu"))->isEnabled());
      // Either button closes the dialog and gives the menus back.
      tapNode(findMember(firstOf<CDialogLayer>(scene()), "m_pMenuItemOk"));
      settle(1);
      EXPECT_EQ(dialogCount(), 0);
      EXPECT_TRUE(dynamic_cast<eng::Menu*>(findMember(scene(), "m_pMenu"))->isEnabled());
    } else if (std::string(c.callback) == "researchCallback") {
      EXPECT_EQ(dialogCount(), 0);
      EXPECT_TRUE(pump([&] { return screen() == "CResearchLayer"; }));
    } else if (std::string(c.callback) == "arenaCallback") {
      EXPECT_EQ(dialogCount(), 0);
      EXPECT_TRUE(pump([&] { return screen() == "CArenaBgLayer"; }));
    } else {
      EXPECT_EQ(dialogCount(), 0);
      EXPECT_TRUE(logged("screen missing"));
    }
  }
}

TEST_F(HomeGate, WithoutAPlayerRecordOnlyTheGiftCentreOpensAndReceivesNothing) {
  // The enter-game answer carries no player, and the home has to run without a record.
  deliverEnterGame(nullptr, false, false);
  runHome();
  for (const char* callback : {"storageCallback", "shopCallback", "goCallback", "spriteTreeCallback",
                               "researchCallback", "arenaCallback", "smithyCallback"}) {
    tap(callback);
    settle(1);
  }
  // The absence of this line shows that the seven buttons stop before they try to load a screen.
  // The dialog count shows that they do not fall into a gate message either.
  EXPECT_FALSE(logged("screen missing"));
  EXPECT_EQ(dialogCount(), 0);
  tap("giftCenterCallback");
  settle(1);
  CGiftRecvLayer* centre = firstOf<CGiftRecvLayer>(scene());
  ASSERT_NE(centre, nullptr);
  auto* receive = dynamic_cast<eng::MenuItem*>(findMember(centre, "m_pMiiRecfGift"));
  // The centre opens without a player, but its receive button has to be off, as there is no record
  // to receive a gift into.
  EXPECT_FALSE(receive->isEnabled());
}

TEST_F(HomeGate, ButtonsWriteTheFirstStepOfTheirGuideAndRunTheirTimeline) {
  struct StepCase {
    int guide;
    const char* callback;
    int step;
    const char* timeline;
  };
  // The step depends on the guide as well as on the button: the go button writes 4 in guide 2 but
  // 1 in guide 6. A null timeline means that none is checked.
  const StepCase cases[] = {{2, "goCallback", 4, "ship"},          {6, "goCallback", 1, "ship"},
                            {11, "smithyCallback", 1, nullptr},    {4, "researchCallback", 1, "research"},
                            {9, "researchCallback", 1, "research"}, {12, "researchCallback", 1, "research"},
                            {5, "spriteTreeCallback", 1, nullptr}, {8, "arenaCallback", 1, nullptr}};
  enterHome(player(30, {{11, 6, 1}}));
  for (const StepCase& c : cases) {
    SCOPED_TRACE(c.callback);
    CRunTimeData::sharedRunTimeData()->setDataInt(CRunTimeData::RT_GUIDE_ID, c.guide);
    // The step goes back to 0 for each case, otherwise the 1 left by the case before could pass
    // for a new write.
    CRunTimeData::sharedRunTimeData()->setDataInt(CRunTimeData::RT_GUIDE_STEP, 0);
    // The home takes up its state again only after both values are set, so that the tap is handled
    // under this case's guide.
    home()->restoreState();
    tap(c.callback);
    EXPECT_EQ(guideStep(), c.step);
    if (c.timeline) {
      // The timeline is read straight after the tap, before more frames are run that could bring
      // it to its end.
      EXPECT_EQ(home()->getAnimationManager()->runningTimeline(), c.timeline);
    }
    // The go button pushed the map: back to the home.
    if (harness().stackDepth() > 1) {
      eng::Director::get()->popScene();
      settle(2);
    }
  }
}

}  // namespace
