#pragma once
// Shared set-up of the research hub's flow tests: a player record with creatures in training and
// the items training takes, the hub opened from the home's research button, finders for the
// training tab, the creature chooser and their buttons, and taps on a creature list's cells and a
// dialog's buttons.
#include <algorithm>
#include <string>
#include <vector>

#include "CDialogLayer.h"
#include "CMySpriteButtonLayer.h"
#include "CProtocolClient.h"
#include "CResearchLayer.h"
#include "CSpriteChooseLayer.h"
#include "CTrainLayer.h"
#include "TeamTestKit.h"

namespace researchtest {

using namespace teamtest;

// A creature of the record in training with that much time left (milliseconds).
struct Training {
  int sprite;
  int remainingMs;
};

// The player of the research tests: level, creatures, training columns, ingots, goods held.
inline pb::PBPlayerInfo researchPlayer(int level, const std::vector<SpriteSpec>& sprites, int columns = 2,
                                       int ingots = 300, const std::vector<std::pair<int, int>>& goods = {},
                                       const std::vector<Training>& training = {}) {
  pb::PBPlayerInfo info = teamPlayer(level, sprites, 4, 10, ingots);
  info.set_trainingspritecapacity(columns);
  for (const auto& stack : goods) {
    pb::PBItemInfo* item = info.add_playercommodities();
    item->set_itemid(stack.first);
    item->set_itemcount(stack.second);
  }
  for (const Training& t : training) {
    info.mutable_sprites(t.sprite)->set_intraining(true);
    info.mutable_sprites(t.sprite)->set_remaintrainingtime(t.remainingMs);
  }
  return info;
}

// A creature of level 12 in the first battle slot (the hub's gate) and two resting ones of level 5.
inline const std::vector<SpriteSpec> kTeam = {{11, 12, 1}, {31, 5, 0}, {41, 5, 0}};

// The record with a creature's total experience set (1040: the start of level 5).
inline pb::PBPlayerInfo withExp(pb::PBPlayerInfo info, int sprite, int exp) {
  info.mutable_sprites(sprite)->set_exp(exp);
  return info;
}

class ResearchFlowTest : public TeamFlowTest {
protected:
  void openHub(const pb::PBPlayerInfo& info) {
    loadAllTables();
    enterHome(info);
    tap("researchCallback");
    ASSERT_TRUE(pump([&] { return screen() == "CResearchLayer"; }));
    settle(2);
    ASSERT_NE(train(), nullptr);
  }
  CResearchLayer* hub() const { return firstOf<CResearchLayer>(scene()); }
  CTrainLayer* train() const { return firstOf<CTrainLayer>(scene()); }
  CSpriteChooseLayer* chooser() const { return firstOf<CSpriteChooseLayer>(scene()); }
  IObserver* observer() const { return CProtocolClient::sharedProtocolClient()->getObserver(); }
  eng::MenuItemImage* trainButton(const char* member) const {
    return dynamic_cast<eng::MenuItemImage*>(findMember(train(), member));
  }
  // A real tap on a column (0 to 3).
  void pressColumn(int column) {
    static const char* const kColumns[] = {"m_mFirstTrainColumn", "m_mSecondTrainColumn", "m_mThirdTrainColumn",
                                           "m_mFourthTrainColumn"};
    tapNode(trainButton(kColumns[column]));
    settle(1);
  }
  void pressTab(const char* callback) {
    tap(callback);
    settle(1);
  }
  // The list indices the columns show, -1 for an empty one.
  std::vector<int> columns() const {
    std::vector<int> out;
    for (int c = 0; c < CTrainLayer::COLUMN_COUNT; ++c) out.push_back(train()->columnPicture(c)->getTag());
    return out;
  }
  void dialogButton(const char* member) {
    tapNode(findMember(firstOf<CDialogLayer>(scene()), member));
    settle(1);
  }
  void okDialog() { dialogButton("m_pMenuItemOk"); }
  // A tap on the cell at that place of a creature list (the pen's, the fusion's, the evolution's).
  void pickCell(const std::vector<CMySpriteButtonLayer*>& cells, size_t index) {
    ASSERT_LT(index, cells.size());
    tapNode(cells[index]->getButton());
    settle(1);
  }
  bool toastShown(const std::string& message) const {
    const std::vector<std::string> shown = toasts();
    return std::find(shown.begin(), shown.end(), message) != shown.end();
  }
  std::string trainLabel(const char* member) const {
    auto* node = dynamic_cast<eng::Label*>(findMember(train(), member));
    return node ? node->getString() : "(none)";
  }
  std::optional<RecordedRequest> trainRequest() { return nextRequest(m_game, pb::SPRITE_TRAINING_REQUEST); }
  int held(int itemId) const { return CPbModel::sharedPbModel()->getItemQuantity(itemId); }
  const _SpriteInfo& creature(int index) const { return *me().sprites.at(static_cast<size_t>(index)); }
};

}  // namespace researchtest
