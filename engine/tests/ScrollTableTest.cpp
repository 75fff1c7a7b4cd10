/*
 * Drives a table view in a running scene with scripted touches and frames, and checks which cells
 * it builds and where its offset ends up. One Rows object is both data source and delegate, so
 * requests, reuses, scrolls and cell touches gather in one place. A test takes its table from
 * table(), calls reloadData() itself, then scrolls or touches. The offset is where the content's
 * lower edge sits in the view, so a tall top-down table starts negative and moves towards 0.
 */
#include <gtest/gtest.h>

#include "EngineTestUtil.h"
#include "Harness.h"
#include "eng/Menu.h"
#include "eng/TableView.h"

namespace {

using eng::Point;
using eng::Size;
using eng::test::Harness;

class Rows : public eng::TableViewDataSource, public eng::TableViewDelegate {
public:
  unsigned numberOfCells(eng::TableView*) override { return m_uRows; }
  Size cellSize(eng::TableView*) override { return {100, 40}; }
  // Takes a cell from the table's queue first and creates one only when the queue has none, so
  // m_iReused counts cells that scrolled out and came back.
  eng::TableViewCell* cellAtIndex(eng::TableView* t, unsigned idx) override {
    m_vecAsked.push_back(idx);
    eng::TableViewCell* c = t->dequeueCell();
    if (c) {
      ++m_iReused;
    } else {
      c = eng::TableViewCell::create();
    }
    return c;
  }
  void cellTouched(eng::TableView*, eng::TableViewCell* c) override { m_vecTouched.push_back(c->idx()); }
  void didScroll(eng::ScrollView*) override { ++m_iScrolls; }

  unsigned m_uRows = 10;
  std::vector<unsigned> m_vecAsked, m_vecTouched;
  int m_iReused = 0, m_iScrolls = 0;
};

class ScrollTableTest : public ::testing::Test {
protected:
  // Runs one frame before returning, so the scene is current when a test acts. The table's
  // position shifts touches: scene point (20, 110) is view point (10, 90).
  eng::TableView* table(const Size& view) {
    eng::TableView* t = eng::TableView::create(&m_rows, view);
    t->setDelegate(&m_rows);
    t->setPosition(10, 20);
    eng::Director::get()->runWithScene(engtest::sceneWith(t));
    m_h.step();
    return t;
  }
  void touch(eng::TouchPhase ph, const Point& p) { m_h.host().touch(ph, 0, p); }

  Harness m_h;
  Rows m_rows;
};

TEST_F(ScrollTableTest, ReloadShowsCellZeroAtTheTopAndAsksOnlyForVisibleCells) {
  eng::TableView* t = table(Size(100, 100));
  t->reloadData();
  EXPECT_EQ(t->getContentSize(), Size(100, 400));
  // View height minus content height: 100 - 400 = -300. Content y 300 to 400 is visible, which
  // cells 0, 1 and half of 2 cover.
  EXPECT_EQ(t->getContentOffset(), Point(0, -300));
  EXPECT_EQ(m_rows.m_vecAsked, std::vector<unsigned>({0, 1, 2}));
  EXPECT_EQ(t->cellAt(0)->getPosition(), Point(0, 360));
  m_rows.m_vecAsked.clear();
  t->setContentOffset(Point(0, -200));  // shows cells 2..4 (index 2 partly)
  // Content y 200 to 300 is visible now. Cell 2 (280 to 320) is kept and not asked for again; cell
  // 5 ends exactly at 200 and stays out.
  EXPECT_EQ(m_rows.m_vecAsked, std::vector<unsigned>({3, 4}));
  EXPECT_EQ(t->cellAt(0), nullptr);
  EXPECT_EQ(m_rows.m_iReused, 2);  // cells 0 and 1 went to the queue and came back
  EXPECT_EQ(m_rows.m_iScrolls, 1);
}

TEST_F(ScrollTableTest, BottomUpAndHorizontalLayouts) {
  eng::TableView* t = table(Size(100, 100));
  t->setVerticalFillOrder(eng::VerticalFillOrder::BottomUp);
  t->reloadData();
  EXPECT_EQ(t->getContentOffset(), Point(0, 0));
  EXPECT_EQ(t->cellAt(0)->getPosition(), Point(0, 0));
  t->setDirection(eng::ScrollDirection::Horizontal);
  t->reloadData();
  EXPECT_EQ(t->getContentSize(), Size(1000, 40));
  EXPECT_NE(t->cellAt(0), nullptr);
  EXPECT_EQ(t->cellAt(1), nullptr);  // the 100-wide view shows cell 0 only
  // Shows x 150 to 250, which cells 1 (100 to 200) and 2 (200 to 300) share.
  t->setContentOffset(Point(-150, 0));
  ASSERT_NE(t->cellAt(1), nullptr);
  EXPECT_EQ(t->cellAt(1)->getPosition(), Point(100, 0));
  EXPECT_NE(t->cellAt(2), nullptr);
  EXPECT_EQ(t->cellAt(0), nullptr);
}

TEST_F(ScrollTableTest, CodeOffsetsAreKeptExactlyAndDragsAreClampedOnRelease) {
  eng::TableView* t = table(Size(100, 100));
  t->reloadData();
  t->setContentOffset(Point(0, 55.5f));  // beyond the maximum, kept as given
  EXPECT_EQ(t->getContentOffset(), Point(0, 55.5f));
  touch(eng::TouchPhase::Began, Point(50, 60));
  touch(eng::TouchPhase::Moved, Point(70, 80));
  EXPECT_TRUE(t->isDragging());
  EXPECT_EQ(t->getContentOffset(), Point(0, 75.5f));  // vertical only
  // No frame follows the release, so the clamp has to happen within the touch call.
  touch(eng::TouchPhase::Ended, Point(70, 80));
  EXPECT_EQ(t->getContentOffset(), Point(0, 0));  // max = 0 for content taller than the view
}

TEST_F(ScrollTableTest, AnimatedOffsetsMoveOverTheirDurationAndReportEachFrame) {
  eng::TableView* t = table(Size(100, 100));
  t->reloadData();
  m_rows.m_iScrolls = 0;
  t->setContentOffset(Point(0, -100), true);
  EXPECT_EQ(t->getContentOffset(), Point(0, -300));
  // Ten frames run in all, one more than the animation needs, so a count of 9 also shows that the
  // reports stop at the target.
  m_h.step(4);
  EXPECT_GT(t->getContentOffset().y, -300);
  EXPECT_LT(t->getContentOffset().y, -100);
  m_h.step(6);
  EXPECT_EQ(t->getContentOffset(), Point(0, -100));
  EXPECT_EQ(m_rows.m_iScrolls, 9);  // 0.15 s = 9 frames
  EXPECT_TRUE(t->lastOffsetAnimated());
}

TEST_F(ScrollTableTest, ATapTouchesTheCellAndADragCancelsTheCellsButton) {
  eng::TableView* t = table(Size(100, 100));
  t->reloadData();
  // View y 90 with the offset at -300 is content y 390, inside cell 0 (360 to 400).
  touch(eng::TouchPhase::Began, Point(20, 110));  // cell 0 (top)
  touch(eng::TouchPhase::Ended, Point(20, 110));
  EXPECT_EQ(m_rows.m_vecTouched, std::vector<unsigned>({0}));

  // A menu in a cell at priority 1 sees the touch after the table; a drag cancels it.
  eng::MenuItemImage* b = eng::MenuItemImage::create();
  b->setContentSize(Size(100, 40));
  b->setPosition(50, 20);
  int presses = 0;
  b->setCallback(eng::MenuHandler::lambda("press", [&](eng::Ref*) { ++presses; }));
  eng::Menu* m = eng::Menu::create(b, nullptr);
  m->setTouchPriority(1);
  t->cellAt(1)->addChild(m);
  touch(eng::TouchPhase::Began, Point(20, 70));
  EXPECT_TRUE(b->isSelected());
  touch(eng::TouchPhase::Moved, Point(20, 90));
  EXPECT_FALSE(b->isSelected());
  touch(eng::TouchPhase::Ended, Point(20, 90));
  EXPECT_EQ(presses, 0);
  EXPECT_EQ(m_rows.m_vecTouched.size(), 1u);
}

}  // namespace
