/*
 * Keeps one Texture per resolved path, with its size read from the PNG or JPEG header and no
 * pixels decoded. addImage() returns the cached entry or reads the file and adds one; the pointer
 * is borrowed, since the map holds the reference. addImageAsync() queues a request, and the system
 * tick set up in get() delivers it through addImage() in a later frame. Removing an entry drops
 * the cache's reference alone, so textures held elsewhere live on.
 */
#include "eng/Texture.h"

#include <algorithm>

#include "eng/Director.h"
#include "eng/FileUtils.h"
#include "eng/Log.h"
#include "eng/Reset.h"
#include "eng/SystemTick.h"

namespace eng {
namespace {
TextureCache* s_pCache = nullptr;
constexpr int kMaxSide = 1 << 20;  // larger header values are not believed
constexpr int kUnknownSide = 16;

uint32_t be32(const unsigned char* p) {
  return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | uint32_t(p[3]);
}
uint32_t be16(const unsigned char* p) { return (uint32_t(p[0]) << 8) | uint32_t(p[1]); }

bool pngSize(const unsigned char* d, size_t n, uint32_t* w, uint32_t* h) {
  static const unsigned char sig[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
  // The size lies at fixed places: 8 signature bytes, 4 of chunk length, the 4 letters IHDR, then
  // width and height of 4 bytes each, 24 in all.
  if (n < 24 || !std::equal(sig, sig + 8, d) || !std::equal(d + 12, d + 16, "IHDR")) return false;
  *w = be32(d + 16);
  *h = be32(d + 20);
  return true;
}

// C0 to CF are the start-of-frame markers that carry the size, apart from C4, C8 and CC, which
// mean other things.
bool isSofMarker(unsigned char m) { return m >= 0xC0 && m <= 0xCF && m != 0xC4 && m != 0xC8 && m != 0xCC; }

bool jpegSize(const unsigned char* d, size_t n, uint32_t* w, uint32_t* h) {
  if (n < 4 || d[0] != 0xFF || d[1] != 0xD8) return false;
  size_t i = 2;
  while (i + 4 <= n) {
    if (d[i] != 0xFF) return false;
    unsigned char marker = d[i + 1];
    if (marker == 0xFF) {  // fill byte
      ++i;
      continue;
    }
    size_t len = be16(d + i + 2);
    if (len < 2) return false;
    if (isSofMarker(marker)) {
      if (i + 9 > n) return false;
      *h = be16(d + i + 5);
      *w = be16(d + i + 7);
      return true;
    }
    // The length counts its own two bytes but not the marker, so a segment at 2 with length 16 is
    // followed by the next marker at 20.
    i += 2 + len;
  }
  return false;
}

}  // namespace

bool imageSizeFromHeader(const unsigned char* data, size_t size, int* wide, int* high) {
  uint32_t w = 0, h = 0;
  if (!data || !(pngSize(data, size, &w, &h) || jpegSize(data, size, &w, &h))) return false;
  // Checked while still unsigned, so that the casts to int cannot overflow.
  if (w > uint32_t(kMaxSide) || h > uint32_t(kMaxSide)) return false;
  *wide = static_cast<int>(w);
  *high = static_cast<int>(h);
  return true;
}

Texture* Texture::createUnbacked(const std::string& name, int wide, int high, bool placeholder) {
  auto* t = new Texture();
  t->m_strPath = name;
  t->m_strName = name;
  t->m_iWide = std::max(0, wide);
  t->m_iHigh = std::max(0, high);
  t->m_bPlaceholder = placeholder;
  t->autorelease();
  return t;
}

// ---- TextureCache ----

TextureCache* TextureCache::get() {
  if (!s_pCache) {
    static bool hooked = false;
    if (!hooked) {
      hooked = true;
      addResetHook(&TextureCache::destroy);
    }
    s_pCache = new TextureCache();
    // The tick is not withdrawn by destroy(), so it tests the pointer and captures no instance.
    setSystemTick(SystemTickOrder::Textures, [] {
      if (s_pCache) s_pCache->deliverAsync();
    });
  }
  return s_pCache;
}

void TextureCache::destroy() {
  delete s_pCache;
  s_pCache = nullptr;
}

TextureCache::~TextureCache() {
  removeAll();
  for (AsyncLoad& a : m_vecPending) {
    // Requests never delivered still hold the reference addImageAsync() took on their receiver.
    if (Ref* r = a.handler.receiver()) r->release();
  }
  if (m_pPlaceholder) m_pPlaceholder->release();
}

Texture* TextureCache::placeholder() {
  if (!m_pPlaceholder) {
    m_pPlaceholder = Texture::createUnbacked("(placeholder)", kUnknownSide, kUnknownSide, true);
    m_pPlaceholder->retain();
  }
  return m_pPlaceholder;
}

Texture* TextureCache::addImage(const std::string& path) {
  const KeptLookups::Found& where = m_lookups.find(path);
  const std::string& full = where.full;  // kept until the lookups are next asked
  auto it = m_mapTextures.find(full);
  if (it != m_mapTextures.end()) return it->second;
  Data data;
  if (where.exists) data = FileUtils::get()->getFileData(full, "rb", true);
  if (!data.ok) {
    if (m_setReportedMissing.insert(full).second) log("TextureCache: cannot read %s", path.c_str());
    return nullptr;
  }
  auto* t = new Texture();
  t->m_strPath = full;
  t->m_strName = path;
  if (!imageSizeFromHeader(data.data(), data.size(), &t->m_iWide, &t->m_iHigh)) {
    // Readable bytes with an unknown header still make a texture, so null means that the file
    // could not be read.
    t->m_iWide = t->m_iHigh = kUnknownSide;
    log("TextureCache: %s is not a PNG or JPEG picture, using %dx%d", path.c_str(), kUnknownSide, kUnknownSide);
  }
  m_mapTextures.emplace(full, t);  // the cache's reference
  return t;
}

void TextureCache::addImageAsync(const std::string& path, const TextureHandler& handler) {
  m_vecAsyncRequests.push_back(path);
  if (Ref* r = handler.receiver()) r->retain();
  m_vecPending.push_back(AsyncLoad{path, handler, Director::get()->frameCount()});
}

void TextureCache::deliverAsync() {
  if (m_vecPending.empty()) return;
  uint64_t frame = Director::get()->frameCount();
  std::vector<AsyncLoad> due;
  // A request made in frame 10 stays until frame 11 or later. The stable partition keeps request
  // order, and due requests leave m_vecPending before handlers run, so a handler can queue new
  // loads without disturbing the loop.
  auto split = std::stable_partition(m_vecPending.begin(), m_vecPending.end(),
                                     [frame](const AsyncLoad& a) { return a.madeFrame >= frame; });
  due.assign(std::make_move_iterator(split), std::make_move_iterator(m_vecPending.end()));
  m_vecPending.erase(split, m_vecPending.end());
  for (AsyncLoad& a : due) {
    Texture* t = addImage(a.path);
    // The handler may drop the texture from the cache, so it is held through the call.
    RefGuard holdTexture(t);
    Ref* r = a.handler.receiver();
    a.handler(t);
    if (r) r->release();
  }
}

Texture* TextureCache::textureFor(const std::string& path) const {
  auto it = m_mapTextures.find(FileUtils::get()->fullPath(path));
  return it == m_mapTextures.end() ? nullptr : it->second;
}

int TextureCache::removeUnusedTextures() {
  int n = 0;
  for (auto it = m_mapTextures.begin(); it != m_mapTextures.end();) {
    // A count of 1 means that the cache is the only holder.
    if (it->second->refCount() == 1) {
      it->second->release();
      it = m_mapTextures.erase(it);
      ++n;
    } else {
      ++it;
    }
  }
  m_iRemoved += n;
  log("TextureCache: removed %d unused textures", n);
  return n;
}

void TextureCache::removeTexture(Texture* t) {
  for (auto it = m_mapTextures.begin(); it != m_mapTextures.end(); ++it) {
    if (it->second == t) {
      m_mapTextures.erase(it);
      t->release();
      return;
    }
  }
}

void TextureCache::removeAll() {
  std::map<std::string, Texture*> all;
  // The map is emptied first, so nothing finds a released texture in it.
  all.swap(m_mapTextures);
  for (auto& [path, t] : all) t->release();
}

std::vector<std::string> TextureCache::loadedPaths() const {
  std::vector<std::string> out;
  for (const auto& [path, t] : m_mapTextures) out.push_back(path);
  return out;
}

}  // namespace eng
