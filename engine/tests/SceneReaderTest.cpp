/*
 * Scene files are read through two fixtures, one using the sample screen from the test data and
 * one writing small documents to a temporary folder. The first checks hook order, bound members,
 * properties and timelines; the second checks that a bad document returns null, logs its reason
 * and leaves the journal empty. Both get their loaders from sampleLibrary, and the hooks write to
 * one process-wide journal, so SetUp clears it. Readers are autoreleased, so anything needed from
 * one must be fetched before the next frame is stepped.
 */
#include "eng/SceneReader.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "EngineTestUtil.h"
#include "Harness.h"
#include "SampleScreen.h"
#include "eng/FileUtils.h"
#include "eng/FrameCache.h"
#include "eng/MessageBox.h"
#include "eng/SpriteNode.h"
#include "eng/Timeline.h"

namespace {

using eng::test::Harness;
using sample::CSampleLayer;
using sample::CSamplePanel;

// The opener: the owner of the read, with a hook of its own.
class Opener : public eng::Node, public eng::MemberAssigner {
public:
  // Returning true tells the reader that the member was taken, even though the node is not stored.
  // That is why m_pOwned is missing from the unbound list.
  bool onAssignCCBMemberVariable(eng::Ref*, const char* name, eng::Node*) override {
    sample::journal().push_back(std::string("assign Opener ") + name);
    return std::string(name) == "m_pOwned";
  }
};

eng::test::HarnessOptions dataOptions() {
  eng::test::HarnessOptions o;
  o.resources = ENG_TEST_DATA;
  return o;
}

class SceneReaderTest : public ::testing::Test {
protected:
  // The harness is a member, so the engine is already up when this runs. With ccbi/ as resource
  // directory, both "ccbi/CSampleLayer.ccbi" and the bare file name are found.
  void SetUp() override {
    sample::journal().clear();
    eng::FileUtils::get()->setResourceDirectory("ccbi/");
    m_pOpener = new Opener();
    m_pOpener->init();
  }
  // Gives back the reference that new created in SetUp. TearDown runs before the fixture's members
  // are destroyed, so the engine still exists here.
  void TearDown() override { m_pOpener->release(); }
  // Through keep a test gets the reader itself, to look at unbound() or the timeline manager. It
  // is a borrowed pointer to an autoreleased object and must not be used after a step.
  eng::Node* read(const std::string& path, eng::SceneReader** keep = nullptr) {
    auto* r = new eng::SceneReader(sample::sampleLibrary());
    r->autorelease();
    if (keep) *keep = r;
    return r->read(path, m_pOpener);
  }

  Harness m_h{dataOptions()};
  Opener* m_pOpener = nullptr;
};

TEST_F(SceneReaderTest, HooksRunInDocumentOrderWithTheRightTargetsThenNodeLoadedPostOrder) {
  eng::SceneReader* r = nullptr;
  eng::Node* root = read("ccbi/CSampleLayer.ccbi", &r);
  ASSERT_NE(root, nullptr);
  // A node is assigned before its own callback is resolved, and a parent before its children:
  // m_pPanel comes before the title inside that panel. The loaded lines come last and run the
  // other way, both panels before the layer. There is no enter line because reading does not put
  // the screen into a running scene.
  const std::vector<std::string> expected = {
      "assign CSampleLayer m_pTitle",       "assign CSampleLayer m_pMenu",
      "assign CSampleLayer m_pMiiMusic",    "resolve CSampleLayer musicCallback",
      "resolve CSampleLayer closeCallback", "resolve CSampleLayer shareCallback",
      "assign CSampleLayer m_pPanel",       "assign CSamplePanel m_pTitle",
      "assign CSampleLayer m_pRootLabel",   "assign CSampleLayer m_pSubPanel",
      "assign CSamplePanel m_pTitle",       "assign Opener m_pOwned",
      "assign CSampleLayer m_pMenuWrong",   "loaded CSamplePanel",
      "loaded CSamplePanel",                "loaded CSampleLayer",
  };
  EXPECT_EQ(sample::journal(), expected);
  auto* screen = dynamic_cast<CSampleLayer*>(root);
  ASSERT_NE(screen, nullptr);
  EXPECT_EQ(screen->m_pTitle->getString(), "Settings");
  // Both panels have a member called m_pTitle. The different texts, "inner" here and "sub" below,
  // show that each assignment reached its own panel.
  EXPECT_EQ(screen->m_pPanel->m_pTitle->getString(), "inner");
  EXPECT_EQ(screen->m_pRootLabel->getString(), "for root");
  ASSERT_NE(screen->m_pSubPanel, nullptr);
  EXPECT_EQ(screen->m_pSubPanel->m_pTitle->getString(), "sub");
  // The node named for this member is not a Menu, so the pointer stays null and the layer's hook
  // raises the single message box checked below.
  EXPECT_EQ(screen->m_pMenuWrong, nullptr);
  ASSERT_EQ(eng::messageBoxes().size(), 1u);
  EXPECT_EQ(eng::messageBoxes()[0].title, "Assert error");
}

TEST_F(SceneReaderTest, WhatNobodyTakesIsReportedAndKeptOnTheNode) {
  eng::SceneReader* r = nullptr;
  auto* screen = dynamic_cast<CSampleLayer*>(read("CSampleLayer.ccbi", &r));  // the bare form is found too
  ASSERT_NE(screen, nullptr);
  // One callback and one member are left over, in document order. m_pOwned is not among them
  // because the opener took it.
  ASSERT_EQ(r->unbound().size(), 2u);
  EXPECT_EQ(r->unbound()[0].what, "callback");
  EXPECT_EQ(r->unbound()[0].name, "shareCallback");
  // The path counts from zero, so this is the third child of the root's third child.
  EXPECT_EQ(r->unbound()[0].nodePath, "root/children[2]/children[2]");
  EXPECT_EQ(r->unbound()[1].what, "member");
  EXPECT_EQ(r->unbound()[1].targetClass, "sample::CSampleLayer");
  EXPECT_TRUE(m_h.log().contains("SceneReader: CSampleLayer.ccbi: member m_pMenuWrong not bound (target sample::CSampleLayer)"));
  auto* share = dynamic_cast<eng::MenuItem*>(screen->m_pMenu->getChildren()[2]);
  ASSERT_NE(share, nullptr);
  EXPECT_TRUE(share->isCallbackUnresolved());
  // An unresolved item keeps the plain name from the scene file, while a resolved one carries the
  // handler's name with its class, as the next check shows.
  EXPECT_EQ(share->callbackName(), "shareCallback");
  EXPECT_EQ(screen->m_pMiiMusic->callbackName(), "CSampleLayer::musicCallback");
  // Activating an item without a handler must be harmless: the counter stays 0, whereas the music
  // button's goes to 1.
  share->activate();
  EXPECT_EQ(screen->m_iShare, 0);
  screen->m_pMiiMusic->activate();
  EXPECT_EQ(screen->m_iMusic, 1);
}

TEST_F(SceneReaderTest, PropertiesSubFilesAndTheirOverrides) {
  auto* screen = dynamic_cast<CSampleLayer*>(read("ccbi/CSampleLayer.ccbi"));
  ASSERT_NE(screen, nullptr);
  const auto& kids = screen->getChildren();
  EXPECT_EQ(kids[0]->getTag(), -1);
  EXPECT_EQ(kids[0]->className(), "Label");  // z -1 sorts first
  auto* sprite = dynamic_cast<eng::SpriteNode*>(kids[1]);
  ASSERT_NE(sprite, nullptr);
  EXPECT_EQ(sprite->getContentSize(), eng::Size(300, 220));  // size wins over the frame's
  EXPECT_EQ(sprite->displayFrameName(), "set_bg.png");
  EXPECT_TRUE(eng::FrameCache::get()->hasFrame("set_bg.png"));  // the sheet was loaded for it
  EXPECT_TRUE(sprite->isPlaceholder());                           // its texture file is not there
  EXPECT_EQ(sprite->fileId(), "panel");
  EXPECT_EQ(screen->m_pTitle->getColor(), eng::Color3B::BLACK);
  EXPECT_EQ(screen->m_pSubPanel->getTag(), 42);  // the SubFile's tag wins over the root's 5
  EXPECT_EQ(screen->m_pSubPanel->getPosition(), eng::Point(100, 0));
  EXPECT_EQ(screen->m_pSubPanel->sourceFile(), "CSamplePanel.ccbi");
  EXPECT_EQ(screen->m_pSubPanel->memberName(), "m_pSubPanel");
  EXPECT_EQ(screen->m_pMenu->getChildByTag(7)->getContentSize(), eng::Size(30, 30));
  // This is the same third button whose callback is unresolved in the test above; it is also
  // loaded hidden.
  EXPECT_FALSE(screen->m_pMenu->getChildren()[2]->isVisible());
}

TEST_F(SceneReaderTest, AutoPlayRunsAfterTheRootEntersAndTimelinesChainWithNext) {
  eng::SceneReader* r = nullptr;
  auto* screen = dynamic_cast<CSampleLayer*>(read("ccbi/CSampleLayer.ccbi", &r));
  ASSERT_NE(screen, nullptr);
  eng::Node* panel = screen->getChildren()[1];
  eng::TimelineManager* main = r->timelineManager();  // the reader dies with this frame
  ASSERT_EQ(main, eng::TimelineManager::forRoot(screen));
  // The automatic timeline is entered in the history during the read, although its actions have
  // not yet touched the panel.
  EXPECT_EQ(main->history().size(), 1u);
  EXPECT_EQ(panel->getScale(), 1.0f);
  // The screen is in no scene yet, so the frames stepped next could release it. The guard holds a
  // reference until the test ends.
  eng::RefGuard keep(screen);
  m_h.step(3);
  EXPECT_EQ(panel->getScale(), 1.0f);  // paused: the root is not running yet
  eng::Director::get()->runWithScene(engtest::sceneWith(screen));
  m_h.step();
  EXPECT_LT(panel->getScale(), 0.9f);  // 0.8 at once, then growing
  m_h.step(12);
  EXPECT_EQ(panel->getScale(), 1.0f);

  // A sub-file has a manager of its own, found through the root node of that sub-file. Running a
  // timeline on it does not go through the main screen's manager.
  eng::TimelineManager* sub = eng::TimelineManager::forRoot(screen->m_pSubPanel);
  ASSERT_NE(sub, nullptr);
  EXPECT_NE(sub, main);
  std::vector<std::string> done;
  // The callback writes to done by reference, so no frame may be stepped once done is out of
  // scope.
  sub->setCompletedCallback([&](const std::string& name) { done.push_back(name); });
  sub->runTimeline("blink");
  // After 30 frames, or 0.5 s, blink has finished with the opacity at 0 and has started back. Only
  // blink is reported as completed so far, as back is still running.
  m_h.step(30);
  EXPECT_EQ(screen->m_pSubPanel->m_pTitle->getOpacity(), 0);
  EXPECT_EQ(done, std::vector<std::string>({"blink"}));
  EXPECT_EQ(sub->runningTimeline(), "back");
  // Another 15 frames, or 0.25 s, finish back. It restores the opacity and leaves the panel at x
  // 105, 5 more than the 100 it was placed at.
  m_h.step(15);
  EXPECT_EQ(screen->m_pSubPanel->m_pTitle->getOpacity(), 255);
  EXPECT_EQ(screen->m_pSubPanel->getPositionX(), 105);
  EXPECT_EQ(done, std::vector<std::string>({"blink", "back"}));
  sub->runTimeline("nothing");
  EXPECT_TRUE(m_h.log().contains("TimelineManager: no timeline nothing"));
  // The chained timeline counts as well: blink, back, then the unknown name, which is recorded
  // with found set to false.
  ASSERT_EQ(sub->history().size(), 3u);
  EXPECT_FALSE(sub->history()[2].found);
}

// content is a std::string because many documents are assembled at run time. logged needs to be
// only a part of the expected log line.
struct BadCase {
  const char* name;
  std::string content;
  const char* logged;
};

class BadFiles : public ::testing::Test {
protected:
  void SetUp() override {
    // mkdtemp replaces the X characters in place, so the template must be a writable array and not
    // a pointer to a literal. The slash is added because write joins paths by plain appending.
    char tmpl[] = "/tmp/eng-scenes-XXXXXX";
    m_strRoot = std::string(mkdtemp(tmpl)) + "/";
    eng::FileUtils::get()->setPackagedRoot(m_strRoot);
    eng::FileUtils::get()->setNotifyMissingFiles(false);
    sample::journal().clear();
  }
  void TearDown() override { std::filesystem::remove_all(m_strRoot); }
  // Replaces an earlier file of the same name. The temporary stream closes at the end of the
  // statement, so the content is complete before the next read. It does not create folders, so a
  // subfolder must exist first.
  void write(const std::string& rel, const std::string& content) {
    std::ofstream(m_strRoot + rel) << content;
  }
  // Unlike the other fixture's read, this one passes no owner. Without a library argument it makes
  // a fresh one for the read.
  eng::Node* read(const std::string& rel, eng::NodeLoaderLibrary* lib = nullptr) {
    auto* r = new eng::SceneReader(lib ? lib : sample::sampleLibrary());
    r->autorelease();
    return r->read(rel);
  }
  static std::string doc(const std::string& root) { return R"({"format": 1, "root": )" + root + "}"; }
  // Each file is refused before any hook runs, with its log line.
  template <size_t N>
  void expectRefused(const BadCase (&cases)[N]) {
    // The log is cleared for each case so that an earlier message cannot satisfy a later one. The
    // journal is not cleared, so a single hook call would also show up in the cases after it.
    for (const BadCase& c : cases) {
      write("x.ccbi", c.content);
      m_h.log().clear();
      EXPECT_EQ(read("x.ccbi"), nullptr) << c.name;
      EXPECT_TRUE(m_h.log().contains(c.logged)) << c.name;
      EXPECT_TRUE(sample::journal().empty()) << c.name;
    }
  }

  Harness m_h;
  std::string m_strRoot;
};

TEST_F(BadFiles, ABadDocumentBuildsNothingAndCallsNoHook) {
  const std::string screen = R"({"kind": "Layer", "class": "CSampleLayer", "children": [%s]})";
  auto in = [&](const std::string& child) {
    std::string s = screen;
    // The mark is replaced by hand, not by a printf call; 2 is its length. child may hold several
    // nodes separated by commas, as in the first case, where the second one is at fault and the
    // path says children[1].
    return doc(s.replace(s.find("%s"), 2, child));
  };
  // Cases with timelines replace the opening brace of a finished document: {"format": 1, ...}
  // becomes {"timelines": {...},"format": 1, ...}. Where a node names m_pTitle, a hook that ran
  // too early would leave a journal line and fail the case.
  const BadCase cases[] = {
      {"unknown kind", in(R"({"kind": "Label"}, {"kind": "Button"})"), "x.ccbi: root/children[1]: unknown kind 'Button'"},
      {"unregistered class", in(R"({"kind": "Layer", "class": "CNope", "member": "m_pTitle"})"),
       "no loader for class 'CNope'"},
      {"wrong value type", in(R"({"kind": "Label", "text": 5, "member": "m_pTitle"})"), "'text' has the wrong type"},
      {"duplicate id", in(R"({"kind": "Node", "id": "a"}, {"kind": "Node", "id": "a"})"), "duplicate id 'a'"},
      {"bad format", R"({"format": 2, "root": {"kind": "Node"}})", "format must be 1"},
      {"not json", "{ \"format\": 1, ", "not a scene document"},
      {"timeline node", doc(R"({"kind": "Node"})").replace(0, 1, R"({"timelines": {"t": {"tracks": [{"node": "q", "action": {"type": "show"}}]}},)"),
       "unknown node id 'q'"},
      {"bad action", doc(R"({"kind": "Node", "id": "n"})").replace(0, 1, R"({"timelines": {"t": {"tracks": [{"node": "n", "action": {"type": "warp"}}]}},)"),
       "unknown action type 'warp'"},
  };
  expectRefused(cases);
  EXPECT_EQ(read("absent.ccbi"), nullptr);
  EXPECT_TRUE(m_h.log().contains("SceneReader: cannot read absent.ccbi"));
}

TEST_F(BadFiles, SubFileCyclesAndDepthAreRefused) {
  // a includes b, and b includes a again from a child, so the cycle is found through a second file
  // and below its root.
  write("a.ccbi", doc(R"({"kind": "SubFile", "file": "b.ccbi"})"));
  write("b.ccbi", doc(R"({"kind": "Node", "children": [{"kind": "SubFile", "file": "a.ccbi"}]})"));
  EXPECT_EQ(read("a.ccbi"), nullptr);
  EXPECT_TRUE(m_h.log().contains("includes itself"));
  // Builds a chain from d0 to d10, where the last file is a plain node. Starting at d0 there are
  // ten levels below the first file, which is too many; starting at d2 there are eight, from d3 to
  // d10, which is the limit.
  for (int i = 0; i < 10; ++i) {
    write("d" + std::to_string(i) + ".ccbi", doc(R"({"kind": "SubFile", "file": "d)" + std::to_string(i + 1) + R"(.ccbi"})"));
  }
  write("d10.ccbi", doc(R"({"kind": "Node"})"));
  EXPECT_EQ(read("d0.ccbi"), nullptr);
  EXPECT_TRUE(m_h.log().contains("nest deeper than 8"));
  EXPECT_NE(read("d2.ccbi"), nullptr);  // 8 levels of sub-files are fine
}

// Files that used to end the process, hang its first frame or reach outside the resource folders.
TEST_F(BadFiles, HostileFilesAreRefusedWholeNamingTheFileAndTheKey) {
  // Puts extra keys into a plain root node, so that a case spells out only the key it tests.
  auto node = [&](const std::string& keys) { return doc(R"({"kind": "Node", )" + keys + "}"); };
  // Several values are valid JSON and fail only on range: 1e300 fits a double but not a float. The
  // two repeats multiply to 1000000 x 1000000 runs, so the limit applies to the product of the
  // nest and not to one repeat. The path ccbi/../../x.ccbi goes down one folder and up two, ending
  // above its start.
  const BadCase cases[] = {
      {"colour of 1e10", R"({"format":1,"root":{"kind":"Node","color":[1e10,0,0]}})",
       "x.ccbi: root: 'color' must be three numbers of 0-255"},
      {"callback name not a text on a plain node", R"({"format":1,"root":{"kind":"Node","callback":{"name":[1]}}})",
       "x.ccbi: root: 'callback' has the wrong type"},
      // Checked as the key of a layer, which the class makes, not as one of the declared kind.
      {"key of the real class", R"({"format":1,"root":{"kind":"Node","class":"CSampleLayer","touchEnabled":[1]}})",
       "x.ccbi: root: 'touchEnabled' has the wrong type"},
      {"repeat of repeats", R"({"format":1,"root":{"kind":"Node","id":"r","children":[{"kind":"Node","id":"n"}]},)"
                            R"("timelines":{"t":{"tracks":[{"node":"n","action":{"type":"repeat","times":1000000,)"
                            R"("action":{"type":"repeat","times":1000000,"action":{"type":"show"}}}}]}},"autoPlay":"t"})",
       "x.ccbi: timeline t: repeats nest to more than 1000000 runs"},
      {"number beyond a float", node(R"("pos": [1e300, 0])"), "x.ccbi: root: 'pos' has the wrong type"},
      {"long action", node(R"("id": "n")").replace(0, 1, R"({"timelines": {"t": {"tracks": [{"node": "n", "action": {"type": "delay", "d": 1e12}}]}},)"),
       "delay: 'd' must be a number of at most 1000000"},
      {"absolute sub-file", node(R"("children": [{"kind": "SubFile", "file": "/etc/passwd"}])"),
       "x.ccbi: root/children[0]: 'file' names a path outside the resource folders"},
      {"climbing sub-file", node(R"("children": [{"kind": "SubFile", "file": "ccbi/../../x.ccbi"}])"),
       "'file' names a path outside the resource folders"},
      {"climbing sheet", doc(R"({"kind": "Sprite", "frame": "a.png", "sheet": "../a.plist"})"),
       "'sheet' names a path outside the resource folders"},
      {"absolute picture", doc(R"({"kind": "MenuItemImage", "normal": {"file": "/etc/x.png"}})"),
       "'normal' has the wrong type"},
      {"climbing font", doc(R"({"kind": "BitmapLabel", "fnt": "../f.fnt"})"), "'fnt' names a path outside"},
      {"climbing sheet of frames", node(R"("id": "n")").replace(0, 1, R"({"timelines": {"t": {"tracks": [{"node": "n", "action": {"type": "frames", "delay": 0.1, "frames": ["a"], "sheet": "/a.plist"}}]}},)"),
       "'sheet' must name a path inside the resource folders"},
  };
  expectRefused(cases);
}

TEST_F(BadFiles, OneReadBuildsAtMostAHundredThousandNodes) {
  // Each file names the next forty times: 2.6 million nodes from a few kilobytes.
  std::filesystem::create_directories(m_strRoot + "ccbi");
  // Makes a node with forty copies of child; the comma is left out before the first. The sub-files
  // nest only three deep, so the depth limit plays no part here.
  auto fanOut = [](const std::string& child) {
    std::string children;
    for (int i = 0; i < 40; ++i) children += (i ? "," : "") + child;
    return R"({"format":1,"root":{"kind":"Node","children":[)" + children + "]}}";
  };
  write("main.ccbi", fanOut(R"({"kind":"SubFile","file":"ccbi/f1.ccbi"})"));
  write("ccbi/f1.ccbi", fanOut(R"({"kind":"SubFile","file":"ccbi/f2.ccbi"})"));
  write("ccbi/f2.ccbi", fanOut(R"({"kind":"SubFile","file":"ccbi/f3.ccbi"})"));
  write("ccbi/f3.ccbi", fanOut(R"({"kind":"Node"})"));
  EXPECT_EQ(read("main.ccbi"), nullptr);
  // A sub-file counts as the nodes it brings in. f2 builds 1 + 40 + 1600 = 1641 nodes and f1
  // builds 1 + 40 x 1641 = 65641. The first f1 fits under the limit and the second goes past it,
  // hence children[1].
  EXPECT_TRUE(m_h.log().contains("main.ccbi: root/children[1]: the file builds more than 100000 nodes"));
  eng::Node* f2 = read("ccbi/f2.ccbi");  // 1 641 nodes
  ASSERT_NE(f2, nullptr);
  EXPECT_EQ(f2->childrenCount(), 40u);
}

TEST_F(BadFiles, ASheetWhoseTextureLeavesTheResourceFoldersAddsNothing) {
  // The frame entry is well formed, so the texture path is the only ground for refusal. The sheet
  // is dropped whole, and its frame is not registered either.
  write("s.plist", R"({"texture": "../../etc/s.png", "frames": {"s.png": {"rect": [0, 0, 4, 4]}}})");
  eng::FrameCache::get()->addSheet("s.plist");
  EXPECT_FALSE(eng::FrameCache::get()->hasFrame("s.png"));
  EXPECT_TRUE(m_h.log().contains("FrameCache: bad sheet s.plist: texture ../../etc/s.png leaves the resource folders"));
}

TEST_F(BadFiles, ALoaderThatMakesTheWrongKindFailsBeforeAnyHook) {
  eng::NodeLoaderLibrary* lib = sample::sampleLibrary();
  // The file declares a Sprite, but the loader registered for the class creates a layer. The
  // member name is there so that a hook call would show in the journal.
  write("w.ccbi", doc(R"({"kind": "Sprite", "class": "CSampleLayer", "member": "m_pTitle"})"));
  EXPECT_EQ(read("w.ccbi", lib), nullptr);
  EXPECT_TRUE(m_h.log().contains("made a sample::CSampleLayer, not a Sprite"));
  EXPECT_TRUE(sample::journal().empty());
  // A contrast to the refusals: this key is logged and skipped, and the node is still built.
  write("u.ccbi", doc(R"({"kind": "Node", "bogus": 1})"));
  EXPECT_NE(read("u.ccbi"), nullptr);  // unknown keys only warn
  EXPECT_TRUE(m_h.log().contains("unknown key 'bogus' ignored"));
}

}  // namespace
