// The game in the runner against the stand-in server, on roads the main road does not take: a
// first start whose resource index matches the packaged files.
#include <gtest/gtest.h>
#include <json/json.h>

#include "RunProcess.h"

namespace {

using namespace runtest;

std::string mainRoad() { return std::string(testpaths::sourceDir()) + "/tools/scripts/main_road.txt"; }

bool inOrder(const std::vector<std::string>& seen, const std::vector<std::string>& wanted) {
  size_t i = 0;
  for (const std::string& s : seen)
    if (i < wanted.size() && s == wanted[i]) ++i;
  return i == wanted.size();
}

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

}  // namespace
