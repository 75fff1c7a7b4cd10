#pragma once
// Shared set-up of the creature team's flow tests: a player record with creatures and their
// skills, the team screen opened from the home, drags in the panel's space, and finders for its
// slots, buttons and texts.
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "CConfig.h"
#include "CPbModel.h"
#include "CSpriteFightColumnLayer.h"
#include "CSpriteInfoLayer.h"
#include "CSpriteLayer.h"
#include "HomeTestKit.h"
#include "eng/FileUtils.h"

namespace teamtest {

using namespace hometest;

inline std::string text(const char* key) { return CConfig::sharedConfig()->getString(key); }

// One skill of a creature.
struct SkillSpec {
  int skillId;
  bool active;
  int level;
};

// The player of the team tests: level, capacity of battle slots and of the rest pen, ingots.
inline pb::PBPlayerInfo teamPlayer(int level, const std::vector<SpriteSpec>& sprites, int battleSlots = 4,
                                   int restPlaces = 10, int ingots = 35) {
  pb::PBPlayerInfo info = player(level, sprites);
  info.set_battlespritecapacity(battleSlots);
  info.set_restspritecapacity(restPlaces);
  info.set_ingots(ingots);
  return info;
}

inline void addSkills(pb::PBPlayerInfo& info, int sprite, const std::vector<SkillSpec>& skills) {
  for (const SkillSpec& spec : skills) {
    pb::PBSpriteSkill* skill = info.mutable_sprites(sprite)->add_skills();
    skill->set_skillid(spec.skillId);
    skill->set_active(spec.active);
    skill->set_level(spec.level);
  }
}

class TeamFlowTest : public HomeFlowTest {
protected:
  // Every game table, as the login loads them.
  static void loadAllTables() {
    CConfig* config = CConfig::sharedConfig();
    for (const CConfig::TableFile& table : CConfig::tableFiles())
      (config->*table.load)(
          eng::FileUtils::get()->fullPath(std::string(CConfig::FOLDER_CONFIG) + table.file).c_str());
  }
  // The home with the player, then the team from its button; onHome runs on the home (files put in
  // the download folder, which the game sets up by then).
  void openTeam(const pb::PBPlayerInfo& info, const std::function<void()>& onHome = nullptr) {
    loadAllTables();
    enterHome(info);
    if (onHome) onHome();
    tap("spriteTreeCallback");
    ASSERT_TRUE(pump([&] { return screen() == "CSpriteLayer"; }));
    settle(2);
  }
  CSpriteLayer* team() const { return firstOf<CSpriteLayer>(scene()); }
  CSpriteFightColumnLayer* slots() const { return firstOf<CSpriteFightColumnLayer>(scene()); }
  CSpriteInfoLayer* info() const { return slots()->spriteInfo(); }
  _PlayerInfo& me() const { return *CPbModel::sharedPbModel()->player(); }
  // Positions of the player's creatures, in list order.
  std::vector<int> positions() const {
    std::vector<int> out;
    for (const _SpriteInfo* sprite : me().sprites) out.push_back(sprite->position);
    return out;
  }
  // A file of the download folder, which the file lookup tries before the packaged resources.
  static void writeDownloaded(const std::string& file, const std::string& content) {
    const std::string path = eng::FileUtils::get()->downloadPath() + file;
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream(path, std::ios::binary | std::ios::trunc) << content;
  }
  eng::MenuItem* button(const char* member) const { return dynamic_cast<eng::MenuItem*>(findMember(slots(), member)); }
  bool shown(const char* member, eng::Node* root = nullptr) const {
    eng::Node* node = findMember(root ? root : slots(), member);
    return node && node->isVisibleInTree();
  }
  std::string label(const char* member, eng::Node* root = nullptr) const {
    auto* node = dynamic_cast<eng::Label*>(findMember(root ? root : info(), member));
    return node ? node->getString() : "(none)";
  }
  // A finger from one point of the panel to another, through their middle.
  void dragInPanel(const eng::Point& from, const eng::Point& to) {
    const eng::Point a = slots()->convertToWorldSpace(from), b = slots()->convertToWorldSpace(to);
    harness().drag({a, eng::Point((a.x + b.x) / 2, (a.y + b.y) / 2), b}, 1);
    settle(1);
  }
  void dragSlot(int fromSlot, int toSlot) {
    dragInPanel(CSpriteFightColumnLayer::SLOT_CENTRES[fromSlot], CSpriteFightColumnLayer::SLOT_CENTRES[toSlot]);
  }
  void tapSlot(int slot) {
    static const char* const kSlots[] = {"m_mSpriteFirstColumn", "m_mSpriteSecondColumn", "m_mSpriteThirdColumn",
                                         "m_mSpriteFourthColumn"};
    tapNode(button(kSlots[slot]));
    settle(1);
  }
  // A real tap on a button of the screen, named by its member.
  void press(const char* member) {
    eng::Node* node = findMember(scene(), member);
    ASSERT_NE(node, nullptr) << "no button " << member;
    tapNode(node);
  }
  void answer(const RecordedRequest& request, pb::PBPayloadType type, int code = 0) {
    replyAndSettle(m_game, request, type, nullptr, code);
  }
  bool noRequest(pb::PBClientRequestType type) { return !nextRequest(m_game, type, 20).has_value(); }
};

}  // namespace teamtest
