/*
 * Scans a printf-style text and lists the kind of each conversion, refusing the whole text at the
 * first one it does not accept.
 */
#include "CTextFormat.h"

#include <cctype>
#include <cstring>

namespace textformat {
namespace {

constexpr int kMaxWidth = 255;

// Reads an optional run of digits; false when it is too large.
bool readNumber(const std::string& text, size_t* i) {
  int value = 0;
  while (*i < text.size() && isdigit(static_cast<unsigned char>(text[*i]))) {
    value = value * 10 + (text[*i] - '0');
    // Checked at each digit, so a long run stops before value can overflow.
    if (value > kMaxWidth) return false;
    ++*i;
  }
  return true;
}

char kindOfConversion(char c) {
  // strchr also finds the terminating zero, hence the separate test of c.
  if (c != '\0' && strchr("diuxXoc", c)) return 'i';
  if (c != '\0' && strchr("fFeEgG", c)) return 'f';
  if (c == 's') return 's';
  return '\0';
}

}  // namespace

bool conversionKinds(const std::string& text, std::string* kinds) {
  kinds->clear();
  // For example, "%5d of %s, 100%%" gives "is": the width is skipped and the doubled sign adds no
  // kind.
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '%') continue;
    ++i;
    if (i < text.size() && text[i] == '%') continue;
    while (i < text.size() && strchr("-+ 0#", text[i]) && text[i] != '\0') ++i;
    if (!readNumber(text, &i)) return false;
    if (i < text.size() && text[i] == '.') {
      ++i;
      if (!readNumber(text, &i)) return false;
    }
    const char kind = i < text.size() ? kindOfConversion(text[i]) : '\0';
    if (kind == '\0') return false;
    kinds->push_back(kind);
  }
  return true;
}

std::string marked(const std::string& key) { return "#" + key + "#"; }

}  // namespace textformat
