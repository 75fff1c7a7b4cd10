/*
 * Checks the list of unfinished guides that CTools keeps in CRunTimeData: text is parsed into it,
 * finished guides are marked in place, and a lookup tells what is still open.
 */
#include <gtest/gtest.h>

#include "CRunTimeData.h"
#include "CTools.h"

namespace {

class GuideToolsTest : public ::testing::Test {
protected:
  // Drops the list, so the next test starts without one.
  void TearDown() override { CRunTimeData::purgeSharedRunTimeData(); }
  const CRunTimeData::IntList* list() const {
    return static_cast<CRunTimeData::IntList*>(
        CRunTimeData::sharedRunTimeData()->getDataPoint(CRunTimeData::RT_UNDONE_GUIDES));
  }
};

}  // namespace

TEST_F(GuideToolsTest, ListFinishAndCheck) {
  EXPECT_FALSE(CTools::checkGuideUnFinish(3));  // no list yet: every guide counts as finished
  CTools::finishGuide(3);
  CTools::setUndoGuides("3,5,8");
  ASSERT_NE(list(), nullptr);
  EXPECT_EQ(*list(), (CRunTimeData::IntList{3, 5, 8}));
  EXPECT_TRUE(CTools::checkGuideUnFinish(5));
  CTools::finishGuide(5);
  // A finished guide becomes -1 instead of being removed, so the others keep their places.
  EXPECT_EQ(*list(), (CRunTimeData::IntList{3, -1, 8}));
  EXPECT_FALSE(CTools::checkGuideUnFinish(5));
  CTools::finishGuide(5);
  CTools::finishGuide(42);
  EXPECT_EQ(*list(), (CRunTimeData::IntList{3, -1, 8}));
}

TEST_F(GuideToolsTest, TextForms) {
  CTools::setUndoGuides("4,");
  // The empty piece after the comma counts as 0, whereas a wholly empty text gives an empty list.
  EXPECT_EQ(*list(), (CRunTimeData::IntList{4, 0}));
  CTools::setUndoGuides("");
  ASSERT_NE(list(), nullptr);
  EXPECT_TRUE(list()->empty());
  EXPECT_FALSE(CTools::checkGuideUnFinish(0));
  CTools::setUndoGuides(nullptr);  // ignored: the list stays
  EXPECT_NE(list(), nullptr);
}
