#pragma once
// Picture nodes: a texture and a rectangle of it, or a frame of the frame cache.
#include <string>

#include "eng/Node.h"

namespace eng {

class PictureFrame;
class Texture;

struct BlendFunc {
  unsigned src = 1;
  unsigned dst = 0x0303;
};

struct QuadVertex {
  float x, y, z;
  uint8_t r, g, b, a;
  float u, v;
};
static_assert(sizeof(QuadVertex) == 24, "a quad vertex is 24 bytes");

struct Quad {
  QuadVertex bl, br, tl, tr;
};

class SpriteNode : public Node {
public:
  static SpriteNode* create();
  static SpriteNode* createWithFile(const std::string& path);
  static SpriteNode* createWithFrameName(const std::string& name);
  static SpriteNode* createWithFrame(PictureFrame* frame);
  static SpriteNode* createWithTexture(Texture* texture);
  static SpriteNode* createWithTexture(Texture* texture, const Rect& rect);
  bool init() override;
  ~SpriteNode() override;

  void setTexture(Texture* texture);  // the rect and size stay; the file named becomes the texture's
  void setTextureRect(const Rect& r);
  void setTextureRect(const Rect& r, bool rotated, const Size& untrimmed);
  void setDisplayFrame(PictureFrame* frame);
  // Shows a whole picture file (a placeholder when it is missing); false when placeholders are off.
  bool setPictureFile(const std::string& path);
  bool isFrameDisplayed(const PictureFrame* frame) const;
  void setFlipX(bool on) { m_bFlipX = on; }
  void setFlipY(bool on) { m_bFlipY = on; }
  bool isFlipX() const { return m_bFlipX; }
  bool isFlipY() const { return m_bFlipY; }

  Texture* texture() const { return m_pTexture; }
  const Rect& textureRect() const { return m_rect; }
  bool isTextureRectRotated() const { return m_bRotated; }
  const std::string& fileName() const { return m_strFile; }
  const std::string& displayFrameName() const { return m_strFrame; }
  bool isPlaceholder() const;

  void setBlendFunc(const BlendFunc& f) { m_blend = f; }
  const BlendFunc& blendFunc() const { return m_blend; }
  // The four corners built from the content size, the texture rectangle, colour and opacity.
  Quad quad() const;
  // Empty by default; the frame loop never calls it.
  virtual void draw() {}

protected:
  SpriteNode();
  bool initWithFrame(PictureFrame* frame, const std::string& name);

private:
  Texture* m_pTexture = nullptr;
  Rect m_rect;
  bool m_bRotated = false;
  bool m_bFlipX = false;
  bool m_bFlipY = false;
  bool m_bPlaceholderFile = false;
  std::string m_strFile;
  std::string m_strFrame;
  BlendFunc m_blend;
};

}  // namespace eng
