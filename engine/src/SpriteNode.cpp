/*
 * Builds sprites and nine-patch nodes from a file, a picture frame or a texture, and turns a
 * sprite into a textured quad. The create functions make the node, load any picture asked for and
 * pass the outcome to finishCreate(). Both classes hold a reference on their current texture and
 * note which file or frame it came from, and the setters clear the name that no longer applies. A
 * sprite also keeps a texture rectangle, from which quad() works out its texture coordinates.
 */
#include "eng/SpriteNode.h"

#include "eng/FrameCache.h"
#include "eng/Host.h"
#include "eng/Log.h"
#include "eng/NinePatch.h"
#include "eng/Texture.h"

namespace eng {
namespace {
constexpr float kPlaceholderSide = 16.0f;

template <class T>
T* made(T* n, bool ok) {
  return finishCreate(n, ok);
}
}  // namespace

SpriteNode::SpriteNode() = default;

SpriteNode::~SpriteNode() {
  if (m_pTexture) m_pTexture->release();
}

bool SpriteNode::init() {
  setAnchorPoint(Point(0.5f, 0.5f));
  return true;
}

SpriteNode* SpriteNode::create() {
  auto* s = new SpriteNode();
  return made(s, s->init());
}

// A file that cannot be loaded fails the call unless placeholders are enabled. With them on, the
// sprite shows the shared placeholder at 16 by 16, keeps the requested path in m_strFile and
// reports true.
bool SpriteNode::setPictureFile(const std::string& path) {
  m_strFile = path;
  m_strFrame.clear();
  m_bPlaceholderFile = false;
  Texture* t = TextureCache::get()->addImage(path);
  if (t) {
    assignRetained(m_pTexture, t);
    setTextureRect(Rect(Point(), t->contentSize()));
    return true;
  }
  if (!placeholdersEnabled()) return false;
  m_bPlaceholderFile = true;
  assignRetained(m_pTexture, TextureCache::get()->placeholder());
  setTextureRect(Rect(0, 0, kPlaceholderSide, kPlaceholderSide));
  return true;
}

SpriteNode* SpriteNode::createWithFile(const std::string& path) {
  auto* s = new SpriteNode();
  return made(s, s->init() && s->setPictureFile(path));
}

bool SpriteNode::initWithFrame(PictureFrame* frame, const std::string& name) {
  init();
  if (!frame) {
    log("SpriteNode::createWithFrame  no frame %s", name.c_str());
    return false;
  }
  setDisplayFrame(frame);
  return true;
}

SpriteNode* SpriteNode::createWithFrameName(const std::string& name) {
  auto* s = new SpriteNode();
  return made(s, s->initWithFrame(FrameCache::get()->frame(name), name));
}

SpriteNode* SpriteNode::createWithFrame(PictureFrame* frame) {
  auto* s = new SpriteNode();
  return made(s, s->initWithFrame(frame, frame ? frame->name() : "(null)"));
}

SpriteNode* SpriteNode::createWithTexture(Texture* texture) {
  return createWithTexture(texture, texture ? Rect(Point(), texture->contentSize()) : Rect());
}

SpriteNode* SpriteNode::createWithTexture(Texture* texture, const Rect& rect) {
  auto* s = new SpriteNode();
  bool ok = s->init() && texture;
  if (ok) {
    s->setTexture(texture);
    s->setTextureRect(rect);
  } else {
    log("SpriteNode::createWithTexture  no texture");
  }
  return made(s, ok);
}

// Another texture is another picture: the file named is the texture's from now on.
void SpriteNode::setTexture(Texture* texture) {
  // Setting the same texture again leaves the names alone, so a sprite made from a frame keeps its
  // frame name. The rectangle and size do not change here in either case; setTextureRect() has to
  // follow when they should.
  if (texture != m_pTexture) {
    m_strFile = texture && !texture->isPlaceholder() ? texture->name() : std::string();
    m_strFrame.clear();
    m_bPlaceholderFile = false;
  }
  assignRetained(m_pTexture, texture);
}

void SpriteNode::setTextureRect(const Rect& r) { setTextureRect(r, false, r.size); }

void SpriteNode::setTextureRect(const Rect& r, bool rotated, const Size& untrimmed) {
  m_rect = r;
  m_bRotated = rotated;
  // A trimmed frame still takes up its untrimmed size, so layout does not shift with the trimming.
  setContentSize(untrimmed);
}

void SpriteNode::setDisplayFrame(PictureFrame* frame) {
  if (!frame) {
    log("SpriteNode::setDisplayFrame  null frame refused");
    return;
  }
  assignRetained(m_pTexture, frame->texture());
  setTextureRect(frame->rect(), frame->isRotated(), frame->originalSize());
  m_strFile.clear();
  m_bPlaceholderFile = false;
  m_strFrame = frame->name();
}

// Compares the texture and rectangle, not the name, so two frames cut from the same area both
// count as displayed.
bool SpriteNode::isFrameDisplayed(const PictureFrame* frame) const {
  return frame && frame->texture() == m_pTexture && frame->rect() == m_rect;
}

bool SpriteNode::isPlaceholder() const { return m_bPlaceholderFile || (m_pTexture && m_pTexture->isPlaceholder()); }

Quad SpriteNode::quad() const {
  float w = m_size.width, h = m_size.height;
  float tw = m_pTexture ? static_cast<float>(m_pTexture->pixelsWide()) : 0;
  float th = m_pTexture ? static_cast<float>(m_pTexture->pixelsHigh()) : 0;
  // Pixels become fractions of the texture: a rectangle from x 20 to 60 on a texture 100 wide
  // gives u0 0.2 and u1 0.6, and a horizontal flip swaps them. A missing or zero-sized texture
  // gives 0 rather than a division by zero.
  float u0 = tw > 0 ? m_rect.minX() / tw : 0, u1 = tw > 0 ? m_rect.maxX() / tw : 0;
  float v0 = th > 0 ? m_rect.minY() / th : 0, v1 = th > 0 ? m_rect.maxY() / th : 0;
  if (m_bFlipX) std::swap(u0, u1);
  if (m_bFlipY) std::swap(v0, v1);
  const Color3B& c = getColor();
  uint8_t a = getOpacity();
  // The corners go out as bottom left, bottom right, top left, top right, all with the node's
  // colour and opacity.
  auto vert = [&](float x, float y, float u, float v) { return QuadVertex{x, y, 0, c.r, c.g, c.b, a, u, v}; };
  // Texture rows run top-down: the top of the picture is v0.
  return Quad{vert(0, 0, u0, v1), vert(w, 0, u1, v1), vert(0, h, u0, v0), vert(w, h, u1, v0)};
}

// ---- NinePatch ----

NinePatch::NinePatch() = default;

NinePatch::~NinePatch() {
  if (m_pTexture) m_pTexture->release();
}

NinePatch* NinePatch::create() {
  auto* n = new NinePatch();
  n->setAnchorPoint(Point(0.5f, 0.5f));
  return made(n, true);
}

NinePatch* NinePatch::create(const std::string& file) {
  auto* n = new NinePatch();
  n->setAnchorPoint(Point(0.5f, 0.5f));
  return made(n, n->setPictureFile(file));
}

NinePatch* NinePatch::createWithFrameName(const std::string& name) {
  auto* n = new NinePatch();
  n->setAnchorPoint(Point(0.5f, 0.5f));
  return made(n, n->setPictureFrame(name));
}

bool NinePatch::setPictureFile(const std::string& file) {
  m_strFile = file;
  m_strFrame.clear();
  m_bPlaceholder = false;
  Texture* t = TextureCache::get()->addImage(file);
  if (!t) {
    if (!placeholdersEnabled()) return false;
    t = TextureCache::get()->placeholder();
    m_bPlaceholder = true;
  }
  assignRetained(m_pTexture, t);
  // The size follows whichever texture was chosen, so a placeholder brings its own size.
  setContentSize(t->contentSize());
  return true;
}

bool NinePatch::setPictureFrame(const std::string& name) {
  m_strFrame = name;
  m_strFile.clear();
  PictureFrame* f = FrameCache::get()->frame(name);
  if (!f) return false;
  m_bPlaceholder = f->isPlaceholder();
  assignRetained(m_pTexture, f->texture());
  setContentSize(f->originalSize());
  return true;
}

}  // namespace eng
