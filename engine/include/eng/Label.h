#pragma once
// Text labels and bitmap-font labels, sized by the engine's deterministic text metrics.
#include <string>

#include "eng/Node.h"

namespace eng {

enum class TextHAlignment { Left, Center, Right };
enum class TextVAlignment { Top, Center, Bottom };

// The size of text at font size S: ASCII units advance S/2, wide units S, lines are 1.25 S
// high; with a width W > 0 lines also break before the unit that would pass W (a line keeps at
// least one unit). Widths and heights are rounded up to whole points.
Size measureText(const std::string& text, float fontSize, const Size& dimensions = Size());

class Label : public Node {
public:
  static Label* create(const std::string& text, const std::string& font, float size);
  static Label* create(const std::string& text, const std::string& font, float size, const Size& dimensions,
                       TextHAlignment h = TextHAlignment::Left, TextVAlignment v = TextVAlignment::Top);
  bool initWithText(const std::string& text, const std::string& font, float size, const Size& dimensions,
                    TextHAlignment h, TextVAlignment v);

  void setString(const std::string& text);
  const std::string& getString() const { return m_strText; }
  void setFontName(const std::string& font) { m_strFont = font; }
  const std::string& fontName() const { return m_strFont; }
  void setFontSize(float size);
  float fontSize() const { return m_fFontSize; }
  void setDimensions(const Size& d);
  const Size& dimensions() const { return m_dimensions; }
  void setHorizontalAlignment(TextHAlignment h) { m_hAlign = h; }
  void setVerticalAlignment(TextVAlignment v) { m_vAlign = v; }
  TextHAlignment horizontalAlignment() const { return m_hAlign; }
  TextVAlignment verticalAlignment() const { return m_vAlign; }

protected:
  Label() = default;

private:
  void relayout();
  std::string m_strText;
  std::string m_strFont;
  float m_fFontSize = 12;
  Size m_dimensions;
  TextHAlignment m_hAlign = TextHAlignment::Left;
  TextVAlignment m_vAlign = TextVAlignment::Top;
};

// A bitmap-font label: the font file is only checked to exist; its metrics are those of a text
// label at the font's nominal size (20 unless set per font).
class BitmapLabel : public Node {
public:
  static constexpr float kDefaultNominalSize = 20;

  static BitmapLabel* create(const std::string& text, const std::string& fntFile, float width = 0,
                             TextHAlignment align = TextHAlignment::Left, const Point& imageOffset = Point());
  virtual bool initWithString(const std::string& text, const std::string& fntFile, float width,
                              TextHAlignment align, const Point& imageOffset);

  void setString(const std::string& text);
  const std::string& getString() const { return m_strText; }
  // Changes the font file, the width and the alignment at once.
  void setFont(const std::string& fntFile, float width, TextHAlignment align);
  const std::string& fntFile() const { return m_strFnt; }
  float width() const { return m_fWidth; }
  TextHAlignment alignment() const { return m_align; }

  static void setNominalSize(const std::string& fntFile, float size);
  static float nominalSize(const std::string& fntFile);

protected:
  BitmapLabel() = default;

private:
  void relayout();
  static void reportMissingFont(const std::string& fntFile);
  std::string m_strText;
  std::string m_strFnt;
  float m_fWidth = 0;
  TextHAlignment m_align = TextHAlignment::Left;
  Point m_ptImageOffset;
};

}  // namespace eng
