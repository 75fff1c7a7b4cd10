#pragma once
// Picture frames (named rectangles of a texture) and the frame cache loaded from sheets.
#include <map>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "eng/FileUtils.h"
#include "eng/Geometry.h"
#include "eng/Ref.h"

namespace eng {

class Texture;

class PictureFrame : public Ref {
public:
  static PictureFrame* create(const std::string& name, Texture* texture, const Rect& rect, bool rotated,
                              const Point& offset, const Size& originalSize, bool placeholder = false);
  ~PictureFrame() override;

  const std::string& name() const { return m_strName; }
  Texture* texture() const { return m_pTexture; }
  const Rect& rect() const { return m_rect; }  // points in the texture
  bool isRotated() const { return m_bRotated; }
  const Point& offset() const { return m_ptOffset; }
  const Size& originalSize() const { return m_originalSize; }  // the untrimmed size
  bool isPlaceholder() const { return m_bPlaceholder; }

private:
  std::string m_strName;
  Texture* m_pTexture = nullptr;
  Rect m_rect;
  Point m_ptOffset;
  Size m_originalSize;
  bool m_bRotated = false;
  bool m_bPlaceholder = false;
};

class FrameCache {
public:
  static FrameCache* get();

  // Loads a sheet (our JSON: "texture" and "frames"); a sheet already loaded under the same full
  // path does nothing. A given texture path overrides the file's.
  void addSheet(const std::string& sheetPath, const std::string& texturePath = "");
  // The frame with that name (the most recent sheet wins). Missing: a 16 x 16 placeholder,
  // logged once per name; null when placeholders are off.
  PictureFrame* frame(const std::string& name);
  bool hasFrame(const std::string& name) const;  // real frames only
  // Removes the frames this sheet added, unless a later sheet replaced them.
  void removeSheet(const std::string& sheetPath);
  // Removes every loaded sheet whose resolved path is not among the resolved keep paths.
  void removeSheetsExcept(const std::vector<std::string>& keep);
  void removeAll();

  // For tests and code-made frames.
  void addFrame(const std::string& name, PictureFrame* f);
  void addSyntheticSheet(const std::string& sheetPath, const std::map<std::string, Size>& frames);

  // Test view.
  std::vector<std::string> loadedSheets() const;
  const std::vector<std::string>& missingFrames() const { return m_vecMissing; }
  size_t frameCount() const { return m_mapFrames.size(); }

private:
  FrameCache() = default;
  ~FrameCache();
  static void destroy();

  struct Entry {
    PictureFrame* frame;
    std::string sheet;  // the resolved sheet path that added it ("" for addFrame)
  };
  void put(const std::string& name, PictureFrame* f, const std::string& sheet);
  bool parseSheet(const std::string& full, const std::string& sheetPath, const std::string& texturePath);

  std::unordered_map<std::string, Entry> m_mapFrames;  // looked up for every picture a node shows
  std::map<std::string, std::vector<std::string>> m_mapSheets;  // resolved path -> frame names
  std::vector<std::string> m_vecSheetOrder;
  std::map<std::string, PictureFrame*> m_mapPlaceholders;
  std::vector<std::string> m_vecMissing;
  std::set<std::string> m_setMissingSheets;  // reported once each
  KeptLookups m_lookups;  // where each sheet named was found
};

}  // namespace eng
