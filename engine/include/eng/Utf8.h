#pragma once
// UTF-8 text by characters. One rule for every function, malformed text included: a character
// starts at every byte that is not a continuation byte (0x80-0xBF), and a stray continuation
// byte at the start of a text counts as a character of its own.
#include <cstddef>
#include <string>

namespace eng {
namespace utf8 {

// The number of characters of a NUL-terminated text (0 for null).
size_t charCount(const char* s);
size_t charCount(const std::string& s);

// The start of the character after the one at p; the end (NUL) stays at the end.
const char* nextChar(const char* p);

// The first n characters of s (all of s when it has fewer).
std::string prefix(const std::string& s, size_t n);

// The last character of s, or "".
std::string lastChar(const std::string& s);

}  // namespace utf8
}  // namespace eng
