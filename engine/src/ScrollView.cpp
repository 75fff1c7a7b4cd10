/*
 * Scrolls a container child by changing its position, either on request or by following one touch.
 * An animated offset runs as a tagged action on the container, with a timer reporting each frame;
 * a direct offset or a drag stops that action by its tag. Each way of moving reports through
 * notifyScrolled. Offsets set by code are taken as given, whereas the end of a drag brings the
 * container back within minContainerOffset and maxContainerOffset.
 */
#include "eng/ScrollView.h"

#include <algorithm>

#include "eng/Action.h"
#include "eng/Director.h"
#include "eng/Log.h"

namespace eng {

ScrollView* ScrollView::create(const Size& viewSize, Node* container) {
  auto* s = new ScrollView();
  return finishCreate(s, s->initWithViewSize(viewSize, container));
}

bool ScrollView::initWithViewSize(const Size& viewSize, Node* container) {
  if (!Layer::init()) return false;
  setAnchorPoint(Point(0, 0));
  setViewSize(viewSize);
  setTouchPriority(kScrollTouchPriority);
  setSwallowsTouches(false);
  setTouchEnabled(true);
  if (!container) {
    Layer* l = Layer::create();
    l->setContentSize(viewSize);
    container = l;
  }
  setContainer(container);
  return true;
}

ScrollView::~ScrollView() {
  if (m_pContainer) m_pContainer->release();
}

// The view keeps its own reference besides the one of the child list, so the old container
// outlives removeChild until the release. Anchor and position are zeroed because the container's
// position serves directly as the content offset. A refused container leaves the old one in place.
void ScrollView::setContainer(Node* container) {
  if (!container || container == m_pContainer) return;
  if (container->getParent()) {
    log("ScrollView::setContainer  the container already has a parent");
    return;
  }
  if (m_pContainer) {
    removeChild(m_pContainer, true);
    m_pContainer->release();
  }
  m_pContainer = container;
  container->retain();
  container->setAnchorPoint(Point(0, 0));
  container->setPosition(0, 0);
  addChild(container);
}

void ScrollView::setContentSize(const Size& s) {
  if (m_pContainer) m_pContainer->setContentSize(s);
}

const Size& ScrollView::getContentSize() const { return m_pContainer ? m_pContainer->getContentSize() : m_size; }

Point ScrollView::getContentOffset() const { return m_pContainer ? m_pContainer->getPosition() : Point(); }

void ScrollView::notifyScrolled() {
  offsetChanged();
  if (m_pDelegate) {
    // The delegate may drop the last outside reference to the view during the call.
    RefGuard hold(this);
    m_pDelegate->didScroll(this);
  }
}

void ScrollView::setContentOffset(const Point& offset, bool animated) {
  if (animated) {
    setContentOffsetInDuration(offset, kAnimatedDuration);
    return;
  }
  // An earlier animation must end first, or it would move the container away from the new offset
  // again.
  m_pContainer->stopActionByTag(kScrollActionTag);
  unschedule(ENG_SEL(ScrollView::cfAnimateScroll));
  m_bLastAnimated = false;
  m_pContainer->setPosition(offset);
  notifyScrolled();
}

void ScrollView::setContentOffsetInDuration(const Point& offset, float seconds) {
  // At most one move carries the tag, as cfAnimateScroll takes its absence for the end of the
  // scroll.
  m_pContainer->stopActionByTag(kScrollActionTag);
  Action* move = MoveTo::create(seconds, offset);
  move->setTag(kScrollActionTag);
  m_pContainer->runAction(move);
  m_bLastAnimated = true;
  schedule(ENG_SEL(ScrollView::cfAnimateScroll), 0);
}

// Each frame of an animated offset: the delegate hears of it; the timer ends with the move.
void ScrollView::cfAnimateScroll(float) {
  // Reporting comes before the test, so the position where the move ended is reported too.
  notifyScrolled();
  if (!m_pContainer->getActionByTag(kScrollActionTag)) unschedule(ENG_SEL(ScrollView::cfAnimateScroll));
}

// The lowest offset that still keeps the content's far edge at the view's edge. For a view 100
// wide, content 300 wide gives min -200 and max 0; content 60 wide gives min 0 and max 40.
Point ScrollView::minContainerOffset() const {
  const Size& c = m_pContainer->getContentSize();
  float w = m_size.width - c.width * m_pContainer->getScaleX();
  float h = m_size.height - c.height * m_pContainer->getScaleY();
  return {std::min(0.0f, w), std::min(0.0f, h)};
}

Point ScrollView::maxContainerOffset() const {
  const Size& c = m_pContainer->getContentSize();
  float w = m_size.width - c.width * m_pContainer->getScaleX();
  float h = m_size.height - c.height * m_pContainer->getScaleY();
  return {std::max(0.0f, w), std::max(0.0f, h)};
}

bool ScrollView::viewContains(const Point& world) const {
  return Rect(Point(), m_size).containsPoint(convertToNodeSpace(world));
}

Point ScrollView::keepAxes(const Point& d) const {
  switch (m_direction) {
    case ScrollDirection::Horizontal: return {d.x, 0};
    case ScrollDirection::Vertical: return {0, d.y};
    case ScrollDirection::Both: break;
  }
  return d;
}

bool ScrollView::ccTouchBegan(Touch* touch) {
  // m_iTouchId is negative while no touch is followed, so a second finger is refused until the
  // first is done.
  if (!isRunning() || !isVisibleInTree() || !isTouchEnabled() || m_iTouchId >= 0) return false;
  if (!viewContains(touch->getLocation())) return false;
  m_iTouchId = touch->getId();
  m_ptTouchStart = touch->getLocation();
  m_bDragging = false;
  return true;
}

void ScrollView::ccTouchMoved(Touch* touch) {
  if (touch->getId() != m_iTouchId) return;
  // Both points are converted, so the container follows the finger even in a scaled view.
  Point now = convertToNodeSpace(touch->getLocation());
  Point before = convertToNodeSpace(touch->getPreviousLocation());
  Point delta = keepAxes(now - before);
  m_pContainer->stopActionByTag(kScrollActionTag);
  m_pContainer->setPosition(m_pContainer->getPosition() + delta);
  m_bLastAnimated = false;
  notifyScrolled();
  // The container follows from the first movement; passing the threshold once is what takes the
  // touch from its other claimants.
  if (!m_bDragging && touch->getLocation().distance(m_ptTouchStart) > kDragThreshold) {
    m_bDragging = true;
    RefGuard hold(this);
    Director::get()->touchDispatcher()->cancelOtherClaimants(touch, this);
  }
}

void ScrollView::ccTouchEnded(Touch* touch) {
  if (touch->getId() != m_iTouchId) return;
  m_iTouchId = -1;
  if (!m_bDragging) return;
  m_bDragging = false;
  Point lo = minContainerOffset(), hi = maxContainerOffset(), p = getContentOffset();
  // With limits -200 and 0, an offset of 30 becomes 0 and -250 becomes -200.
  Point clamped(std::min(hi.x, std::max(lo.x, p.x)), std::min(hi.y, std::max(lo.y, p.y)));
  if (clamped != p) {
    m_pContainer->setPosition(clamped);
    notifyScrolled();
  }
}

void ScrollView::ccTouchCancelled(Touch* touch) {
  if (touch->getId() != m_iTouchId) return;
  m_iTouchId = -1;
  m_bDragging = false;
}

void ScrollView::onExit() {
  // A touch left set here would make ccTouchBegan refuse new ones after the view returns.
  m_iTouchId = -1;
  m_bDragging = false;
  Layer::onExit();
}

}  // namespace eng
