#pragma once
// What the fuzz harnesses share: a quiet log, one temporary folder per process (removed at exit)
// and the shipped tables the game state reads.
#include <cstddef>
#include <cstdint>
#include <string>

namespace fuzzsupport {

// Log records are dropped (writing them costs more than the parsing) and the missing-file notice
// is off; call it again after an engine reset.
void quiet();
// The process's own temporary folder, ending in "/".
const std::string& folder();
// Writes bytes to folder() + relative (creating its folders); the full path.
std::string writeFile(const std::string& relative, const uint8_t* data, size_t size);
// The same for a fixed text, written the first time a process asks for that file only.
void writeFileOnce(const std::string& relative, const std::string& text);
// The shipped tables the dispatch into the game state reads, loaded once into the shared store
// (again: loaded anew, after an engine start has purged the store).
void loadGameTables(bool again = false);

}  // namespace fuzzsupport
