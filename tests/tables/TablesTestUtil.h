#pragma once
// Helpers of the table tests: a temporary folder of table files, CSV lines built cell by cell, and
// a fixture with a fresh store that silences the file utilities' missing-file box.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "CConfig.h"
#include "TempDir.h"
#include "eng/FileUtils.h"

namespace tablestest {

// Table files are written into it by name.
using TempFolder = eng::test::TempDir;

// One line of `cells` cells ended by "\n"; the given columns hold their texts, the others are empty.
inline std::string line(int cells, const std::map<int, std::string>& values, const char* end = "\n") {
  std::string text;
  for (int i = 0; i < cells; ++i) {
    if (i > 0) text += ",";
    const auto it = values.find(i);
    if (it != values.end()) text += it->second;
  }
  return text + end;
}

// A fresh store per test, table files in a temporary folder, no missing-file message boxes.
class TablesFixture : public ::testing::Test {
protected:
  void SetUp() override {
    m_bNotify = eng::FileUtils::get()->notifyMissingFiles();
    eng::FileUtils::get()->setNotifyMissingFiles(false);
  }
  void TearDown() override { eng::FileUtils::get()->setNotifyMissingFiles(m_bNotify); }

  std::string file(const std::string& name, const std::string& body) { return m_folder.write(name, body); }

  CConfig m_config;
  TempFolder m_folder;

private:
  bool m_bNotify = true;
};

}  // namespace tablestest
