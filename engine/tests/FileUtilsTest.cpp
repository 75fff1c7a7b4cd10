/*
 * Checks how file names become full paths and how files are read, using real folders on disk. One
 * temporary folder is the packaged root, the other serves as download path in the tests that set
 * it, and "ccbi/" is the resource directory tried under both. A lookup goes through download,
 * download/ccbi, root and root/ccbi, and the first file present wins. FileUtils is shared by the
 * whole process, so the engine is reset before and after each test.
 */
#include "eng/FileUtils.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include "SvcTempDir.h"
#include "eng/Log.h"
#include "eng/MessageBox.h"
#include "eng/Reset.h"

namespace {

using eng::FileUtils;

class SvcFileUtils : public ::testing::Test {
protected:
  void SetUp() override {
    // The reset has to come first, because it would clear the resource directory set below.
    eng::resetEngine();
    fu()->setPackagedRoot(m_root.path());
    fu()->setResourceDirectory("ccbi/");
  }
  void TearDown() override { eng::resetEngine(); }
  static FileUtils* fu() { return FileUtils::get(); }

  svctest::TempDir m_root;
  svctest::TempDir m_down;
};

// Which of the four places wins, for the files present in each case.
struct LookupCase {
  bool inDown, inDownSub, inRoot, inRootSub;
  const char* expected;  // "down", "downSub", "root", "rootSub"; "root" also when nothing exists
};

TEST_F(SvcFileUtils, LookupOrderDownloadFirstThenPackaged) {
  const LookupCase cases[] = {
      {true, true, true, true, "down"},   {false, true, true, true, "downSub"},
      {false, false, true, true, "root"}, {false, false, false, true, "rootSub"},
      {false, false, false, false, "root"},
  };
  int n = 0;
  for (const LookupCase& c : cases) {
    // Each case gets its own name, f0.txt, f1.txt and so on, since the files of earlier cases stay
    // in the same two folders.
    std::string name = "f" + std::to_string(n++) + ".txt";
    if (c.inDown) m_down.write(name, "d");
    if (c.inDownSub) m_down.write("ccbi/" + name, "ds");
    if (c.inRoot) m_root.write(name, "r");
    if (c.inRootSub) m_root.write("ccbi/" + name, "rs");
    fu()->setDownloadPath(m_down.path());
    std::string want = std::string(c.expected);
    // The parts are joined without a separator because TempDir::path() already ends in a slash.
    std::string expected = want == "down"      ? m_down.path() + name
                           : want == "downSub" ? m_down.path() + "ccbi/" + name
                           : want == "rootSub" ? m_root.path() + "ccbi/" + name
                                               : m_root.path() + name;
    EXPECT_EQ(fu()->fullPath(name), expected) << name;
    // In the last case fullPath still returns a path under the root, so isFileExist is what tells
    // a missing file from a present one.
    bool any = c.inDown || c.inDownSub || c.inRoot || c.inRootSub;
    EXPECT_EQ(fu()->isFileExist(name), any) << name;
  }
}

TEST_F(SvcFileUtils, EmptyDownloadPathSwitchesDownloadedCopiesOff) {
  m_down.write("a.txt", "d");
  m_down.write("ccbi/b.txt", "d");
  m_root.write("a.txt", "r");
  fu()->setDownloadPath("");
  EXPECT_EQ(fu()->fullPath("a.txt"), m_root.path() + "a.txt");
  // The copy in the download folder's ccbi/ is not considered, so b.txt falls back to the plain
  // root path, where no file exists.
  EXPECT_EQ(fu()->fullPath("b.txt"), m_root.path() + "b.txt");
  EXPECT_FALSE(fu()->isFileExist("b.txt"));
  // A folder without the trailing slash is used as a folder.
  std::string noSlash = m_down.path().substr(0, m_down.path().size() - 1);
  fu()->setDownloadPath(noSlash);
  EXPECT_EQ(fu()->fullPath("a.txt"), m_down.path() + "a.txt");
}

TEST_F(SvcFileUtils, EmptyAndAbsolutePaths) {
  std::string abs = m_down.write("abs.txt", "x");
  EXPECT_EQ(fu()->fullPath(""), "");
  EXPECT_EQ(fu()->fullPath(abs), abs);
  EXPECT_TRUE(fu()->isFileExist(abs));
  EXPECT_FALSE(fu()->isFileExist(m_down.path() + "none.txt"));
  EXPECT_FALSE(fu()->isFileExist(""));
  // A folder is not a file.
  m_root.write("dir/inner.txt", "x");
  EXPECT_FALSE(fu()->isFileExist("dir"));
}

TEST_F(SvcFileUtils, ReadAppliesDecodeHookOnlyWhenAsked) {
  // The length of 7 is given because the text has a zero byte in the middle; without it the string
  // would end after "abc".
  m_root.write("data.bin", std::string("abc\0def", 7));
  fu()->setDecodeHook([](std::vector<unsigned char>& b) {
    // Flipping bit 0x20 turns lower case ASCII letters into upper case and the zero byte into a
    // space, which gives "ABC DEF".
    for (auto& c : b) c = static_cast<unsigned char>(c ^ 0x20);
  });
  eng::Data raw = fu()->getFileData("data.bin", "rb", false);
  ASSERT_TRUE(raw.ok);
  EXPECT_EQ(raw.text(), std::string("abc\0def", 7));
  eng::Data decoded = fu()->getFileData("data.bin");
  ASSERT_TRUE(decoded.ok);
  EXPECT_EQ(decoded.text(), std::string("ABC DEF", 7));
  m_root.write("empty.txt", "");
  eng::Data empty = fu()->getFileData("empty.txt");
  // An empty file reads as ok with size 0, so ok, and not the size, separates it from a missing
  // one.
  EXPECT_TRUE(empty.ok);
  EXPECT_EQ(empty.size(), 0u);
}

TEST_F(SvcFileUtils, MissingFileLogsAndNotifiesWhenSwitchedOn) {
  eng::LogCapture log;
  eng::Data d = fu()->getFileData("nope.txt");
  EXPECT_FALSE(d.ok);
  EXPECT_EQ(d.size(), 0u);
  // The log line has the full path that was tried, the message box the name as the caller gave it.
  EXPECT_EQ(log.count("FileUtils: cannot read " + m_root.path() + "nope.txt"), 1);
  auto boxes = eng::messageBoxes();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].title, "File missing");
  EXPECT_EQ(boxes[0].text, "Cannot read file: nope.txt");

  // The switch silences the message box alone: the box count stays at 1 while the log count goes
  // up to 2.
  fu()->setNotifyMissingFiles(false);
  EXPECT_FALSE(fu()->notifyMissingFiles());
  EXPECT_FALSE(fu()->getFileData("nope.txt").ok);
  EXPECT_EQ(eng::messageBoxes().size(), 1u);
  EXPECT_EQ(log.count("FileUtils: cannot read"), 2);
}

TEST_F(SvcFileUtils, ReadNeverWritesWhateverTheMode) {
  m_root.write("keep.txt", "kept");
  // With fopen, "wb" would empty the file; here it is read and left as it was.
  EXPECT_TRUE(fu()->getFileData("keep.txt", "wb").ok);
  EXPECT_EQ(m_root.read("keep.txt"), "kept");
}

TEST_F(SvcFileUtils, WritablePathEndsInSlashAndIsCreated) {
  // Neither level of the folder exists yet, and the path is given without its closing slash.
  std::string dir = m_down.path() + "deep/er";
  fu()->setWritablePath(dir);
  EXPECT_EQ(fu()->writablePath(), dir + "/");
  EXPECT_TRUE(m_down.exists("deep/er"));
}

TEST_F(SvcFileUtils, RelativeFoldersBecomeAbsoluteSoAFullPathLooksUpToItself) {
  char cwd[4096];
  ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
  // The working folder belongs to the whole process, so it is kept here and put back at the end
  // for the tests that follow.
  std::string here = cwd;
  ASSERT_EQ(chdir(m_root.path().c_str()), 0);
  m_root.write("pack/config/t.csv", "x");
  fu()->setPackagedRoot("pack");
  fu()->setDownloadPath("./down/");
  fu()->setWritablePath("w");
  EXPECT_EQ(fu()->packagedRoot(), m_root.path() + "pack/");
  EXPECT_EQ(fu()->downloadPath(), m_root.path() + "down/");
  EXPECT_EQ(fu()->writablePath(), m_root.path() + "w/");
  std::string full = fu()->fullPath("config/t.csv");
  EXPECT_EQ(full, m_root.path() + "pack/config/t.csv");
  // An absolute path looks up to itself. With a root left as "pack/", the result would be relative
  // and a second lookup could put "pack/" in front again.
  EXPECT_EQ(fu()->fullPath(full), full);
  EXPECT_TRUE(fu()->getFileData(full).ok);
  ASSERT_EQ(chdir(here.c_str()), 0);
}

TEST_F(SvcFileUtils, ResetRestoresDefaults) {
  fu()->setDownloadPath(m_down.path());
  fu()->setNotifyMissingFiles(false);
  eng::resetEngine();
  EXPECT_EQ(fu()->downloadPath(), "");
  EXPECT_EQ(fu()->resourceDirectory(), "");
  EXPECT_TRUE(fu()->notifyMissingFiles());
}

}  // namespace
