/*
 * Turns short lists of ids and counts into a player record, then reads the opened bag through its
 * cells and named members. A test fills Entries, passes them to openBag, and only then uses the
 * finders, which look into the bag layer of the current scene. The helpers press and answer form a
 * pair: the request that press returns is what answer replies to.
 */
#pragma once
// Shared set-up of the bag's flow tests: a player record with the bag entries given, the bag
// opened from the home, and finders for its cells, labels and buttons.
#include <string>
#include <utility>
#include <vector>

#include "CConfig.h"
#include "CMyEquipButtonLayer.h"
#include "CMyItemButtonLayer.h"
#include "CPbModel.h"
#include "CStorageLayer.h"
#include "HomeTestKit.h"

namespace bagtest {

using namespace hometest;

inline std::string text(const char* key) { return CConfig::sharedConfig()->getString(key); }

// Bag entries of a player record.
struct Entries {
  std::vector<std::pair<int, int>> goods, materials, questItems, giftBags;  // item id, count
  std::vector<std::pair<int, int>> pieces;                                // equipment id, reinforcement level
  std::vector<int> worn;                                                   // equipment ids worn
};

inline void addStacks(google::protobuf::RepeatedPtrField<pb::PBItemInfo>* list,
                      const std::vector<std::pair<int, int>>& stacks) {
  for (const auto& stack : stacks) {
    pb::PBItemInfo* item = list->Add();
    item->set_itemid(stack.first);
    item->set_itemcount(stack.second);
  }
}

inline pb::PBPlayerInfo bagPlayer(int level, const Entries& entries, int capacity = 40) {
  pb::PBPlayerInfo info = player(level);
  info.set_bagcapacity(capacity);
  addStacks(info.mutable_playercommodities(), entries.goods);
  addStacks(info.mutable_playermaterials(), entries.materials);
  addStacks(info.mutable_playerquestitems(), entries.questItems);
  addStacks(info.mutable_playergiftbags(), entries.giftBags);
  // Instance ids count up from 9001, pieces first and worn equipment after them: two pieces and
  // one worn item get 9001, 9002 and 9003. Tests name pieces by these ids, so a change of the
  // start value or the order breaks them.
  int64_t instance = 9000;
  for (const auto& piece : entries.pieces) {
    addEquipment(info, piece.first, ++instance, false);
    // The level is written to the last record of the list, so this relies on addEquipment having
    // just appended the piece there.
    info.mutable_playerequipments()->rbegin()->set_reinforementlevel(piece.second);
  }
  for (int id : entries.worn) addEquipment(info, id, ++instance, true);
  return info;
}

class BagFlowTest : public HomeFlowTest {
protected:
  void openBag(const pb::PBPlayerInfo& info) {
    enterHome(info);
    tap("storageCallback");
    // A failed assertion leaves only this helper, and the calling test goes on with its next line.
    ASSERT_TRUE(pump([&] { return screen() == "CStorageLayer"; }));
    settle(2);
  }
  void openBag(int level, const Entries& entries, int capacity = 40) { openBag(bagPlayer(level, entries, capacity)); }
  CStorageLayer* bag() const { return firstOf<CStorageLayer>(scene()); }
  // An index outside the strip throws through at() instead of reading past the end. The pointer
  // itself can be null, as strip() allows for.
  CMyItemButtonLayer* cell(int index) const { return bag()->getCells().at(static_cast<size_t>(index)); }
  // What the cells hold, in strip order: item id (the piece's table id for equipment) and count.
  std::vector<std::pair<int, int>> strip() const {
    std::vector<std::pair<int, int>> out;
    for (CMyItemButtonLayer* each : bag()->getCells()) {
      // Null cells are left out, so the list can be shorter than the strip and a position in it
      // need not be the index that cell() takes.
      if (!each) continue;
      const int id = each->getEquipInfo() ? each->getEquipInfo()->itemId : each->getItemId();
      out.emplace_back(id, each->getItemCount());
    }
    return out;
  }
  void choose(int index) {
    tapNode(cell(index)->getButton());
    settle(1);
  }
  std::string label(const char* member) const {
    // The cast gives null both for a missing member and for one that is no label, so both read as
    // "(none)".
    auto* node = dynamic_cast<eng::Label*>(findMember(bag(), member));
    return node ? node->getString() : "(none)";
  }
  // A missing member counts as disabled, so false alone does not show that the button exists.
  bool enabled(const char* member) const {
    auto* item = dynamic_cast<eng::MenuItem*>(findMember(bag(), member));
    return item && item->isEnabled();
  }
  bool shown(const char* member) const {
    eng::Node* node = findMember(bag(), member);
    return node && node->isVisible();
  }
  std::optional<RecordedRequest> press(const char* callback, pb::PBClientRequestType type) {
    tap(callback);
    return nextRequest(m_game, type);
  }
  void answer(const RecordedRequest& request, pb::PBPayloadType type, int code = 0,
              const google::protobuf::Message* body = nullptr) {
    replyAndSettle(m_game, request, type, body, code);
  }
  // Dereferences the model's player, so a player record must have been entered first.
  _PlayerInfo& me() const { return *CPbModel::sharedPbModel()->player(); }
  // Reads the model and not the screen, so a test can compare the count with what the cells show.
  int held(int itemId) const { return CPbModel::sharedPbModel()->getItemQuantity(itemId); }
};

}  // namespace bagtest
