// The animation cache over the engine's frame cache, with real sheet files in the packaged
// resources of each test, and the interface sheets by group.
#include "AnimationTestSheets.h"
#include "CAnimateFactory.h"
#include "CUITextureFactory.h"
#include "StatsTestTables.h"
#include "eng/Action.h"
#include "eng/Animation.h"
#include "eng/FrameCache.h"
#include "eng/Log.h"
#include "eng/Texture.h"

namespace {

// Gives each test the test tables and sheet files before anything is requested. The base SetUp()
// runs first because the sheets are written into the packaged folder the fixture provides.
class AnimationCacheTest : public coretest::CoreFixture {
protected:
  void SetUp() override {
    coretest::CoreFixture::SetUp();
    statstest::loadTestTables();
    animtest::writeSheets(packaged());
  }
  // Full path, the form in which hasSheet() is asked about loaded sheets.
  std::string fxSheet() const { return packaged() + "animates/fx.plist"; }
};

}  // namespace

TEST_F(AnimationCacheTest, FormattedRowAsksForNumberedFrames) {
  eng::Action* action = CAnimateFactory::getAnimateByName("digits");
  ASSERT_NE(action, nullptr);
  // The row's number format pads to two digits, so frame 1 is looked up as "num01.png" and frame 4
  // as "num04.png".
  EXPECT_EQ(animtest::frameNames(action),
            (std::vector<std::string>{"num01.png", "num02.png", "num03.png", "num04.png"}));
  EXPECT_FLOAT_EQ(dynamic_cast<eng::Animate*>(action)->animation()->delayPerFrame(), 0.1f);
  // No test code loaded the sheet: the request for the animation did so on its way to the frames.
  EXPECT_TRUE(animtest::hasSheet(fxSheet()));
  EXPECT_TRUE(eng::FrameCache::get()->missingFrames().empty());
  // The format receives the frame number twice; a given suffix replaces ".png".
  EXPECT_EQ(animtest::frameNames(CAnimateFactory::getAnimateByName("twice")),
            (std::vector<std::string>{"pair1_1.png", "pair2_2.png"}));
  EXPECT_EQ(animtest::frameNames(CAnimateFactory::getAnimateByName("single")), std::vector<std::string>{"fengren.png"});
}

TEST_F(AnimationCacheTest, BuiltOnceAndEachRequestGetsItsOwnAction) {
  eng::Action* first = CAnimateFactory::getAnimateByName("digits");
  eng::Action* second = CAnimateFactory::getAnimateByName("digits");
  ASSERT_TRUE(first && second);
  EXPECT_NE(first, second);
  // The two actions are separate objects but share one cached Animation, so the frames are looked
  // up once while each caller runs an action of its own.
  EXPECT_EQ(dynamic_cast<eng::Animate*>(first)->animation(), dynamic_cast<eng::Animate*>(second)->animation());
  ASSERT_EQ(CAnimateFactory::m_animations.count("digits"), 1u);
  EXPECT_EQ(CAnimateFactory::m_animations["digits"], dynamic_cast<eng::Animate*>(first)->animation());
}

TEST_F(AnimationCacheTest, LoopingRowRepeatsForever) {
  auto* forever = dynamic_cast<eng::RepeatForever*>(CAnimateFactory::getAnimateByName("looped"));
  ASSERT_NE(forever, nullptr);
  // A looping row comes wrapped in a RepeatForever, and the frames are found on the action inside
  // it.
  EXPECT_EQ(animtest::frameNames(forever->inner()), (std::vector<std::string>{"num01.png", "num02.png"}));
}

TEST_F(AnimationCacheTest, MissingFrameYieldsNullAndALaterRequestTriesAgain) {
  eng::LogCapture log;
  EXPECT_EQ(CAnimateFactory::getAnimateByName("gap"), nullptr);
  // A failure leaves no cache entry. If one were kept, the request after the second sheet arrives
  // could not succeed.
  EXPECT_EQ(CAnimateFactory::m_animations.count("gap"), 0u);
  EXPECT_TRUE(log.contains("num05.png"));
  EXPECT_EQ(CAnimateFactory::getAnimateByName("nosuchrow"), nullptr);

  // A second sheet brings the missing frame: the next request builds the animation.
  ASSERT_TRUE(coretest::writeFile(packaged() + "animates/more.plist", animtest::sheetJson("fx.png", {"num05.png"}, 8)));
  // Frames are found by name across all loaded sheets, so the missing one may come from a file the
  // row does not mention.
  eng::FrameCache::get()->addSheet(packaged() + "animates/more.plist");
  EXPECT_EQ(animtest::frameNames(CAnimateFactory::getAnimateByName("gap")).size(), 6u);
}

TEST_F(AnimationCacheTest, DownloadedSheetWins) {
  const std::string dl = writable() + "dl/";
  ASSERT_TRUE(coretest::writeFile(dl + "animates/fx.plist", animtest::sheetJson("fx.png", {"num01.png", "num02.png"})));
  ASSERT_TRUE(coretest::writeFile(dl + "animates/fx.png", animtest::pngHeader()));
  // Set before the first request, because the sheet's path is resolved when it is loaded. The
  // downloaded sheet holds only num01 and num02, which is all the looping row needs.
  eng::FileUtils::get()->setDownloadPath(dl);
  auto* forever = dynamic_cast<eng::RepeatForever*>(CAnimateFactory::getAnimateByName("looped"));
  ASSERT_NE(forever, nullptr);
  auto* animate = dynamic_cast<eng::Animate*>(forever->inner());
  ASSERT_NE(animate, nullptr);
  // The texture follows its sheet: it is taken from the download folder too, not from the packaged
  // image of the same name.
  EXPECT_EQ(animate->animation()->frames()[0]->texture()->path(), dl + "animates/fx.png");
  EXPECT_TRUE(animtest::hasSheet(dl + "animates/fx.plist"));
  // The downloaded sheet replaces the packaged one; the two are not loaded side by side.
  EXPECT_FALSE(animtest::hasSheet(fxSheet()));
}

TEST_F(AnimationCacheTest, ReleaseForgetsTheAnimationAndUnloadsItsSheetButNotTheSharedOnes) {
  ASSERT_NE(CAnimateFactory::getAnimateByName("digits"), nullptr);
  ASSERT_NE(CAnimateFactory::getAnimateByName("homefx"), nullptr);
  const std::string home = packaged() + "ccbi/home.plist";
  ASSERT_TRUE(animtest::hasSheet(home));

  // Removes the cache entry and the sheet behind it, so the sheet's other frames become unknown as
  // well.
  CAnimateFactory::release("digits");
  EXPECT_EQ(CAnimateFactory::m_animations.count("digits"), 0u);
  EXPECT_FALSE(animtest::hasSheet(fxSheet()));
  EXPECT_FALSE(eng::FrameCache::get()->hasFrame("num01.png"));

  // Here only the animation is forgotten. Its sheet, home.plist, is shared with other users, who
  // would lose their frames if it were unloaded.
  CAnimateFactory::release("homefx");
  EXPECT_EQ(CAnimateFactory::m_animations.count("homefx"), 0u);
  EXPECT_TRUE(animtest::hasSheet(home));
  EXPECT_TRUE(eng::FrameCache::get()->hasFrame("homeglow.png"));

  CAnimateFactory::release("nosuchrow");  // no row: nothing happens
  // Built again after the release: the sheet is loaded again.
  EXPECT_EQ(animtest::frameNames(CAnimateFactory::getAnimateByName("digits")).size(), 4u);
  EXPECT_TRUE(animtest::hasSheet(fxSheet()));
}

TEST_F(AnimationCacheTest, UnsafeRowsAreRefused) {
  const struct {
    const char* row;
    const char* logged;
  } cases[] = {
      {"badformat", "refused frame format num%s"},       // would read a text never passed
      {"badsheet", "refused resource name ../outside"},  // a sheet outside the resources
      {"huge", "100000 frames"},                         // a frame list beyond any sheet
  };
  for (const auto& c : cases) {
    // Captured anew for each row, so a message from an earlier case cannot satisfy this one.
    eng::LogCapture log;
    EXPECT_EQ(CAnimateFactory::getAnimateByName(c.row), nullptr) << c.row;
    EXPECT_TRUE(log.contains(c.logged)) << c.row;
    EXPECT_EQ(CAnimateFactory::m_animations.count(c.row), 0u) << c.row;
  }
  // In "a%%%x" the first two signs are a literal percent and %x is the one conversion. "a%d%d%d"
  // has one conversion too many, and %1$d, %ld and %*d use a position, a length and a width taken
  // from an argument, which are all refused.
  const struct {
    const char* format;
    bool accepted;
  } formats[] = {{"a%02d", true},    {"a%d_%d", true}, {"a%%%x", true}, {"a%-3.2d", true},
                 {"a%d%d%d", false}, {"a%n", false},   {"a%*d", false}, {"a%1$d", false},
                 {"a%ld", false},    {"a%", false},    {"a%#x", false}, {"a%9999d", false}};
  // Only integer conversions, at most two, with short widths; the frames of these names do not
  // exist, so only the refusal tells the formats apart.
  for (const auto& f : formats) {
    eng::LogCapture log;
    // Each format gets its own cache name, so no case can be answered from another's entry.
    EXPECT_EQ(CAnimateFactory::createAnimateByPlist(std::string("fmt_") + f.format, "animates/fx", f.format, true, "",
                                                    1, 1, 0.1f),
              nullptr);
    EXPECT_EQ(log.contains("refused frame format"), !f.accepted) << f.format;
  }
}

TEST_F(AnimationCacheTest, EngineResetForgetsEveryAnimation) {
  ASSERT_NE(CAnimateFactory::getAnimateByName("digits"), nullptr);
  // Taken while the animation is cached. A lower count after the reset shows that objects were
  // really released and not merely dropped from the map.
  const long live = eng::Ref::liveCount();
  eng::resetEngine();
  EXPECT_TRUE(CAnimateFactory::m_animations.empty());
  EXPECT_LT(eng::Ref::liveCount(), live);
}

TEST_F(AnimationCacheTest, InterfaceSheetsLoadAndReleaseByGroup) {
  // Writes a sheet for each group with one frame named after it, so a frame lookup tells which
  // groups are loaded.
  for (const char* group : {"public", "loading", "login", "guide", "lottery"}) {
    const std::string base = packaged() + "ccbResources/" + group;
    ASSERT_TRUE(coretest::writeFile(
        base + ".plist", animtest::sheetJson(std::string(group) + ".png", {std::string(group) + "_bg.png"})));
  }
  CUITextureFactory::load(CUITextureFactory::RES_LOGIN);
  CUITextureFactory::load(CUITextureFactory::RES_LOTTERY);
  // An unknown number is ignored, which the count of exactly two sheets below confirms; -1 is
  // treated the same way on release.
  CUITextureFactory::load(5);  // no such group
  EXPECT_TRUE(eng::FrameCache::get()->hasFrame("login_bg.png"));
  EXPECT_TRUE(eng::FrameCache::get()->hasFrame("lottery_bg.png"));
  EXPECT_EQ(eng::FrameCache::get()->loadedSheets().size(), 2u);

  // Releasing a group removes the very sheet that loading it added.
  CUITextureFactory::release(CUITextureFactory::RES_LOGIN);
  EXPECT_FALSE(eng::FrameCache::get()->hasFrame("login_bg.png"));
  EXPECT_TRUE(eng::FrameCache::get()->hasFrame("lottery_bg.png"));
  CUITextureFactory::release(-1);

  const char* const names[] = {"ccbResources/public", "ccbResources/guide"};
  // Takes base paths without an extension and the number of entries. The same array goes to
  // releaseImg(), which undoes the load.
  CUITextureFactory::loadImg(names, 2);
  EXPECT_TRUE(eng::FrameCache::get()->hasFrame("public_bg.png"));
  EXPECT_TRUE(eng::FrameCache::get()->hasFrame("guide_bg.png"));
  CUITextureFactory::releaseImg(names, 2);
  EXPECT_FALSE(eng::FrameCache::get()->hasFrame("public_bg.png"));
  EXPECT_FALSE(eng::FrameCache::get()->hasFrame("guide_bg.png"));
  CUITextureFactory::loadProperty();
}
