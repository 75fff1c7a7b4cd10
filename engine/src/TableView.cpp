/*
 * Shows a long list of equal-sized cells by keeping only those that meet the view. reloadData()
 * asks the data source for the count and cell size, sizes the container and calls layoutCells(),
 * which offsetChanged() also runs. Each layout moves cells that left the view into a queue, then
 * asks the data source for the missing ones, which it can build from dequeueCell(). Touches go to
 * ScrollView first, and a tap that starts and ends on one cell reaches the table delegate.
 */
#include "eng/TableView.h"

#include <algorithm>
#include <cmath>

#include "eng/Log.h"

namespace eng {
namespace {
constexpr unsigned kMaxCells = 1u << 20;  // a data source asking for more is not believed
}

TableViewCell* TableViewCell::create() {
  auto* c = new TableViewCell();
  return finishCreate(c, c->init());
}

bool TableViewCell::init() {
  setAnchorPoint(Point(0, 0));
  return true;
}

TableView* TableView::create(TableViewDataSource* dataSource, const Size& viewSize) {
  auto* t = new TableView();
  if (!t->initWithViewSize(viewSize, nullptr)) return finishCreate(t, false);
  t->setDirection(ScrollDirection::Vertical);
  t->m_pDataSource = dataSource;
  return finishCreate(t, true);
}

TableView::~TableView() {
  for (TableViewCell* c : m_dqQueue) c->release();
  if (m_pTouchedCell) m_pTouchedCell->release();
}

void TableView::setDelegate(TableViewDelegate* d) {
  m_pTableDelegate = d;
  ScrollView::setDelegate(d);
}

// With five top-down cells 40 high, cell 0 takes slot 4 at y 160 and cell 4 takes slot 0 at y 0,
// because y grows upwards.
Point TableView::cellOrigin(unsigned idx) const {
  if (direction() == ScrollDirection::Horizontal) return {static_cast<float>(idx) * m_cellSize.width, 0};
  unsigned slot = m_fillOrder == VerticalFillOrder::TopDown ? m_uCount - 1 - idx : idx;
  return {0, static_cast<float>(slot) * m_cellSize.height};
}

bool TableView::cellVisible(unsigned idx) const {
  Rect r(cellOrigin(idx) + getContentOffset(), m_cellSize);
  return r.intersectsRect(Rect(Point(), viewSize()));
}

void TableView::enqueue(TableViewCell* cell) {
  // The cell is retained before it leaves its parent, whose reference may be the last one.
  cell->retain();
  m_dqQueue.push_back(cell);
  if (cell->getParent()) cell->removeFromParentAndCleanup(false);
}

TableViewCell* TableView::dequeueCell() {
  if (m_dqQueue.empty()) return nullptr;
  TableViewCell* c = m_dqQueue.front();
  m_dqQueue.pop_front();
  c->autorelease();  // the caller hands it back through cellAtIndex
  return c;
}

TableViewCell* TableView::cellAt(unsigned idx) const {
  auto it = m_mapCells.find(idx);
  return it == m_mapCells.end() ? nullptr : it->second;
}

void TableView::reloadData() {
  for (auto& [idx, cell] : m_mapCells) enqueue(cell);
  m_mapCells.clear();
  m_uCount = m_pDataSource ? m_pDataSource->numberOfCells(this) : 0;
  if (m_uCount > kMaxCells) {
    log("TableView::reloadData  %u cells refused, showing none", m_uCount);
    m_uCount = 0;
  }
  m_cellSize = m_pDataSource ? m_pDataSource->cellSize(this) : Size();
  float n = static_cast<float>(m_uCount);
  bool horizontal = direction() == ScrollDirection::Horizontal;
  container()->setContentSize(horizontal ? Size(n * m_cellSize.width, m_cellSize.height)
                                         : Size(m_cellSize.width, n * m_cellSize.height));
  Point offset;
  // Lines the top of the content up with the top of the view: five cells of 40 in a view 100 high
  // start at 100 - 200 = -100.
  if (!horizontal && m_fillOrder == VerticalFillOrder::TopDown) offset = Point(0, viewSize().height - n * m_cellSize.height);
  // A scroll action still running would move the container off the offset set next.
  container()->stopActionByTag(kScrollActionTag);
  container()->setPosition(offset);
  layoutCells();
}

void TableView::offsetChanged() { layoutCells(); }

void TableView::layoutCells() {
  // Asking for cells can lead back here through offsetChanged(), so the flag turns a nested layout
  // into a no-op.
  if (m_bLayingOut || !m_pDataSource) return;
  m_bLayingOut = true;
  RefGuard hold(this);
  std::vector<unsigned> gone;
  for (auto& [idx, cell] : m_mapCells) {
    if (idx >= m_uCount || !cellVisible(idx)) gone.push_back(idx);
  }
  for (unsigned idx : gone) {
    enqueue(m_mapCells[idx]);
    m_mapCells.erase(idx);
  }
  bool horizontal = direction() == ScrollDirection::Horizontal;
  float step = horizontal ? m_cellSize.width : m_cellSize.height;
  if (step > 0 && m_uCount > 0) {
    // Only the slots near the view can meet it; each candidate is checked exactly.
    float off = horizontal ? getContentOffset().x : getContentOffset().y;
    float span = horizontal ? viewSize().width : viewSize().height;
    // With a step of 40, an offset of -100 and a view 100 long, first is 2 - 1 = 1 and last is 5 +
    // 1 = 6, which five cells cut to 4. The extra slot on each side allows for rounding.
    double first = std::floor(-off / step) - 1, last = std::ceil((span - off) / step) + 1;
    unsigned lo = static_cast<unsigned>(std::max(0.0, first));
    unsigned hi = static_cast<unsigned>(std::min<double>(m_uCount - 1, std::max(0.0, last)));
    std::vector<unsigned> wanted;
    for (unsigned slot = lo; slot <= hi && slot < m_uCount; ++slot) {
      unsigned idx = (!horizontal && m_fillOrder == VerticalFillOrder::TopDown) ? m_uCount - 1 - slot : slot;
      if (!m_mapCells.count(idx) && cellVisible(idx)) wanted.push_back(idx);
    }
    std::sort(wanted.begin(), wanted.end());
    for (unsigned idx : wanted) {
      TableViewCell* cell = m_pDataSource->cellAtIndex(this, idx);
      // A refused cell is not entered in the map, so a later layout asks for that index again
      // while it is visible.
      if (!cell || cell->getParent()) {
        log("TableView: the data source gave %s for cell %u", cell ? "a cell that is in use" : "no cell", idx);
        continue;
      }
      cell->setIdx(idx);
      cell->setAnchorPoint(Point(0, 0));
      cell->setPosition(cellOrigin(idx));
      container()->addChild(cell);
      m_mapCells[idx] = cell;
    }
  }
  m_bLayingOut = false;
}

TableViewCell* TableView::cellUnder(const Point& world) const {
  Point local = container()->convertToNodeSpace(world);
  for (auto& [idx, cell] : m_mapCells) {
    if (Rect(cell->getPosition(), m_cellSize).containsPoint(local)) return cell;
  }
  return nullptr;
}

bool TableView::ccTouchBegan(Touch* touch) {
  if (!ScrollView::ccTouchBegan(touch)) return false;
  // Holding a reference keeps the cell valid even if scrolling recycles it before the touch ends.
  assignRetained(m_pTouchedCell, cellUnder(touch->getLocation()));
  return true;
}

void TableView::ccTouchEnded(Touch* touch) {
  // The drag state is read before the base class handles the end, so it is the state at the moment
  // of release.
  bool tap = !isDragging();
  ScrollView::ccTouchEnded(touch);
  TableViewCell* began = m_pTouchedCell;
  m_pTouchedCell = nullptr;
  if (began && tap && cellUnder(touch->getLocation()) == began && m_pTableDelegate) {
    RefGuard hold(this);
    m_pTableDelegate->cellTouched(this, began);
  }
  if (began) began->release();
}

void TableView::ccTouchCancelled(Touch* touch) {
  ScrollView::ccTouchCancelled(touch);
  assignRetained(m_pTouchedCell, static_cast<TableViewCell*>(nullptr));
}

}  // namespace eng
