#pragma once
// The files of the stand-in's state folder: folders made as needed, files read within a bound,
// written whole through a temporary file and a rename, and unreadable ones moved aside.
#include <string>
#include <vector>

namespace standin {

// Creates the folder and its parents (mode 0700); true when it exists as a folder afterwards.
bool makeFolder(const std::string& folder);

enum class ReadResult { OK, MISSING, TOO_LARGE, FAILED };
// The whole file when it holds at most maxBytes.
ReadResult readBounded(const std::string& path, size_t maxBytes, std::string* text);

// Writes each text to the temporary file beside its path (mode 0600, flushed to disk), then
// renames every one over its path. False, with every temporary file removed, when a write
// failed; a rename that fails after the first one leaves the others done (logged).
struct _FileWrite {
  std::string path;
  std::string text;
};
bool writeFiles(const std::vector<_FileWrite>& files);

// Renames the file to "<path>.<what>-<seconds since the epoch>[-n]", a name not yet taken; the new
// name, or empty when the rename failed.
std::string moveAside(const std::string& path, const std::string& what);

}  // namespace standin
