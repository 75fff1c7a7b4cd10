#pragma once
// Inflating zlib or gzip data (the header is detected).

namespace eng {

// Output is bounded at this many bytes; larger results fail.
constexpr long kMaxInflatedSize = 64L * 1024L * 1024L;

// Inflates in[0, len) into a new buffer *out (freed by the caller with free()) and returns its
// length, or a value <= 0 on failure (then *out is null).
long inflateMemory(const unsigned char* in, long len, unsigned char** out);

}  // namespace eng
