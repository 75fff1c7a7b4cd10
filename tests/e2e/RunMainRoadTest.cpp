// The flow of ./run, as CI runs it: tools/standin/play starts the stand-in servers on free ports
// and plays the main road (tools/scripts/main_road.txt) in the runner of this build, twice with
// the same writable folder, to the home screen. The first run downloads the resource update and
// registers a device account; the second downloads nothing and logs in with the remembered one.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "RunProcess.h"

namespace {

using namespace runtest;

struct Played {
  int status = -1;
  std::string output;     // what play printed
  std::string standin;    // the stand-in's log of this run
  std::string runnerLog;  // everything the runner printed, engine log records included
};

Played play(const TempDir& dir) {
  Played result;
  std::string script = std::string(testpaths::sourceDir()) + "/tools/standin/play";
  Child child;
  if (!child.start({"/bin/bash", script, "--build", testpaths::binaryDir(), "--work", dir / "work", "--writable",
                    dir / "writable", "--state", dir / "state", "--free-ports"},
                   dir / "play.out")) {
    return result;
  }
  result.status = child.wait(240.0);
  if (result.status < 0) child.stop();
  result.output = readFile(dir / "play.out");
  result.standin = readFile(dir / "work/standin.log");
  result.runnerLog = readFile(dir / "work/runner.log");
  FailureLogs::shared().keep("play's runner.log", result.runnerLog);
  FailureLogs::shared().keep("play's standin.log", result.standin);
  return result;
}

std::string downloadedCopy(const std::string& writable, const std::string& relative) {
  std::error_code error;
  for (auto it = fs::recursive_directory_iterator(writable, error); !error && it != fs::end(it); it.increment(error)) {
    std::string path = it->path().string();
    if (path.size() > relative.size() && path.compare(path.size() - relative.size(), relative.size(), relative) == 0) {
      return readFile(path);
    }
  }
  return std::string();
}

// The main road: loading, login, server choice, home.
void expectTheRoad(const Played& run) {
  const std::vector<std::string> road = {"CLoadingLayer", "CLoginScene", "CServerChooseLayer", "CHomeLayer"};
  EXPECT_EQ(run.status, 0) << run.output;
  EXPECT_TRUE(inOrder(screens(run.output), road)) << run.output;
  EXPECT_NE(run.standin.find("ENTER_GAME_REQUEST -> ENTER_GAME_RESPONSE OK"), std::string::npos) << run.standin;
  EXPECT_NE(run.output.find("dump begin"), std::string::npos) << run.output;
  // The road ends by listing what can be tapped on the home.
  EXPECT_NE(run.output.find("cb=CHomeLayer::goCallback tap=goCallback"), std::string::npos) << run.output;
  EXPECT_NE(run.output.find("play: the home screen was reached"), std::string::npos) << run.output;
  EXPECT_EQ(run.runnerLog.find("home screen missing"), std::string::npos);
  EXPECT_NE(run.output.find("play: stand-in server stopped"), std::string::npos) << run.output;
  // The address another game names to join this stand-in: the entry port it listens on.
  const std::string ready = "standin: ready: entry server ";
  const size_t at = run.standin.find(ready);
  ASSERT_NE(at, std::string::npos) << run.standin;
  const std::string entry = run.standin.substr(at + ready.size(), run.standin.find(',', at) - at - ready.size());
  EXPECT_NE(run.output.find("play: another game joins this stand-in with ./run --server " + entry + "\n"), std::string::npos)
      << run.output;
}

TEST(RunMainRoad, ReachesTheHomeAndASecondRunSkipsTheUpdate) {
  TempDir dir;
  ASSERT_FALSE(dir.path().empty());

  Played first = play(dir);
  expectTheRoad(first);
  EXPECT_NE(first.output.find("play: resource update: 3 files downloaded"), std::string::npos) << first.output;
  EXPECT_NE(first.standin.find("REGIST_REQUEST -> LOGIN_RESPONSE OK"), std::string::npos) << first.standin;
  std::string welcome = readFile(std::string(testpaths::sourceDir()) + "/tools/standin/resources/standin/welcome.txt");
  ASSERT_FALSE(welcome.empty());
  EXPECT_EQ(downloadedCopy(dir / "writable", "/standin/welcome.txt"), welcome);
  // The home asks for the challenge records while the local save holds none.
  EXPECT_NE(first.standin.find("CHALLENGE_RECORDS_REQUEST -> CHANLLENGE_RECORDS_RESPONSE OK"), std::string::npos)
      << first.standin;

  Played second = play(dir);
  expectTheRoad(second);
  EXPECT_NE(second.output.find("play: resource update: nothing to download"), std::string::npos) << second.output;
  EXPECT_EQ(second.standin.find("REGIST_REQUEST"), std::string::npos) << second.standin;
  EXPECT_NE(second.standin.find("LOGIN_REQUEST -> LOGIN_RESPONSE OK"), std::string::npos) << second.standin;
  // The records of the first run were saved.
  EXPECT_EQ(second.standin.find("CHALLENGE_RECORDS_REQUEST"), std::string::npos) << second.standin;
}

// Waits until the file holds the text, at most maxSeconds.
bool awaitText(const std::string& file, const std::string& text, double maxSeconds) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(maxSeconds);
  while (readFile(file).find(text) == std::string::npos) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return true;
}

// ./run --interactive as a person types: each line play passes on shows while the runner waits
// for the next command (the home's whole button list after the main road, not the first lines of
// it), a command that fails prints its error and the game goes on with the next one, and the end
// of input ends the game with status 1.
TEST(RunMainRoad, ByHandEachLineShowsAsItComesAndAFailedCommandCostsOnlyItsLine) {
  TempDir dir;
  const std::string typed = dir / "typed";
  ASSERT_EQ(mkfifo(typed.c_str(), 0600), 0);
  Child child;
  ASSERT_TRUE(child.start({"/bin/sh", "-c", "exec /bin/bash \"$0\" --build \"$1\" --work \"$2\" --free-ports --interactive < \"$3\"",
                           std::string(testpaths::sourceDir()) + "/tools/standin/play", testpaths::binaryDir(),
                           dir / "work", typed},
                          dir / "play.out"));
  const int keyboard = open(typed.c_str(), O_WRONLY);  // play reads once it is open
  ASSERT_GE(keyboard, 0);
  const std::string out = dir / "play.out";
  // The last button of the main road's list, while the runner waits for a line.
  EXPECT_TRUE(awaitText(out, "cb=CFunctionFrameLayer::menuCallback tap=menuCallback", 120)) << readFile(out);
  const std::string lines = "dump goCallback > nothing\ntap nowhereCallback\nuntil nowhereCallback 0.5\ndump m_pMiiGo\n";
  ASSERT_EQ(write(keyboard, lines.data(), lines.size()), static_cast<ssize_t>(lines.size()));
  EXPECT_TRUE(awaitText(out, "member=m_pMiiGo", 60)) << readFile(out);
  close(keyboard);
  const int status = child.wait(60);
  const std::string played = readFile(out);
  EXPECT_EQ(status, 1) << played;
  for (const char* said : {"error 2: ", "error 3: nothing matches nowhereCallback", "timeout until nowhereCallback"})
    EXPECT_NE(played.find(said), std::string::npos) << said << "\n" << played;
  EXPECT_EQ(played.find("ended"), std::string::npos) << played;
  EXPECT_NE(played.find("play: stand-in server stopped"), std::string::npos) << played;
}

}  // namespace
