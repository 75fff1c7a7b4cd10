// The headless runner, in-process, on a virtual clock: scripts in a temporary file, output read
// back from a string stream.
#include "Runner.h"

#include <gtest/gtest.h>

#include <csignal>
#include <sstream>
#include <string>
#include <vector>

#include "SvcTempDir.h"
#include "eng/Application.h"
#include "eng/Director.h"
#include "eng/EditBox.h"
#include "eng/Layer.h"
#include "eng/Log.h"
#include "eng/Menu.h"
#include "eng/MessageBox.h"
#include "eng/NinePatch.h"
#include "eng/Scene.h"
#include "eng/Touch.h"

// Screens of a small game, outside the engine's namespace so that they count as game screens.
class CRunnerFirstLayer : public eng::Layer {
public:
  ENG_CREATE_FUNC(CRunnerFirstLayer)
  bool init() override {
    if (!Layer::init()) return false;
    setKeypadEnabled(true);
    setTouchEnabled(true);
    scheduleOnce(ENG_SEL(CRunnerFirstLayer::cfNext), 0.5f);
    return true;
  }
  bool ccTouchBegan(eng::Touch* t) override { return note("began", t); }
  void ccTouchMoved(eng::Touch* t) override { note("moved", t); }
  void ccTouchEnded(eng::Touch* t) override { note("ended", t); }
  bool note(const char* phase, eng::Touch* t) {
    eng::log("touch %s %g,%g", phase, static_cast<double>(t->getLocation().x), static_cast<double>(t->getLocation().y));
    return true;
  }
  void cfNext(float) {
    eng::Scene* s = eng::Scene::create();
    s->addChild(CRunnerSecondLayerMaker());
    eng::Director::get()->replaceScene(s);
  }
  void keyBackClicked() override { eng::Director::get()->end(); }
  static eng::Node* (*CRunnerSecondLayerMaker)();
};
eng::Node* (*CRunnerFirstLayer::CRunnerSecondLayerMaker)() = nullptr;

class CRunnerSecondLayer : public eng::Layer {
public:
  ENG_CREATE_FUNC(CRunnerSecondLayer)
  bool init() override {
    if (!Layer::init()) return false;
    eng::log("CRunnerSecondLayer::init  shown");
    eng::messageBox("Update ready", "Notice");
    return true;
  }
};

namespace {

class RunnerApp : public eng::Application {
public:
  bool launch() override {
    CRunnerFirstLayer::CRunnerSecondLayerMaker = [] { return static_cast<eng::Node*>(CRunnerSecondLayer::create()); };
    eng::Scene* s = eng::Scene::create();
    s->addChild(CRunnerFirstLayer::create());
    eng::Director::get()->runWithScene(s);
    return true;
  }
  void enterBackground() override { eng::log("RunnerApp  background"); }
  void enterForeground() override { eng::log("RunnerApp  foreground\nsecond line"); }
};

struct RunResult {
  int status;
  std::vector<std::string> lines;
  bool has(const std::string& l) const {
    for (const auto& x : lines) {
      if (x == l) return true;
    }
    return false;
  }
};

class SvcRunner : public ::testing::Test {
protected:
  RunResult run(const std::string& script, std::vector<std::string> extra = {},
                eng::runner::SaveAndExit hook = nullptr) {
    std::string path = m_dir.write("script.txt", script);
    std::vector<std::string> args = {"--virtual", "--script", path, "--writable", m_dir.path() + "w"};
    args.insert(args.end(), extra.begin(), extra.end());
    std::ostringstream out;
    RunnerApp app;
    RunResult r;
    r.status = eng::runner::run(args, app, out, std::move(hook));
    std::istringstream in(out.str());
    for (std::string l; std::getline(in, l);) r.lines.push_back(l);
    return r;
  }
  svctest::TempDir m_dir;
};

TEST_F(SvcRunner, IncludeRunsAnotherScriptNamedFromTheFolderOfTheOneThatIncludesIt) {
  m_dir.write("roads/first.txt", "frames 2\ninclude deeper/second.txt\nscreen\n");
  m_dir.write("roads/deeper/second.txt", "until-screen CRunnerSecondLayer 2\n");
  RunResult r = run("include roads/first.txt\nwait 0.1\nscreen\n");
  EXPECT_EQ(r.status, 0);
  int shown = 0;
  for (const std::string& line : r.lines) shown += line == "screen CRunnerSecondLayer";
  EXPECT_EQ(shown, 3);  // reached, and the two screen commands
}

TEST_F(SvcRunner, AFailureInsideAnIncludeNamesBothLinesAndEndsTheScript) {
  m_dir.write("bad.txt", "frames 1\nnosuch\n");
  m_dir.write("loop.txt", "include loop.txt\n");
  struct Case {
    std::string script, error;
  } cases[] = {
      {"frames 1\ninclude bad.txt\nscreen\n", "error 2: unknown command nosuch"},
      {"include none.txt\n", "error 1: cannot read the script "},
      {"include loop.txt\n", "error 1: include nested more than 8 deep"},
  };
  for (const Case& c : cases) {
    RunResult r = run(c.script);
    EXPECT_EQ(r.status, 1) << c.script;
    bool found = false;
    for (const std::string& line : r.lines) found = found || line.compare(0, c.error.size(), c.error) == 0;
    EXPECT_TRUE(found) << c.script;
  }
  // The include line is named last: the line after it did not run.
  RunResult r = run("frames 1\ninclude bad.txt\nscreen\n");
  ASSERT_FALSE(r.lines.empty());
  EXPECT_EQ(r.lines.back(), "error 2: in include bad.txt");
}

TEST_F(SvcRunner, AnApplicationsOwnCommandGetsTheRestOfItsLineAndItsErrorEndsTheScript) {
  std::vector<std::string> heard;
  eng::runner::addCommand("shout", [&](const std::string& rest) {
    heard.push_back(rest);
    return rest == "fail" ? std::string("cannot shout fail") : std::string();
  });
  RunResult r = run("shout  a b\nframes 1\nshout fail\nscreen\n");
  eng::runner::addCommand("shout", nullptr);
  EXPECT_EQ(heard, (std::vector<std::string>{"a b", "fail"}));
  EXPECT_EQ(r.status, 1);
  ASSERT_FALSE(r.lines.empty());
  EXPECT_EQ(r.lines.back(), "error 3: cannot shout fail");
  // Once taken away, the command is unknown again.
  EXPECT_EQ(run("shout a\n").status, 1);
}

TEST_F(SvcRunner, PrintsEachScreenChangeOnceAndEndsAtTheEndOfTheScript) {
  RunResult r = run("# a comment\n\nframes 3\nuntil-screen CRunnerSecondLayer 2\nwait 1\nscreen\n");
  EXPECT_EQ(r.status, 0);
  // The box comes from the frame in which the second screen is built; its line follows that frame.
  EXPECT_EQ(r.lines, (std::vector<std::string>{"screen CRunnerFirstLayer", "messagebox Notice: Update ready",
                                               "screen CRunnerSecondLayer", "screen CRunnerSecondLayer"}));
}

TEST_F(SvcRunner, UntilScreenTimeOutExitsTwo) {
  RunResult r = run("until-screen CNowhereLayer 0.2\nscreen\n");
  EXPECT_EQ(r.status, 2);
  EXPECT_TRUE(r.has("timeout until-screen CNowhereLayer (running: CRunnerFirstLayer)"));
  EXPECT_FALSE(r.has("screen CRunnerSecondLayer"));  // the rest of the script did not run
}

TEST_F(SvcRunner, AFailedCommandExitsOneAndStops) {
  struct {
    const char* script;
    const char* error;
  } cases[] = {
      {"frames 1\njump 3\nquit\n", "error 2: unknown command jump"},
      {"wait soon\n", "error 1: wait needs a number of seconds"},
      {"frames 1.5\n", "error 1: frames needs a whole number"},
      {"until-screen\n", "error 1: until-screen needs a screen name and an optional number of seconds"},
      {"drag 1,1\n", "error 1: drag needs at least two points"},
      {"tap at:x\n", "error 1: tap at: needs X,Y"},
  };
  for (const auto& c : cases) {
    RunResult r = run(c.script);
    EXPECT_EQ(r.status, 1) << c.script;
    EXPECT_TRUE(r.has(c.error)) << c.script;
  }
}

TEST_F(SvcRunner, QuitStopsReadingAndTheDirectorsEndPrintsEnded) {
  RunResult quit = run("frames 1\nquit\nunknown-after-quit\n");
  EXPECT_EQ(quit.status, 0);
  RunResult ended = run("frames 1\nback\nframes 5\nunknown-after-the-end\n");
  EXPECT_EQ(ended.status, 0);
  EXPECT_EQ(ended.lines.back(), "ended");
}

TEST_F(SvcRunner, LogAndEchoOptions) {
  RunResult r = run("background\nforeground\nframes 1\n", {"--log", "--echo"});
  EXPECT_EQ(r.status, 0);
  EXPECT_TRUE(r.has("> background"));
  EXPECT_TRUE(r.has("log RunnerApp  background"));
  EXPECT_TRUE(r.has("log RunnerApp  foreground"));
  EXPECT_TRUE(r.has("log second line"));  // every line of a record carries the prefix
  EXPECT_FALSE(r.has("second line"));
  RunResult quiet = run("background\nframes 1\n");
  EXPECT_FALSE(quiet.has("log RunnerApp  background"));
  EXPECT_FALSE(quiet.has("> background"));
}

TEST_F(SvcRunner, BadOptionsAreRefused) {
  const std::vector<std::string> bad[] = {{"--frame", "960"}, {"--dt", "-1"}, {"--bogus"}, {"--seed"}};
  for (const auto& args : bad) {
    RunResult r = run("quit\n", args);
    EXPECT_EQ(r.status, 1) << args[0];
    ASSERT_FALSE(r.lines.empty());
    EXPECT_EQ(r.lines[0].rfind("error 0: ", 0), 0u) << r.lines[0];
  }
}

// Raises SIGTERM from inside a frame, 0.2 s in.
class CRunnerRaiserLayer : public eng::Layer {
public:
  ENG_CREATE_FUNC(CRunnerRaiserLayer)
  bool init() override {
    if (!Layer::init()) return false;
    scheduleOnce(ENG_SEL(CRunnerRaiserLayer::cfRaise), 0.2f);
    return true;
  }
  void cfRaise(float) { raise(SIGTERM); }
};

class RaisingApp : public RunnerApp {
public:
  bool launch() override {
    RunnerApp::launch();
    eng::Director::get()->sceneAt(0)->addChild(CRunnerRaiserLayer::create());
    return true;
  }
};

// A terminating signal runs the save-and-exit path once and ends cleanly, skipping the rest.
TEST_F(SvcRunner, ATerminatingSignalTakesTheSaveAndExitPath) {
  int saves = 0;
  std::string path = m_dir.write("s.txt", "frames 2\nwait 60\nscreen\n");
  std::vector<std::string> args = {"--virtual", "--script", path, "--writable", m_dir.path() + "w"};
  std::ostringstream out;
  RaisingApp app;
  int status = eng::runner::run(args, app, out, [&] {
    ++saves;
    eng::Director::get()->end();
  });
  EXPECT_EQ(status, 0);
  EXPECT_EQ(saves, 1);
  EXPECT_NE(out.str().find("ended\n"), std::string::npos);
  EXPECT_EQ(out.str().find("screen CRunnerSecondLayer"), std::string::npos);  // the 60 s never ran
  EXPECT_EQ(signal(SIGTERM, SIG_DFL), SIG_DFL);  // the runner gave the signal back
}

TEST_F(SvcRunner, DragAndTapAtReachTheTouchDispatcher) {
  RunResult r = run("frames 1\ntap at:10,10\ndrag 1,1 5,5 9,9\n", {"--log"});
  EXPECT_EQ(r.status, 0);
  std::vector<std::string> touches;
  for (const auto& l : r.lines) {
    if (l.rfind("log touch ", 0) == 0) touches.push_back(l.substr(10));
  }
  EXPECT_EQ(touches, (std::vector<std::string>{"began 10,10", "ended 10,10", "began 1,1", "moved 5,5", "moved 9,9",
                                               "ended 9,9"}));
}

}  // namespace

// A form: a button whose callback logs, an edit box bound to a member, a label.
class CRunnerFormLayer : public eng::Layer {
public:
  ENG_CREATE_FUNC(CRunnerFormLayer)
  bool init() override {
    if (!Layer::init()) return false;
    eng::MenuItem* ok = eng::MenuItem::create();
    ok->setContentSize(eng::Size{100, 40});
    ok->setPosition(eng::Point{240, 100});
    ok->setCallback(this, ENG_SEL(CRunnerFormLayer::okCallback));
    eng::Menu* menu = eng::Menu::create(ok, nullptr);
    menu->setPosition(eng::Point{0, 0});
    addChild(menu);
    eng::EditBox* box = eng::EditBox::create(eng::Size{200, 30}, eng::NinePatch::create());
    box->setMemberName("m_pName");
    box->setPosition(eng::Point{240, 250});
    addChild(box);
    return true;
  }
  void okCallback(eng::Ref*) { eng::log("okCallback tapped"); }
};

namespace {

class FormApp : public eng::Application {
public:
  bool launch() override {
    eng::Scene* s = eng::Scene::create();
    s->addChild(CRunnerFormLayer::create());
    eng::Director::get()->runWithScene(s);
    return true;
  }
  void enterBackground() override {}
  void enterForeground() override {}
};

TEST_F(SvcRunner, TapTypeAndDumpGoThroughQueries) {
  std::string path = m_dir.write("form.txt",
                                 "frames 1\n"
                                 "tap okCallback\n"
                                 "tap cb:okCallback\n"
                                 "type m_pName hello\\tworld \\\\o/\n"
                                 "dump member:m_pName\n"
                                 "dump\n"
                                 "tap nothere\n"
                                 "screen\n");
  std::vector<std::string> args = {"--virtual", "--log", "--script", path, "--writable", m_dir.path() + "w"};
  std::ostringstream out;
  FormApp app;
  int status = eng::runner::run(args, app, out);
  std::string text = out.str();
  EXPECT_EQ(status, 1);
  size_t taps = 0;
  for (size_t p = 0; (p = text.find("log okCallback tapped", p)) != std::string::npos; ++p) ++taps;
  EXPECT_EQ(taps, 2u);
  EXPECT_NE(text.find("dump begin\nEditBox "), std::string::npos) << text;
  EXPECT_NE(text.find("member=m_pName"), std::string::npos);
  EXPECT_NE(text.find("text=\"hello\tworld \\o/\""), std::string::npos) << text;
  EXPECT_NE(text.find("dump begin\nScene\n  CRunnerFormLayer"), std::string::npos) << text;
  EXPECT_NE(text.find("error 7: nothing matches nothere"), std::string::npos) << text;
  EXPECT_EQ(text.find("screen CRunnerFormLayer\nscreen"), std::string::npos);  // stopped at the error
}

TEST_F(SvcRunner, RefusedTypeAndAmbiguousQueriesFail) {
  struct {
    const char* script;
    const char* error;
  } cases[] = {
      {"frames 1\ntype okCallback x\n", "error 2: nothing matches okCallback"},  // type takes members
      {"frames 1\ntype class:Menu x\n", "error 2: class:Menu is not an edit box"},
      {"frames 1\ntap class:Nope\n", "error 2: "},
  };
  for (const auto& c : cases) {
    std::string path = m_dir.write("bad.txt", c.script);
    std::vector<std::string> args = {"--virtual", "--script", path, "--writable", m_dir.path() + "w"};
    std::ostringstream out;
    FormApp app;
    EXPECT_EQ(eng::runner::run(args, app, out), 1) << c.script;
    EXPECT_NE(out.str().find(c.error), std::string::npos) << out.str();
  }
}

}  // namespace
