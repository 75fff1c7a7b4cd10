#pragma once
// Helpers of the client-core tests: a temporary folder, whole-file reads and writes, and a fixture
// that gives each test a clean engine with its own writable folder.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "CTools.h"
#include "TempDir.h"
#include "eng/FileUtils.h"
#include "eng/JavaBridge.h"
#include "eng/Reset.h"

namespace coretest {

using TempDir = eng::test::TempDir;

inline bool exists(const std::string& p) {
  struct stat st;
  return lstat(p.c_str(), &st) == 0;
}

inline bool writeFile(const std::string& p, const std::string& body) {
  CTools::mkMultiDir(p);
  FILE* f = fopen(p.c_str(), "wb");
  if (!f) return false;
  const bool ok = fwrite(body.data(), 1, body.size(), f) == body.size();
  return fclose(f) == 0 && ok;
}

inline std::string readFile(const std::string& p) {
  std::string out;
  FILE* f = fopen(p.c_str(), "rb");
  if (!f) return out;
  char buf[4096];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, f)) > 0) out.append(buf, n);
  fclose(f);
  return out;
}

// A clean engine whose writable path is a fresh temporary folder.
class CoreFixture : public ::testing::Test {
protected:
  void SetUp() override {
    eng::resetEngine();
    eng::FileUtils::get()->setWritablePath(m_writable.path());
    eng::FileUtils::get()->setPackagedRoot(m_packaged.path());
  }
  void TearDown() override { eng::resetEngine(); }

  std::string writable() const { return m_writable.path(); }
  std::string packaged() const { return m_packaged.path(); }
  eng::JavaTestHost& host() { return eng::JavaBridge::testHost(); }

  TempDir m_writable;
  TempDir m_packaged;
};

}  // namespace coretest
