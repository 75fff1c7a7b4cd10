// The game in the runner against the stand-in server, on roads the main road does not take: a
// first start whose resource index matches the packaged files, and the return to login after the
// game server was lost.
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

int countOf(const std::string& text, const std::string& what) {
  int count = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++count;
  return count;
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

TEST(RunStandinRoad, AfterTheGameServerIsLostTheNextLoginGoesToTheEntryServer) {
  TempDir dir;
  ASSERT_FALSE(dir.path().empty());
  fs::create_directories(dir / "first");
  fs::create_directories(dir / "second");
  Standin first;
  ASSERT_TRUE(first.start(dir / "state", dir / "first")) << first.log();

  // The runner reads its commands from a pipe, so that the test decides when each step comes.
  const std::string pipe = dir / "commands";
  ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
  const std::string out = dir / "runner.out";
  Child runner;
  ASSERT_TRUE(runner.start({runnerBinary(), "--script", pipe, "--resources", resourcesFor(dir, first.entry),
                            "--writable", dir / "writable", "--log"},
                           out));
  std::ofstream commands(pipe);
  // Sends the commands and a dump, and waits until the dump has been printed.
  auto play = [&](const std::string& lines, double maxSeconds) {
    const int before = countOf(readFile(out), "dump end");
    commands << lines << "\ndump\n" << std::flush;
    return awaitText(out, [before](const std::string& t) { return countOf(t, "dump end") > before; }, maxSeconds);
  };
  ASSERT_TRUE(play(readFile(mainRoad()), 120)) << readFile(out);
  ASSERT_NE(readFile(out).find("screen CHomeLayer"), std::string::npos) << readFile(out);

  // The stand-in goes away under the player: the one reconnect fails and the loss is reported.
  EXPECT_EQ(first.stop(), 0) << first.log();
  ASSERT_TRUE(awaitText(out, [](const std::string& t) { return t.find("log close socket", t.rfind("dump end")) !=
                                                                std::string::npos; }, 30));
  ASSERT_TRUE(play("wait 2", 30));
  EXPECT_NE(readFile(out).find("CPbCallback::onDisconnectServer"), std::string::npos) << readFile(out);

  // It comes back on the same ports; the player logs out and logs in again.
  Standin second;
  ASSERT_TRUE(second.start(dir / "state", dir / "second", standinDataFile(),
                           {"--fixed-ports", "--entry-port", std::to_string(first.entry), "--game-port",
                            std::to_string(first.game), "--http-port", std::to_string(first.http)}))
      << second.log();
  commands << ("tap menuCallback\nwait 1\ntap setCallback\nwait 0.5\ntap logoutCallback\nuntil-screen CLoginScene 20\n"
       "wait 2.5\ntap quickLoginCallback\nuntil-screen CServerChooseLayer 30\nwait 0.5\ntap okCallback\n"
       "until-screen CHomeLayer 30\nquit\n") << std::flush;
  commands.close();
  EXPECT_EQ(runner.wait(120.0), 0) << readFile(out);
  const std::string log = second.log();
  const std::string connection = connectionOf(log, " LOGIN_REQUEST");
  ASSERT_FALSE(connection.empty()) << log;
  EXPECT_NE(log.find("entry server connection " + connection + " opened"), std::string::npos) << log;
  EXPECT_EQ(second.stop(), 0) << second.log();
}

}  // namespace
