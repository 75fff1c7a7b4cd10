#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "Harness.h"
#include "eng/Director.h"

namespace {

// Work posted from other threads runs on the main thread, in the next frame, once each.
TEST(ThreadsDirector, RunOnMainThreadFromWorkers) {
  eng::test::Harness h;
  eng::Director* d = eng::Director::get();
  std::thread::id mainId = std::this_thread::get_id();
  std::atomic<bool> go{false};
  std::vector<int> seen;
  bool allOnMain = true;
  std::vector<std::thread> workers;
  for (int w = 0; w < 4; ++w) {
    workers.emplace_back([&, w] {
      while (!go) std::this_thread::yield();
      for (int i = 0; i < 100; ++i) {
        d->runOnMainThread([&, w, i] {
          seen.push_back(w * 1000 + i);
          allOnMain = allOnMain && std::this_thread::get_id() == mainId;
        });
      }
    });
  }
  go = true;
  // Frames run while the workers post; bounded, so a lost post fails instead of hanging.
  const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (seen.size() < 400 && std::chrono::steady_clock::now() < limit) h.step();
  for (auto& t : workers) t.join();
  h.step();
  EXPECT_EQ(seen.size(), 400u);
  EXPECT_TRUE(allOnMain);
  // Each worker's posts keep their order.
  for (int w = 0; w < 4; ++w) {
    int last = -1;
    for (int v : seen) {
      if (v / 1000 == w) {
        EXPECT_GT(v % 1000, last);
        last = v % 1000;
      }
    }
  }
}

}  // namespace
