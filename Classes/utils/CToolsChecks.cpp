/*
 * Validates short texts by running them against constant rules of length range, counting unit and
 * permitted bytes. The public checks hand their rule to check(), which tests presence and length
 * before characters, so the code returned names the first failure. The e-mail check shares that
 * first stage, then folds bad shape and bad characters into one code. isWebAddress stands apart
 * and tests a scheme, a host start and the bytes of the whole text.
 */
#include <strings.h>

#include <cstring>
#include <string>

#include "CBaseTools.h"
#include "eng/Utf8.h"

namespace {

enum class Count { Chars, Bytes };
using Allowed = bool (*)(unsigned char);

bool alnum(unsigned char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool alnumUnderscore(unsigned char c) { return alnum(c) || c == '_'; }
// Refuses just the byte 0x20, so the bytes of multi-byte UTF-8 characters pass.
bool notSpace(unsigned char c) { return c != ' '; }
bool digit(unsigned char c) { return c >= '0' && c <= '9'; }
bool emailChar(unsigned char c) { return alnumUnderscore(c) || c == '@' || c == '.'; }

struct Rule {
  size_t minLen;
  size_t maxLen;  // 0: no upper bound
  Count count;
  Allowed allowed;
};

constexpr Rule kAccount{1, 12, Count::Chars, alnumUnderscore};
constexpr Rule kPassword{6, 8, Count::Bytes, alnum};
constexpr Rule kNickName{1, 7, Count::Chars, notSpace};
constexpr Rule kCouponCode{5, 0, Count::Chars, alnum};
constexpr Rule kPhoneNumber{11, 0, Count::Bytes, digit};
constexpr Rule kEmail{1, 25, Count::Chars, emailChar};

// Codes 3 (empty) and 1 (length), else 0.
int checkPresenceAndLength(const char* text, const Rule& rule) {
  if (text == nullptr || *text == '\0') return 3;
  // A nickname of seven three-byte characters measures 7 here and is accepted; strlen would give
  // 21 and break its upper bound of 7.
  const size_t len = rule.count == Count::Chars ? eng::utf8::charCount(text) : strlen(text);
  if (len < rule.minLen || (rule.maxLen != 0 && len > rule.maxLen)) return 1;
  return 0;
}

bool allAllowed(const char* text, Allowed allowed) {
  for (const char* p = text; *p; ++p) {
    // The cast keeps bytes from 0x80 up positive where char is signed, so the range comparisons in
    // the predicates hold.
    if (!allowed(static_cast<unsigned char>(*p))) return false;
  }
  return true;
}

int check(const char* text, const Rule& rule) {
  // Length wins over characters: the password "ab!" gives 1, not 2.
  const int code = checkPresenceAndLength(text, rule);
  if (code != 0) return code;
  return allAllowed(text, rule.allowed) ? 0 : 2;
}

bool badEmailShape(const std::string& s) {
  const size_t at = s.find('@');
  const size_t dot = s.find('.');
  if (at == std::string::npos || at == 0) return true;
  if (dot == std::string::npos || dot == 0) return true;
  if (s.find('@', at + 1) != std::string::npos) return true;
  if (at == s.size() - 1 || s.back() == '.') return true;
  const size_t dotAfter = s.find('.', at);
  return dotAfter == std::string::npos || dotAfter == at + 1;
}

}  // namespace

int CBaseTools::checkAccount(const char* text) { return check(text, kAccount); }
int CBaseTools::checkPassword(const char* text) { return check(text, kPassword); }
int CBaseTools::checkNickName(const char* text) { return check(text, kNickName); }
int CBaseTools::checkCouponCode(const char* text) { return check(text, kCouponCode); }
int CBaseTools::checkPhoneNumber(const char* text) { return check(text, kPhoneNumber); }

int CBaseTools::checkEmail(const char* text) {
  const int code = checkPresenceAndLength(text, kEmail);
  if (code != 0) return code;
  if (badEmailShape(text) || !allAllowed(text, kEmail.allowed)) return 4;
  return 0;
}

bool CBaseTools::isWebAddress(const char* url) {
  if (url == nullptr) return false;
  const std::string text(url);
  size_t hostStart = 0;
  for (const char* scheme : {"http://", "https://"}) {
    const size_t length = strlen(scheme);
    if (text.size() > length && strncasecmp(text.c_str(), scheme, length) == 0) hostStart = length;
  }
  if (hostStart == 0 || text[hostStart] == '/') return false;
  for (unsigned char c : text)
    if (c <= ' ' || c == 0x7F) return false;
  return true;
}
