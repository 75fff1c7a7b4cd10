/*
 * Works out the size of text labels from character counts and a nominal size, without reading
 * glyph data. Both label classes store their settings and then call relayout, which passes them to
 * measureText and sets the node's content size. Nominal sizes for bitmap fonts, and the names of
 * font files already reported missing, live in state shared by all bitmap labels and emptied by a
 * reset hook.
 */
#include "eng/Label.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <set>

#include "eng/FileUtils.h"
#include "eng/Log.h"
#include "eng/Reset.h"

namespace eng {
namespace {

bool isContinuation(unsigned char c) { return c >= 0x80 && c <= 0xBF; }

// The small allowance absorbs float error: 20.00005 gives 20, not 21.
float roundUp(float v) { return std::ceil(v - 1e-4f); }

}  // namespace

// ASCII units advance by S / 2, others by S, and a line is 1.25 * S high. With S = 20 and no width
// limit, "ab\ncd" measures 20 by 50. With a width of 25, "abc" breaks before the c and measures 25
// by 50.
Size measureText(const std::string& text, float S, const Size& dims) {
  const float ascii = S / 2, wide = S;
  const bool wrap = dims.width > 0;
  float widest = 0, line = 0;
  // Empty text has no lines and so no height of its own.
  int lines = text.empty() ? 0 : 1;
  bool lineHasUnit = false;
  for (size_t i = 0; i < text.size();) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    // A unit runs from a byte that is not a continuation byte (or the first byte) to the next such.
    size_t next = i + 1;
    while (next < text.size() && isContinuation(static_cast<unsigned char>(text[next]))) ++next;
    bool single = next == i + 1;
    i = next;
    if (c == '\n') {
      widest = std::max(widest, line);
      line = 0;
      lineHasUnit = false;
      ++lines;
      continue;
    }
    if (c == '\r') continue;
    float adv = (c < 0x80 && single) ? ascii : wide;
    // Breaks between any two units, not at spaces. lineHasUnit keeps a unit wider than the limit
    // on the current line instead of leaving an empty line before it.
    if (wrap && lineHasUnit && line + adv > dims.width) {
      widest = std::max(widest, line);
      line = 0;
      ++lines;
    }
    line += adv;
    lineHasUnit = true;
  }
  widest = std::max(widest, line);
  float lineHeight = 1.25f * S;
  // A positive width is returned as given, even if one unit sticks out; a fixed height counts only
  // together with it.
  float w = wrap ? dims.width : roundUp(widest);
  float h = (wrap && dims.height > 0) ? dims.height : roundUp(static_cast<float>(lines) * lineHeight);
  return Size(w, h);
}

// ---- Label ----

Label* Label::create(const std::string& text, const std::string& font, float size) {
  return create(text, font, size, Size());
}

Label* Label::create(const std::string& text, const std::string& font, float size, const Size& dimensions,
                     TextHAlignment h, TextVAlignment v) {
  auto* l = new Label();
  return finishCreate(l, l->initWithText(text, font, size, dimensions, h, v));
}

bool Label::initWithText(const std::string& text, const std::string& font, float size, const Size& dimensions,
                         TextHAlignment h, TextVAlignment v) {
  setAnchorPoint(Point(0.5f, 0.5f));
  m_strText = text;
  m_strFont = font;
  m_fFontSize = size;
  m_dimensions = dimensions;
  m_hAlign = h;
  m_vAlign = v;
  relayout();
  return true;
}

// Must follow every change to the text, font size or dimensions, or the content size goes stale.
// Alignment does not affect it.
void Label::relayout() { setContentSize(measureText(m_strText, m_fFontSize, m_dimensions)); }

void Label::setString(const std::string& text) {
  m_strText = text;
  relayout();
}

void Label::setFontSize(float size) {
  m_fFontSize = size;
  relayout();
}

void Label::setDimensions(const Size& d) {
  m_dimensions = d;
  relayout();
}

// ---- BitmapLabel ----

namespace {
struct FontState {
  std::map<std::string, float> nominal;
  std::set<std::string> reported;
};
FontState& fonts() {
  static FontState s;
  static bool hooked = false;
  if (!hooked) {
    // Kept outside FontState so that a reset does not clear it and the hook is added just once.
    hooked = true;
    addResetHook([] { s = FontState(); });
  }
  return s;
}
}  // namespace

// Labels already laid out keep their size until their next relayout.
void BitmapLabel::setNominalSize(const std::string& fntFile, float size) { fonts().nominal[fntFile] = size; }

float BitmapLabel::nominalSize(const std::string& fntFile) {
  auto it = fonts().nominal.find(fntFile);
  return it == fonts().nominal.end() ? kDefaultNominalSize : it->second;
}

BitmapLabel* BitmapLabel::create(const std::string& text, const std::string& fntFile, float width,
                                 TextHAlignment align, const Point& imageOffset) {
  auto* l = new BitmapLabel();
  return finishCreate(l, l->initWithString(text, fntFile, width, align, imageOffset));
}

bool BitmapLabel::initWithString(const std::string& text, const std::string& fntFile, float width,
                                 TextHAlignment align, const Point& imageOffset) {
  setAnchorPoint(Point(0.5f, 0.5f));
  m_strText = text;
  m_strFnt = fntFile;
  m_fWidth = width;
  m_align = align;
  m_ptImageOffset = imageOffset;
  reportMissingFont(fntFile);
  relayout();
  return true;
}

void BitmapLabel::reportMissingFont(const std::string& fntFile) {
  // insert(...).second is true just for a new name, so a missing file is logged once until the
  // state is reset.
  if (!fntFile.empty() && !FileUtils::get()->isFileExist(fntFile) && fonts().reported.insert(fntFile).second) {
    log("BitmapLabel: no font file %s", fntFile.c_str());
  }
}

void BitmapLabel::setFont(const std::string& fntFile, float width, TextHAlignment align) {
  m_strFnt = fntFile;
  m_fWidth = width;
  m_align = align;
  reportMissingFont(fntFile);
  relayout();
}

void BitmapLabel::relayout() {
  // The zero height lets the line count decide; a width of 0 or less turns wrapping off.
  setContentSize(measureText(m_strText, nominalSize(m_strFnt), Size(m_fWidth, 0)));
}

void BitmapLabel::setString(const std::string& text) {
  m_strText = text;
  relayout();
}

}  // namespace eng
