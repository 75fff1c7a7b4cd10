/*
 * Maps frame names to rectangles in textures, filled from JSON sheets, from single frames or from
 * synthetic sheets made of sizes alone. A JSON sheet is parsed completely before put stores its
 * first frame, so a malformed one leaves the frames untouched. Sheets share one name table in
 * which the latest entry wins, and an entry remembers its sheet so that removal takes only what
 * still belongs to it. Unknown names get a placeholder frame if placeholders are enabled.
 */
#include "eng/FrameCache.h"

#include <json/json.h>

#include <algorithm>
#include <cmath>
#include <memory>

#include "eng/FileUtils.h"
#include "eng/Host.h"
#include "eng/Log.h"
#include "eng/Reset.h"
#include "eng/Texture.h"

namespace eng {
namespace {
FrameCache* s_pFrames = nullptr;
constexpr float kPlaceholderSide = 16.0f;
// 1048576, applied in both directions; a float still holds whole numbers of this size exactly.
constexpr double kMaxCoordinate = 1 << 20;

std::string folderOf(const std::string& path) {
  // The slash is kept for joining: "ui/menu.json" gives "ui/", and a bare "menu.json" gives an
  // empty folder.
  size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

bool number(const Json::Value& v, float* out) {
  if (!v.isNumeric()) return false;
  double d = v.asDouble();
  if (!std::isfinite(d) || std::fabs(d) > kMaxCoordinate) return false;
  *out = static_cast<float>(d);
  return true;
}

// [a, b, ...] of n numbers.
bool numbers(const Json::Value& v, unsigned n, float* out) {
  if (!v.isArray() || v.size() != n) return false;
  for (unsigned i = 0; i < n; ++i) {
    if (!number(v[i], &out[i])) return false;
  }
  return true;
}

// Plain values only, so a sheet rejected halfway leaves no counted objects behind.
struct ParsedFrame {
  std::string name;
  Rect rect;
  bool rotated = false;
  Point offset;
  Size original;
};

// Reads one frame entry; false for a malformed one.
bool parseFrame(const std::string& name, const Json::Value& v, ParsedFrame* out) {
  float r[4], o[2] = {0, 0}, s[2];
  // The object test comes first because jsoncpp does not allow member access on other kinds of
  // value. A missing "rect" reads as null and fails the array test.
  if (!v.isObject() || !numbers(v["rect"], 4, r) || r[2] < 0 || r[3] < 0) return false;
  out->name = name;
  out->rect = Rect(r[0], r[1], r[2], r[3]);
  // Used when the entry has no "original" of its own: the frame is then taken as untrimmed.
  out->original = Size(r[2], r[3]);
  if (v.isMember("rotated")) {
    // An optional member may be absent, but one of the wrong type rejects the entry rather than
    // falling back to the default.
    if (!v["rotated"].isBool()) return false;
    out->rotated = v["rotated"].asBool();
  }
  if (v.isMember("offset")) {
    if (!numbers(v["offset"], 2, o)) return false;
    out->offset = Point(o[0], o[1]);
  }
  if (v.isMember("original")) {
    if (!numbers(v["original"], 2, s) || s[0] < 0 || s[1] < 0) return false;
    out->original = Size(s[0], s[1]);
  }
  return true;
}
}  // namespace

// ---- PictureFrame ----

PictureFrame* PictureFrame::create(const std::string& name, Texture* texture, const Rect& rect, bool rotated,
                                   const Point& offset, const Size& originalSize, bool placeholder) {
  auto* f = new PictureFrame();
  f->m_strName = name;
  f->m_pTexture = texture;
  if (texture) texture->retain();
  f->m_rect = rect;
  f->m_bRotated = rotated;
  f->m_ptOffset = offset;
  f->m_originalSize = originalSize;
  f->m_bPlaceholder = placeholder;
  // The caller gets no reference of its own and must retain the frame to keep it; put and frame do
  // so for the cache.
  f->autorelease();
  return f;
}

PictureFrame::~PictureFrame() {
  if (m_pTexture) m_pTexture->release();
}

// ---- FrameCache ----

FrameCache* FrameCache::get() {
  if (!s_pFrames) {
    // Outlives the cache, so rebuilding it after destroy does not add the hook again.
    static bool hooked = false;
    if (!hooked) {
      hooked = true;
      addResetHook(&FrameCache::destroy);
    }
    s_pFrames = new FrameCache();
  }
  return s_pFrames;
}

void FrameCache::destroy() {
  delete s_pFrames;
  s_pFrames = nullptr;
}

FrameCache::~FrameCache() {
  removeAll();
  // removeAll leaves the placeholders alone, so their references are given back here.
  for (auto& [name, f] : m_mapPlaceholders) f->release();
}

void FrameCache::put(const std::string& name, PictureFrame* f, const std::string& sheet) {
  // Retained before the old entry is released, so storing the same frame under its own name again
  // cannot free it.
  f->retain();
  auto it = m_mapFrames.find(name);
  if (it != m_mapFrames.end()) {
    it->second.frame->release();
    // The name now belongs to the new sheet, and removing the earlier sheet will no longer touch
    // it.
    it->second = Entry{f, sheet};
  } else {
    m_mapFrames.emplace(name, Entry{f, sheet});
  }
}

bool FrameCache::parseSheet(const std::string& full, const std::string& sheetPath, const std::string& texturePath) {
  // The last argument asks for the decode hook, so a sheet may be stored encoded.
  Data data = FileUtils::get()->getFileData(full, "rb", true);
  if (!data.ok) return false;
  Json::CharReaderBuilder builder;
  std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
  Json::Value root;
  std::string errors;
  const char* begin = reinterpret_cast<const char*>(data.data());
  if (!reader->parse(begin, begin + data.size(), &root, &errors) || !root.isObject() || !root["frames"].isObject()) {
    log("FrameCache: bad sheet %s %s", sheetPath.c_str(), errors.c_str());
    return false;
  }
  std::vector<ParsedFrame> frames;
  for (const std::string& name : root["frames"].getMemberNames()) {
    ParsedFrame pf;
    if (!parseFrame(name, root["frames"][name], &pf)) {
      log("FrameCache: bad sheet %s: frame %s", sheetPath.c_str(), name.c_str());
      // One bad frame rejects the whole sheet; nothing has been stored yet.
      return false;
    }
    frames.push_back(pf);
  }
  std::string texRel = texturePath;
  // A path given by the caller wins; the sheet's own "texture" member is then not even required.
  if (texRel.empty()) {
    if (!root["texture"].isString()) {
      log("FrameCache: bad sheet %s: no texture", sheetPath.c_str());
      return false;
    }
    if (!FileUtils::staysBelowRoots(root["texture"].asString())) {
      log("FrameCache: bad sheet %s: texture %s leaves the resource folders", sheetPath.c_str(),
          root["texture"].asString().c_str());
      return false;
    }
    // The name is relative to the sheet: "ui/menu.json" with texture "menu.png" loads
    // "ui/menu.png".
    texRel = folderOf(sheetPath) + root["texture"].asString();
  }
  Texture* tex = TextureCache::get()->addImage(texRel);
  if (!tex) {
    log("FrameCache: sheet %s: no texture %s, using a placeholder", sheetPath.c_str(), texRel.c_str());
    // A missing texture does not fail the sheet: its frames keep their names and sizes and draw
    // from the placeholder texture.
    tex = TextureCache::get()->placeholder();
  }
  std::vector<std::string>& names = m_mapSheets[full];
  for (const ParsedFrame& pf : frames) {
    put(pf.name, PictureFrame::create(pf.name, tex, pf.rect, pf.rotated, pf.offset, pf.original), full);
    names.push_back(pf.name);
  }
  m_vecSheetOrder.push_back(full);
  return true;
}

void FrameCache::addSheet(const std::string& sheetPath, const std::string& texturePath) {
  const KeptLookups::Found& where = m_lookups.find(sheetPath);
  // Tested before existence, so a loaded sheet with no file on disk, such as a synthetic one,
  // counts as present.
  if (m_mapSheets.count(where.full)) return;
  if (!where.exists) {
    // The set remembers the path, so asking for a missing sheet over and over logs it once.
    if (m_setMissingSheets.insert(where.full).second) log("FrameCache: cannot read sheet %s", sheetPath.c_str());
    return;
  }
  // Copied because the reference points into m_lookups and would not survive its being cleared.
  const std::string full = where.full;
  parseSheet(full, sheetPath, texturePath);
}

PictureFrame* FrameCache::frame(const std::string& name) {
  auto it = m_mapFrames.find(name);
  // The cache keeps ownership; a caller that stores the pointer must retain it, since removing or
  // replacing the sheet's frame releases it.
  if (it != m_mapFrames.end()) return it->second.frame;
  if (std::find(m_vecMissing.begin(), m_vecMissing.end(), name) == m_vecMissing.end()) {
    m_vecMissing.push_back(name);
    log(placeholdersEnabled() ? "FrameCache: no frame %s, using a placeholder" : "FrameCache: no frame %s",
        name.c_str());
  }
  if (!placeholdersEnabled()) return nullptr;
  // One placeholder per name is kept, so repeated calls return the same pointer. Real frames are
  // searched first, so a sheet added later takes over.
  auto ph = m_mapPlaceholders.find(name);
  if (ph != m_mapPlaceholders.end()) return ph->second;
  PictureFrame* f = PictureFrame::create(name, TextureCache::get()->placeholder(),
                                         Rect(0, 0, kPlaceholderSide, kPlaceholderSide), false, Point(),
                                         Size(kPlaceholderSide, kPlaceholderSide), true);
  f->retain();
  m_mapPlaceholders.emplace(name, f);
  return f;
}

// Counts real frames only; a name that has merely been given a placeholder is not found.
bool FrameCache::hasFrame(const std::string& name) const { return m_mapFrames.count(name) > 0; }

void FrameCache::removeSheet(const std::string& sheetPath) {
  std::string full = FileUtils::get()->fullPath(sheetPath);
  auto it = m_mapSheets.find(full);
  if (it == m_mapSheets.end()) return;
  for (const std::string& name : it->second) {
    auto f = m_mapFrames.find(name);
    // If sheets A and B both define "ok" and B was added later, removing A leaves B's "ok" in
    // place.
    if (f != m_mapFrames.end() && f->second.sheet == full) {
      f->second.frame->release();
      m_mapFrames.erase(f);
    }
  }
  m_mapSheets.erase(it);
  m_vecSheetOrder.erase(std::remove(m_vecSheetOrder.begin(), m_vecSheetOrder.end(), full), m_vecSheetOrder.end());
}

void FrameCache::removeSheetsExcept(const std::vector<std::string>& keep) {
  std::vector<std::string> keepFull;
  for (const std::string& k : keep) keepFull.push_back(FileUtils::get()->fullPath(k));
  // A copy, because removeSheet erases from m_vecSheetOrder during the loop.
  std::vector<std::string> sheets = m_vecSheetOrder;
  for (const std::string& s : sheets) {
    if (std::find(keepFull.begin(), keepFull.end(), s) == keepFull.end()) removeSheet(s);
  }
}

void FrameCache::removeAll() {
  for (auto& [name, e] : m_mapFrames) e.frame->release();
  m_mapFrames.clear();
  m_mapSheets.clear();
  m_vecSheetOrder.clear();
}

void FrameCache::addFrame(const std::string& name, PictureFrame* f) {
  if (!f) {
    log("FrameCache::addFrame  no frame for %s", name.c_str());
    return;
  }
  put(name, f, "");
}

void FrameCache::addSyntheticSheet(const std::string& sheetPath, const std::map<std::string, Size>& frames) {
  std::string full = FileUtils::get()->fullPath(sheetPath);
  if (m_mapSheets.count(full)) return;
  // Frames are laid side by side in name order: sizes 30x20 and 50x40 need a texture of 80x40,
  // with the second frame at x = 30.
  float wide = 0, high = 0;
  for (const auto& [name, size] : frames) {
    wide += size.width;
    high = std::max(high, size.height);
  }
  // Sizes may be fractional, so the texture is rounded up to contain the last frame in full.
  Texture* tex = Texture::createUnbacked("synthetic:" + sheetPath, static_cast<int>(std::ceil(wide)),
                                         static_cast<int>(std::ceil(high)), false);
  std::vector<std::string>& names = m_mapSheets[full];
  float x = 0;
  for (const auto& [name, size] : frames) {
    put(name, PictureFrame::create(name, tex, Rect(x, 0, size.width, size.height), false, Point(), size), full);
    names.push_back(name);
    x += size.width;
  }
  m_vecSheetOrder.push_back(full);
}

std::vector<std::string> FrameCache::loadedSheets() const { return m_vecSheetOrder; }

}  // namespace eng
