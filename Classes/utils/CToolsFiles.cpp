#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>

#include "CBaseTools.h"

void CBaseTools::mkMultiDir(const char* path) {
  if (path != nullptr) mkMultiDir(std::string(path));
}

void CBaseTools::mkMultiDir(const std::string& path) {
  // The common case first, as when many files are written into the same folders: the folder of
  // the path is already there, and one look is enough.
  const size_t last = path.find_last_of('/');
  if (last == std::string::npos || access(path.substr(0, last + 1).c_str(), R_OK | W_OK) == 0) return;
  for (size_t pos = path.find('/'); pos != std::string::npos; pos = path.find('/', pos + 1)) {
    const std::string prefix = path.substr(0, pos + 1);
    if (access(prefix.c_str(), R_OK | W_OK) != 0) mkdir(prefix.c_str(), 0777);
  }
}

int CBaseTools::is_dir(const std::string& path) {
  struct stat st;
  if (stat(path.c_str(), &st) != 0) return -1;
  return S_ISDIR(st.st_mode) ? 0 : 1;
}

bool CBaseTools::foldersStayBelow(const std::string& root, const std::string& relative) {
  for (size_t pos = relative.find('/'); pos != std::string::npos; pos = relative.find('/', pos + 1)) {
    struct stat st;
    const std::string folder = root + relative.substr(0, pos);
    if (lstat(folder.c_str(), &st) != 0) return true;  // missing from here on: it will be made
    if (!S_ISDIR(st.st_mode)) return false;
  }
  return true;
}

namespace {

// Opens the path with the flags, flushes it with the call given and closes it.
bool flushOpened(const std::string& path, int flags, int (*flush)(int)) {
  const int fd = open(path.c_str(), flags | O_CLOEXEC);
  if (fd < 0) return false;
  const bool ok = flush(fd) == 0;
  close(fd);
  return ok;
}

}  // namespace

bool CBaseTools::syncFolderOf(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
  return flushOpened(folder, O_RDONLY | O_DIRECTORY, &fsync);
}

bool CBaseTools::syncFileData(const std::string& path) { return flushOpened(path, O_RDONLY | O_NOFOLLOW, &fdatasync); }

bool CBaseTools::syncFileSystemOf(const std::string& folder) {
  return flushOpened(folder, O_RDONLY | O_DIRECTORY, &syncfs);
}

namespace {

int removeEntries(const std::string& dir);

// Removes one entry: a real directory is emptied and removed, anything else (a file or a link)
// is unlinked. 1 when the entry vanished before it could be examined.
int removeEntry(const std::string& path) {
  struct stat st;
  if (lstat(path.c_str(), &st) != 0) return 1;
  if (S_ISDIR(st.st_mode)) return (removeEntries(path) == 0 && rmdir(path.c_str()) == 0) ? 0 : -1;
  return unlink(path.c_str()) == 0 ? 0 : -1;
}

int removeEntries(const std::string& dir) {
  DIR* d = opendir(dir.c_str());
  if (d == nullptr) return -1;
  const std::string base = (!dir.empty() && dir.back() == '/') ? dir : dir + "/";
  int result = 0;
  while (struct dirent* e = readdir(d)) {
    const std::string name = e->d_name;
    if (name == "." || name == "..") continue;
    if (removeEntry(base + name) < 0) {
      result = -1;
      break;
    }
  }
  closedir(d);
  return result;
}

}  // namespace

int CBaseTools::delete_dir(const std::string& path) {
  if (path.empty()) return -1;
  std::string target = path;
  while (target.size() > 1 && target.back() == '/') target.pop_back();
  struct stat st;
  if (lstat(target.c_str(), &st) != 0) return -1;
  if (!S_ISDIR(st.st_mode)) return S_ISLNK(st.st_mode) && unlink(target.c_str()) == 0 ? 0 : -1;
  return removeEntry(target) == 0 ? 0 : -1;
}

char* CBaseTools::xorBytes(char* buffer, int length, unsigned char key) {
  if (buffer == nullptr) return buffer;
  for (int i = 0; i < length; ++i) buffer[i] = static_cast<char>(static_cast<unsigned char>(buffer[i]) ^ key);
  return buffer;
}
