#pragma once
// Folders of the source and build trees, fixed at configure time.
namespace testpaths {
inline const char* sourceDir() { return GAME_SOURCE_DIR; }
inline const char* resourcesDir() { return GAME_RESOURCES_DIR; }
inline const char* binaryDir() { return GAME_BINARY_DIR; }
}  // namespace testpaths
