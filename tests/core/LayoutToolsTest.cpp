/*
 * Checks the CTools helpers that walk a node tree to scale or enable it, and those that do hit
 * tests and plane geometry. The tree tests build a small screen, run a helper on its root or menu
 * and read the state back from the single nodes. The scale factor is held by the director, so it's
 * set before the helper runs.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "CTools.h"
#include "Harness.h"
#include "eng/Director.h"
#include "eng/Label.h"
#include "eng/Layer.h"
#include "eng/Menu.h"
#include "eng/SpriteNode.h"

namespace {

// A layer holding a picture, a label, a menu with one button, and a panel with a picture inside,
// so that both direct and nested children are covered. The root is retained for the lifetime of
// the struct, and the other nodes hang below it.
struct Screen {
  eng::Layer* layer = eng::Layer::create();
  eng::SpriteNode* picture = eng::SpriteNode::create();
  eng::Label* label = eng::Label::create("Lv.10", "DroidSans", 12);
  eng::MenuItemImage* button = eng::MenuItemImage::createWithFiles("btn.png", "btn_s.png");
  eng::Menu* menu = eng::Menu::create();
  eng::Layer* panel = eng::Layer::create();
  eng::SpriteNode* inner = eng::SpriteNode::create();

  Screen() {
    layer->retain();
    layer->addChild(picture);
    layer->addChild(label);
    menu->addChild(button);
    layer->addChild(menu);
    panel->addChild(inner);
    layer->addChild(panel);
  }
  ~Screen() { layer->release(); }
};

class LayoutToolsTest : public ::testing::Test {
protected:
  eng::test::Harness m_harness;
};

}  // namespace

TEST_F(LayoutToolsTest, ScaleChildScalesPicturesAndButtonsOnce) {
  eng::Director::get()->setRelativeScaleFactor(1.5f);
  Screen s;
  // Containers keep 1.0 while their contents are scaled. If the panel were scaled as well, its
  // inner picture would appear at 1.5 * 1.5 = 2.25.
  CTools::scaleChild(s.layer);
  EXPECT_TRUE(s.layer->isScaled());
  EXPECT_FLOAT_EQ(s.picture->getScaleX(), 1.5f);
  EXPECT_FLOAT_EQ(s.label->getScaleX(), 1.0f);
  EXPECT_FLOAT_EQ(s.button->getScaleX(), 1.5f);
  EXPECT_FLOAT_EQ(s.button->getScaleY(), 1.5f);
  EXPECT_FLOAT_EQ(s.menu->getScaleX(), 1.0f);
  EXPECT_FLOAT_EQ(s.panel->getScaleX(), 1.0f);
  EXPECT_FLOAT_EQ(s.inner->getScaleX(), 1.5f);
  CTools::scaleChild(s.layer);  // entering again changes nothing
  EXPECT_FLOAT_EQ(s.picture->getScaleX(), 1.5f);
  EXPECT_FLOAT_EQ(s.inner->getScaleX(), 1.5f);
  CTools::scaleChild(nullptr);
}

TEST_F(LayoutToolsTest, ScaleChildLeavesEverythingAtFactorOne) {
  eng::Director::get()->setRelativeScaleFactor(1.0f);
  Screen s;
  CTools::scaleChild(s.layer);
  // With nothing to scale, the layer isn't marked as scaled either.
  EXPECT_FALSE(s.layer->isScaled());
  EXPECT_FLOAT_EQ(s.picture->getScaleX(), 1.0f);
}

TEST_F(LayoutToolsTest, EnableMenuItemExceptAndEnableNode) {
  Screen s;
  auto* other = eng::MenuItemImage::createWithFiles("b2.png", "b2_s.png");
  s.menu->addChild(other);
  // The flag goes to the items other than the excepted one, whose own state is left alone; with a
  // null exception it also reaches the button's neighbour again.
  CTools::enableMenuItemExcept(s.menu, s.button, false);
  EXPECT_TRUE(s.button->isEnabled());
  EXPECT_FALSE(other->isEnabled());
  CTools::enableMenuItemExcept(s.menu, nullptr, true);
  EXPECT_TRUE(other->isEnabled());
  CTools::enableMenuItemExcept(nullptr, s.button, true);

  // Switched on first, so that the following check sees a real change in a nested layer.
  s.panel->setTouchEnabled(true);
  CTools::enableNode(s.layer, false);
  EXPECT_FALSE(s.menu->isEnabled());
  EXPECT_FALSE(s.panel->isTouchEnabled());
  CTools::enableNode(s.layer, true);
  EXPECT_TRUE(s.menu->isEnabled());
  EXPECT_TRUE(s.panel->isTouchEnabled());
}

TEST_F(LayoutToolsTest, TouchedSpriteBoxCountsTheScale) {
  eng::SpriteNode* sprite = eng::SpriteNode::create();
  sprite->setPosition(100, 100);
  sprite->setAnchorPoint(eng::Point(0.5f, 0.5f));
  sprite->setContentSize(eng::Size(40, 20));
  // The 40 x 20 box centred on (100, 100) spans x 80 to 120 and y 90 to 110. The lower left corner
  // belongs to it, the right edge at 120 doesn't.
  EXPECT_TRUE(CTools::isTouchedSprite(sprite, eng::Point(80, 90)));
  EXPECT_FALSE(CTools::isTouchedSprite(sprite, eng::Point(120, 100)));
  EXPECT_FALSE(CTools::isTouchedSprite(sprite, eng::Point(125, 100)));
  sprite->setScale(1.5f);
  // At scale 1.5 the box is 60 x 30, spanning x 70 to 130 and y 85 to 115, so 125 is now inside
  // and 130 is the excluded edge.
  EXPECT_TRUE(CTools::isTouchedSprite(sprite, eng::Point(125, 100)));
  EXPECT_TRUE(CTools::isTouchedSprite(sprite, eng::Point(71, 86)));
  EXPECT_FALSE(CTools::isTouchedSprite(sprite, eng::Point(130, 100)));
  EXPECT_FALSE(CTools::isTouchedSprite(nullptr, eng::Point(0, 0)));
}

TEST_F(LayoutToolsTest, Geometry) {
  EXPECT_FLOAT_EQ(CTools::distance(0, 0, 3, 4), 5.0f);
  EXPECT_FLOAT_EQ(CTools::getRadian(0, 0, 0, 1), static_cast<float>(M_PI / 2));
  EXPECT_FLOAT_EQ(CTools::getRadian(0, 0, 0, -1), static_cast<float>(-M_PI / 2));
  EXPECT_FLOAT_EQ(CTools::getRadian(0, 0, -1, 0), static_cast<float>(M_PI));
  EXPECT_FLOAT_EQ(CTools::getRadian(2, 3, 2, 3), 0.0f);
  // The last two arguments act as sine and cosine: sine 1 and cosine 0 turn (10, 0) by a quarter
  // to (0, 10).
  const eng::Point r = CTools::rotateAngle(eng::Point(10, 0), eng::Point(0, 0), 1.0f, 0.0f);
  EXPECT_FLOAT_EQ(r.x, 0.0f);
  EXPECT_FLOAT_EQ(r.y, 10.0f);
  // Sine 0 and cosine 1 turn nothing, so the change from 10.7 to 10 shows that the fraction is
  // dropped.
  const eng::Point t = CTools::rotateAngle(eng::Point(10.7f, 0), eng::Point(0, 0), 0.0f, 1.0f);
  EXPECT_FLOAT_EQ(t.x, 10.0f);
}
