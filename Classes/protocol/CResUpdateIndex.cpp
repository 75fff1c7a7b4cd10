// The resource index: versions of the stored copies, the entry lines and path safety.
#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "CMD5.h"
#include "CResUpdate.h"
#include "CTools.h"
#include "eng/FileUtils.h"
#include "eng/Log.h"

namespace {

// The only folder the start-up check may delete: the downloaded-resource folder.
constexpr const char* kDeletableSuffix = "brisvale/yom/";

// Returns -1 for a file that cannot be read, while a readable file without a version line gives 0,
// so getResVersion() can rank a missing index below an unversioned one.
int versionOfFile(const std::string& path) {
  eng::Data data = eng::FileUtils::get()->getFileData(path, "rb", true);
  if (!data.ok) return -1;
  return CResUpdate::getResVersion(reinterpret_cast<const char*>(data.data()), data.size());
}

// Digest texts compared over at most 64 characters.
bool sameDigest(const char* a, const char* b) { return strncmp(a, b, 64) == 0; }

// The size test comes first because the unsigned subtraction would wrap around for a string
// shorter than the suffix.
bool endsWith(const std::string& s, const std::string& suffix) {
  return s.size() >= suffix.size() && s.compare(s.size() - suffix.size(), suffix.size(), suffix) == 0;
}

}  // namespace

// Reads the version from the first line only: "Ver:12" gives 12, while another or missing tag
// gives 0. The tag must match in letter case too. strtol stops at the first non-digit, so a
// carriage return after the number does no harm.
int CResUpdate::getResVersion(const char* text, size_t length) {
  if (text == nullptr) return 0;
  const char* end = static_cast<const char*>(memchr(text, '\n', length));
  // The text need not end in a zero byte, so every read is bounded by length; without a newline
  // the whole text is the first line.
  const std::string firstLine(text, end ? static_cast<size_t>(end - text) : length);
  const std::vector<std::string> parts = CTools::split(firstLine, ":");
  if (parts.size() < 2 || parts[0] != "Ver") return 0;
  const long v = strtol(parts[1].c_str(), nullptr, 10);
  // Where long is wider than int, a value such as 3000000000 would change in the cast, so it is
  // clamped to 2147483647 instead.
  if (v > INT_MAX) return INT_MAX;
  if (v < INT_MIN) return INT_MIN;
  return static_cast<int>(v);
}

// Picks the newer of two resource indexes and leaves the download path set to match. With
// downloaded 5 and packaged 7 the downloaded folder is deleted, if it passes the path check, and 7
// is returned; with 7 and 7 the downloaded copy stays in use. If neither can be read, the path is
// restored and the result is -1.
int CResUpdate::getResVersion() {
  eng::FileUtils* files = eng::FileUtils::get();
  files->setNotifyMissingFiles(false);
  const std::string downloaded = files->downloadPath();
  const int downloadedVersion = downloaded.empty() ? -1 : versionOfFile(downloaded + FILE_NAME_RES);
  // Cleared before the bare file name is looked up, so that the lookup is not directed to the
  // downloaded copy.
  files->setDownloadPath("");
  const int packagedVersion = versionOfFile(FILE_NAME_RES);
  if (downloadedVersion < packagedVersion) {
    // At -1 there was no readable downloaded index, so nothing is deleted; an index that was read
    // but gave 0 does count as outdated.
    if (downloadedVersion >= 0) {
      // Deletion is recursive in effect, so the path must be absolute and end in the one allowed
      // folder. A version of 0 or more also means the path is not empty.
      if (endsWith(downloaded, kDeletableSuffix) && downloaded[0] == '/') {
        eng::log("CResUpdate::getResVersion  packaged resources %d newer than downloaded %d, deleting %s",
                 packagedVersion, downloadedVersion, downloaded.c_str());
        if (CTools::delete_dir(downloaded) != 0) eng::log("CResUpdate::getResVersion  cannot delete %s", downloaded.c_str());
      } else {
        eng::log("CResUpdate::getResVersion  refusing to delete %s", downloaded.c_str());
      }
    }
    // The download path stays empty on this way out, even if the deletion failed or was refused.
    return packagedVersion;
  }
  files->setDownloadPath(downloaded);
  return downloadedVersion;
}

bool CResUpdate::isSafeResPath(const std::string& path) {
  // A ".." segment leads out of the folder and a "." one names a folder, not a file; "a..b.png"
  // is an ordinary name.
  if (!eng::FileUtils::staysBelowRoots(path)) return false;
  for (const std::string& segment : CTools::split(path, "/")) {
    if (segment.empty()) return false;
  }
  return true;
}

void CResUpdate::parseServerResCfg(const std::string& text) {
  // Counted before the lines are cut, so that a hostile index is never held line by line.
  const size_t entries = static_cast<size_t>(std::count(text.begin(), text.end(), '\n'));
  // The header line ends in a newline as well, so a full index of MAX_INDEX_ENTRIES entries holds
  // one newline more than it has entries and still passes.
  if (entries > MAX_INDEX_ENTRIES + 1) {
    eng::log("CResUpdate::parseServerResCfg  about %zu entries, more than %zu: the index is refused", entries,
             MAX_INDEX_ENTRIES);
    m_bIndexRefused = true;
    return;
  }
  std::vector<std::string> lines = CTools::split(text, DELIMIT_LF);
  // An index written with CR-LF line ends reads like one with LF ends.
  for (std::string& line : lines) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
  }
  if (!lines.empty()) eng::log("CResUpdate::parseServerResCfg  %s", lines[0].c_str());
  for (size_t i = 1; i < lines.size(); ++i) {
    const std::vector<std::string> fields = CTools::split(lines[i], DELIMIT_COMMA);
    // The first entry for a path wins. Testing for duplicates before the allocation also means
    // that the emplace below cannot fail on an existing key and lose the new object.
    if (fields.size() < 2 || serverResList.count(fields[0])) continue;
    auto* cfg = new _ResCfg;
    strncpy(cfg->md5, fields[1].c_str(), sizeof cfg->md5 - 1);
    serverResList.emplace(fields[0], cfg);
  }
}

// Returns the entries whose local file is missing or has another digest. The result shares its
// _ResCfg pointers with the given map, so those objects must outlive both maps and be freed only
// once. A refused path lands in the result and in the refused list, so a caller must take it out
// before downloading.
std::map<std::string, _ResCfg*> CResUpdate::findDiffering(const std::map<std::string, _ResCfg*>& entries,
                                                          const std::string& resPath,
                                                          std::vector<std::string>* refused,
                                                          const std::atomic<bool>* cancel) {
  MD5_CTX md5;  // one context serves every digest of the run
  char digest[65];
  std::map<std::string, _ResCfg*> differing;
  eng::FileUtils* files = eng::FileUtils::get();
  for (const auto& [path, cfg] : entries) {
    // Polled once per entry: a digest already being computed is finished first, and the caller
    // then gets a partial result.
    if (cancel != nullptr && cancel->load()) break;
    if (!isSafeResPath(path)) {
      eng::log("CResUpdate::checkResThread  refused path in the resource index: %s", path.c_str());
      differing.emplace(path, cfg);
      if (refused != nullptr) refused->push_back(path);
      continue;
    }
    // Reset for each entry, since a file found nowhere would otherwise be compared by the digest
    // of the entry before it. An empty digest differs from any non-empty one in the index.
    digest[0] = '\0';
    const std::string local = resPath + path;
    if (CTools::is_dir(local) == 1) {
      md5.GetFileMd5(digest, local.c_str());
    } else if (files->isFileExist(path)) {
      md5.GetFileMd5(digest, files->fullPath(path).c_str());
    }
    if (!sameDigest(cfg->md5, digest)) {
      eng::log("%s", path.c_str());
      eng::log("itServ %s", cfg->md5);
      eng::log("itLocal %s", digest);
      differing.emplace(path, cfg);
    }
  }
  return differing;
}
