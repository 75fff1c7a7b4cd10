#pragma once
// File utilities: the packaged-resource root, the downloaded-resource folder searched before it,
// the writable path, and whole-file reads through the game's decoding hook.
//
// The three folders are kept as absolute paths (a relative one is taken from the working folder),
// so a full path can be looked up again and names the same file.
//
// Every call is safe from any thread: the settings are guarded, and a read runs on the caller's
// thread (the decoding hook too).
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

namespace eng {

// The result of a whole-file read: the bytes, and whether the read succeeded.
struct Data {
  std::vector<unsigned char> bytes;
  bool ok = false;

  size_t size() const { return bytes.size(); }
  const unsigned char* data() const { return bytes.data(); }
  std::string text() const { return std::string(bytes.begin(), bytes.end()); }
};

class FileUtils {
public:
  using DecodeHook = std::function<void(std::vector<unsigned char>&)>;

  // Reads larger than this are refused.
  static constexpr size_t kMaxFileSize = 64u * 1024u * 1024u;

  static FileUtils* get();

  // The packaged resources ("$ENG_RESOURCES", else "Resources/", until the host sets it).
  void setPackagedRoot(const std::string& dir);
  std::string packagedRoot() const;

  // A second prefix tried under each root, such as "ccbi/".
  void setResourceDirectory(const std::string& dir);
  std::string resourceDirectory() const;

  // The downloaded-resource folder, searched first; empty switches it off.
  void setDownloadPath(const std::string& dir);
  std::string downloadPath() const;

  // "" for "", p for an absolute p; else the first existing file among download + p,
  // download + resourceDirectory + p, root + p, root + resourceDirectory + p; else root + p.
  std::string fullPath(const std::string& path) const;

  // An absolute path is tested as it is; a relative one exists when fullPath found a candidate.
  bool isFileExist(const std::string& path) const;

  // Whether a path named by a resource (a scene file, a sheet, an index) stays below the roots:
  // relative, with no "." or ".." segment, no backslash and no NUL.
  static bool staysBelowRoots(const std::string& path);

  // Reads the whole file at fullPath(path). A missing, unreadable or oversized file gives
  // ok = false, a log line and (when the notice is on) a message box. With decode, the bytes
  // pass through the decoding hook.
  Data getFileData(const std::string& path, const char* mode = "rb", bool decode = true) const;

  // The game's own decoding of resource bytes; none (identity) by default.
  void setDecodeHook(DecodeHook hook);

  // The missing-file message box of getFileData; on by default.
  void setNotifyMissingFiles(bool on);
  bool notifyMissingFiles() const;

  // Always ends in "/"; the folder is created on first use.
  std::string writablePath();
  void setWritablePath(const std::string& dir);

  // Back to the defaults (the engine reset calls it).
  void reset();

  // A lookup that a caller keeps (the texture cache keeps where each picture was found) holds
  // while this number stays the same: it moves with every change of the folders above and with
  // every noteFilesChanged.
  uint64_t lookupGeneration() const { return m_uGeneration.load(std::memory_order_acquire); }
  // Files appeared or were replaced below the roots (the resource update gives each its name).
  void noteFilesChanged() { m_uGeneration.fetch_add(1, std::memory_order_acq_rel); }

private:
  FileUtils();
  bool findCandidate(const std::string& path, std::string* found) const;

  mutable std::mutex m_mutex;
  std::string m_strRoot;
  std::string m_strResourceDir;
  std::string m_strDownload;
  std::string m_strWritable;
  bool m_bWritableMade = false;
  bool m_bNotifyMissing = true;
  DecodeHook m_fnDecode;
  std::atomic<uint64_t> m_uGeneration{1};
};

// Where names were found by FileUtils::fullPath, or that no file was there, kept while the lookup
// generation stays the same, so that a name asked for again costs no look at the disk. For one
// thread (the caches of the main thread keep one each); at most kMax names, then it starts again.
class KeptLookups {
public:
  struct Found {
    std::string full;  // FileUtils::fullPath of the name
    bool exists = false;
  };
  static constexpr size_t kMax = 8192;
  const Found& find(const std::string& name);

private:
  std::unordered_map<std::string, Found> m_mapFound;
  uint64_t m_uGeneration = 0;
};

}  // namespace eng
