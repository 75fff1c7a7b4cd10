// The string table ("#key#" for a missing key, line breaks, languages, first line wins, reload)
// and the entry-server address list.
#include <gtest/gtest.h>

#include <string>

#include "CConfig.h"
#include "TablesTestUtil.h"

namespace {

using tablestest::TablesFixture;

// The fixture object is built anew for each test, so m_config starts with an empty table and
// nothing loaded in one test reaches the next.
class StringTableTest : public TablesFixture {};

TEST_F(StringTableTest, MissingKeysShowBetweenNumberSigns) {
  EXPECT_EQ(m_config.getString("noSuchKey"), "#noSuchKey#");  // empty table
  m_config.loadStringCfg(file("string.csv", "hello,你好,Hello\n").c_str(), 0);
  EXPECT_EQ(m_config.getString("hello"), "你好");
  EXPECT_EQ(m_config.getString("noSuchKey"), "#noSuchKey#");
  // The empty key takes the same path as other missing keys: the two number signs simply enclose
  // nothing.
  EXPECT_EQ(m_config.getString(""), "##");
  EXPECT_EQ(m_config.getString("Hello"), "#Hello#");  // keys are case sensitive
  EXPECT_EQ(m_config.getString("noSuchKey"), "#noSuchKey#");  // asking adds nothing
}

TEST_F(StringTableTest, LanguageChoosesTheColumn) {
  // Language n reads cell n + 1, because cell 0 holds the key: for the line "k,中,En", language 0
  // gives "中" and language 1 gives "En".
  const std::string path = file("string.csv", "k,中,En\nshort,只有中文\n");
  const struct {
    int language;
    const char* k;
    // A known key whose column is absent or out of range yields an empty text, not the "#key#"
    // form. "short" has no cell 2, so language 1 gives "", and -1 does not fall back to the key's
    // own cell.
    const char* shortText;
  } cases[] = {{0, "中", "只有中文"}, {1, "En", ""}, {2, "", ""}, {-1, "", ""}};
  for (const auto& c : cases) {
    // Each case needs its own store, since a filled table ignores further loads and would keep the
    // first language's texts.
    CConfig config;
    config.loadStringCfg(path.c_str(), c.language);
    EXPECT_EQ(config.getString("k"), c.k) << c.language;
    EXPECT_EQ(config.getString("short"), c.shortText) << c.language;
  }
}

TEST_F(StringTableTest, BackslashRIsALineBreak) {
  // The doubled backslashes are C++ escapes: the file itself holds a backslash followed by the
  // letter r, not a carriage return.
  m_config.loadStringCfg(file("string.csv", "a,Line1\\rLine2,x\n"
                                            "b,keep\\nthis,x\n"
                                            "c,\\r\\r,x\n"
                                            "d,back\\\\rslash,x\n")
                             .c_str(),
                         0);
  EXPECT_EQ(m_config.getString("a"), "Line1\nLine2");
  // Only backslash-r is converted; a backslash followed by n stays as two characters.
  EXPECT_EQ(m_config.getString("b"), "keep\\nthis");
  EXPECT_EQ(m_config.getString("c"), "\n\n");
  // The file holds two backslashes before the r. The second one pairs with the r and becomes the
  // line break, while the first stays in the text, so a backslash cannot be used to escape the
  // sequence.
  EXPECT_EQ(m_config.getString("d"), "back\\\nslash");
}

TEST_F(StringTableTest, LinesAndKeys) {
  m_config.loadStringCfg(file("string.csv", "key,zh,en\n"
                                            "dup,first,x\n"
                                            "dup,second,x\n"
                                            "onlykey\n"
                                            "empty,,x\n"
                                            " spaced ,text,x\n"
                                            "fmt,%s得到%d,%s got %d\n")
                             .c_str(),
                         0);
  EXPECT_EQ(m_config.getString("key"), "zh");  // a header line is an ordinary entry
  EXPECT_EQ(m_config.getString("dup"), "first");
  // A line without a comma makes no entry, so the key counts as missing. "empty,,x" does have a
  // text cell, and its empty text is returned as it is.
  EXPECT_EQ(m_config.getString("onlykey"), "#onlykey#");
  EXPECT_EQ(m_config.getString("empty"), "");
  EXPECT_EQ(m_config.getString(" spaced "), "text");  // keys are not trimmed
  EXPECT_EQ(m_config.getString("spaced"), "#spaced#");
  EXPECT_EQ(m_config.getString("fmt"), "%s得到%d");  // formats are stored as they are
}

TEST_F(StringTableTest, CrLfFilesGiveCleanTextsInBothLanguages) {
  const std::string path = file("string.csv", "a,甲,Alpha\r\nb,乙,Beta\r\n");
  m_config.loadStringCfg(path.c_str(), 0);
  EXPECT_EQ(m_config.getString("a"), "甲");
  CConfig english;
  english.loadStringCfg(path.c_str(), 1);
  // English is the last cell of the line, the one next to the carriage return, so this is where a
  // line ending left in the text would show.
  EXPECT_EQ(english.getString("a"), "Alpha");
  EXPECT_EQ(english.getString("b"), "Beta");
}

TEST_F(StringTableTest, LoadsOnceUntilRemoved) {
  const std::string first = file("first.csv", "a,old,x\n");
  const std::string second = file("second.csv", "a,new,x\nb,more,x\n");
  m_config.loadStringCfg(first.c_str(), 0);
  // The second load is ignored as a whole: "a" keeps its text, "b" is not merged in, and the new
  // language has no effect.
  m_config.loadStringCfg(second.c_str(), 1);
  EXPECT_EQ(m_config.getString("a"), "old");
  EXPECT_EQ(m_config.getString("b"), "#b#");
  m_config.removeStringCfg();
  EXPECT_EQ(m_config.getString("a"), "#a#");
  m_config.loadStringCfg(second.c_str(), 0);
  EXPECT_EQ(m_config.getString("a"), "new");
  EXPECT_EQ(m_config.getString("b"), "more");
}

TEST_F(StringTableTest, MissingFileLeavesTheTableEmpty) {
  m_config.loadStringCfg(m_folder.path("absent.csv").c_str(), 0);
  EXPECT_EQ(m_config.getString("loading"), "#loading#");
  // A load that found no file does not count as the one load, so this works without
  // removeStringCfg() in between.
  m_config.loadStringCfg(file("string.csv", "loading,加载中,Loading\n").c_str(), 0);
  EXPECT_EQ(m_config.getString("loading"), "加载中");
}

class ServerAddressTest : public TablesFixture {};

TEST_F(ServerAddressTest, LinesBecomeEntriesInOrder) {
  // A line needs a comma to become an entry, so "lonely" and blank lines are skipped without
  // taking an index. A port that is not a number becomes 0, blanks around a number are tolerated,
  // further cells are ignored, and an empty host is accepted.
  const struct {
    const char* file;
    const char* host0;
    int port0;
    int count;
  } cases[] = {
      {"host,8000\n", "host", 8000, 1},
      {"host,8000", "host", 8000, 1},
      {"lonely\n10.0.0.1,9000\n10.0.0.2,9001\n", "10.0.0.1", 9000, 2},
      {"host,8000,x\n", "host", 8000, 1},
      {"127.0.0.1,18600\r\n127.0.0.2,1\r\n", "127.0.0.1", 18600, 2},
      {"host,port\n", "host", 0, 1},
      {"host, 8001 \n", "host", 8001, 1},
      {"\n\n,5\n", "", 5, 1},
  };
  for (const auto& c : cases) {
    CConfig config;
    config.loadServAddr(file("serv_addr", c.file).c_str());
    const _ServAddr* first = config.getServAddr(0);
    ASSERT_NE(first, nullptr) << c.file;
    EXPECT_EQ(first->host, c.host0) << c.file;
    EXPECT_EQ(first->port, c.port0) << c.file;
    // An entry at count - 1 and none at count together pin the exact length of the list.
    EXPECT_NE(config.getServAddr(c.count - 1), nullptr) << c.file;
    EXPECT_EQ(config.getServAddr(c.count), nullptr) << c.file;
    EXPECT_EQ(config.getServAddr(-1), nullptr) << c.file;
  }
}

TEST_F(ServerAddressTest, NoEntryWithoutAUsableLine) {
  m_config.loadServAddr(file("serv_addr", "just-a-host\n\n").c_str());
  EXPECT_EQ(m_config.getServAddr(0), nullptr);
  m_config.loadServAddr(m_folder.path("absent").c_str());
  EXPECT_EQ(m_config.getServAddr(0), nullptr);
  // The two loads before this one produced no entries and so do not block it.
  m_config.loadServAddr(file("later", "10.1.1.1,7000\n").c_str());
  ASSERT_NE(m_config.getServAddr(0), nullptr);
  // Once the list has an entry, another load neither replaces it nor appends to it.
  m_config.loadServAddr(file("ignored", "10.2.2.2,7001\n").c_str());
  EXPECT_EQ(m_config.getServAddr(0)->host, "10.1.1.1");
  EXPECT_EQ(m_config.getServAddr(1), nullptr);
}

}  // namespace
