/*
 * Turns relative resource names into full paths and reads the files. A lookup tries the download
 * folder, when one is set, before the packaged root, and each of them also with the resource
 * subfolder. Settings are guarded by m_mutex, while disk access and the decode hook run outside it
 * on copies. Changing a search folder calls noteFilesChanged, and KeptLookups drops its stored
 * answers once lookupGeneration differs.
 */
#include "eng/FileUtils.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include "eng/Log.h"
#include "eng/MessageBox.h"
#include "eng/Reset.h"

namespace eng {
namespace {

std::string withSlash(const std::string& dir) {
  // An empty folder stays empty, because a lone "/" would turn "not set" into the file system
  // root.
  if (dir.empty() || dir.back() == '/') return dir;
  return dir + "/";
}

// A folder as an absolute path ending in "/": a relative one is taken from the working folder, so
// that a full path made from it stays the same when it is looked up again.
std::string absoluteFolder(const std::string& dir) {
  if (dir.empty() || dir[0] == '/') return withSlash(dir);
  std::string rel = dir;
  while (rel.compare(0, 2, "./") == 0) rel.erase(0, 2);
  char cwd[4096];
  // When the working folder is unknown, the path stays relative rather than failing.
  if (!getcwd(cwd, sizeof cwd)) return withSlash(dir);
  std::string base = cwd;
  if (rel.empty() || rel == ".") return withSlash(base);
  // From working folder "/opt/game", "./data" becomes "/opt/game/data/". A base of "/" gets no
  // second slash.
  return withSlash(base + (base == "/" ? "" : "/") + rel);
}

std::string envOr(const char* name, const char* fallback) {
  const char* v = getenv(name);
  // A variable that is set but empty counts as not set.
  return absoluteFolder((v && *v) ? v : fallback);
}

bool isRegularFile(const std::string& path) {
  struct stat st;
  // stat follows symbolic links, and whatever it finds that is not a folder passes.
  return stat(path.c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

// Creates every missing folder of dir (which ends in "/").
bool makeFolders(const std::string& dir) {
  // Starts at 1 to skip the leading slash, which would give an empty name. "/a/b/" creates "/a",
  // then "/a/b".
  for (size_t i = 1; i < dir.size(); ++i) {
    if (dir[i] != '/') continue;
    std::string part = dir.substr(0, i);
    // Parents usually exist already, so EEXIST is no failure.
    if (mkdir(part.c_str(), 0777) != 0 && errno != EEXIST) return false;
  }
  return true;
}

// Reads the whole file; false when it cannot be opened or read, or is too large.
bool readWhole(const std::string& path, std::vector<unsigned char>* out) {
  if (!isRegularFile(path)) return false;
  FILE* f = fopen(path.c_str(), "rb");
  if (!f) return false;
  bool ok = fseek(f, 0, SEEK_END) == 0;
  long size = ok ? ftell(f) : -1;
  // ftell reports failure as -1, so the sign is tested before the cast to unsigned would turn it
  // into a huge size.
  ok = size >= 0 && static_cast<unsigned long>(size) <= FileUtils::kMaxFileSize && fseek(f, 0, SEEK_SET) == 0;
  if (ok) {
    out->resize(static_cast<size_t>(size));
    // An empty file is a success with no bytes; fread is skipped because the buffer may have no
    // storage.
    ok = size == 0 || fread(out->data(), 1, out->size(), f) == out->size();
  }
  fclose(f);
  return ok;
}

}  // namespace

FileUtils::FileUtils() { reset(); }

FileUtils* FileUtils::get() {
  // Never destroyed: worker threads may hold the pointer; the engine reset restores the defaults.
  static FileUtils* s_pInstance = [] {
    auto* p = new FileUtils;
    addResetHook([p] { p->reset(); });
    return p;
  }();
  return s_pInstance;
}

void FileUtils::reset() {
  std::lock_guard<std::mutex> lock(m_mutex);
  noteFilesChanged();  // the lookups made so far are stale
  m_strRoot = envOr("ENG_RESOURCES", "Resources/");
  m_strResourceDir.clear();
  m_strDownload.clear();
  m_strWritable = envOr("ENG_WRITABLE", "writable/");
  // The folder is created again on the next writablePath call, since the path may have changed.
  m_bWritableMade = false;
  m_bNotifyMissing = true;
  m_fnDecode = nullptr;
}

void FileUtils::setPackagedRoot(const std::string& dir) {
  std::lock_guard<std::mutex> lock(m_mutex);
  noteFilesChanged();  // the lookups made so far are stale
  m_strRoot = absoluteFolder(dir);
}

std::string FileUtils::packagedRoot() const {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_strRoot;
}

void FileUtils::setResourceDirectory(const std::string& dir) {
  std::lock_guard<std::mutex> lock(m_mutex);
  noteFilesChanged();  // the lookups made so far are stale
  m_strResourceDir = withSlash(dir);
}

std::string FileUtils::resourceDirectory() const {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_strResourceDir;
}

void FileUtils::setDownloadPath(const std::string& dir) {
  std::lock_guard<std::mutex> lock(m_mutex);
  noteFilesChanged();  // the lookups made so far are stale
  m_strDownload = absoluteFolder(dir);
}

std::string FileUtils::downloadPath() const {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_strDownload;
}

// Returns whether a file was found. On failure found still receives the path below the packaged
// root, which gives fullPath an answer and the log a name.
bool FileUtils::findCandidate(const std::string& path, std::string* found) const {
  std::string download, root, sub;
  {
    // Copies the folders so that the lock is not held during the disk checks below.
    std::lock_guard<std::mutex> lock(m_mutex);
    download = m_strDownload;
    root = m_strRoot;
    sub = m_strResourceDir;
  }
  // Order decides which file wins. For "a.png" with download folder D/, root R/ and subfolder hd/
  // it is D/a.png, D/hd/a.png, R/a.png, R/hd/a.png.
  std::vector<std::string> candidates;
  if (!download.empty()) {
    candidates.push_back(download + path);
    if (!sub.empty()) candidates.push_back(download + sub + path);
  }
  candidates.push_back(root + path);
  if (!sub.empty()) candidates.push_back(root + sub + path);
  for (const std::string& c : candidates) {
    if (isRegularFile(c)) {
      *found = c;
      return true;
    }
  }
  *found = root + path;
  return false;
}

std::string FileUtils::fullPath(const std::string& path) const {
  if (path.empty()) return "";
  if (path[0] == '/') return path;
  std::string found;
  findCandidate(path, &found);
  return found;
}

bool FileUtils::staysBelowRoots(const std::string& path) {
  if (path.empty() || path[0] == '/') return false;
  // A zero byte would cut the name short once it is passed on as a C string, so the checked name
  // and the opened one could differ.
  if (path.find('\\') != std::string::npos || path.find('\0') != std::string::npos) return false;
  size_t start = 0;
  for (;;) {
    size_t end = path.find('/', start);
    std::string segment = path.substr(start, end == std::string::npos ? std::string::npos : end - start);
    // Only whole segments count: "a/../b" is refused at its second segment, while "a..b/c" passes.
    if (segment == "." || segment == "..") return false;
    if (end == std::string::npos) return true;
    start = end + 1;
  }
}

bool FileUtils::isFileExist(const std::string& path) const {
  if (path.empty()) return false;
  if (path[0] == '/') return isRegularFile(path);
  std::string found;
  return findCandidate(path, &found);
}

Data FileUtils::getFileData(const std::string& path, const char* /*mode*/, bool decode) const {
  // Always opened for reading only, whatever mode the caller names: a read never truncates.
  Data result;
  std::string full = fullPath(path);
  result.ok = !full.empty() && readWhole(full, &result.bytes);
  if (!result.ok) {
    // A short read leaves the buffer already resized, so it is emptied to keep failed results
    // without bytes.
    result.bytes.clear();
    log("FileUtils: cannot read %s", full.empty() ? path.c_str() : full.c_str());
    if (notifyMissingFiles()) messageBox("Cannot read file: " + path, "File missing");
    return result;
  }
  DecodeHook hook;
  if (decode) {
    std::lock_guard<std::mutex> lock(m_mutex);
    // The hook is copied under the lock and called after it, so it may itself use FileUtils
    // without a deadlock.
    hook = m_fnDecode;
  }
  if (hook) hook(result.bytes);
  return result;
}

void FileUtils::setDecodeHook(DecodeHook hook) {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_fnDecode = std::move(hook);
}

void FileUtils::setNotifyMissingFiles(bool on) {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_bNotifyMissing = on;
}

bool FileUtils::notifyMissingFiles() const {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_bNotifyMissing;
}

std::string FileUtils::writablePath() {
  std::lock_guard<std::mutex> lock(m_mutex);
  // Created on first use. After a failure the flag stays false, so each later call tries again;
  // the path is returned either way.
  if (!m_bWritableMade) {
    m_bWritableMade = makeFolders(m_strWritable);
    if (!m_bWritableMade) log("FileUtils::writablePath  cannot create %s", m_strWritable.c_str());
  }
  return m_strWritable;
}

void FileUtils::setWritablePath(const std::string& dir) {
  std::lock_guard<std::mutex> lock(m_mutex);
  // An empty name means the working folder. This path takes no part in lookups, so stored ones
  // stay valid.
  m_strWritable = absoluteFolder(dir.empty() ? std::string(".") : dir);
  m_bWritableMade = false;
}

// Returns a reference into the map, good only until a later find clears it; callers that need it
// longer must copy.
const KeptLookups::Found& KeptLookups::find(const std::string& name) {
  FileUtils* fu = FileUtils::get();
  // Read before the lookup: if the folders change while it runs, the stored answer carries the old
  // number and is dropped on the next call.
  const uint64_t generation = fu->lookupGeneration();
  // The map is emptied as a whole when it reaches kMax entries, which bounds its memory without
  // tracking use.
  if (generation != m_uGeneration || m_mapFound.size() >= kMax) {
    m_mapFound.clear();
    m_uGeneration = generation;
  }
  auto it = m_mapFound.find(name);
  if (it != m_mapFound.end()) return it->second;
  Found found;
  found.full = fu->fullPath(name);
  found.exists = !found.full.empty() && fu->isFileExist(found.full);
  // Names that were not found are kept as well, so repeated misses do not go back to the disk.
  return m_mapFound.emplace(name, std::move(found)).first->second;
}

}  // namespace eng
