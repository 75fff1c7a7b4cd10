/*
 * Checks which text an edit box accepts, what it displays and which hooks it calls on its
 * delegate. The fixture's box() puts a box into a running scene with Journal as delegate, which
 * turns each hook into a string, so tests can compare the text and the order of hooks.
 */
#include "eng/EditBox.h"

#include <gtest/gtest.h>

#include "EngineTestUtil.h"
#include "Harness.h"
#include "eng/NinePatch.h"

namespace {

using eng::test::Harness;

class Journal : public eng::EditBoxDelegate {
public:
  void editBoxEditingDidBegin(eng::EditBox*) override { m_vec.push_back("begin"); }
  void editBoxEditingDidEnd(eng::EditBox*) override { m_vec.push_back("end"); }
  void editBoxTextChanged(eng::EditBox* box, const std::string& text) override {
    m_vec.push_back("changed:" + text);
    // Changes the text from inside the hook, to show that setText there starts no further round of
    // hooks.
    if (m_bRewrite) box->setText("X");
  }
  void editBoxReturn(eng::EditBox*) override { m_vec.push_back("return"); }
  std::vector<std::string> m_vec;
  bool m_bRewrite = false;
};

class EditBoxTest : public ::testing::Test {
protected:
  eng::EditBox* box() {
    eng::EditBox* b = eng::EditBox::create(eng::Size(200, 30), eng::NinePatch::create("edit_bg.png"));
    b->setDelegate(&m_j);
    eng::Director::get()->runWithScene(engtest::sceneWith(b));
    // The step enters the scene; typing is refused on a box that is not running.
    m_h.step();
    return b;
  }
  Harness m_h;
  Journal m_j;
};

TEST_F(EditBoxTest, TypingRunsTheFourHooksAndCutsToTheMaximumInCharacters) {
  eng::EditBox* b = box();
  EXPECT_EQ(b->background()->getContentSize(), eng::Size(200, 30));
  b->setMaxLength(3);
  // Four characters in eight bytes: two of three bytes each, then a and b. The limit of 3 counts
  // characters, so just the b is cut.
  EXPECT_TRUE(b->typeText("\xE7\xB2\xBE\xE7\x81\xB5" "ab"));
  EXPECT_EQ(b->getText(), "\xE7\xB2\xBE\xE7\x81\xB5" "a");
  EXPECT_EQ(m_j.m_vec, std::vector<std::string>({"begin", "changed:\xE7\xB2\xBE\xE7\x81\xB5" "a", "end", "return"}));
}

TEST_F(EditBoxTest, KeysArriveOneAtATimeAndStopAtTheMaximum) {
  eng::EditBox* b = box();
  b->setMaxLength(2);
  b->setText("a");
  // The b fills the limit of 2; c and d are dropped without a "changed" hook, yet the call still
  // returns true.
  EXPECT_TRUE(b->typeKeys("bcd"));
  EXPECT_EQ(b->getText(), "ab");
  EXPECT_EQ(m_j.m_vec, std::vector<std::string>({"begin", "changed:ab", "end", "return"}));
}

TEST_F(EditBoxTest, TextFromCodeFiresNoHookAndIgnoresTheMaximum) {
  eng::EditBox* b = box();
  b->setMaxLength(2);
  b->setText("abcdef");
  EXPECT_EQ(b->getText(), "abcdef");
  EXPECT_TRUE(m_j.m_vec.empty());
  m_j.m_bRewrite = true;
  b->typeText("q");
  EXPECT_EQ(b->getText(), "X");
  EXPECT_EQ(m_j.m_vec.size(), 4u);  // setText inside a hook adds no hook
}

TEST_F(EditBoxTest, PasswordsShowStarsAndAnEmptyBoxShowsItsPlaceholder) {
  eng::EditBox* b = box();
  b->setPlaceHolder("account");
  EXPECT_EQ(b->displayText(), "account");
  b->setText("\xE7\xB2\xBE" "ab");
  b->setInputFlag(eng::EditBoxInputFlag::Password);
  // One star stands for each character, not each byte: five bytes give three stars.
  EXPECT_EQ(b->displayText(), "***");
  b->setInputFlag(eng::EditBoxInputFlag::Sensitive);
  EXPECT_EQ(b->displayText(), "\xE7\xB2\xBE" "ab");
}

TEST_F(EditBoxTest, TypingIsRefusedWhenDisabledHiddenOrNotRunning) {
  eng::EditBox* b = box();
  b->setEnabled(false);
  EXPECT_FALSE(b->typeText("a"));
  b->setEnabled(true);
  // Hiding the parent is enough, although the box itself stays visible.
  b->getParent()->setVisible(false);
  EXPECT_FALSE(b->typeText("a"));
  eng::EditBox* idle = eng::EditBox::create(eng::Size(10, 10), nullptr);
  EXPECT_FALSE(idle->typeKeys("a"));
  EXPECT_TRUE(m_j.m_vec.empty());
}

}  // namespace
