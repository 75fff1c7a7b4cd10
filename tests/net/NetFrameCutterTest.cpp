// Cutting frames from the received byte stream, without a socket.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "CFrameCutter.h"
#include "eng/Log.h"

namespace {

struct Cut {
  std::vector<std::string> bodies;
  bool ok = true;
};

// Feeds the chunks; bodies that start with 'x' count as not decoding.
Cut feed(CFrameCutter& cutter, const std::vector<std::string>& chunks) {
  Cut cut;
  for (const std::string& chunk : chunks) {
    cut.ok = cutter.append(reinterpret_cast<const unsigned char*>(chunk.data()), static_cast<int>(chunk.size()),
                           [&](const unsigned char* body, int size) {
                             std::string text(reinterpret_cast<const char*>(body), static_cast<size_t>(size));
                             if (!text.empty() && text[0] == 'x') return false;
                             cut.bodies.push_back(text);
                             return true;
                           });
    if (!cut.ok) break;
  }
  return cut;
}

std::string frame(const std::string& body) {
  unsigned char head[5];
  int size = CFrameCutter::encodeVarint32(static_cast<uint32_t>(body.size()), head);
  return std::string(reinterpret_cast<char*>(head), static_cast<size_t>(size)) + body;
}

TEST(NetFrameCutter, VarintsDecodeOrWaitOrFail) {
  struct Case {
    std::string bytes;
    int result;
    uint32_t value;
  };
  const Case cases[] = {
      {std::string("\x00", 1), 1, 0},
      {"\x7F", 1, 127},
      {"\x80\x01", 2, 128},
      {"\x80", 0, 0},
      {"\xFF\xFF\xFF\xFF\x0F", 5, 0xFFFFFFFFu},
      {"\xFF\xFF\xFF\xFF\x10", -1, 0},
      {"\xFF\xFF\xFF\xFF\xFF\x01", -1, 0},
  };
  for (const Case& c : cases) {
    uint32_t value = 0;
    int result = CFrameCutter::decodeVarint32(reinterpret_cast<const unsigned char*>(c.bytes.data()),
                                              static_cast<int>(c.bytes.size()), &value);
    EXPECT_EQ(result, c.result) << c.bytes.size();
    if (result > 0) {
      EXPECT_EQ(value, c.value);
    }
  }
}

TEST(NetFrameCutter, ChunksAreCutIntoFramesInOrder) {
  const std::string a = frame("alpha"), b = frame(std::string(300, 'b')), c = frame("gamma");
  const std::string all = a + b + c;
  struct Case {
    const char* what;
    std::vector<std::string> chunks;
  };
  const Case cases[] = {
      {"one chunk", {all}},
      {"byte by byte", [&] {
         std::vector<std::string> bytes;
         for (char ch : all) bytes.emplace_back(1, ch);
         return bytes;
       }()},
      {"inside a prefix", {a + b.substr(0, 1), b.substr(1) + c}},
  };
  for (const Case& testCase : cases) {
    CFrameCutter cutter;
    Cut cut = feed(cutter, testCase.chunks);
    EXPECT_TRUE(cut.ok) << testCase.what;
    EXPECT_EQ(cut.bodies, (std::vector<std::string>{"alpha", std::string(300, 'b'), "gamma"})) << testCase.what;
    EXPECT_EQ(cutter.pendingSize(), 0) << testCase.what;
  }
}

TEST(NetFrameCutter, UndecodableFramesAreDroppedAtOnce) {
  CFrameCutter cutter;
  eng::LogCapture log;
  Cut cut = feed(cutter, {frame("xbad") + frame("good")});
  EXPECT_EQ(cut.bodies, std::vector<std::string>{"good"});
  cut = feed(cutter, {frame("xlast")});  // fills the pending bytes exactly
  EXPECT_EQ(cutter.pendingSize(), 0);
  EXPECT_EQ(log.count("ParseFromCodedStream error 222"), 2);
}

TEST(NetFrameCutter, FramesUpToThePendingLimitPass) {
  CFrameCutter cutter;
  std::string big(CFrameCutter::MAX_PENDING - 3, 'z');
  Cut cut = feed(cutter, {frame("small"), frame(big).substr(0, 70000), frame(big).substr(70000)});
  ASSERT_TRUE(cut.ok);
  ASSERT_EQ(cut.bodies.size(), 2u);
  EXPECT_EQ(cut.bodies[1], big);
}

TEST(NetFrameCutter, StreamsThatCannotBeFramedAreRefused) {
  const std::string cases[] = {
      frame(std::string(CFrameCutter::MAX_PENDING - 2, 'z')).substr(0, 10),  // one byte too long
      std::string("\xFF\xFF\xFF\xFF\xFF\x01", 6),
  };
  for (const std::string& bytes : cases) {
    CFrameCutter cutter;
    Cut cut = feed(cutter, {frame("fine"), bytes});
    EXPECT_FALSE(cut.ok);
    EXPECT_EQ(cut.bodies, std::vector<std::string>{"fine"});
    EXPECT_EQ(cutter.pendingSize(), 0);
  }
}

}  // namespace
