// The research tabs' creature strip: its cells, its view and its paging.
#include "CSpriteStrip.h"

#include <algorithm>

#include "CMySpriteButtonLayer.h"
#include "ClientRecords.h"

namespace {
// Builds the row of creature cells and slides it by pages. A build empties the container layer,
// refills it from the player's list, then sizes the scroll view made around it the first time.
// Paging hands the view, both arrows and the current number of cells to one shared paging rule, so
// a build has to come first.
const CStripPaging kPaging{CSpriteStrip::CELL_WIDTH, CSpriteStrip::CELLS_SHOWN};
}  // namespace

void CSpriteStrip::build(eng::Node* owner, const _PlayerInfo* me, eng::MenuItem* toEnd, eng::MenuItem* toStart) {
  if (!m_pStrip) {
    m_pStrip = eng::Layer::create();
    if (!m_pStrip) return;
    // A fresh layer has no parent yet, so this reference keeps it alive until the scroll view
    // takes it over further down.
    m_pStrip->retain();  // until the view holds it
  }
  m_pStrip->removeAllChildrenWithCleanup(true);
  m_vecCells.clear();
  const int total = me ? static_cast<int>(me->sprites.size()) : 0;
  const int count = std::min(total, CELLS_MAX);
  if (count < total) eng::log("CSpriteStrip::build  %d creatures, showing %d", total, count);
  int width = static_cast<int>(CELL_WIDTH) * count;
  // Five cells come to 330, less than the view's 384, so the arrow stays off; six come to 396 and
  // turn it on.
  if (toEnd) toEnd->setEnabled(width > VIEW_WIDTH);
  if (toStart) toStart->setEnabled(false);
  width = std::max(width, static_cast<int>(VIEW_WIDTH));
  for (int i = 0; i < count; ++i) {
    _SpriteInfo* sprite = me->sprites[static_cast<size_t>(i)];
    CMySpriteButtonLayer* cell = sprite ? CMySpriteButtonLayer::layer(owner, true, sprite, i) : nullptr;
    // A null creature leaves a gap: later cells keep the place and index of their own list
    // position.
    if (!cell) continue;
    cell->setPosition(eng::Point(CELL_WIDTH * static_cast<float>(i), m_layout.cellY));
    cell->getButton()->setFileId(m_layout.cellIdPrefix + std::to_string(i));
    m_pStrip->addChild(cell);
    m_vecCells.push_back(cell);
  }
  m_pStrip->setAnchorPoint(eng::Point(0, 0));
  m_pStrip->setPosition(eng::Point(0, 0));
  m_pStrip->setContentSize(eng::Size(static_cast<float>(width), m_layout.stripHeight));
  if (!m_pScrollView) {
    m_pScrollView = eng::ScrollView::create(eng::Size(VIEW_WIDTH, m_layout.viewHeight), m_pStrip);
    // Given back whether or not the view was made. Without a view the pointer is cleared too, so
    // the next build starts with a new layer.
    m_pStrip->release();
    if (!m_pScrollView) {
      m_pStrip = nullptr;
      return;
    }
    m_pScrollView->setContentOffset(eng::Point(0, 0), false);
    m_pScrollView->setDirection(eng::ScrollDirection::Horizontal);
    m_pScrollView->setPosition(m_layout.viewPos);
    owner->addChild(m_pScrollView);
  }
  m_pScrollView->setContentSize(eng::Size(static_cast<float>(width), m_layout.viewHeight));
}

void CSpriteStrip::pageToEnd(eng::MenuItem* toEnd, eng::MenuItem* toStart) const {
  kPaging.pageLeft(m_pScrollView, toEnd, toStart, static_cast<int>(m_vecCells.size()));
}

void CSpriteStrip::pageToStart(eng::MenuItem* toEnd, eng::MenuItem* toStart) const {
  kPaging.pageRight(m_pScrollView, toEnd, toStart, static_cast<int>(m_vecCells.size()));
}

void CSpriteStrip::setTouchEnabled(bool enable) {
  if (m_pScrollView) m_pScrollView->setTouchEnabled(enable);
}
