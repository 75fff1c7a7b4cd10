/*
 * Tests how pictures travel from files to textures, frames and sprites. The fixture writes small
 * header-only pictures and JSON sheets into a temporary directory and points the file lookup at
 * it. The texture cache reads a size from each header, the frame cache cuts named frames out of
 * textures, and sprites show either a whole file or a frame. Both caches remember what they found
 * and what they missed, so the order of writing, asking and announcing a change matters in these
 * tests.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>

#include "Dump.h"
#include "Harness.h"
#include "eng/FileUtils.h"
#include "eng/FrameCache.h"
#include "eng/NinePatch.h"
#include "eng/SpriteNode.h"
#include "eng/Texture.h"

namespace {

using eng::Size;
using eng::test::Harness;

// Builds the start of a PNG: the signature, the IHDR length and name, then width and height in
// big-endian order. The explicit length of 16 is needed because the literal contains zero bytes,
// at which a plain C string would end.
std::string pngHeader(uint32_t w, uint32_t h) {
  std::string s("\x89PNG\r\n\x1a\n\0\0\0\x0dIHDR", 16);
  for (uint32_t v : {w, h}) {
    for (int shift = 24; shift >= 0; shift -= 8) s.push_back(static_cast<char>((v >> shift) & 0xFF));
  }
  // Five more bytes complete the 13-byte IHDR body after the two four-byte sizes. No checksum or
  // image data follows, so this is enough only for a reader that stops at the header.
  return s + std::string(5, '\0');
}

// Builds a JPEG with one application segment before the frame header, so a reader has to skip by
// segment length to reach the size. That first length is 4: its own two bytes and the "xx".
std::string jpegHeader(uint16_t w, uint16_t h) {
  std::string s("\xFF\xD8\xFF\xE0\x00\x04xx\xFF\xC0\x00\x0B\x08", 13);
  // A JPEG frame header stores height before width, each as two big-endian bytes; 300 becomes 01
  // 2C.
  for (uint16_t v : {h, w}) {
    s.push_back(static_cast<char>(v >> 8));
    s.push_back(static_cast<char>(v & 0xFF));
  }
  return s;
}

class PictureTest : public ::testing::Test {
protected:
  void SetUp() override {
    // mkdtemp replaces the six X characters in place, so the template must be a writable array.
    char tmpl[] = "/tmp/eng-pictures-XXXXXX";
    m_strRoot = std::string(mkdtemp(tmpl)) + "/";
    eng::FileUtils::get()->setPackagedRoot(m_strRoot);
    // A bare name such as "a.png" is then found as ccbi/a.png under the temporary root.
    eng::FileUtils::get()->setResourceDirectory("ccbi/");
  }
  void TearDown() override { std::filesystem::remove_all(m_strRoot); }
  // Creates the parent directories first, since opening a file for writing does not. Binary mode
  // keeps the header bytes exactly as built.
  void write(const std::string& rel, const std::string& content) {
    std::filesystem::create_directories(std::filesystem::path(m_strRoot + rel).parent_path());
    std::ofstream(m_strRoot + rel, std::ios::binary) << content;
  }

  Harness m_h;
  std::string m_strRoot;
};

TEST_F(PictureTest, TexturesReadTheirSizeFromTheHeaderAndAreSharedByPath) {
  write("ccbi/a.png", pngHeader(64, 32));
  write("ccbi/b.jpg", jpegHeader(300, 200));
  write("ccbi/c.bin", "not a picture");
  auto* tc = eng::TextureCache::get();
  eng::Texture* a = tc->addImage("a.png");
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a->contentSize(), Size(64, 32));
  EXPECT_EQ(tc->addImage("ccbi/a.png"), a);  // both path forms resolve to one file
  EXPECT_EQ(tc->addImage("b.jpg")->contentSize(), Size(300, 200));
  // A file that exists but has no known header still gives a texture, with a size of 16 x 16; only
  // a missing file gives null.
  EXPECT_EQ(tc->addImage("c.bin")->contentSize(), Size(16, 16));
  EXPECT_EQ(tc->addImage("missing.png"), nullptr);
  // Asked for again, so that the count below shows the failure is logged once.
  tc->addImage("missing.png");
  EXPECT_EQ(m_h.log().count("TextureCache: cannot read missing.png"), 1);
}

// Where a name was found, or that it was not, is kept: a file that appears later is not looked for
// until the files are said to have changed (the resource update says so for each file it names).
TEST_F(PictureTest, WhereANameWasFoundIsKeptUntilTheFilesChange) {
  write("ccbi/a.png", pngHeader(8, 8));
  eng::FileUtils::get()->setDownloadPath(m_strRoot + "download/");
  auto* tc = eng::TextureCache::get();
  eng::Texture* packaged = tc->addImage("a.png");
  ASSERT_NE(packaged, nullptr);
  EXPECT_EQ(tc->addImage("late.png"), nullptr);
  // From here both names exist in the download directory, yet the two lookups that follow still
  // get the earlier answers.
  write("download/a.png", pngHeader(16, 16));
  write("download/late.png", pngHeader(4, 4));
  EXPECT_EQ(tc->addImage("a.png"), packaged);
  EXPECT_EQ(tc->addImage("late.png"), nullptr);
  eng::FileUtils::get()->noteFilesChanged();
  ASSERT_NE(tc->addImage("a.png"), nullptr);
  // 16 x 16 is the downloaded file: once the lookup is fresh, it wins over the packaged one of 8 x
  // 8.
  EXPECT_EQ(tc->addImage("a.png")->contentSize(), Size(16, 16));
  ASSERT_NE(tc->addImage("late.png"), nullptr);
  EXPECT_EQ(tc->addImage("late.png")->contentSize(), Size(4, 4));
  EXPECT_EQ(m_h.log().count("TextureCache: cannot read late.png"), 1);
}

// A sprite shows the picture of the texture it was given last, and its dump names that file.
TEST_F(PictureTest, ANewTextureNamesTheFileTheSpriteShows) {
  // Both pictures have the same size, so only the file name can tell them apart.
  write("ccbi/castle.jpg", jpegHeader(480, 320));
  write("ccbi/volcano.jpg", jpegHeader(480, 320));
  eng::FrameCache::get()->addSyntheticSheet("s.plist", {{"a.png", {10, 20}}});
  eng::SpriteNode* s = eng::SpriteNode::createWithFile("castle.jpg");
  ASSERT_NE(s, nullptr);
  // The steps run in order on one sprite, each starting from the state the last one left. The
  // first changes nothing and checks the sprite as created.
  const struct {
    std::function<void()> change;
    std::string file;
    std::string dumped;
  } steps[] = {
      {[] {}, "castle.jpg", "file=castle.jpg"},
      {[s] { s->setTexture(eng::TextureCache::get()->addImage("volcano.jpg")); }, "volcano.jpg", "file=volcano.jpg"},
      {[s] { s->setTexture(s->texture()); }, "volcano.jpg", "file=volcano.jpg"},  // the same texture: no change
      {[s] { s->setDisplayFrame(eng::FrameCache::get()->frame("a.png")); }, "", "frame=a.png"},
      {[s] { s->setPictureFile("castle.jpg"); }, "castle.jpg", "file=castle.jpg"},
      {[s] { s->setTexture(eng::TextureCache::get()->placeholder()); }, "", ""},
  };
  for (const auto& step : steps) {
    step.change();
    EXPECT_EQ(s->fileName(), step.file);
    const std::string line = eng::test::dumpLine(s);
    if (!step.dumped.empty()) {
      EXPECT_NE(line.find(step.dumped), std::string::npos) << line;
    }
    // The old name must be gone from the dump as soon as another picture is shown, and must return
    // when castle.jpg does.
    EXPECT_EQ(line.find("castle") != std::string::npos, step.file == "castle.jpg") << line;
  }
}

TEST_F(PictureTest, UnusedTexturesAreRemovedAndCounted) {
  write("ccbi/a.png", pngHeader(8, 8));
  write("ccbi/b.png", pngHeader(8, 8));
  auto* tc = eng::TextureCache::get();
  eng::SpriteNode* s = eng::SpriteNode::createWithFile("a.png");
  // Keeps the sprite, and through it the texture of a.png, in use during the sweep. b.png is held
  // by nothing in the test, so it is the one removed.
  s->retain();
  tc->addImage("b.png");
  EXPECT_EQ(tc->removeUnusedTextures(), 1);
  EXPECT_EQ(tc->removedCount(), 1);
  EXPECT_TRUE(m_h.log().contains("TextureCache: removed 1 unused textures"));
  EXPECT_NE(tc->textureFor("a.png"), nullptr);
  // textureFor only looks into the cache: b.png is still on disk, but it is not loaded again.
  EXPECT_EQ(tc->textureFor("b.png"), nullptr);
  s->release();
}

class Loader : public eng::Node {
public:
  // Stores null results too, so a failed load takes its place in the list.
  void loadedCallback(eng::Ref* t) { m_vecGot.push_back(t); }
  std::vector<eng::Ref*> m_vecGot;
};

TEST_F(PictureTest, AsyncLoadsCompleteInTheNextFramesSystemPhase) {
  write("ccbi/battle.png", pngHeader(512, 512));
  // Created with new, so the test owns this reference and gives it back with the release at the
  // end.
  auto* l = new Loader();
  l->init();
  eng::TextureCache::get()->addImageAsync("ccbi/battle.png", l, ENG_SEL(Loader::loadedCallback));
  eng::TextureCache::get()->addImageAsync("nothing.png", l, ENG_SEL(Loader::loadedCallback));
  // Nothing is delivered from inside addImageAsync, not even for the file that does not exist.
  EXPECT_TRUE(l->m_vecGot.empty());
  EXPECT_EQ(eng::TextureCache::get()->asyncRequests().size(), 2u);
  m_h.step();
  ASSERT_EQ(l->m_vecGot.size(), 2u);
  EXPECT_NE(l->m_vecGot[0], nullptr);
  // A failed load still calls back, with null, so the requester learns that it has ended.
  EXPECT_EQ(l->m_vecGot[1], nullptr);
  l->release();
}

TEST_F(PictureTest, SheetsAddFramesAndRemovalKeepsLaterReplacements) {
  write("ccbi/home.png", pngHeader(256, 256));
  write("ccbi/home.plist", R"({"texture": "home.png", "frames": {
      "btn_go.png": {"rect": [0, 0, 64, 32], "rotated": true, "offset": [1, 2], "original": [70, 40]},
      "bg.png": {"rect": [64, 0, 100, 100]}}})");
  write("ccbi/more.plist", R"({"texture": "none.png", "frames": {"bg.png": {"rect": [0, 0, 5, 5]}}})");
  auto* fc = eng::FrameCache::get();
  fc->addSheet("home.plist");
  fc->addSheet("ccbi/home.plist");  // the same sheet: nothing more
  eng::PictureFrame* go = fc->frame("btn_go.png");
  EXPECT_TRUE(go->isRotated());
  // The original size is the untrimmed 70 x 40, not the 64 x 32 of the rect in the sheet.
  EXPECT_EQ(go->originalSize(), Size(70, 40));
  EXPECT_EQ(go->offset(), eng::Point(1, 2));
  EXPECT_EQ(go->texture()->contentSize(), Size(256, 256));
  fc->addSheet("more.plist");  // a missing texture: placeholder texture, frames still added
  EXPECT_TRUE(fc->frame("bg.png")->texture()->isPlaceholder());
  EXPECT_EQ(fc->loadedSheets().size(), 2u);
  // Removes only the frames that still belong to this sheet. bg.png was taken over by more.plist,
  // so it stays.
  fc->removeSheet("home.plist");
  EXPECT_FALSE(fc->hasFrame("btn_go.png"));
  EXPECT_TRUE(fc->hasFrame("bg.png"));  // replaced by the later sheet
  fc->removeSheetsExcept({"ccbi/more.plist"});
  EXPECT_TRUE(fc->hasFrame("bg.png"));
  // With an empty list no sheet is kept, so the last frame goes as well.
  fc->removeSheetsExcept({});
  EXPECT_FALSE(fc->hasFrame("bg.png"));
}

TEST_F(PictureTest, BadAndMissingSheetsAddNothing) {
  // One negative width is enough to reject the sheet; its frame is not added.
  write("ccbi/bad.plist", R"({"texture": "x.png", "frames": {"a.png": {"rect": [0, 0, -4, 4]}}})");
  write("ccbi/junk.plist", "{ not json");
  auto* fc = eng::FrameCache::get();
  fc->addSheet("bad.plist");
  fc->addSheet("junk.plist");
  fc->addSheet("absent.plist");
  EXPECT_TRUE(fc->loadedSheets().empty());
  EXPECT_EQ(fc->frameCount(), 0u);
  EXPECT_TRUE(m_h.log().contains("FrameCache: cannot read sheet absent.plist"));
}

TEST_F(PictureTest, MissingArtGivesPlaceholdersOrNullWhenTheyAreOff) {
  eng::SpriteNode* s = eng::SpriteNode::createWithFrameName("nope.png");
  ASSERT_NE(s, nullptr);
  EXPECT_TRUE(s->isPlaceholder());
  EXPECT_EQ(s->getContentSize(), Size(16, 16));
  // The placeholder keeps the name that was asked for, which shows what art is missing.
  EXPECT_EQ(s->displayFrameName(), "nope.png");
  // A second request for the same name adds neither a log line nor another entry to
  // missingFrames().
  eng::FrameCache::get()->frame("nope.png");
  EXPECT_EQ(m_h.log().count("FrameCache: no frame nope.png, using a placeholder"), 1);
  EXPECT_EQ(eng::FrameCache::get()->missingFrames(), std::vector<std::string>({"nope.png"}));
  eng::SpriteNode* f = eng::SpriteNode::createWithFile("pics/none.png");
  ASSERT_NE(f, nullptr);
  EXPECT_TRUE(f->isPlaceholder());
  EXPECT_EQ(f->fileName(), "pics/none.png");
  EXPECT_TRUE(eng::NinePatch::create("none9.png")->isPlaceholder());
  m_h.setPlaceholders(false);
  // This name already had a placeholder above, so the switch also applies to names asked for
  // before.
  EXPECT_EQ(eng::SpriteNode::createWithFrameName("nope.png"), nullptr);
  EXPECT_EQ(eng::SpriteNode::createWithFile("pics/none.png"), nullptr);
}

TEST_F(PictureTest, DisplayFrameSetsTextureRectAndUntrimmedSize) {
  eng::FrameCache::get()->addSyntheticSheet("s.plist", {{"a.png", {10, 20}}, {"b.png", {30, 40}}});
  eng::SpriteNode* s = eng::SpriteNode::createWithFrameName("a.png");
  eng::PictureFrame* b = eng::FrameCache::get()->frame("b.png");
  s->setDisplayFrame(b);
  EXPECT_TRUE(s->isFrameDisplayed(b));
  // Setting the frame replaces the size of 10 x 20 that came from a.png.
  EXPECT_EQ(s->getContentSize(), Size(30, 40));
  s->setTextureRect(eng::Rect(0, 0, 5, 6));
  EXPECT_EQ(s->getContentSize(), Size(5, 6));
  s->setFlipX(true);
  // The call sets the flag rather than toggling it, so repeating it keeps the flip.
  s->setFlipX(true);
  EXPECT_TRUE(s->isFlipX());
  eng::Quad q = s->quad();
  // The top right corner stays at the rect's 5 x 6 although the sprite is flipped, so flipping
  // does not move the corner positions.
  EXPECT_EQ(q.tr.x, 5);
  EXPECT_EQ(q.tr.y, 6);
  EXPECT_EQ(q.bl.a, 255);
}

}  // namespace
