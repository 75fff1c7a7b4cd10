/*
 * Checks the MD5 context against known digests and against itself. One-shot digests of buffers and
 * files, and digests fed in pieces through MD5Update and MD5Final, have to agree for the same
 * bytes. A context is used again after finished and failed calls, so it must return to its
 * starting state by itself.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "CMD5.h"

namespace {

struct Vector {
  const char* message;
  const char* digest;
};

// The test suite of RFC 1321, section A.5.
const Vector kRfcVectors[] = {
    {"", "d41d8cd98f00b204e9800998ecf8427e"},
    {"a", "0cc175b9c0f1b6a831c399e269772661"},
    {"abc", "900150983cd24fb0d6963f7d28e17f72"},
    {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
    {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
    {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789", "d174ab98d277d9f5a5611c2c9f419d9f"},
    {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
     "57edf4a22be3c955ac49da2e2107b67a"},
};

// The buffer starts zeroed, so a call that fails without writing gives an empty text and not stray
// bytes.
std::string bufferDigest(MD5_CTX& ctx, const std::string& s) {
  char out[MD5_CTX::DIGEST_TEXT_SIZE] = {};
  EXPECT_TRUE(ctx.GetBufferMd5(out, reinterpret_cast<const unsigned char*>(s.data()), int(s.size())));
  return out;
}

}  // namespace

TEST(Md5, RfcVectorsWithOneContextInARow) {
  // Lives through the whole loop: state left over from one message would spoil the digest of the
  // next, while the fresh context shows the plain result.
  MD5_CTX shared;
  for (const Vector& v : kRfcVectors) {
    MD5_CTX fresh;
    EXPECT_EQ(bufferDigest(fresh, v.message), v.digest) << v.message;
    EXPECT_EQ(bufferDigest(shared, v.message), v.digest) << v.message;
  }
}

TEST(Md5, UpdateInPiecesAcrossBlockBoundariesMatchesOneShot) {
  std::string text;
  for (int i = 0; i < 1000; ++i) text.push_back(static_cast<char>(i * 31 + 7));
  const std::string whole = MD5_CTX::md5Text(text.data(), text.size());
  // The sizes sit around the 64-byte block and the padding limit: after 55 bytes the marker byte
  // and the 8-byte length still fit (55 + 1 + 8 = 64), after 56 they need another block.
  for (size_t piece : {1u, 3u, 55u, 56u, 63u, 64u, 65u, 127u, 500u}) {
    MD5_CTX ctx;
    for (size_t at = 0; at < text.size(); at += piece) {
      // The last piece may be short: with pieces of 65, fifteen of them cover 975 bytes and 25
      // remain.
      const size_t n = std::min(piece, text.size() - at);
      ctx.MD5Update(reinterpret_cast<const unsigned char*>(text.data() + at), unsigned(n));
    }
    unsigned char digest[16];
    ctx.MD5Final(digest);
    char hex[33];
    // Each call writes two digits and a terminator, which the next call overwrites; the last
    // terminator lands in hex[32].
    for (int i = 0; i < 16; ++i) snprintf(hex + 2 * i, 3, "%02x", digest[i]);
    EXPECT_EQ(whole, hex) << "piece " << piece;
  }
}

TEST(Md5, TextFormKeepsLeadingZeros) {
  // "a" digests to 0c c1 ...: the first byte is below 16.
  EXPECT_EQ(MD5_CTX::md5Text("a", 1).substr(0, 4), "0cc1");
  // A known digest holding the byte 0x0a: md5("message digest") ends in ... a1 61 d0; check
  // every text is 32 lowercase hexadecimal characters.
  for (const Vector& v : kRfcVectors) {
    const std::string d = MD5_CTX::md5Text(v.message, strlen(v.message));
    ASSERT_EQ(d.size(), 32u);
    EXPECT_EQ(d.find_first_not_of("0123456789abcdef"), std::string::npos);
  }
}

TEST(Md5, NullArgumentsAndMissingFileLeaveTheDestination) {
  MD5_CTX ctx;
  char out[MD5_CTX::DIGEST_TEXT_SIZE] = "unchanged";
  EXPECT_FALSE(ctx.GetBufferMd5(out, nullptr, 3));
  EXPECT_FALSE(ctx.GetBufferMd5(nullptr, reinterpret_cast<const unsigned char*>("abc"), 3));
  EXPECT_FALSE(ctx.GetFileMd5(out, "/nonexistent/file/for/md5"));
  EXPECT_STREQ(out, "unchanged");
  // The context is still fresh afterwards.
  EXPECT_EQ(bufferDigest(ctx, "abc"), "900150983cd24fb0d6963f7d28e17f72");
}

TEST(Md5, FileDigestEqualsBufferDigest) {
  char path[] = "/tmp/md5testXXXXXX";
  const int fd = mkstemp(path);
  ASSERT_GE(fd, 0);
  std::string body(200000, '\0');
  // A period of 251 doesn't line up with 64-byte blocks, so skipped or repeated blocks would
  // change the digest.
  for (size_t i = 0; i < body.size(); ++i) body[i] = static_cast<char>(i % 251);
  FILE* f = fdopen(fd, "wb");
  ASSERT_EQ(fwrite(body.data(), 1, body.size(), f), body.size());
  // Closing flushes the buffered bytes and also closes fd; the digest must not read the file
  // before that.
  fclose(f);
  MD5_CTX ctx;
  char out[MD5_CTX::DIGEST_TEXT_SIZE] = {};
  ASSERT_TRUE(ctx.GetFileMd5(out, path));
  EXPECT_EQ(std::string(out), MD5_CTX::md5Text(body.data(), body.size()));
  remove(path);
}
