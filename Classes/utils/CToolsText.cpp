/*
 * Cuts and edits strings for callers on whichever thread, working on arguments and local copies
 * without shared state. The delimiter and bracket splitters append a closing mark to their copy so
 * that the last piece goes through the same loop as the others. Functions that count characters
 * step through UTF-8 with eng::utf8 and so never cut one in half.
 */
#include "CBaseTools.h"
#include "eng/Utf8.h"

std::vector<std::string>* CBaseTools::splitString(std::string text, std::string delim) {
  return new std::vector<std::string>(split(std::move(text), std::move(delim)));
}

std::vector<std::string> CBaseTools::split(std::string text, std::string delim) {
  std::vector<std::string> pieces;
  if (delim.empty()) {
    pieces.push_back(text);
    return pieces;
  }
  // "a,b" becomes "a,b," and yields "a" and "b"; an empty text yields one empty piece.
  text += delim;
  size_t start = 0;
  for (size_t pos = text.find(delim); pos != std::string::npos; pos = text.find(delim, start)) {
    pieces.push_back(text.substr(start, pos - start));
    start = pos + delim.size();
  }
  return pieces;
}

std::vector<std::string> CBaseTools::split(const std::string& source) {
  std::vector<std::string> pieces;
  // "ab[c]d" yields "ab", "[c]" and "d". Empty runs are kept, so "[c]" alone yields "", "[c]" and
  // "".
  const std::string text = source + "[";
  size_t p = 0;
  while (p < text.size()) {
    const size_t open = text.find('[', p);
    if (open == std::string::npos) break;
    pieces.push_back(text.substr(p, open - p));
    const size_t close = text.find(']', open);
    if (close != std::string::npos) {
      pieces.push_back(text.substr(open, close - open + 1));
      p = close + 1;
    } else {
      p = open + 1;
    }
  }
  return pieces;
}

std::vector<std::string> CBaseTools::split(const char* text, int n) {
  std::vector<std::string> pieces;
  if (text == nullptr || n < 1) return pieces;
  // This also keeps nextChar from stepping past the terminator. A text of exactly n characters
  // goes on and gets an empty second piece.
  if (eng::utf8::charCount(text) < static_cast<size_t>(n)) {
    pieces.emplace_back(text);
    return pieces;
  }
  const char* p = text;
  for (int i = 0; i < n; ++i) p = eng::utf8::nextChar(p);
  pieces.emplace_back(text, static_cast<size_t>(p - text));
  pieces.emplace_back(p);
  return pieces;
}

std::string CBaseTools::splitByStr(const std::string&, const std::string&) { return ""; }

std::string CBaseTools::getLastChar(const char* text) {
  if (text == nullptr || eng::utf8::charCount(text) < 2) return "";
  return eng::utf8::lastChar(text);
}

void CBaseTools::string_replace(std::string& text, const std::string& from, const std::string& to) {
  // An empty search text is found at every position, so the loop would never end.
  if (from.empty()) return;
  for (size_t pos = text.find(from); pos != std::string::npos; pos = text.find(from, pos)) {
    text.replace(pos, from.size(), to);
    pos += to.size();
  }
}
