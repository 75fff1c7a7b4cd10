// The soak (label soak, left out of the default ./test): tools/scripts/soak.txt in the runner as
// its own process against a fresh stand-in, twenty passes through the busiest screens (a battle to
// its result, the shop and the bag, the chat window while a second player's bursts come in, the
// mailbox, the creature team, home). The runner prints its memory after each pass; the test prints
// the resident set per pass and how it moved from pass 2 to pass 20. The bound on that is a goal
// read in the release build (README, "Tests"), not asserted here: the sanitizers' own bookkeeping
// grows with every allocation.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <thread>

#include "../e2e/StandinPlayer.h"

namespace {

using namespace runtest;

constexpr int kPasses = 20;
constexpr int kBurst = 10;

// The rss_kb of every "memory" line, in order.
std::vector<long> rssLines(const std::string& out) {
  std::vector<long> kb;
  const std::string mark = "memory rss_kb=";
  for (size_t at = out.find(mark); at != std::string::npos; at = out.find(mark, at + 1))
    kb.push_back(atol(out.c_str() + at + mark.size()));
  return kb;
}

TEST(Soak, TwentyPassesThroughTheBusiestScreensPrintTheirMemory) {
  TempDir dir, work;
  Standin server;
  ASSERT_TRUE(server.start(dir / "state", dir.path())) << server.log();
  const std::string resources = resourcesFor(dir, server.entry);
  Child soak;
  ASSERT_TRUE(soak.start({runnerBinary(), "--script", roadScript("soak.txt"), "--resources", resources, "--writable",
                          work / "writable"},
                         work / "runner.out"));
  // A second player in the game sends a burst of world messages every few seconds.
  StandinPlayer chatter(server);
  ASSERT_TRUE(chatter.join());
  std::atomic<bool> done{false};
  std::thread bursts([&] {
    for (int round = 0; !done; ++round) {
      for (int i = 0; i < kBurst && !done; ++i)
        chatter.call(pb::CHAT_REQUEST, chatRequest(pb::WORLD, "burst " + std::to_string(round) + "." + std::to_string(i)));
      for (int tick = 0; tick < 30 && !done; ++tick) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
  });
  const int status = soak.wait(3600);
  done = true;
  bursts.join();
  const std::string out = readFile(work / "runner.out");
  EXPECT_EQ(status, 0) << out;
  EXPECT_EQ(out.find("error "), std::string::npos) << out;
  const std::vector<long> rss = rssLines(out);
  ASSERT_EQ(rss.size(), static_cast<size_t>(kPasses + 1)) << out;  // after the main road, then each pass
  for (size_t pass = 0; pass < rss.size(); ++pass) printf("soak pass %2zu  rss %ld kB\n", pass, rss[pass]);
  printf("soak rss pass 20 - pass 2: %+ld kB\n", rss[kPasses] - rss[2]);
}

}  // namespace
