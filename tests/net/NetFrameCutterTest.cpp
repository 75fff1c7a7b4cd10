// Cutting frames from the received byte stream, without a socket.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "CFrameCutter.h"
#include "eng/Log.h"

namespace {

// Holds the result of a single feed() call: the bodies it delivered, in order, and whether the
// stream was still usable at its end. Bodies from earlier calls on the same cutter are not
// included.
struct Cut {
  std::vector<std::string> bodies;
  bool ok = true;
};

// Feeds the chunks; bodies that start with 'x' count as not decoding.
Cut feed(CFrameCutter& cutter, const std::vector<std::string>& chunks) {
  Cut cut;
  for (const std::string& chunk : chunks) {
    // There are two separate kinds of failure here. The callback returning false means that one
    // frame does not decode, and the stream goes on. append() returning false means the stream can
    // no longer be cut, and the remaining chunks are not fed.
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
  // A varint carries seven bits a byte, so 32 bits need at most five. A body of 300 bytes gets the
  // two-byte prefix AC 02.
  unsigned char head[5];
  int size = CFrameCutter::encodeVarint32(static_cast<uint32_t>(body.size()), head);
  return std::string(reinterpret_cast<char*>(head), static_cast<size_t>(size)) + body;
}

TEST(NetFrameCutter, VarintsDecodeOrWaitOrFail) {
  struct Case {
    std::string bytes;
    // The number of bytes used, 0 when more bytes are needed, or -1 when the value cannot fit 32
    // bits. The fifth byte may bring only four more bits, so 0F is accepted there and 10 is not.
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
    // The value is meaningful only once a whole number was read.
    if (result > 0) {
      EXPECT_EQ(value, c.value);
    }
  }
}

TEST(NetFrameCutter, ChunksAreCutIntoFramesInOrder) {
  // The middle frame is 300 bytes long to give it a two-byte prefix, which the last case below can
  // then split.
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
         // One chunk per byte puts a break at every possible place, inside prefixes and bodies
         // alike.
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
  // The bad frame's length is still known, so it can be skipped and the good frame behind it in
  // the same chunk is delivered.
  Cut cut = feed(cutter, {frame("xbad") + frame("good")});
  EXPECT_EQ(cut.bodies, std::vector<std::string>{"good"});
  cut = feed(cutter, {frame("xlast")});  // fills the pending bytes exactly
  EXPECT_EQ(cutter.pendingSize(), 0);
  EXPECT_EQ(log.count("ParseFromCodedStream error 222"), 2);
}

// An update answer's envelope: its type first, then filler up to the size.
std::string updateBody(size_t size) { return std::string("\x08\x02", 2) + std::string(size - 2, 'u'); }

TEST(NetFrameCutter, FramesUpToTheirCapPass) {
  const std::string big(CFrameCutter::MAX_FRAME, 'z');
  const std::string update = updateBody(CFrameCutter::MAX_UPDATE_FRAME);
  CFrameCutter cutter;
  // The big frame breaks inside its body. The update frame breaks after three bytes, which is
  // still inside its length prefix, so neither its size nor its type is known when the first part
  // arrives.
  Cut cut = feed(cutter, {frame("small"), frame(big).substr(0, 70000), frame(big).substr(70000),
                          frame(update).substr(0, 3), frame(update).substr(3)});
  ASSERT_TRUE(cut.ok);
  ASSERT_EQ(cut.bodies.size(), 3u);
  EXPECT_EQ(cut.bodies[1], big);
  EXPECT_EQ(cut.bodies[2], update);
  EXPECT_EQ(cutter.pendingSize(), 0);
  EXPECT_LE(cutter.capacity(), CFrameCutter::FIRST_CAPACITY);  // the grown buffer went back
}

TEST(NetFrameCutter, StreamsThatCannotBeFramedAreRefused) {
  struct Case {
    const char* name;
    std::string bytes;
    int type;  // the refused frame's type, -1 unknown; -2: refused for not being a varint32
    uint32_t size;
  };
  // Each case sends just the first few bytes of its frame, so the refusal has to come from the
  // length and the type, without waiting for the body. In the chat case the bytes 9A 01 make 26 +
  // 128 = 154, and that type gets the ordinary cap. 2^31 would turn negative in a signed 32-bit
  // size.
  const Case cases[] = {
      {"one byte over the cap", frame(std::string(CFrameCutter::MAX_FRAME + 1, 'z')).substr(0, 10), -1,
       CFrameCutter::MAX_FRAME + 1},
      {"an update answer one byte over its cap", frame(updateBody(CFrameCutter::MAX_UPDATE_FRAME + 1)).substr(0, 10),
       2, CFrameCutter::MAX_UPDATE_FRAME + 1},
      {"a chat push of an update answer's size", frame("\x08\x9a\x01" + std::string(CFrameCutter::MAX_FRAME, 'c')).substr(0, 6),
       154, CFrameCutter::MAX_FRAME + 3},
      {"a length of 2^31", std::string("\x80\x80\x80\x80\x08\x08\x02", 7), 2, 0x80000000u},
      {"not a varint32", std::string("\xFF\xFF\xFF\xFF\xFF\x01", 6), -2, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CFrameCutter cutter;
    eng::LogCapture log;
    // A good frame goes first to show that what was cut before the refusal is still delivered.
    Cut cut = feed(cutter, {frame("fine"), c.bytes});
    EXPECT_FALSE(cut.ok);
    EXPECT_EQ(cut.bodies, std::vector<std::string>{"fine"});
    EXPECT_EQ(cutter.pendingSize(), 0);
    EXPECT_LE(cutter.capacity(), CFrameCutter::FIRST_CAPACITY);
    if (c.type == -2) {
      // A cap of 0 marks a refusal that had nothing to do with size, so there is no type or size
      // to compare.
      EXPECT_EQ(cutter.refusal().cap, 0);
      continue;
    }
    EXPECT_EQ(cutter.refusal().type, c.type);
    EXPECT_EQ(cutter.refusal().size, c.size);
    EXPECT_TRUE(log.contains("frame larger than its cap: type " +
                             std::string(c.type == 2 ? "UPDATE_RESPONSE" : c.type == 154 ? "CHAT_NOTIFICATION" : "unknown") +
                             ", " + std::to_string(c.size) + " bytes"));
  }
}

// A large frame is held in a buffer that grows with the bytes that came, never to the frame's
// announced size ahead of them; random bytes end the stream before anything grows.
TEST(NetFrameCutter, MemoryGrowsOnlyAsAFramesBytesArrive) {
  const std::string update = frame(updateBody(5 * 1024 * 1024));
  CFrameCutter cutter;
  constexpr size_t kChunk = 64 * 1024;
  size_t fed = 0;
  Cut cut;
  for (; fed < update.size() && cut.ok; fed += kChunk) {
    cut = feed(cutter, {update.substr(fed, kChunk)});
    if (fed + kChunk < update.size()) {
      // The limit allows for a buffer that doubles: at most twice the bytes fed so far, plus the
      // starting capacity. One that reserved all 5 MB at the first chunk would fail on the first
      // turn.
      EXPECT_LE(static_cast<size_t>(cutter.capacity()), 2 * (fed + kChunk) + CFrameCutter::FIRST_CAPACITY) << fed;
    }
  }
  ASSERT_TRUE(cut.ok);
  ASSERT_EQ(cut.bodies.size(), 1u);
  EXPECT_LE(cutter.capacity(), CFrameCutter::FIRST_CAPACITY);

  std::string noise(4096, '\0');
  uint32_t seed = 42;
  // The fixed seed gives the same bytes on every run. The top eight bits of the generator are
  // used, as its low bits repeat quickly.
  for (char& byte : noise) byte = static_cast<char>((seed = seed * 1103515245u + 12345u) >> 24);
  // FF FF FF 7F decodes to 2^28 - 1, or 268435455 bytes. All four bytes are needed, as the last
  // one ends the number.
  noise[0] = '\xFF';
  noise[1] = '\xFF';
  noise[2] = '\xFF';  // a length of several hundred megabytes ahead of random bytes
  noise[3] = '\x7F';
  CFrameCutter hostile;
  cut = feed(hostile, {noise});
  EXPECT_FALSE(cut.ok);
  EXPECT_LE(hostile.capacity(), CFrameCutter::FIRST_CAPACITY);
}

}  // namespace
