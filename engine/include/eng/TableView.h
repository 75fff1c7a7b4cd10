#pragma once
// Table views: a scroll view whose cells come from a data source, with cell reuse.
#include <deque>
#include <map>

#include "eng/ScrollView.h"

namespace eng {

class TableView;

class TableViewCell : public Node {
public:
  static TableViewCell* create();
  bool init() override;
  unsigned idx() const { return m_uIdx; }
  void setIdx(unsigned i) { m_uIdx = i; }

protected:
  TableViewCell() = default;

private:
  unsigned m_uIdx = 0;
};

class TableViewDataSource {
public:
  virtual ~TableViewDataSource() = default;
  virtual unsigned numberOfCells(TableView* table) = 0;
  virtual Size cellSize(TableView* table) = 0;  // one size for every cell
  virtual TableViewCell* cellAtIndex(TableView* table, unsigned idx) = 0;
};

class TableViewDelegate : public ScrollViewDelegate {
public:
  virtual void cellTouched(TableView* table, TableViewCell* cell) {
    (void)table;
    (void)cell;
  }
};

enum class VerticalFillOrder { TopDown, BottomUp };

class TableView : public ScrollView {
public:
  static TableView* create(TableViewDataSource* dataSource, const Size& viewSize);
  ~TableView() override;

  void setDataSource(TableViewDataSource* ds) { m_pDataSource = ds; }
  TableViewDataSource* dataSource() const { return m_pDataSource; }
  void setDelegate(TableViewDelegate* d);
  TableViewDelegate* tableDelegate() const { return m_pTableDelegate; }
  void setVerticalFillOrder(VerticalFillOrder o) { m_fillOrder = o; }
  VerticalFillOrder verticalFillOrder() const { return m_fillOrder; }

  // Every cell goes to the reuse queue, then the visible cells are asked for again.
  void reloadData();
  // The oldest queued cell, or null.
  TableViewCell* dequeueCell();
  TableViewCell* cellAt(unsigned idx) const;
  unsigned cellCount() const { return m_uCount; }
  size_t queuedCount() const { return m_dqQueue.size(); }

  bool ccTouchBegan(Touch* touch) override;
  void ccTouchEnded(Touch* touch) override;
  void ccTouchCancelled(Touch* touch) override;

protected:
  TableView() = default;
  void offsetChanged() override;

private:
  Point cellOrigin(unsigned idx) const;
  bool cellVisible(unsigned idx) const;
  void enqueue(TableViewCell* cell);
  void layoutCells();
  TableViewCell* cellUnder(const Point& world) const;

  TableViewDataSource* m_pDataSource = nullptr;
  TableViewDelegate* m_pTableDelegate = nullptr;
  VerticalFillOrder m_fillOrder = VerticalFillOrder::TopDown;
  std::map<unsigned, TableViewCell*> m_mapCells;  // shown cells (children of the container)
  std::deque<TableViewCell*> m_dqQueue;          // retained
  Size m_cellSize;
  unsigned m_uCount = 0;
  TableViewCell* m_pTouchedCell = nullptr;  // retained between began and ended
  bool m_bLayingOut = false;
};

}  // namespace eng
