/*
 * Matches a callback by its full name or by the part after the last "::", so "A::b" answers to
 * "b".
 */
#include "eng/Selector.h"

namespace eng {

std::string methodName(const std::string& fullName) {
  size_t pos = fullName.rfind("::");
  return pos == std::string::npos ? fullName : fullName.substr(pos + 2);
}

bool callbackNameMatches(const std::string& fullName, const std::string& wanted) {
  if (wanted.empty()) return false;
  return fullName == wanted || methodName(fullName) == wanted;
}

}  // namespace eng
