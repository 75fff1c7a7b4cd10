/*
 * Runs the folder helpers of CTools against real temporary folders, since their results depend on
 * what the file system does. Each test builds its own tree under a TempDir, calls mkMultiDir,
 * is_dir or delete_dir on it, and looks at what is left on disk.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "CTools.h"
#include "TempDir.h"

namespace {

using TempDir = eng::test::TempDir;

bool exists(const std::string& p) {
  struct stat st;
  // lstat looks at a link itself, so a link whose target is gone still counts as existing and a
  // test can tell whether it was unlinked.
  return lstat(p.c_str(), &st) == 0;
}

void writeFile(const std::string& p, const std::string& body) {
  FILE* f = fopen(p.c_str(), "wb");
  // A failed assertion returns from this helper only. Parent folders are not created here, so they
  // must exist before the call.
  ASSERT_NE(f, nullptr) << p;
  fwrite(body.data(), 1, body.size(), f);
  fclose(f);
}

}  // namespace

TEST(DirTools, MkMultiDirCreatesFoldersNotTheFile) {
  TempDir t;
  CTools::mkMultiDir(t.path() + "x/y/z.png");
  EXPECT_EQ(CTools::is_dir(t.path() + "x/"), 0);
  EXPECT_EQ(CTools::is_dir(t.path() + "x/y/"), 0);
  EXPECT_FALSE(exists(t.path() + "x/y/z.png"));
  CTools::mkMultiDir(static_cast<const char*>(nullptr));
  CTools::mkMultiDir("");
}

TEST(DirTools, LongPathsAreNotCut) {
  TempDir t;
  std::string deep = t.path();
  // The forty names add 10 * 26 + 30 * 27 = 1070 characters, well past 512.
  for (int i = 0; i < 40; ++i) deep += "folder_with_a_long_name_" + std::to_string(i) + "/";
  ASSERT_GT(deep.size(), 512u);
  CTools::mkMultiDir(deep + "f.txt");
  writeFile(deep + "f.txt", "x");
  EXPECT_EQ(CTools::is_dir(deep + "f.txt"), 1);
  EXPECT_EQ(CTools::delete_dir(t.path() + "folder_with_a_long_name_0"), 0);
  EXPECT_FALSE(exists(t.path() + "folder_with_a_long_name_0"));
}

TEST(DirTools, IsDirResults) {
  TempDir t;
  writeFile(t.path() + "file", "1");
  EXPECT_EQ(CTools::is_dir(t.path()), 0);
  EXPECT_EQ(CTools::is_dir(t.path() + "file"), 1);
  EXPECT_EQ(CTools::is_dir(t.path() + "missing"), -1);
}

TEST(DirTools, DeleteDirRemovesTreeButNeverFollowsLinks) {
  TempDir outside;
  writeFile(outside.path() + "keep.txt", "precious");
  TempDir t;
  const std::string root = t.path() + "res/";
  CTools::mkMultiDir(root + "a/b/");
  writeFile(root + "a/b/f1", "1");
  writeFile(root + "f2", "2");
  ASSERT_EQ(symlink(outside.path().c_str(), (root + "a/link").c_str()), 0);
  ASSERT_EQ(symlink((outside.path() + "keep.txt").c_str(), (root + "filelink").c_str()), 0);

  EXPECT_EQ(CTools::delete_dir(root), 0);
  EXPECT_FALSE(exists(root));
  EXPECT_TRUE(exists(outside.path() + "keep.txt"));

  // A link given as the folder itself is unlinked, its target left.
  const std::string link = t.path() + "linkdir";
  ASSERT_EQ(symlink(outside.path().c_str(), link.c_str()), 0);
  // With a slash at the end, path lookup would go through the link to its target, so this form
  // must still remove only the link.
  EXPECT_EQ(CTools::delete_dir(link + "/"), 0);
  EXPECT_FALSE(exists(link));
  EXPECT_TRUE(exists(outside.path() + "keep.txt"));

  EXPECT_EQ(CTools::delete_dir(t.path() + "missing"), -1);
}
