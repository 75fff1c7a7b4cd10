#pragma once
// The resource update the stand-in offers: a few real files, their index text ("Ver:N", then one
// "path,md5" line per file), that index compressed with zlib for the update answer, and the file
// bodies the HTTP resource server hands out under URL_PREFIX.
#include <map>
#include <string>

#include "CStandinData.h"

namespace standin {

class CResourceIndex {
public:
  static constexpr const char* URL_PREFIX = "/res/";
  static constexpr size_t MAX_FILE_BYTES = 1u << 20;

  // Reads every listed file. The version is raised to the packaged index's version when that one
  // is newer, since a client throws away downloads older than its package.
  bool build(const CStandinData& data, const std::string& packagedIndexFile, std::string* error);

  int version() const { return m_iVersion; }
  const std::string& indexText() const { return m_strIndex; }
  const std::string& compressedIndex() const { return m_strCompressed; }
  size_t fileCount() const { return m_mapBodies.size(); }
  // The body served for an URL path, or null.
  const std::string* body(const std::string& urlPath) const;

  // The version in the first line of an index text ("Ver:12" gives 12), 0 when there is none.
  static int versionOf(const std::string& indexText);

private:
  int m_iVersion = 0;
  std::string m_strIndex;
  std::string m_strCompressed;
  std::map<std::string, std::string> m_mapBodies;  // URL path -> bytes
};

}  // namespace standin
