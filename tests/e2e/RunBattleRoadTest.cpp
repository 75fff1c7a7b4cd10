// The battle road (tools/scripts/battle_road.txt) after the main road, in the runner as its own
// process against a fresh stand-in: from the home through the adventure chooser to an exploration
// battle, its replay and result, back home; the coins and level the user frame shows afterwards,
// and the experience the result gave, are the stand-in's record of the player.
#include <gtest/gtest.h>
#include <json/json.h>

#include "RunProcess.h"

namespace {

using namespace runtest;

// The texts the runner's dumps showed of a member, in order.
std::vector<std::string> dumpedTexts(const std::string& output, const std::string& member) {
  std::vector<std::string> out;
  std::istringstream lines(output);
  std::string line;
  const std::string named = "member=" + member + " ";
  while (std::getline(lines, line)) {
    // The road's own dumps of one node start the line; nodes inside a dumped tree are indented
    // (the creature team's panels have level labels of the same name).
    if (line.empty() || line[0] == ' ') continue;
    const size_t at = line.find(named);
    const size_t text = line.find("text=\"", at == std::string::npos ? 0 : at);
    if (at == std::string::npos || text == std::string::npos) continue;
    const size_t end = line.find('"', text + 6);
    out.push_back(line.substr(text + 6, end == std::string::npos ? std::string::npos : end - text - 6));
  }
  return out;
}

// The number a text ends with ("coins: 25000", "Lv.12"), or -1.
long long trailingNumber(const std::string& text) {
  size_t start = text.size();
  while (start > 0 && std::isdigit(static_cast<unsigned char>(text[start - 1]))) --start;
  return start == text.size() ? -1 : std::stoll(text.substr(start));
}

bool readJson(const std::string& path, Json::Value* value) {
  Json::CharReaderBuilder reader;
  std::istringstream in(readFile(path));
  std::string errors;
  return Json::parseFromStream(reader, in, value, &errors);
}

TEST(RunBattleRoad, TheRewardsTheResultAppliesAreTheStandinsRecord) {
  TempDir dir;
  Standin server;
  ASSERT_TRUE(server.start(dir / "state", dir.path())) << server.log();
  const std::string script = dir / "road.txt";
  writeFile(script, "include " + roadScript("main_road.txt") + "\ninclude " + roadScript("battle_road.txt") + "\n");
  Child runner;
  ASSERT_TRUE(runner.start({runnerBinary(), "--script", script, "--resources", resourcesFor(dir, server.entry),
                            "--writable", dir / "writable", "--log"},
                           dir / "runner.out"));
  const int status = runner.wait(240.0);
  const std::string output = readFile(dir / "runner.out");
  const std::string log = server.log();
  ASSERT_EQ(status, 0) << output;
  EXPECT_EQ(output.find("error "), std::string::npos) << output;
  EXPECT_TRUE(inOrder(screens(output), {"CHomeLayer", "CBattleLayer", "CHomeLayer"})) << output;
  EXPECT_NE(log.find("BATTLE_REQUEST -> BATTLE_RESPONSE OK"), std::string::npos) << log;

  // What the road saw: the coins before (the first dump) and after (the last), the level after,
  // the result's experience and coins.
  const auto coins = dumpedTexts(output, "m_lCoin");
  const auto levels = dumpedTexts(output, "m_lLevel");
  const auto exp = dumpedTexts(output, "m_pTtfRewardExp");
  const auto won = dumpedTexts(output, "m_pTtfRewardCoin");
  ASSERT_GE(coins.size(), 2u) << output;
  ASSERT_GE(levels.size(), 2u) << output;
  ASSERT_EQ(exp.size(), 1u) << output;
  ASSERT_EQ(won.size(), 1u) << output;
  const long long rewardExp = trailingNumber(exp[0]);
  const long long rewardCoins = trailingNumber(won[0]);
  EXPECT_GT(rewardExp, 0) << exp[0];
  EXPECT_EQ(trailingNumber(coins.back()), trailingNumber(coins.front()) + rewardCoins) << output;

  // The stand-in's record: its starting player plus the reward.
  Json::Value data, game;
  ASSERT_TRUE(readJson(standinDataFile(), &data));
  std::string gameFile;
  for (const auto& entry : fs::directory_iterator(dir / "state/games"))
    if (entry.path().extension() == ".json") gameFile = entry.path().string();
  ASSERT_TRUE(readJson(gameFile, &game)) << gameFile;
  const Json::Value& player = game["player"];
  EXPECT_EQ(player["gold"].asInt64(), trailingNumber(coins.back())) << output;
  EXPECT_EQ(player["level"].asInt64(), trailingNumber(levels.back())) << output;
  EXPECT_EQ(player["exp"].asInt64(), data["player"]["exp"].asInt64() + rewardExp);
  EXPECT_EQ(server.stop(), 0) << log;
}

}  // namespace
