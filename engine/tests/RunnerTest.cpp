// The headless runner, in-process, on a virtual clock: scripts in a temporary file, output read
// back from a string stream.
#include "Runner.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <csignal>
#include <sstream>
#include <string>
#include <thread>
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
#include "eng/Transition.h"

// Screens of a small game, outside the engine's namespace so that they count as game screens.
class CRunnerFirstLayer : public eng::Layer {
public:
  ENG_CREATE_FUNC(CRunnerFirstLayer)
  bool init() override {
    if (!Layer::init()) return false;
    // The back script command ends up in keyBackClicked through the keypad, and tap at: and drag
    // end up in the ccTouch methods, so this layer has to listen for both.
    setKeypadEnabled(true);
    setTouchEnabled(true);
    // The change of screen is timed by the scheduler, half a second in. Tests lean on that figure:
    // a wait of 2 s for CRunnerSecondLayer succeeds, while a wait of 0.2 s runs out with this
    // layer still on screen.
    scheduleOnce(ENG_SEL(CRunnerFirstLayer::cfNext), 0.5f);
    return true;
  }
  bool ccTouchBegan(eng::Touch* t) override { return note("began", t); }
  void ccTouchMoved(eng::Touch* t) override { note("moved", t); }
  void ccTouchEnded(eng::Touch* t) override { note("ended", t); }
  // Logs one touch phase with its position. %g drops trailing zeros, so a touch at 10.0,10.0 reads
  // "touch began 10,10", the form the touch test compares. The constant true is there for
  // ccTouchBegan, which returns it as its own answer; the other two ignore it.
  bool note(const char* phase, eng::Touch* t) {
    eng::log("touch %s %g,%g", phase, static_cast<double>(t->getLocation().x), static_cast<double>(t->getLocation().y));
    return true;
  }
  // Runs once from the scheduler. It calls the maker through a pointer with no null check, so the
  // pointer must have been set before this layer's half second is up; RunnerApp::launch does that.
  void cfNext(float) {
    eng::Scene* s = eng::Scene::create();
    s->addChild(CRunnerSecondLayerMaker());
    eng::Director::get()->replaceScene(s);
  }
  // Ends the director from inside the game rather than from the script, which is how the "ended"
  // line and the early stop of a script are brought about in the quit test.
  void keyBackClicked() override { eng::Director::get()->end(); }
  // A pointer to a function because CRunnerSecondLayer is defined further down and cannot be named
  // in cfNext. It is static, so one assignment serves every instance and stays in place between
  // runs.
  static eng::Node* (*CRunnerSecondLayerMaker)();
};
eng::Node* (*CRunnerFirstLayer::CRunnerSecondLayerMaker)() = nullptr;

// The screen that tests wait for. Building it has a visible effect, a message box, so the output
// shows where in the order of lines the construction happened.
class CRunnerSecondLayer : public eng::Layer {
public:
  ENG_CREATE_FUNC(CRunnerSecondLayer)
  bool init() override {
    if (!Layer::init()) return false;
    eng::log("CRunnerSecondLayer::init  shown");
    // The text comes first and the title second, but the runner prints the title first:
    // "messagebox Notice: Update ready".
    eng::messageBox("Update ready", "Notice");
    return true;
  }
};

namespace {

// The game most scripts run against: it opens on CRunnerFirstLayer and moves to CRunnerSecondLayer
// by itself. Its background and foreground hooks log, so a test with --log can see that the script
// commands reached them.
class RunnerApp : public eng::Application {
public:
  bool launch() override {
    // Set before the first layer is created, so cfNext can never find it null. A lambda without
    // captures converts to a plain function pointer, and the cast gives it the exact return type
    // eng::Node* that the pointer's type asks for.
    CRunnerFirstLayer::CRunnerSecondLayerMaker = [] { return static_cast<eng::Node*>(CRunnerSecondLayer::create()); };
    eng::Scene* s = eng::Scene::create();
    s->addChild(CRunnerFirstLayer::create());
    eng::Director::get()->runWithScene(s);
    return true;
  }
  void enterBackground() override { eng::log("RunnerApp  background"); }
  // The line break inside the record is deliberate: LogAndEchoOptions checks that the part after
  // it also gets the "log " prefix.
  void enterForeground() override { eng::log("RunnerApp  foreground\nsecond line"); }
};

// What one run left behind: the exit status and the output cut into lines, without their line
// ends.
struct RunResult {
  int status;
  std::vector<std::string> lines;
  // Compares whole lines. A test that knows just the start of a line, because a path or a figure
  // follows, has to compare prefixes itself.
  bool has(const std::string& l) const {
    for (const auto& x : lines) {
      if (x == l) return true;
    }
    return false;
  }
};

// Shared plumbing for the tests: it turns a script given as a string into a file, runs it in this
// process and hands back the status and the lines. The temporary folder lives as long as one test,
// so files a test writes beforehand lie beside the script and can be included by relative name.
class SvcRunner : public ::testing::Test {
protected:
  // Builds a new RunnerApp for each call, so a test may run several scripts without one game
  // object carrying over into the next. The app is passed on by reference and outlives the run.
  RunResult run(const std::string& script, std::vector<std::string> extra = {},
                eng::runner::SaveAndExit hook = nullptr) {
    RunnerApp app;
    return runWith(app, script, std::move(extra), std::move(hook));
  }
  // The same for an application the caller supplies. Each call writes to the same name,
  // script.txt, so a second call in one test replaces the first script. The virtual clock lets
  // script seconds pass without real waiting.
  RunResult runWith(eng::Application& app, const std::string& script, std::vector<std::string> extra = {},
                    eng::runner::SaveAndExit hook = nullptr) {
    std::string path = m_dir.write("script.txt", script);
    std::vector<std::string> args = {"--virtual", "--script", path, "--writable", m_dir.path() + "w"};
    // Extra options go last. BadOptionsAreRefused relies on it: a lone "--seed" is then the final
    // argument and has no value after it.
    args.insert(args.end(), extra.begin(), extra.end());
    std::ostringstream out;
    RunResult r;
    r.status = eng::runner::run(args, app, out, std::move(hook));
    std::istringstream in(out.str());
    for (std::string l; std::getline(in, l);) r.lines.push_back(l);
    return r;
  }
  svctest::TempDir m_dir;
};

// The inner include says deeper/second.txt and the file is at roads/deeper/second.txt, so it is
// found only if names are resolved from the folder of the including script. Resolved from the top
// script's folder, the name would lead nowhere and the run would fail.
TEST_F(SvcRunner, IncludeRunsAnotherScriptNamedFromTheFolderOfTheOneThatIncludesIt) {
  m_dir.write("roads/first.txt", "frames 2\ninclude deeper/second.txt\nscreen\n");
  m_dir.write("roads/deeper/second.txt", "until-screen CRunnerSecondLayer 2\n");
  RunResult r = run("include roads/first.txt\nwait 0.1\nscreen\n");
  EXPECT_EQ(r.status, 0);
  int shown = 0;
  // The comparison yields 0 or 1, so the sum counts the matching lines.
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
    // Compares only as many characters as the expected text has, since "cannot read the script "
    // is followed by a path that differs from run to run.
    for (const std::string& line : r.lines) found = found || line.compare(0, c.error.size(), c.error) == 0;
    EXPECT_TRUE(found) << c.script;
  }
  // The include line is named last: the line after it did not run.
  RunResult r = run("frames 1\ninclude bad.txt\nscreen\n");
  // back() on an empty vector is undefined, so the test must stop here if nothing was printed.
  ASSERT_FALSE(r.lines.empty());
  EXPECT_EQ(r.lines.back(), "error 2: in include bad.txt");
}

// The string a command returns is its verdict: empty means success, anything else becomes the
// error text and ends the script with status 1. The blanks between the command and its text are
// dropped, so "shout  a b" is heard as "a b".
TEST_F(SvcRunner, AnApplicationsOwnCommandGetsTheRestOfItsLineAndItsErrorEndsTheScript) {
  std::vector<std::string> heard;
  eng::runner::addCommand("shout", [&](const std::string& rest) {
    heard.push_back(rest);
    return rest == "fail" ? std::string("cannot shout fail") : std::string();
  });
  RunResult r = run("shout  a b\nframes 1\nshout fail\nscreen\n");
  // The registration outlives run() and its lambda holds a reference to the local heard, so it has
  // to be removed before this test returns. The run at the end of the test depends on this as
  // well.
  eng::runner::addCommand("shout", nullptr);
  EXPECT_EQ(heard, (std::vector<std::string>{"a b", "fail"}));
  EXPECT_EQ(r.status, 1);
  ASSERT_FALSE(r.lines.empty());
  EXPECT_EQ(r.lines.back(), "error 3: cannot shout fail");
  // Once taken away, the command is unknown again.
  EXPECT_EQ(run("shout a\n").status, 1);
}

// The comment line and the blank line do nothing. The three frames pass on the first screen, the
// wait ends when the second appears after half a second, and the further second of waiting adds no
// line because the screen stays the same. The last line of the four is the answer to the screen
// command.
TEST_F(SvcRunner, PrintsEachScreenChangeOnceAndEndsAtTheEndOfTheScript) {
  RunResult r = run("# a comment\n\nframes 3\nuntil-screen CRunnerSecondLayer 2\nwait 1\nscreen\n");
  EXPECT_EQ(r.status, 0);
  // The box comes from the frame in which the second screen is built; its line follows that frame.
  EXPECT_EQ(r.lines, (std::vector<std::string>{"screen CRunnerFirstLayer", "messagebox Notice: Update ready",
                                               "screen CRunnerSecondLayer", "screen CRunnerSecondLayer"}));
}

// The text after mark is printed as written, including the two blanks in "step  1 done". Output is
// in script order, so a reader can use marks to tell which command a line belongs to. A mark
// without text is an error and stops the script before screen.
TEST_F(SvcRunner, AMarkFollowsWhatTheCommandsBeforeItPrinted) {
  RunResult r = run("until-screen CRunnerSecondLayer 2\nmark step  1 done\nscreen\nmark step 2\n");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.lines, (std::vector<std::string>{"screen CRunnerFirstLayer", "messagebox Notice: Update ready",
                                               "screen CRunnerSecondLayer", "mark step  1 done",
                                               "screen CRunnerSecondLayer", "mark step 2"}));
  RunResult bare = run("mark\nscreen\n");
  EXPECT_EQ(bare.status, 1);
  EXPECT_TRUE(bare.has("error 1: mark needs a text"));
}

// 0.2 s is shorter than the half second CRunnerFirstLayer waits, so the time-out line names that
// layer as the running one. Status 2 keeps a time-out apart from a failed command, which gives 1.
TEST_F(SvcRunner, UntilScreenTimeOutExitsTwo) {
  RunResult r = run("until-screen CNowhereLayer 0.2\nscreen\n");
  EXPECT_EQ(r.status, 2);
  EXPECT_TRUE(r.has("timeout until-screen CNowhereLayer (running: CRunnerFirstLayer)"));
  EXPECT_FALSE(r.has("screen CRunnerSecondLayer"));  // the rest of the script did not run
}

// Each case fails in its own way: an unknown command, a value that is not a number, a fraction
// where a whole number is needed, and missing arguments. The number after "error" is the script
// line, so jump on the second line gives "error 2".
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

// "needs NAME" passes over the rest of its script, with one line saying why, unless the runner
// was told NAME stands beside the game; with --roads each include of the top script ends with its
// road line, and the run with the peak memory.
TEST_F(SvcRunner, NeedsSkipsTheRestOfItsScriptUnlessWhatItNamesIsBeside) {
  std::vector<std::string> heard;
  eng::runner::addCommand("shout", [&](const std::string& rest) {
    heard.push_back(rest);
    return std::string();
  });
  // One shout stands before needs and one after it. That shows the lines ahead of needs have run
  // and only those behind it are passed over.
  m_dir.write("roads/paired.txt", "shout paired\nneeds second-player\nshout with the second\n");
  // The shout after the include proves that a skip ends just paired.txt: outer.txt goes on with
  // its next line, and so does the top script after it.
  m_dir.write("roads/outer.txt", "include paired.txt\nshout outer\n");
  const std::string skipped =
      "skipped paired.txt: needs second-player, which is not beside this game (the runner's --with second-player)";
  // The four cases cross the two options. The road line appears for outer.txt, which the top
  // script includes, and not as an expected line for paired.txt, which is one level down. The last
  // case gives --with twice with --roads between them, so names add up instead of replacing each
  // other.
  const struct {
    std::vector<std::string> options;
    std::vector<std::string> heard;
    std::vector<std::string> lines;  // in this order, among the others
  } cases[] = {
      {{}, {"paired", "outer", "top"}, {skipped}},
      {{"--with", "second-player"}, {"paired", "with the second", "outer", "top"}, {}},
      {{"--roads"}, {"paired", "outer", "top"}, {skipped, "road roads/outer.txt ok ", "peak memory "}},
      {{"--with", "herald", "--roads", "--with", "second-player"},
       {"paired", "with the second", "outer", "top"},
       {"road roads/outer.txt ok ", "peak memory "}},
  };
  for (const auto& c : cases) {
    // The registered command appends to this same vector in every run, so it is emptied before
    // each one.
    heard.clear();
    RunResult r = run("include roads/outer.txt\nshout top\n", c.options);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(heard, c.heard);
    // Counts how many expected lines have been met, in order, each by its prefix; other lines are
    // passed over. With the skip, road and memory lines expected, it goes 0, 1, 2, 3. If two of
    // them came in the wrong order, it would stop short of the size and the check below would
    // fail.
    size_t at = 0;
    for (const std::string& line : r.lines)
      if (at < c.lines.size() && line.compare(0, c.lines[at].size(), c.lines[at]) == 0) ++at;
    EXPECT_EQ(at, c.lines.size()) << c.options.size();
    // The ordered search ignores extra lines, so an unwanted skip line would go unnoticed there.
    // This asks that the line is present exactly when it is expected; the size is tested first
    // because two of the lists could otherwise be read past their end or at the wrong entry.
    EXPECT_EQ(r.has(skipped), c.lines.size() > 0 && c.lines[0] == skipped);
  }
  // In the top script it ends the script there; a road of its own is skipped as a whole.
  heard.clear();
  RunResult top = run("shout one\nneeds herald\nshout two\n");
  EXPECT_EQ(top.status, 0);
  EXPECT_EQ(heard, std::vector<std::string>{"one"});
  // Here paired.txt is included by the top script itself, so it has a road line of its own, and
  // that line says skipped instead of ok. The shout before needs has run all the same.
  RunResult road = run("include roads/paired.txt\n", {"--roads"});
  EXPECT_TRUE(road.has("road roads/paired.txt skipped 0.0")) << road.lines.size();
  EXPECT_EQ(run("needs\n").status, 1);
  // The lambda refers to the local heard, so the command must be gone before the test returns.
  eng::runner::addCommand("shout", nullptr);
}

// Both scripts end in a command the runner does not know, which would give status 1 if it were
// reached. Status 0 therefore shows that reading stopped: at quit in the first script, and in the
// second after back made the layer end the director.
TEST_F(SvcRunner, QuitStopsReadingAndTheDirectorsEndPrintsEnded) {
  RunResult quit = run("frames 1\nquit\nunknown-after-quit\n");
  EXPECT_EQ(quit.status, 0);
  RunResult ended = run("frames 1\nback\nframes 5\nunknown-after-the-end\n");
  EXPECT_EQ(ended.status, 0);
  EXPECT_EQ(ended.lines.back(), "ended");
}

// Records reach the output only with --log, and commands are repeated with "> " in front only with
// --echo. The second run has neither option and checks that both kinds of line are absent.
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
  // A frame size without its height, a negative time step, an unknown option, and an option whose
  // value is missing because nothing follows it.
  const std::vector<std::string> bad[] = {{"--frame", "960"}, {"--dt", "-1"}, {"--bogus"}, {"--seed"}};
  for (const auto& args : bad) {
    RunResult r = run("quit\n", args);
    EXPECT_EQ(r.status, 1) << args[0];
    ASSERT_FALSE(r.lines.empty());
    // No script line is at fault, so the line number is 0. rfind with start position 0 looks at
    // the beginning of the string alone, which makes it a test for a prefix.
    EXPECT_EQ(r.lines[0].rfind("error 0: ", 0), 0u) << r.lines[0];
  }
}

// --help lists every option with what it takes and runs nothing: no launch, no script read.
TEST_F(SvcRunner, HelpListsEveryOptionAndRunsNothing) {
  RunResult r = run("screen\nquit\n", {"--help"});
  EXPECT_EQ(r.status, 0);
  ASSERT_FALSE(r.lines.empty());
  EXPECT_EQ(r.lines[0], "usage: game_runner [options]");
  const char* const options[] = {"--script FILE", "--resources DIR", "--writable DIR", "--frame WxH", "--seed N",
                                 "--dt S",        "--virtual",       "--log",          "--echo",      "--interactive",
                                 "--roads",       "--with NAME",     "--help"};
  for (const char* option : options) {
    bool listed = false;
    // The two blanks are the indent of the list. The blank after the name keeps an option from
    // matching a longer one that starts the same way.
    for (const std::string& line : r.lines) listed = listed || line.rfind(std::string("  ") + option + " ", 0) == 0;
    EXPECT_TRUE(listed) << option;
  }
  // The script holds a screen command and a launched game would announce its first screen, so the
  // absence of such lines shows that neither the script nor the game was started.
  for (const std::string& line : r.lines) EXPECT_EQ(line.rfind("screen ", 0), std::string::npos) << line;
  RunResult bogus = run("quit\n", {"--bogus"});
  ASSERT_FALSE(bogus.lines.empty());
  EXPECT_EQ(bogus.lines[0], "error 0: unknown option --bogus (--help lists the options)");
}

// Raises SIGTERM from inside a frame, 0.2 s in.
class CRunnerRaiserLayer : public eng::Layer {
public:
  ENG_CREATE_FUNC(CRunnerRaiserLayer)
  bool init() override {
    if (!Layer::init()) return false;
    // Earlier than the half second of CRunnerFirstLayer, so the run is over before the second
    // screen can appear.
    scheduleOnce(ENG_SEL(CRunnerRaiserLayer::cfRaise), 0.2f);
    return true;
  }
  // raise() returns only after the handler has run, so the handler has done its part while the
  // frame is still in progress.
  void cfRaise(float) { raise(SIGTERM); }
};

// RunnerApp with one more layer in its scene, the one that raises the signal.
class RaisingApp : public RunnerApp {
public:
  bool launch() override {
    RunnerApp::launch();
    // The base launch must come first: it hands the scene to the director, and sceneAt(0) then
    // finds it.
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
  // The hook stands for the game's own saving. It counts its calls, so a second call would show,
  // and it ends the director, which leads to the "ended" line and status 0 although most of the
  // script is left.
  int status = eng::runner::run(args, app, out, [&] {
    ++saves;
    eng::Director::get()->end();
  });
  EXPECT_EQ(status, 0);
  EXPECT_EQ(saves, 1);
  EXPECT_NE(out.str().find("ended\n"), std::string::npos);
  EXPECT_EQ(out.str().find("screen CRunnerSecondLayer"), std::string::npos);  // the 60 s never ran
  // signal() returns the handler that was in force before the call. Getting SIG_DFL back means the
  // runner's own handler is no longer installed and a later signal cannot reach it.
  EXPECT_EQ(signal(SIGTERM, SIG_DFL), SIG_DFL);  // the runner gave the signal back
}

// A tap is a began and an ended at one point, with no moved between them. A drag begins at its
// first point, moves to each later one and ends at the last, so three points make four events.
TEST_F(SvcRunner, DragAndTapAtReachTheTouchDispatcher) {
  RunResult r = run("frames 1\ntap at:10,10\ndrag 1,1 5,5 9,9\n", {"--log"});
  EXPECT_EQ(r.status, 0);
  std::vector<std::string> touches;
  for (const auto& l : r.lines) {
    // "log touch " is ten characters long, so cutting at 10 leaves the phase and the position.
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
    // The name of the callback is what the queries okCallback and cb:okCallback look for.
    ok->setCallback(this, ENG_SEL(CRunnerFormLayer::okCallback));
    eng::Menu* menu = eng::Menu::create(ok, nullptr);
    // With the menu at the origin, the positions of its items are also positions in the layer.
    menu->setPosition(eng::Point{0, 0});
    addChild(menu);
    eng::EditBox* box = eng::EditBox::create(eng::Size{200, 30}, eng::NinePatch::create());
    // The member name is how scripts address the box, either as m_pName or as member:m_pName.
    box->setMemberName("m_pName");
    box->setPosition(eng::Point{240, 250});
    addChild(box);
    return true;
  }
  void okCallback(eng::Ref*) { eng::log("okCallback tapped"); }
};

namespace {

// Shows the form and nothing else. The apps further down derive from it and replace launch,
// keeping its empty background and foreground hooks unless they need their own.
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

// After C++ has read the literal, the script's type line holds backslash-t and a double backslash.
// The type command turns these into a tab and a single backslash, and the dump shows the text in
// that form. The unmatched tap is the seventh line, so the error carries 7 and the screen command
// after it is not run.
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
  // Each search starts one character past the last hit, so every occurrence is counted once. Two
  // are expected, one for each way of writing the query.
  for (size_t p = 0; (p = text.find("log okCallback tapped", p)) != std::string::npos; ++p) ++taps;
  EXPECT_EQ(taps, 2u);
  // With a query, the dump starts at the matching node. Without one it starts at the scene, and
  // children are indented by two blanks, as checked further down.
  EXPECT_NE(text.find("dump begin\nEditBox "), std::string::npos) << text;
  EXPECT_NE(text.find("member=m_pName"), std::string::npos);
  EXPECT_NE(text.find("text=\"hello\tworld \\o/\""), std::string::npos) << text;
  EXPECT_NE(text.find("dump begin\nScene\n  CRunnerFormLayer"), std::string::npos) << text;
  EXPECT_NE(text.find("error 7: nothing matches nothere"), std::string::npos) << text;
  EXPECT_EQ(text.find("screen CRunnerFormLayer\nscreen"), std::string::npos);  // stopped at the error
}

// A bare name given to type is looked up among members only, so okCallback finds nothing although
// a button with that callback is on screen. class:Menu does find a node, but one that takes no
// text, and the error says so.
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

// expect waits for what a query names and, after " = ", for the text it shows, after " as " for the
// dump that keep took; when the time is up it says what it found and the script ends with status 2.
TEST_F(SvcRunner, ExpectWaitsForANodeItsTextOrWhatWasKeptAndSaysWhatItFound) {
  // The cases cover a wait that is met at once, one that times out with status 2, and a line that
  // is malformed or names something unknown, which gives status 1. In the case where keep comes
  // before type, the kept dump still has the old text, so the comparison fails on its first line.
  struct {
    const char* script;
    int status;
    const char* timeout;  // the start of the time-out line, when one is printed
  } cases[] = {
      {"frames 1\ntype m_pName hello world\nexpect m_pName = hello world\nexpect member:m_pName\n", 0, ""},
      {"frames 1\nexpect m_pName =\n", 0, ""},  // an empty box shows the empty text
      {"frames 1\ntype m_pName hello\nexpect m_pName = hullo\nscreen\n", 2,
       "timeout expect m_pName = hullo (running: CRunnerFormLayer; shows \"hello\")"},
      {"frames 1\nexpect okCallback = OK\n", 2,
       "timeout expect okCallback = OK (running: CRunnerFormLayer; MenuItem shows no text)"},
      {"frames 1\nexpect m_pNowhere\n", 2,
       "timeout expect m_pNowhere (running: CRunnerFormLayer; nothing matches m_pNowhere)"},
      {"frames 1\ntype m_pName hello\nkeep name m_pName\nexpect member:m_pName as name\n", 0, ""},
      {"frames 1\nkeep name m_pName\ntype m_pName hello\nexpect m_pName as name\n", 2,
       "timeout expect m_pName as name (running: CRunnerFormLayer; line 1 is \"EditBox "},
      {"expect\n", 1, ""},
      {"expect = x\n", 1, ""},
      {"frames 1\nexpect m_pName as nothing\n", 1, ""},
      {"frames 1\nkeep name\n", 1, ""},
      {"frames 1\nkeep name m_pNowhere\n", 1, ""},
  };
  for (const auto& c : cases) {
    FormApp app;
    RunResult r = runWith(app, c.script);
    EXPECT_EQ(r.status, c.status) << c.script;
    std::vector<std::string> timeouts;
    for (const auto& l : r.lines)
      if (l.rfind("timeout ", 0) == 0) timeouts.push_back(l.substr(0, std::string(c.timeout).size()));
    // The lines were cut to the length of the expected start. When no time-out is expected that
    // length is 0, so an unexpected one still adds an empty entry and makes the lists differ.
    EXPECT_EQ(timeouts, *c.timeout ? std::vector<std::string>{c.timeout} : std::vector<std::string>{}) << c.script;
  }
  // The wait goes on through a change of scene: the second screen comes half a second in.
  RunResult later = run("expect class:CRunnerSecondLayer\n");
  EXPECT_EQ(later.status, 0);
  EXPECT_TRUE(later.has("screen CRunnerSecondLayer"));
}

}  // namespace

// Copies of buttons as a player meets them: a visible one with hidden, disabled and covered twins,
// a pair side by side, a pair of which neither can be touched, a button on a frame drawn above
// the screen's own menu, one enabled late, and buttons that change the scene.
class CRunnerCopiesLayer : public eng::Layer {
public:
  ENG_CREATE_FUNC(CRunnerCopiesLayer)
  bool init() override {
    if (!Layer::init()) return false;
    // The order matters: the lines below hide and disable buttons by their index here, so a new
    // entry belongs at the end.
    std::vector<eng::MenuItem*> own = {
        item("m_pOkVisible", 60, 200, ENG_SEL(CRunnerCopiesLayer::okCallback)),
        item("m_pOkHidden", 160, 200, ENG_SEL(CRunnerCopiesLayer::okCallback)),
        item("m_pOkDisabled", 260, 200, ENG_SEL(CRunnerCopiesLayer::okCallback)),
        item("m_pOkCovered", 360, 200, ENG_SEL(CRunnerCopiesLayer::okCallback)),
        item("m_pPairLeft", 60, 100, ENG_SEL(CRunnerCopiesLayer::pairCallback)),
        item("m_pPairRight", 160, 100, ENG_SEL(CRunnerCopiesLayer::pairCallback)),
        item("m_pGoneHidden", 260, 100, ENG_SEL(CRunnerCopiesLayer::goneCallback)),
        item("m_pGoneDisabled", 360, 100, ENG_SEL(CRunnerCopiesLayer::goneCallback)),
        item("m_pFrameBelow", 60, 30, ENG_SEL(CRunnerCopiesLayer::frameCallback)),
        item("m_pLate", 160, 30, ENG_SEL(CRunnerCopiesLayer::lateCallback)),
        item("m_pNext", 260, 30, ENG_SEL(CRunnerCopiesLayer::nextCallback)),
        item("m_pFade", 360, 30, ENG_SEL(CRunnerCopiesLayer::fadeCallback)),
    };
    // Indexes 1 and 2 are the hidden and the disabled twin for okCallback, 6 and 7 the same for
    // goneCallback, and 9 is m_pLate, which starts disabled and is enabled by the scheduled call.
    own[1]->setVisible(false);
    own[2]->setEnabled(false);
    own[6]->setVisible(false);
    own[7]->setEnabled(false);
    own[9]->setEnabled(false);
    addChild(menu("m_pMenu", own));
    // Added later, so its menus register later and are served first.
    addChild(menu("m_pCoverMenu", {item("m_pCover", 360, 200, ENG_SEL(CRunnerCopiesLayer::coverCallback))}));
    eng::Layer* frame = eng::Layer::create();
    frame->setMemberName("m_pFrame");
    // The button inside sits at 40,30 of the frame, so on screen it is at 440,30, the position the
    // buttons command reports.
    frame->setPosition(eng::Point{400, 0});
    frame->setContentSize(eng::Size{80, 60});
    frame->addChild(menu("m_pMenu", {item("m_pFrameAbove", 40, 30, ENG_SEL(CRunnerCopiesLayer::frameCallback))}));
    addChild(frame);
    // Tests that wait up to 2 s for lateCallback see it become tappable; the buttons test looks
    // after one frame, while it is still disabled.
    scheduleOnce(ENG_SEL(CRunnerCopiesLayer::cfEnableLate), 0.5f);
    return true;
  }
  // Makes a button that calls back into this layer. Columns are 100 apart and buttons 80 wide, so
  // neighbours do not overlap and only m_pCover lies on top of another button.
  eng::MenuItem* item(const char* member, float x, float y, eng::Sel<void (CRunnerCopiesLayer::*)(eng::Ref*)> cb) {
    eng::MenuItem* i = eng::MenuItem::create();
    i->setContentSize(eng::Size{80, 40});
    i->setPosition(eng::Point{x, y});
    i->setMemberName(member);
    i->setCallback(this, cb);
    return i;
  }
  // Static, so that CRunnerSheetLayer can build its menus with it too. The origin keeps the item
  // positions equal to those of the parent layer.
  static eng::Menu* menu(const char* member, const std::vector<eng::MenuItem*>& items) {
    eng::Menu* m = eng::Menu::createWithItems(items);
    m->setMemberName(member);
    m->setPosition(eng::Point{0, 0});
    return m;
  }
  // The cast holds because the callbacks are set on menu items, which are nodes.
  void tapped(eng::Ref* sender) { eng::log("tapped %s", static_cast<eng::Node*>(sender)->memberName().c_str()); }
  // These callbacks all do the same thing. They are separate because a query goes by the
  // callback's name, and each name stands for one group of buttons.
  void okCallback(eng::Ref* sender) { tapped(sender); }
  void pairCallback(eng::Ref* sender) { tapped(sender); }
  void goneCallback(eng::Ref* sender) { tapped(sender); }
  void frameCallback(eng::Ref* sender) { tapped(sender); }
  void coverCallback(eng::Ref* sender) { tapped(sender); }
  void lateCallback(eng::Ref* sender) { tapped(sender); }
  void cfEnableLate(float) { enableLate(); }
  void enableLate();
  // This callback and the next are defined after CRunnerNextLayer, which they need through
  // nextScene.
  void nextCallback(eng::Ref*);
  void fadeCallback(eng::Ref*);
};

// An empty screen with no menu, so the buttons command has nothing to list on it.
class CRunnerNextLayer : public eng::Layer {
public:
  ENG_CREATE_FUNC(CRunnerNextLayer)
};

// Looks through the direct children only. The menu inside the frame has the same name but is one
// level deeper, so it is not visited.
void CRunnerCopiesLayer::enableLate() {
  for (eng::Node* c : getChildren()) {
    if (c->memberName() != "m_pMenu") continue;
    for (eng::Node* i : c->getChildren()) {
      if (i->memberName() == "m_pLate") static_cast<eng::MenuItem*>(i)->setEnabled(true);
    }
  }
}

eng::Scene* nextScene() {
  eng::Scene* s = eng::Scene::create();
  s->addChild(CRunnerNextLayer::create());
  return s;
}

void CRunnerCopiesLayer::nextCallback(eng::Ref*) { eng::Director::get()->replaceScene(nextScene()); }
// The fade lasts a full second, so a dump taken right after the tap still finds the transition
// running.
void CRunnerCopiesLayer::fadeCallback(eng::Ref*) {
  eng::Director::get()->replaceScene(eng::FadeTransition::create(1.0f, nextScene()));
}

namespace {

// Runs the copies screen. The rest comes from FormApp.
class CopiesApp : public FormApp {
public:
  bool launch() override {
    eng::Scene* s = eng::Scene::create();
    s->addChild(CRunnerCopiesLayer::create());
    eng::Director::get()->runWithScene(s);
    return true;
  }
};

class SvcRunnerCopies : public SvcRunner {
protected:
  // Always with --log, because the "tapped" records are how the tests learn which button was hit.
  RunResult play(const std::string& script) {
    CopiesApp app;
    return runWith(app, script, {"--log"});
  }
  // The lines of the runner's own kinds, without the log.
  static std::vector<std::string> own(const RunResult& r, const std::string& prefix) {
    std::vector<std::string> out;
    for (const auto& l : r.lines) {
      // A prefix and not a whole line: "button" picks up both the "buttons 8" header and the
      // "button @" lines below it.
      if (l.rfind(prefix, 0) == 0) out.push_back(l);
    }
    return out;
  }
};

// Being matched by a query is not enough, since a tap on a covered button would land on the cover.
// When exactly one of several matches can be touched, it is taken. With two touchable ones, or
// none, the tap is refused with status 1, and the error gives each match as a path that can be
// used as a query.
TEST_F(SvcRunnerCopies, ATapOnSeveralMatchesTakesTheOneAPlayerCouldTouch) {
  struct {
    const char* query;
    const char* outcome;  // the log line of the tap, or the error
  } cases[] = {
      {"okCallback", "log tapped m_pOkVisible"},  // its twins are hidden, disabled and covered
      {"cb:okCallback", "log tapped m_pOkVisible"},
      {"frameCallback", "log tapped m_pFrameAbove"},  // the frame's menu is served first
      {"member:m_pMenu[0] > member:m_pPairRight", "log tapped m_pPairRight"},
      {"m_pCover", "log tapped m_pCover"},
      {"member:m_pMenu > member:m_pPairLeft", "log tapped m_pPairLeft"},  // only one m_pMenu holds it
      {"pairCallback",
       "error 2: 'pairCallback' matches 2 tappable nodes: member:m_pMenu[0] > member:m_pPairLeft; "
       "member:m_pMenu[0] > member:m_pPairRight"},
      {"goneCallback",
       "error 2: 'goneCallback' matches 2 nodes and none can be tapped now: member:m_pMenu[0] > "
       "member:m_pGoneHidden (MenuItem is hidden); member:m_pMenu[0] > member:m_pGoneDisabled (MenuItem is "
       "disabled)"},
      {"lateCallback", ""},  // one match is tapped as it is: the disabled button does nothing
  };
  for (const auto& c : cases) {
    // The first piece is made a std::string because two character pointers cannot be added.
    RunResult r = play(std::string("frames 1\ntap ") + c.query + "\n");
    std::vector<std::string> taps = own(r, "log tapped");
    std::vector<std::string> errors = own(r, "error");
    // The first tap if there was one, otherwise the first error, otherwise nothing.
    std::string seen = !taps.empty() ? taps[0] : !errors.empty() ? errors[0] : "";
    EXPECT_EQ(seen.substr(0, std::string(c.outcome).size()), c.outcome) << c.query;
  }
}

// m_pLate exists from the first frame but is disabled for half a second. The tap after the wait
// goes through, so until waits for a node to become tappable and not merely to exist. The time-out
// line gives the reason: the node is hidden, or nothing matches at all.
TEST_F(SvcRunnerCopies, UntilWaitsForATappableNodeAndTimesOutWithTwo) {
  RunResult late = play("frames 1\nuntil lateCallback 2\ntap lateCallback\n");
  EXPECT_EQ(late.status, 0);
  EXPECT_EQ(own(late, "log tapped"), std::vector<std::string>{"log tapped m_pLate"});
  RunResult gone = play("until member:m_pMenu > member:m_pGoneHidden 0.2\nscreen\n");
  EXPECT_EQ(gone.status, 2);
  EXPECT_EQ(own(gone, "timeout"),
            std::vector<std::string>{"timeout until member:m_pMenu > member:m_pGoneHidden (running: "
                                     "CRunnerCopiesLayer; MenuItem is hidden)"});
  RunResult none = play("until nowhereCallback 0.2\n");
  EXPECT_EQ(none.status, 2);
  EXPECT_EQ(own(none, "timeout"), std::vector<std::string>{"timeout until nowhereCallback (running: "
                                                           "CRunnerCopiesLayer; nothing matches nowhereCallback)"});
  EXPECT_TRUE(own(gone, "screen CRunnerCopiesLayer").size() == 1u);  // the rest of the script did not run
  RunResult bad = play("until\n");
  EXPECT_EQ(bad.status, 1);
}

// The difference from until is in the outcome: a line beginning "not there" instead of "timeout",
// and status 0. Two screen lines are expected, one from the launch and one from the command after
// the wait. A bare await is still an error.
TEST_F(SvcRunnerCopies, AwaitWaitsLikeUntilAndGoesOnWhenItsTimeIsUp) {
  RunResult late = play("frames 1\nawait lateCallback 2\ntap lateCallback\n");
  EXPECT_EQ(late.status, 0);
  EXPECT_EQ(own(late, "log tapped"), std::vector<std::string>{"log tapped m_pLate"});
  RunResult none = play("await nowhereCallback 0.2\nscreen\n");
  EXPECT_EQ(none.status, 0);
  EXPECT_EQ(own(none, "not there"), std::vector<std::string>{"not there: await nowhereCallback (running: "
                                                             "CRunnerCopiesLayer; nothing matches nowhereCallback)"});
  EXPECT_EQ(own(none, "screen CRunnerCopiesLayer").size(), 2u);  // the rest of the script ran: screen
  EXPECT_EQ(play("await\n").status, 1);
}

// Played by hand (--interactive), a failed command costs its line: its error (an ambiguous query
// with the paths of its matches), then the next line runs, and the exit status at the end says a
// command failed. In a script the same line ends the run with its status.
TEST_F(SvcRunnerCopies, ByHandAFailedCommandCostsOnlyItsLine) {
  const std::string pair = "'pairCallback' matches 2 tappable nodes: member:m_pMenu[0] > member:m_pPairLeft; "
                           "member:m_pMenu[0] > member:m_pPairRight";
  // Each line is run twice, by hand and in a script, and scriptStatus belongs to the second. By
  // hand even a time-out ends in status 1, while in a script it gives 2.
  const struct {
    const char* line;
    std::string said;
    int scriptStatus;
  } cases[] = {
      {"dump pairCallback", "error 2: " + pair, 1},
      {"dump nowhereCallback", "error 2: nothing matches nowhereCallback", 1},
      {"tap pairCallback", "error 2: " + pair, 1},
      {"until nowhereCallback 0.2", "timeout until nowhereCallback (running: CRunnerCopiesLayer; nothing matches", 2},
      {"jump", "error 2: unknown command jump", 1},
  };
  for (const auto& c : cases) {
    // The tap at the end is the witness: it is logged if the run went past the failed line and
    // missing if the run stopped there.
    const std::string lines = std::string("frames 1\n") + c.line + "\ntap okCallback\n";
    CopiesApp app;
    RunResult byHand = runWith(app, lines, {"--log", "--interactive"});
    EXPECT_EQ(byHand.status, 1) << c.line;
    std::vector<std::string> said = own(byHand, c.said);
    EXPECT_EQ(said.size(), 1u) << c.line;
    EXPECT_EQ(own(byHand, "log tapped"), std::vector<std::string>{"log tapped m_pOkVisible"}) << c.line;
    RunResult script = play(lines);
    EXPECT_EQ(script.status, c.scriptStatus) << c.line;
    EXPECT_EQ(own(script, c.said).size(), 1u) << c.line;
    EXPECT_TRUE(own(script, "log tapped").empty()) << c.line;
  }
  // The counterpart: with no failed command, an interactive run ends with status 0.
  CopiesApp app;
  EXPECT_EQ(runWith(app, "frames 1\ntap okCallback\n", {"--interactive"}).status, 0);
}

// Of the 14 buttons six drop out: m_pOkHidden and m_pGoneHidden are hidden, m_pOkDisabled,
// m_pGoneDisabled and m_pLate are disabled, and m_pOkCovered is covered. The tap= value is a query
// that reaches that very button: the callback name where it leads there, otherwise the member
// name. So frameCallback goes to m_pFrameAbove, and m_pFrameBelow is listed by its member.
TEST_F(SvcRunnerCopies, ButtonsListWhatCanBeTappedTopToBottomLeftToRight) {
  RunResult r = play("frames 1\nbuttons\n");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(own(r, "button"), (std::vector<std::string>{
                                  "buttons 8",
                                  "button @60,200 MenuItem member=m_pOkVisible cb=CRunnerCopiesLayer::okCallback "
                                  "tap=okCallback",
                                  "button @360,200 MenuItem member=m_pCover cb=CRunnerCopiesLayer::coverCallback "
                                  "tap=coverCallback",
                                  "button @60,100 MenuItem member=m_pPairLeft cb=CRunnerCopiesLayer::pairCallback "
                                  "tap=m_pPairLeft",
                                  "button @160,100 MenuItem member=m_pPairRight cb=CRunnerCopiesLayer::pairCallback "
                                  "tap=m_pPairRight",
                                  "button @60,30 MenuItem member=m_pFrameBelow cb=CRunnerCopiesLayer::frameCallback "
                                  "tap=m_pFrameBelow",
                                  "button @260,30 MenuItem member=m_pNext cb=CRunnerCopiesLayer::nextCallback "
                                  "tap=nextCallback",
                                  "button @360,30 MenuItem member=m_pFade cb=CRunnerCopiesLayer::fadeCallback "
                                  "tap=fadeCallback",
                                  "button @440,30 MenuItem member=m_pFrameAbove cb=CRunnerCopiesLayer::frameCallback "
                                  "tap=frameCallback",
                              }));
}

// A command given right after a tap that changes the scene reads the scene the next frame shows.
TEST_F(SvcRunnerCopies, ScreenAndDumpRightAfterASceneChangeShowTheNewScene) {
  // Three screen lines: the launch, the change of scene, and the answer to the command, which
  // already names the new screen.
  RunResult plain = play("frames 1\ntap nextCallback\nscreen\ndump\nbuttons\n");
  EXPECT_EQ(plain.status, 0);
  EXPECT_EQ(own(plain, "screen"), (std::vector<std::string>{"screen CRunnerCopiesLayer", "screen CRunnerNextLayer",
                                                            "screen CRunnerNextLayer"}));
  std::vector<std::string> dumped = own(plain, "dump begin");
  auto at = std::find(plain.lines.begin(), plain.lines.end(), "dump begin");
  ASSERT_NE(at, plain.lines.end());
  // The two lines after "dump begin" are read below, so they have to exist.
  ASSERT_LT(at + 2, plain.lines.end());
  EXPECT_EQ(at[1], "Scene");
  EXPECT_EQ(at[2].rfind("  CRunnerNextLayer ", 0), 0u) << at[2];
  EXPECT_EQ(own(plain, "buttons"), std::vector<std::string>{"buttons 0"});

  RunResult fade = play("frames 1\ntap fadeCallback\ndump\n");
  at = std::find(fade.lines.begin(), fade.lines.end(), "dump begin");
  ASSERT_LT(at + 2, fade.lines.end());
  // While the fade runs, the top node is marked as a transition, and the layer under it is already
  // the one coming in.
  EXPECT_EQ(at[1], "Scene [transition]");
  EXPECT_EQ(at[2].rfind("  CRunnerNextLayer ", 0), 0u) << at[2];
}

}  // namespace

// A character sheet as the game builds it: a screen whose layer takes touches to keep them from
// the screen below, its own button, a panel laid over it (a touch layer of its own with a button)
// and a drag surface.
class CRunnerSheetLayer : public eng::Layer {
public:
  ENG_CREATE_FUNC(CRunnerSheetLayer)
  bool init() override {
    if (!Layer::init()) return false;
    // The layer takes touches over the whole 480 by 320 area, so it lies behind every button on
    // this screen.
    setContentSize(eng::Size{480, 320});
    setTouchEnabled(true);
    addChild(CRunnerCopiesLayer::menu("m_pMenu", {button("m_pSheetButton", 60, 30)}));
    eng::Layer* panel = eng::Layer::create();
    panel->setMemberName("m_pPanel");
    // The panel's button is at 100,50 within it, so it appears at 300,200 in the list of buttons.
    panel->setPosition(eng::Point{200, 150});
    panel->setContentSize(eng::Size{200, 100});
    panel->setTouchEnabled(true);
    panel->addChild(CRunnerCopiesLayer::menu("m_pPanelMenu", {button("m_pPanelButton", 100, 50)}));
    addChild(panel);
    eng::Layer* drag = eng::Layer::create();
    drag->setMemberName("m_pDragSurface");
    drag->setContentSize(eng::Size{100, 60});
    drag->setPosition(eng::Point{0, 200});
    drag->setTouchEnabled(true);
    addChild(drag);
    return true;
  }
  eng::MenuItem* button(const char* member, float x, float y) {
    eng::MenuItem* i = eng::MenuItem::create();
    i->setContentSize(eng::Size{80, 40});
    i->setPosition(eng::Point{x, y});
    i->setMemberName(member);
    // Both buttons share one callback, so its name alone can stand for just one of them and the
    // other needs its member name.
    i->setCallback(this, ENG_SEL(CRunnerSheetLayer::pressCallback));
    return i;
  }
  void pressCallback(eng::Ref* sender) { eng::log("tapped %s", static_cast<eng::Node*>(sender)->memberName().c_str()); }
};

namespace {

class SheetApp : public FormApp {
public:
  bool launch() override {
    eng::Scene* s = eng::Scene::create();
    s->addChild(CRunnerSheetLayer::create());
    eng::Director::get()->runWithScene(s);
    return true;
  }
};

// The buttons are what a finger taps: the sheet's and the panel's, not the layers that swallow
// touches (the sheet itself, the panel, the drag surface); until still waits for such a layer.
TEST_F(SvcRunner, ButtonsListNoLayerThatSwallowsTouches) {
  SheetApp app;
  // The until at the end has to succeed for status 0, which shows that the drag surface counts as
  // touchable there although it is missing from the list.
  RunResult r = runWith(app, "frames 1\nbuttons\nuntil member:m_pDragSurface 1\n");
  EXPECT_EQ(r.status, 0);
  std::vector<std::string> listed;
  for (const auto& l : r.lines)
    if (l.rfind("button", 0) == 0) listed.push_back(l);
  EXPECT_EQ(listed, (std::vector<std::string>{
                        "buttons 2",
                        "button @300,200 MenuItem member=m_pPanelButton cb=CRunnerSheetLayer::pressCallback "
                        "tap=pressCallback",  // the panel's menu is served first
                        "button @60,30 MenuItem member=m_pSheetButton cb=CRunnerSheetLayer::pressCallback "
                        "tap=m_pSheetButton",
                    }));
}

}  // namespace

namespace {

// A game whose worker thread logs all the time, as the connection's threads do, until the game goes
// to the background.
class LoggingApp : public FormApp {
public:
  bool launch() override {
    // The worker starts before the scene is built, so records are already arriving while the game
    // launches. m_bStop is ready by then, as all members are constructed before launch can be
    // called.
    m_worker = std::thread([this] {
      for (long i = 0; !m_bStop.load(); ++i) {
        eng::log("worker record %ld", i);
        std::this_thread::yield();
      }
    });
    return FormApp::launch();
  }
  // The flag is set before joining, or the join would wait forever on the endless loop. joinable()
  // is false once the thread has been joined or if it was never started, so a second call does
  // nothing.
  void enterBackground() override {
    m_bStop.store(true);
    if (m_worker.joinable()) m_worker.join();
  }
  // Destroying a std::thread that is still joinable ends the process, so a run that never reached
  // the background command has to stop the worker here. Inside a destructor the call resolves to
  // this class's own enterBackground.
  ~LoggingApp() override { enterBackground(); }

private:
  std::thread m_worker;
  // Atomic because the worker reads it while another thread writes it.
  std::atomic<bool> m_bStop{false};
};

// A dump and the list of buttons reach the output as one block, whatever the workers log meanwhile.
TEST(ThreadsRunnerOutput, DumpAndButtonsAreWholeBlocksWhileWorkersLog) {
  svctest::TempDir dir;
  std::string script = "frames 1\n";
  // Forty rounds give the worker many chances to log in the middle of a block.
  for (int i = 0; i < 40; ++i) script += "dump\nbuttons\n";
  // Stops and joins the worker while the runner is still going, so no record is written by it
  // afterwards.
  script += "background\n";
  std::string path = dir.write("s.txt", script);
  std::ostringstream out;
  LoggingApp app;
  ASSERT_EQ(eng::runner::run({"--virtual", "--log", "--script", path, "--writable", dir.path() + "w"}, app, out), 0);
  std::istringstream in(out.str());
  int dumps = 0, lists = 0;
  bool inDump = false;
  size_t buttonsLeft = 0;
  for (std::string l; std::getline(in, l);) {
    bool log = l.rfind("log ", 0) == 0;
    // Tests the state left by the earlier lines, before this line changes it. The "dump end" line
    // is therefore still inside its block and "dump begin" is not.
    if (inDump || buttonsLeft) {
      EXPECT_FALSE(log) << "a log line inside a block: " << l;
    }
    if (l == "dump begin") inDump = true, ++dumps;
    if (l == "dump end") inDump = false;
    // Counts down the entries still owed by the last header. It stands before the header is read,
    // so a header does not count itself: "buttons 2" sets 2 and the two lines after it bring it to
    // 0. Log lines are left out, so a stray one is reported without shifting the end of the block.
    if (buttonsLeft && !log) --buttonsLeft;
    if (l.rfind("buttons ", 0) == 0) buttonsLeft = std::stoul(l.substr(8)), ++lists;
  }
  // Without these counts the test would also pass on output that held no blocks at all.
  EXPECT_EQ(dumps, 40);
  EXPECT_EQ(lists, 40);
}

}  // namespace
