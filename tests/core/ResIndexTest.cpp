/*
 * Checks how the resource index is read and how its version decides between downloaded and
 * packaged files. The text tests cover parsing of the version line and the rule for acceptable
 * relative paths. The fixture tests write a res_serv into one or both folders, call
 * getResVersion() and then look at the returned version, the lookup path and the files left on
 * disk. That call can delete the downloaded folder, so what survives matters as much as the
 * number.
 */
#include "CResUpdate.h"
#include "CoreTestUtil.h"
#include "eng/FileUtils.h"

using coretest::exists;
using coretest::writeFile;

TEST(ResIndexText, VersionOfTheFirstLine) {
  struct Case {
    const char* text;
    int version;
  };
  // The prefix must match exactly, including case and colon. Digits are read up to the first other
  // character, so "Ver:15:x" gives 15; no digits give 0, and a number too large for an int stops
  // at 2147483647.
  const Case cases[] = {
      {"Ver:12\na.png,x\n", 12}, {"Ver:abc\n", 0},  {"Version:3\n", 0}, {"Ver:15:x\n", 15},
      {"Ver:7", 7},              {"", 0},           {"ver:3", 0},        {"Ver:99999999999", 2147483647},
      {"Ver:\n", 0},             {"Ver:-2\n", -2},
  };
  for (const Case& c : cases) EXPECT_EQ(CResUpdate::getResVersion(c.text, strlen(c.text)), c.version) << c.text;
  EXPECT_EQ(CResUpdate::getResVersion(nullptr, 5), 0);
  // Never read past the length: the first line is cut where the length ends.
  EXPECT_EQ(CResUpdate::getResVersion("Ver:1234", 6), 12);
}

TEST(ResIndexText, SafePaths) {
  // A path is refused if it starts with a slash, holds a backslash, or has an empty, "." or ".."
  // part between slashes. Dots inside a longer name are fine, so "a/..b" passes while "a/../b"
  // doesn't, even though it would stay inside the folder.
  const std::pair<const char*, bool> cases[] = {
      {"a.png", true},          {"ccbi/home.plist", true}, {"music/bgm_home.mp3", true},
      {"/etc/passwd", false},   {"../x", false},           {"a/../../x", false},
      {"a\\b", false},          {"a//b", false},           {"a/", false},
      {"", false},              {"..", false},             {"a/..", false},
      {"a/../b", false},        {"a/..b", true},           {"a..b.png", true},
      {".", false},             {"a/.", false},            {"./a.png", false},
      {"a/./b", false},         {".a.png", true},          {"a/.b", true},
  };
  for (const auto& [path, safe] : cases) EXPECT_EQ(CResUpdate::isSafeResPath(path), safe) << path;
  // The explicit length keeps the zero byte inside the string; built from the bare literal, it
  // would end after "a".
  EXPECT_FALSE(CResUpdate::isSafeResPath(std::string("a\0b", 3)));
}

namespace {

class ResVersionTest : public coretest::CoreFixture {
protected:
  void SetUp() override {
    CoreFixture::SetUp();
    // Ends with a slash because file names are appended to it directly.
    m_strDownloaded = writable() + "brisvale/yom/";
    CTools::mkMultiDir(m_strDownloaded);
    eng::FileUtils::get()->setDownloadPath(m_strDownloaded);
  }
  void setDownloaded(int v) { ASSERT_TRUE(writeFile(m_strDownloaded + "res_serv", "Ver:" + std::to_string(v) + "\n")); }
  void setPackaged(int v) { ASSERT_TRUE(writeFile(packaged() + "res_serv", "Ver:" + std::to_string(v) + "\n")); }

  std::string m_strDownloaded;
};

}  // namespace

TEST_F(ResVersionTest, NewerDownloadStaysInUse) {
  setDownloaded(12);
  setPackaged(10);
  EXPECT_EQ(CResUpdate::getResVersion(), 12);
  EXPECT_EQ(eng::FileUtils::get()->downloadPath(), m_strDownloaded);
  EXPECT_TRUE(exists(m_strDownloaded + "res_serv"));
  EXPECT_FALSE(eng::FileUtils::get()->notifyMissingFiles());
}

TEST_F(ResVersionTest, EqualVersionsKeepTheDownload) {
  setDownloaded(10);
  setPackaged(10);
  // The package has to be strictly newer to replace the download; a tie keeps it.
  EXPECT_EQ(CResUpdate::getResVersion(), 10);
  EXPECT_EQ(eng::FileUtils::get()->downloadPath(), m_strDownloaded);
}

TEST_F(ResVersionTest, NewerPackageDeletesTheDownloadedFolder) {
  setDownloaded(10);
  setPackaged(12);
  // The same file exists in both folders, so the final lookup shows which one is used: with 12
  // against 10 the downloaded copy goes and the packaged one is found.
  ASSERT_TRUE(writeFile(m_strDownloaded + "config/string.csv", "downloaded"));
  ASSERT_TRUE(writeFile(packaged() + "config/string.csv", "packaged"));
  EXPECT_EQ(CResUpdate::getResVersion(), 12);
  EXPECT_FALSE(exists(m_strDownloaded));
  EXPECT_EQ(eng::FileUtils::get()->downloadPath(), "");
  EXPECT_EQ(eng::FileUtils::get()->fullPath("config/string.csv"), packaged() + "config/string.csv");
}

TEST_F(ResVersionTest, NoDownloadedIndexKeepsFilesAndLookupOff) {
  setPackaged(7);
  // A download without an index has no version to compare; its files stay on disk although the
  // packaged version is reported.
  ASSERT_TRUE(writeFile(m_strDownloaded + "a.png", "x"));
  EXPECT_EQ(CResUpdate::getResVersion(), 7);
  EXPECT_TRUE(exists(m_strDownloaded + "a.png"));
  EXPECT_EQ(eng::FileUtils::get()->downloadPath(), "");
}

TEST_F(ResVersionTest, NeitherIndexGivesMinusOneAndRestoresTheLookup) {
  EXPECT_EQ(CResUpdate::getResVersion(), -1);
  EXPECT_EQ(eng::FileUtils::get()->downloadPath(), m_strDownloaded);
}

TEST_F(ResVersionTest, OnlyTheDownloadedResourceFolderIsEverDeleted) {
  const std::string other = writable() + "elsewhere/";
  // Version 1 against 5 would normally cost the download its folder. The lookup path points
  // outside the resource folder here, so the packaged version wins but nothing is deleted.
  ASSERT_TRUE(writeFile(other + "res_serv", "Ver:1\n"));
  ASSERT_TRUE(writeFile(other + "precious.txt", "keep"));
  eng::FileUtils::get()->setDownloadPath(other);
  setPackaged(5);
  EXPECT_EQ(CResUpdate::getResVersion(), 5);
  EXPECT_TRUE(exists(other + "precious.txt"));
}
