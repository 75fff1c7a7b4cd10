#pragma once
// Stretchable pictures: the background of edit boxes and panels.
#include <string>

#include "eng/Node.h"

namespace eng {

class Texture;

// A stretchable picture: the background of edit boxes and panels.
class NinePatch : public Node {
public:
  static NinePatch* create();  // no picture yet
  static NinePatch* create(const std::string& file);
  static NinePatch* createWithFrameName(const std::string& name);
  ~NinePatch() override;

  // The picture: a file or a frame (placeholders apply); false when placeholders are off.
  bool setPictureFile(const std::string& file);
  bool setPictureFrame(const std::string& name);
  void setPreferredSize(const Size& s) { setContentSize(s); }
  Size preferredSize() const { return getContentSize(); }
  void setCapInsets(const Rect& r) { m_capInsets = r; }
  const Rect& capInsets() const { return m_capInsets; }
  const std::string& file() const { return m_strFile; }
  const std::string& frameName() const { return m_strFrame; }
  bool isPlaceholder() const { return m_bPlaceholder; }
  Texture* texture() const { return m_pTexture; }

protected:
  NinePatch();

private:
  Texture* m_pTexture = nullptr;
  std::string m_strFile;
  std::string m_strFrame;
  Rect m_capInsets;
  bool m_bPlaceholder = false;
};

}  // namespace eng
