/*
 * Counts and cuts text by UTF-8 character: a byte and the continuation bytes after it count as
 * one. Nothing checks that a sequence is valid.
 */
#include "eng/Utf8.h"

#include <cstring>

namespace eng {
namespace utf8 {
namespace {

// Continuation bytes have the form 10xxxxxx: 0xA9 & 0xC0 is 0x80, while the lead byte 0xC3 gives
// 0xC0.
bool isContinuation(unsigned char c) { return (c & 0xC0) == 0x80; }

// Offset of the character after the one starting at i in [0, len).
size_t nextOffset(const char* s, size_t len, size_t i) {
  if (i >= len) return len;
  // One byte is passed whatever it is, so a stray continuation byte cannot stall the loops.
  ++i;
  while (i < len && isContinuation(static_cast<unsigned char>(s[i]))) ++i;
  return i;
}

size_t countIn(const char* s, size_t len) {
  size_t n = 0;
  for (size_t i = 0; i < len; i = nextOffset(s, len, i)) ++n;
  return n;
}

}  // namespace

size_t charCount(const char* s) { return s ? countIn(s, strlen(s)) : 0; }

size_t charCount(const std::string& s) { return countIn(s.data(), s.size()); }

const char* nextChar(const char* p) {
  if (!p || !*p) return p;
  ++p;
  while (*p && isContinuation(static_cast<unsigned char>(*p))) ++p;
  return p;
}

std::string prefix(const std::string& s, size_t n) {
  size_t end = 0;
  // An n past the end yields the whole string.
  for (size_t k = 0; k < n && end < s.size(); ++k) end = nextOffset(s.data(), s.size(), end);
  return s.substr(0, end);
}

std::string lastChar(const std::string& s) {
  if (s.empty()) return "";
  size_t start = s.size() - 1;
  while (start > 0 && isContinuation(static_cast<unsigned char>(s[start]))) --start;
  return s.substr(start);
}

}  // namespace utf8
}  // namespace eng
