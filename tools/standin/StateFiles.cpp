/*
 * Handles files so that a reader finds either the old text or the new one whole, not a
 * half-written mix. writeFiles first brings all texts to disk under temporary names and only then
 * renames them into place; readBounded and moveAside deal with files that are too large or
 * unusable.
 */
#include "StateFiles.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <sstream>

#include "eng/Log.h"

namespace standin {
namespace {

bool writeWhole(const std::string& path, const std::string& text) {
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  size_t done = 0;
  while (done < text.size()) {
    ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    // A signal that interrupts the write is no failure; the same rest is tried again. Short writes
    // are continued from done.
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += static_cast<size_t>(n);
  }
  // Flushed before the caller renames, so that the new name does not come to stand for data not
  // yet on disk.
  bool ok = done == text.size() && fsync(fd) == 0;
  return ::close(fd) == 0 && ok;
}

// lstat does not follow links, so a link that points nowhere counts as a taken name too.
bool exists(const std::string& path) {
  struct stat st;
  return lstat(path.c_str(), &st) == 0;
}

}  // namespace

bool makeFolder(const std::string& folder) {
  std::string path;
  std::stringstream parts(folder);
  std::string part;
  if (!folder.empty() && folder[0] == '/') path = "/";
  while (std::getline(parts, part, '/')) {
    if (part.empty()) continue;
    path += part + "/";
    // "a/b" makes "a/" and then "a/b/". EEXIST is passed over even for a plain file; the stat at
    // the end tells whether a folder came out.
    if (mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) return false;
  }
  struct stat st;
  return stat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

ReadResult readBounded(const std::string& path, size_t maxBytes, std::string* text) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return errno == ENOENT ? ReadResult::MISSING : ReadResult::FAILED;
  struct stat st;
  ReadResult result = ReadResult::OK;
  // Checked on the open descriptor, so it is the very file that will be read.
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    result = ReadResult::FAILED;
  } else if (static_cast<unsigned long long>(st.st_size) > maxBytes) {
    result = ReadResult::TOO_LARGE;
  } else {
    text->clear();
    char buffer[16384];
    for (;;) {
      ssize_t n = ::read(fd, buffer, sizeof buffer);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) result = ReadResult::FAILED;
      if (n <= 0) break;
      text->append(buffer, static_cast<size_t>(n));
      if (text->size() > maxBytes) {
        result = ReadResult::TOO_LARGE;  // it grew while being read
        break;
      }
    }
  }
  ::close(fd);
  return result;
}

bool writeFiles(const std::vector<_FileWrite>& files) {
  size_t written = 0;
  for (; written < files.size(); ++written) {
    if (!writeWhole(files[written].path + ".tmp", files[written].text)) break;
  }
  if (written < files.size()) {
    eng::log("standin: cannot write %s (%s)", files[written].path.c_str(), strerror(errno));
    // Includes index written itself, whose temporary file may be there in part.
    for (size_t i = 0; i <= written && i < files.size(); ++i) unlink((files[i].path + ".tmp").c_str());
    return false;
  }
  for (const _FileWrite& file : files) {
    if (rename((file.path + ".tmp").c_str(), file.path.c_str()) != 0) {
      eng::log("standin: cannot rename %s.tmp (%s)", file.path.c_str(), strerror(errno));
      return false;
    }
  }
  return true;
}

std::string moveAside(const std::string& path, const std::string& what) {
  std::string base = path + "." + what + "-" + std::to_string(static_cast<long long>(time(nullptr)));
  std::string aside = base;
  // rename would replace an existing file, hence the search: "-1", "-2" and so on up to "-999".
  for (int n = 1; exists(aside) && n < 1000; ++n) aside = base + "-" + std::to_string(n);
  if (exists(aside) || rename(path.c_str(), aside.c_str()) != 0) return std::string();
  return aside;
}

}  // namespace standin
