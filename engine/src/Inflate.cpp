/*
 * Unpacks a zlib or gzip stream held in memory into a heap buffer that doubles as needed up to
 * kMaxInflatedSize. On success the caller owns the buffer and releases it with free().
 */
#include "eng/Inflate.h"

#include <zlib.h>

#include <cstdlib>
#include <cstring>

#include "eng/Log.h"

namespace eng {
namespace {

// 15 allows the largest window, and adding 32 makes zlib detect a zlib or gzip header by itself.
constexpr int kWindowBitsAutoHeader = 15 + 32;

bool grow(unsigned char** buf, size_t* cap) {
  size_t want = *cap * 2;
  if (want > static_cast<size_t>(kMaxInflatedSize)) want = static_cast<size_t>(kMaxInflatedSize);
  // At the size limit want equals *cap, so growth ends here and the inflate loop stops with rc
  // still Z_OK, which counts as failure.
  if (want <= *cap) return false;
  auto* bigger = static_cast<unsigned char*>(realloc(*buf, want));
  if (!bigger) return false;
  *buf = bigger;
  *cap = want;
  return true;
}

}  // namespace

long inflateMemory(const unsigned char* in, long len, unsigned char** out) {
  if (!out) return -1;
  *out = nullptr;
  if (!in || len <= 0 || static_cast<unsigned long>(len) > UINT32_MAX) return -1;
  z_stream zs;
  memset(&zs, 0, sizeof zs);
  if (inflateInit2(&zs, kWindowBitsAutoHeader) != Z_OK) return -1;
  size_t cap = 64 * 1024;
  auto* buf = static_cast<unsigned char*>(malloc(cap));
  zs.next_in = const_cast<unsigned char*>(in);
  zs.avail_in = static_cast<uInt>(len);
  int rc = Z_OK;
  while (buf && rc == Z_OK) {
    if (zs.total_out == cap && !grow(&buf, &cap)) break;
    zs.next_out = buf + zs.total_out;
    zs.avail_out = static_cast<uInt>(cap - zs.total_out);
    rc = inflate(&zs, Z_NO_FLUSH);
    if (rc == Z_BUF_ERROR && zs.avail_out != 0) break;  // input ended before the stream did
    // The output was full, so the next pass grows the buffer and carries on.
    if (rc == Z_BUF_ERROR) rc = Z_OK;
  }
  long produced = static_cast<long>(zs.total_out);
  inflateEnd(&zs);
  if (rc != Z_STREAM_END || produced <= 0) {
    log("inflateMemory  failed (%d) after %ld bytes", rc, produced);
    free(buf);
    // A complete stream that holds no bytes gives 0, with *out left null.
    return rc == Z_STREAM_END ? 0 : -1;
  }
  *out = buf;
  return produced;
}

}  // namespace eng
