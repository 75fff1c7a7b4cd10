/*
 * Computes MD5 digests over data that may arrive in pieces, and writes them as text. Input goes
 * through updateBytes, which counts the bits, keeps a partial 64-byte block in buffer and hands
 * whole blocks to MD5Transform, which folds them into state. MD5Final pads, appends the length,
 * encodes state as the digest and starts the context afresh. The instance methods share that one
 * context, so bytes already fed count towards whichever digest is finished next.
 */
#include "CMD5.h"

#include <cstdio>
#include <cstring>
#include <vector>

namespace {

// s must be 1 to 31, because a shift by 32 is undefined; the steps below use 4 to 23.
inline uint32_t rotl(uint32_t x, int s) { return (x << s) | (x >> (32 - s)); }

// Reads a little-endian word from any address: bytes 01 02 03 04 give 0x04030201. Little-endian
// hosts use memcpy because a cast pointer could be misaligned.
inline uint32_t load32(const unsigned char* p) {
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
  uint32_t v;
  memcpy(&v, p, 4);
  return v;
#else
  return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
#endif
}

// The four round functions. F and G select bits, so their two halves never overlap and can be
// added: the two terms then go into the sum independently, which shortens the dependency chain.
#define MD5_F(x, y, z) (((x) & (y)) + (~(x) & (z)))
#define MD5_G(x, y, z) (((x) & (z)) + ((y) & ~(z)))
#define MD5_H(x, y, z) ((x) ^ (y) ^ (z))
#define MD5_I(x, y, z) ((y) ^ ((x) | ~(z)))
// The arguments must be plain variables, since a and b are evaluated more than once. It expands to
// two statements, so it needs braces under an if or a loop.
#define MD5_STEP(f, a, b, c, d, x, t, s) \
  (a) += f((b), (c), (d)) + (x) + (t);    \
  (a) = rotl((a), (s)) + (b)

constexpr size_t kFileChunk = 64 * 1024;

}  // namespace

MD5_CTX::MD5_CTX() { MD5Init(); }

MD5_CTX::~MD5_CTX() = default;

void MD5_CTX::MD5Init() {
  count[0] = count[1] = 0;
  state[0] = 0x67452301u;
  state[1] = 0xefcdab89u;
  state[2] = 0x98badcfeu;
  state[3] = 0x10325476u;
  MD5_memset(buffer, 0, sizeof buffer);
  MD5_memset(padding, 0, sizeof padding);
  padding[0] = 0x80;
}

// Folds blockCount consecutive 64-byte blocks into st; a count of 0 leaves st unchanged. The
// running words stay in locals across blocks and are written back once at the end.
void MD5_CTX::MD5Transform(uint32_t st[4], const unsigned char* p, size_t blockCount) {
  uint32_t a = st[0], b = st[1], c = st[2], d = st[3];
  for (; blockCount > 0; --blockCount, p += 64) {
    const uint32_t x0 = load32(p), x1 = load32(p + 4), x2 = load32(p + 8), x3 = load32(p + 12);
    const uint32_t x4 = load32(p + 16), x5 = load32(p + 20), x6 = load32(p + 24), x7 = load32(p + 28);
    const uint32_t x8 = load32(p + 32), x9 = load32(p + 36), x10 = load32(p + 40), x11 = load32(p + 44);
    const uint32_t x12 = load32(p + 48), x13 = load32(p + 52), x14 = load32(p + 56), x15 = load32(p + 60);
    // These are added back after the 64 steps, and the sums are the starting values for the next
    // block.
    const uint32_t aa = a, bb = b, cc = c, dd = d;

    // The four words change roles from step to step, so each is updated four times per round. This
    // round takes the input words in order.
    MD5_STEP(MD5_F, a, b, c, d, x0, 0xd76aa478u, 7);
    MD5_STEP(MD5_F, d, a, b, c, x1, 0xe8c7b756u, 12);
    MD5_STEP(MD5_F, c, d, a, b, x2, 0x242070dbu, 17);
    MD5_STEP(MD5_F, b, c, d, a, x3, 0xc1bdceeeu, 22);
    MD5_STEP(MD5_F, a, b, c, d, x4, 0xf57c0fafu, 7);
    MD5_STEP(MD5_F, d, a, b, c, x5, 0x4787c62au, 12);
    MD5_STEP(MD5_F, c, d, a, b, x6, 0xa8304613u, 17);
    MD5_STEP(MD5_F, b, c, d, a, x7, 0xfd469501u, 22);
    MD5_STEP(MD5_F, a, b, c, d, x8, 0x698098d8u, 7);
    MD5_STEP(MD5_F, d, a, b, c, x9, 0x8b44f7afu, 12);
    MD5_STEP(MD5_F, c, d, a, b, x10, 0xffff5bb1u, 17);
    MD5_STEP(MD5_F, b, c, d, a, x11, 0x895cd7beu, 22);
    MD5_STEP(MD5_F, a, b, c, d, x12, 0x6b901122u, 7);
    MD5_STEP(MD5_F, d, a, b, c, x13, 0xfd987193u, 12);
    MD5_STEP(MD5_F, c, d, a, b, x14, 0xa679438eu, 17);
    MD5_STEP(MD5_F, b, c, d, a, x15, 0x49b40821u, 22);

    // Step k of this round, counted from 0, takes word (5k + 1) mod 16: 1, 6, 11, 0 and so on.
    MD5_STEP(MD5_G, a, b, c, d, x1, 0xf61e2562u, 5);
    MD5_STEP(MD5_G, d, a, b, c, x6, 0xc040b340u, 9);
    MD5_STEP(MD5_G, c, d, a, b, x11, 0x265e5a51u, 14);
    MD5_STEP(MD5_G, b, c, d, a, x0, 0xe9b6c7aau, 20);
    MD5_STEP(MD5_G, a, b, c, d, x5, 0xd62f105du, 5);
    MD5_STEP(MD5_G, d, a, b, c, x10, 0x02441453u, 9);
    MD5_STEP(MD5_G, c, d, a, b, x15, 0xd8a1e681u, 14);
    MD5_STEP(MD5_G, b, c, d, a, x4, 0xe7d3fbc8u, 20);
    MD5_STEP(MD5_G, a, b, c, d, x9, 0x21e1cde6u, 5);
    MD5_STEP(MD5_G, d, a, b, c, x14, 0xc33707d6u, 9);
    MD5_STEP(MD5_G, c, d, a, b, x3, 0xf4d50d87u, 14);
    MD5_STEP(MD5_G, b, c, d, a, x8, 0x455a14edu, 20);
    MD5_STEP(MD5_G, a, b, c, d, x13, 0xa9e3e905u, 5);
    MD5_STEP(MD5_G, d, a, b, c, x2, 0xfcefa3f8u, 9);
    MD5_STEP(MD5_G, c, d, a, b, x7, 0x676f02d9u, 14);
    MD5_STEP(MD5_G, b, c, d, a, x12, 0x8d2a4c8au, 20);

    // Here step k takes word (3k + 5) mod 16: 5, 8, 11, 14, 1 and so on.
    MD5_STEP(MD5_H, a, b, c, d, x5, 0xfffa3942u, 4);
    MD5_STEP(MD5_H, d, a, b, c, x8, 0x8771f681u, 11);
    MD5_STEP(MD5_H, c, d, a, b, x11, 0x6d9d6122u, 16);
    MD5_STEP(MD5_H, b, c, d, a, x14, 0xfde5380cu, 23);
    MD5_STEP(MD5_H, a, b, c, d, x1, 0xa4beea44u, 4);
    MD5_STEP(MD5_H, d, a, b, c, x4, 0x4bdecfa9u, 11);
    MD5_STEP(MD5_H, c, d, a, b, x7, 0xf6bb4b60u, 16);
    MD5_STEP(MD5_H, b, c, d, a, x10, 0xbebfbc70u, 23);
    MD5_STEP(MD5_H, a, b, c, d, x13, 0x289b7ec6u, 4);
    MD5_STEP(MD5_H, d, a, b, c, x0, 0xeaa127fau, 11);
    MD5_STEP(MD5_H, c, d, a, b, x3, 0xd4ef3085u, 16);
    MD5_STEP(MD5_H, b, c, d, a, x6, 0x04881d05u, 23);
    MD5_STEP(MD5_H, a, b, c, d, x9, 0xd9d4d039u, 4);
    MD5_STEP(MD5_H, d, a, b, c, x12, 0xe6db99e5u, 11);
    MD5_STEP(MD5_H, c, d, a, b, x15, 0x1fa27cf8u, 16);
    MD5_STEP(MD5_H, b, c, d, a, x2, 0xc4ac5665u, 23);

    // Here step k takes word 7k mod 16: 0, 7, 14, 5, 12 and so on.
    MD5_STEP(MD5_I, a, b, c, d, x0, 0xf4292244u, 6);
    MD5_STEP(MD5_I, d, a, b, c, x7, 0x432aff97u, 10);
    MD5_STEP(MD5_I, c, d, a, b, x14, 0xab9423a7u, 15);
    MD5_STEP(MD5_I, b, c, d, a, x5, 0xfc93a039u, 21);
    MD5_STEP(MD5_I, a, b, c, d, x12, 0x655b59c3u, 6);
    MD5_STEP(MD5_I, d, a, b, c, x3, 0x8f0ccc92u, 10);
    MD5_STEP(MD5_I, c, d, a, b, x10, 0xffeff47du, 15);
    MD5_STEP(MD5_I, b, c, d, a, x1, 0x85845dd1u, 21);
    MD5_STEP(MD5_I, a, b, c, d, x8, 0x6fa87e4fu, 6);
    MD5_STEP(MD5_I, d, a, b, c, x15, 0xfe2ce6e0u, 10);
    MD5_STEP(MD5_I, c, d, a, b, x6, 0xa3014314u, 15);
    MD5_STEP(MD5_I, b, c, d, a, x13, 0x4e0811a1u, 21);
    MD5_STEP(MD5_I, a, b, c, d, x4, 0xf7537e82u, 6);
    MD5_STEP(MD5_I, d, a, b, c, x11, 0xbd3af235u, 10);
    MD5_STEP(MD5_I, c, d, a, b, x2, 0x2ad7d2bbu, 15);
    MD5_STEP(MD5_I, b, c, d, a, x9, 0xeb86d391u, 21);

    a += aa;
    b += bb;
    c += cc;
    d += dd;
  }
  st[0] = a;
  st[1] = b;
  st[2] = c;
  st[3] = d;
}

void MD5_CTX::updateBytes(const unsigned char* input, size_t len) {
  // count holds bits, so this is the number of bytes waiting in buffer: after 70 bytes count[0] is
  // 560, 560 >> 3 is 70, and 70 & 63 is 6.
  size_t index = (count[0] >> 3) & 0x3F;
  // The sum is done in 64 bits so that a carry out of count[0] reaches count[1].
  const uint64_t bits = (uint64_t(count[1]) << 32 | count[0]) + (uint64_t(len) << 3);
  count[0] = uint32_t(bits);
  count[1] = uint32_t(bits >> 32);

  size_t i = 0;
  const size_t partLen = 64 - index;
  // With 60 bytes waiting and 100 new ones, 4 fill the buffer and it is hashed, one block of 64 is
  // hashed straight from input, and 32 are left for the buffer.
  if (len >= partLen) {
    if (index != 0) {
      MD5_memcpy(&buffer[index], input, unsigned(partLen));
      MD5Transform(state, buffer, 1);
      i = partLen;
      index = 0;
    }
    const size_t blocks = (len - i) / 64;
    MD5Transform(state, input + i, blocks);
    i += blocks * 64;
  }
  // The rest never fills the buffer, so at most 63 bytes wait there between calls.
  if (i < len) MD5_memcpy(&buffer[index], input + i, unsigned(len - i));
}

void MD5_CTX::MD5Update(const unsigned char* input, unsigned int inputLen) {
  if (input == nullptr || inputLen == 0) return;
  updateBytes(input, inputLen);
}

void MD5_CTX::MD5Final(unsigned char digest[16]) {
  unsigned char bits[8];
  // The length must be encoded first, because feeding the padding advances count.
  Encode(bits, count, 8);
  const unsigned index = (count[0] >> 3) & 0x3F;
  // Pads to 56 bytes modulo 64, leaving 8 for the length: index 10 needs 46, and index 60 needs
  // 60, reaching 120. The result is 1 to 64, so the padding array is long enough and its 0x80 byte
  // is included each time.
  const unsigned padLen = (index < 56) ? (56 - index) : (120 - index);
  updateBytes(padding, padLen);
  updateBytes(bits, 8);
  Encode(digest, state, 16);
  // Wipe the context and make it ready for the next digest.
  MD5_memset(reinterpret_cast<unsigned char*>(state), 0, sizeof state);
  MD5_memset(buffer, 0, sizeof buffer);
  MD5Init();
}

// Writes each word low byte first; len counts output bytes and must be a multiple of 4.
void MD5_CTX::Encode(unsigned char* output, const uint32_t* input, unsigned int len) {
  for (unsigned i = 0, j = 0; j < len; ++i, j += 4) {
    output[j] = static_cast<unsigned char>(input[i] & 0xff);
    output[j + 1] = static_cast<unsigned char>((input[i] >> 8) & 0xff);
    output[j + 2] = static_cast<unsigned char>((input[i] >> 16) & 0xff);
    output[j + 3] = static_cast<unsigned char>((input[i] >> 24) & 0xff);
  }
}

void MD5_CTX::Decode(uint32_t* output, const unsigned char* input, unsigned int len) {
  for (unsigned i = 0, j = 0; j < len; ++i, j += 4) output[i] = load32(input + j);
}

void MD5_CTX::MD5_memcpy(unsigned char* output, const unsigned char* input, unsigned int len) {
  if (len) memcpy(output, input, len);
}

void MD5_CTX::MD5_memset(unsigned char* output, int value, unsigned int len) {
  if (len) memset(output, value, len);
}

void MD5_CTX::toText(const unsigned char digest[16], char* dest) {
  static const char kHex[] = "0123456789abcdef";
  for (int i = 0; i < 16; ++i) {
    dest[2 * i] = kHex[digest[i] >> 4];
    dest[2 * i + 1] = kHex[digest[i] & 0x0F];
  }
  dest[32] = '\0';
}

bool MD5_CTX::GetBufferMd5(char* dest, const unsigned char* bytes, int length) {
  if (dest == nullptr || bytes == nullptr) return false;
  // A zero or negative length adds no bytes, and the digest is then that of whatever was fed
  // before.
  if (length > 0) updateBytes(bytes, size_t(length));
  unsigned char digest[16];
  MD5Final(digest);
  toText(digest, dest);
  return true;
}

bool MD5_CTX::GetFileMd5(char* dest, const char* path) {
  if (dest == nullptr || path == nullptr) return false;
  FILE* f = fopen(path, "rb");
  if (f == nullptr) return false;
  std::vector<unsigned char> chunk(kFileChunk);
  bool ok = true;
  for (;;) {
    const size_t n = fread(chunk.data(), 1, chunk.size(), f);
    if (n > 0) updateBytes(chunk.data(), n);
    // A short read means end of file or an error, and ferror tells them apart. A file whose size
    // is an exact multiple of the chunk ends on a read of 0 bytes.
    if (n < chunk.size()) {
      ok = ferror(f) == 0;
      break;
    }
  }
  fclose(f);
  unsigned char digest[16];
  MD5Final(digest);  // also resets the context when the read failed
  if (!ok) return false;
  toText(digest, dest);
  return true;
}

std::string MD5_CTX::md5Text(const void* bytes, size_t length) {
  if (bytes == nullptr) return "";
  MD5_CTX ctx;
  ctx.updateBytes(static_cast<const unsigned char*>(bytes), length);
  unsigned char digest[16];
  ctx.MD5Final(digest);
  char text[DIGEST_TEXT_SIZE];
  toText(digest, text);
  return text;
}
