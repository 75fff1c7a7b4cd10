// The game in the runner against the stand-in server, on roads the main road does not take: a
// first start whose resource index matches the packaged files, the return to login after the
// game server was lost, and a stand-in restarted under the home.
#include <gtest/gtest.h>
#include <json/json.h>
#include <sys/stat.h>

#include <functional>

#include "RunProcess.h"

namespace {

using namespace runtest;

std::string mainRoad() { return roadScript("main_road.txt"); }

// The stand-in's data, with an update that offers the packaged copies of the given files.
std::string dataOfferingPackagedFiles(const TempDir& dir, const std::vector<std::string>& files) {
  Json::Value data;
  Json::CharReaderBuilder reader;
  std::istringstream in(readFile(standinDataFile()));
  std::string errors;
  if (!Json::parseFromStream(reader, in, &data, &errors)) return std::string();
  Json::Value offered(Json::arrayValue);
  for (const std::string& file : files) {
    const std::string copy = "packaged/" + file;
    fs::create_directories(fs::path(dir / copy).parent_path());
    fs::copy_file(std::string(testpaths::resourcesDir()) + "/" + file, dir / copy);
    Json::Value entry;
    entry["path"] = file;
    entry["source"] = copy;
    offered.append(entry);
  }
  data["update"]["files"] = offered;
  writeFile(dir / "data.json", Json::writeString(Json::StreamWriterBuilder(), data));
  return dir / "data.json";
}

TEST(RunStandinRoad, AFirstStartWhoseIndexMatchesThePackageReachesTheHome) {
  TempDir dir;
  ASSERT_FALSE(dir.path().empty());
  const std::string data = dataOfferingPackagedFiles(dir, {"config/string.csv", "config/NpcData.csv"});
  ASSERT_FALSE(data.empty());
  Standin server;
  ASSERT_TRUE(server.start(dir / "state", dir.path(), data)) << server.log();

  GameRun run = runGame(dir, resourcesFor(dir, server.entry), mainRoad());
  EXPECT_EQ(run.status, 0) << run.output;
  EXPECT_TRUE(inOrder(screens(run.output), {"CLoadingLayer", "CLoginScene", "CServerChooseLayer", "CHomeLayer"}))
      << run.output;
  const std::string log = server.log();
  EXPECT_EQ(log.find("standin: http GET"), std::string::npos) << log;
  // The index was stored as the downloaded one, in the folder made for it.
  std::string stored;
  for (auto it = fs::recursive_directory_iterator(dir / "writable"); it != fs::end(it); ++it)
    if (it->path().filename() == "res_serv") stored = readFile(it->path().string());
  EXPECT_NE(stored.find("config/string.csv,"), std::string::npos) << stored;
  EXPECT_EQ(server.stop(), 0) << server.log();
}

// The number of the stand-in's connection that logged the request ("connection N NAME ..."), or "".
std::string connectionOf(const std::string& log, const std::string& request) {
  std::istringstream lines(log);
  std::string line;
  const std::string word = "connection ";
  while (std::getline(lines, line)) {
    const size_t at = line.find(word);
    const size_t end = line.find(request);
    if (at == std::string::npos || end == std::string::npos || end <= at + word.size()) continue;
    const std::string number = line.substr(at + word.size(), end - at - word.size());
    if (number.find_first_not_of("0123456789") == std::string::npos) return number;
  }
  return std::string();
}

// Reads the file until the predicate holds of its text, at most maxSeconds.
bool awaitText(const std::string& file, const std::function<bool(const std::string&)>& holds, double maxSeconds) {
  auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(maxSeconds);
  while (!holds(readFile(file))) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return true;
}

// The runner on the main road against a first stand-in, reading its commands from a pipe, so that
// the test decides when each step comes (a runner that has ended leaves a write to the pipe
// failing, not ending the test).
class PipedRoad : public testing::Test {
protected:
  void SetUp() override {
    ASSERT_FALSE(dir.path().empty());
    fs::create_directories(dir / "first");
    fs::create_directories(dir / "second");
    ASSERT_TRUE(first.start(dir / "state", dir / "first"));
    signal(SIGPIPE, SIG_IGN);
    const std::string pipe = dir / "commands";
    ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
    out = dir / "runner.out";
    ASSERT_TRUE(runner.start({runnerBinary(), "--script", pipe, "--resources", resourcesFor(dir, first.entry),
                              "--writable", dir / "writable", "--log"},
                             out));
    commands.open(pipe);
    home = play(readFile(mainRoad()), 300);
    ASSERT_NE(home, std::string::npos);
    ASSERT_NE(readFile(out).find("screen CHomeLayer"), std::string::npos);
  }
  // Sends the commands and a mark of the test's own, and waits until the runner has printed it:
  // every command before it has run then. The position just after the mark, or npos.
  size_t play(const std::string& lines, double maxSeconds) {
    const std::string mark = "mark step " + std::to_string(++m_iMarks) + "\n";
    commands << lines << "\n" << mark << std::flush;
    size_t after = std::string::npos;
    awaitText(out, [&](const std::string& t) { return (after = t.find(mark)) != std::string::npos || !runner.running(); },
              maxSeconds);
    return after == std::string::npos ? after : after + mark.size();
  }
  // The second stand-in on the first's state folder and ports.
  bool startSecond(Standin& second) {
    return second.start(dir / "state", dir / "second", standinDataFile(),
                        {"--fixed-ports", "--entry-port", std::to_string(first.entry), "--game-port",
                         std::to_string(first.game), "--http-port", std::to_string(first.http)});
  }

  TempDir dir;
  Standin first;
  Child runner;
  std::string out;
  std::ofstream commands;
  size_t home = std::string::npos;  // where the runner's output stood at the home

private:
  int m_iMarks = 0;
};

TEST_F(PipedRoad, AfterTheGameServerIsLostTheNextLoginGoesToTheEntryServer) {
  // The stand-in goes away under the player: the one reconnect fails and the loss is reported.
  EXPECT_EQ(first.stop(), 0);
  ASSERT_TRUE(awaitText(out, [this](const std::string& t) { return t.find("log close socket", home) != std::string::npos; },
                        60));
  // The game handles the loss in its frames: frames until it is reported.
  const auto reported = [&] { return readFile(out).find("CPbCallback::onDisconnectServer", home) != std::string::npos; };
  for (const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
       !reported() && std::chrono::steady_clock::now() < end;)
    ASSERT_NE(play("wait 0.5", 60), std::string::npos);
  ASSERT_TRUE(reported());

  // It comes back on the same ports; the player logs out and logs in again.
  Standin second;
  ASSERT_TRUE(startSecond(second));
  commands << "until menuCallback 30\ntap menuCallback\nuntil setCallback 30\ntap setCallback\n"
              "until logoutCallback 30\ntap logoutCallback\nuntil-screen CLoginScene 60\n"
              "until quickLoginCallback 30\nwait 2.5\ntap quickLoginCallback\nuntil-screen CServerChooseLayer 60\n"
              "until okCallback 30\ntap okCallback\nuntil-screen CHomeLayer 60\nquit\n"
           << std::flush;
  commands.close();
  EXPECT_EQ(runner.wait(300.0), 0);
  const std::string log = second.log();
  const std::string connection = connectionOf(log, " LOGIN_REQUEST");
  ASSERT_FALSE(connection.empty());
  EXPECT_NE(log.find("entry server connection " + connection + " opened"), std::string::npos);
  EXPECT_EQ(second.stop(), 0);
}

// The texts the runner's own dumps (a line of their own) showed of a member, in order.
std::vector<std::string> dumpedTexts(const std::string& output, const std::string& member) {
  std::vector<std::string> out;
  std::istringstream lines(output);
  std::string line;
  const std::string named = "member=" + member + " ";
  while (std::getline(lines, line)) {
    const size_t at = line.find(named);
    if (line.empty() || line[0] == ' ' || at == std::string::npos) continue;
    const size_t text = line.find("text=\"", at);
    const size_t end = text == std::string::npos ? text : line.find('"', text + 6);
    if (end != std::string::npos) out.push_back(line.substr(text + 6, end - text - 6));
  }
  return out;
}

// The stand-in stops while the game is on its home and starts again on the same state and ports:
// the session it held is gone. The next tap that asks the server something shows the
// disconnection dialog; its OK leads to the login, which fetches a new token, and to the home,
// whose coins are the saved game's.
TEST_F(PipedRoad, AStandinRestartedUnderTheHomeEndsTheSessionAtTheNextTap) {
  // Stopped and started again at once, on the same state folder and ports.
  EXPECT_EQ(first.stop(), 0);
  Standin second;
  ASSERT_TRUE(startSecond(second));
  // The game has met the loss (its reconnect failed, or its re-entry was refused).
  const auto ended = [&] {
    const std::string t = readFile(out);
    return t.find("CPbCallback::onDisconnectServer", home) != std::string::npos ||
           t.find("CPbCallback::reentryRefused", home) != std::string::npos;
  };
  for (const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
       !ended() && std::chrono::steady_clock::now() < end;)
    ASSERT_NE(play("wait 0.5", 60), std::string::npos);
  ASSERT_TRUE(ended()) << readFile(out);

  // A re-entry the new stand-in refused has shown the disconnection dialog at once; after a failed
  // reconnect the next request shows it: the mailbox asks for the mail. Its OK, the login and
  // the home.
  const bool refused = readFile(out).find("CPbCallback::reentryRefused", home) != std::string::npos;
  const size_t tapped = play(refused ? "until m_pMenuItemOk 30"
                                     : "until socialCallback 30\ntap socialCallback\nuntil emailCallback 30\n"
                                       "tap emailCallback\nuntil m_pMenuItemOk 30",
                             120);
  ASSERT_NE(tapped, std::string::npos) << readFile(out);
  commands << "dump class:CDialogLayer\ntap m_pMenuItemOk\nuntil-screen CLoginScene 60\nuntil quickLoginCallback 30\nwait 2.5\n"
              "tap quickLoginCallback\nuntil-screen CServerChooseLayer 60\nuntil okCallback 30\ntap okCallback\n"
              "until-screen CHomeLayer 60\nuntil goCallback 30\ndump member:m_lCoin\nquit\n"
           << std::flush;
  commands.close();
  EXPECT_EQ(runner.wait(300.0), 0);
  const std::string output = readFile(out);
  EXPECT_TRUE(output.find("与服务器的连接已断开", tapped) != std::string::npos ||
              output.find("The connection to the server was lost", tapped) != std::string::npos)
      << output;
  const auto coins = dumpedTexts(output, "m_lCoin");
  ASSERT_FALSE(coins.empty()) << output;
  const std::string log = second.log();
  EXPECT_NE(log.find("LOGIN_REQUEST -> LOGIN_RESPONSE OK"), std::string::npos) << log;
  EXPECT_EQ(second.stop(), 0);

  Json::Value game;
  std::string gameFile;
  for (const auto& entry : fs::directory_iterator(dir / "state/games"))
    if (entry.path().extension() == ".json") gameFile = entry.path().string();
  Json::CharReaderBuilder reader;
  std::istringstream in(readFile(gameFile));
  std::string errors;
  ASSERT_TRUE(Json::parseFromStream(reader, in, &game, &errors)) << gameFile;
  const std::string& shown = coins.back();
  EXPECT_EQ(shown.substr(shown.find_last_not_of("0123456789") + 1), game["player"]["gold"].asString()) << output;
}

}  // namespace
