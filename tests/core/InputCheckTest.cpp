/*
 * Runs the input checks of CTools through one table, where a row names the check, the text and the
 * expected code. The codes are shared: 0 accepts, 1 is a wrong length, 2 a character that is not
 * allowed, 3 an empty or null text, and 4 a malformed email address.
 */
#include <gtest/gtest.h>

#include "CTools.h"

namespace {

using Check = int (*)(const char*);

struct Case {
  const char* name;
  Check check;
  // Only a pointer is held, so the text must outlive the table; null is a valid input.
  const char* text;
  int expected;
};

const std::string kHan = "\xE7\xB2\xBE";  // one three-byte character

std::string han(int n) {
  std::string s;
  for (int i = 0; i < n; ++i) s += kHan;
  return s;
}

// These must stay above kCases, which stores their c_str() pointers, and below kHan: objects in
// one file are initialized in the order they are defined.
const std::string k7Han = han(7), k8Han = han(8), k3Han = han(3), kTwoHanSpaceLetter = han(2) + " a";
const std::string k12Han = han(12), k13Han = han(13), k2Han = han(2);

// Length is judged before characters: 13 han give 1 for an account, but 12 give 2 although they
// take 36 bytes, so accounts count characters. Passwords count bytes: two han make 6, which passes
// the length and fails on the characters. An email with a bad character gives 4, not 2.
const Case kCases[] = {
    {"account 12 letters", CTools::checkAccount, "abcdefghijkl", 0},
    {"account 13 letters", CTools::checkAccount, "abcdefghijklm", 1},
    {"account dash", CTools::checkAccount, "ab-c", 2},
    {"account empty", CTools::checkAccount, "", 3},
    {"account null", CTools::checkAccount, nullptr, 3},
    {"account underscore digits", CTools::checkAccount, "a_1", 0},
    {"account three han", CTools::checkAccount, k3Han.c_str(), 2},
    {"account 13 han is a length error", CTools::checkAccount, k13Han.c_str(), 1},
    {"account 12 han is a character error", CTools::checkAccount, k12Han.c_str(), 2},
    {"account long and bad gives length", CTools::checkAccount, "a-b-c-d-e-f-g-h", 1},
    {"password 5", CTools::checkPassword, "abc12", 1},
    {"password 6", CTools::checkPassword, "abc123", 0},
    {"password 8", CTools::checkPassword, "abcd1234", 0},
    {"password 9", CTools::checkPassword, "abcdefghi", 1},
    {"password underscore", CTools::checkPassword, "abc_123", 2},
    {"password empty", CTools::checkPassword, "", 3},
    {"password two han bytes count", CTools::checkPassword, k2Han.c_str(), 2},
    {"nickname 7 han", CTools::checkNickName, k7Han.c_str(), 0},
    {"nickname 8 han", CTools::checkNickName, k8Han.c_str(), 1},
    {"nickname space", CTools::checkNickName, kTwoHanSpaceLetter.c_str(), 2},
    {"nickname empty", CTools::checkNickName, "", 3},
    {"nickname punctuation", CTools::checkNickName, "a-b!", 0},
    {"coupon 4", CTools::checkCouponCode, "ab12", 1},
    {"coupon 5", CTools::checkCouponCode, "ab123", 0},
    {"coupon long", CTools::checkCouponCode, "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789", 0},
    {"coupon dash", CTools::checkCouponCode, "ab-123", 2},
    {"coupon null", CTools::checkCouponCode, nullptr, 3},
    {"phone 10", CTools::checkPhoneNumber, "1234567890", 1},
    {"phone 11", CTools::checkPhoneNumber, "12345678901", 0},
    {"phone 12", CTools::checkPhoneNumber, "123456789012", 0},
    {"phone 10 and a letter", CTools::checkPhoneNumber, "1234567890a", 2},
    {"phone empty", CTools::checkPhoneNumber, "", 3},
    {"email plain", CTools::checkEmail, "a@b.c", 0},
    {"email dot right after at", CTools::checkEmail, "a@.c", 4},
    {"email dot only before at", CTools::checkEmail, "a.b@c", 4},
    {"email dot last", CTools::checkEmail, "a@b.", 4},
    {"email starts with at", CTools::checkEmail, "@b.c", 4},
    {"email starts with dot", CTools::checkEmail, ".a@b.c", 4},
    {"email two ats", CTools::checkEmail, "a@b@c.d", 4},
    {"email at last", CTools::checkEmail, "a.b@", 4},
    {"email bad character", CTools::checkEmail, "a-b@c.d", 4},
    {"email 26 characters", CTools::checkEmail, "abcdefghijklmnopqrstu@b.cd", 1},
    {"email empty", CTools::checkEmail, "", 3},
};

}  // namespace

TEST(InputChecks, TableOfCases) {
  // The name is printed on a failure, and the remaining rows still run.
  for (const Case& c : kCases) EXPECT_EQ(c.check(c.text), c.expected) << c.name;
}
