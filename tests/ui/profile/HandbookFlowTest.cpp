// The handbook from the function frame: the collected creatures, equipment and suits as grids
// that open at their first entries, an entry's details, and the pop-up that announces a new
// entry over any screen.
#include <algorithm>

#include "CConfig.h"
#include "CIllustratedLayer.h"
#include "CPbModel.h"
#include "CTools.h"
#include "ConfigRows.h"
#include "HomeTestKit.h"
#include "eng/Log.h"
#include "eng/ScrollView.h"

using namespace hometest;

namespace {

class Handbook : public HomeFlowTest {
protected:
  // The home with the entries collected, then the handbook through the function frame's bar.
  void openHandbook(std::initializer_list<int> entries) {
    pb::PBPlayerInfo info = player(12);
    for (int id : entries) info.add_illustrations(id);
    enterHome(info);
    tap("menuCallback");
    harness().advance(0.8f);
    tap("illustratedCallback");
    ASSERT_TRUE(pump([&] { return screen() == "CIllustratedLayer"; }));
    settle(2);
  }
  CIllustratedLayer* shell() const { return firstOf<CIllustratedLayer>(scene()); }
  CSpriteIllustratedLayer* creatures() const { return firstOf<CSpriteIllustratedLayer>(scene()); }
  CEquipIllustratedLayer* equipment() const { return firstOf<CEquipIllustratedLayer>(scene()); }
  std::vector<unsigned> ids(const CIllustratedGrid& grid) const {
    std::vector<unsigned> out;
    for (CMyIllustratedButtonLayer* cell : grid.cells()) out.push_back(cell->getIllustrationData()->id);
    return out;
  }
  std::string label(eng::Node* page, const char* member) const {
    auto* node = dynamic_cast<eng::Label*>(findMember(page, member));
    return node && node->isVisible() ? node->getString() : "(hidden)";
  }
  const _IllustrationCfg& entry(unsigned id) const { return *CConfig::sharedConfig()->getIllustrationCfg(id); }
};

TEST_F(Handbook, TheCreaturePageListsTheCollectedCreaturesInTheirOrder) {
  // Creatures 1, 4, 3 (a rare one), 7, 10, 13; equipment 31 and an id the table lacks stay away.
  openHandbook({1, 4, 31, 999, 3, 7, 10, 13});
  ASSERT_NE(creatures(), nullptr);
  EXPECT_TRUE(creatures()->isVisible());
  EXPECT_EQ(ids(creatures()->grid()), (std::vector<unsigned>{1, 4, 3, 7, 10, 13}));
  // Two rows of five in a container of the view's height.
  const auto& cells = creatures()->grid().cells();
  EXPECT_EQ(cells[0]->getPosition(), eng::Point(5, 131));
  EXPECT_EQ(cells[4]->getPosition(), eng::Point(4 * 57 + 5, 131));
  EXPECT_EQ(cells[5]->getPosition(), eng::Point(5, 73));
  EXPECT_EQ(creatures()->grid().container()->getContentSize().height, CIllustratedGrid::VIEW_HEIGHT);
  EXPECT_EQ(label(creatures(), "m_lName"), "(hidden)");
  EXPECT_TRUE(logged("Illustration"));

  // A chosen cell shows the entry and its creature's large picture.
  tapNode(cells[1]->button());
  EXPECT_TRUE(cells[1]->button()->isSelected());
  EXPECT_FALSE(cells[0]->button()->isSelected());
  EXPECT_EQ(label(creatures(), "m_lName"), entry(4).name);
  EXPECT_EQ(label(creatures(), "m_lDescription"), entry(4).description);
  eng::SpriteNode* large = creatures()->grid().picture();
  EXPECT_TRUE(large->isVisible());
  const _PetDataCfg* row = CConfig::sharedConfig()->getPetDataCfg(static_cast<unsigned>(entry(4).targetId));
  EXPECT_NE(large->texture(), nullptr);
  EXPECT_NE(row, nullptr);

  tap("returnCallback");
  ASSERT_TRUE(pump([&] { return screen() == "CHomeLayer"; }));
}

TEST_F(Handbook, AGridTallerThanItsViewOpensAtItsFirstRows) {
  openHandbook({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17});
  const CIllustratedGrid& grid = creatures()->grid();
  ASSERT_EQ(grid.cells().size(), 17u);
  const float height = 4 * CIllustratedGrid::ROW_HEIGHT;
  EXPECT_EQ(grid.container()->getContentSize().height, height);
  // The first cell sits at the top of the container, and the view shows the top.
  EXPECT_EQ(grid.cells()[0]->getPositionY(), height - 54);
  EXPECT_EQ(grid.scrollView()->container()->getPosition(), eng::Point(0, CIllustratedGrid::VIEW_HEIGHT - height));
}

TEST_F(Handbook, TheEquipmentPageHasEquipmentAndSuits) {
  openHandbook({1, 31, 32, 61, 44});
  tap("CIllustratedLayer::equipCallback");
  settle(1);
  ASSERT_NE(equipment(), nullptr);
  EXPECT_TRUE(equipment()->isVisible());
  EXPECT_FALSE(creatures()->isVisible());
  EXPECT_EQ(ids(equipment()->grid()), (std::vector<unsigned>{31, 32, 44}));
  tapNode(equipment()->grid().cells()[0]->button());
  const _EquipmentDataCfg* piece = CConfig::sharedConfig()->getEquipmentDataCfg(static_cast<unsigned>(entry(31).targetId));
  ASSERT_NE(piece, nullptr);
  EXPECT_EQ(label(equipment(), "m_lName"), entry(31).name);
  EXPECT_EQ(label(equipment(), "m_lRequireLevel"), CTools::formatString("requireEquipLevel", piece->requiredLevel));
  tap("suitCallback");
  settle(1);
  EXPECT_EQ(ids(equipment()->grid()), (std::vector<unsigned>{61}));
  EXPECT_EQ(label(equipment(), "m_lName"), "(hidden)");
  EXPECT_FALSE(equipment()->grid().picture()->isVisible());
  tap("CIllustratedLayer::spriteCallback");
  settle(1);
  EXPECT_TRUE(creatures()->isVisible());
  EXPECT_FALSE(equipment()->isVisible());
}

// An entry whose equipment the table lacks shows no level of its own, and keeps none of the entry
// chosen before it.
TEST_F(Handbook, AnEquipmentEntryWithoutItsRowShowsNoLevel) {
  auto* lacking = const_cast<_IllustrationCfg*>(CConfig::sharedConfig()->getIllustrationCfg(32));
  ASSERT_NE(lacking, nullptr);
  const int target = lacking->targetId;
  lacking->targetId = 99999;
  openHandbook({31, 32});
  tap("CIllustratedLayer::equipCallback");
  settle(1);
  ASSERT_NE(equipment(), nullptr);
  ASSERT_EQ(equipment()->grid().cells().size(), 2u);
  tapNode(equipment()->grid().cells()[0]->button());
  EXPECT_NE(label(equipment(), "m_lRequireLevel"), "(hidden)");
  tapNode(equipment()->grid().cells()[1]->button());
  EXPECT_EQ(label(equipment(), "m_lName"), entry(32).name);
  EXPECT_EQ(label(equipment(), "m_lRequireLevel"), "(hidden)");
  EXPECT_FALSE(equipment()->grid().picture()->isVisible());
  lacking->targetId = target;
}

TEST_F(Handbook, ANewEntryIsAnnouncedOverTheScreenForTwoSeconds) {
  enterHome(player(12));
  // Two entries in one notification: one pop-up, for the last.
  pb::PBIllustrationNotification news;
  news.add_illustrations(10);
  news.add_illustrations(16);
  ASSERT_TRUE(m_game.sendPacket(pb::ILLUSTRATION_NOTIFICATION, &news, 0));
  ASSERT_TRUE(pump([&] { return !allOf<CIllustratedNotifyLayer>(scene()).empty(); }));
  settle(2);
  auto popups = allOf<CIllustratedNotifyLayer>(scene());
  ASSERT_EQ(popups.size(), 1u);
  auto* content = dynamic_cast<eng::Label*>(findMember(popups[0], "m_lContent"));
  EXPECT_EQ(content->getString(), CTools::formatString("illustratedReach", entry(16).name.c_str()));
  EXPECT_TRUE(popups[0]->picture()->isVisible());
  const auto& held = CPbModel::sharedPbModel()->player()->illustrations;
  EXPECT_EQ(std::count(held.begin(), held.end(), 16), 1);
  advance(CIllustratedNotifyLayer::SHOWN_SECONDS + 0.1f);
  EXPECT_TRUE(allOf<CIllustratedNotifyLayer>(scene()).empty());
  // An id the table does not hold shows nothing.
  pb::PBIllustrationNotification unknown;
  unknown.add_illustrations(999);
  ASSERT_TRUE(m_game.sendPacket(pb::ILLUSTRATION_NOTIFICATION, &unknown, 0));
  ASSERT_TRUE(pump([&] { return logged("1 ids without a handbook entry not taken"); }));
  EXPECT_TRUE(allOf<CIllustratedNotifyLayer>(scene()).empty());
}

// A notice announces the last entry it brought: an entry already held is not announced again,
// an id without an entry after a new one does not hide it, and a notice of nothing new shows
// nothing.
TEST_F(Handbook, ANoticeAnnouncesTheLastNewEntryItBroughtAndNoneWhenNothingIsNew) {
  pb::PBPlayerInfo info = player(12);
  info.add_illustrations(10);
  enterHome(info);
  const struct {
    std::vector<int> ids;
    int announced;  // 0: no pop-up
  } cases[] = {{{10}, 0}, {{16, 999}, 16}, {{10, 16}, 0}, {{4, 10}, 4}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.ids));
    pb::PBIllustrationNotification notice;
    for (int id : c.ids) notice.add_illustrations(id);
    // A notice of an id without an entry behind it: once its log line is there, the case's
    // notice has been read.
    pb::PBIllustrationNotification probe;
    probe.add_illustrations(999);
    eng::LogCapture log;
    ASSERT_TRUE(m_game.sendPacket(pb::ILLUSTRATION_NOTIFICATION, &notice, 0));
    ASSERT_TRUE(m_game.sendPacket(pb::ILLUSTRATION_NOTIFICATION, &probe, 0));
    const int unknown = 1 + static_cast<int>(std::count(c.ids.begin(), c.ids.end(), 999));
    ASSERT_TRUE(pump([&] { return log.count("without a handbook entry not taken") == unknown; }));
    settle(3);
    auto popups = allOf<CIllustratedNotifyLayer>(scene());
    if (c.announced == 0) {
      EXPECT_TRUE(popups.empty());
    } else {
      ASSERT_EQ(popups.size(), 1u);
      auto* content = dynamic_cast<eng::Label*>(findMember(popups[0], "m_lContent"));
      EXPECT_EQ(content->getString(),
                CTools::formatString("illustratedReach", entry(static_cast<unsigned>(c.announced)).name.c_str()));
    }
    advance(CIllustratedNotifyLayer::SHOWN_SECONDS + 0.1f);
    ASSERT_TRUE(allOf<CIllustratedNotifyLayer>(scene()).empty());
  }
  EXPECT_EQ(CPbModel::sharedPbModel()->player()->illustrations, (std::vector<int>{10, 16, 4}));
}

}  // namespace
