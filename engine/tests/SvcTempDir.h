#pragma once
// A fresh temporary folder for one test, removed with everything in it at the end.
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace svctest {

class TempDir {
public:
  TempDir() {
    char tmpl[] = "/tmp/engsvc-XXXXXX";
    const char* made = mkdtemp(tmpl);
    m_strPath = made ? std::string(made) + "/" : std::string();
  }
  ~TempDir() {
    std::error_code ec;
    if (!m_strPath.empty()) std::filesystem::remove_all(m_strPath, ec);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  // The folder, ending in "/".
  const std::string& path() const { return m_strPath; }

  // Writes rel (folders created) and returns its full path.
  std::string write(const std::string& rel, const std::string& content) const {
    std::filesystem::path full = m_strPath + rel;
    std::filesystem::create_directories(full.parent_path());
    FILE* f = fopen(full.c_str(), "wb");
    if (f) {
      fwrite(content.data(), 1, content.size(), f);
      fclose(f);
    }
    return full.string();
  }

  std::string read(const std::string& rel) const {
    std::string out;
    FILE* f = fopen((m_strPath + rel).c_str(), "rb");
    if (!f) return out;
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, f)) > 0) out.append(buf, n);
    fclose(f);
    return out;
  }

  bool exists(const std::string& rel) const { return std::filesystem::exists(m_strPath + rel); }

private:
  std::string m_strPath;
};

}  // namespace svctest
