// A burst of ten thousand chat notifications from the game server while the chat window is open
// over the home: frames go on being served and the window answers taps meanwhile, the history
// and both lists of lines stay at their cap, nothing of the last hundred messages is lost, and a
// second burst leaves the process's peak resident size where the first one left it.
//
// Its own executable: the address sanitizer's quarantine of freed blocks is kept small here, so
// that memory freed by the first burst is used again by the second one, as without the sanitizer.
#include <sys/resource.h>

#include "ChatTestKit.h"

extern "C" const char* __asan_default_options() { return "quarantine_size_mb=8:thread_local_quarantine_size_kb=256"; }

using namespace chattest;

namespace {

constexpr int kBurst = 10000;
// What the second burst may add to the peak, in kilobytes: far below what keeping its messages
// or lines would take (tens of megabytes), above the allocator's own slack.
constexpr long kFlatKb = 6 * 1024;

long peakResidentKb() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

class ChatLoad : public ChatFlowTest {
protected:
  // The burst in writes of perWrite notifications, each sent once the screens have taken the one
  // before in; frames until the last one is in the history. Returns the frames served meanwhile.
  int burst(const std::string& prefix, int perWrite) {
    std::vector<std::string> writes;
    std::vector<std::string> lastOfWrite;
    for (int i = 0; i < kBurst; ++i) {
      if (i % perWrite == 0) writes.emplace_back();
      const std::string text = prefix + std::to_string(i);
      pb::PBChatNotification one = notification({{pb::WORLD, "Bob", 88, text}});
      writes.back() += testnet::ScriptedServer::framedPacket(pb::CHAT_NOTIFICATION, &one);
      if (i % perWrite == perWrite - 1 || i == kBurst - 1) lastOfWrite.push_back(text);
    }
    const std::string last = prefix + std::to_string(kBurst - 1);
    auto newest = [] { return CChatHistory::history().empty() ? std::string() : CChatHistory::history().back()->message; };
    size_t sent = 0;
    int frames = 0;
    bool tapped = false;
    const bool done = pump([&] {
      // The next write once the screens have taken the last one in.
      if (sent < writes.size() && (sent == 0 || newest() == lastOfWrite[sent - 1])) {
        EXPECT_TRUE(m_game.sendRaw(writes[sent++]));
      }
      ++frames;
      EXPECT_LE(CChatHistory::history().size(), CChatHistory::HISTORY_MAX);
      EXPECT_LE(window()->lines().size(), CChatHistory::HISTORY_MAX);
      EXPECT_LE(ticker()->lines().size(), CChatHistory::HISTORY_MAX);
      // Mid-burst the window still answers a tap.
      if (!tapped && sent > writes.size() / 2) {
        tapIn(window(), "shieldCallback");
        tapped = findMember(window(), "m_shieldLayer")->isVisible();
      }
      return newest() == last;
    }, 30000);
    EXPECT_TRUE(done) << "the burst " << prefix << " did not arrive";
    EXPECT_TRUE(tapped);
    tapIn(window(), "shieldCallback");
    settle(2);
    return frames;
  }
  void expectTheLastHundred(const std::string& prefix) {
    std::vector<std::string> wanted;
    for (int i = kBurst - 100; i < kBurst; ++i) wanted.push_back(prefix + std::to_string(i));
    EXPECT_EQ(historyTexts(), wanted);
    EXPECT_EQ(lineTexts(window()->lines()), wanted);
    EXPECT_EQ(lineTexts(ticker()->lines()), wanted);
  }
};

TEST_F(ChatLoad, TenThousandNotificationsKeepTheCapTheLastHundredAndTheMemoryFlat) {
  enterHome(chatPlayer());
  openWindow();
  // All in one write: the frame that reads them keeps the newest of what came.
  EXPECT_GE(burst("w", kBurst), 1);
  expectTheLastHundred("w");
  // Fifty a frame: every message passes through the history and both lists of lines.
  EXPECT_GE(burst("a", 50), 200);
  expectTheLastHundred("a");
  harness().log().clear();

  const long before = peakResidentKb();
  EXPECT_GE(burst("b", 50), 200);
  expectTheLastHundred("b");
  harness().log().clear();
  const long after = peakResidentKb();
  RecordProperty("peakKbBefore", static_cast<int>(before));
  RecordProperty("peakKbAfter", static_cast<int>(after));
  EXPECT_LE(after - before, kFlatKb) << "peak resident size " << before << " KB before, " << after << " KB after";
}

}  // namespace
