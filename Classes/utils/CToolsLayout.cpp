/*
 * Adapts node trees to the screen and answers geometric questions about touches and directions.
 * scaleChild and enableNode walk down the tree recursively, choosing by dynamic type what to
 * change and where to descend. The geometry functions work on their arguments alone and change no
 * node.
 */
#include <cmath>

#include "CBaseTools.h"
#include "eng/Director.h"
#include "eng/Label.h"
#include "eng/Layer.h"
#include "eng/Menu.h"
#include "eng/SpriteNode.h"

void CBaseTools::scaleChild(eng::Node* node) {
  const double f = eng::Director::get()->relativeScaleFactor();
  // A factor within one percent of 1 counts as 1, and the layer is then left unmarked.
  if ((f >= 0.99 && f <= 1.01) || node == nullptr) return;
  if (auto* layer = dynamic_cast<eng::Layer*>(node)) {
    // Scaling multiplies the current scale, so a second pass at factor 0.5 would leave 0.25; the
    // mark on the layer prevents that.
    if (layer->isScaled()) return;
    layer->setScaled(true);
  }
  const std::vector<eng::Node*> children = node->getChildren();
  for (eng::Node* child : children) {
    if (child == nullptr) continue;
    // A container keeps its own scale and its children are visited instead, since children inherit
    // a parent's scale and would otherwise get the factor twice. A menu item with children is
    // scaled as one piece and not entered. Among childless nodes, layers and labels are left
    // alone.
    if (child->childrenCount() > 0) {
      if (dynamic_cast<eng::MenuItem*>(child) != nullptr) {
        child->setScaleX(child->getScaleX() * static_cast<float>(f));
        child->setScaleY(child->getScaleY() * static_cast<float>(f));
      } else {
        scaleChild(child);
      }
    } else if (dynamic_cast<eng::Layer*>(child) == nullptr && dynamic_cast<eng::Label*>(child) == nullptr) {
      child->setScaleX(child->getScaleX() * static_cast<float>(f));
      child->setScaleY(child->getScaleY() * static_cast<float>(f));
    }
  }
}

void CBaseTools::enableMenuItemExcept(eng::Menu* menu, eng::MenuItem* item, bool enabled) {
  if (menu == nullptr) return;
  for (eng::Node* child : menu->getChildren()) {
    auto* menuItem = dynamic_cast<eng::MenuItem*>(child);
    if (menuItem == nullptr) continue;
    // With a null item there is no exception, and each menu item gets the given state.
    menuItem->setEnabled(menuItem == item ? !enabled : enabled);
  }
}

// The node itself is not switched. A menu is switched as a whole, a layer is switched and entered,
// and other children are skipped together with what lies below them.
void CBaseTools::enableNode(eng::Node* node, bool enabled) {
  if (node == nullptr || node->childrenCount() == 0) return;
  const std::vector<eng::Node*> children = node->getChildren();
  for (eng::Node* child : children) {
    if (auto* menu = dynamic_cast<eng::Menu*>(child)) {
      menu->setEnabled(enabled);
    } else if (auto* layer = dynamic_cast<eng::Layer*>(child)) {
      layer->setTouchEnabled(enabled);
      enableNode(layer, enabled);
    }
  }
}

bool CBaseTools::isTouchedSprite(eng::SpriteNode* sprite, const eng::Point& p) {
  if (sprite == nullptr) return false;
  // The node's box in its parent's space, with its scale.
  const eng::Point pos = sprite->getPosition();
  const eng::Point anchor = sprite->getAnchorPoint();
  const eng::Size size = sprite->getContentSize();
  const double w = static_cast<double>(size.width) * sprite->getScaleX();
  const double h = static_cast<double>(size.height) * sprite->getScaleY();
  // With width 100, scale 0.5, anchor 0.5 and x position 200, w is 50 and the box runs from 175 to
  // 225.
  const double left = pos.x - anchor.x * w, right = pos.x + (1.0 - anchor.x) * w;
  const double bottom = pos.y - anchor.y * h, top = pos.y + (1.0 - anchor.y) * h;
  // A negative scale, as in a mirrored sprite, swaps the edges, so they are put in order before
  // the test.
  const double x0 = std::fmin(left, right), x1 = std::fmax(left, right);
  const double y0 = std::fmin(bottom, top), y1 = std::fmax(bottom, top);
  // The lower edges belong to the box and the upper ones do not, so a point on the border of two
  // adjoining boxes hits just one.
  return static_cast<float>(x0) <= p.x && p.x < static_cast<float>(x1) && static_cast<float>(y0) <= p.y &&
         p.y < static_cast<float>(y1);
}

float CBaseTools::distance(float x1, float y1, float x2, float y2) {
  const float dx = x2 - x1, dy = y2 - y1;
  return std::sqrt(dx * dx + dy * dy);
}

float CBaseTools::getRadian(float x1, float y1, float x2, float y2) {
  if (x1 == x2 && y1 == y2) return 0.0f;
  return std::atan2(y2 - y1, x2 - x1);
}

eng::Point CBaseTools::rotateAngle(const eng::Point& p, const eng::Point& centre, float s, float c) {
  const float dx = p.x - centre.x, dy = p.y - centre.y;
  // With s 1 and c 0, the point (10, 0) about (0, 0) becomes (0, 10).
  const float x = centre.x + dx * c - dy * s;
  const float y = centre.y + dy * c + dx * s;
  return eng::Point(std::trunc(x), std::trunc(y));
}
