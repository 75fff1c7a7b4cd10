#pragma once
// A fresh temporary folder for one test, removed with everything in it at the end. When no folder
// can be made the path is empty and nothing is removed.
#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>

namespace eng {
namespace test {

class TempDir {
public:
  explicit TempDir(const char* prefix = "engtest") {
    std::string pattern = std::string("/tmp/") + prefix + "-XXXXXX";
    if (mkdtemp(pattern.data()) != nullptr) {
      m_strPath = pattern + "/";
    } else {
      std::fprintf(stderr, "eng::test::TempDir  cannot make a folder %s\n", pattern.c_str());
    }
  }
  ~TempDir() {
    std::error_code ec;
    if (!m_strPath.empty()) std::filesystem::remove_all(m_strPath, ec);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  // The folder, ending in "/", or with rel appended.
  std::string path(const std::string& rel = std::string()) const { return m_strPath + rel; }

  // Writes rel (folders created, bytes as given) and returns its full path.
  std::string write(const std::string& rel, const std::string& content) const {
    const std::filesystem::path full = m_strPath + rel;
    std::error_code ec;
    std::filesystem::create_directories(full.parent_path(), ec);
    if (FILE* f = std::fopen(full.c_str(), "wb")) {
      std::fwrite(content.data(), 1, content.size(), f);
      std::fclose(f);
    }
    return full.string();
  }

  // The whole file, or "" when it does not read.
  std::string read(const std::string& rel) const {
    std::string out;
    FILE* f = std::fopen((m_strPath + rel).c_str(), "rb");
    if (!f) return out;
    char buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) out.append(buf, n);
    std::fclose(f);
    return out;
  }

  bool exists(const std::string& rel) const { return std::filesystem::exists(m_strPath + rel); }

private:
  std::string m_strPath;
};

}  // namespace test
}  // namespace eng
