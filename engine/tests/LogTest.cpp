// The log. The suite SvcLogThreads also runs under ThreadSanitizer (label threads).
#include "eng/Log.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

namespace {

class SvcLog : public ::testing::Test {
protected:
  // A sink stays installed after the test body ends, and the one in the first test refers to a
  // local vector, so it has to be removed here.
  void TearDown() override { eng::setLogSink(nullptr); }
};

TEST_F(SvcLog, FormatsRecordsAndCapturesThem) {
  std::vector<std::string> sunk;
  eng::setLogSink([&](const std::string& r) { sunk.push_back(r); });
  eng::LogCapture capture;
  eng::log("CNetwork::connectServer  port error %d", 7);
  eng::log("%s|%05.1f|%c", "text", 2.25, 'x');
  // 2.25 is exact in binary, so printf rounds the tie to the even digit, 2.2, and then pads with
  // zeros to a width of five.
  EXPECT_EQ(capture.lines(), (std::vector<std::string>{"CNetwork::connectServer  port error 7", "text|002.2|x"}));
  EXPECT_EQ(sunk, capture.lines());
  EXPECT_TRUE(capture.contains("port error"));
  // Records are counted, not occurrences: the one matching record holds two bars.
  EXPECT_EQ(capture.count("|"), 1);
  capture.clear();
  EXPECT_TRUE(capture.lines().empty());
}

TEST_F(SvcLog, ALongRecordIsCutAt16KiB) {
  eng::setLogSink([](const std::string&) {});
  eng::LogCapture capture;
  std::string big(40000, 'z');
  eng::log("%s", big.c_str());
  ASSERT_EQ(capture.lines().size(), 1u);
  EXPECT_EQ(capture.lines()[0].size(), 16u * 1024u);
}

TEST_F(SvcLog, CapturesOnlyWhileAlive) {
  eng::setLogSink([](const std::string&) {});
  eng::log("before");
  eng::LogCapture capture;
  {
    eng::LogCapture inner;
    eng::log("both");
    // Nested captures both receive a record, and the inner one does not see "before", which was
    // logged before it existed.
    EXPECT_EQ(inner.lines().size(), 1u);
  }
  eng::log("outer only");
  EXPECT_EQ(capture.lines(), (std::vector<std::string>{"both", "outer only"}));
}

// This suite has no fixture, so the test installs and removes the sink itself.
TEST(SvcLogThreads, RecordsFromManyThreadsStayWhole) {
  eng::setLogSink([](const std::string&) {});
  eng::LogCapture capture;
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([t] {
      for (int i = 0; i < 200; ++i) eng::log("worker %d record %d end", t, i);
    });
  }
  // All writers are joined before the lines are read, so the total must be exactly 4 x 200.
  for (auto& th : threads) th.join();
  eng::setLogSink(nullptr);
  std::vector<std::string> lines = capture.lines();
  ASSERT_EQ(lines.size(), 800u);
  for (int t = 0; t < 4; ++t) EXPECT_EQ(capture.count("worker " + std::to_string(t) + " record"), 200);
  // A record that was cut or mixed with another thread's would not end this way.
  for (const std::string& l : lines) EXPECT_EQ(l.substr(l.size() - 4), " end");
}

}  // namespace
