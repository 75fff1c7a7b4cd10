/*
 * Checks the sizes computed for text labels, bitmap labels and progress bars. The expected sizes
 * follow from character counts and font size alone, so they can be worked out by hand. The label
 * tests change one property at a time and read the size again, without running a frame in between.
 */
#include "eng/Label.h"

#include <gtest/gtest.h>

#include "Harness.h"
#include "eng/ProgressBar.h"
#include "eng/SpriteNode.h"

namespace {

using eng::Size;

struct MetricCase {
  std::string text;
  float fontSize;
  Size dimensions;
  Size expected;
};

// An ASCII character advances by half the font size and a CJK character by all of it, and a line
// is 1.25 font sizes high. At size 12, "Lv.10" is 5 x 6 = 30 wide and 15 high.
TEST(LabelTest, TextMetricsFollowTheUnitFormula) {
  const MetricCase cases[] = {
      {"Lv.10", 12, {}, {30, 15}},
      {"\xE7\xB2\xBE\xE7\x81\xB5\xE8\xAE\xAD\xE7\xBB\x83", 12, {}, {48, 15}},  // four CJK characters
      {"a\nbc", 12, {}, {12, 30}},
      {std::string(100, 'x'), 12, {260, 0}, {260, 45}},  // lines of 43, 43 and 14
      {"abc", 15, {}, {23, 19}},                         // 22.5 x 18.75, rounded up
      {"", 12, {}, {0, 0}},
      {"ab\n", 12, {}, {12, 30}},
      {"a\r\tb", 12, {}, {18, 15}},                      // \r has no advance, a tab is ASCII
      {"x", 12, {100, 50}, {100, 50}},                   // given dimensions win
      {"\xE5\xAD\x97\xE5\xAD\x97", 12, {5, 0}, {5, 30}},  // a line keeps at least one unit
  };
  for (const MetricCase& c : cases) {
    EXPECT_EQ(eng::measureText(c.text, c.fontSize, c.dimensions), c.expected) << c.text;
  }
}

TEST(LabelTest, LabelsRecomputeTheirSizeOnEveryChange) {
  eng::test::Harness h;
  eng::Label* l = eng::Label::create("Lv.10", "DroidSans", 12);
  EXPECT_EQ(l->getContentSize(), Size(30, 15));
  EXPECT_EQ(l->getAnchorPoint(), eng::Point(0.5f, 0.5f));
  EXPECT_EQ(l->getColor(), eng::Color3B::WHITE);
  l->setString("Lv.100");
  EXPECT_EQ(l->getContentSize(), Size(36, 15));
  l->setFontSize(24);
  EXPECT_EQ(l->getContentSize(), Size(72, 30));
  l->setDimensions(Size(50, 0));
  // At size 24 a character is 12 wide, so four fit into 50 and the six characters take two lines
  // of 30.
  EXPECT_EQ(l->getContentSize(), Size(50, 60));
}

TEST(LabelTest, BitmapLabelsUseTheNominalSizeAndAreNotTextLabels) {
  eng::test::Harness h;
  eng::BitmapLabel* b = eng::BitmapLabel::create("123", "fonts/missing.fnt");
  // The size matches a font size of 20 used in place of the missing file: 3 x 10 wide and 1.25 x
  // 20 high.
  EXPECT_EQ(b->getContentSize(), Size(30, 25));
  EXPECT_EQ(h.log().count("no font file fonts/missing.fnt"), 1);
  eng::BitmapLabel::create("1", "fonts/missing.fnt");
  EXPECT_EQ(h.log().count("no font file fonts/missing.fnt"), 1);  // once per file
  eng::BitmapLabel::setNominalSize("num.fnt", 10);
  eng::BitmapLabel* n = eng::BitmapLabel::create("12345", "num.fnt", 12);
  // With a nominal size of 10 a character is 5 wide, so two fit into 12. Three lines of 12.5 make
  // 37.5, rounded up to 38.
  EXPECT_EQ(n->getContentSize(), Size(12, 38));  // three lines of at most two units
  eng::Node* asNode = n;
  EXPECT_EQ(dynamic_cast<eng::Label*>(asNode), nullptr);
  EXPECT_EQ(n->childrenCount(), 0u);
}

TEST(LabelTest, ProgressBarsClampTheirPercentage) {
  eng::test::Harness h;
  eng::SpriteNode* s = eng::SpriteNode::create();
  s->setTextureRect(eng::Rect(0, 0, 80, 10));
  eng::ProgressBar* p = eng::ProgressBar::create(s);
  // The bar takes its size from the sprite it was made with.
  EXPECT_EQ(p->getContentSize(), Size(80, 10));
  p->setType(eng::ProgressType::Bar);
  p->setPercentage(140);
  EXPECT_EQ(p->percentage(), 100);
  p->setPercentage(-3);
  EXPECT_EQ(p->percentage(), 0);
}

}  // namespace
