/*
 * Reads each listed file once and makes both its index line and its served body from the same
 * bytes, so the MD5 in the index matches the download. build() fills the text and the map file by
 * file, then compresses the finished text, so the compressed copy must come last. When it returns
 * false the object is partly rebuilt and should not be served. body() afterwards only looks in
 * memory.
 */
#include "CResourceIndex.h"

#include <zlib.h>

#include <cstdlib>
#include <fstream>

#include "CStandinCrypto.h"
#include "eng/Log.h"

namespace standin {
namespace {

bool readSmallFile(const std::string& path, size_t limit, std::string* out) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  in.seekg(0, std::ios::end);
  std::streamoff size = in.tellg();
  // tellg() gives -1 on failure, and the limit is checked before any memory is set aside.
  if (size < 0 || static_cast<size_t>(size) > limit) return false;
  in.seekg(0);
  out->assign(static_cast<size_t>(size), '\0');
  return size == 0 || static_cast<bool>(in.read(&(*out)[0], size));
}

bool compress(const std::string& text, std::string* out) {
  // compressBound() is the worst case for this input, so compress2() has room enough. It
  // overwrites length with the real size, which the resize below needs.
  uLongf length = compressBound(static_cast<uLong>(text.size()));
  out->assign(length, '\0');
  int rc = compress2(reinterpret_cast<Bytef*>(&(*out)[0]), &length, reinterpret_cast<const Bytef*>(text.data()),
                     static_cast<uLong>(text.size()), Z_BEST_COMPRESSION);
  if (rc != Z_OK) return false;
  out->resize(length);
  return true;
}

}  // namespace

int CResourceIndex::versionOf(const std::string& indexText) {
  // Without a line break find() gives npos and the whole text is the first line. "Ver:" with no
  // number after it gives 0.
  std::string first = indexText.substr(0, indexText.find('\n'));
  if (first.compare(0, 4, "Ver:") != 0) return 0;
  return atoi(first.c_str() + 4);
}

bool CResourceIndex::build(const CStandinData& data, const std::string& packagedIndexFile, std::string* error) {
  m_iVersion = data.m_iResourceVersion;
  std::string packaged;
  // A missing or oversized packaged index is no error; the data file's version then stands. With 3
  // in the data file and 7 in the package, the index starts with "Ver:7".
  if (!packagedIndexFile.empty() && readSmallFile(packagedIndexFile, MAX_FILE_BYTES, &packaged)) {
    int packagedVersion = versionOf(packaged);
    if (packagedVersion > m_iVersion) {
      eng::log("CResourceIndex::build  the packaged index has version %d; offering %d instead of %d",
               packagedVersion, packagedVersion, m_iVersion);
      m_iVersion = packagedVersion;
    }
  }
  m_strIndex = "Ver:" + std::to_string(m_iVersion) + "\n";
  m_mapBodies.clear();
  for (const _ResourceFile& file : data.m_vecResources) {
    std::string bytes;
    std::string source = data.m_strFolder + "/" + file.source;
    if (!readSmallFile(source, MAX_FILE_BYTES, &bytes)) {
      *error = "cannot read the resource file " + source + " (missing or over 1 MiB)";
      return false;
    }
    std::string url = std::string(URL_PREFIX) + file.path;
    // A repeated path would put two lines in the index for one body.
    if (m_mapBodies.count(url)) {
      *error = "the resource path " + file.path + " is listed twice";
      return false;
    }
    m_strIndex += file.path + "," + md5Hex(bytes) + "\n";
    m_mapBodies[url] = bytes;
  }
  if (!compress(m_strIndex, &m_strCompressed)) {
    *error = "cannot compress the resource index";
    return false;
  }
  return true;
}

const std::string* CResourceIndex::body(const std::string& urlPath) const {
  auto it = m_mapBodies.find(urlPath);
  return it == m_mapBodies.end() ? nullptr : &it->second;
}

}  // namespace standin
