#pragma once
// Scroll views: a container whose position is the offset, moved by drags or by code.
#include "eng/Layer.h"

namespace eng {

class ScrollView;

class ScrollViewDelegate {
public:
  virtual ~ScrollViewDelegate() = default;
  virtual void didScroll(ScrollView* view) { (void)view; }
  virtual void didZoom(ScrollView* view) { (void)view; }  // never called: no zoom
};

enum class ScrollDirection { Horizontal, Vertical, Both };

class ScrollView : public Layer {
public:
  static constexpr int kScrollActionTag = 0x5C0;
  static constexpr float kAnimatedDuration = 0.15f;
  static constexpr float kDragThreshold = 8.0f;

  static ScrollView* create(const Size& viewSize, Node* container = nullptr);
  bool initWithViewSize(const Size& viewSize, Node* container);
  ~ScrollView() override;

  void setViewSize(const Size& s) { Node::setContentSize(s); }
  const Size& viewSize() const { return m_size; }
  // The content size is the container's.
  void setContentSize(const Size& s) override;
  const Size& getContentSize() const override;
  Node* container() const { return m_pContainer; }
  void setContainer(Node* container);

  void setDirection(ScrollDirection d) { m_direction = d; }
  ScrollDirection direction() const { return m_direction; }
  // The offset is the container's position; code-set offsets are kept exactly (never clamped).
  void setContentOffset(const Point& offset, bool animated = false);
  void setContentOffsetInDuration(const Point& offset, float seconds);
  Point getContentOffset() const;
  Point minContainerOffset() const;
  Point maxContainerOffset() const;

  void setDelegate(ScrollViewDelegate* d) { m_pDelegate = d; }
  ScrollViewDelegate* delegate() const { return m_pDelegate; }
  void setBounceable(bool on) { m_bBounceable = on; }
  bool isBounceable() const { return m_bBounceable; }
  bool isDragging() const { return m_bDragging; }
  bool lastOffsetAnimated() const { return m_bLastAnimated; }

  bool ccTouchBegan(Touch* touch) override;
  void ccTouchMoved(Touch* touch) override;
  void ccTouchEnded(Touch* touch) override;
  void ccTouchCancelled(Touch* touch) override;
  void onExit() override;

  // True when the world point lies in the view rectangle (0, 0, view) in node space.
  bool viewContains(const Point& world) const;

protected:
  ScrollView() = default;
  // Called after every change of the offset (the table view lays out its cells here).
  virtual void offsetChanged() {}
  void notifyScrolled();

private:
  void cfAnimateScroll(float);
  Point keepAxes(const Point& delta) const;

  Node* m_pContainer = nullptr;  // the only child; retained
  ScrollViewDelegate* m_pDelegate = nullptr;
  ScrollDirection m_direction = ScrollDirection::Both;
  Point m_ptTouchStart;
  int m_iTouchId = -1;
  bool m_bBounceable = true;
  bool m_bDragging = false;
  bool m_bLastAnimated = false;
};

}  // namespace eng
