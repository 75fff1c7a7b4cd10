#pragma once
// Textures (a path and a pixel size read from the file's header) and the texture cache.
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "eng/FileUtils.h"
#include "eng/Geometry.h"
#include "eng/Ref.h"
#include "eng/Selector.h"

namespace eng {

class Texture : public Ref {
public:
  const std::string& path() const { return m_strPath; }  // the resolved full path: the cache key
  const std::string& name() const { return m_strName; }  // the file name it was first asked for by
  int pixelsWide() const { return m_iWide; }
  int pixelsHigh() const { return m_iHigh; }
  Size contentSize() const { return Size(static_cast<float>(m_iWide), static_cast<float>(m_iHigh)); }
  bool isPlaceholder() const { return m_bPlaceholder; }

  // A texture that no file backs (placeholders, code-made sheets).
  static Texture* createUnbacked(const std::string& name, int wide, int high, bool placeholder);

private:
  friend class TextureCache;
  std::string m_strPath;
  std::string m_strName;
  int m_iWide = 0;
  int m_iHigh = 0;
  bool m_bPlaceholder = false;
};

// The pixel size from a PNG IHDR or a JPEG SOF header; false for other data.
bool imageSizeFromHeader(const unsigned char* data, size_t size, int* wide, int* high);

class TextureCache {
public:
  static TextureCache* get();

  // The cached texture for the file's full path, or a new one; null for a missing file. Where a
  // name was found (or that it was not) is kept, so a picture asked for again is not looked for
  // on the disk until the folders or files change (FileUtils::lookupGeneration).
  Texture* addImage(const std::string& path);
  // Completes in the next frame's system phase; the handler gets the texture or null.
  void addImageAsync(const std::string& path, const TextureHandler& handler = TextureHandler());
  template <class T, class C>
  void addImageAsync(const std::string& path, T* r, Sel<void (C::*)(Ref*)> s) {
    addImageAsync(path, TextureHandler::bind(r, s));
  }
  Texture* textureFor(const std::string& path) const;  // lookup without loading
  // Drops every texture held only by the cache; logs and counts them.
  int removeUnusedTextures();
  void removeTexture(Texture* t);
  void removeAll();
  int removedCount() const { return m_iRemoved; }

  // The shared 16 x 16 placeholder texture.
  Texture* placeholder();

  // Test view.
  const std::vector<std::string>& asyncRequests() const { return m_vecAsyncRequests; }
  std::vector<std::string> loadedPaths() const;

private:
  TextureCache() = default;
  ~TextureCache();
  static void destroy();
  void deliverAsync();

  struct AsyncLoad {
    std::string path;
    TextureHandler handler;
    uint64_t madeFrame;
  };

  std::map<std::string, Texture*> m_mapTextures;
  std::vector<AsyncLoad> m_vecPending;
  std::vector<std::string> m_vecAsyncRequests;
  std::set<std::string> m_setReportedMissing;
  KeptLookups m_lookups;
  Texture* m_pPlaceholder = nullptr;
  int m_iRemoved = 0;
};

}  // namespace eng
