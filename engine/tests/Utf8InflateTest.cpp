/*
 * Covers two independent helpers: stepping through and cutting UTF-8 text by characters, and
 * unpacking zlib or gzip data into a buffer. The text tests share one mixed string and include
 * malformed bytes, which must still give consistent counts and cuts. The inflate tests make their
 * input with deflateWith() and check both the result and the output pointer on failure.
 */
#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "eng/Inflate.h"
#include "eng/Utf8.h"

namespace {

namespace utf8 = eng::utf8;

// "中文" is 2 characters of 3 bytes each, "é" 2 bytes, the emoji 4 bytes.
const std::string kMixed = "a\xe4\xb8\xad\xe6\x96\x87\xc3\xa9\xf0\x9f\x98\x80z";

TEST(SvcUtf8, CountsCharactersOfWellFormedAndMalformedText) {
  struct {
    std::string text;
    size_t count;
  } cases[] = {
      {"", 0},
      {"abc", 3},
      {kMixed, 6},
      {"\x80\x80" "a", 2},        // a stray continuation run at the start is one character
      {"a\xe4\xb8", 2},            // a cut-off character still counts as one
      {"\xff\xfe", 2},             // bytes that start nothing valid are characters of their own
  };
  // Runs both overloads on each text, since the pointer version finds its end by the terminator
  // and must agree with the string version.
  for (const auto& c : cases) {
    EXPECT_EQ(utf8::charCount(c.text), c.count) << c.text;
    EXPECT_EQ(utf8::charCount(c.text.c_str()), c.count) << c.text;
  }
  EXPECT_EQ(utf8::charCount(static_cast<const char*>(nullptr)), 0u);
}

TEST(SvcUtf8, NextCharStepsOverWholeCharactersAndStopsAtTheEnd) {
  const char* p = kMixed.c_str();
  std::vector<size_t> offsets;
  while (*p) {
    p = utf8::nextChar(p);
    offsets.push_back(static_cast<size_t>(p - kMixed.c_str()));
  }
  // Each step adds the length of one character: 1, 3, 3, 2, 4 and 1 bytes, ending at 14.
  EXPECT_EQ(offsets, (std::vector<size_t>{1, 4, 7, 9, 13, 14}));
  EXPECT_EQ(utf8::nextChar(p), p);  // the end stays at the end
  const char* cut = "\xe4\xb8";
  EXPECT_EQ(utf8::nextChar(cut), cut + 2);  // never past the terminator
}

TEST(SvcUtf8, PrefixAndLastCharCutAtCharacterBoundaries) {
  EXPECT_EQ(utf8::prefix(kMixed, 0), "");
  EXPECT_EQ(utf8::prefix(kMixed, 2), "a\xe4\xb8\xad");
  EXPECT_EQ(utf8::prefix(kMixed, 5), "a\xe4\xb8\xad\xe6\x96\x87\xc3\xa9\xf0\x9f\x98\x80");
  EXPECT_EQ(utf8::prefix(kMixed, 99), kMixed);
  EXPECT_EQ(utf8::lastChar(kMixed), "z");
  EXPECT_EQ(utf8::lastChar("a\xe6\x96\x87"), "\xe6\x96\x87");
  EXPECT_EQ(utf8::lastChar(""), "");
  // A run of stray continuation bytes comes back whole, in line with charCount() taking it as one
  // character.
  EXPECT_EQ(utf8::lastChar("\x80\x80"), "\x80\x80");
}

// Packs the whole text in a single call, so the buffer must hold the complete result up front. As
// zlib defines it, windowBits 15 writes a zlib header and 15 + 16 a gzip one.
std::vector<unsigned char> deflateWith(const std::string& text, int windowBits) {
  z_stream zs;
  memset(&zs, 0, sizeof zs);
  EXPECT_EQ(deflateInit2(&zs, 9, Z_DEFLATED, windowBits, 8, Z_DEFAULT_STRATEGY), Z_OK);
  std::vector<unsigned char> out(deflateBound(&zs, text.size()) + 32);
  zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data()));
  zs.avail_in = static_cast<uInt>(text.size());
  zs.next_out = out.data();
  zs.avail_out = static_cast<uInt>(out.size());
  EXPECT_EQ(deflate(&zs, Z_FINISH), Z_STREAM_END);
  out.resize(zs.total_out);
  deflateEnd(&zs);
  return out;
}

TEST(SvcInflate, DetectsZlibAndGzipHeaders) {
  std::string text;
  for (int i = 0; i < 20000; ++i) text += "line " + std::to_string(i) + ",abcdef\n";  // > 64 KiB
  for (int bits : {15, 15 + 16}) {
    std::vector<unsigned char> packed = deflateWith(text, bits);
    unsigned char* out = nullptr;
    long n = eng::inflateMemory(packed.data(), static_cast<long>(packed.size()), &out);
    // Stops the test on a wrong length, because a negative n would turn into a huge size in the
    // next line.
    ASSERT_EQ(n, static_cast<long>(text.size())) << bits;
    EXPECT_EQ(std::string(reinterpret_cast<char*>(out), static_cast<size_t>(n)), text);
    // The buffer comes from inflateMemory() and the caller releases it with free().
    free(out);
  }
}

TEST(SvcInflate, RejectsGarbageTruncationAndEmptyInput) {
  std::vector<unsigned char> packed = deflateWith("some text that is long enough to cut", 15);
  std::vector<unsigned char> cut(packed.begin(), packed.begin() + static_cast<long>(packed.size() / 2));
  const unsigned char junk[] = {1, 2, 3, 4, 5, 6, 7, 8};
  // Starts as a non-null dummy, so the null check shows that a failing call resets the pointer
  // itself.
  unsigned char* out = reinterpret_cast<unsigned char*>(1);
  EXPECT_LE(eng::inflateMemory(junk, sizeof junk, &out), 0);
  EXPECT_EQ(out, nullptr);
  EXPECT_LE(eng::inflateMemory(cut.data(), static_cast<long>(cut.size()), &out), 0);
  EXPECT_EQ(out, nullptr);
  EXPECT_LE(eng::inflateMemory(packed.data(), 0, &out), 0);
  EXPECT_LE(eng::inflateMemory(nullptr, 10, &out), 0);
}

TEST(SvcInflate, RefusesOutputBeyondTheBound) {
  // 65 MiB of zeros packs into a few dozen KiB: a small input must not make a huge buffer.
  std::string zeros(static_cast<size_t>(eng::kMaxInflatedSize) + 1024 * 1024, '\0');
  std::vector<unsigned char> packed = deflateWith(zeros, 15);
  zeros.clear();
  // clear() alone keeps the capacity; this asks for the 65 MiB back before inflating.
  zeros.shrink_to_fit();
  unsigned char* out = nullptr;
  EXPECT_LE(eng::inflateMemory(packed.data(), static_cast<long>(packed.size()), &out), 0);
  EXPECT_EQ(out, nullptr);
}

}  // namespace
