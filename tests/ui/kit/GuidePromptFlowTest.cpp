// The guide NPC's speech bubble and the help screen.
#include <filesystem>
#include <fstream>

#include "CConfig.h"
#include "CGuidePromptLayer.h"
#include "CHelpLayer.h"
#include "HomeTestKit.h"
#include "eng/FileUtils.h"

using namespace hometest;

namespace {

class GuidePrompt : public HomeFlowTest {
protected:
  // A help file in the downloaded-resource folder, which the file lookup searches first.
  void writeHelp(int id, const std::string& text) {
    const std::string folder = m_strTempDir + "download/";
    std::filesystem::create_directories(folder + "help");
    // The temporary stream closes at the end of this statement, so the text is on disk before
    // anything looks the file up. Id 12 ends up at download/help/12.txt.
    std::ofstream(folder + "help/" + std::to_string(id) + ".txt") << text;
    eng::FileUtils::get()->setDownloadPath(folder);
  }
  CHelpLayer* help() { return firstOf<CHelpLayer>(scene()); }
  eng::ScrollView* view() { return firstOf<eng::ScrollView>(help()); }
};

TEST_F(GuidePrompt, ABubbleShowsTheTextBesideTheNpcForFourSeconds) {
  enterHome(player(10));
  // An empty text must make no bubble at all, not a blank one.
  CGuidePromptLayer::guidePrompt("");
  EXPECT_TRUE(prompts().empty());
  CGuidePromptLayer::guidePrompt("first");
  // The second bubble starts at 2.0 s. At 4.1 s the first has passed its four seconds while the
  // second is 2.1 s old, and at 6.1 s the second is 4.1 s old and gone too, so each runs on its
  // own clock.
  harness().advance(2.0f);
  CGuidePromptLayer::guidePrompt("second");
  EXPECT_EQ(prompts(), (std::vector<std::string>{"first", "second"}));
  EXPECT_EQ(harness().labelText("class:CGuidePromptLayer[0] > member:m_pTtfNpcName"),
            CConfig::sharedConfig()->getNpcDataCfg(1)->name);
  harness().advance(2.1f);
  EXPECT_EQ(prompts(), std::vector<std::string>{"second"});
  harness().advance(2.0f);
  EXPECT_TRUE(prompts().empty());
}

TEST_F(GuidePrompt, ABubbleGoesWithItsScene) {
  enterHome(player(10));
  eng::Director::get()->pushScene(eng::Scene::create());
  settle(1);
  CGuidePromptLayer::guidePrompt("on the pushed scene");
  EXPECT_EQ(prompts().size(), 1u);
  eng::Director::get()->popScene();
  settle(1);
  EXPECT_TRUE(prompts().empty());
}

TEST_F(GuidePrompt, HelpWithoutItsFileShowsNothing) {
  enterHome(player(10));
  EXPECT_EQ(CHelpLayer::createLayer(4242), nullptr);
  settle(1);
  // A depth of one means that the home is still the only scene: the failed call pushed nothing
  // before it returned null.
  EXPECT_EQ(harness().stackDepth(), 1u);
  EXPECT_TRUE(harness().messageBoxes().empty());
}

TEST_F(GuidePrompt, AShortHelpTextStandsAtTheTopAndReturnPops) {
  enterHome(player(10));
  writeHelp(12, "Feed your sprites.");
  ASSERT_NE(CHelpLayer::createLayer(12), nullptr);
  settle(1);
  EXPECT_EQ(screen(), "CHelpLayer");
  ASSERT_NE(view(), nullptr);
  eng::Label* text = firstOf<eng::Label>(view());
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(text->getString(), "Feed your sprites.");
  // Y counts upwards, so a short text has to be lifted to reach the top. In a view 300 high, a
  // text 20 high would sit at 280.
  EXPECT_EQ(text->getPositionY(), CHelpLayer::VIEW_HEIGHT - text->getContentSize().height);
  EXPECT_EQ(view()->getContentOffset(), eng::Point(0, 0));
  EXPECT_EQ(view()->getPosition(), eng::Point(CHelpLayer::VIEW_X, CHelpLayer::VIEW_Y));
  tapNode(findCallback(help(), "returnCallback"));
  settle(1);
  EXPECT_EQ(screen(), "CHomeLayer");
}

TEST_F(GuidePrompt, ALongHelpTextStartsAtItsTop) {
  enterHome(player(10));
  writeHelp(0, std::string(2000, 'a'));
  ASSERT_NE(CHelpLayer::createLayer(0), nullptr);
  settle(1);
  eng::Label* text = firstOf<eng::Label>(view());
  const float height = text->getContentSize().height;
  // Guards the checks below: if the text fitted the view, they would describe the short case
  // instead.
  ASSERT_GT(height, CHelpLayer::VIEW_HEIGHT);
  EXPECT_EQ(text->getPositionY(), 0.0f);
  // The offset is negative by the part that does not fit. A text 900 high in a view of 300 gives
  // -600, which lowers the content until its top edge meets the view's top.
  EXPECT_EQ(view()->getContentOffset(), eng::Point(0, CHelpLayer::VIEW_HEIGHT - height));
  EXPECT_EQ(view()->direction(), eng::ScrollDirection::Vertical);
}

}  // namespace
