/*
 * Pins down the exact results of the CTools text helpers: splitting, last character, replacement,
 * XOR and checked formatting. The table-driven cases name their input when they fail. Two tests
 * touch state shared by the whole process, the special-skill map and the shared CConfig, and clear
 * it when they end so that later tests start afresh.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <memory>

#include "CConfig.h"

#include "CTools.h"

using Pieces = std::vector<std::string>;

// Each delimiter found makes one more piece, so "a,b," gives three with an empty last one, and an
// empty text gives one empty piece. An empty delimiter leaves the text whole.
TEST(SplitString, TableOfCases) {
  struct Case {
    const char* text;
    const char* delim;
    Pieces expected;
  };
  const Case cases[] = {
      {"a,b", ",", {"a", "b"}},
      {"", ",", {""}},
      {"a,b,", ",", {"a", "b", ""}},
      {"a,,b", ",", {"a", "", "b"}},
      {"abc", ",", {"abc"}},
      {"a||b||", "||", {"a", "b", ""}},
      {"Ver:12\nx,1\n", "\n", {"Ver:12", "x,1", ""}},
      {"abc", "", {"abc"}},
  };
  for (const Case& c : cases) {
    // The caller owns the returned vector; the unique_ptr frees it even when the assertion leaves
    // early.
    std::unique_ptr<Pieces> got(CTools::splitString(c.text, c.delim));
    ASSERT_TRUE(got);
    EXPECT_EQ(*got, c.expected) << c.text;
    EXPECT_EQ(CTools::split(std::string(c.text), std::string(c.delim)), c.expected) << c.text;
  }
}

// A closed bracket keeps its signs and the text around it stays even when empty, so "[x][y]" gives
// five pieces. An unclosed bracket is dropped and only parts the text.
TEST(SplitBrackets, TableOfCases) {
  const std::pair<const char*, Pieces> cases[] = {
      {"abc[x]def", {"abc", "[x]", "def"}},
      {"[x]", {"", "[x]", ""}},
      {"ab[c", {"ab", "c"}},
      {"plain", {"plain"}},
      {"[x][y]", {"", "[x]", "", "[y]", ""}},
  };
  for (const auto& [text, expected] : cases) EXPECT_EQ(CTools::split(std::string(text)), expected) << text;
}

TEST(SplitFirstCharacters, TableOfCases) {
  // Two characters of three bytes each, so n = 1 must cut after byte 3. The table keeps a pointer
  // into this string, which therefore has to outlive it.
  const std::string twoHan = "\xE7\xB2\xBE\xE7\x81\xB5";
  struct Case {
    const char* text;
    int n;
    Pieces expected;
  };
  const Case cases[] = {
      {"ab", 2, {"ab", ""}},
      {"a", 2, {"a"}},
      {"abcdef", 2, {"ab", "cdef"}},
      {"abc", 0, {}},
      {twoHan.c_str(), 1, {"\xE7\xB2\xBE", "\xE7\x81\xB5"}},
  };
  for (const Case& c : cases) EXPECT_EQ(CTools::split(c.text, c.n), c.expected) << c.text << " " << c.n;
  EXPECT_TRUE(CTools::split(static_cast<const char*>(nullptr), 3).empty());
}

TEST(LastChar, MultiByteAndShortTexts) {
  EXPECT_EQ(CTools::getLastChar("\xE7\xB2\xBE\xE7\x81\xB5"), "\xE7\x81\xB5");
  EXPECT_EQ(CTools::getLastChar("\xE7\xB2\xBE"), "");
  EXPECT_EQ(CTools::getLastChar("ab"), "b");
  EXPECT_EQ(CTools::getLastChar(""), "");
  EXPECT_EQ(CTools::getLastChar(nullptr), "");
}

// The search must go on behind the inserted text; otherwise replacing "a" by "aa" would never end.
TEST(StringReplace, ReplacementHoldingTheSearchTerminates) {
  std::string s = "aaa";
  CTools::string_replace(s, "a", "aa");
  EXPECT_EQ(s, "aaaaaa");
  std::string t = "a\\nb\\n";
  CTools::string_replace(t, "\\n", "\n");
  EXPECT_EQ(t, "a\nb\n");
  std::string u = "abc";
  CTools::string_replace(u, "", "x");
  EXPECT_EQ(u, "abc");
}

TEST(XorBytes, TwiceRestores) {
  std::string s = "{\"ui\":[]}";
  const std::string original = s;
  CTools::xorBytes(&s[0], int(s.size()), 0x5A);
  EXPECT_NE(s, original);
  // '{' is 0x7B, and 0x7B ^ 0x5A = 0x21.
  EXPECT_EQ(static_cast<unsigned char>(s[0]), '{' ^ 0x5A);
  CTools::xorBytes(&s[0], int(s.size()), 0x5A);
  EXPECT_EQ(s, original);
}

TEST(SpecialSkills, InitFillsFifteenOnce) {
  CTools::init();
  // The size comes first, because operator[] adds a missing key with 0, the very value expected of
  // "bingtian".
  ASSERT_EQ(CTools::s_mapSpecialSkill.size(), 15u);
  EXPECT_EQ(CTools::s_mapSpecialSkill["bingtian"], 0);
  EXPECT_EQ(CTools::s_mapSpecialSkill["shuishen"], 10);
  EXPECT_EQ(CTools::s_mapSpecialSkill["kuangbao4"], 14);
  CTools::s_mapSpecialSkill["bingtian"] = 99;
  CTools::init();  // not empty: left alone
  EXPECT_EQ(CTools::s_mapSpecialSkill["bingtian"], 99);
  CTools::s_mapSpecialSkill.clear();
}

TEST(TextFormat, FormatsOnlyWhenConversionsMatch) {
  EXPECT_EQ(CTools::formatText("updatingResource", "Updating %d/%d", 3, 10), "Updating 3/10");
  EXPECT_EQ(CTools::formatText("k", "100%% done %s", "now"), "100% done now");
  // 2.25 lies exactly between 2.2 and 2.3 and rounds to the even digit; width 5 then adds two
  // blanks.
  EXPECT_EQ(CTools::formatText("k", "%5.1f|%-3d|%x", 2.25, 7, 255), "  2.2|7  |ff");
  EXPECT_EQ(CTools::formatText("k", "no conversions"), "no conversions");
  struct Bad {
    const char* text;
  };
  // All are called with two ints. A wrong count or type, and forms such as %n, a star width or a
  // huge width, give the key between # signs.
  const Bad bad[] = {{"only %d"}, {"%d %d %d"}, {"%s/%d"}, {"%n%d"}, {"%*d %d"}, {"%1$d %2$d"},
                     {"%ld %d"},  {"%d %p"},    {"%99999d %d"}, {"%d %"}, {"%.999d %d"}};
  for (const Bad& b : bad) EXPECT_EQ(CTools::formatText("downloadFailedRes", b.text, 1, 2), "#downloadFailedRes#") << b.text;
  EXPECT_EQ(CTools::formatText("k", "%s", std::string("text")), "text");
  EXPECT_EQ(CTools::formatText("k", "%d", "text"), "#k#");
}

TEST(TextFormat, TableTextsAreCheckedToo) {
  char path[] = "/tmp/stringcsvXXXXXX";
  const int fd = mkstemp(path);
  ASSERT_GE(fd, 0);
  const std::string csv = "updatingResource,%d/%d zh,Updating %d of %d\ndownloadFailedRes,%n%s,%n%s\n";
  ASSERT_EQ(write(fd, csv.data(), csv.size()), static_cast<ssize_t>(csv.size()));
  close(fd);
  // A string table loaded earlier would be kept, so the store is emptied before loading.
  CConfig::purgeSharedConfig();
  // Index 1 picks the second text column, "Updating %d of %d".
  CConfig::sharedConfig()->loadStringCfg(path, 1);
  EXPECT_EQ(CTools::formatString("updatingResource", 2, 5), "Updating 2 of 5");
  EXPECT_EQ(CTools::formatString("downloadFailedRes", 3), "#downloadFailedRes#");
  EXPECT_EQ(CTools::formatString("noSuchKeyAnywhere", 1, 2), "#noSuchKeyAnywhere#");
  CConfig::purgeSharedConfig();
  remove(path);
}
